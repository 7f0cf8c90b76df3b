// The real program's lists under the stylus on a desktop (a private X
// server, the SDL2 host), over a file of one task and thirty contexts, more
// than any of its lists shows: two taps on the box of the row a list's
// bottom edge cuts act on that row alone, on the contexts page (the file
// following each tap) and in Task Properties with the input panel up; and
// double taps on the contexts list's scroll bar scroll it and open nothing.
#include "platform/system/Path.h"
#include "tests/support/Picture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeer.h"
#include "tests/vorbel/DataFileReads.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndDesktopSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vorbel::test {
// Named, not anonymous: the desktop tests' sources compile together.
namespace lists_desktop {

namespace fs = std::filesystem;

// "Owner > Included" for every inclusion in the file.
std::vector<std::string> FileInclusions(const fs::path& file) {
  return ReadColumn(file,
                    "select o.Caption || ' > ' || i.Caption from PlaceRelations r "
                    "join Places o on o.PlaceID = r.ParentPlaceID join Places i on i.PlaceID = r.PlaceID order by 1");
}

// The contexts the file links "Task 1" to.
std::vector<std::string> FileTaskContexts(const fs::path& file) {
  return ReadColumn(file,
                    "select p.Caption from TodoItemPlaces l join Places p on p.PlaceID = l.PlaceID "
                    "join TodoItems t on t.TodoItemID = l.TodoItemID where t.Caption = 'Task 1' order by 1");
}

using Texts = std::vector<std::string>;

// Where a person taps on the 480 x 640 device screen. The contexts sort by
// caption: "Context 1", "Context 10" ... "Context 19", "Context 2", ...
constexpr POINT kContextsTab{240, 566};
constexpr POINT kFirstContext{100, 45};          // "Context 1" in the contexts list
constexpr POINT kSecondContext{100, 74};         // the row below it
constexpr POINT kListDownArrow{461, 258};        // the contexts list's scroll bar
constexpr POINT kListTrack{461, 228};            // its track above the arrow
constexpr POINT kCutInclusionBox{23, 525};       // "Context 16", the inclusions' bottom edge cuts it
constexpr POINT kFirstTask{120, 22};             // "Task 1" on the outline
constexpr POINT kPropertiesButton{229, 613};     // on the outline's bar
constexpr POINT kContextsPanelTab{83, 565};      // in Task Properties
constexpr POINT kInputPanelButton{435, 612};
constexpr POINT kCutContextBox{23, 322};         // "Context 15", its top shown above the input panel
constexpr POINT kPropertiesOk{441, 25};

class EndToEndListsDesktopTest : public DesktopProgramTest {
 protected:
  void SetUp() override {
    fs::create_directories(TempDir() / "files");
    file_ = TempDir() / "files" / "Contexts.vbd";
    MakeDataFile(PlatformPath(file_), 1, 30);
  }
  // The program started on the file with its window steady; false when it did not show.
  bool Start() { return StartShown(program_, PlatformPath(file_)); }
  // The contexts page with "Context 1" selected.
  void ShowFirstContext() {
    Tap(kContextsTab);
    Tap(kFirstContext);
  }
  // Two quick clicks at one point: the program sees a double tap.
  void DoubleTap(POINT at) {
    RECT place{};
    ASSERT_TRUE(DesktopWindowPlace(display_.name(), &place));
    ProcessSpec spec;
    spec.argv = {"xdotool", "mousemove", "--sync", std::to_string(place.left + at.x), std::to_string(place.top + at.y),
                 "click", "--repeat", "2", "--delay", "80", "1"};
    spec.env = {"DISPLAY=" + display_.name()};
    ASSERT_EQ(WaitProcess(StartProcess(spec)), 0);
    shown_ = WaitForSteadyDesktopOtherThan(display_.name(), shown_, kStartTimeoutMs);
  }

  fs::path file_;
  CVorbelProcess program_;
};

// The inclusions of "Context 1": the list's bottom edge cuts "Context 16".
// Two taps on its box, both where it showed before the first, include it
// and exclude it again, the file following each tap (the list moved a whole
// row under the stylus, and the second tap included "Context 17" as well).
TEST_F(EndToEndListsDesktopTest, TwoTapsOnTheBoxOfTheInclusionCutByTheBottomEdgeActOnThatRow) {
  SKIP_WITHOUT_DISPLAY();
  ASSERT_TRUE(Start());
  ShowFirstContext();
  EXPECT_TRUE(Shows("vorbel/e2e_lists_inclusions_480x640.png"));

  Tap(kCutInclusionBox);
  EXPECT_TRUE(WaitUntil("Context 16 included in the file",
                        [&] { return FileInclusions(file_) == Texts{"Context 1 > Context 16"}; }, kProgramPace));
  EXPECT_EQ(FileInclusions(file_), Texts{"Context 1 > Context 16"});
  Tap(kCutInclusionBox);
  EXPECT_TRUE(WaitUntil("Context 16 excluded in the file", [&] { return FileInclusions(file_).empty(); },
                        kProgramPace));
  EXPECT_EQ(FileInclusions(file_), Texts{});

  Close(program_);
}

// Task Properties > Contexts with the input panel up: its bottom edge cuts
// "Context 15" below the top of its box. Two taps on its box tick it and
// clear it, the row coming up whole under the stylus; OK then links the task
// to nothing (the list moved a whole row, and the second tap ticked the row
// below).
TEST_F(EndToEndListsDesktopTest, TwoTapsOnTheBoxOfTheHalfShownTaskContextTickAndClearIt) {
  SKIP_WITHOUT_DISPLAY();
  ASSERT_TRUE(Start());
  Tap(kFirstTask);
  Tap(kPropertiesButton);
  Tap(kContextsPanelTab);
  Tap(kInputPanelButton);
  EXPECT_TRUE(Shows("vorbel/e2e_lists_task_contexts_480x640.png"));

  Tap(kCutContextBox);
  EXPECT_TRUE(Shows("vorbel/e2e_lists_task_context_ticked_480x640.png")) << "not Context 15 ticked, whole at the bottom";
  Tap(kCutContextBox);
  EXPECT_TRUE(Shows("vorbel/e2e_lists_task_context_cleared_480x640.png")) << "not Context 15 cleared, all others too";
  Tap(kPropertiesOk);
  EXPECT_EQ(FileTaskContexts(file_), Texts{});

  Close(program_);
}

// "Context 1" selected: two quick taps on the contexts list's down arrow
// scroll it two rows, two on its track two pages, and neither opens Context
// Properties (which the double tap opened for the selected context); a
// double tap on a row opens them for that row.
TEST_F(EndToEndListsDesktopTest, DoubleTapsOnTheContextsScrollBarScrollAndOpenNothing) {
  SKIP_WITHOUT_DISPLAY();
  ASSERT_TRUE(Start());
  ShowFirstContext();

  DoubleTap(kListDownArrow);
  EXPECT_FALSE(HasCaption(shown_)) << "Context Properties opened";
  EXPECT_TRUE(Shows("vorbel/e2e_lists_contexts_scrolled_480x640.png")) << "not two rows down";
  DoubleTap(kListTrack);
  EXPECT_FALSE(HasCaption(shown_)) << "Context Properties opened";
  EXPECT_TRUE(Shows("vorbel/e2e_lists_contexts_paged_480x640.png")) << "not two pages down";

  DoubleTap(kSecondContext);
  EXPECT_TRUE(HasCaption(shown_)) << "a double tap on a row opens its properties";
  Tap(kPropertiesOk);
  EXPECT_FALSE(HasCaption(shown_));

  Close(program_);
}

}  // namespace lists_desktop
}  // namespace vorbel::test
