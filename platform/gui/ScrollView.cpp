/*
 * Keeps a scroll position within a drawing larger than its window, and keeps the bars, the window
 * contents and the drawing origin in step with it. Bar messages become a target in OnScroll, and
 * OnScrollBy clamps it, stores it and moves the pixels; ScrollToPosition ends there too. New sizes
 * and window resizes first refresh the bars and then clamp the position again. OnPrepareDC shifts
 * the origin by the same position.
 */
#include "platform/gui/ScrollView.h"

#include "platform/gui/MessageMap.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/gdi/Painting.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CScrollView, CView)

BEGIN_MESSAGE_MAP(CScrollView, CView)
ON_WM_SIZE()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
END_MESSAGE_MAP()

const SIZE CScrollView::sizeDefault = {0, 0};

CScrollView::CScrollView() = default;
CScrollView::~CScrollView() = default;

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine) {
  m_nMapMode = nMapMode;
  m_totalDev = CSize(std::max<LONG>(sizeTotal.cx, 0), std::max<LONG>(sizeTotal.cy, 0));
  m_pageDev = sizePage;
  // Missing steps are derived: a total of 1000 gives a page of 100 and a line of 10. A total of 50
  // gives a page of 5, whose tenth is 0, so the line is raised to 1.
  if (m_pageDev.cx <= 0) m_pageDev.cx = m_totalDev.cx / 10;
  if (m_pageDev.cy <= 0) m_pageDev.cy = m_totalDev.cy / 10;
  m_lineDev = sizeLine;
  if (m_lineDev.cx <= 0) m_lineDev.cx = std::max<LONG>(m_pageDev.cx / 10, 1);
  if (m_lineDev.cy <= 0) m_lineDev.cy = std::max<LONG>(m_pageDev.cy / 10, 1);
  // The bars come first, since showing or hiding one changes the client area that limits the
  // position.
  UpdateBars();
  ScrollToPosition(m_ptPos);  // the position stays inside the new sizes
}

// Does nothing before SetScrollSizes has set a map mode. The flag stops the recursion when a bar
// appears and the resulting OnSize calls back in here.
void CScrollView::UpdateBars() {
  if (!m_hWnd || m_bInsideUpdate || m_nMapMode == 0) return;
  m_bInsideUpdate = true;
  // Twice: a bar that appears narrows the other direction's page.
  for (int round = 0; round < 2; ++round) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // The range is inclusive, hence total less one: 1000 pixels give 0 to 999, and with a page of
    // 300 the bar stops at 700, the same as GetScrollLimit.
    SCROLLINFO h{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, std::max<int>(m_totalDev.cx - 1, 0), static_cast<UINT>(client.right), 0, 0};
    ::SetScrollInfo(m_hWnd, SB_HORZ, &h, TRUE);
    ::GetClientRect(m_hWnd, &client);
    SCROLLINFO v{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, std::max<int>(m_totalDev.cy - 1, 0), static_cast<UINT>(client.bottom), 0, 0};
    ::SetScrollInfo(m_hWnd, SB_VERT, &v, TRUE);
  }
  m_bInsideUpdate = false;
}

void CScrollView::GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const {
  nMapMode = m_nMapMode;
  sizeTotal = m_totalDev;
  sizePage = m_pageDev;
  sizeLine = m_lineDev;
}

CSize CScrollView::GetScrollLimit() const {
  RECT client{};
  if (m_hWnd) ::GetClientRect(m_hWnd, &client);
  return CSize(std::max<LONG>(m_totalDev.cx - client.right, 0), std::max<LONG>(m_totalDev.cy - client.bottom, 0));
}

void CScrollView::ScrollToPosition(POINT pt) {
  CSize limit = GetScrollLimit();
  CPoint target(std::clamp<LONG>(pt.x, 0, limit.cx), std::clamp<LONG>(pt.y, 0, limit.cy));
  OnScrollBy(CSize(target.x - m_ptPos.x, target.y - m_ptPos.y), TRUE);
}

// Clamps before comparing, so a request past an end returns FALSE once the position is there. With
// bDoScroll FALSE it only tells whether a move would happen.
BOOL CScrollView::OnScrollBy(CSize sizeScroll, BOOL bDoScroll) {
  CSize limit = GetScrollLimit();
  CPoint target(std::clamp<LONG>(m_ptPos.x + sizeScroll.cx, 0, limit.cx),
                std::clamp<LONG>(m_ptPos.y + sizeScroll.cy, 0, limit.cy));
  if (target.x == m_ptPos.x && target.y == m_ptPos.y) return FALSE;
  if (bDoScroll) {
    // The contents move against the position: going from 100 to 130 shifts them by -30. m_ptPos is
    // stored before the window scrolls, so that repainting uses the new origin.
    int dx = m_ptPos.x - target.x, dy = m_ptPos.y - target.y;
    m_ptPos = target;
    if (m_hWnd) {
      ::SetScrollPos(m_hWnd, SB_HORZ, m_ptPos.x, TRUE);
      ::SetScrollPos(m_hWnd, SB_VERT, m_ptPos.y, TRUE);
      ::ScrollWindowEx(m_hWnd, dx, dy, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE | SW_SCROLLCHILDREN);
    }
  }
  return TRUE;
}

BOOL CScrollView::OnScroll(int nBar, UINT nSBCode, UINT nPos, BOOL bDoScroll) {
  bool vert = nBar == SB_VERT;
  LONG pos = vert ? m_ptPos.y : m_ptPos.x;
  LONG line = vert ? m_lineDev.cy : m_lineDev.cx;
  LONG page = vert ? m_pageDev.cy : m_pageDev.cx;
  LONG limit = vert ? GetScrollLimit().cy : GetScrollLimit().cx;
  LONG target = pos;
  switch (static_cast<int>(nSBCode)) {
    case SB_LINEUP: target = pos - line; break;
    case SB_LINEDOWN: target = pos + line; break;
    case SB_PAGEUP: target = pos - page; break;
    case SB_PAGEDOWN: target = pos + page; break;
    case SB_TOP: target = 0; break;
    case SB_BOTTOM: target = limit; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: target = static_cast<LONG>(nPos); break;
    default: return FALSE;
  }
  // The target may lie outside the limits, as OnScrollBy clamps it: a page of 100 up from 30 moves
  // by only 30.
  return OnScrollBy(vert ? CSize(0, target - pos) : CSize(target - pos, 0), bDoScroll);
}

void CScrollView::OnPrepareDC(CDC* pDC) {
  if (pDC) pDC->SetViewportOrg(-m_ptPos.x, -m_ptPos.y);
  CView::OnPrepareDC(pDC);
}

void CScrollView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  UpdateBars();
  ScrollToPosition(m_ptPos);  // a larger window may show more of the drawing from the top
}

void CScrollView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*) { OnScroll(SB_HORZ, nSBCode, nPos); }
void CScrollView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*) { OnScroll(SB_VERT, nSBCode, nPos); }
