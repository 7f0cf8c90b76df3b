/*
 * Shows and edits a week of opening hours as a grid with a column per day and a row per quarter of
 * an hour, where cell value 0 is open and 1 is closed. RecalcLayout sets the sizes that hit
 * testing, painting and scrolling share, and it measures with the bold font, so it has to run
 * again after SetFonts. Drawing is in client coordinates: the geometry helpers subtract the scroll
 * position themselves, and scrolling stops at whole hours to keep rows and header aligned. A
 * stylus drag writes straight into the cells, restoring a snapshot before each new range, and
 * reports its progress to the parent window.
 */
#include "ui/pages/PlaceHoursView.h"

#include "app/AppMessages.h"
#include "model/DateUtils.h"
#include "platform/gui/Message.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/DC.h"
#include "platform/gui/gdi/Gdi.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/ScopedSelect.h"
#include "platform/gui/gdi/Screen.h"
#include "resources/include/contexts_page.rh"
#include "storage/CommonHelpers.h"
#include "ui/pages/ControlGestures.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr COLORREF kGridColor = RGB(160, 160, 160);
constexpr COLORREF kWeekendColor = RGB(255, 0, 0);
constexpr COLORREF kWindowColor = 0x40000000 | COLOR_WINDOW;

// The hour icons: lamp, clock, sun, moon.
constexpr int kLampIcon = 0;
constexpr int kClockIcon = 1;
constexpr int kSunIcon = 2;
constexpr int kMoonIcon = 3;

// The results index the image strip loaded by the constructor; -1 means no icon, and DrawLabels
// tests for it before drawing.
int HourIcon(int hour) {
  switch (hour) {
    case 1:
    case 23:
      return kMoonIcon;
    case 8:
      return kClockIcon;
    case 12:
      return kSunIcon;
    case 20:
      return kLampIcon;
    default:
      return -1;
  }
}

// A font like `base` with another weight and height (0: the base's height).
HFONT DeriveFont(HFONT base, LONG weight, LONG height) {
  // The caller owns the returned font. When there is no base, or it can't be read, the font starts
  // from Tahoma at height -11 instead.
  LOGFONT font{};
  if (base == nullptr || ::GetObject(base, sizeof(font), &font) == 0) {
    font.lfHeight = -11;
    const char16_t face[] = u"Tahoma";
    std::copy(std::begin(face), std::end(face), font.lfFaceName);
  }
  font.lfWeight = weight;
  if (height != 0) font.lfHeight = height;
  return ::CreateFontIndirect(&font);
}

void Line(HDC dc, int x0, int y0, int x1, int y1) {
  ::MoveToEx(dc, x0, y0, nullptr);
  ::LineTo(dc, x1, y1);
}

}  // namespace

BEGIN_MESSAGE_MAP(CPlaceHoursView, CScrollView)
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_VSCROLL()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CPlaceHoursView::CPlaceHoursView() {
  m_hGridPen = ::CreatePen(PS_DASH, 1, kGridColor);
  const BOOL vga = IsVGAScreen();
  m_hourIcons.Create(vga ? IDB_HOUR_ICONS_VGA : IDB_HOUR_ICONS, vga ? 32 : 16, 0, CLR_DEFAULT);
}

CPlaceHoursView::~CPlaceHoursView() {
  // The window has to go while this object is still whole: once the base destructor runs, messages
  // sent during destruction no longer reach this class's handlers.
  if (m_hWnd != nullptr) DestroyWindow();
  if (m_hGridPen != nullptr) ::DeleteObject(m_hGridPen);
  if (m_hBoldFont != nullptr) ::DeleteObject(m_hBoldFont);
  if (m_hLightFont != nullptr) ::DeleteObject(m_hLightFont);
}

BOOL CPlaceHoursView::Create(CWnd* parent, const RECT& rect, UINT id) {
  return CScrollView::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, rect, parent, id, nullptr);
}

// Replaces both fonts without taking ownership of the base. The light font, used for the half-hour
// marks, has two thirds of the base's height: -11 * 2 / 3 gives -7. Nothing is measured or
// repainted here.
void CPlaceHoursView::SetFonts(HFONT base) {
  if (m_hBoldFont != nullptr) ::DeleteObject(m_hBoldFont);
  if (m_hLightFont != nullptr) ::DeleteObject(m_hLightFont);
  LOGFONT font{};
  const LONG height = base != nullptr && ::GetObject(base, sizeof(font), &font) != 0 ? font.lfHeight : -11;
  m_hBoldFont = DeriveFont(base, FW_BOLD, 0);
  m_hLightFont = DeriveFont(base, FW_NORMAL, height * 2 / 3);
}

// --- layout --------------------------------------------------------------------

void CPlaceHoursView::RecalcLayout() {
  HDC screen = ::GetDC(nullptr);
  // A capital H in the time format means hours run to 23; otherwise DrawLabels shows afternoon
  // hours from 1.
  m_b24Hour = GetTimeFormatNoSeconds().Find(u'H') >= 0;
  SIZE label{};
  {
    // The inner block ends this selection before the screen DC is released. The width of three
    // digits becomes the label column left of the grid.
    platform::gui::ScopedSelect font(screen, m_hBoldFont != nullptr ? m_hBoldFont : ::GetStockObject(SYSTEM_FONT));
    ::GetTextExtentPoint32(screen, u"000", 3, &label);
  }
  ::ReleaseDC(nullptr, screen);
  m_nLabelHeight = label.cy;
  m_nGridLeft = label.cx;
  m_nGridTop = 20;
  m_nBottomMargin = 20;
  m_nHourHeight = 20;
  m_nQuarterHeight = 5;
  m_nGridHeight = 24 * m_nHourHeight;
  // Without a window only the fixed sizes are known; column width and scroll sizes wait for a call
  // made after Create.
  if (m_hWnd == nullptr) return;

  CRect client;
  GetClientRect(&client);
  // An empty client area is replaced by the window's own size, moved to the origin and reduced by
  // the borders.
  if (client.Width() <= 0) {
    GetWindowRect(&client);
    client.OffsetRect(-client.left, -client.top);
    client.DeflateRect(2 * GetSystemMetrics(SM_CXBORDER), 2 * GetSystemMetrics(SM_CYBORDER));
  }
  // Leaves room for the scroll bar and 20 pixels right of the grid, where DrawLabels puts the hour
  // icons. The minimum of 1 keeps the grid from getting a zero or negative width in a narrow
  // window.
  m_nColumnWidth = std::max<int>(
      (client.right - m_nGridLeft - GetSystemMetrics(SM_CXVSCROLL) - client.left - 20) / kDays, 1);
  m_nGridRight = m_nGridLeft + kDays * m_nColumnWidth;

  // A whole number of hours shows.
  const int hours = client.Height() / m_nHourHeight;
  CRect window;
  GetWindowRect(&window);
  // A client height of 170 holds 8 hours, so the window shrinks to 160 plus its borders. The next
  // call finds 8 hours again and leaves the size alone.
  const int height = hours * m_nHourHeight + 2 * GetSystemMetrics(SM_CYBORDER);
  if (window.Height() != height)
    SetWindowPos(nullptr, 0, 0, window.Width(), height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  const CSize total(m_nGridRight + 20, m_nGridHeight + m_nGridTop + m_nBottomMargin);
  const CSize page(m_nColumnWidth, 4 * m_nHourHeight);
  // One line step is one hour and a page is four, so both kinds of step keep the view on whole
  // hours.
  const CSize line(m_nColumnWidth, m_nHourHeight);
  int mode = 0;
  SIZE oldTotal{}, oldPage{}, oldLine{};
  GetDeviceScrollSizes(mode, oldTotal, oldPage, oldLine);
  // The scroll sizes are set again only when one of them differs from what the view already has.
  if (mode != MM_TEXT || CSize(oldTotal) != total || CSize(oldPage) != page || CSize(oldLine) != line)
    SetScrollSizes(MM_TEXT, total, page, line);
}

// --- cells ---------------------------------------------------------------------

void CPlaceHoursView::Changed() {
  m_bModified = TRUE;
  if (m_hWnd != nullptr) Invalidate();
}

void CPlaceHoursView::SetAllOpen() {
  m_cells.fill(0);
  Changed();
}

void CPlaceHoursView::SetAllClosed() {
  m_cells.fill(1);
  Changed();
}

void CPlaceHoursView::InvertAll() {
  // Any value other than 0 becomes 0, so the result holds only 0 and 1.
  for (int& cell : m_cells) cell = cell == 0 ? 1 : 0;
  Changed();
}

// The two corners may come in either order and are clamped to the grid. This marks the data as
// modified but doesn't repaint, unlike Changed; OnMouseMove invalidates the range itself.
void CPlaceHoursView::FillRange(int day1, int quarter1, int day2, int quarter2, BOOL clear) {
  const int firstDay = std::clamp(std::min(day1, day2), 0, kDays - 1);
  const int lastDay = std::clamp(std::max(day1, day2), 0, kDays - 1);
  const int firstQuarter = std::clamp(std::min(quarter1, quarter2), 0, kQuarters - 1);
  const int lastQuarter = std::clamp(std::max(quarter1, quarter2), 0, kQuarters - 1);
  for (int day = firstDay; day <= lastDay; ++day)
    for (int quarter = firstQuarter; quarter <= lastQuarter; ++quarter)
      m_cells[static_cast<size_t>(day * kQuarters + quarter)] = clear ? 0 : 1;
  m_bModified = TRUE;
}

// --- geometry ------------------------------------------------------------------

int CPlaceHoursView::FirstVisibleHour() const { return GetScrollPosition().y / m_nHourHeight; }

// The client y of an hour's line. Scrolled by 160, hour 10 is at 20 + 200 - 160 = 60, and hour 8,
// the first visible one, is exactly at the grid's top.
int CPlaceHoursView::HourLine(int hour) const { return m_nGridTop + hour * m_nHourHeight - GetScrollPosition().y; }

// Turns a client point into a day and quarter, both counted from 0. At y 47 with the view scrolled
// by 160, (207 - 20) / 5 gives quarter 37, which is 9:15. The grid's outer lines belong to no
// cell. With clamp, a point left or right of the grid counts as the nearest column, so a drag may
// leave it sideways.
BOOL CPlaceHoursView::HitTest(CPoint point, int* day, int* quarter, BOOL clamp) const {
  if (clamp) {
    point.x = std::clamp<int>(point.x, m_nGridLeft + 1, m_nGridRight - 1);
    point.y = std::clamp<int>(point.y, m_nGridTop + 1, 479);
  }
  if (point.x <= m_nGridLeft || point.x >= m_nGridRight || m_nColumnWidth <= 0) return FALSE;
  const int y = point.y + GetScrollPosition().y;
  if (y <= m_nGridTop || y >= m_nGridTop + m_nGridHeight) return FALSE;
  *day = (point.x - m_nGridLeft) / m_nColumnWidth;
  *quarter = (y - m_nGridTop) / m_nQuarterHeight;
  return *day < kDays && *quarter < kQuarters;
}

// The rectangle is in client coordinates, so a cell scrolled out of view gets one outside the
// visible grid. On FALSE the output is left untouched.
BOOL CPlaceHoursView::GetCellRect(int day, int quarter, CRect* rect) const {
  if (day < 0 || day >= kDays || quarter < 0 || quarter >= kQuarters) return FALSE;
  const int left = m_nGridLeft + day * m_nColumnWidth;
  const int top = m_nGridTop + quarter * m_nQuarterHeight - GetScrollPosition().y;
  rect->SetRect(left, top, left + m_nColumnWidth, top + m_nQuarterHeight);
  return TRUE;
}

BOOL CPlaceHoursView::GetRangeRect(int day1, int quarter1, int day2, int quarter2, CRect* rect) const {
  CRect first, second;
  if (!GetCellRect(day1, quarter1, &first) || !GetCellRect(day2, quarter2, &second)) return FALSE;
  // Two opposite corner cells are enough to span the range, whichever of them comes first.
  rect->UnionRect(&first, &second);
  return TRUE;
}

// The area of a cell or range grown by 2 pixels and moved up and left by 1.
void CPlaceHoursView::InvalidateCellArea(CRect rect) {
  // Together the two steps add 3 pixels at the left and top and 1 at the right and bottom.
  rect.InflateRect(2, 2);
  rect.OffsetRect(-1, -1);
  InvalidateRect(&rect, FALSE);
}

// --- painting ------------------------------------------------------------------

// The header stays put: the view draws in client coordinates.
void CPlaceHoursView::OnPrepareDC(CDC* pDC) { CView::OnPrepareDC(pDC); }

// OnDraw fills the whole client area itself, so erasing first would only add flicker.
BOOL CPlaceHoursView::OnEraseBkgnd(CDC*) { return TRUE; }

void CPlaceHoursView::OnDraw(CDC* pDC) {
  HDC dc = pDC->GetSafeHdc();
  CRect client;
  GetClientRect(&client);
  HBRUSH window = ::CreateSolidBrush(kWindowColor);
  ::FillRect(dc, &client, window);
  ::DeleteObject(window);
  ::SetBkMode(dc, TRANSPARENT);
  DrawLabels(dc, client);
  DrawGrid(dc);
  // Has to come after the grid, because the open runs are painted over the quarter lines inside
  // them.
  DrawCells(dc);
}

void CPlaceHoursView::DrawLabels(HDC dc, const CRect&) {
  platform::gui::ScopedSelect font(dc, m_hBoldFont != nullptr ? m_hBoldFont : ::GetStockObject(SYSTEM_FONT));
  for (int day = 1; day <= kDays; ++day) {
    // Day names are numbered from 1 while the columns start at 0, hence the day - 1 in the cell's
    // left edge. Only the first letter of the name is drawn.
    LPCTSTR name = GetDayName(day, FALSE);
    CRect cell(m_nGridLeft + (day - 1) * m_nColumnWidth, 0, m_nGridLeft + day * m_nColumnWidth, m_nHourHeight);
    ::SetTextColor(dc, day == 1 || day == kDays ? kWeekendColor : RGB(0, 0, 0));
    if (name != nullptr && name[0] != 0) ::DrawText(dc, name, 1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  ::SetTextColor(dc, RGB(0, 0, 0));
  for (int hour = FirstVisibleHour(); hour < 24; ++hour) {
    const int line = HourLine(hour);
    // An hour whose line lies above the grid's top would be drawn into the day header.
    if (line < m_nGridTop) continue;
    // In 12-hour form 13 becomes 1, while 12 and 0 stay as they are.
    const int shown = !m_b24Hour && hour > 12 ? hour - 12 : hour;
    CString text;
    text.Format(u"%d", shown);
    // Centres the label vertically on the hour's line, not in the hour's band.
    CRect label(2, line - m_nLabelHeight / 2, m_nGridLeft, line - m_nLabelHeight / 2 + m_nLabelHeight);
    ::DrawText(dc, text, text.GetLength(), &label, DT_LEFT | DT_SINGLELINE);
    if (const int icon = HourIcon(hour); icon >= 0 && m_hourIcons.GetSafeHandle() != nullptr)
      ImageList_Draw(m_hourIcons.GetSafeHandle(), icon, dc, m_nGridRight + 2, label.top, ILD_TRANSPARENT);
  }
}

void CPlaceHoursView::DrawGrid(HDC dc) {
  const int bottom = m_nGridTop + m_nGridHeight - GetScrollPosition().y;
  // Declared before the scoped selection, so it is destroyed only after that selection has ended.
  CPen solid(PS_SOLID, 1, RGB(0, 0, 0));
  platform::gui::ScopedSelect pen(dc, solid);
  for (int i = 0; i <= kDays; ++i) Line(dc, m_nGridLeft + i * m_nColumnWidth, m_nGridTop, m_nGridLeft + i * m_nColumnWidth, bottom);
  const BOOL halfHourMarks = !IsVGAScreen();
  platform::gui::ScopedSelect font(dc, m_hLightFont != nullptr ? m_hLightFont : ::GetStockObject(SYSTEM_FONT));
  for (int hour = FirstVisibleHour(); hour < 24; ++hour) {
    const int line = HourLine(hour);
    if (line < m_nGridTop) continue;
    ::SelectObject(dc, solid);
    // Hour lines start 3 pixels left of the grid, as a tick next to the label.
    Line(dc, m_nGridLeft - 3, line, m_nGridRight, line);
    ::SelectObject(dc, m_hGridPen);
    for (int q = 1; q < 4; ++q) Line(dc, m_nGridLeft, line + q * m_nQuarterHeight, m_nGridRight, line + q * m_nQuarterHeight);
    if (halfHourMarks) {
      // The band spans the full hour, so centring the text vertically puts it at the half-hour
      // line.
      CRect band(0, line, m_nGridLeft - 2, line + m_nHourHeight);
      ::DrawText(dc, u":30", 3, &band, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
  }
  ::SelectObject(dc, solid);
  Line(dc, m_nGridLeft - 3, bottom, m_nGridRight, bottom);
}

// Merges neighbouring quarters of equal value in a column into runs and fills only the open ones;
// closed time keeps the window background. Unscrolled, an open run from 9:00 to 18:00 covers
// quarters 36 to 71 and is filled from y 200 to 380.
void CPlaceHoursView::DrawCells(HDC dc) {
  HBRUSH open = ::CreateSolidBrush(kOpenColor);
  const int firstQuarter = FirstVisibleHour() * 4;
  const int quarterTop = m_nGridTop - GetScrollPosition().y;
  auto lineOf = [&](int q) { return quarterTop + q * m_nQuarterHeight; };
  for (int day = 0; day < kDays; ++day) {
    const int left = m_nGridLeft + day * m_nColumnWidth + 1;
    // FillRect leaves out the right edge, and the left edge starts one pixel in, so the lines
    // between the days survive.
    const int right = m_nGridLeft + (day + 1) * m_nColumnWidth;
    int start = firstQuarter;
    while (start < kQuarters) {
      const int value = GetCell(day, start);
      int end = start;
      while (end < kQuarters && GetCell(day, end) == value) ++end;
      if (value == 0) {
        // Over the quarter lines inside the run; the line that ends it stays.
        const int top = start == firstQuarter ? m_nGridTop + 1 : lineOf(start);
        RECT run{left, top, right, lineOf(end)};
        if (lineOf(start) >= m_nGridTop) ::FillRect(dc, &run, open);
      }
      start = end;
    }
  }
  ::DeleteObject(open);
}

// --- the stylus ----------------------------------------------------------------

void CPlaceHoursView::OnLButtonDown(UINT nFlags, CPoint point) {
  CScrollView::OnLButtonDown(nFlags, point);
  m_lastRange.SetRectEmpty();
  // Cleared before the hit test, so a tap outside the grid leaves no earlier range behind.
  m_anchor[0] = m_anchor[1] = m_current[0] = m_current[1] = -1;
  int day = 0, quarter = 0;
  if (!HitTest(point, &day, &quarter, FALSE)) return;
  m_bModified = TRUE;
  // With the capture, moves keep arriving when the stylus leaves the window.
  SetCapture();
  m_snapshot = m_cells;
  const size_t at = static_cast<size_t>(day * kQuarters + quarter);
  const int value = m_cells[at] == 0 ? 1 : 0;
  // The first cell decides the whole drag: if the tap closed it, mode 2 closes the range, and if
  // the tap opened it, mode 1 opens the range. Mode 0 means no drag.
  m_nDragMode = value == 1 ? 2 : 1;
  // The snapshot gets the new value too, so the tapped cell keeps its change when OnMouseMove
  // restores the rest.
  m_cells[at] = m_snapshot[at] = value;
  m_anchor[0] = m_current[0] = day;
  m_anchor[1] = m_current[1] = quarter;
  CRect cell;
  if (GetCellRect(day, quarter, &cell)) InvalidateCellArea(cell);
}

void CPlaceHoursView::OnMouseMove(UINT nFlags, CPoint point) {
  CScrollView::OnMouseMove(nFlags, point);
  if ((nFlags & MK_LBUTTON) == 0 || m_nDragMode == 0) return;
  if (!m_lastRange.IsRectEmpty()) {
    // Going back to the snapshot before the next fill lets a shrinking range give cells back their
    // earlier values.
    m_cells = m_snapshot;
    InvalidateRect(&m_lastRange, FALSE);
  }
  int day = 0, quarter = 0;
  // Back on the first cell, the restored snapshot is already the right picture, so nothing is
  // filled and the parent gets no message.
  if (!HitTest(point, &day, &quarter, TRUE) || (day == m_anchor[0] && quarter == m_anchor[1])) return;
  m_current[0] = day;
  m_current[1] = quarter;
  CRect range;
  if (!GetRangeRect(m_anchor[0], m_anchor[1], day, quarter, &range)) return;
  range.InflateRect(2, 2);
  range.OffsetRect(-1, -1);
  // Kept in its grown form, so the next move repaints everything this range touched.
  m_lastRange = range;
  FillRange(m_anchor[0], m_anchor[1], day, quarter, m_nDragMode == 1);
  InvalidateRect(&range, FALSE);
  // The parent gets pointers to this object's own day and quarter pairs. They change with later
  // moves and are reset when the stylus lifts, so they have to be read during the send.
  if (CWnd* parent = GetParent())
    parent->SendMessage(WM_HOURS_TRACKING, reinterpret_cast<WPARAM>(m_anchor), reinterpret_cast<LPARAM>(m_current));
}

void CPlaceHoursView::OnLButtonUp(UINT nFlags, CPoint point) {
  if (::GetCapture() == m_hWnd) ReleaseCapture();
  // Sent for every lifted stylus, even when the tap missed the grid and no tracking message came
  // before. The cells already hold the result, so there is no separate commit step.
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_HOURS_TRACK_END, 0, 0);
  m_anchor[0] = m_anchor[1] = m_current[0] = m_current[1] = -1;
  m_nDragMode = 0;
  CScrollView::OnLButtonUp(nFlags, point);
}

// --- scrolling -------------------------------------------------------------------

void CPlaceHoursView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  // Redrawing stays off until the final position is reached, so the position before rounding to
  // whole hours is not shown.
  SetRedraw(FALSE);
  try {
    if (nSBCode == SB_THUMBPOSITION || nSBCode == SB_THUMBTRACK) {
      SCROLLINFO info{};
      info.cbSize = sizeof(info);
      GetScrollInfo(SB_VERT, &info, SIF_TRACKPOS);
      // Rounds the thumb down to a whole hour: 170 / 20 * 20 gives 160. DrawCells relies on this,
      // as its first run starts at the grid's top.
      ScrollToPosition(CPoint(GetScrollPosition().x, info.nTrackPos / m_nHourHeight * m_nHourHeight));
    } else {
      CScrollView::OnVScroll(nSBCode, nPos, pScrollBar);
      // Whole hours, so that the rows under the header match the hit test.
      const CPoint at = GetScrollPosition();
      if (at.y % m_nHourHeight != 0) ScrollToPosition(CPoint(at.x, at.y / m_nHourHeight * m_nHourHeight));
    }
  } catch (...) {
    // Without this a failed scroll would leave the window with drawing switched off.
    SetRedraw(TRUE);
    Invalidate();
    throw;
  }
  SetRedraw(TRUE);
  // The whole view is repainted, since the header and the day letters stay in place while the rows
  // move.
  Invalidate();
}

// A held tap marks cells; it opens no menu.
BOOL CPlaceHoursView::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_NOTIFY && lParam != 0 && reinterpret_cast<NMHDR*>(lParam)->code == ui::kGestureQuery) {
    // The answer 1 is stored only if the caller wants a result; TRUE marks the notification as
    // handled, so the base class doesn't see it.
    if (pResult != nullptr) *pResult = 1;
    return TRUE;
  }
  return CScrollView::OnChildNotify(message, wParam, lParam, pResult);
}
