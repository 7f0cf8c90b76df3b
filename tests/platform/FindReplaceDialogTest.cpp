// The framework's find dialog object: made from the last text and flags,
// found again from the notification, reporting the four values, and gone
// (deleted with its window) after it said it is terminating.
#include "platform/gui/Activation.h"
#include "platform/gui/DialogCodes.h"
#include "platform/gui/Input.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/shell/FindReplaceDialog.h"
#include "tests/platform/TapSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vorbel::test;

struct Heard {
  CFindReplaceDialog* notifier;
  CString text;
  BOOL matchCase, wholeWord, findNext, down, terminating;
};

class FindReplaceDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::gdi::OffscreenScreen::Start();
    platform::controls::RegisterControlClasses();
    const UINT findMessage = RegisterWindowMessage(FINDMSGSTRING);
    owner_ = MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 480, 640,
                             [this, findMessage](HWND, UINT msg, WPARAM, LPARAM l, LRESULT*) {
                               if (msg != findMessage) return false;
                               CFindReplaceDialog* d = CFindReplaceDialog::GetNotifier(l);
                               heard_.push_back({d, d->GetFindString(), d->MatchCase(), d->MatchWholeWord(),
                                                 d->FindNext(), d->SearchDown(), d->IsTerminating()});
                               return true;
                             });
  }
  void TearDown() override {
    DestroyWindow(owner_);
    PumpMessages();
  }
  HWND owner_ = nullptr;
  std::vector<Heard> heard_;
};

TEST_F(FindReplaceDialogTest, ReportsTheFourValuesAndItsClosing) {
  auto* dialog = new CFindReplaceDialog;
  ASSERT_TRUE(dialog->Create(TRUE, u"milk", nullptr, FR_DOWN | FR_MATCHCASE, CWnd::FromHandle(owner_)));
  HWND hWnd = dialog->m_hWnd;
  EXPECT_EQ(::SendMessage(::GetDlgItem(hWnd, kFindMatchCaseId), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(::SendMessage(::GetDlgItem(hWnd, kFindWholeWordId), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  TapControl(hWnd, kFindWholeWordId);
  TapControl(hWnd, IDOK);
  ASSERT_EQ(heard_.size(), 1u);
  EXPECT_EQ(heard_[0].notifier, dialog);
  EXPECT_EQ(heard_[0].text, CString(u"milk"));
  EXPECT_TRUE(heard_[0].matchCase);
  EXPECT_TRUE(heard_[0].wholeWord);
  EXPECT_TRUE(heard_[0].findNext);
  EXPECT_TRUE(heard_[0].down);
  EXPECT_FALSE(heard_[0].terminating);

  ::SendMessage(hWnd, WM_CLOSE, 0, 0);  // how a page closes it; the object goes with it
  ASSERT_EQ(heard_.size(), 2u);
  EXPECT_TRUE(heard_[1].terminating);
  EXPECT_FALSE(::IsWindow(hWnd));
}

// Handles what waits in the queue as the program's message loop does: each
// message first meets the windows it passes (PreTranslateMessage).
void PumpFrameworkLoop() {
  platform::gdi::SyncWindows();
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!CWnd::WalkPreTranslateTree(nullptr, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
}

void PressKey(UINT vk) {
  platform::gui::PostKeyInput(vk, true);
  platform::gui::PostKeyInput(vk, false);
  PumpFrameworkLoop();
}

// Typed into the text, Enter presses Find Next; Escape closes the dialog.
TEST_F(FindReplaceDialogTest, EnterFindsAndEscapeCloses) {
  auto* dialog = new CFindReplaceDialog;
  ASSERT_TRUE(dialog->Create(TRUE, u"", nullptr, FR_DOWN, CWnd::FromHandle(owner_)));
  const HWND hWnd = dialog->m_hWnd;
  PumpFrameworkLoop();
  const HWND text = ::GetDlgItem(hWnd, kFindTextId);
  ASSERT_EQ(::GetFocus(), text);
  for (char16_t c : std::u16string(u"bread")) platform::gui::PostCharInput(c);
  PressKey(VK_RETURN);
  ASSERT_EQ(heard_.size(), 1u);
  EXPECT_TRUE(heard_[0].findNext);
  EXPECT_EQ(heard_[0].text, CString(u"bread"));
  EXPECT_TRUE(heard_[0].down);
  EXPECT_EQ(::GetFocus(), text) << "the text keeps the focus for the next find";

  PressKey(VK_RETURN);  // again: the next match
  ASSERT_EQ(heard_.size(), 2u);
  EXPECT_TRUE(heard_[1].findNext);

  PressKey(VK_ESCAPE);
  ASSERT_EQ(heard_.size(), 3u);
  EXPECT_TRUE(heard_[2].terminating);
  EXPECT_FALSE(::IsWindow(hWnd));
}

// The dialog opens with the last text selected: typing replaces it. A tap
// into the text only puts the caret there.
TEST_F(FindReplaceDialogTest, TypingReplacesTheLastTextAndATapOnlyPlacesTheCaret) {
  auto* dialog = new CFindReplaceDialog;
  ASSERT_TRUE(dialog->Create(TRUE, u"Dentist", nullptr, FR_DOWN, CWnd::FromHandle(owner_)));
  const HWND hWnd = dialog->m_hWnd;
  PumpFrameworkLoop();
  const HWND text = ::GetDlgItem(hWnd, kFindTextId);
  ASSERT_EQ(::GetFocus(), text);
  for (char16_t c : std::u16string(u"milk")) platform::gui::PostCharInput(c);
  PumpFrameworkLoop();
  TCHAR typed[64] = {};
  ::GetWindowText(text, typed, 64);
  EXPECT_EQ(std::u16string(typed), u"milk");

  TapControl(hWnd, kFindTextId);  // right of the text: the caret goes to its end
  platform::gui::PostCharInput(u's');
  PumpFrameworkLoop();
  ::GetWindowText(text, typed, 64);
  EXPECT_EQ(std::u16string(typed), u"milks");
  ::SendMessage(hWnd, WM_CLOSE, 0, 0);
}

TEST_F(FindReplaceDialogTest, ReplacingAndAMissingOwnerAreRefused) {
  CFindReplaceDialog* replace = new CFindReplaceDialog;
  EXPECT_FALSE(replace->Create(FALSE, u"a", u"b", FR_DOWN, CWnd::FromHandle(owner_)));
  delete replace;
  CFindReplaceDialog* orphan = new CFindReplaceDialog;
  EXPECT_FALSE(orphan->Create(TRUE, u"a"));  // no owner and no main window
  delete orphan;
  EXPECT_EQ(CFindReplaceDialog::GetNotifier(0), nullptr);
}

}  // namespace
