// The note editor: a new round with each text, the modified and empty flags
// after typing and erasing, the text limit, the label shown or not; and its
// picture on the Notes page of Task Properties.
#include "ui/dialogs/PnlNote.h"

#include "resources/include/task_panels.rh"
#include "tests/ui/DialogTestSupport.h"

namespace vorbel::test {
namespace {

// Drives the real note panel inside a host dialog. Show comes first in each test that looks at the
// window, because Field finds the edit control through the panel it made.
class PnlNoteTest : public DialogTest {
 protected:
  // Makes a new panel each time, so a test can call it again after changing the screen. The
  // messages are pumped before it returns, so callers see a panel that has settled.
  CPnlNote& Show(BOOL label) {
    panel_ = std::make_unique<CPnlNote>(label, nullptr);
    CPanelHost& host = MakeHost(5);
    EXPECT_TRUE(host.Host(*panel_, IDD_PNL_NOTE));
    host.SetCaption(u"\"Buy paint\" task properties", panel_->m_hWnd);
    PumpMessages();
    return *panel_;
  }
  HWND Field() { return ::GetDlgItem(panel_->m_hWnd, IDC_NOTE_TEXT); }
  void TearDown() override {
    // The panel goes before the base class tears down. Left to the member's own destructor, it
    // would outlive that teardown.
    panel_.reset();
    DialogTest::TearDown();
  }

  std::unique_ptr<CPnlNote> panel_;
};

TEST_F(PnlNoteTest, ANewTextStartsARoundWithTheCaretAfterIt) {
  for (const ScreenSize& screen : kPictureScreens) {
    const int width = screen.width, height = screen.height;
    Screen(width, height);
    Show(TRUE);
    panel_->SetNoteText(u"White, two coats.\r\nAsk for the matt one.");
    PumpMessages();
    EXPECT_FALSE(panel_->IsModified());
    EXPECT_FALSE(panel_->IsEmpty());
    DWORD start = 0, end = 0;
    ::SendMessage(Field(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // Both ends of the selection are equal, so it is a bare caret. The line break counts as two
    // characters: 17 + 2 + 21 = 40.
    EXPECT_EQ(start, 40u);
    EXPECT_EQ(end, 40u);
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(panel_->m_hWnd, IDC_NOTE_LABEL)));
    ExpectTextsFit(host_->m_hWnd);
    KeepPicture("note_panel_" + SizeName(width, height) + ".png", host_->m_hWnd);
  }
}

TEST_F(PnlNoteTest, TypingThenErasingLeavesItModifiedAndEmpty) {
  Show(FALSE);
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(panel_->m_hWnd, IDC_NOTE_LABEL)));
  panel_->SetNoteText(u"Old note");
  TypeInto(Field(), u"New");
  EXPECT_TRUE(panel_->IsModified());
  CString text;
  panel_->GetNoteText(text);
  EXPECT_EQ(text, CString(u"New"));
  Erase(Field());
  // Erasing does not undo the modified flag: the text is empty, but it still differs from the one
  // the round began with.
  EXPECT_TRUE(panel_->IsModified());
  EXPECT_TRUE(panel_->IsEmpty());
  // A null text empties the note and, like any other new text, clears the modified flag.
  panel_->SetNoteText(nullptr);
  EXPECT_FALSE(panel_->IsModified());
  panel_->GetNoteText(text);
  EXPECT_TRUE(text.IsEmpty());
}

TEST_F(PnlNoteTest, TypingStopsAtTheLimit) {
  Show(TRUE);
  std::u16string full(CPnlNote::kMaxNoteLength, u'x');
  panel_->SetNoteText(full.c_str());
  ::SetFocus(Field());
  ::SendMessage(Field(), WM_CHAR, u'y', 1);
  EXPECT_EQ(::GetWindowTextLength(Field()), CPnlNote::kMaxNoteLength);
  // A character refused at the limit is no change, so the flag stays clear.
  EXPECT_FALSE(panel_->IsModified());
}

TEST_F(PnlNoteTest, TheInputPanelComesUpWhileTheFieldHasTheFocus) {
  GetAppContext().GetSettings().m_bDisableSIP = FALSE;
  Show(TRUE);
  ::SetFocus(host_->m_tabs.m_hWnd);
  // The focus was put on the tabs first, so it is the tap that brings it to the field.
  TapOn(Field());
  EXPECT_EQ(::GetFocus(), Field());
  EXPECT_TRUE(platform::shell::IsSipShown());
  ::SetFocus(host_->m_tabs.m_hWnd);
  PumpMessages();
  EXPECT_EQ(::GetFocus(), host_->m_tabs.m_hWnd);
  EXPECT_FALSE(platform::shell::IsSipShown());
}

// Ctrl+Home and Ctrl+End, pressed on the keyboard, take the caret to the
// start and the end of the whole note, and the field scrolls to show it.
TEST_F(PnlNoteTest, CtrlHomeAndCtrlEndGoToTheStartAndEndOfTheWholeNote) {
  Show(TRUE);
  std::u16string note;
  // Nine lines of 8 characters and 21 of 9, breaks included, make 261, with an empty last line
  // after the final break.
  for (int line = 1; line <= 30; ++line) note += u"Coat " + platform::Utf8ToUtf16(std::to_string(line)) + u"\r\n";
  panel_->SetNoteText(note.c_str());
  ::SetFocus(Field());
  PumpMessages();
  const auto press = [](UINT vk) {
    platform::gui::PostKeyInput(VK_CONTROL, true);
    platform::gui::PostKeyInput(vk, true);
    PumpMessages();  // the key is read while Ctrl is still down
    platform::gui::PostKeyInput(vk, false);
    platform::gui::PostKeyInput(VK_CONTROL, false);
    PumpMessages();
  };
  const auto caret = [this] {
    DWORD start = 0, end = 0;
    ::SendMessage(Field(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return std::pair<DWORD, DWORD>{start, end};
  };
  // The new text left the caret at the end, so Ctrl+Home has the whole note to cross.
  press(VK_HOME);
  EXPECT_EQ(caret(), (std::pair<DWORD, DWORD>{0, 0}));
  EXPECT_EQ(::SendMessage(Field(), EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  press(VK_END);
  const auto length = static_cast<DWORD>(note.size());
  EXPECT_EQ(caret(), (std::pair<DWORD, DWORD>{length, length}));
  EXPECT_GT(::SendMessage(Field(), EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "scrolled to the note's end";
}

TEST_F(PnlNoteTest, WithoutAWindowItIsEmpty) {
  CPnlNote panel(TRUE, nullptr);
  EXPECT_TRUE(panel.IsEmpty());
  // No window was ever created here, so the text has to be held by the panel itself and read back
  // from there.
  panel.SetNoteText(u"kept");
  CString text;
  panel.GetNoteText(text);
  EXPECT_EQ(text, CString(u"kept"));
}

}  // namespace
}  // namespace vorbel::test
