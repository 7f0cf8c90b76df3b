// CWindowDC: GetWindowDC on construction (the whole window, frame included),
// ReleaseDC on destruction.
#pragma once

#include "platform/gui/gdi/DC.h"
#include "platform/gui/gdi/Painting.h"

class CWindowDC : public CDC {
 public:
  explicit CWindowDC(HWND hwnd) : m_hWnd(hwnd) { Attach(::GetWindowDC(hwnd)); }
  template <typename Wnd>
  explicit CWindowDC(Wnd* wnd) : CWindowDC(wnd ? wnd->GetSafeHwnd() : nullptr) {}
  ~CWindowDC() override { ::ReleaseDC(m_hWnd, Detach()); }

  HWND m_hWnd;
};
