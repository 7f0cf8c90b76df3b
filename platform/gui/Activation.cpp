#include "platform/gui/Activation.h"

#include "platform/base/HResult.h"
#include "platform/gui/Message.h"
#include "platform/gui/RemoteWindows.h"
#include "platform/gui/ThreadQueue.h"
#include "platform/gui/WinStyles.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowTable.h"

#include <algorithm>
#include <atomic>

using namespace platform::gui;

namespace {

std::atomic<HWND> g_foreground{nullptr};

// The window must be a live window of the calling thread.
bool OwnedByCaller(HWND hwnd, ThreadQueue& q) {
  std::lock_guard lock(WindowLock());
  WindowObject* w = FindWindowObject(hwnd);
  return w && w->threadId == q.threadId && !w->destroying;
}

HWND Swap(ThreadQueue& q, HWND ThreadQueue::*field, HWND value) {
  std::lock_guard lock(q.mutex);
  HWND old = q.*field;
  q.*field = value;
  return old;
}

HWND Read(HWND ThreadQueue::*field) {
  auto q = CurrentQueue();
  HWND h;
  {
    std::lock_guard lock(q->mutex);
    h = q.get()->*field;
  }
  return IsWindow(h) ? h : nullptr;
}

// The top-level window keeps the window in it that has the focus, to give
// it back when it is active again (a modal window over it closed).
void RememberFocus(HWND hwnd) {
  std::lock_guard lock(WindowLock());
  WindowObject* w = FindWindowObject(hwnd);
  while (w != nullptr && w->parent != nullptr) w = FindWindowObject(w->parent);
  if (w != nullptr) w->lastFocus = hwnd;
}

}  // namespace

HWND platform::gui::FocusToRestore(HWND top) {
  HWND last = nullptr;
  {
    std::lock_guard lock(WindowLock());
    const WindowObject* w = FindWindowObject(top);
    if (w == nullptr || w->parent != nullptr) return nullptr;
    last = w->lastFocus;
  }
  if (last == nullptr || !IsWindow(last) || (last != top && !IsChild(top, last))) return nullptr;
  if (!IsWindowVisible(last)) return nullptr;
  for (HWND h = last; h != nullptr && h != top; h = GetParent(h)) {
    if (!IsWindowEnabled(h)) return nullptr;
  }
  return last;
}

HWND SetFocus(HWND hwnd) {
  auto q = CurrentQueue();
  if (hwnd && !OwnedByCaller(hwnd, *q)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (hwnd) {
    // A disabled window takes no input, nor does any window inside one: the
    // focus stays where it is (a page that asks for it under a modal box
    // does not take the keys meant for the box).
    for (HWND h = hwnd; h != nullptr; h = (GetWindowLong(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr) {
      if (!IsWindowEnabled(h)) return nullptr;
    }
    HWND top = GetAncestor(hwnd, GA_ROOT);
    if (Read(&ThreadQueue::active) != top) {
      HWND before = Read(&ThreadQueue::focus);
      SetActiveWindow(top);
      // Activation may have moved the focus already; finish the move from there.
      if (Read(&ThreadQueue::focus) == hwnd) return before;
    }
  }
  HWND old = Swap(*q, &ThreadQueue::focus, hwnd);
  if (hwnd) RememberFocus(hwnd);
  if (old == hwnd) return old;
  if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, (WPARAM)hwnd, 0);
  if (hwnd && IsWindow(hwnd)) SendMessage(hwnd, WM_SETFOCUS, (WPARAM)old, 0);
  return IsWindow(old) ? old : nullptr;
}

HWND GetFocus() { return Read(&ThreadQueue::focus); }

HWND SetCapture(HWND hwnd) {
  auto q = CurrentQueue();
  if (hwnd && !OwnedByCaller(hwnd, *q)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  HWND old = Swap(*q, &ThreadQueue::capture, hwnd);
  if (old && old != hwnd && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, (LPARAM)hwnd);
  return IsWindow(old) ? old : nullptr;
}

BOOL ReleaseCapture() {
  auto q = CurrentQueue();
  HWND old = Swap(*q, &ThreadQueue::capture, nullptr);
  if (old && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return Read(&ThreadQueue::capture); }

HWND SetActiveWindow(HWND hwnd) {
  auto q = CurrentQueue();
  if (hwnd) {
    hwnd = GetAncestor(hwnd, GA_ROOT);
    if (!OwnedByCaller(hwnd, *q)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
  }
  HWND old = Swap(*q, &ThreadQueue::active, hwnd);
  if (old == hwnd) return old;
  if (hwnd) {
    g_foreground = hwnd;
    PublishForeground(hwnd);
  }
  if (old && IsWindow(old)) SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), (LPARAM)hwnd);
  if (hwnd && IsWindow(hwnd)) SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), (LPARAM)old);
  if (!hwnd) Swap(*q, &ThreadQueue::focus, nullptr);
  return IsWindow(old) ? old : nullptr;
}

HWND GetActiveWindow() { return Read(&ThreadQueue::active); }

BOOL SetForegroundWindow(HWND hwnd) {
  bool withOwned = ((std::uintptr_t)hwnd & 1) != 0;
  hwnd = (HWND)((std::uintptr_t)hwnd & ~(std::uintptr_t)1);
  if (!IsWindow(hwnd) || hwnd == GetDesktopWindow()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (IsRemoteHandle(hwnd)) return RemoteSetForeground(hwnd, withOwned) ? TRUE : FALSE;
  HWND top = GetAncestor(hwnd, GA_ROOT);
  {
    // Bring the window (and, with the low bit, the windows it owns) on top.
    // A window that a modal window holds (disabled) cannot take the
    // activation: the windows it owns come with it, and the one that holds
    // it is active in its place.
    std::lock_guard lock(WindowLock());
    const WindowObject* w = FindWindowObject(top);
    const bool held = w != nullptr && (w->style & WS_DISABLED);
    RaiseTopLevel(top, withOwned || held);
    if (held) {
      if (HWND popup = OwnedPopupToActivate(top)) top = popup;
    }
  }
  WindowsChanged();
  g_foreground = top;
  PublishForeground(top);
  // Activation belongs to the window's own thread.
  RunOnWindowThread(top, [top] { SetActiveWindow(top); });
  return TRUE;
}

HWND platform::gui::OwnForegroundWindow() {
  HWND h = g_foreground.load();
  return IsWindow(h) ? h : nullptr;
}

void platform::gui::TakeForegroundBack() {
  HWND own = OwnForegroundWindow();
  if (own != nullptr && ReadSharedForeground() != own) PublishForeground(own);
}

HWND GetForegroundWindow() {
  HWND shared = ReadSharedForeground();
  if (shared && IsWindow(shared)) return shared;
  HWND h = g_foreground.load();
  return IsWindow(h) ? h : nullptr;
}
