#include "platform/shell/Gesture.h"

#include "platform/base/HResult.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Input.h"
#include "platform/gui/Message.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/system/TickCount.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr DWORD kHoldMs = 500;
constexpr DWORD kLongHoldMs = 1000;

// The last hold that finished, so that the platform's usual second call (with
// SHRG_NOTIFYPARENT, while the stylus is still down) answers at once. It
// belongs to its press: a later press at the same pixel is a new gesture.
struct FinishedHold {
  HWND hwnd = nullptr;
  POINT pt{};
  std::uint64_t press = 0;
};
thread_local FinishedHold lastHold;

bool Near(POINT a, POINT b, int tolerance) {
  return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
}

bool UpQueued() {
  MSG msg;
  return PeekMessage(&msg, nullptr, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE) != FALSE;
}

// Watches the queue: true when the stylus stayed down and near `down`.
bool WaitForHold(HWND hwnd, POINT down, DWORD holdMs) {
  const int tolerance = platform::gdi::ScalePixels(5);
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE)) {
      if (msg.message != WM_MOUSEMOVE) return false;  // lifted, or another press
      POINT pt{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
      if (msg.hwnd != hwnd) {
        ClientToScreen(msg.hwnd, &pt);
        ScreenToClient(hwnd, &pt);
      }
      if (!Near(pt, down, tolerance)) return false;
      PeekMessage(&msg, msg.hwnd, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE);  // a tremble within the tolerance
    }
    DWORD waited = GetTickCount() - start;
    if (waited >= holdMs) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, holdMs - waited, QS_MOUSE);
  }
}

}  // namespace

DWORD SHRecognizeGesture(SHRGINFO* info) {
  if (!info || info->cbSize < sizeof(SHRGINFO) || !IsWindow(info->hwndClient)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  HWND hwnd = info->hwndClient;
  const std::uint64_t press = platform::gui::PressesTaken();
  bool held = false;
  if (GetKeyState(VK_RBUTTON) < 0) {
    held = true;  // the press being handled came with the right button, however short it was
  } else if (lastHold.hwnd == hwnd && lastHold.pt.x == info->ptDown.x && lastHold.pt.y == info->ptDown.y &&
             lastHold.press == press && GetAsyncKeyState(VK_LBUTTON) < 0 && !UpQueued()) {
    held = true;
  } else {
    held = WaitForHold(hwnd, info->ptDown, (info->dwFlags & SHRG_LONGDELAY) ? kLongHoldMs : kHoldMs);
  }
  if (!held) {
    lastHold = {};
    return 0;
  }
  lastHold = {hwnd, info->ptDown, press};
  if (!(info->dwFlags & SHRG_NOTIFYPARENT)) return GN_CONTEXTMENU;
  NMRGINFO nm{};
  nm.hdr.hwndFrom = hwnd;
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  nm.hdr.code = GN_CONTEXTMENU;
  nm.ptAction = info->ptDown;
  ClientToScreen(hwnd, &nm.ptAction);
  if (HWND parent = GetParent(hwnd)) SendMessage(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
  return GN_CONTEXTMENU;
}

namespace platform::shell {
namespace {

BOOL RecognizeControlHold(HWND control, POINT screenPoint, DWORD_PTR itemSpec) {
  SHRGINFO info{sizeof(SHRGINFO), control, screenPoint, SHRG_RETURNCMD};
  ScreenToClient(control, &info.ptDown);
  if (SHRecognizeGesture(&info) != GN_CONTEXTMENU) return FALSE;
  // The parent hears the gesture with the control's item, which a plain
  // SHRG_NOTIFYPARENT call cannot carry.
  NMRGINFO nm{};
  nm.hdr.hwndFrom = control;
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
  nm.hdr.code = GN_CONTEXTMENU;
  nm.ptAction = screenPoint;
  nm.dwItemSpec = itemSpec;
  if (HWND parent = GetParent(control)) SendMessage(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
  return TRUE;
}

}  // namespace

void InstallHoldRecognizer() { controls::SetHoldRecognizer(RecognizeControlHold); }

namespace {
// Installed when the shell is loaded, not when its classes are first
// registered: a process then has one recognizer from start to end, whichever
// window came first, and the hook's reading stays put across tests.
[[maybe_unused]] const bool kShellRecognizesHolds = (InstallHoldRecognizer(), true);
}  // namespace

}  // namespace platform::shell
