// CScrollBar: the framework's wrapper of a "SCROLLBAR" control window.
// Same thread rules as CWnd.
#pragma once

#include "platform/gui/Wnd.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/ControlStyles.h"

// Forwards to the global scroll functions with SB_CTL, which addresses the control window itself
// and not a window's own scroll bars. Position, range and page stay in the control.
class CScrollBar : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    platform::controls::RegisterControlClasses();
    return CWnd::Create(u"SCROLLBAR", nullptr, style, rect, parent, id);
  }
  int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
  int SetScrollPos(int pos, BOOL redraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, pos, redraw); }
  void GetScrollRange(int* minPos, int* maxPos) const { ::GetScrollRange(m_hWnd, SB_CTL, minPos, maxPos); }
  void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE) { ::SetScrollRange(m_hWnd, SB_CTL, minPos, maxPos, redraw); }
  BOOL SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE) {
    // The result reports only that there was a structure and a live window, since the global
    // function answers a scroll position, which may well be 0.
    if (!info || !::IsWindow(m_hWnd)) return FALSE;
    ::SetScrollInfo(m_hWnd, SB_CTL, info, redraw);
    return TRUE;
  }
  BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL) const {
    // Size and mask are filled in here, so the caller need not set them, but info must not be
    // null.
    info->cbSize = sizeof(SCROLLINFO);
    info->fMask = mask;
    return ::GetScrollInfo(m_hWnd, SB_CTL, info);
  }
  // The largest position the bar can take (the range less the page).
  int GetScrollLimit() const {
    SCROLLINFO si{};
    if (!GetScrollInfo(&si, SIF_RANGE | SIF_PAGE)) return 0;
    // With a maximum of 100 and a page of 10 the limit is 91, where the page just reaches the end;
    // without a page it is 100.
    return si.nMax - (si.nPage > 0 ? static_cast<int>(si.nPage) - 1 : 0);
  }
};
