// The real program on a desktop (a private X server, the SDL2 host) turned
// to landscape while it runs, as a person turns it: Tools > Screen
// Orientation > Landscape, then File > Open... The document list, made when
// the program started, covers the turned screen with its bar; a tap where
// the page would show beside a list of the former width reaches nothing
// behind the list, and Escape leaves the list for the open file.
#include "tests/support/TestEnvironment.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndDesktopSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

using namespace vorbel::test;
namespace fs = std::filesystem;

// Named, not anonymous: the unity build puts this file beside others.
namespace turn_desktop_test {

// Where a person taps: on the 480 x 640 screen the program starts on, then
// on the 640 x 480 screen it turns to.
constexpr POINT kToolsMenu{166, 612};
constexpr POINT kScreenOrientationItem{240, 284};  // Tools: Screen Orientation
constexpr POINT kLandscapeItem{150, 325};          // Landscape (right-handed)
constexpr POINT kTurnedFileMenu{30, 452};
constexpr POINT kTurnedOpenItem{77, 83};  // File: Open...
constexpr POINT kBesideAPortraitList{560, 240};

class EndToEndTurnDesktopTest : public DesktopProgramTest {};

TEST_F(EndToEndTurnDesktopTest, TheDocumentListAfterATurnCoversTheScreenAndKeepsTheTapsAndKeys) {
  SKIP_WITHOUT_DISPLAY();
  const fs::path file = DocumentsDir() / "Work.vbd";
  MakeDataFile(PlatformPath(file), 2);
  // The list shows the file's date as the picture does.
  using namespace std::chrono;
  const sys_seconds noon{sys_days{year{2026} / December / 13} + hours{12}};
  fs::last_write_time(file, time_point_cast<fs::file_time_type::duration>(file_clock::from_sys(noon)));
  CVorbelProcess program;
  ASSERT_TRUE(StartShown(program, PlatformPath(file)));

  Tap(kToolsMenu);
  Tap(kScreenOrientationItem);
  const DesktopPicture outline = Tap(kLandscapeItem);
  ASSERT_EQ(outline.width, 640) << "the screen did not turn";
  ASSERT_EQ(outline.height, 480);
  Tap(kTurnedFileMenu);
  const DesktopPicture list = Tap(kTurnedOpenItem);
  ASSERT_FALSE(list.empty());
  EXPECT_TRUE(Shows("vorbel/desktop_doclist_turned_640x480.png")) << "the list does not cover the turned screen";

  // Nothing behind the list hears the tap; the list keeps the keys.
  ASSERT_TRUE(ClickDesktop(display_.name(), kBesideAPortraitList));
  ASSERT_TRUE(TypeOnDesktop(display_.name(), "", {"Escape"}));
  EXPECT_TRUE(WaitForSteadyDesktopOtherThan(display_.name(), list, kStartTimeoutMs) == outline)
      << "Escape did not lead back to the open file as it was";
  Close(program);
}

}  // namespace turn_desktop_test
