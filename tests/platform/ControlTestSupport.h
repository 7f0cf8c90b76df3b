// Helpers for the control tests: a parent window on the offscreen screen
// that records the notifications its controls send, and the messages a
// user's taps and keys cause.
#pragma once

#include "platform/gui/Activation.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/ControlStyles.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "tests/platform/PaintTestSupport.h"
#include "tests/platform/TapSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorbel::test {

struct Notice {
  UINT message;  // WM_COMMAND, WM_NOTIFY, WM_HSCROLL, WM_VSCROLL
  int id;        // control id (0 for scroll messages)
  UINT code;     // notification code, or the scroll code
  int pos;       // scroll position
};

class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::gdi::OffscreenScreen::Start();
    platform::controls::RegisterControlClasses();
    parent_ = MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 480, 640,
                              [this](HWND, UINT msg, WPARAM w, LPARAM l, LRESULT* r) {
                                if (msg == WM_COMMAND) notices_.push_back({msg, LOWORD(w), HIWORD(w), 0});
                                if (msg == WM_NOTIFY) {
                                  auto* h = reinterpret_cast<NMHDR*>(l);
                                  notices_.push_back({msg, static_cast<int>(h->idFrom), h->code, 0});
                                  *r = notifyAnswer_;
                                  return true;
                                }
                                if (msg == WM_HSCROLL || msg == WM_VSCROLL)
                                  notices_.push_back({msg, 0, LOWORD(w), static_cast<short>(HIWORD(w))});
                                return false;
                              });
    SetForegroundWindow(parent_);
    // Taps here are sent, not posted: a hold watch left by an earlier test
    // would wait for a release it never sees and report a hold. Tests of
    // holds install the recognizer they need.
    noHolds_.emplace(nullptr);
  }
  void TearDown() override {
    DestroyWindow(parent_);
    PumpMessages();
    noHolds_.reset();
  }

  HWND Make(LPCTSTR cls, LPCTSTR text, DWORD style, int x, int y, int w, int h, int id) {
    HWND c = CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    EXPECT_NE(c, nullptr);
    return c;
  }
  static void Tap(HWND h, int x, int y) {
    SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  static void Type(HWND h, const std::u16string& text) {
    for (char16_t c : text) SendMessage(h, WM_CHAR, c, 1);
  }
  static void Key(HWND h, UINT vk) {
    SendMessage(h, WM_KEYDOWN, vk, 1);
    SendMessage(h, WM_KEYUP, vk, 1);
  }
  static std::u16string TextOf(HWND h) {
    TCHAR buf[512] = {};
    GetWindowText(h, buf, 512);
    return buf;
  }
  int Count(UINT message, UINT code) const {
    int n = 0;
    for (auto& x : notices_) n += (x.message == message && x.code == code);
    return n;
  }
  // The screen pixel at a point of a control's client area (after painting).
  static COLORREF Pixel(HWND h, int x, int y) { return ScreenPixel(h, POINT{x, y}); }
  // How many pixels of a colour are in a rectangle of a control.
  static int CountColor(HWND h, RECT rc, COLORREF color) {
    return CountPixels(h, rc, [color](COLORREF c) { return c == color; });
  }
  // How many pixels of a rectangle of a control pass a test.
  static int CountPixels(HWND h, RECT rc, const std::function<bool(COLORREF)>& test) {
    PumpMessages();
    HBITMAP shot = platform::gdi::OffscreenScreen::Capture();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, shot);
    int n = 0;
    for (int y = rc.top; y < rc.bottom; ++y) {
      for (int x = rc.left; x < rc.right; ++x) {
        POINT pt{x, y};
        ClientToScreen(h, &pt);
        n += test(GetPixel(dc, pt.x, pt.y)) ? 1 : 0;
      }
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(shot);
    return n;
  }

  platform::gui::ScopedClipboard clipboard_;  // what a test copies stays with it
  std::optional<platform::controls::ScopedHoldRecognizer> noHolds_;
  HWND parent_ = nullptr;
  std::vector<Notice> notices_;
  LRESULT notifyAnswer_ = 0;
};

}  // namespace vorbel::test
