// CMyComboBox: digits-only text, the drop-down height on the first focus, and
// the edit context menu of its edit part.
#include "tests/ui/MyCtrlTestSupport.h"

#include "platform/base/Locale.h"
#include "platform/gui/Clipboard.h"
#include "ui/pages/MyComboBox.h"

#include <string>


namespace vorbel::test {
namespace {

constexpr UINT kComboId = 1005;

// One combo object serves each window a test makes, so a test that calls Make again must destroy
// the earlier window first.
class MyComboBoxTest : public ControlClassTest {
 protected:
  void Make(DWORD kind = CBS_DROPDOWN) {
    ASSERT_TRUE(combo_.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | kind, {10, 10, 200, 40}, &host_, kComboId));
  }
  HWND Edit() const { return combo_.GetEditWindow(); }
  std::u16string Text() const {
    CString s;
    combo_.GetWindowText(s);
    return std::u16string(static_cast<LPCTSTR>(s));
  }
  // Sent rather than posted: each character is dealt with before the next one goes, so Text can be
  // read at once, without pumping messages.
  void TypeInto(const std::u16string& keys) {
    for (char16_t c : keys) ::SendMessage(Edit(), WM_CHAR, c, 1);
  }
  CMyComboBox combo_;
};

// A minus sign counts only in front: "-5" stays whole, while "5-" ends as "5". The focus never
// leaves the edit part before the check, so the rule has to act during the typing.
TEST_F(MyComboBoxTest, TypedTextKeepsItsDigits) {
  struct Case {
    const char16_t* keys;
    const char16_t* text;
  } cases[] = {
      {u"12a3", u"123"},
      {u"-5", u"-5"},
      {u"5-", u"5"},
      {u"x", u"1"},  // nothing left: the default value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keys, c.keys + std::char_traits<char16_t>::length(c.keys)));
    Make();
    ASSERT_NE(Edit(), nullptr);
    ::SetFocus(Edit());
    TypeInto(c.keys);
    EXPECT_EQ(Text(), c.text);
    combo_.DestroyWindow();
  }
}

TEST_F(MyComboBoxTest, EmptiedBoxShowsTheDefaultWhenItLosesTheFocus) {
  Make();
  ::SetFocus(Edit());
  TypeInto(u"42");
  // Selects the whole text, so that the one backspace below removes both digits.
  combo_.SetEditSel(0, -1);
  TypeInto(u"\b");
  host_.SetFocus();
  EXPECT_EQ(Text(), u"1");
}

TEST_F(MyComboBoxTest, WordsStayWhenDigitsOnlyIsOffAndInADropDownList) {
  Make();
  combo_.SetNumeric(FALSE);
  ::SetFocus(Edit());
  TypeInto(u"ab1");
  EXPECT_EQ(Text(), u"ab1");
  combo_.SetNumeric(TRUE);  // validates at once
  EXPECT_EQ(Text(), u"1");
  combo_.DestroyWindow();

  // A drop-down list has no edit part to type in: its text is the chosen entry, which must survive
  // both the loss of focus and a direct Validate.
  Make(CBS_DROPDOWNLIST);
  combo_.AddString(u"five minutes");
  combo_.SetCurSel(0);
  combo_.SetFocus();
  host_.SetFocus();
  combo_.Validate();
  EXPECT_EQ(Text(), u"five minutes");
}

TEST_F(MyComboBoxTest, FirstFocusSetsTheDropDownHeightOnce) {
  Make(CBS_DROPDOWNLIST);
  for (int i = 0; i < 30; ++i) combo_.AddString(u"entry");
  CRect before;
  combo_.GetWindowRect(&before);
  combo_.SetFocus();
  CRect dropped, after;
  combo_.GetDroppedControlRect(&dropped);
  combo_.GetWindowRect(&after);
  EXPECT_EQ(dropped.Height(), CMyComboBox::kDropDownHeight);
  EXPECT_EQ(after.TopLeft(), before.TopLeft());
  EXPECT_EQ(after.Width(), before.Width());

  // For a drop-down combo this height is that of the dropped state. If the second focus set the
  // height again, kDropDownHeight would replace the 120.
  combo_.SetWindowPos(nullptr, 0, 0, before.Width(), 120, SWP_NOMOVE | SWP_NOZORDER);
  host_.SetFocus();
  combo_.SetFocus();
  combo_.GetDroppedControlRect(&dropped);
  EXPECT_EQ(dropped.Height(), 120);  // only the first focus sets it
}

TEST_F(MyComboBoxTest, HeldTapOnTheEditPartOpensTheMenuOwnedByTheBox) {
  Make();
  combo_.SetNumeric(FALSE);
  ::SetFocus(Edit());
  TypeInto(u"note");  // the first edit update subclasses the edit part
  // FromHandlePermanent finds only windows attached to a lasting object, never a temporary
  // wrapper, so the cast proves that the subclassing took place.
  ASSERT_NE(dynamic_cast<CMyEdit*>(CWnd::FromHandlePermanent(Edit())), nullptr);
  FakeShell::Get().hold = true;
  look_.choose = ID_EDIT_SELECT_ALL;
  TapAt(Edit(), {10, 8});
  PumpMessages();
  EXPECT_EQ(look_.shown, 1);
  EXPECT_TRUE(look_.enabled[ID_EDIT_SELECT_ALL]);
  EXPECT_EQ(combo_.GetEditSel(), MAKELONG(0, 4));
  // The recogniser sends its gesture to the parent of the tapped control. For the edit part that
  // is the box, so nothing may reach the host.
  EXPECT_TRUE(host_.notices.empty());
}

TEST_F(MyComboBoxTest, HeldTapOnTheBoxOpensTheMenuAndItsCommandsActOnTheEditPart) {
  Make();
  combo_.SetNumeric(FALSE);
  combo_.SetWindowText(u"hello");
  // Selects "el", characters 1 and 2 of "hello"; clearing them leaves "hlo".
  combo_.SetEditSel(1, 3);
  FakeShell::Get().hold = true;
  look_.choose = ID_EDIT_CLEAR;
  // A tap on the box itself (not its edit part), as its border gets it.
  combo_.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  PumpMessages();
  ASSERT_EQ(FakeShell::Get().controls.size(), 1u);
  EXPECT_EQ(FakeShell::Get().controls[0], combo_.m_hWnd);
  EXPECT_EQ(look_.shown, 1);
  EXPECT_EQ(Text(), u"hlo");  // Clear deletes the selection only
  // This time the gesture goes to the host, as the parent of the box. The list stays empty because
  // the host reflects the notification and the box keeps it.
  EXPECT_TRUE(host_.notices.empty());
}

TEST_F(MyComboBoxTest, DropDownListTapsAreNotRecognised) {
  Make(CBS_DROPDOWNLIST);
  // With hold set, a tap put to the recogniser would count as held and be recorded, so the empty
  // list below shows that it was not asked.
  FakeShell::Get().hold = true;
  combo_.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  combo_.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  PumpMessages();
  EXPECT_TRUE(FakeShell::Get().taps.empty());
  EXPECT_EQ(look_.shown, 0);
}

// Each case starts from "12345" with "345" selected and "9" on the clipboard. Paste therefore
// gives "12" + "9" = "129", and Clear, unlike Cut, leaves the "9" in place.
TEST_F(MyComboBoxTest, EditCommandsActOnTheEditPart) {
  struct Case {
    UINT command;
    const char16_t* text;
    const char16_t* clipboard;
  } cases[] = {
      {ID_EDIT_CUT, u"12", u"345"},
      {ID_EDIT_COPY, u"12345", u"345"},
      {ID_EDIT_PASTE, u"129", u"9"},
      {ID_EDIT_CLEAR, u"12", u"9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Make();
    combo_.SetWindowText(u"12345");
    platform::gui::ResetClipboard();
    platform::gui::ReplaceClipboardText(u"9");
    combo_.SetEditSel(2, 5);
    combo_.SendMessage(WM_COMMAND, c.command, 0);
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(platform::gui::ClipboardText(), c.clipboard);
    combo_.DestroyWindow();
  }
  platform::gui::ResetClipboard();
}

// The expected text comes from the same locale call, not from a fixed format. A date shown as
// 3/14/2010 is expected whole with the rule off and as 3142010 with it on.
TEST_F(MyComboBoxTest, AutotextGoesIntoTheEditPartUnderTheDigitsRule) {
  TCHAR date[64] = {};
  GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, 64);
  std::u16string digits;
  for (const TCHAR* p = date; *p; ++p)
    if (*p >= u'0' && *p <= u'9') digits += *p;
  for (BOOL numeric : {FALSE, TRUE}) {
    SCOPED_TRACE(numeric);
    Make();
    combo_.SetNumeric(numeric);
    ::SetFocus(Edit());
    combo_.SendMessage(WM_COMMAND, ID_AUTOTEXT_DATE, 0);
    EXPECT_EQ(Text(), numeric ? digits : std::u16string(date));
    combo_.DestroyWindow();
  }
}

TEST_F(MyComboBoxTest, SelectAllAndUndoReachTheEditPart) {
  Make();
  combo_.SetNumeric(FALSE);
  ::SetFocus(Edit());
  TypeInto(u"7");
  combo_.SendMessage(WM_COMMAND, ID_EDIT_SELECT_ALL, 0);
  EXPECT_EQ(combo_.GetEditSel(), MAKELONG(0, 1));
  // Selecting all must not use up the undo step: the typed "7" is still what gets taken back.
  combo_.SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
  EXPECT_EQ(Text(), u"");
}

}  // namespace
}  // namespace vorbel::test
