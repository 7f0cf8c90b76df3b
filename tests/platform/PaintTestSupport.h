// Test windows for painting: a class whose procedure calls a per-window
// handler and otherwise gives the default painting (as DefWindowProc will),
// and a message pump that stops when the queue is empty.
#pragma once

#include "platform/gui/Message.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/WinStyles.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/gdi/Painting.h"

#include <functional>
#include <map>

namespace vorbel::test {

using PaintHandler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;

inline std::map<HWND, PaintHandler>& PaintHandlers() {
  static std::map<HWND, PaintHandler> handlers;
  return handlers;
}

inline LRESULT PaintTestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto it = PaintHandlers().find(hwnd);
  LRESULT result = 0;
  if (it != PaintHandlers().end() && it->second && it->second(hwnd, msg, wParam, lParam, &result)) return result;
  if (msg == WM_PAINT || msg == WM_ERASEBKGND || msg == WM_NCPAINT) {
    return platform::gdi::DefPaintProc(hwnd, msg, wParam, lParam);
  }
  if (msg == WM_NCDESTROY) PaintHandlers().erase(hwnd);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

inline LPCTSTR PaintTestClass() {
  static bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = PaintTestProc;
    wc.lpszClassName = u"VorbelPaintTest";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_WINDOW + 1));
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  return u"VorbelPaintTest";
}

inline HWND MakePaintWindow(HWND parent, DWORD style, int x, int y, int w, int h, PaintHandler handler = {}) {
  HWND hwnd = CreateWindowEx(0, PaintTestClass(), u"", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
  if (hwnd) PaintHandlers()[hwnd] = std::move(handler);
  return hwnd;
}

// Handles everything waiting in this thread's queue; answers how many
// WM_PAINTs came. Window changes are reported first, as the window manager
// does after showing, moving or sizing a window.
inline int PumpMessages() {
  platform::gdi::SyncWindows();
  int paints = 0;
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_PAINT) ++paints;
    DispatchMessage(&msg);
  }
  return paints;
}

}  // namespace vorbel::test
