// The real program (the sanitized build) on a desktop of its own, used as a
// person uses it where an undo frees a task that a page held: a copy pasted
// and undone from the to-do page, then the outline shown; and a new task
// zoomed into and undone. The program goes on, shows what the file holds and
// ends cleanly; a freed task read on the way ends it with a sanitizer report.
#include "platform/system/Path.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vorbel/DataFileReads.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndDesktopSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace vorbel::test;
namespace fs = std::filesystem;

namespace {

// Where a person taps on the 480 x 640 device screen.
constexpr POINT kFirstRow{110, 22};
constexpr POINT kOutlineTab{50, 566};
constexpr POINT kTodoTab{140, 566};
constexpr POINT kEditMenu{95, 612};
constexpr POINT kOutlineNewTask{150, 74};  // items of the outline's Edit menu
constexpr POINT kOutlineTaskOperations{185, 250};
constexpr POINT kOutlineCopyTask{150, 303};
constexpr POINT kOutlinePasteTask{150, 385};
constexpr POINT kOutlineUndo{125, 491};
constexpr POINT kPasteAsSibling{90, 385};  // of its Paste Task menu
constexpr POINT kZoomIn{80, 250};          // of its Task Operations menu
constexpr POINT kTodoUndo{200, 472};       // of the to-do page's Edit menu

class EndToEndTaskReleaseDesktopTest : public DesktopProgramTest {
 protected:
  void SetUp() override {
    fs::create_directories(TempDir() / "files");
    file_ = TempDir() / "files" / "Freed.vbd";
    MakeDataFile(PlatformPath(file_), 1);
  }
  std::vector<std::string> Captions() { return ReadColumn(file_, "select Caption from TodoItems order by TodoItemID"); }

  fs::path file_;
};

}  // namespace

TEST_F(EndToEndTaskReleaseDesktopTest, APasteUndoneOnTheToDoPageThenTheOutlineShown) {
  SKIP_WITHOUT_DISPLAY();
  CVorbelProcess program;
  ASSERT_TRUE(StartShown(program, PlatformPath(file_)));
  Tap(kFirstRow);
  Tap(kEditMenu);
  Tap(kOutlineCopyTask);
  Tap(kEditMenu);
  Tap(kOutlinePasteTask);
  Tap(kPasteAsSibling);
  ASSERT_TRUE(WaitUntil("the copy in the file", [&] { return Captions().size() == 2; }, kProgramPace));
  Tap(kTodoTab);
  Tap(kEditMenu);
  Tap(kTodoUndo);
  ASSERT_TRUE(WaitUntil("the copy gone from the file", [&] { return Captions().size() == 1; }, kProgramPace));
  Tap(kOutlineTab);
  EXPECT_TRUE(program.IsRunning()) << "the outline read the freed copy";
  Close(program);
}

TEST_F(EndToEndTaskReleaseDesktopTest, ANewTaskZoomedIntoAndUndone) {
  SKIP_WITHOUT_DISPLAY();
  CVorbelProcess program;
  ASSERT_TRUE(StartShown(program, PlatformPath(file_)));
  Tap(kEditMenu);
  Tap(kOutlineNewTask);
  ASSERT_TRUE(TypeOnDesktop(display_.name(), "Zoom here", {"Return"}));
  ASSERT_TRUE(WaitUntil("the new task in the file", [&] { return Captions().size() == 2; }, kProgramPace));
  shown_ = WaitForSteadyDesktop(display_.name(), kStartTimeoutMs);
  Tap(kEditMenu);
  Tap(kOutlineTaskOperations);
  Tap(kZoomIn);
  Tap(kEditMenu);
  Tap(kOutlineUndo);
  ASSERT_TRUE(WaitUntil("the new task gone from the file", [&] { return Captions().size() == 1; }, kProgramPace));
  EXPECT_TRUE(program.IsRunning()) << "the outline read the freed zoomed task";
  Tap(kFirstRow);
  Close(program);
}
