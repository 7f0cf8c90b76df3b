// The real program's outline on a desktop (a private X server, the SDL2
// host), used by taps as a person uses it, over a data file of 50 tasks in
// three levels: the view types from the More menu, zoom in and out, and a
// change undone and redone from the Edit menu, with the file following.
#include "model/TodoItem.h"
#include "platform/system/Path.h"
#include "storage/SQLiteDataProvider.h"
#include "tests/support/Picture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vorbel/DataFileReads.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndDesktopSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

using namespace vorbel::test;
namespace fs = std::filesystem;

namespace {

// Dates in the file lie years back or ahead, so that what each view shows
// does not move with today's date.
const COleDateTime kCreated(2020, 3, 2, 9, 0, 0);
const COleDateTime kLongOverdue(2020, 5, 1, 0, 0, 0);
const COleDateTime kFarAhead(2040, 5, 4, 0, 0, 0);

LONG SaveTask(CSQLiteDataProvider& store, const CString& caption, LONG parent, LONG index, bool project = false,
              bool complete = false, const COleDateTime* due = nullptr) {
  CTodoItem item;
  if (due != nullptr) item.SetDueDateTime(*due);
  item.SetCaption(caption);
  item.SetParentItemID(parent);
  item.SetItemIndex(index);
  item.SetCreatedDate(kCreated);
  item.SetLastModified(kCreated);
  item.SetIsProject(project ? TRUE : FALSE);
  item.SetIsComplete(complete ? TRUE : FALSE);
  item.CreateUID();
  LONGLONG version = 0;
  EXPECT_EQ(store.GetNextVersion(&version), S_OK);
  item.SetVer(version);
  EXPECT_EQ(store.SaveTodoItem(&item, TRUE), S_OK);
  return item.GetID();
}

// Five projects of four tasks, the first two of each with two subtasks, and
// five loose tasks: 50 tasks in three levels, a few of them complete, the
// first project long overdue and the last due years ahead.
void MakeOutlineFile(const std::u16string& path) {
  CSQLiteDataProvider store;
  ASSERT_EQ(store.CreateDatabase(path.c_str(), u"", u""), S_OK);
  ASSERT_EQ(store.Open(path.c_str(), u"", u"", -1, TRUE), S_OK);
  ASSERT_EQ(store.BeginTransaction(), S_OK);
  const char16_t* projects[] = {u"Garden", u"Kitchen", u"Taxes", u"Holiday", u"Website"};
  LONG index = 100;
  for (int p = 0; p < 5; ++p) {
    const COleDateTime* due = p == 0 ? &kLongOverdue : p == 4 ? &kFarAhead : nullptr;
    const LONG project = SaveTask(store, projects[p], -1, index += 100, true, false, due);
    for (int t = 1; t <= 4; ++t) {
      CString caption;
      caption.Format(u"%s step %i", projects[p], t);
      const LONG task = SaveTask(store, caption, project, index += 100, false, t == 4 && p % 2 == 0);
      for (int s = 1; t <= 2 && s <= 2; ++s) {
        CString sub;
        sub.Format(u"%s step %i.%i", projects[p], t, s);
        SaveTask(store, sub, task, index += 100);
      }
    }
  }
  for (int l = 1; l <= 5; ++l) {
    CString caption;
    caption.Format(u"Errand %i", l);
    SaveTask(store, caption, -1, index += 100);
  }
  ASSERT_EQ(store.CommitTransaction(), S_OK);
}

// Whether the task of that caption is complete in the file (-1: no such task).
int IsCompleteInFile(const fs::path& file, const char* caption) {
  const std::vector<std::string> complete =
      ReadColumn(file, "select IsComplete from TodoItems where Caption = ?", caption);
  return complete.empty() ? -1 : std::stoi(complete.front());
}

// The captions of the file's complete tasks.
std::vector<std::string> CompleteInFile(const fs::path& file) {
  return ReadColumn(file, "select Caption from TodoItems where IsComplete <> 0 order by Caption");
}

// Where a person taps on the 480 x 640 device screen.
constexpr POINT kMoreButton{430, 568};
constexpr POINT kEditMenu{95, 612};
constexpr POINT kMoreAll{205, 98};  // items of the More menu
constexpr POINT kMoreGoals{190, 139};
constexpr POINT kMoreProjects{190, 180};
constexpr POINT kMoreOther{190, 221};
constexpr POINT kOtherDueDate{103, 262};  // items of its Other menu
constexpr POINT kOtherCreated{103, 356};
constexpr POINT kEditTaskOperations{185, 250};  // items of the Edit menu
constexpr POINT kEditUndo{125, 491};
constexpr POINT kEditRedo{125, 532};
constexpr POINT kZoomIn{80, 250};  // items of its Task Operations menu
constexpr POINT kZoomOut{80, 291};
constexpr POINT kFirstRow{110, 22};        // the first task's caption
constexpr POINT kErrandCheckBox{50, 192};  // Errand 1's check box
// Done and undone differ only there and in the strike-through: its mark is compared pixel for pixel.
const PictureTolerance kErrandCheckBoxStrict{48, 0.002, {RECT{36, 178, 66, 208}}};

class EndToEndOutlineDesktopTest : public DesktopProgramTest {};

}  // namespace

TEST_F(EndToEndOutlineDesktopTest, ViewsZoomAndUndoRedoFromTheMenus) {
  SKIP_WITHOUT_DISPLAY();
  fs::create_directories(TempDir() / "files");
  const fs::path file = TempDir() / "files" / "Outline.vbd";
  MakeOutlineFile(PlatformPath(file));
  CVorbelProcess program;
  ASSERT_TRUE(StartShown(program, PlatformPath(file)));
  EXPECT_TRUE(Shows("vorbel/e2e_outline_all_480x640.png"));


  // The view types, from the More menu.
  Tap(kMoreButton);
  Tap(kMoreProjects);
  EXPECT_TRUE(Shows("vorbel/e2e_outline_projects_480x640.png"));
  Tap(kMoreButton);
  Tap(kMoreGoals);
  EXPECT_TRUE(Shows("vorbel/e2e_outline_goals_480x640.png"));
  Tap(kMoreButton);
  Tap(kMoreOther);
  Tap(kOtherDueDate);
  EXPECT_TRUE(Shows("vorbel/e2e_outline_due_480x640.png"));
  Tap(kMoreButton);
  Tap(kMoreOther);
  Tap(kOtherCreated);
  EXPECT_TRUE(Shows("vorbel/e2e_outline_created_480x640.png"));
  Tap(kMoreButton);
  Tap(kMoreAll);
  EXPECT_TRUE(Shows("vorbel/e2e_outline_all_480x640.png")) << "back in the view of all tasks";

  // Zoom in on a project and out again, from the Edit menu.
  Tap(kFirstRow);
  EXPECT_TRUE(Shows("vorbel/e2e_outline_selected_480x640.png"));
  Tap(kEditMenu);
  Tap(kEditTaskOperations);
  Tap(kZoomIn);
  EXPECT_TRUE(Shows("vorbel/e2e_outline_zoomed_480x640.png"));
  Tap(kEditMenu);
  Tap(kEditTaskOperations);
  Tap(kZoomOut);
  EXPECT_TRUE(Shows("vorbel/e2e_outline_selected_480x640.png")) << "zoomed out to where it was";

  // A task completed by its check box; undone and redone from the Edit
  // menu, the file following each step.
  Tap(kErrandCheckBox);
  EXPECT_TRUE(WaitUntil("Errand 1 complete in the file", [&] { return IsCompleteInFile(file, "Errand 1") == 1; },
                        kProgramPace));
  EXPECT_TRUE(Shows("vorbel/e2e_outline_done_480x640.png", kErrandCheckBoxStrict));
  Tap(kEditMenu);
  Tap(kEditUndo);
  EXPECT_TRUE(WaitUntil("Errand 1 open again in the file", [&] { return IsCompleteInFile(file, "Errand 1") == 0; },
                        kProgramPace));
  EXPECT_TRUE(Shows("vorbel/e2e_outline_undone_480x640.png", kErrandCheckBoxStrict));
  Tap(kEditMenu);
  Tap(kEditRedo);
  EXPECT_TRUE(WaitUntil("Errand 1 complete again in the file", [&] { return IsCompleteInFile(file, "Errand 1") == 1; },
                        kProgramPace));
  EXPECT_TRUE(Shows("vorbel/e2e_outline_done_480x640.png", kErrandCheckBoxStrict)) << "redone as it was done";

  Close(program);
}

// A file of 30 tasks: the tree's bottom edge cuts "Task 16". Its caption is
// tapped, then its check box twice, every tap where the row showed before
// the first: it is selected and comes up whole under the stylus, then it
// alone is completed and opened again in the file (the list scrolled a few
// rows first, and the box of another task was ticked).
TEST_F(EndToEndOutlineDesktopTest, TapsOnARowCutByTheBottomEdgeActOnThatRow) {
  SKIP_WITHOUT_DISPLAY();
  constexpr POINT kCutCaption{110, 528};  // "Task 16", below the fifteen rows shown whole
  constexpr POINT kCutCheckBox{50, 528};
  fs::create_directories(TempDir() / "files");
  const fs::path file = TempDir() / "files" / "Thirty.vbd";
  MakeDataFile(PlatformPath(file), 30);
  CVorbelProcess program;
  ASSERT_TRUE(StartShown(program, PlatformPath(file)));
  EXPECT_TRUE(Shows("vorbel/e2e_outline_cut_480x640.png"));

  Tap(kCutCaption);
  EXPECT_TRUE(Shows("vorbel/e2e_outline_cut_selected_480x640.png")) << "not Task 16 selected, whole at the bottom";
  Tap(kCutCheckBox);
  EXPECT_TRUE(WaitUntil("Task 16 complete in the file", [&] { return IsCompleteInFile(file, "Task 16") == 1; },
                        kProgramPace));
  EXPECT_EQ(CompleteInFile(file), std::vector<std::string>{"Task 16"});
  Tap(kCutCheckBox);
  EXPECT_TRUE(WaitUntil("Task 16 open again in the file", [&] { return IsCompleteInFile(file, "Task 16") == 0; },
                        kProgramPace));
  EXPECT_EQ(CompleteInFile(file), std::vector<std::string>{});

  Close(program);
}
