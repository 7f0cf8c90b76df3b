// The real program's first load of a large data file, headless: the main
// window stands while the file loads behind the progress window, the program
// answers throughout, and it ends in order once loaded.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/AppMessages.h"
#include "platform/gui/Message.h"
#include "platform/system/Path.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndTestSupport.h"

using namespace vorbel::test;
namespace fs = std::filesystem;

TEST(EndToEndLargeFileTest, AHundredThousandTasksLoadBehindTheShownFrameAndTheProgramAnswers) {
  fs::create_directories(TempDir() / "files");
  const std::u16string file = PlatformPath(TempDir() / "files" / "Large.vbd");
  MakeLargeDataFile(TempDir() / "files" / "Large.vbd", 100000);
  ASSERT_FALSE(HasFatalFailure());

  CVorbelProcess program;
  ASSERT_TRUE(program.Start(u"\"" + file + u"\""));
  ASSERT_NE(program.WaitForNotifyWindow(kStartTimeoutMs), nullptr);
  // Asked over and over while it loads: every question gets its answer
  // within the time-out, and while the load runs the frame is already shown.
  bool sawLoading = false, frameShownWhileLoading = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(4 * kStartTimeoutMs);
  for (;;) {
    DWORD_PTR loading = 0;
    // A hung program never answers; a busy one may take seconds: with the
    // sanitizers, on a loaded machine, filling the pages with 100,000 rows
    // once the load ends has taken 4 s on half a core.
    ASSERT_TRUE(SendMessageTimeout(program.NotifyWindow(), WM_IS_DATA_LOADED, 0, 0, SMTO_NORMAL, 30000, &loading))
        << "no answer";
    if (loading != 0) {
      sawLoading = true;
      HWND frame = program.MainWindow();
      frameShownWhileLoading =
          frameShownWhileLoading || (frame != nullptr && (GetWindowLong(frame, GWL_STYLE) & WS_VISIBLE) != 0);
    } else if (sawLoading) {
      break;  // loaded
    }
    ASSERT_LT(std::chrono::steady_clock::now(), end) << "still loading";
    Sleep(100);
  }
  EXPECT_TRUE(frameShownWhileLoading) << "a blank screen while the file loads";

  HWND frame = program.MainWindow();
  ASSERT_NE(frame, nullptr);
  PostMessage(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(kStartTimeoutMs), 0u);
  EXPECT_EQ(FileTaskCaptions(file).size(), 100000u) << "the file is left whole";
}
