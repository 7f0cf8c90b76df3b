#include "platform/base/HResult.h"
#include "platform/gui/controls/MessageBox.h"
#include "tests/platform/ControlTestSupport.h"

#include <fstream>

namespace vorbel::test {
namespace {

class MessageBoxTest : public ControlTest {
 protected:
  void TearDown() override {
    platform::SetDialogAutoAnswer({});
    ControlTest::TearDown();
  }
};

TEST_F(MessageBoxTest, TheHookSeesTheQuestionAndItsAnswerIsReturned) {
  platform::DialogQuestion seen{};
  int buttons = 0;
  platform::SetDialogAutoAnswer([&](const platform::DialogQuestion& q) -> std::optional<platform::DialogAnswer> {
    seen = q;
    for (HWND c = GetWindow(q.window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) buttons += GetDlgCtrlID(c) != 0xFFFF;
    return platform::DialogAnswer{IDNO, {}, 0};
  });
  EXPECT_EQ(MessageBox(parent_, u"Delete the task?", u"Quendrix", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(seen.kind, platform::DialogKind::kMessageBox);
  EXPECT_EQ(seen.text, u"Delete the task?");
  EXPECT_EQ(seen.caption, u"Quendrix");
  EXPECT_EQ(buttons, 3);
  EXPECT_TRUE(IsWindowEnabled(parent_));
}

TEST_F(MessageBoxTest, TappingAButtonOfTheShownBoxAnswersIt) {
  platform::SetDialogAutoAnswer([&](const platform::DialogQuestion& q) -> std::optional<platform::DialogAnswer> {
    HWND ok = GetDlgItem(q.window, IDOK);
    PostMessage(ok, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    PostMessage(ok, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    return std::nullopt;
  });
  platform::SetMessageBoxAppName(u"Quendrix");
  EXPECT_EQ(AfxMessageBox(u"Saved.", MB_OKCANCEL | MB_ICONINFORMATION), IDOK);
}

TEST_F(MessageBoxTest, PlaySoundFailsClearlyForBadFilesAndWithoutADevice) {
  EXPECT_FALSE(PlaySound(u"/nonexistent/alarm.wav", nullptr, SND_FILENAME | SND_ASYNC | SND_NOWAIT));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  std::string junk = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/junk.wav";
  std::ofstream(junk) << "not a wave";
  std::u16string path(junk.begin(), junk.end());
  EXPECT_FALSE(PlaySound(path.c_str(), nullptr, SND_FILENAME));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  EXPECT_TRUE(PlaySound(nullptr, nullptr, 0));  // stopping is always fine
  EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
}

}  // namespace
}  // namespace vorbel::test
