// Taps on the offscreen screen and a fresh screen for each ui test.
#pragma once

#include "platform/gui/Input.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/OffscreenScreen.h"

#include <gtest/gtest.h>

namespace ui_test {

// The screen point of a point in a window's client area (its centre by default).
inline POINT ScreenPoint(HWND h, int x = -1, int y = -1) {
  RECT rc{};
  GetClientRect(h, &rc);
  POINT pt{x < 0 ? rc.right / 2 : x, y < 0 ? rc.bottom / 2 : y};
  ClientToScreen(h, &pt);
  return pt;
}

inline void Tap(POINT pt) {
  platform::gui::PostMouseInput(WM_LBUTTONDOWN, pt, MK_LBUTTON);
  platform::gui::PostMouseInput(WM_LBUTTONUP, pt, 0);
}

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::gdi::OffscreenScreen::Start(); }
};

}  // namespace ui_test
