#include "platform/gui/Input.h"

#include "platform/gui/Activation.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Message.h"
#include "platform/gui/ThreadQueue.h"
#include "platform/gui/TitleStrip.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowScrollBars.h"
#include "platform/gui/WindowTable.h"

#include <array>
#include <atomic>

namespace platform::gui {
namespace {

std::array<std::atomic<std::uint8_t>, 256>& Keys() {
  static std::array<std::atomic<std::uint8_t>, 256> keys{};
  return keys;  // bit 0x80: down; bit 0x01: toggled
}

// The capture of any thread of this process, or null.
HWND AnyCapture() {
  // Queue locks are never taken under the window lock, so collect the threads first.
  std::vector<DWORD> threads;
  {
    std::lock_guard lock(WindowLock());
    for (HWND h : AllWindowHandles()) threads.push_back(FindWindowObject(h)->threadId);
  }
  for (DWORD tid : threads) {
    auto q = QueueOfThread(tid);
    if (!q) continue;
    std::lock_guard qlock(q->mutex);
    if (q->capture) return q->capture;
  }
  return nullptr;
}

}  // namespace

void SetKeyDown(UINT vk, bool down) {
  if (vk > 255) return;
  auto& k = Keys()[vk];
  std::uint8_t v = k.load();
  bool wasDown = v & 0x80;
  if (down) {
    v |= 0x80;
    if (!wasDown) v ^= 0x01;
  } else {
    v &= ~0x80;
  }
  k.store(v);
  // The sided keys also set the plain ones.
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) SetKeyDown(VK_SHIFT, down);
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) SetKeyDown(VK_CONTROL, down);
  if (vk == VK_LMENU || vk == VK_RMENU) SetKeyDown(VK_MENU, down);
}

HWND PostWheelInput(POINT screenPt, int delta) {
  SetCursorPosition(screenPt);
  HWND target = AnyCapture();
  if (!target) target = WindowFromPoint(screenPt);
  if (target) PostMessage(target, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), MAKELPARAM(screenPt.x, screenPt.y));
  return target;
}

HWND PostMouseInput(UINT message, POINT screenPt, WPARAM keys) {
  SetCursorPosition(screenPt);
  HWND target = AnyCapture();  // the capture of any thread of this process wins
  if (!target) target = WindowFromPoint(screenPt);
  if (!target) return nullptr;
  WPARAM hit = 0;
  LPARAM where = 0;
  UINT nc = RouteScrollBarMouse(&target, message, screenPt, &hit, &where);
  if (nc == message) nc = RouteTitleStripMouse(&target, message, screenPt, &hit, &where);
  if (nc != message) {
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) SetKeyDown(VK_LBUTTON, message != WM_LBUTTONUP);
    PostMessage(target, nc, hit, where);
    return target;
  }
  POINT client = screenPt;
  ScreenToClient(target, &client);
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_LBUTTONDBLCLK) {
    SetKeyDown(VK_LBUTTON, message != WM_LBUTTONUP);
  }
  if (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP || message == WM_RBUTTONDBLCLK) {
    SetKeyDown(VK_RBUTTON, message != WM_RBUTTONUP);
  }
  PostMessage(target, message, keys, MAKELPARAM(client.x, client.y));
  return target;
}

namespace {

// The focus window of the foreground window's thread, or the foreground window.
HWND KeyboardTarget() {
  HWND fg = GetForegroundWindow();
  if (!fg) return nullptr;
  HWND target = fg;
  DWORD tid = GetWindowThreadProcessId(fg, nullptr);
  if (auto q = QueueOfThread(tid)) {
    std::lock_guard lock(q->mutex);
    if (q->focus) target = q->focus;
  }
  return target;
}

}  // namespace

HWND PostKeyInput(UINT vk, bool down) {
  SetKeyDown(vk, down);
  HWND target = KeyboardTarget();
  if (!target) return nullptr;
  LPARAM lp = down ? 1 : (LPARAM)(0xC0000001u);
  PostMessage(target, down ? WM_KEYDOWN : WM_KEYUP, vk, lp);
  return target;
}

HWND PostCharInput(char16_t c) {
  HWND target = KeyboardTarget();
  if (target) PostMessage(target, WM_CHAR, c, 1);
  return target;
}

}  // namespace platform::gui

using namespace platform::gui;

SHORT GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  return (Keys()[vk].load() & 0x80) ? (SHORT)0x8000 : 0;
}

SHORT GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  std::uint8_t v = Keys()[vk].load();
  return (SHORT)(((v & 0x80) ? 0x8000 : 0) | (v & 0x01));
}

BOOL GetCursorPos(LPPOINT pt) {
  if (!pt) return FALSE;
  *pt = CursorPosition();
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  SetCursorPosition(POINT{x, y});
  return TRUE;
}
