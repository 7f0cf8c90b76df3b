// The modeless find dialog: set up from FINDREPLACE, reporting through the
// registered message with the flags ticked, and its closing.
#include "platform/gui/DialogCodes.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/shell/FindDialog.h"
#include "tests/platform/TapSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vorbel::test;

struct Report {
  DWORD flags;
  std::u16string text;
};

class FindDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::gdi::OffscreenScreen::Start();
    platform::controls::RegisterControlClasses();
    findMessage_ = RegisterWindowMessage(u"commdlg_FindReplace");
    owner_ = MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 480, 640,
                             [this](HWND, UINT msg, WPARAM, LPARAM l, LRESULT*) {
                               if (msg != findMessage_) return false;
                               auto* fr = reinterpret_cast<FINDREPLACE*>(l);
                               reports_.push_back({fr->Flags, fr->lpstrFindWhat});
                               return true;
                             });
    std::copy_n(u"milk", 5, text_);
    fr_.lStructSize = sizeof(fr_);
    fr_.hwndOwner = owner_;
    fr_.lpstrFindWhat = text_;
    fr_.wFindWhatLen = 256;
  }
  void TearDown() override {
    DestroyWindow(owner_);
    PumpMessages();
  }
  bool Checked(int id) const { return SendMessage(GetDlgItem(dialog_, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  bool Shown(int id) const { return IsWindowVisible(GetDlgItem(dialog_, id)) != FALSE; }

  UINT findMessage_ = 0;
  HWND owner_ = nullptr;
  HWND dialog_ = nullptr;
  TCHAR text_[256] = {};
  FINDREPLACE fr_{};
  std::vector<Report> reports_;
};

TEST_F(FindDialogTest, TheProgramsFlagsHideUpDownAndWholeWord) {
  fr_.Flags = 0x15001 | FR_MATCHCASE;
  dialog_ = FindText(&fr_);
  ASSERT_NE(dialog_, nullptr);
  PumpMessages();
  TCHAR shown[64] = {};
  GetWindowText(GetDlgItem(dialog_, 0x480), shown, 64);
  EXPECT_EQ(std::u16string(shown), u"milk");
  EXPECT_FALSE(Shown(kFindWholeWordId));
  EXPECT_FALSE(Shown(kFindUpId));
  EXPECT_FALSE(Shown(kFindDownId));
  EXPECT_TRUE(Shown(kFindMatchCaseId));
  EXPECT_TRUE(Checked(kFindMatchCaseId));

  SetWindowText(GetDlgItem(dialog_, 0x480), u"bread");
  TapControl(dialog_, kFindMatchCaseId);  // off again
  TapControl(dialog_, IDOK);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].flags & (FR_FINDNEXT | FR_DOWN | FR_MATCHCASE | FR_WHOLEWORD | FR_DIALOGTERM),
            FR_FINDNEXT | FR_DOWN);
  EXPECT_EQ(reports_[0].text, u"bread");
  EXPECT_EQ(std::u16string(text_), u"bread");

  SendMessage(dialog_, WM_CLOSE, 0, 0);  // how a page closes it
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_TRUE(reports_[1].flags & FR_DIALOGTERM);
  EXPECT_FALSE(reports_[1].flags & FR_FINDNEXT);
  EXPECT_FALSE(IsWindow(dialog_));
}

TEST_F(FindDialogTest, WholeWordMatchCaseAndUpAreReported) {
  fr_.Flags = FR_DOWN | FR_WHOLEWORD;
  dialog_ = FindText(&fr_);
  ASSERT_NE(dialog_, nullptr);
  PumpMessages();
  EXPECT_TRUE(Checked(kFindWholeWordId));
  EXPECT_TRUE(Checked(kFindDownId));
  TapControl(dialog_, kFindMatchCaseId);
  TapControl(dialog_, kFindUpId);
  TapControl(dialog_, IDOK);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].flags & (FR_FINDNEXT | FR_DOWN | FR_MATCHCASE | FR_WHOLEWORD), FR_FINDNEXT | FR_MATCHCASE | FR_WHOLEWORD);
  TapControl(dialog_, IDCANCEL);
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_TRUE(reports_[1].flags & FR_DIALOGTERM);
}

TEST_F(FindDialogTest, NothingIsReportedForAnEmptyTextAndBadRecordsAreRefused) {
  text_[0] = 0;
  dialog_ = FindText(&fr_);
  ASSERT_NE(dialog_, nullptr);
  PumpMessages();
  TapControl(dialog_, IDOK);
  EXPECT_TRUE(reports_.empty());
  DestroyWindow(dialog_);

  FINDREPLACE bad = fr_;
  bad.hwndOwner = nullptr;
  EXPECT_EQ(FindText(&bad), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  bad = fr_;
  bad.wFindWhatLen = 0;
  EXPECT_EQ(FindText(&bad), nullptr);
}

}  // namespace
