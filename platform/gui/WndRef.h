// CWndRef<T>: how one window's object holds on to another window that can go
// first (a page's modeless Find dialog, which deletes itself when its window
// goes): it keeps the window's handle, not the object, and finds the object
// through the handle each time it is asked. Once the window is destroyed,
// whoever destroyed it (the window itself, its parent or owner on the way
// out, the deletion of its object), the reference answers null, and an
// object that is gone is never reached. A handle is not given to another
// window while the process makes fewer than two thousand million more, so a
// stale one finds nothing.
//
// Thread rules: asked on the thread that owns the window (on any other, the
// object could be freed between the look-up and its use; hold the handle).
#pragma once

#include "platform/gui/Wnd.h"

template <class T>
class CWndRef {
 public:
  CWndRef() = default;
  explicit CWndRef(T* wnd) : m_hWnd(wnd != nullptr ? wnd->GetSafeHwnd() : nullptr) {}
  CWndRef& operator=(T* wnd) {
    m_hWnd = wnd != nullptr ? wnd->GetSafeHwnd() : nullptr;
    return *this;
  }

  // The window's object while the window lives (and is still a T), else null.
  T* Get() const { return ::IsWindow(m_hWnd) ? dynamic_cast<T*>(CWnd::FromHandlePermanent(m_hWnd)) : nullptr; }

 private:
  HWND m_hWnd = nullptr;
};
