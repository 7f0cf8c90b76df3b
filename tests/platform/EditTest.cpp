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

// A single line longer than its field with the caret at its end (a path
// whose file name should show): its end lies at the field's right edge, with
// no room left empty after it, also after the field narrows; widened until
// the whole line fits, it shows from its start again.
TEST_F(EditTest, ALongLineWithTheCaretAtItsEndShowsItsEndAtTheRightEdge) {
  const std::u16string text = u"/Lists/Work.vbd";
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
  const struct {
    int width;
    int end;  // where the lit last character ends
  } cases[] = {{w * 2 / 3, w * 2 / 3 - 3}, {w / 3, w / 3 - 3}, {w + 20, 2 + w - 1}};
  for (const auto& c : cases) {
    SetWindowPos(e, nullptr, 0, 0, c.width, 24, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_NEAR(litEnd(c.width), c.end, 1) << "a field " << c.width << " wide";
  }
}

}  // namespace
}  // namespace vorbel::test
