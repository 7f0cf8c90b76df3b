// CClientDC: GetDC on construction, ReleaseDC on destruction. The window is
// an HWND or any window wrapper with GetSafeHwnd (null: the screen).
#pragma once

#include "platform/gui/gdi/DC.h"
#include "platform/gui/gdi/Painting.h"

class CClientDC : public CDC {
 public:
  explicit CClientDC(HWND hwnd) : m_hWnd(hwnd) { Attach(::GetDC(hwnd)); }
  template <typename Wnd>
  explicit CClientDC(Wnd* wnd) : CClientDC(wnd ? wnd->GetSafeHwnd() : nullptr) {}
  ~CClientDC() override { ::ReleaseDC(m_hWnd, Detach()); }

  HWND m_hWnd;
};
