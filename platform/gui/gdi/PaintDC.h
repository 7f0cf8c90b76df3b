// CPaintDC: BeginPaint on construction, EndPaint on destruction; for a
// window's WM_PAINT handler. The window is an HWND or any window wrapper
// with GetSafeHwnd. Owner thread of the window only.
#pragma once

#include "platform/gui/gdi/DC.h"
#include "platform/gui/gdi/Painting.h"

class CPaintDC : public CDC {
 public:
  explicit CPaintDC(HWND hwnd) : m_hWnd(hwnd) { Attach(::BeginPaint(hwnd, &m_ps)); }
  template <typename Wnd>
  explicit CPaintDC(Wnd* wnd) : CPaintDC(wnd->GetSafeHwnd()) {}
  ~CPaintDC() override {
    ::EndPaint(m_hWnd, &m_ps);
    Detach();
  }

  HWND m_hWnd;
  PAINTSTRUCT m_ps{};
};
