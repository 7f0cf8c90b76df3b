// The real program on a desktop (a private X server, the SDL2 host), as a
// person meets it: what its window shows once started, that it uses no
// processor while nothing happens, and that a second start leaves the first
// program's window as it was.
#include "platform/gui/Message.h"
#include "platform/system/Path.h"
#include "tests/support/Picture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndDesktopSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

using namespace vorbel::test;
namespace fs = std::filesystem;

namespace {

class EndToEndDesktopTest : public ::testing::Test {
 protected:
  // A data file of five tasks outside the documents folder.
  std::u16string SmallFile() {
    fs::create_directories(TempDir() / "files");
    const std::u16string path = PlatformPath(TempDir() / "files" / "Tasks.vbd");
    MakeDataFile(path, 5);
    return path;
  }
  // Started on the desktop with the file; its window once it stands still.
  DesktopPicture StartAndWait(CVorbelProcess& program, const std::u16string& file) {
    if (!StartShownOnDesktop(program, display_.name(), Quoted(file))) {
      ADD_FAILURE() << "not started";
      return {};
    }
    if (program.WaitForNotifyWindow(kStartTimeoutMs) == nullptr) {
      ADD_FAILURE() << "no notify window; running: " << program.IsRunning();
      return {};
    }
    return WaitForSteadyDesktop(display_.name(), kStartTimeoutMs);
  }

  VirtualDisplay display_;
};

}  // namespace

// The outline shows the file's tasks with the page's own menu bar from the
// start: before, the page could stay blank, or stand under the frame's bar,
// until a tab was switched.
TEST_F(EndToEndDesktopTest, TheStartShowsTheOutlineWithItsMenuBar) {
  SKIP_WITHOUT_DISPLAY();
  CVorbelProcess program;
  const DesktopPicture shown = StartAndWait(program, SmallFile());
  ASSERT_FALSE(shown.empty()) << "no steady window on the desktop";
  HBITMAP bitmap = shown.ToBitmap();
  EXPECT_TRUE(BitmapMatchesPicture(bitmap, "vorbel/desktop_start_480x640.png"));
  DeleteObject(bitmap);
}

// Nothing to do: the program, its desktop host included, waits for events.
TEST_F(EndToEndDesktopTest, IdleTheProgramUsesNoProcessor) {
  SKIP_WITHOUT_DISPLAY();
  CVorbelProcess program;
  ASSERT_FALSE(StartAndWait(program, SmallFile()).empty());
  // It comes to rest once started: a stretch of two seconds in which it
  // uses at most 2 clock ticks (1%). A host that keeps drawing never does.
  long long used = -1;
  for (int stretch = 0; stretch < 10; ++stretch) {
    const long long before = ProcessCpuTicks(program.Id());
    ASSERT_GE(before, 0);
    Sleep(2000);  // a measurement over time, not a wait for something to happen
    used = ProcessCpuTicks(program.Id()) - before;
    if (used <= 2) break;
  }
  EXPECT_LE(used, 2) << "clock ticks of processor time in the last of 10 idle stretches of 2 s";
}

// A second start hands its command line over and ends without ever showing
// a window of its own over the first program's.
TEST_F(EndToEndDesktopTest, ASecondStartLeavesTheFirstProgramsWindowAsItWas) {
  SKIP_WITHOUT_DISPLAY();
  CVorbelProcess first;
  const DesktopPicture before = StartAndWait(first, SmallFile());
  ASSERT_FALSE(before.empty());
  CVorbelProcess second;
  ASSERT_TRUE(StartOnDesktop(second, display_.name(), u""));
  int most = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  while (second.IsRunning() && std::chrono::steady_clock::now() < end) {
    most = std::max(most, DesktopWindowCount(display_.name()));
    second.WaitForExit(20);
  }
  ASSERT_FALSE(second.IsRunning()) << "the second start still runs " << kStartTimeoutMs / 1000 << " s on";
  EXPECT_EQ(most, 1) << "desktop windows of the program while the second start ran";
  EXPECT_EQ(second.WaitForExit(0), static_cast<DWORD>(-1));  // handed over
  EXPECT_TRUE(WaitForSteadyDesktop(display_.name(), kStartTimeoutMs) == before);
  EXPECT_TRUE(first.IsRunning());
}
