/*
 * Sends EDIT windows the characters, keys and taps a user would, then asks the control for its
 * text, selection and first visible line. Where only drawing can show the result, pixels of the
 * highlight colour are counted. Shift and Ctrl are no part of the key sent: they are set
 * beforehand through SetKeyDown, in a state that belongs to no window. A test therefore has to let
 * them go again, which HeldKeys does when it goes out of scope.
 */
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
  // Positions 1 to 4 cover "ell". The first character typed, i, takes their place and leaves
  // "Hio"; the two p's then go in at the caret, which gives "Hippo".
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
  // Undo works as a swap with the text before it: the first turns x into abc, the second turns abc
  // back into x, and Ctrl+Z, which arrives as character 0x1a, swaps a third time.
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
  // With three of four places taken, 4 still fits while 5 and 6 are refused. The check below asks
  // for at least one EN_MAXTEXT and so leaves open whether each refused character sends its own.
  Type(num, u"456");
  EXPECT_EQ(TextOf(num), u"1234");
  EXPECT_GE(Count(WM_COMMAND, EN_MAXTEXT), 1);
  SendMessage(num, EM_SETREADONLY, TRUE, 0);
  // Everything is selected first, so that a backspace, a digit or WM_CLEAR that got through would
  // change the text.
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
  // The caret came up from the end of "four" and stands at the end of "one", so the backspace
  // takes the e.
  Type(e, u"\b");
  EXPECT_EQ(TextOf(e), u"on\r\ntwo\r\nthree\r\nfour");
  EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 0);
}

// Shift and Ctrl held for one key, let go whatever the test finds.
class HeldKeys {
 public:
  HeldKeys(bool shift, bool ctrl) : shift_(shift), ctrl_(ctrl) {
    platform::gui::SetKeyDown(VK_SHIFT, shift_);
    platform::gui::SetKeyDown(VK_CONTROL, ctrl_);
  }
  // Lets both keys go, even one that was not held, since a key left down would turn the plain keys
  // of a later test into Shift or Ctrl combinations.
  ~HeldKeys() {
    platform::gui::SetKeyDown(VK_SHIFT, false);
    platform::gui::SetKeyDown(VK_CONTROL, false);
  }
  HeldKeys(const HeldKeys&) = delete;
  HeldKeys& operator=(const HeldKeys&) = delete;

 private:
  bool shift_;
  bool ctrl_;
};

// Ctrl+Home and Ctrl+End go to the start and end of the whole text (with
// Shift they select to there), Ctrl+Left and Ctrl+Right by words, stopping
// at line ends; a masked field shows no words, so Ctrl goes to its ends.
TEST_F(EditTest, CtrlMovesTheCaretToTheEndsOfTheTextAndByWords) {
  //                              0    5    10    14  16     25  27
  const std::u16string lines = u"one two  three\r\nfour five\r\nsix";
  const DWORD multi = ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL;
  const struct Case {
    const char* what;
    DWORD style;
    const char16_t* text;
    int caret;
    UINT vk;
    bool shift;
    bool ctrl;
    // What EM_GETSEL must report afterwards. It gives the lower position first, whichever end the
    // caret is at: Shift+Ctrl+Left from 20 moves the caret to 16 and reads as 16, 20.
    DWORD selStart, selEnd;
  } cases[] = {
      {"Ctrl+Home on the second line", multi, lines.c_str(), 20, VK_HOME, false, true, 0, 0},
      {"Ctrl+End on the first line", multi, lines.c_str(), 5, VK_END, false, true, 30, 30},
      {"Shift+Ctrl+Home", multi, lines.c_str(), 20, VK_HOME, true, true, 0, 20},
      {"Shift+Ctrl+End", multi, lines.c_str(), 5, VK_END, true, true, 5, 30},
      {"Home alone, the line's start", multi, lines.c_str(), 20, VK_HOME, false, false, 16, 16},
      {"End alone, the line's end", multi, lines.c_str(), 5, VK_END, false, false, 14, 14},
      {"Ctrl+Right inside a word", multi, lines.c_str(), 1, VK_RIGHT, false, true, 4, 4},
      {"Ctrl+Right over two blanks", multi, lines.c_str(), 4, VK_RIGHT, false, true, 9, 9},
      {"Ctrl+Right to the line's end", multi, lines.c_str(), 9, VK_RIGHT, false, true, 14, 14},
      {"Ctrl+Right over the line end", multi, lines.c_str(), 14, VK_RIGHT, false, true, 16, 16},
      {"Ctrl+Left back over the line end", multi, lines.c_str(), 16, VK_LEFT, false, true, 14, 14},
      {"Ctrl+Left from a line's end", multi, lines.c_str(), 14, VK_LEFT, false, true, 9, 9},
      {"Ctrl+Left over two blanks", multi, lines.c_str(), 9, VK_LEFT, false, true, 4, 4},
      {"Shift+Ctrl+Left", multi, lines.c_str(), 20, VK_LEFT, true, true, 16, 20},
      {"Shift+Ctrl+Right to the text's end", multi, lines.c_str(), 28, VK_RIGHT, true, true, 28, 30},
      {"one line: Ctrl+End", ES_AUTOHSCROLL, u"alpha beta", 0, VK_END, false, true, 10, 10},
      {"one line: Ctrl+Left", ES_AUTOHSCROLL, u"alpha beta", 10, VK_LEFT, false, true, 6, 6},
      {"masked: Ctrl+Left", ES_AUTOHSCROLL | ES_PASSWORD, u"ab cd", 5, VK_LEFT, false, true, 0, 0},
      {"masked: Ctrl+Right", ES_AUTOHSCROLL | ES_PASSWORD, u"ab cd", 0, VK_RIGHT, false, true, 5, 5},
  };
  int id = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND e = Make(u"EDIT", c.text, c.style, 10, 10, 300, 120, id++);
    SendMessage(e, EM_SETSEL, c.caret, c.caret);
    {
      // The inner block lets the keys go once the key is handled, before the next case sets up its
      // field.
      HeldKeys held(c.shift, c.ctrl);
      Key(e, c.vk);
    }
    DWORD s = 0, end = 0;
    SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(s, c.selStart);
    EXPECT_EQ(end, c.selEnd);
    DestroyWindow(e);
  }
}

// Ctrl+End in a long multi-line field brings its last line into view, and
// Ctrl+Home its first.
TEST_F(EditTest, CtrlEndAndCtrlHomeScrollTheWholeTextsEndsIntoView) {
  HWND e = Make(u"EDIT", u"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8", ES_MULTILINE | ES_AUTOVSCROLL, 10, 10, 200, 40, 16);
  HeldKeys held(false, true);
  Key(e, VK_END);
  EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 7);
  EXPECT_GT(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "the last line came into view";
  Key(e, VK_HOME);
  EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 0);
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(EditTest, TapPlacesTheCaretShiftTapSelectsAndCutPastes) {
  HWND e = Make(u"EDIT", u"abcdef", 0, 10, 10, 300, 24, 13);
  Tap(e, 0, 10);
  EXPECT_EQ(GetFocus(), e);
  // End puts the caret at 6 wherever the tap landed; two steps left with Shift then select 4 to 6,
  // the "ef" that is cut and comes back in front of "abcd".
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
  // Without ES_NOHIDESEL a selection shows only in the field that has the focus.
  SetFocus(e);
  SendMessage(e, EM_SETSEL, 0, -1);
  EXPECT_GT(CountColor(e, {0, 0, 200, 24}, GetSysColor(COLOR_HIGHLIGHT)), 20);
  SendMessage(e, EM_SETSEL, static_cast<WPARAM>(-1), 0);
  EXPECT_EQ(CountColor(e, {0, 0, 200, 24}, GetSysColor(COLOR_HIGHLIGHT)), 0);
}

// A single line longer than its field with the caret at its end (a path
// whose file name should show): its end lies at the field's right edge, with
// no room left empty after it, also after the field narrows; widened until
// the whole line fits, it shows from its start again.
TEST_F(EditTest, ALongLineWithTheCaretAtItsEndShowsItsEndAtTheRightEdge) {
  const std::u16string text = u"/Lists/Work.vbd";
  // ES_NOHIDESEL keeps the selected character lit, though this test never gives the field the
  // focus.
  HWND e = Make(u"EDIT", text.c_str(), ES_AUTOHSCROLL | ES_READONLY | ES_NOHIDESEL, 10, 10, 60, 24, 15);
  HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
  SendMessage(e, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  const int n = static_cast<int>(text.size());
  SendMessage(e, EM_SETSEL, n - 1, n);  // the last character lit, the caret after it
  HDC dc = GetDC(e);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE whole{};
  GetTextExtentPoint32(dc, text.c_str(), n, &whole);
  SelectObject(dc, old);
  ReleaseDC(e, dc);
  // The rightmost lit column on the field's middle row (-1: none).
  const auto litEnd = [&](int width) {
    for (int x = width - 1; x >= 0; --x) {
      if (CountColor(e, {x, 12, x + 1, 13}, GetSysColor(COLOR_HIGHLIGHT)) > 0) return x;
    }
    return -1;
  };
  const int w = static_cast<int>(whole.cx);
  // The text area leaves 2 pixels free at either side, so its last column is width - 3. With w =
  // 90 the fields are 60, 30 and 110 wide and the ends 57, 27 and 91; in the last the whole line
  // fits and runs from column 2 to 2 + 90 - 1.
  const struct {
    int width;
    int end;  // where the lit last character ends
  } cases[] = {{w * 2 / 3, w * 2 / 3 - 3}, {w / 3, w / 3 - 3}, {w + 20, 2 + w - 1}};
  for (const auto& c : cases) {
    // One window goes through the widths in order: the last case has to take back the scroll the
    // narrow ones left.
    SetWindowPos(e, nullptr, 0, 0, c.width, 24, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_NEAR(litEnd(c.width), c.end, 1) << "a field " << c.width << " wide";
  }
}

}  // namespace
}  // namespace vorbel::test
