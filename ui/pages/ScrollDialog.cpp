/*
 * Scrolls a dialog's child controls vertically when they reach below the client area. A size
 * change leads through OnSize to LayOut, which lets the derived class place the controls and then
 * has UpdateScrollRange measure them and set the bar. All scrolling goes through OnVScroll, also
 * when the class itself sends WM_VSCROLL, so the bar's position and the controls' offset change
 * together. A cover window suppresses the bar and is refitted after each layout.
 */
#include "ui/pages/ScrollDialog.h"

#include "platform/gui/MessageMap.h"
#include "platform/gui/WinStyles.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/gdi/Painting.h"
#include "storage/MainLog.h"

#include <algorithm>

namespace {

constexpr int kLineStep = 10;
constexpr int kSmallestPageStep = 64;

}  // namespace

BEGIN_MESSAGE_MAP(CScrollDialog, CMyDialog)
  ON_WM_SIZE()
  ON_WM_VSCROLL()
END_MESSAGE_MAP()

CScrollDialog::CScrollDialog(UINT nIDTemplate, CWnd* pParentWnd) : CMyDialog(nIDTemplate, pParentWnd) {
  GetLog()->Enter(u"CScrollDialog::CScrollDialog()");
  GetLog()->Leave(u"CScrollDialog::CScrollDialog()");
}

CScrollDialog::~CScrollDialog() = default;

CSize CScrollDialog::GetChildrenExtent() const {
  CSize extent(0, 0);
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    RECT rc{};
    ::GetWindowRect(child, &rc);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(&rc), 2);
    extent.cx = std::max<LONG>(extent.cx, rc.right);
    extent.cy = std::max<LONG>(extent.cy, rc.bottom);
  }
  // Scrolling has shifted the children, so the position is added back: a lowest edge at 300 with
  // the bar at 100 means an extent of 400.
  extent.cx += ::GetScrollPos(m_hWnd, SB_HORZ);
  extent.cy += ::GetScrollPos(m_hWnd, SB_VERT);
  return extent;
}

int CScrollDialog::UncutHeight(int room) const {
  int height = room;
  // A higher edge can cut a control beside the one it clears; never more
  // than half the room goes.
  for (bool moved = true; moved;) {
    moved = false;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
      if (!(::GetWindowLong(child, GWL_STYLE) & WS_VISIBLE)) continue;
      RECT rc{};
      ::GetWindowRect(child, &rc);
      ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(&rc), 2);
      const bool cut = rc.top < height && rc.bottom > height;
      // With a room of 300, a control from 280 to 350 shows 20 of its 70 pixels, so the height
      // drops to 280. That may cut a neighbour from 275 to 300, which lowers it to 275 on the next
      // pass. The height only ever falls, so the loop ends.
      if (cut && (height - rc.top) * 3 < rc.bottom - rc.top && rc.top >= room / 2) {
        height = rc.top;
        moved = true;
      }
    }
  }
  return height;
}

void CScrollDialog::UpdateScrollRange() {
  // Showing or hiding the bar resizes the client, which can come back here through OnSize and
  // LayOut.
  if (m_bBusy) return;
  m_bBusy = TRUE;
  CSize extent = GetChildrenExtent();
  RECT client{};
  GetClientRect(&client);
  int height = client.bottom;
  if (extent.cy <= height || m_hCover != nullptr) {
    // The controls are scrolled back before the bar goes; hiding it alone would leave them
    // shifted.
    if (::GetScrollPos(m_hWnd, SB_VERT) > 0) SendMessage(WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    ::ShowScrollBar(m_hWnd, SB_VERT, FALSE);
  } else {
    ModifyStyle(0, WS_VSCROLL);
    // A page of the client height: scrolled to the end, the lowest control
    // ends at the bottom edge, and the thumb shows the part in view.
    const UINT page = static_cast<UINT>(height);
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    ::GetScrollInfo(m_hWnd, SB_VERT, &si);
    // An unchanged range is left alone; setting it again would throw the user back to the top on
    // every layout.
    if (si.nMin != 0 || si.nMax != extent.cy || si.nPage != page) {
      if (::GetScrollPos(m_hWnd, SB_VERT) > 0) SendMessage(WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
      si = SCROLLINFO{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, static_cast<int>(extent.cy), page, 0, 0};
      ::SetScrollInfo(m_hWnd, SB_VERT, &si, FALSE);
      ::ShowScrollBar(m_hWnd, SB_VERT, TRUE);
    }
    // Keep the focused control in view.
    HWND focus = ::GetFocus();
    // Only a direct child is followed, and only downwards: at position 50, a focused control
    // ending at 230 in a client of 200 moves the bar to 80.
    if (IsWindowVisible() && focus && ::GetParent(focus) == m_hWnd) {
      RECT rc{};
      ::GetWindowRect(focus, &rc);
      ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(&rc), 2);
      GetClientRect(&client);
      // Just far enough that its bottom edge meets the client's.
      const int pos = ::GetScrollPos(m_hWnd, SB_VERT) + rc.bottom - client.bottom;
      if (rc.bottom > client.bottom) SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(pos)), 0);
    }
  }
  m_bBusy = FALSE;
}

void CScrollDialog::SetCover(HWND cover) {
  // The handle is only remembered: a former cover is neither hidden nor destroyed here, which is
  // left to the caller. FitCover comes last because a vanishing bar widens the client.
  m_hCover = cover;
  LayOut();  // the bar comes or goes, and the controls fit beside it
  FitCover();
}

void CScrollDialog::FitCover() {
  if (m_hCover == nullptr) return;
  RECT client{};
  GetClientRect(&client);
  ::SetWindowPos(m_hCover, HWND_TOP, 0, 0, client.right, client.bottom, SWP_SHOWWINDOW);
}

void CScrollDialog::OnSize(UINT nType, int cx, int cy) {
  CMyDialog::OnSize(nType, cx, cy);
  // A change of width alone skips this step. The height is stored first, so a nested size message
  // with the same height does not repeat it. A height of 240 gives a page step of 160, one of 90
  // the minimum of 64.
  if (m_bReady && cy != m_nLastHeight) {
    m_nLastHeight = cy;
    m_nPageStep = std::max(cy * 2 / 3, kSmallestPageStep);
    UpdateScrollRange();
  }
  LayOut();
  FitCover();
}

void CScrollDialog::LayOut() {
  auto clientWidth = [this] {
    RECT client{};
    GetClientRect(&client);
    return static_cast<int>(client.right);
  };
  const int width = clientWidth();
  LayOutChildren(width);
  if (!m_bReady) return;
  UpdateScrollRange();
  // The second pass is not followed by another range update, so one call lays out at most twice
  // even if the new width changes the extent again.
  if (clientWidth() != width) LayOutChildren(clientWidth());
}

void CScrollDialog::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, 0, 0, 0, 0, 0};
  ::GetScrollInfo(m_hWnd, SB_VERT, &si);
  int old = si.nPos, pos = old;
  switch (static_cast<int>(nSBCode)) {
    case SB_LINEUP: pos = old - kLineStep; break;
    case SB_LINEDOWN: pos = old + kLineStep; break;
    case SB_PAGEUP: pos = old - m_nPageStep; break;
    case SB_PAGEDOWN: pos = old + m_nPageStep; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = static_cast<int>(nPos); break;
    case SB_TOP: pos = si.nMin; break;
    case SB_BOTTOM: pos = si.nMax; break;
    default: break;
  }
  // Steps may overshoot: a page up of 160 from position 30 asks for -130 and becomes 0. Codes not
  // handled above keep the old position, so nothing moves.
  pos = std::clamp(pos, si.nMin, si.nMax);
  ::SetScrollPos(m_hWnd, SB_VERT, pos, TRUE);
  // The bar keeps its position within the range less the page: the
  // children move by what it really moved, so the extent stays right.
  int now = ::GetScrollPos(m_hWnd, SB_VERT);
  if (now != old) ::ScrollWindowEx(m_hWnd, 0, old - now, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
  CMyDialog::OnVScroll(nSBCode, nPos, pScrollBar);
}
