// Small stand-in controls for the framework tests: an edit that takes typed
// characters and remembers its limit, and a button that toggles its check
// and reports BN_CLICKED when tapped.
#pragma once

#include "platform/gui/DialogBox.h"
#include "platform/gui/Input.h"
#include "platform/gui/Message.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"

#include <string>

namespace vorbel::test {

// These carry the values of Win32's BM_GETCHECK, BM_SETCHECK and EM_LIMITTEXT, so code that sends
// the standard messages reaches these controls.
constexpr UINT kBmGetCheck = 0x00F0;
constexpr UINT kBmSetCheck = 0x00F1;
constexpr UINT kEmLimitText = 0x00C5;
// Slots are byte offsets into a window's extra bytes. Each holds a pointer-sized value, so the
// second starts at 8, and cbWndExtra must stay at least 16.
constexpr int kCheckSlot = 0;
constexpr int kLimitSlot = 8;

inline LRESULT FwEditProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_HASSETSEL;
    case WM_CHAR: {
      int n = GetWindowTextLength(h);
      // One unit more than the text, because GetWindowText also writes a terminator; the resize
      // below drops it again.
      std::u16string text((std::size_t)n + 1, u'\0');
      GetWindowText(h, text.data(), n + 1);
      text.resize((std::size_t)n);
      // Backspace arrives as a character. On an empty text it changes nothing.
      if (wParam == VK_BACK) {
        if (!text.empty()) text.pop_back();
      } else {
        text.push_back((char16_t)wParam);
      }
      SetWindowText(h, text.c_str());
      return 0;
    }
    case kEmLimitText:
      // Only recorded: WM_CHAR appends without consulting it.
      SetWindowLong(h, kLimitSlot, (LONG_PTR)wParam);
      return 0;
    default:
      return DefWindowProc(h, msg, wParam, lParam);
  }
}

inline LRESULT FwButtonProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case kBmGetCheck:
      return GetWindowLong(h, kCheckSlot);
    case kBmSetCheck:
      SetWindowLong(h, kCheckSlot, (LONG_PTR)wParam);
      return 0;
    case WM_LBUTTONUP:
      // The check flips before the parent is told, so a handler of the command already reads the
      // new state. The release alone counts as a click; no earlier press is required.
      SetWindowLong(h, kCheckSlot, GetWindowLong(h, kCheckSlot) ? 0 : 1);
      // The zero in the high word is BN_CLICKED. The message is sent, not posted, so the parent
      // has handled it when this returns.
      SendMessage(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), 0), (LPARAM)h);
      return 0;
    default:
      return DefWindowProc(h, msg, wParam, lParam);
  }
}

inline void RegisterFrameworkTestControls() {
  // The static runs the registration once per process however many fixtures call this, since
  // registering a class name a second time would fail.
  static const bool once = [] {
    WNDCLASS edit{};
    edit.lpfnWndProc = FwEditProc;
    edit.cbWndExtra = 16;
    edit.lpszClassName = u"FwTestEdit";
    WNDCLASS button{};
    button.lpfnWndProc = FwButtonProc;
    button.cbWndExtra = 16;
    button.lpszClassName = u"FwTestButton";
    return RegisterClass(&edit) && RegisterClass(&button);
  }();
  (void)once;
}

// Posted input waits in the queue until a message loop takes it, so a test can line up keys before
// it starts a modal dialog.
inline void PostKey(HWND h, UINT vk) { PostMessage(h, WM_KEYDOWN, vk, 0); }
inline void PostText(HWND h, const char16_t* text) {
  for (; *text; ++text) PostMessage(h, WM_CHAR, *text, 0);
}
inline void PostTap(HWND h) {
  PostMessage(h, WM_LBUTTONDOWN, 0, 0);
  PostMessage(h, WM_LBUTTONUP, 0, 0);
}

}  // namespace vorbel::test
