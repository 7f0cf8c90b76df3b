// The styles the resource scripts give controls that the controls honour,
// each with a check that the control behaves by it: made once with the
// style and once without (or with the style it stands against), the two
// must differ as the style says. The window manager's WS_ bits, which
// every window has, are checked on each class that a script gives them.
#pragma once

#include "tests/platform/ControlTestSupport.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorbel::test {

// A parent on the offscreen screen for the checks, with what they need of
// ControlTest; the windows a check makes go when it ends.
class StyleBench : public ControlTest {
 public:
  using ControlTest::Count;
  using ControlTest::CountPixels;
  using ControlTest::Key;
  using ControlTest::Tap;
  using ControlTest::TextOf;
  using ControlTest::Type;

  HWND Parent() const { return parent_; }
  std::vector<Notice>& Notices() { return notices_; }
  // A child control of the parent (WS_CHILD | WS_VISIBLE and `style`).
  HWND Control(std::u16string_view cls, LPCTSTR text, DWORD style, RECT at, int id = 100);
  // A window of the class exactly as `style` says, child of the parent when it says WS_CHILD.
  HWND Window(std::u16string_view cls, DWORD style, RECT at, int id = 100);
  // Pixels darker than mid grey (text, frames) in a rectangle of the window.
  static int Ink(HWND h, RECT rc);
  // The rows of the window with ink, first and last (-1, -1: none).
  static std::pair<int, int> InkRows(HWND h);
  // How many rows of a rectangle of the window have ink.
  static int InkRowCount(HWND h, RECT rc);
  // The rightmost column with ink (-1: none).
  static int InkRight(HWND h);
  void DestroyMade();

 private:
  std::vector<HWND> made_;
};

struct StyleCheck {
  std::u16string_view className;  // as scripts name it, any case; u"*" for every class
  const char* name;
  DWORD mask;  // the bits the style takes up
  DWORD value;  // what they hold for it
  const char* does;
  // Fails (with gtest's checks) unless the control of class `cls` does it.
  void (*check)(StyleBench& bench, std::u16string_view cls);
};

std::span<const StyleCheck> HonouredStyles();

}  // namespace vorbel::test
