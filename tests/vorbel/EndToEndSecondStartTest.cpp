// A second start of the real program finds the first, hands it its command
// line and ends with -1, before it opens anything itself.
#include "app/AppMessages.h"
#include "platform/gui/WindowClass.h"
#include "storage/SQLiteDataProvider.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vorbel/AppTestSupport.h"
#include "tests/vorbel/EndToEndTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vorbel::test;

namespace {

HWND MakeStandInNotifyWindow() { return MakeNotifyClassWindow(&StandInNotifyProc); }

class EndToEndSecondStartTest : public ::testing::Test {
 protected:
  void SetUp() override { g_handOver = HandOverRecord(); }
};

}  // namespace

TEST_F(EndToEndSecondStartTest, SecondStartHandsItsCommandLineToTheFirstAndEnds) {
  CVorbelProcess first;
  ASSERT_TRUE(first.Start(u""));
  ASSERT_NE(first.WaitForWindow(kStartTimeoutMs), nullptr) << "the first start shows no window";

  // Once the program has its own notify window, that one takes the hand-over;
  // a named file would be opened there, so only the empty line is tried.
  HWND standIn = nullptr;
  if (first.WaitForNotifyWindow(kNotifyWindowWaitMs) == nullptr) {
    standIn = MakeStandInNotifyWindow();
    ASSERT_NE(standIn, nullptr);
  }

  {
    CVorbelProcess second;
    ASSERT_TRUE(second.Start(u""));
    EXPECT_EQ(second.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(-1));
  }
  EXPECT_TRUE(first.IsRunning());
  if (standIn != nullptr) {
    PumpMessages();
    EXPECT_EQ(g_handOver.bringToFront, 1);
    EXPECT_TRUE(g_handOver.codes.empty()) << "an empty command line is not handed over";

    const std::u16string line =
        u"\"" + platform::PlatformPath(DocumentsDir() / "Named File.vbd") + u"\" /gototaskid=17";
    CVorbelProcess third;
    ASSERT_TRUE(third.Start(line));
    EXPECT_EQ(third.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(-1));
    PumpMessages();
    EXPECT_EQ(g_handOver.bringToFront, 2);
    ASSERT_EQ(g_handOver.codes.size(), 1u);
    EXPECT_EQ(g_handOver.codes[0], 130u);  // MSG_OPEN_FILE
    EXPECT_EQ(g_handOver.texts[0], line);
    DestroyWindow(standIn);
  }
  // The second starts opened nothing of their own.
  EXPECT_FALSE(std::filesystem::exists(DocumentsDir() / "Named File.vbd"));
  EXPECT_TRUE(first.IsRunning());
}

TEST_F(EndToEndSecondStartTest, ProgramInAnotherFolderIsNotTheSameProgram) {
  // A copy of the program elsewhere has its own single-instance name: it
  // does not hand over, and ends only because a notify window already serves
  // the user's data files.
  const std::filesystem::path copy = TempDir() / "copy" / "vorbel";
  std::filesystem::create_directories(copy.parent_path());
  std::filesystem::copy_file(VORBEL_PROGRAM, copy);
  CVorbelProcess first;
  ASSERT_TRUE(first.Start(u""));
  ASSERT_NE(first.WaitForWindow(kStartTimeoutMs), nullptr);
  HWND standIn = first.WaitForNotifyWindow(kNotifyWindowWaitMs) == nullptr ? MakeStandInNotifyWindow() : nullptr;

  CVorbelProcess other;
  ASSERT_TRUE(other.Start(u"", platform::PlatformPath(copy)));
  EXPECT_EQ(other.WaitForExit(kStartTimeoutMs), 0u);
  EXPECT_EQ(g_handOver.bringToFront, 0);
  EXPECT_TRUE(g_handOver.codes.empty());
  EXPECT_TRUE(first.IsRunning());
  if (standIn != nullptr) DestroyWindow(standIn);
}

TEST_F(EndToEndSecondStartTest, NamedFileOfASecondStartIsOpenedByTheFirst) {
  const std::u16string other = platform::PlatformPath(DocumentsDir() / "Other.vbd");
  {
    CSQLiteDataProvider creator;
    ASSERT_EQ(creator.CreateDatabase(other.c_str(), nullptr, nullptr), S_OK);
  }
  CVorbelProcess first;
  ASSERT_TRUE(first.Start(u""));
  ASSERT_NE(first.WaitForWindow(kStartTimeoutMs), nullptr);
  ASSERT_NE(first.WaitForNotifyWindow(kStartTimeoutMs), nullptr);
  {
    CVorbelProcess second;
    ASSERT_TRUE(second.Start(u"\"" + other + u"\""));
    EXPECT_EQ(second.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(-1));
  }
  // The first closes: the file it had open last is remembered.
  HWND frame = FindWindow(nullptr, u"Quendrix");
  DWORD owner = 0;
  if (frame != nullptr) GetWindowThreadProcessId(frame, &owner);
  ASSERT_EQ(owner, first.Id());
  PostMessage(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.WaitForExit(kStartTimeoutMs), 0u);
  EXPECT_EQ(LastUsedDataFile(), other);
}
