// A multi-line field's own scroll bar (WS_VSCROLL): when it shows, what its
// arrows, track and thumb do, the caret it follows; a line cut by the bottom
// edge under a held stylus; EM_SETSEL against EM_SCROLLCARET; a resize.
#include "platform/gui/controls/Edit.h"
#include "tests/platform/ControlTestSupport.h"
#include "tests/platform/EditBarChecks.h"

namespace vorbel::test {
namespace {

class EditScrollBarTest : public ControlTest {
 protected:
  static int FontHeight(HWND e) {
    HDC dc = GetDC(e);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(e, dc);
    return tm.tmHeight;
  }
  // A field whose text area holds `lines` lines (a fraction: the last one cut).
  HWND Field(DWORD style, double lines, const std::u16string& text, int id = 30) {
    const int h = FontHeight(parent_);
    const int height = static_cast<int>(lines * h) + 2;  // the text area's margins: 1 above, 1 below
    HWND e = Make(u"EDIT", text.c_str(), ES_MULTILINE | style, 10, 10, 200, height, id);
    return e;
  }
  static std::pair<DWORD, DWORD> Sel(HWND e) {
    DWORD s = 0, end = 0;
    SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&end));
    return {s, end};
  }
  static RECT TextRect(HWND e) {
    RECT rc{};
    SendMessage(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rc));
    return rc;
  }
};

// The bar shows at the right edge while the text, laid out beside it, is
// taller than the field, and only with WS_VSCROLL on a multi-line field; the
// text then lies beside it. Typing lines brings it, erasing them takes it away.
TEST_F(EditScrollBarTest, TheBarShowsWhileTheTextIsTallerThanTheField) {
  const struct {
    const char* what;
    DWORD style;
    int lines;
    bool bar;
  } cases[] = {
      {"six lines in six", WS_VSCROLL, 6, false},
      {"seven lines in six", WS_VSCROLL, 7, true},
      {"thirty lines in six", WS_VSCROLL | ES_AUTOVSCROLL, 30, true},
      {"no WS_VSCROLL", ES_AUTOVSCROLL, 30, false},
      {"lines that scroll sideways", WS_VSCROLL | ES_AUTOHSCROLL, 30, true},
  };
  const int w = GetSystemMetrics(SM_CXVSCROLL);
  int id = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HWND e = Field(c.style, 6.5, NumberedLines(c.lines), id++);
    RECT client{};
    GetClientRect(e, &client);
    EXPECT_EQ(BarAt(e, {client.right - w / 2, client.bottom / 2}), c.bar);
    EXPECT_EQ(TextRect(e).right, client.right - 2 - (c.bar ? w : 0));
    const SCROLLINFO si = FieldBar(e);
    EXPECT_EQ(si.nMax, c.lines - 1);
    EXPECT_EQ(si.nPage, 6u);
    const COLORREF track = GetSysColor(COLOR_SCROLLBAR);
    EXPECT_EQ(CountColor(e, {client.right - w, 0, client.right, client.bottom}, track) > 0, c.bar);
    DestroyWindow(e);
  }
  HWND single = Make(u"EDIT", NumberedLines(1).c_str(), WS_VSCROLL, 10, 10, 200, 24, 50);
  RECT client{};
  GetClientRect(single, &client);
  EXPECT_FALSE(BarAt(single, {client.right - w / 2, client.bottom / 2})) << "a single line has no bar";

  HWND typed = Field(WS_VSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN, 6.5, u"", 51);
  GetClientRect(typed, &client);
  SetFocus(typed);
  for (int i = 0; i < 5; ++i) Type(typed, u"x\r");
  EXPECT_FALSE(BarAt(typed, {client.right - w / 2, client.bottom / 2})) << "six lines";
  Type(typed, u"x\r");
  EXPECT_TRUE(BarAt(typed, {client.right - w / 2, client.bottom / 2})) << "seven lines";
  EXPECT_EQ(CaretLine(typed), 6);
  EXPECT_EQ(FirstVisibleLine(typed), 0) << "the seventh line brought up by its cut part";
  Type(typed, u"\b");
  EXPECT_FALSE(BarAt(typed, {client.right - w / 2, client.bottom / 2})) << "six lines again";
  EXPECT_EQ(FirstVisibleLine(typed), 0);
}

// Arrows, track and thumb, and the caret followed by the view and the thumb,
// in a field that takes typing and in a read-only one; the wheel scrolls
// three lines.
TEST_F(EditScrollBarTest, ItsArrowsTrackAndThumbScrollAndItFollowsTheCaret) {
  for (DWORD readOnly : {0u, ES_READONLY}) {
    HWND e = Field(WS_VSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN | readOnly, 6.5, NumberedLines(30), 60);
    ExpectBarScrollsTheField(e, [] { PumpMessages(); }, readOnly ? "read-only" : "editable");
    SendMessage(e, WM_VSCROLL, SB_TOP, 0);
    SendMessage(e, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(FirstVisibleLine(e), 3);
    DestroyWindow(e);
  }
}

// A tap on the line cut by the bottom edge brings it up only until it ends
// at that edge: the stylus, held there, stays on that line and selects
// nothing (a key typed next replaces nothing), and a second tap at the same
// place lands on the same line.
TEST_F(EditScrollBarTest, AHeldTapOnTheHalfShownLastLineStaysOnIt) {
  HWND e = Field(WS_VSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN, 6.5, NumberedLines(20), 70);
  const int h = FontHeight(e);
  const RECT area = TextRect(e);
  ASSERT_GT(area.bottom - area.top, 6 * h);
  ASSERT_LT(area.bottom - area.top, 7 * h);
  const LPARAM cut = MAKELPARAM(20, area.top + 6 * h + 2);  // the top of the seventh line, "line 7"
  SetFocus(e);
  SendMessage(e, WM_LBUTTONDOWN, MK_LBUTTON, cut);
  EXPECT_EQ(CaretLine(e), 6);
  EXPECT_EQ(FirstVisibleLine(e), 0) << "brought up by its cut part only";
  SendMessage(e, WM_MOUSEMOVE, MK_LBUTTON, cut);  // the stylus held still
  EXPECT_EQ(Sel(e).first, Sel(e).second) << "a held stylus selects nothing";
  EXPECT_EQ(CaretLine(e), 6);
  SendMessage(e, WM_LBUTTONUP, 0, cut);
  Type(e, u"!");
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 20) << "the key replaced no lines";
  Tap(e, 20, area.top + 6 * h + 2);
  EXPECT_EQ(CaretLine(e), 6) << "a second tap at the same place";
  EXPECT_EQ(FirstVisibleLine(e), 0);
  // The arrow up puts the first line whole at the top again, and the
  // seventh is cut as before.
  SendMessage(e, WM_VSCROLL, SB_LINEUP, 0);
  Tap(e, 20, area.top + 6 * h - 2);
  EXPECT_EQ(CaretLine(e), 5);
  EXPECT_EQ(FirstVisibleLine(e), 0);
}

// EM_SETSEL moves the selection of a multi-line field and leaves the view
// (a field the dialog selects whole opens at its start); EM_SCROLLCARET and
// CEdit::SetSel bring the caret into view.
TEST_F(EditScrollBarTest, ASelectionSetByTheProgramScrollsOnlyWhenAsked) {
  HWND e = Field(WS_VSCROLL | ES_AUTOVSCROLL, 6.5, NumberedLines(30), 80);
  SendMessage(e, EM_SETSEL, 0, -1);
  EXPECT_EQ(FirstVisibleLine(e), 0);
  SendMessage(e, EM_SCROLLCARET, 0, 0);
  EXPECT_EQ(FirstVisibleLine(e), 24);
  CEdit wrapper;
  wrapper.Attach(e);
  wrapper.SetSel(0, 0, TRUE);
  EXPECT_EQ(FirstVisibleLine(e), 24) << "no scroll asked";
  wrapper.SetSel(0, 0);
  EXPECT_EQ(FirstVisibleLine(e), 0);
  wrapper.Detach();
}

// A resize (the input panel coming up) keeps a caret that was in view in
// view; a caret scrolled out of view stays out, the scroll in range.
TEST_F(EditScrollBarTest, AResizeKeepsACaretInViewThatWasInView) {
  HWND e = Field(WS_VSCROLL | ES_AUTOVSCROLL, 12, NumberedLines(30), 90);
  const int h = FontHeight(e);
  SetFocus(e);
  Tap(e, 20, 1 + 10 * h + h / 2);
  ASSERT_EQ(CaretLine(e), 10);
  ASSERT_EQ(FirstVisibleLine(e), 0);
  SetWindowPos(e, nullptr, 0, 0, 200, 4 * h + 2, SWP_NOMOVE | SWP_NOZORDER);
  const int first = FirstVisibleLine(e);
  EXPECT_GT(first, 6);
  EXPECT_LE(first, 10) << "the caret's line in view";
  SetWindowPos(e, nullptr, 0, 0, 200, 12 * h + 2, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_LE(FirstVisibleLine(e), 10);

  SendMessage(e, WM_VSCROLL, SB_BOTTOM, 0);
  ASSERT_EQ(FirstVisibleLine(e), 18);
  SetWindowPos(e, nullptr, 0, 0, 200, 4 * h + 2, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(FirstVisibleLine(e), 18) << "the caret out of view stays so";
}

}  // namespace
}  // namespace vorbel::test
