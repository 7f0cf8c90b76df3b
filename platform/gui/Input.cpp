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
#include "platform/system/ThreadId.h"

#include <array>
#include <atomic>

namespace platform::gui {
namespace {

std::array<std::atomic<std::uint8_t>, 256>& Keys() {
  static std::array<std::atomic<std::uint8_t>, 256> keys{};
  return keys;  // bit 0x80: down; bit 0x01: toggled
}

bool IsMouseButton(int vk) { return vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON; }

// The MK_* bits of the mouse buttons down in the key table.
WPARAM ButtonsDown() {
  WPARAM keys = 0;
  if (Keys()[VK_LBUTTON].load() & 0x80) keys |= MK_LBUTTON;
  if (Keys()[VK_RBUTTON].load() & 0x80) keys |= MK_RBUTTON;
  if (Keys()[VK_MBUTTON].load() & 0x80) keys |= MK_MBUTTON;
  return keys;
}

// The window under a point as input finds it. The topmost top-level window
// there takes it, or, when a modal window holds it (it is disabled), nobody:
// input never falls through to a window under it. *held gets that window.
HWND InputTargetAt(POINT screenPt, HWND* held) {
  {
    std::lock_guard lock(WindowLock());
    for (HWND h : TopLevelWindows()) {
      const WindowObject* w = FindWindowObject(h);
      if (!(w->style & WS_VISIBLE) || w->destroying || !PtInRect(&w->rect, screenPt)) continue;
      if (w->style & WS_DISABLED) {
        *held = h;
        return nullptr;
      }
      break;
    }
  }
  return WindowFromPoint(screenPt);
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

std::uint64_t PressesTaken() {
  auto q = QueueOfThread(GetCurrentThreadId());
  if (!q) return 0;
  std::lock_guard lock(q->mutex);
  return q->pressesTaken;
}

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

HWND PostMouseInput(UINT message, POINT screenPt, WPARAM keys) {
  SetCursorPosition(screenPt);
  HWND target = AnyCapture();  // the capture of any thread of this process wins
  HWND held = nullptr;
  if (!target) {
    target = InputTargetAt(screenPt, &held);
    // A press on a window that a modal window holds brings that one forward.
    if (held && (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN)) {
      SetForegroundWindow(held);
    }
  }
  if (!target && !held) return nullptr;
  // On a held window the input waits in its thread's queue all the same: the
  // modal window may be on its way out (a dialog that a key has just ended is
  // hidden, its owner enabled again only when its loop returns), and the
  // input then goes to the window under it. Still held then, it is dropped.
  HWND address = target != nullptr ? target : held;
  WPARAM hit = 0;
  LPARAM where = 0;
  UINT nc = message;
  if (target) nc = RouteScrollBarMouse(&target, message, screenPt, &hit, &where);
  if (target && nc == message) nc = RouteTitleStripMouse(&target, message, screenPt, &hit, &where);
  if (nc != message) {
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) SetKeyDown(VK_LBUTTON, message != WM_LBUTTONUP);
    PostMessage(target, nc, hit, where);
    return target;
  }
  POINT client = screenPt;
  ScreenToClient(address, &client);
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_LBUTTONDBLCLK) {
    SetKeyDown(VK_LBUTTON, message != WM_LBUTTONUP);
  }
  if (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP || message == WM_RBUTTONDBLCLK) {
    SetKeyDown(VK_RBUTTON, message != WM_RBUTTONUP);
  }
  // Addressed again when its thread comes to it: what is queued before it
  // (a key that closes a dialog) may change where it lands.
  PostInput(MSG{address, message, keys | ButtonsDown(), MAKELPARAM(client.x, client.y), MessageTime(), screenPt});
  return target;
}

HWND PostWheelInput(POINT screenPt, int delta) {
  SetCursorPosition(screenPt);
  HWND target = AnyCapture();  // an open list that holds the mouse takes the wheel
  HWND held = nullptr;
  if (!target) target = InputTargetAt(screenPt, &held);
  if (!target) return nullptr;
  PostMessage(target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(ButtonsDown()), static_cast<WORD>(delta)),
              MAKELPARAM(screenPt.x, screenPt.y));
  return target;
}

HWND InputWindowAt(POINT screenPt, HWND capture) {
  if (capture && IsWindow(capture)) return capture;
  HWND held = nullptr;
  return InputTargetAt(screenPt, &held);
}

namespace {

// The focus window of the thread of this process's window in front, or that
// window. Not the foreground window of another process: the keys come from
// this process's own desktop window (or a test of it).
HWND KeyboardTarget() {
  HWND fg = OwnForegroundWindow();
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
  if (IsMouseButton(vk)) {
    if (auto q = QueueOfThread(GetCurrentThreadId())) {
      std::lock_guard lock(q->mutex);
      if (q->tookMouse) {
        const WPARAM bit = vk == VK_LBUTTON ? MK_LBUTTON : vk == VK_RBUTTON ? MK_RBUTTON : MK_MBUTTON;
        return (q->takenButtons & bit) ? (SHORT)0x8000 : 0;
      }
    }
  }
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
