#include "platform/gui/Input.h"
#include "platform/gui/controls/MessageBox.h"
#include "tests/platform/ControlTestSupport.h"

namespace vorbel::test {
namespace {

using EditTest = ControlTest;

TEST_F(EditTest, TypingReplacesTheSelectionAndNotifiesChange) {
  HWND e = Make(u"EDIT", u"", ES_AUTOHSCROLL | WS_BORDER, 10, 10, 200, 24, 10);
  Type(e, u"Hello");
  EXPECT_EQ(TextOf(e), u"Hello");
  EXPECT_EQ(Count(WM_COMMAND, EN_CHANGE), 5);
  SendMessage(e, EM_SETSEL, 1, 4);
  Type(e, u"ipp");
  EXPECT_EQ(TextOf(e), u"Hippo");
  Key(e, VK_HOME);
  Key(e, VK_DELETE);
  Type(e, u"\b");  // nothing before the caret
  EXPECT_EQ(TextOf(e), u"ippo");
  DWORD s = 0, end = 0;
  SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(s, 0u);
  EXPECT_EQ(end, 0u);
}

TEST_F(EditTest, UndoRestoresAndUndoAgainRedoes) {
  HWND e = Make(u"EDIT", u"abc", 0, 10, 10, 200, 24, 10);
  EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0));
  SendMessage(e, EM_SETSEL, 0, -1);
  Type(e, u"x");
  EXPECT_EQ(TextOf(e), u"x");
  EXPECT_TRUE(SendMessage(e, EM_UNDO, 0, 0));
  EXPECT_EQ(TextOf(e), u"abc");
  SendMessage(e, WM_UNDO, 0, 0);
  EXPECT_EQ(TextOf(e), u"x");
  Type(e, u"\x1a");  // Ctrl+Z
  EXPECT_EQ(TextOf(e), u"abc");
}

TEST_F(EditTest, ReadOnlyNumberAndLimitRefuseInput) {
  HWND num = Make(u"EDIT", u"", ES_NUMBER, 10, 10, 100, 24, 11);
  Type(num, u"1a2-3");
  EXPECT_EQ(TextOf(num), u"123");
  SendMessage(num, EM_LIMITTEXT, 4, 0);
  Type(num, u"456");
  EXPECT_EQ(TextOf(num), u"1234");
  EXPECT_GE(Count(WM_COMMAND, EN_MAXTEXT), 1);
  SendMessage(num, EM_SETREADONLY, TRUE, 0);
  SendMessage(num, EM_SETSEL, 0, -1);
  Type(num, u"\b9");
  SendMessage(num, WM_CLEAR, 0, 0);
  EXPECT_EQ(TextOf(num), u"1234");
}

TEST_F(EditTest, MultiLineKeepsLinesAndScrollsTheCaretIntoView) {
  HWND e = Make(u"EDIT", u"", ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, 10, 10, 200, 40, 12);
  Type(e, u"one\rtwo\rthree\rfour");
  EXPECT_EQ(TextOf(e), u"one\r\ntwo\r\nthree\r\nfour");
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 2, 0), 10);
  EXPECT_EQ(SendMessage(e, EM_LINELENGTH, 10, 0), 5);
  EXPECT_GT(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);  // the caret is on the last line
  Key(e, VK_UP);
  Key(e, VK_UP);
  Key(e, VK_UP);
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  Type(e, u"\b");
  EXPECT_EQ(TextOf(e), u"on\r\ntwo\r\nthree\r\nfour");
  EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 0);
}

TEST_F(EditTest, TapPlacesTheCaretShiftTapSelectsAndCutPastes) {
  HWND e = Make(u"EDIT", u"abcdef", 0, 10, 10, 300, 24, 13);
  Tap(e, 0, 10);
  EXPECT_EQ(GetFocus(), e);
  Key(e, VK_END);
  platform::gui::SetKeyDown(VK_SHIFT, true);
  Key(e, VK_LEFT);
  Key(e, VK_LEFT);
  platform::gui::SetKeyDown(VK_SHIFT, false);
  SendMessage(e, WM_CUT, 0, 0);
  EXPECT_EQ(TextOf(e), u"abcd");
  Key(e, VK_HOME);
  SendMessage(e, WM_PASTE, 0, 0);
  EXPECT_EQ(TextOf(e), u"efabcd");
}

TEST_F(EditTest, SelectionIsDrawnHighlightedWhenFocused) {
  HWND e = Make(u"EDIT", u"wwwwwwww", 0, 10, 10, 200, 24, 14);
  SetFocus(e);
  SendMessage(e, EM_SETSEL, 0, -1);
  EXPECT_GT(CountColor(e, {0, 0, 200, 24}, GetSysColor(COLOR_HIGHLIGHT)), 20);
  SendMessage(e, EM_SETSEL, static_cast<WPARAM>(-1), 0);
  EXPECT_EQ(CountColor(e, {0, 0, 200, 24}, GetSysColor(COLOR_HIGHLIGHT)), 0);
}

}  // namespace
}  // namespace vorbel::test
