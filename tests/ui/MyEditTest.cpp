// CMyEdit: the edit context menu, opened by a held tap or a held Enter key,
// its command states, its commands, and Ctrl+A.
#include "tests/ui/MyCtrlTestSupport.h"

#include "platform/base/Locale.h"
#include "platform/gui/Clipboard.h"
#include "ui/pages/MyEdit.h"

#include <string>

namespace {
// The shell clipboard holding `text`, or nothing for an empty one.
void PutOnClipboard(const std::u16string& text) {
  // The reset comes first because an empty `text` writes nothing, and text from an earlier case
  // would otherwise still be there to paste.
  platform::gui::ResetClipboard();
  if (!text.empty()) platform::gui::ReplaceClipboardText(text);
}
}  // namespace

namespace vorbel::test {
namespace {

constexpr UINT kEditId = 1001;

// Holds one CMyEdit that each test creates as a child of the recording host. FakeShell decides
// whether a tap counts as held and look_ stands in for the user's choice in the menu, so a test
// sets both before it taps and then reads text, selection and records.
class MyEditTest : public ControlClassTest {
 protected:
  // The edit object is reused, so a test that calls this in a loop must destroy the window before
  // the next call. A failed ASSERT here leaves this helper, not the test that called it.
  void Make(DWORD style = 0, const RECT& rc = {10, 10, 230, 40}) {
    ASSERT_TRUE(edit_.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | style, rc, &host_, kEditId));
  }
  std::u16string Text() const {
    CString s;
    edit_.GetWindowText(s);
    return std::u16string(static_cast<LPCTSTR>(s));
  }
  // Start and end of the selection in characters; the two are equal when there is just a caret.
  std::pair<int, int> Sel() const {
    int s = 0, e = 0;
    edit_.GetSel(s, e);
    return {s, e};
  }
  CMyEdit edit_;
};

TEST_F(MyEditTest, HeldTapOpensTheMenuOwnedByTheFieldAndItsCommandRuns) {
  Make();
  edit_.SetWindowText(u"hello world");
  FakeShell::Get().hold = true;
  // Chosen beforehand, because the menu looks for its answer as soon as it opens.
  look_.choose = ID_EDIT_SELECT_ALL;
  TapAt(edit_.m_hWnd, {40, 15});
  PumpMessages();
  EXPECT_EQ(look_.shown, 1);
  EXPECT_EQ(GetFocus(), edit_.m_hWnd);
  // From 0 to 11, the length of "hello world".
  EXPECT_EQ(Sel(), (std::pair<int, int>{0, 11}));
  EXPECT_TRUE(host_.notices.empty());  // the field kept its gesture
}

TEST_F(MyEditTest, PlainTapOpensNoMenu) {
  Make();
  edit_.SetWindowText(u"hello");
  TapAt(edit_.m_hWnd, {40, 15});
  EXPECT_EQ(FakeShell::Get().taps.size(), 1u);
  EXPECT_EQ(look_.shown, 0);
  EXPECT_EQ(GetFocus(), edit_.m_hWnd);  // the default handling took the tap
}

TEST_F(MyEditTest, DisabledFieldAsksNoGestureAndHasNoMenu) {
  Make();
  edit_.EnableWindow(FALSE);
  FakeShell::Get().hold = true;
  // Sent straight to the window, since Windows delivers no mouse input to a disabled one; this way
  // the field itself has to decline the gesture.
  edit_.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 10));
  edit_.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 10));
  PumpMessages();
  EXPECT_TRUE(FakeShell::Get().taps.empty());
  EXPECT_EQ(CMyEdit::GetContextMenu(edit_.m_hWnd), nullptr);
}

// One state of the field and clipboard, with the commands expected to be enabled in it. The
// entries of `exp` pair by index with `commands` in the test below.
struct StateCase {
  const char* name;
  bool readOnly;
  const char16_t* text;
  int selStart, selEnd;
  bool clipboard;
  bool undo;  // type one character first so that the field can undo
  // Expected: undo, cut, copy, paste, clear, select all, autotext.
  bool exp[7];
};

TEST_F(MyEditTest, CommandStatesFollowTheField) {
  const StateCase cases[] = {
      {"empty", false, u"", 0, 0, false, false, {false, false, false, false, false, false, true}},
      {"text, no selection", false, u"abc", 1, 1, false, false, {false, false, false, false, true, true, true}},
      {"selection and clipboard", false, u"abc", 0, 2, true, false, {false, true, true, true, true, true, true}},
      {"after typing", false, u"ab", 2, 2, false, true, {true, false, false, false, true, true, true}},
      {"read-only with selection", true, u"abc", 0, 2, true, false, {false, false, true, false, false, true, false}},
      {"read-only, no selection", true, u"abc", 1, 1, true, false, {false, false, false, false, false, true, false}},
  };
  // The order must match `exp`. The date command speaks here for the autotext entries.
  const UINT commands[] = {ID_EDIT_UNDO,  ID_EDIT_CUT,       ID_EDIT_COPY, ID_EDIT_PASTE,
                           ID_EDIT_CLEAR, ID_EDIT_SELECT_ALL, ID_AUTOTEXT_DATE};
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.name);
    Make(c.readOnly ? ES_READONLY : 0);
    edit_.SetWindowText(c.text);
    // Setting the text empties the undo buffer, so an edit is needed. Typing x and deleting it
    // turns "ab" into "abx" and back, which leaves the text of the table but something to undo.
    if (c.undo) {
      edit_.SetSel(2, 2);
      edit_.SendMessage(WM_CHAR, u'x', 1);
      edit_.SendMessage(WM_CHAR, VK_BACK, 1);
    }
    // Follows the typing, which moves the caret.
    edit_.SetSel(c.selStart, c.selEnd);
    PutOnClipboard(c.clipboard ? u"clip" : u"");
    HMENU menu = CMyEdit::GetContextMenu(edit_.m_hWnd);
    ASSERT_NE(menu, nullptr);
    for (int i = 0; i < 7; ++i) {
      // GetMenuState answers -1 for a command the menu lacks; with every bit set, that reads as
      // greyed too.
      bool enabled = !(GetMenuState(menu, commands[i], MF_BYCOMMAND) & MF_GRAYED);
      EXPECT_EQ(enabled, c.exp[i]) << "command " << commands[i];
    }
    // Frees edit_ for the Make of the next case.
    edit_.DestroyWindow();
  }
  // The clipboard is shared with later tests, so nothing is left on it.
  platform::gui::ResetClipboard();
}

TEST_F(MyEditTest, PasteIsGreyedWhileAnotherWindowHoldsTheClipboardOpen) {
  Make();
  PutOnClipboard(u"clip");
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, u"STATIC", u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  // From here to CloseClipboard the text is present but the field cannot open the clipboard to get
  // at it.
  ASSERT_TRUE(OpenClipboard(other.m_hWnd));
  HMENU menu = CMyEdit::GetContextMenu(edit_.m_hWnd);
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(GetMenuState(menu, ID_EDIT_PASTE, MF_BYCOMMAND) & MF_GRAYED);
  edit_.SendMessage(WM_PASTE);  // fails quietly: the field is unchanged
  EXPECT_EQ(Text(), u"");
  CloseClipboard();
  // The same text is found again once the clipboard is closed, so the greying came from the other
  // window's hold and not from missing text.
  EXPECT_TRUE(CMyEdit::ClipboardHasText(edit_.m_hWnd));
  other.DestroyWindow();
  platform::gui::ResetClipboard();
}

TEST_F(MyEditTest, WithoutAFieldTheSixEditCommandsAreGreyed) {
  // A null field still yields a menu; the autotext entries are left unchecked here.
  HMENU menu = CMyEdit::GetContextMenu(nullptr);
  ASSERT_NE(menu, nullptr);
  for (UINT command : {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE,
                       ID_EDIT_CLEAR, ID_EDIT_SELECT_ALL}) {
    EXPECT_TRUE(GetMenuState(menu, command, MF_BYCOMMAND) & MF_GRAYED) << command;
  }
}

TEST_F(MyEditTest, HoldingEnterOpensTheMenu) {
  Make();
  edit_.SetWindowText(u"abc");
  edit_.SetFocus();
  FakeShell::Get().hold = true;
  ASSERT_TRUE(HoldEnter([&] { return look_.shown > 0; }));
  ASSERT_EQ(FakeShell::Get().taps.size(), 1u);
  EXPECT_EQ(FakeShell::Get().taps[0].x, 16);  // the emulated tap: 16 in, halfway down
  RECT rc;
  GetClientRect(edit_.m_hWnd, &rc);
  EXPECT_EQ(FakeShell::Get().taps[0].y, rc.bottom / 2);
  EXPECT_EQ(Text(), u"abc");  // Enter itself went nowhere
}

TEST_F(MyEditTest, ShortEnterPressOpensNoMenu) {
  // Such a field turns Enter into a line break, so the unchanged text at the end shows that the
  // key never reached the default handling.
  Make(ES_MULTILINE | ES_WANTRETURN);
  edit_.SetWindowText(u"abc");
  edit_.SetFocus();
  // Were a tap emulated after all, the shell would take it as held and the menu would open, so the
  // checks below could notice it.
  FakeShell::Get().hold = true;
  platform::gui::PostKeyInput(VK_RETURN, true);
  platform::gui::PostKeyInput(VK_RETURN, false);
  PumpMessages();
  // Well past the long-press time: the stopped timer must not fire.
  EXPECT_FALSE(PumpUntil("a menu from the short press",
                         [&] { return look_.shown > 0; }, std::chrono::milliseconds(300)));
  EXPECT_EQ(look_.shown, 0);
  EXPECT_TRUE(FakeShell::Get().taps.empty());
  EXPECT_EQ(Text(), u"abc");
}

TEST_F(MyEditTest, EditCommandsActOnTheField) {
  // Every case starts from "hello world" with "CLIP" on the clipboard. Cutting 0 to 3 leaves "lo
  // world" and puts "hel" on the clipboard; pasting over 0 to 5 replaces "hello". Clear empties
  // the whole field although just one character is selected, and leaves the clipboard alone, which
  // is why it is also enabled without a selection in the state table.
  struct Case {
    UINT command;
    int selStart, selEnd;
    const char16_t* text;
    const char16_t* clipboard;
  } cases[] = {
      {ID_EDIT_CUT, 0, 3, u"lo world", u"hel"},
      {ID_EDIT_COPY, 6, 11, u"hello world", u"world"},
      {ID_EDIT_PASTE, 0, 5, u"CLIP world", u"CLIP"},
      {ID_EDIT_CLEAR, 2, 3, u"", u"CLIP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Make();
    edit_.SetWindowText(u"hello world");
    // Filled again for each case, because cut and copy replace it.
    PutOnClipboard(u"CLIP");
    edit_.SetSel(c.selStart, c.selEnd);
    edit_.SendMessage(WM_COMMAND, c.command, 0);
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(platform::gui::ClipboardText(), c.clipboard);
    edit_.DestroyWindow();
  }
  platform::gui::ResetClipboard();
}

TEST_F(MyEditTest, AutotextReplacesTheSelectionUndoably) {
  TCHAR date[64] = {}, time[64] = {};
  for (UINT command : {ID_AUTOTEXT_DATE, ID_AUTOTEXT_TIME, ID_AUTOTEXT_DATE_TIME}) {
    SCOPED_TRACE(command);
    Make();
    edit_.SetWindowText(u"due: X!");
    // Selects the X in "due: X!"; the text on both sides must survive the replacement.
    edit_.SetSel(5, 6);
    edit_.SendMessage(WM_COMMAND, command, 0);
    GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, 64);
    GetTimeFormat(LOCALE_USER_DEFAULT, TIME_NOSECONDS, nullptr, nullptr, time, 64);
    std::u16string text = Text();
    // For the time command just "due: " is compared, as the clock may have moved on between the
    // insertion and a second reading.
    std::u16string expectedStart = command == ID_AUTOTEXT_TIME ? u"due: " : u"due: " + std::u16string(date);
    EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
    EXPECT_EQ(text.back(), u'!');
    if (command == ID_AUTOTEXT_DATE) {
      EXPECT_EQ(text, u"due: " + std::u16string(date) + u"!");
    }
    if (command == ID_AUTOTEXT_DATE_TIME) {
      EXPECT_EQ(text[expectedStart.size()], u' ');
    }
    // After the date come a space and the "!", so more than 3 further characters means at least 2
    // of time. Otherwise "due: " and "!" make 6, and more than 8 means at least 3 inserted.
    EXPECT_GT(text.size(), command == ID_AUTOTEXT_DATE_TIME ? expectedStart.size() + 3 : 8u);
    EXPECT_TRUE(edit_.CanUndo());
    // A single undo brings the X back, so removing the selection and inserting the text count as
    // one edit.
    edit_.Undo();
    EXPECT_EQ(Text(), u"due: X!");
    edit_.DestroyWindow();
  }
}

TEST_F(MyEditTest, AutotextChosenFromTheSubmenuByTaps) {
  Make();
  FakeShell::Get().hold = true;
  look_.chooseSub = 1;  // "D&ate"
  TapAt(edit_.m_hWnd, {40, 15});
  PumpMessages();
  TCHAR date[64] = {};
  GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, 64);
  // The field began empty, so the inserted date is its whole text.
  EXPECT_EQ(Text(), date);
}

TEST_F(MyEditTest, CtrlASelectsAllAndScrollsTheCaretIntoView) {
  Make(ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, {10, 10, 230, 60});
  std::u16string text;
  // Each line is 8 characters with its line break, 240 in all, and 30 lines are far more than a
  // field 50 pixels high can show. The letter starts again at a after z.
  for (int i = 0; i < 30; ++i) text += u"line " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u"\r\n";
  edit_.SetWindowText(text.c_str());
  edit_.SetSel(0, 0);
  ASSERT_EQ(edit_.GetFirstVisibleLine(), 0);
  // WM_KEYDOWN does not carry the state of Ctrl, so the key is marked down around the message and
  // released at once, before it can affect anything else.
  platform::gui::SetKeyDown(VK_CONTROL, true);
  edit_.SendMessage(WM_KEYDOWN, 'A', 1);
  platform::gui::SetKeyDown(VK_CONTROL, false);
  EXPECT_EQ(Sel(), (std::pair<int, int>{0, static_cast<int>(text.size())}));
  // Selecting everything puts the caret at the end, so the first visible line moves only if the
  // field also scrolls.
  EXPECT_GT(edit_.GetFirstVisibleLine(), 0);
  EXPECT_EQ(Text(), text);  // no "A" typed
}

}  // namespace
}  // namespace vorbel::test
