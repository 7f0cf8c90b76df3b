/*
 * Draws task rows and turns Enter and double taps into WM_SHOW_ITEM_DETAILS for the parent. Enter
 * going down starts a timer: a key-up before it fires is a short press, and if it fires first the
 * list sends itself a button-down as a held tap. A double tap is judged against the row that
 * OnLButtonDown noted for the first tap. The size queries work out what scroll bars and header
 * leave for the rows.
 */
#include "ui/pages/MyListCtrl.h"

#include "model/TodoItem.h"
#include "model/TodoListRow.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/gdi/Gdi.h"
#include "platform/gui/gdi/Screen.h"
#include "ui/pages/ControlGestures.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CMyListCtrl, CWnd)

BEGIN_MESSAGE_MAP(CMyListCtrl, CListCtrl)
  ON_WM_KEYDOWN()
  ON_WM_KEYUP()
  ON_WM_TIMER()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_NOTIFY_REFLECT_EX(ui::kGestureRecognize, &CMyListCtrl::OnGestureNotify)
  ON_NOTIFY_REFLECT_EX(ui::kGestureQuery, &CMyListCtrl::OnGestureNotify)
END_MESSAGE_MAP()

CMyListCtrl::~CMyListCtrl() { ui::StopLongPressTimer(*this, m_nTimer); }

// Fills the row before writing the caption, and puts the old colours and background mode back
// because the device context is lent by the list.
void CMyListCtrl::DrawItem(LPDRAWITEMSTRUCT item) {
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  HDC dc = item->hDC;
  COLORREF oldText = ::SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  COLORREF oldBack = ::SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  RECT rc = item->rcItem;
  FillRect(dc, &rc, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  auto* row = reinterpret_cast<CTodoListRow*>(item->itemData);
  // A row without item data or without a task shows just its background.
  if (CTodoItem* task = row ? row->GetTodoItem() : nullptr) {
    CString caption = task->GetCaption();
    int oldMode = SetBkMode(dc, TRANSPARENT);
    // DT_NOPREFIX keeps an ampersand in a caption as it is; otherwise "R&D" would show as RD with
    // the D underlined.
    DrawText(dc, caption, caption.GetLength(), &rc, DT_WORDBREAK | DT_NOPREFIX);
    SetBkMode(dc, oldMode);
  }
  ::SetTextColor(dc, oldText);
  ::SetBkColor(dc, oldBack);
}

BOOL CMyListCtrl::OnGestureNotify(NMHDR*, LRESULT* result) {
  // FALSE passes the notification on to the parent; the result 1 with TRUE ends it here.
  if (!m_bNoTapAndHold) return FALSE;
  *result = 1;
  return TRUE;
}

bool CMyListCtrl::GetMarkLabelRect(CRect& rect) const {
  int mark = GetSelectionMark();
  return mark >= 0 && GetItemRect(mark, &rect, LVIR_LABEL);
}

void CMyListCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_RETURN) {
    if (nRepCnt != 1) return;
    if (m_bNoTapAndHold) {
      // No timer is started on this path, so the key-up that follows does not ask for the details
      // a second time.
      GetParent()->SendMessage(WM_SHOW_ITEM_DETAILS, reinterpret_cast<WPARAM>(m_hWnd));
    } else if (!m_nTimer) {
      m_nTimer = SetTimer(ui::kLongPressTimer, ui::kLongPressMs);
    }
    return;
  }
  ui::StopLongPressTimer(*this, m_nTimer);
  m_bEmulation = FALSE;
  CListCtrl::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CMyListCtrl::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_RETURN) {
    if (m_nTimer) {  // a short press
      ui::StopLongPressTimer(*this, m_nTimer);
      CRect label;
      if (!GetMarkLabelRect(label)) label.SetRectEmpty();
      SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(label.left, label.top));
      // Posted, so that this handler has returned before the parent acts on it.
      GetParent()->PostMessage(WM_SHOW_ITEM_DETAILS, reinterpret_cast<WPARAM>(m_hWnd));
    }
    return;
  }
  ui::StopLongPressTimer(*this, m_nTimer);
  m_bEmulation = FALSE;
  CListCtrl::OnKeyUp(nChar, nRepCnt, nFlags);
}

void CMyListCtrl::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != ui::kLongPressTimer) {
    CListCtrl::OnTimer(nIDEvent);
    return;
  }
  ui::StopLongPressTimer(*this, m_nTimer);
  if (!ui::IsEnterHeld()) return;
  CRect rect;
  CPoint point;
  if (GetMarkLabelRect(rect)) {
    // A label scrolled off to the left still gets a point inside the list: left -30 gives -14, so
    // x becomes 50, while left 10 gives 26.
    point.x = rect.left + 16 < 0 ? 50 : rect.left + 16;
    // The middle is taken of the visible part: top -5 becomes 1, and with bottom 15 y is 8.
    point.y = rect.top < 0 ? 1 : rect.top;
    point.y = (point.y + rect.bottom) / 2;
  } else {
    GetClientRect(&rect);
    // Without a marked row, a client area of 200 by 100 becomes (20, 20, 220, 120), and the tap
    // goes to (20, 70).
    rect.OffsetRect(20, 20);
    point = CPoint(rect.left, (rect.top + rect.bottom) / 2);
  }
  // Set before the send, so that code run by the tap can ask IsEmulatingTap. It stays set until a
  // key other than Enter goes down or up.
  m_bEmulation = TRUE;
  SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
}

int CMyListCtrl::GetRowsWidth() const {
  CRect client;
  GetClientRect(&client);
  // With 30 items, 10 to a page, a client width of 240 and a bar of 13, the rows get 227.
  const bool upAndDown = GetItemCount() > GetCountPerPage();
  return client.Width() - (upAndDown ? GetSystemMetrics(SM_CXVSCROLL) : 0);
}

int CMyListCtrl::GetRowsHeight() const {
  CRect client;
  GetClientRect(&client);
  int height = client.Height();
  const auto header = reinterpret_cast<HWND>(::SendMessage(m_hWnd, LVM_GETHEADER, 0, 0));
  // A hidden header keeps its window and size, so its height counts only while it has the visible
  // style.
  if (header != nullptr && (::GetWindowLong(header, GWL_STYLE) & WS_VISIBLE) != 0) {
    CRect shown;
    ::GetWindowRect(header, &shown);
    height -= shown.Height();
  }
  SCROLLINFO sideways{};
  sideways.cbSize = sizeof(sideways);
  sideways.fMask = SIF_RANGE | SIF_PAGE;
  // The range includes both ends, hence the + 1: 0 to 299 with a page of 240 scrolls, 0 to 239
  // does not.
  const bool scrollsSideways = ::GetScrollInfo(m_hWnd, SB_HORZ, &sideways) &&
                               sideways.nMax - sideways.nMin + 1 > static_cast<int>(sideways.nPage);
  if (scrollsSideways) height -= GetSystemMetrics(SM_CYHSCROLL);
  return std::max(0, height);
}

int CMyListCtrl::RowAt(CPoint point) const {
  UINT flags = 0;
  const int row = HitTest(point, &flags);
  return (flags & LVHT_ONITEM) != 0 ? row : -1;
}

void CMyListCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  // A tap off the rows stores -1, so a double tap that began there opens nothing.
  m_nTappedRow = RowAt(point);
  CListCtrl::OnLButtonDown(nFlags, point);
}

// Two quick taps on the scroll bar, or a first one elsewhere, scroll or act
// as taps; only both taps on one row open it.
void CMyListCtrl::OnLButtonDblClk(UINT nFlags, CPoint point) {
  const int first = m_nTappedRow;
  // Forgotten at once, so one noted tap serves for one double tap at most.
  m_nTappedRow = -1;
  const int row = RowAt(point);
  if (row >= 0 && row == first) GetParent()->PostMessage(WM_SHOW_ITEM_DETAILS, reinterpret_cast<WPARAM>(m_hWnd));
  CListCtrl::OnLButtonDblClk(nFlags, point);
}
