// Show and enable state, and painting a window now.
#include "platform/base/HResult.h"
#include "platform/gui/Activation.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Message.h"
#include "platform/gui/ThreadQueue.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowTable.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/system/ThreadId.h"

using namespace platform::gui;

namespace {

bool ActivatesOnShow(int command) {
  return command == SW_SHOW || command == SW_SHOWNORMAL || command == SW_SHOWMAXIMIZED || command == SW_RESTORE ||
         command == SW_SHOWDEFAULT;
}

}  // namespace

// Answers whether the window was visible before the call, not whether the call worked; FALSE for
// an unknown handle also sets the last error. The facts needed later are copied out under the
// lock, because the messages and activation below may run window procedures, which must not happen
// with it held.
BOOL ShowWindow(HWND hwnd, int command) {
  bool wasVisible, topLevel, ownThread, noActivate;
  HWND owner;
  {
    std::lock_guard lock(WindowLock());
    WindowObject* w = FindWindowObject(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    wasVisible = (w->style & WS_VISIBLE) != 0;
    topLevel = !w->parent;
    ownThread = w->threadId == GetCurrentThreadId();
    noActivate = (w->exStyle & WS_EX_NOACTIVATE) != 0;
    owner = w->owner;
  }
  bool show = command != SW_HIDE;
  if (show != wasVisible) {
    // Sent before the style bit changes, so a handler that asks IsWindowVisible still gets the old
    // answer.
    SendMessage(hwnd, WM_SHOWWINDOW, show, 0);
    {
      std::lock_guard lock(WindowLock());
      // Looked up afresh: the handler of WM_SHOWWINDOW may have destroyed the window.
      if (WindowObject* w = FindWindowObject(hwnd)) {
        if (show) {
          w->style |= WS_VISIBLE;
        } else {
          w->style &= ~WS_VISIBLE;
        }
        MarkWindowChanged(hwnd);
      }
    }
    WindowsChanged();
  }
  if (show && (command == SW_SHOWMAXIMIZED) && topLevel) {
    RECT screen = ScreenRect();
    SetWindowPos(hwnd, nullptr, screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Outside the visibility test above, so SW_SHOW on a window already visible still activates it.
  if (topLevel && ownThread) {
    if (show && ActivatesOnShow(command) && !noActivate) {
      SetActiveWindow(hwnd);
    } else if (!show && GetActiveWindow() == hwnd) {
      // Hiding the active window hands activation on (to the owner first).
      SetActiveWindow(NextActiveWindow(hwnd, owner, GetCurrentThreadId()));
    }
  }
  return wasVisible ? TRUE : FALSE;
}

// A window counts as visible when it and its whole parent chain have WS_VISIBLE, so a shown child
// of a hidden parent gives FALSE.
BOOL IsWindowVisible(HWND hwnd) {
  std::lock_guard lock(WindowLock());
  WindowObject* w = FindWindowObject(hwnd);
  if (!w) return FALSE;
  while (w) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!w->parent) return TRUE;
    w = FindWindowObject(w->parent);
  }
  return FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool wasDisabled;
  {
    std::lock_guard lock(WindowLock());
    WindowObject* w = FindWindowObject(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable) {
      w->style &= ~WS_DISABLED;
    } else {
      w->style |= WS_DISABLED;
    }
  }
  // Nothing changes, so no WM_ENABLE: for an enabled window and enable TRUE both sides are false.
  if (wasDisabled == !enable) return wasDisabled;
  if (!enable) {
    HWND focus = GetFocus();
    // Focus inside the window being disabled is dropped before WM_ENABLE goes out.
    if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(nullptr);
  }
  SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

// Tests the window's own bit; a disabled parent does not count here.
BOOL IsWindowEnabled(HWND hwnd) {
  std::lock_guard lock(WindowLock());
  WindowObject* w = FindWindowObject(hwnd);
  return w && !(w->style & WS_DISABLED);
}

BOOL UpdateWindow(HWND hwnd) { return platform::gdi::PaintWindowNow(hwnd); }
