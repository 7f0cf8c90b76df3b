/*
 * Lets the user edit a context's open hours in a grid and shows the range being dragged as text.
 * SetPlace copies the context's cells into the grid view, the buttons and the stylus change that
 * copy, and OnCancelMode carries it back to the context. The view reports a drag by messages,
 * which OnHoursTracking turns into the range line and OnHoursTrackEnd clears. LayOut places the
 * buttons, and OnPaint draws the legend relative to the lowest of them.
 */
#include "ui/pages/PnlPlaceHours.h"

#include "app/AppMessages.h"
#include "model/DateUtils.h"
#include "model/PlaceItem.h"
#include "platform/base/Locale.h"
#include "platform/base/OleDateTime.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/Gdi.h"
#include "platform/gui/gdi/PaintDC.h"
#include "platform/gui/gdi/ScopedSelect.h"
#include "resources/include/contexts_page.rh"
#include "ui/pages/ControlGestures.h"

#include <algorithm>

namespace {

constexpr int kLegendSquare = 16;
constexpr int kTimeBufferSize = 47;

// Gives the quarter's time in the user's locale without seconds; `end` is passed on to choose
// which edge of the quarter is meant. The buffer starts zeroed, so it reads as an empty string if
// nothing is written.
CString FormatQuarter(int quarter, BOOL end) {
  SYSTEMTIME time{};
  QuarterHourToTime(quarter, end).GetAsSystemTime(time);
  const CString format = GetTimeFormatNoSeconds();
  TCHAR text[kTimeBufferSize] = {};
  GetTimeFormat(LOCALE_USER_DEFAULT, 0, &time, format, text, kTimeBufferSize);
  return CString(text);
}

}  // namespace

BEGIN_MESSAGE_MAP(CPnlPlaceHours, CMyDialog)
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_CANCELMODE()
  ON_BN_CLICKED(IDC_HOURS_ALWAYS_OPEN, &CPnlPlaceHours::OnAlwaysOpen)
  ON_BN_CLICKED(IDC_HOURS_ALWAYS_CLOSED, &CPnlPlaceHours::OnAlwaysClosed)
  ON_BN_CLICKED(IDC_HOURS_INVERT, &CPnlPlaceHours::OnInvert)
  ON_MESSAGE(WM_HOURS_TRACKING, &CPnlPlaceHours::OnHoursTracking)
  ON_MESSAGE(WM_HOURS_TRACK_END, &CPnlPlaceHours::OnHoursTrackEnd)
END_MESSAGE_MAP()

CPnlPlaceHours::CPnlPlaceHours(CWnd* pParent) : CMyDialog(IDD_PNL_PLACE_HOURS, pParent) {
  m_strOpen.LoadString(IDS_HOURS_OPEN);
  m_strClosed.LoadString(IDS_HOURS_CLOSED);
}

CPnlPlaceHours::~CPnlPlaceHours() {
  // Done here because m_view and the buttons are members: they are destroyed after this body but
  // before the base destructor runs.
  if (m_hWnd != nullptr) DestroyWindow();
}

void CPnlPlaceHours::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_HOURS_RANGE, m_range);
  DDX_Control(pDX, IDC_HOURS_INVERT, m_invert);
  DDX_Control(pDX, IDC_HOURS_ALWAYS_CLOSED, m_alwaysClosed);
  DDX_Control(pDX, IDC_HOURS_ALWAYS_OPEN, m_alwaysOpen);
}

void CPnlPlaceHours::OnSetFont(CFont* pFont) {
  CMyDialog::OnSetFont(pFont);
  m_hDialogFont = pFont != nullptr ? static_cast<HFONT>(pFont->GetSafeHandle()) : nullptr;
}

BOOL CPnlPlaceHours::OnInitDialog() {
  CMyDialog::OnInitDialog();
  CRect client, button;
  GetClientRect(&client);
  // The template's button supplies the width to leave free, so the base initialisation, which
  // attaches the controls, has to come first.
  m_alwaysOpen.GetWindowRect(&button);
  const CRect grid(5, 5, 5 + std::max<int>(client.Width() - button.Width() - 10, 0),
                   5 + std::max<int>(client.Height() - 10, 0));
  m_view.Create(this, grid, IDC_HOURS_GRID);
  // Without a font from OnSetFont the dialog is asked for its own. The view gets its fonts before
  // RecalcLayout so that the layout can take them into account.
  if (m_hDialogFont == nullptr) m_hDialogFont = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  m_view.SetFonts(m_hDialogFont);
  m_view.RecalcLayout();
  m_range.SetWindowText(u"");
  return TRUE;
}

// Edits still in the grid are overwritten by the new context's cells, so OnCancelMode must have
// run for the old one. The array call fills the view's own 7 * 96 = 672 ints in place. A null
// context leaves the grid as it is, and IsModified then answers FALSE.
void CPnlPlaceHours::SetPlace(CPlaceItem* place) {
  m_pPlace = place;
  if (place == nullptr) return;
  place->GetOpenHoursArray(m_view.GetCells().data());
  m_view.SetModified(FALSE);
  if (m_view.GetSafeHwnd() != nullptr) m_view.Invalidate();
}

// --- layout and the legend -----------------------------------------------------

void CPnlPlaceHours::OnSize(UINT nType, int cx, int cy) {
  CMyDialog::OnSize(nType, cx, cy);
  LayOut(cx, cy);
}

void CPnlPlaceHours::LayOut(int cx, int cy) {
  // A size message can arrive before OnInitDialog has created the grid or attached the buttons;
  // there is nothing to place yet.
  if (m_view.GetSafeHwnd() == nullptr || m_alwaysOpen.GetSafeHwnd() == nullptr) return;
  CRect button, label;
  m_alwaysOpen.GetWindowRect(&button);
  m_range.GetWindowRect(&label);
  // The buttons form a right-hand column with gaps of 5: a height of 20 gives tops of 5, 30 and
  // 55. The 15 taken from the grid's width are its left margin, the gap to the buttons and the
  // right margin.
  const int x = cx - button.Width() - 5;
  const int h = button.Height();
  m_alwaysOpen.MoveWindow(x, 5, button.Width(), h);
  m_alwaysClosed.MoveWindow(x, h + 10, button.Width(), h);
  m_invert.MoveWindow(x, 2 * h + 15, button.Width(), h);
  m_range.MoveWindow(5, cy - label.Height(), std::max(cx - 10, 0), label.Height());
  m_view.MoveWindow(5, 5, std::max<int>(cx - button.Width() - 15, 0), std::max<int>(cy - label.Height(), 0));
  m_view.RecalcLayout();
  // The legend is painted by the panel and follows the Invert button, so moving that button
  // requires a repaint.
  Invalidate();
}

void CPnlPlaceHours::OnPaint() {
  // Constructed before the early return: beginning the paint validates the window, which would
  // otherwise keep receiving WM_PAINT.
  CPaintDC paint(this);
  if (m_invert.GetSafeHwnd() == nullptr) return;
  HDC dc = paint.GetSafeHdc();
  CRect below;
  m_invert.GetWindowRect(&below);
  ScreenToClient(&below);
  platform::gui::ScopedSelect font(dc, m_hDialogFont != nullptr ? m_hDialogFont : ::GetStockObject(SYSTEM_FONT));
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, RGB(0, 0, 0));
  HBRUSH black = ::CreateSolidBrush(RGB(0, 0, 0));
  // An Invert button ending at 75 puts the two squares at 80 and 98, 2 pixels apart.
  int top = below.bottom + 5;
  for (int i = 0; i < 2; ++i) {
    RECT square{below.left, top, below.left + kLegendSquare, top + kLegendSquare};
    HBRUSH fill = ::CreateSolidBrush(i == 0 ? CPlaceHoursView::kOpenColor : RGB(255, 255, 255));
    ::FillRect(dc, &square, fill);
    ::DeleteObject(fill);
    ::FrameRect(dc, &square, black);
    RECT text{below.left + 20, top, std::max<LONG>(below.right, below.left + 20), top + kLegendSquare};
    const CString& words = i == 0 ? m_strOpen : m_strClosed;
    ::DrawText(dc, words, words.GetLength(), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    top += 18;
  }
  ::DeleteObject(black);
}

// --- the buttons and the grid's messages -----------------------------------------

void CPnlPlaceHours::OnAlwaysOpen() { m_view.SetAllOpen(); }

void CPnlPlaceHours::OnAlwaysClosed() { m_view.SetAllClosed(); }

void CPnlPlaceHours::OnInvert() { m_view.InvertAll(); }

LRESULT CPnlPlaceHours::OnHoursTracking(WPARAM wParam, LPARAM lParam) {
  const auto* anchor = reinterpret_cast<const int*>(wParam);
  const auto* current = reinterpret_cast<const int*>(lParam);
  if (anchor == nullptr || current == nullptr) return 0;
  // The drag may run up or to the left of the anchor, so days and quarters are ordered separately.
  // Anchor {3, 40} and current {1, 32} give days 1 to 3 and quarters 32 to 40, shown as "Mon -
  // Wed, 8:00 AM - 10:15 AM". GetDayName counts from 1, hence the + 1.
  const int firstDay = std::min(anchor[0], current[0]);
  const int lastDay = std::max(anchor[0], current[0]);
  CString text;
  if (LPCTSTR name = GetDayName(firstDay + 1, TRUE)) text = name;
  if (lastDay != firstDay) {
    text += u" - ";
    if (LPCTSTR name = GetDayName(lastDay + 1, TRUE)) text += name;
  }
  text += u", ";
  text += FormatQuarter(std::min(anchor[1], current[1]), FALSE);
  text += u" - ";
  text += FormatQuarter(std::max(anchor[1], current[1]), TRUE);
  m_range.SetWindowText(text);
  return 0;
}

LRESULT CPnlPlaceHours::OnHoursTrackEnd(WPARAM, LPARAM) {
  m_range.SetWindowText(u"");
  return 0;
}

CString CPnlPlaceHours::GetRangeText() const {
  CString text;
  if (m_range.GetSafeHwnd() != nullptr) m_range.GetWindowText(text);
  return text;
}

// The dialog sends it before it saves and whenever it hides the panel.
void CPnlPlaceHours::OnCancelMode() {
  // IsModified also guarantees that m_pPlace is not null. The mark is left set, so the host can
  // still read it afterwards, and a second cancel writes the cells again.
  if (IsModified()) m_pPlace->SetOpenHoursArray(m_view.GetCells().data());
  CMyDialog::OnCancelMode();
}

// A held tap on the panel marks cells; it opens no menu.
BOOL CPnlPlaceHours::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header != nullptr && header->code == ui::kGestureQuery) {
    *pResult = 1;
    return TRUE;
  }
  return CMyDialog::OnNotify(wParam, lParam, pResult);
}
