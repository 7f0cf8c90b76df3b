/*
 * Runs a dialog as a child page and scrolls it when its controls reach below its client area.
 * After a WM_SIZE the base class goes first, then FitScrollBar measures the visible children and
 * sets the bar. WM_VSCROLL from that bar goes to ScrollTo, which moves the controls. The bar's
 * position is the only record of how far the page is scrolled.
 */
#include "platform/gui/PropertyPage.h"

#include "platform/gui/Geometry.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/gdi/Painting.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

CPropertyPage::CPropertyPage() = default;

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CDialog(nIDTemplate), m_nIDCaption(nIDCaption) {}

BOOL CPropertyPage::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  m_bModified = FALSE;
  if (!CDialog::Create(nIDTemplate, pParentWnd)) return FALSE;
  // A page is a child of its holder whatever its template says.
  if (!(GetStyle() & WS_CHILD)) {
    // Needed before SetParent, which does not change these styles itself.
    ModifyStyle(WS_POPUP | WS_CAPTION, WS_CHILD);
    ::SetParent(m_hWnd, pParentWnd ? pParentWnd->m_hWnd : nullptr);
  }
  return TRUE;
}

BOOL CPropertyPage::OnInitDialog() {
  m_bModified = FALSE;
  return CDialog::OnInitDialog();
}

// A page without a window answers FALSE; otherwise the transfer of values decides.
BOOL CPropertyPage::OnSetActive() { return m_hWnd ? UpdateData(FALSE) : FALSE; }
BOOL CPropertyPage::OnKillActive() { return m_hWnd ? UpdateData(TRUE) : FALSE; }
void CPropertyPage::OnOK() { m_bModified = FALSE; }
void CPropertyPage::OnCancel() {}

namespace {

constexpr int kLineStep = 10;  // pixels a line of the scroll bar moves

}  // namespace

LRESULT CPropertyPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The page's own bar (a spin control's WM_VSCROLL carries its window).
  if (message == WM_VSCROLL && lParam == 0) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ::GetScrollInfo(m_hWnd, SB_VERT, &si);
    int pos = si.nPos;
    switch (LOWORD(wParam)) {
      case SB_LINEUP: pos -= kLineStep; break;
      case SB_LINEDOWN: pos += kLineStep; break;
      case SB_PAGEUP: pos -= static_cast<int>(si.nPage); break;
      case SB_PAGEDOWN: pos += static_cast<int>(si.nPage); break;
      case SB_THUMBTRACK:
      // The thumb position arrives as a signed 16-bit value in the high word.
      case SB_THUMBPOSITION: pos = static_cast<short>(HIWORD(wParam)); break;
      case SB_TOP: pos = si.nMin; break;
      case SB_BOTTOM: pos = si.nMax; break;
      default: return 0;
    }
    ScrollTo(pos);
    return 0;
  }
  const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
  // After the page has laid its controls out for the new size.
  if (message == WM_SIZE && m_hWnd) FitScrollBar();
  return result;
}

void CPropertyPage::ScrollTo(int pos) {
  const int old = ::GetScrollPos(m_hWnd, SB_VERT);
  ::SetScrollPos(m_hWnd, SB_VERT, pos, TRUE);
  // Read back because the bar limits pos to its range. At 95 with a last position of 100, a line
  // down asks for 105, the bar stops at 100, and the controls move by -5.
  const int now = ::GetScrollPos(m_hWnd, SB_VERT);
  if (now != old) ::ScrollWindowEx(m_hWnd, 0, old - now, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
}

void CPropertyPage::FitScrollBar() {
  // Showing or hiding the bar can change the client size and send WM_SIZE, which leads back here;
  // m_bFitting stops that.
  if (m_bFitting || !(GetStyle() & WS_CHILD)) return;
  m_bFitting = true;
  // How far the controls reach, as if the page were not scrolled.
  const int scrolled = ::GetScrollPos(m_hWnd, SB_VERT);
  int reach = 0;
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    // Reads the child's own style, so controls count even while the page itself is hidden.
    if (!(::GetWindowLong(child, GWL_STYLE) & WS_VISIBLE)) continue;
    RECT rc{};
    ::GetWindowRect(child, &rc);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rc), 2);
    // Scrolling has moved the child up, so the offset is added back: a bottom at 380 on a page
    // scrolled by 40 reaches 420.
    reach = std::max<int>(reach, rc.bottom + scrolled);
  }
  RECT client{};
  GetClientRect(&client);
  if (reach <= client.bottom) {
    // Must come before the bar is hidden, as ScrollTo takes its distance from the bar's position.
    if (scrolled > 0) ScrollTo(0);
    if (GetStyle() & WS_VSCROLL) ::ShowScrollBar(m_hWnd, SB_VERT, FALSE);
  } else {
    // The last position is maximum - page + 1: a reach of 400 in a height of 300 gives 403 - 300 +
    // 1 = 104, which leaves 4 pixels below the lowest control.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, reach + 3, static_cast<UINT>(client.bottom), 0, 0};
    ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
    if (!(GetStyle() & WS_VSCROLL)) ::ShowScrollBar(m_hWnd, SB_VERT, TRUE);
  }
  m_bFitting = false;
}
