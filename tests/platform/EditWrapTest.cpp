// Word wrapping of multi-line edit fields: the line layout on its own with a
// fixed-width measure, then the control's line messages, caret, taps,
// scrolling and re-wrapping on a resize or a new font.
#include "platform/gui/Input.h"
#include "platform/gui/controls/EditLayout.h"
#include "tests/platform/ControlTestSupport.h"

#include <string>
#include <vector>

namespace vorbel::test {
namespace {

using platform::controls::EditLine;
using platform::controls::kEditNoWrap;
using platform::controls::LayoutEditLines;

// Every character 10 pixels wide.
int TenEach(size_t, size_t length) { return static_cast<int>(length) * 10; }

// Cuts the text by each line's start and length alone, so a CR LF, which lies between one line's
// end and the next line's start, is in none of the pieces.
std::vector<std::u16string> Pieces(const std::u16string& text, const std::vector<EditLine>& lines) {
  std::vector<std::u16string> out;
  for (const EditLine& l : lines) out.push_back(text.substr(l.start, l.length));
  return out;
}

TEST(EditLayoutTest, WrapsAtWordsAndLineEnds) {
  // Widths are in pixels at 10 a character, so 50 holds five. In the first case "aaa bbb" would
  // need 70, so the line ends after its blank, at position 4; a word of exactly 50 still fits.
  struct Case {
    const char* name;
    std::u16string text;
    int width;
    std::vector<std::u16string> lines;
  } cases[] = {
      {"words", u"aaa bbb ccc", 50, {u"aaa ", u"bbb ", u"ccc"}},
      {"a word that just fits", u"abc defgh", 50, {u"abc ", u"defgh"}},
      {"a long word is cut at the width", u"abcdefghijkl", 50, {u"abcde", u"fghij", u"kl"}},
      {"a long word after a short one", u"ab cdefghij", 50, {u"ab ", u"cdefg", u"hij"}},
      {"CR LF ends lines", u"ab\r\ncd", 50, {u"ab", u"cd"}},
      {"CR LF at the end opens an empty line", u"ab\r\n", 50, {u"ab", u""}},
      {"a wrapped paragraph then a line end", u"aaa bbb\r\nc", 50, {u"aaa ", u"bbb", u"c"}},
      {"trailing spaces hang past the edge", u"abc        ", 50, {u"abc        "}},
      {"spaces between words stay on the first line", u"abcd     ef", 50, {u"abcd     ", u"ef"}},
      {"empty text", u"", 50, {u""}},
      {"no room still shows a character a line", u"abc", 0, {u"a", u"b", u"c"}},
      {"not wrapping", u"aaa bbb ccc\r\nd", kEditNoWrap, {u"aaa bbb ccc", u"d"}},
  };
  for (const Case& c : cases) {
    auto lines = LayoutEditLines(c.text, true, c.width, TenEach);
    EXPECT_EQ(Pieces(c.text, lines), c.lines) << c.name;
    // The lines must leave no gap, and a line counts as wrapped exactly when next follows its last
    // character. In "aaa bbb ccc" the first line has start 0, length 4 and next 4; in "ab", CR LF,
    // "cd" it has length 2 and next 4, for the line end is skipped.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      EXPECT_EQ(lines[i].next, lines[i + 1].start) << c.name;
      EXPECT_EQ(lines[i].wrapped, lines[i].next == lines[i].start + lines[i].length) << c.name;
    }
    EXPECT_EQ(lines.back().next, c.text.size()) << c.name;
  }
  // A single-line field keeps everything on one line.
  EXPECT_EQ(LayoutEditLines(u"aaa bbb", false, 20, TenEach).size(), 1u);
}

TEST(EditLayoutTest, ACharacterAtAWrapBelongsToTheLineItStarts) {
  auto lines = LayoutEditLines(u"aaa bbb", true, 50, TenEach);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(platform::controls::EditLineOf(lines, 3), 0u);
  // Position 4 is both the end of "aaa " and the start of "bbb"; it goes to the later line.
  // Position 7, behind the last character, still falls on the last line.
  EXPECT_EQ(platform::controls::EditLineOf(lines, 4), 1u);
  EXPECT_EQ(platform::controls::EditLineOf(lines, 7), 1u);
}

TEST(EditLayoutTest, AlignmentPlacesALineInItsRoom) {
  struct Case {
    DWORD style;
    int lineWidth;
    int offset;
  } cases[] = {{ES_LEFT, 40, 0}, {ES_CENTER, 40, 30}, {ES_RIGHT, 40, 60}, {ES_CENTER, 150, 0}, {ES_RIGHT, 150, 0}};
  // The room is 100: a line of 40 leaves 60 over, half of it for centring. One of 150 would come
  // out at -25 or -50; it is held at 0, so that its start stays in view.
  for (const Case& c : cases) {
    EXPECT_EQ(platform::controls::EditAlignOffset(c.style, c.lineWidth, 100), c.offset) << c.style << " " << c.lineWidth;
  }
  auto lines = LayoutEditLines(u"ab   cd", true, 40, TenEach);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(platform::controls::EditVisibleLength(u"ab   cd", lines[0]), 2u);  // the hanging spaces are not centred
}

constexpr char16_t kSentence[] = u"one two three four five six seven eight nine ten eleven twelve";

class EditWrapTest : public ControlTest {
 protected:
  static int LineCount(HWND e) { return static_cast<int>(SendMessage(e, EM_GETLINECOUNT, 0, 0)); }
  static int LineIndex(HWND e, int line) { return static_cast<int>(SendMessage(e, EM_LINEINDEX, line, 0)); }
  static int CurrentLine(HWND e) { return static_cast<int>(SendMessage(e, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0)); }
  static DWORD Caret(HWND e) {
    DWORD s = 0, end = 0;
    SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&end));
    return end;
  }
  // EM_GETLINE reads the buffer's capacity from its first WORD and writes no terminator, so the
  // string is built from the count it returns.
  static std::u16string Line(HWND e, int line) {
    TCHAR buf[256] = {};
    *reinterpret_cast<WORD*>(buf) = 255;
    LRESULT n = SendMessage(e, EM_GETLINE, line, reinterpret_cast<LPARAM>(buf));
    return std::u16string(buf, static_cast<size_t>(n));
  }
  static int FontHeight(HWND e) {
    HDC dc = GetDC(e);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(e, WM_GETFONT, 0, 0)));
    // A control that was given no font answers null, which makes the first SelectObject fail; the
    // stock GUI font is measured instead.
    if (!old) old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(e, dc);
    return tm.tmHeight;
  }
};

TEST_F(EditWrapTest, LineMessagesFollowTheWrappedLines) {
  std::u16string text = kSentence;
  HWND e = Make(u"EDIT", kSentence, ES_MULTILINE, 10, 10, 120, 200, 20);
  int count = LineCount(e);
  ASSERT_GT(count, 2);
  std::u16string joined;
  for (int i = 0; i < count; ++i) {
    int start = LineIndex(e, i);
    EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, start, 0), i);
    EXPECT_EQ(SendMessage(e, EM_LINELENGTH, start, 0), static_cast<LRESULT>(Line(e, i).size()));
    if (i > 0) {
      EXPECT_EQ(text[static_cast<size_t>(start) - 1], u' ') << "line " << i << " starts inside a word";
    }
    joined += Line(e, i);
  }
  // Holds only because the blank at a wrap stays at the end of its line; were it dropped, the
  // pieces would join without it.
  EXPECT_EQ(joined, text);
  EXPECT_EQ(LineIndex(e, count), -1);

  HWND scrolling = Make(u"EDIT", kSentence, ES_MULTILINE | ES_AUTOHSCROLL, 10, 220, 120, 200, 21);
  EXPECT_EQ(LineCount(scrolling), 1);
}

TEST_F(EditWrapTest, TapsAndKeysMoveOverDisplayLines) {
  HWND e = Make(u"EDIT", kSentence, ES_MULTILINE, 10, 10, 120, 200, 22);
  ASSERT_GT(LineCount(e), 2);
  int h = FontHeight(e);
  // One pixel of margin, the whole first line and half the second: with h = 13, y is 20, between
  // 14 and 27.
  Tap(e, 1, 1 + h + h / 2);  // the start of the second line
  EXPECT_EQ(CurrentLine(e), 1);
  EXPECT_EQ(Caret(e), static_cast<DWORD>(LineIndex(e, 1)));
  Key(e, VK_END);
  EXPECT_EQ(CurrentLine(e), 1);  // stays before the wrap
  Key(e, VK_DOWN);
  EXPECT_EQ(CurrentLine(e), 2);
  Key(e, VK_HOME);
  EXPECT_EQ(Caret(e), static_cast<DWORD>(LineIndex(e, 2)));
  Key(e, VK_LEFT);
  EXPECT_EQ(CurrentLine(e), 1);
  Key(e, VK_RIGHT);
  EXPECT_EQ(Caret(e), static_cast<DWORD>(LineIndex(e, 2)));
}

TEST_F(EditWrapTest, ASelectionIsDrawnOnEachDisplayLineItCovers) {
  HWND e = Make(u"EDIT", kSentence, ES_MULTILINE, 10, 10, 120, 200, 27);
  SetFocus(e);
  int h = FontHeight(e);
  SendMessage(e, EM_SETSEL, static_cast<WPARAM>(LineIndex(e, 1)), LineIndex(e, 3));
  COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  EXPECT_EQ(CountColor(e, {0, 1, 120, 1 + h}, highlight), 0);
  EXPECT_GT(CountColor(e, {0, 1 + h, 120, 1 + 2 * h}, highlight), 20);
  EXPECT_GT(CountColor(e, {0, 1 + 2 * h, 120, 1 + 3 * h}, highlight), 20);
  EXPECT_EQ(CountColor(e, {0, 1 + 3 * h, 120, 1 + 4 * h}, highlight), 0);
}

TEST_F(EditWrapTest, ScrollingCountsDisplayLines) {
  HWND e = Make(u"EDIT", kSentence, ES_MULTILINE, 10, 10, 120, FontHeight(nullptr) * 2 + 2, 23);
  int count = LineCount(e);
  ASSERT_GT(count, 3);
  SendMessage(e, EM_LINESCROLL, 0, 2);
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
  // Goes far beyond the end: the scroll stops with the last line at the top, not with the last
  // page filled.
  SendMessage(e, EM_LINESCROLL, 0, 100);
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), count - 1);
  SendMessage(e, EM_SETSEL, 0, 0);
  SendMessage(e, EM_SCROLLCARET, 0, 0);
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  SendMessage(e, EM_SETSEL, static_cast<WPARAM>(-1), 0);
  SendMessage(e, EM_SETSEL, static_cast<WPARAM>(std::u16string(kSentence).size()), -1);
  SendMessage(e, EM_SCROLLCARET, 0, 0);
  EXPECT_GT(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);  // the caret on the last line is in view
}

TEST_F(EditWrapTest, AResizeOrANewFontWrapsAgain) {
  HWND e = Make(u"EDIT", kSentence, ES_MULTILINE, 10, 10, 120, 200, 24);
  int narrow = LineCount(e);
  SetWindowPos(e, nullptr, 0, 0, 400, 200, SWP_NOMOVE | SWP_NOZORDER);
  int wide = LineCount(e);
  EXPECT_LT(wide, narrow);
  // Back at the old width the count must be the old one: the layout depends on the text, the font
  // and the width, not on what was laid out before.
  SetWindowPos(e, nullptr, 0, 0, 120, 200, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(LineCount(e), narrow);

  HFONT big = CreateFont(FontHeight(e) * 2, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, nullptr);
  SendMessage(e, WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
  EXPECT_GT(LineCount(e), narrow);
  // The control must let go of the font before it is deleted.
  SendMessage(e, WM_SETFONT, 0, FALSE);
  DeleteObject(big);
}

TEST_F(EditWrapTest, CentredLinesLeaveTheLeftEdgeEmpty) {
  HWND left = Make(u"EDIT", u"Wait...\r\nWait...", ES_MULTILINE, 10, 10, 200, 60, 25);
  HWND centred = Make(u"EDIT", u"Wait...\r\nWait...", ES_MULTILINE | ES_CENTER, 10, 100, 200, 60, 26);
  COLORREF back = GetSysColor(COLOR_WINDOW);
  RECT leftQuarter{0, 0, 50, 60};
  EXPECT_LT(CountColor(left, leftQuarter, back), 50 * 60);
  EXPECT_EQ(CountColor(centred, leftQuarter, back), 50 * 60);
  int h = FontHeight(centred);
  Tap(centred, 5, 1 + h + h / 2);  // left of the second line's text
  // "Wait..." has 7 characters and the CR LF two, so the second line starts at 9; a tap in the
  // empty room before it goes to that start.
  EXPECT_EQ(Caret(centred), 9u);
}

}  // namespace
}  // namespace vorbel::test
