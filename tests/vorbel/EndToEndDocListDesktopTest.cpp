// The real program's document list on a desktop (a private X server, the
// SDL2 host), used by taps as a person uses it: started with two data files
// and no default, the first list it shows carries the Tools menu, whose About
// opens in front of it, and so does the list of the first File > Open, which
// takes the keys again once the box is closed.
#include "platform/system/Path.h"
#include "tests/support/Picture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndDesktopSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

using namespace vorbel::test;
namespace fs = std::filesystem;

namespace {

// Where a person taps, on the 480 x 640 device screen the pictures show.
constexpr POINT kListToolsMenu{38, 612};   // the list's bar
constexpr POINT kListAboutItem{130, 566};  // Tools: About Quendrix...
constexpr POINT kListHomeRow{100, 65};     // "Home", the first of the two files
constexpr POINT kAboutOk{442, 25};         // "ok" in the About box's title
constexpr POINT kOutlineFileMenu{30, 612};
constexpr POINT kFileOpenItem{77, 243};    // File: Open...

class EndToEndDocListDesktopTest : public DesktopProgramTest {
 protected:
  // Two data files of the documents folder, last changed at a fixed moment
  // so that the list's dates stay as the pictures show them.
  void MakeTwoDataFiles() {
    using namespace std::chrono;
    const sys_seconds noon{sys_days{year{2026} / December / 13} + hours{12}};
    const auto written = time_point_cast<fs::file_time_type::duration>(file_clock::from_sys(noon));
    for (const char* name : {"Work.vbd", "Home.vbd"}) {
      MakeDataFile(PlatformPath(DocumentsDir() / name), 2);
      fs::last_write_time(DocumentsDir() / name, written);
    }
  }
  // Tools, then About: the About box in front of the list, closed by its ok,
  // and the list as it was.
  void ExpectAboutInFrontOfTheList(const DesktopPicture& list) {
    const DesktopPicture menu = TapAndWait(kListToolsMenu, list);
    ASSERT_FALSE(menu.empty());
    const DesktopPicture about = TapAndWait(kListAboutItem, menu);
    EXPECT_TRUE(MatchesPicture(about, "vorbel/desktop_about_480x640.png")) << "no About box in front";
    EXPECT_TRUE(TapAndWait(kAboutOk, about) == list) << "not the list again";
  }
};

}  // namespace

TEST_F(EndToEndDocListDesktopTest, TheFirstListAndTheFirstFileOpenHaveToolsWhoseAboutOpensInFront) {
  SKIP_WITHOUT_DISPLAY();
  MakeTwoDataFiles();
  ASSERT_FALSE(HasFatalFailure());
  CVorbelProcess program;
  ASSERT_TRUE(StartShownOnDesktop(program, display_.name(), u""));
  program.WaitForNotifyWindow(kStartTimeoutMs);
  const DesktopPicture start = WaitForSteadyDesktop(display_.name(), kStartTimeoutMs);
  ASSERT_FALSE(start.empty());
  EXPECT_TRUE(MatchesPicture(start, "vorbel/desktop_doclist_start_480x640.png")) << "no Tools on the first list";
  ExpectAboutInFrontOfTheList(start);

  // A file chosen; then the first File > Open shows the list again.
  const DesktopPicture outline = TapAndWait(kListHomeRow, start);
  ASSERT_FALSE(outline.empty());
  const DesktopPicture fileMenu = TapAndWait(kOutlineFileMenu, outline);
  const DesktopPicture open = TapAndWait(kFileOpenItem, fileMenu);
  ASSERT_FALSE(open.empty());
  EXPECT_TRUE(MatchesPicture(open, "vorbel/desktop_doclist_open_480x640.png")) << "no Tools on File > Open's list";
  ExpectAboutInFrontOfTheList(open);

  // The keys reach the list again: Escape leaves it for the open file.
  ASSERT_TRUE(TypeOnDesktop(display_.name(), "", {"Escape"}));
  EXPECT_TRUE(WaitForSteadyDesktopOtherThan(display_.name(), open, kStartTimeoutMs) == outline)
      << "Escape did not lead back to the open file";
  EXPECT_EQ(CloseByDesktop(program), 0u);
}
