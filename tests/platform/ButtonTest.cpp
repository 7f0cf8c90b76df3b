/*
 * Drives button windows with taps, keys and messages, and checks what follows: the WM_COMMAND
 * notifications counted, the state read back through BM_GETSTATE and BM_GETCHECK, the ideal size,
 * and the painted pixels. The cases build on the ControlTest fixture, whose helpers make the
 * controls and send the input. The owner-draw case makes a parent window of its own, because the
 * drawing request goes to the parent and has to be answered there.
 */
#include "platform/gui/Geometry.h"
#include "platform/gui/gdi/Screen.h"
#include "tests/platform/ControlTestSupport.h"

namespace vorbel::test {
namespace {

using ButtonTest = ControlTest;

TEST_F(ButtonTest, TapOnPushButtonSendsClickedOnlyWhenReleasedInside) {
  HWND b = Make(u"Button", u"OK", BS_PUSHBUTTON, 10, 10, 80, 30, 100);
  Tap(b, 5, 5);
  EXPECT_EQ(Count(WM_COMMAND, BN_CLICKED), 1);
  SendMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
  // With x = 200 the pointer is outside the 80 wide button, so the release must not click: the
  // count stays at the 1 of the first tap, while the pushed state is cleared all the same.
  SendMessage(b, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 5));
  SendMessage(b, WM_LBUTTONUP, 0, MAKELPARAM(200, 5));
  EXPECT_EQ(Count(WM_COMMAND, BN_CLICKED), 1);
  EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
}

TEST_F(ButtonTest, CheckBoxKindsCycleTheirStates) {
  struct Case {
    DWORD style;
    std::vector<LRESULT> afterTaps;
  } cases[] = {
      {BS_AUTOCHECKBOX, {BST_CHECKED, BST_UNCHECKED, BST_CHECKED}},
      {BS_AUTO3STATE, {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}},
      {BS_CHECKBOX, {BST_UNCHECKED, BST_UNCHECKED, BST_UNCHECKED}},  // the parent decides
  };
  for (auto& c : cases) {
    HWND b = Make(u"BUTTON", u"Check", c.style, 10, 50, 120, 24, 101);
    for (LRESULT expected : c.afterTaps) {
      Tap(b, 3, 3);
      EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), expected) << c.style;
    }
    DestroyWindow(b);
  }
  // Three kinds with three taps each make 9: the plain check box notifies as well, although its
  // own state never changes.
  EXPECT_EQ(Count(WM_COMMAND, BN_CLICKED), 9);
}

TEST_F(ButtonTest, AutoRadioButtonsUncheckTheirGroupOnly) {
  HWND a = Make(u"BUTTON", u"A", BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 100, 20, 1);
  HWND b = Make(u"BUTTON", u"B", BS_AUTORADIOBUTTON, 10, 30, 100, 20, 2);
  HWND c = Make(u"BUTTON", u"C", BS_AUTORADIOBUTTON | WS_GROUP, 10, 50, 100, 20, 3);
  // Checked by message before the taps, so that it can show whether a tap in the first group
  // reaches past the WS_GROUP that starts this one.
  SendMessage(c, BM_SETCHECK, BST_CHECKED, 0);
  Tap(a, 2, 2);
  EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), BST_CHECKED);
  Tap(b, 2, 2);
  EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), BST_CHECKED);  // another group
}

// The size a choice needs for its text beside its box: one line without a
// width, more lines (and the same width) as the width narrows, never below
// the box; a push button does not answer.
TEST_F(ButtonTest, AChoiceAnswersTheSizeItsWrappedTextNeeds) {
  const char16_t* text = u"Delete completed tasks only from selected branch";
  for (DWORD style :
       {DWORD(BS_AUTORADIOBUTTON), DWORD(BS_AUTOCHECKBOX | BS_MULTILINE), DWORD(BS_CHECKBOX | BS_LEFTTEXT)}) {
    SCOPED_TRACE(style);
    HWND b = Make(u"BUTTON", text, style, 10, 10, 100, 20, 7);
    SIZE line{0, 0};
    ASSERT_TRUE(SendMessage(b, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&line)));
    // The width going in is the limit for wrapping and the height is an answer only; the width
    // just reported must therefore be enough for one line.
    SIZE wide{line.cx, 0};
    ASSERT_TRUE(SendMessage(b, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&wide)));
    EXPECT_EQ(wide.cy, line.cy) << "the one-line width wraps";
    SIZE narrow{line.cx / 2, 0};
    ASSERT_TRUE(SendMessage(b, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&narrow)));
    EXPECT_EQ(narrow.cx, line.cx / 2);
    // Two pixels less than two full lines are accepted: with a line height of 16, at least 30 is
    // wanted.
    EXPECT_GE(narrow.cy, 2 * line.cy - 2) << "half the width is not two lines";
    SetWindowText(b, u"");
    // Without text only the box is left to set the height.
    SIZE empty{0, 0};
    ASSERT_TRUE(SendMessage(b, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&empty)));
    EXPECT_GE(empty.cy, platform::gdi::ScalePixels(13)) << "lower than the box";
    DestroyWindow(b);
  }
  HWND push = Make(u"BUTTON", u"OK", BS_PUSHBUTTON, 10, 10, 80, 30, 8);
  SIZE size{};
  EXPECT_FALSE(SendMessage(push, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&size)));
}

// As a template lays an option out: its radio button, its own field and
// label (labels carry WS_GROUP by default), then the next option's button.
TEST_F(ButtonTest, AnOptionsLabelsDoNotSplitItsGroup) {
  // This WS_GROUP opens the group, and the one on "Apart" ends it. The two labels between them
  // carry the style too, but must not count as borders, or the radio buttons behind "day(s)" would
  // no longer clear this one.
  HWND every = Make(u"BUTTON", u"Every", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 10, 10, 60, 20, 1);
  Make(u"COMBOBOX", u"", CBS_DROPDOWN | WS_TABSTOP, 80, 10, 60, 100, 2);
  Make(u"STATIC", u"day(s)", SS_LEFT | WS_GROUP, 150, 10, 60, 20, 3);
  HWND weekday = Make(u"BUTTON", u"Every weekday", BS_AUTORADIOBUTTON | WS_TABSTOP, 10, 40, 120, 20, 4);
  HWND regenerate = Make(u"BUTTON", u"Regenerate", BS_AUTORADIOBUTTON | WS_TABSTOP, 10, 70, 120, 20, 5);
  Make(u"STATIC", u"after each task is completed", SS_LEFT | WS_GROUP, 10, 100, 200, 20, 6);
  HWND apart = Make(u"BUTTON", u"Apart", BS_AUTORADIOBUTTON | WS_GROUP, 10, 130, 100, 20, 7);
  SendMessage(apart, BM_SETCHECK, BST_CHECKED, 0);
  // Reads the states in the order of creation; the last entry is the button of the other group and
  // has to stay checked through all three taps.
  auto checked = [&] {
    std::vector<LRESULT> out;
    for (HWND b : {every, weekday, regenerate, apart}) out.push_back(SendMessage(b, BM_GETCHECK, 0, 0));
    return out;
  };
  Tap(every, 2, 2);
  EXPECT_EQ(checked(), (std::vector<LRESULT>{BST_CHECKED, BST_UNCHECKED, BST_UNCHECKED, BST_CHECKED}));
  // The tap has to clear a button on the far side of the "day(s)" label, so the group is searched
  // backwards across it.
  Tap(regenerate, 2, 2);
  EXPECT_EQ(checked(), (std::vector<LRESULT>{BST_UNCHECKED, BST_UNCHECKED, BST_CHECKED, BST_CHECKED}));
  Tap(weekday, 2, 2);
  EXPECT_EQ(checked(), (std::vector<LRESULT>{BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED, BST_CHECKED}));
}

TEST_F(ButtonTest, SpaceClicksAndAFocusedCheckedBoxLooksChecked) {
  HWND b = Make(u"BUTTON", u"Check", BS_AUTOCHECKBOX, 10, 10, 120, 30, 5);
  SetFocus(b);
  RECT box{0, 0, 26, 30};
  // Counted after the focus is set, so whatever the focus itself paints is in both counts and the
  // difference comes from the check.
  int before = CountColor(b, box, GetSysColor(COLOR_WINDOWTEXT));
  Key(b, VK_SPACE);
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_GT(CountColor(b, box, GetSysColor(COLOR_WINDOWTEXT)), before + 5);  // the tick mark
}

TEST_F(ButtonTest, OwnerDrawButtonAsksTheParentWithItsPressedState) {
  // A start value with the ODS_SELECTED bit set (99 is odd, the bit is 1): if no WM_DRAWITEM
  // arrived at all, the first check below would fail instead of passing by chance.
  UINT lastState = 99;
  HWND p = MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 200, 200,
                           [&](HWND, UINT msg, WPARAM, LPARAM l, LRESULT* r) {
                             if (msg != WM_DRAWITEM) return false;
                             auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(l);
                             EXPECT_EQ(d->CtlType, ODT_BUTTON);
                             lastState = d->itemState;
                             *r = TRUE;
                             return true;
                           });
  HWND b = CreateWindowEx(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 50, 50, p,
                          reinterpret_cast<HMENU>(7), nullptr, nullptr);
  PumpMessages();
  EXPECT_EQ(lastState & ODS_SELECTED, 0u);
  // Sets the pressed state without a mouse press; the messages are pumped before lastState is
  // read, so that a pending repaint reaches the parent first.
  SendMessage(b, BM_SETSTATE, TRUE, 0);
  PumpMessages();
  EXPECT_EQ(lastState & ODS_SELECTED, ODS_SELECTED);
  // Takes the child button along, and ends the window while lastState, which its handler holds by
  // reference, still exists.
  DestroyWindow(p);
}

}  // namespace
}  // namespace vorbel::test
