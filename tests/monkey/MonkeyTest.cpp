// The random person's own parts, without the program: a seed gives the same
// steps again (which is what a replay rests on), every step reads back from
// its log line, the taps aim at what the screen shows (a menu that opened, a
// message box's button, a dialog's "ok"), sanitizer reports are read and
// matched against the known faults, and the data file it starts on holds
// what it should.
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "model/PlaceItems.h"
#include "platform/system/Path.h"
#include "storage/SQLiteDataProvider.h"
#include "tests/monkey/MonkeyFixture.h"
#include "tests/monkey/MonkeyPlan.h"
#include "tests/monkey/MonkeyReport.h"
#include "tests/monkey/MonkeyScreen.h"
#include "tests/support/TestEnvironment.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vorbel::monkey {
namespace {

// Loads a fixture PNG from MONKEY_FIXTURES_DIR into one 0xRRGGBB value per pixel, row after row
// from the top. A file that does not load fails the test through EXPECT only, so the caller still
// gets a picture back, an empty one, and must be able to take it.
DesktopPicture ReadPicture(const std::string& name) {
  const std::string path = std::string(MONKEY_FIXTURES_DIR) + "/" + name;
  // Cairo returns a surface in an error state, never null, when the file is missing or damaged. So
  // the status is what tells, and the surface is destroyed at the end in either case.
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  DesktopPicture picture;
  if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
    // Drawn again as plain RGB, whatever the file's format.
    picture.width = cairo_image_surface_get_width(png);
    picture.height = cairo_image_surface_get_height(png);
    cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
    cairo_t* cr = cairo_create(rgb);
    cairo_set_source_surface(cr, png, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Cairo wants a flush before the pixels are read directly; without it, drawing still pending
    // might not be in the data.
    cairo_surface_flush(rgb);
    const unsigned char* data = cairo_image_surface_get_data(rgb);
    // The stride is in bytes and may be more than width * 4, so each row's start is reckoned from
    // it, while `pixels` is packed without gaps.
    const int stride = cairo_image_surface_get_stride(rgb);
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
      // RGB24 leaves the top eight bits of each word unused; they are masked off so that equal
      // colours compare equal to each other and to those Plain and Fill write.
      for (int x = 0; x < picture.width; ++x) picture.pixels[static_cast<size_t>(y) * picture.width + x] = row[x] & 0xFFFFFF;
    }
    cairo_surface_destroy(rgb);
  }
  cairo_surface_destroy(png);
  EXPECT_FALSE(picture.empty()) << path;
  return picture;
}

DesktopPicture Plain(int width, int height, std::uint32_t colour) {
  DesktopPicture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(static_cast<size_t>(width) * height, colour);
  return picture;
}

// Right and bottom are exclusive: CRect(30, 100, 150, 290) paints columns 30 to 149 and rows 100
// to 289. Nothing is clipped, so the box must lie within the picture.
void Fill(DesktopPicture& picture, const CRect& box, std::uint32_t colour) {
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) picture.pixels[static_cast<size_t>(y) * picture.width + x] = colour;
  }
}

// PtInRect leaves out the right and bottom edges: for kEditButton, (127, 639) is inside and (128,
// 639) is not.
bool Inside(const CRect& box, POINT p) { return PtInRect(&box, p) != FALSE; }

// Where the Edit menu and its lit button in the bar are in its picture.
const CRect kEditMenu(61, 0, 359, 607);
// Overlaps the menu in rows 588 to 606, as the open menu hangs over the top of the bar. Closed
// paints both boxes in one colour, so the order of the two does not matter.
const CRect kEditButton(62, 588, 128, 640);

// Screens a run shows the plan in turn: the outline with the Edit menu open
// and the same screen before it opened (the menu and its button painted
// over), a message box, a full-screen dialog.
struct Screens {
  // Members are initialised in the order they are declared: `closed` is made from `menu`, the
  // sights copy the pictures, and `sights` copies `opened` and `dialogUp`. Keep each one below
  // what it is made from.
  DesktopPicture menu = ReadPicture("ui/outline_edit_menu_480x640.png");
  DesktopPicture closed = Closed(menu);
  DesktopPicture box = ReadPicture("vorbel/desktop_bad_file_480x640.png");
  DesktopPicture dialog = ReadPicture("ui/task_properties_general_240x320.png");

  // What a run shows at step `i`: the screens come round in turn.
  const Sight& At(int i) const { return sights[i % 4]; }

  // Takes its picture by value, so `menu` itself stays as it was read. The check for an empty
  // picture keeps Fill from writing into a vector without pixels when the fixture did not load.
  static DesktopPicture Closed(DesktopPicture picture) {
    if (picture.empty()) return picture;
    Fill(picture, kEditMenu, 0x808081);
    Fill(picture, kEditButton, 0x808081);
    return picture;
  }
  static Sight Of(const DesktopPicture& before, const DesktopPicture& now, WindowCounts windows) {
    Sight sight;
    sight.before = before;
    sight.now = now;
    sight.windows = windows;
    return sight;
  }
  // The two pictures differ only within kEditMenu and kEditButton, so the menu is what a
  // comparison of them finds.
  const Sight opened = Of(closed, menu, {.menus = 1});
  const Sight boxUp = Of({}, box, {.boxes = 1});
  const Sight dialogUp = Of({}, dialog, {.dialogs = 1});
  const Sight main = Of(closed, closed, {});
  // Sight 1 goes from the closed screen to the menu and sight 2 from the menu to the box, each
  // starting from the screen shown before it. The dialog has no earlier screen. Step 5 is 5 % 4 =
  // 1, the open menu again.
  const Sight sights[4] = {Of(box, closed, {}), opened, Of(menu, box, {.boxes = 1}), dialogUp};
};

// Every call of `steps` makes a new Plan, so nothing carries over and only the seed and the
// screens can decide. A list holds 3 * (1 + 40) = 123 entries; the seeds 42 and 43 need to differ
// in just one of them.
TEST(MonkeyPlanTest, ASeedShownTheSameScreensTakesTheSameStepsAndAnotherSeedOthers) {
  const Screens screens;
  auto steps = [&](std::uint64_t seed) {
    Plan plan(seed, "mixed");
    std::vector<std::string> taken;
    // One plan serves three starts in a row, so the choices must also repeat after a restart, not
    // only from a fresh plan.
    for (int run = 0; run < 3; ++run) {
      const Start start = plan.NextStart();
      taken.push_back(start.size + " " + StartFileName(start.file));
      for (int i = 0; i < 40; ++i) taken.push_back(Describe(plan.Next(screens.At(i))));
    }
    return taken;
  };
  EXPECT_EQ(steps(42), steps(42));
  EXPECT_NE(steps(42), steps(43));
}

// The actions written by hand cover what a plan may seldom choose: a coordinate of 0, no aim, an
// aim with a colon or a comma-free phrase, and typed text with a space and a colon in it. 300
// steps of a plan follow them.
TEST(MonkeyPlanTest, EveryStepReadsBackFromItsLogLine) {
  const Screens screens;
  std::vector<Action> actions{
      {.gesture = Gesture::kTap, .at = {30, 612}, .aim = "bar: File"},
      {.gesture = Gesture::kDoubleTap, .at = {70, 8}, .aim = "row 1 caption"},
      {.gesture = Gesture::kHold, .at = {0, 319}},
      {.gesture = Gesture::kRightClick, .at = {9, 42}, .aim = "row 3 expand box"},
      {.gesture = Gesture::kDrag, .at = {70, 263}, .to = {108, 2}, .aim = "rows"},
      {.gesture = Gesture::kKey, .keys = "BackSpace"},
      {.gesture = Gesture::kType, .keys = "tomorrow 9:00"},
      {.gesture = Gesture::kTerminate, .ends = true},
      {.gesture = Gesture::kClose, .ends = true},
      {.gesture = Gesture::kTap, .at = {240, 586}, .aim = "File: last item", .ends = true},
  };
  Plan plan(7, "240x320");
  for (int i = 0; i < 300; ++i) actions.push_back(plan.Next(screens.At(i)));
  for (size_t i = 0; i < actions.size(); ++i) {
    // The line carries a step number counted from 1, which ParseAction has to pass over.
    const std::string line = "#" + std::to_string(i + 1) + " " + Describe(actions[i]);
    const std::optional<Action> read = ParseAction(line);
    // Must be an ASSERT: the next line dereferences the optional.
    ASSERT_TRUE(read.has_value()) << line;
    EXPECT_EQ(*read, actions[i]) << line;
  }
  // Each is wrong in its own way: nothing at all, no point, half a point, an unknown gesture, no
  // key, a drag without its end, a point where none belongs, a step number that is not a number.
  for (const char* wrong : {"", "tap", "tap 1", "swipe 1,2", "key", "drag 1,2", "terminate 3,4", "#x tap 1,2"}) {
    EXPECT_FALSE(ParseAction(wrong).has_value()) << wrong;
  }
}

// The plan chooses by chance, so how often it aims somewhere has only a lower bound, while where
// such a tap lands is checked for every one. The lower bounds also keep the equalities from
// passing as 0 == 0.
TEST(MonkeyPlanTest, TapsAimAtWhatTheScreenShows) {
  const Screens screens;
  Plan plan(3, "480x640");
  int menuTaps = 0, inMenu = 0, boxAnswers = 0, boxTaps = 0, onOk = 0, dialogTaps = 0, onCaptionOk = 0;
  for (int i = 0; i < 200; ++i) {
    const Action inMenuAction = plan.Next(screens.opened);
    if (inMenuAction.gesture == Gesture::kTap && inMenuAction.aim == "menu item") {
      ++menuTaps;
      inMenu += Inside(kEditMenu, inMenuAction.at);
    }
    const Action answer = plan.Next(screens.boxUp);
    if (answer.aim == "box button") {
      ++boxTaps;
      onOk += Inside(CRect(181, 365, 299, 407), answer.at);
    }
    // One answer counts once, by button or by key, so this is never less than boxTaps.
    boxAnswers += answer.aim == "box button" || answer.keys == "Return" || answer.keys == "Escape";
    const Action inDialog = plan.Next(screens.dialogUp);
    if (inDialog.aim == "caption ok") {
      ++dialogTaps;
      onCaptionOk += Inside(CRect(204, 2, 238, 22), inDialog.at);
    }
  }
  EXPECT_GT(menuTaps, 75) << "an open menu draws most taps";
  EXPECT_EQ(inMenu, menuTaps) << "on its items";
  EXPECT_GT(boxAnswers, 60) << "a message box is often answered";
  EXPECT_GT(boxTaps, 25);
  EXPECT_EQ(onOk, boxTaps) << "by its button";
  EXPECT_GT(dialogTaps, 2);
  EXPECT_EQ(onCaptionOk, dialogTaps) << "a dialog by its caption's ok";
}

// Leaving takes two steps in a row: a tap on File, then one on the last item of the menu it
// opened. The plan has to remember the first, so the very next screen it is shown must be one with
// a menu open.
TEST(MonkeyPlanTest, FileThenItsLastItemLeavesTheProgram) {
  const Screens screens;
  Plan plan(5, "480x640");
  int exits = 0;
  // The limit only ends the loop if the plan never sets out to leave; `exits` is then 0 and the
  // last check fails.
  for (int i = 0; i < 3000 && exits == 0; ++i) {
    const Action action = plan.Next(screens.main);
    if (action.aim != "bar: File, to exit") continue;
    EXPECT_TRUE(Inside(LayoutOf(480, 640).bar, action.at));
    // The File menu opened (here the Edit menu stands for it).
    const Action exit = plan.Next(screens.opened);
    EXPECT_TRUE(exit.ends);
    EXPECT_TRUE(Inside(CRect(kEditMenu.left, 566, kEditMenu.right, 606), exit.at)) << "on the menu's last item";
    ++exits;
  }
  EXPECT_EQ(exits, 1);
}

// The first start is drawn apart from the others because it alone has no file used before it. With
// a fixed seed, the 100 draws after it come out the same in every run, so finding all three sizes
// and all three files does not vary.
TEST(MonkeyPlanTest, StartsPickSizesAndFilesAndKeepAGivenSize) {
  Plan mixed(9, "mixed");
  std::set<std::string> sizes;
  std::set<StartFile> files;
  EXPECT_NE(mixed.NextStart().file, StartFile::kLastUsed) << "nothing was used before the first start";
  for (int i = 0; i < 100; ++i) {
    const Start start = mixed.NextStart();
    sizes.insert(start.size);
    files.insert(start.file);
  }
  EXPECT_EQ(sizes, (std::set<std::string>{"240x320", "320x240", "480x640"}));
  EXPECT_EQ(files.size(), 3u);
  Plan fixed(9, "320x240");
  for (int i = 0; i < 20; ++i) EXPECT_EQ(fixed.NextStart().size, "320x240");
}

// The expected box is the menu's with its edges moved outward to multiples of 4: left 30 to 28,
// right 150 to 152, bottom 290 to 292, while top 100 stays. The caret, 2 by 14 pixels, gets no
// box.
TEST(MonkeyScreenTest, ChangedBoxesFindWhatOpenedAndLeaveOutSpecks) {
  const DesktopPicture before = Plain(240, 320, 0xFFFFFF);
  DesktopPicture after = before;
  Fill(after, CRect(30, 100, 150, 290), 0xD4D0C8);  // a menu
  Fill(after, CRect(200, 10, 202, 24), 0x000000);   // a caret
  const std::vector<CRect> boxes = ChangedBoxes(before, after, 4, 6);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], CRect(28, 100, 152, 292));
  EXPECT_TRUE(ChangedBoxes(before, before, 4, 6).empty());
  EXPECT_TRUE(ChangedBoxes(before, Plain(320, 240, 0xFFFFFF), 4, 6).empty()) << "another size";
}

TEST(MonkeyScreenTest, AMenuEndsAtItsBottomEdgeAboveItsButton) {
  // What changed when each opened: the menu and its button in the bar, lit.
  EXPECT_EQ(MenuBox(ReadPicture("ui/outline_file_menu_480x640.png"), CRect(0, 176, 232, 640)), CRect(0, 176, 232, 588));
  // Only the bottom moves, from the screen's end at 640 to 607. This menu reaches 19 rows into the
  // bar, which starts at 588, so cutting at the bar's top would lose part of it; the File menu
  // above does end there.
  EXPECT_EQ(MenuBox(ReadPicture("ui/outline_edit_menu_480x640.png"), CRect(56, 0, 360, 640)), CRect(56, 0, 360, 607));
}

TEST(MonkeyScreenTest, AMessageBoxHasItsCaptionAndButton) {
  const DesktopPicture box = ReadPicture("vorbel/desktop_bad_file_480x640.png");
  const std::vector<CRect> captions = Captions(box, 80);
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_EQ(captions[0].left, 20);
  EXPECT_EQ(captions[0].right, 460);
  EXPECT_NEAR(captions[0].top, 216, 2);
  const CRect below = BoxBelow(box, captions[0]);
  EXPECT_NEAR(below.bottom, 424, 3);
  const std::vector<CRect> buttons = Buttons(box, below, 40, 20);
  ASSERT_EQ(buttons.size(), 1u);
  // The same rectangle that TapsAimAtWhatTheScreenShows expects the plan's taps in.
  EXPECT_TRUE(Inside(CRect(181, 365, 299, 407), buttons[0].CenterPoint()));
  EXPECT_TRUE(CaptionButton(box, captions[0], 2).IsRectEmpty()) << "a box's caption has no ok";
}

// The numbers passed here are half those for the 480x640 message box, 40 for 80 and 1 for 2, as
// the picture is 240x320.
TEST(MonkeyScreenTest, AFullScreenDialogHasItsOkInTheCaption) {
  const DesktopPicture dialog = ReadPicture("ui/task_properties_general_240x320.png");
  const std::vector<CRect> captions = Captions(dialog, 40);
  ASSERT_FALSE(captions.empty());
  EXPECT_EQ(captions[0].top, 0);
  const CRect ok = CaptionButton(dialog, captions[0], 1);
  ASSERT_FALSE(ok.IsRectEmpty());
  EXPECT_TRUE(Inside(CRect(204, 2, 238, 22), ok.CenterPoint()));
}

// The bar is 640 - 588 = 52 high on the large screen and 320 - 294 = 26 on the small one. On the
// wide screen the tabs end at 214, which is 26 above the bottom, and the body ends where the tabs
// begin.
TEST(MonkeyScreenTest, TheLayoutDoublesOnTheLargeScreen) {
  const ScreenLayout large = LayoutOf(480, 640), small = LayoutOf(240, 320), wide = LayoutOf(320, 240);
  EXPECT_EQ(large.bar, CRect(0, 588, 480, 640));
  EXPECT_EQ(large.row, 34);
  EXPECT_EQ(small.bar, CRect(0, 294, 240, 320));
  EXPECT_EQ(wide.tabs, CRect(0, 193, 320, 214));
  EXPECT_EQ(wide.body, CRect(0, 0, 320, 193));
}

// A report as AddressSanitizer writes it, shortened.
constexpr const char* kUseAfterFree = R"(some earlier line
=================================================================
==4711==ERROR: AddressSanitizer: heap-use-after-free on address 0x6030001 at pc 0x55 bp 0x7f sp 0x7f
READ of size 4 at 0x6030001 thread T0
    #0 0x55d1 in CDlgPageOutline::GetSelectionKey() const /src/ui/pages/DlgPageOutline.cpp:812:10
    #1 0x55d2 in CDlgPageOutline::RebindOutline() /src/ui/pages/DlgPageOutline.cpp:300:3
    #2 0x55d3 in CDlgPageOutline::OnSetFocus(CWnd*) /src/ui/pages/DlgPageOutline.cpp:120:3
    #3 0x55d4  (/lib/x86_64-linux-gnu/libc.so.6+0x271c9)
    #4 0x55d5 in _start (/build/bin/vorbel+0x1234)

0x6030001 is located 8 bytes inside of 200-byte region
freed by thread T0 here:
    #0 0x55e1 in operator delete(void*) (/build/bin/vorbel+0x99)
    #1 0x55e2 in CUndoActionPaste::Undo() /src/model/UndoActionPaste.cpp:40:5

SUMMARY: AddressSanitizer: heap-use-after-free /src/ui/pages/DlgPageOutline.cpp:812:10 in GetSelectionKey
==4711==ABORTING
)";

// A report as UndefinedBehaviorSanitizer writes it with its stack.
constexpr const char* kMemberCall =
    "/src/ui/pages/DlgPage.cpp:88:3: runtime error: member call on address 0x1 which does not point to an object "
    "of type 'CWnd'\n    #0 0x1 in CDlgPage::CloseFindDialog() /src/ui/pages/DlgPage.cpp:88:3\n"
    "    #1 0x2 in CDlgPage::OnDestroy() /src/ui/pages/DlgPage.cpp:60:3\n"
    "SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior /src/ui/pages/DlgPage.cpp:88:3\n";
constexpr const char* kMemberCallKind = "member call on address 0x1 which does not point to an object of type 'CWnd'";

// Frames that say nothing of the program's own code are expected to be left out: one without a
// function name, `_start`, and `operator new`. The late end has a kind but no stack, and a log
// without a report gives an empty kind.
TEST(MonkeyReportTest, ReportsAreReadWithTheirFirstStack) {
  struct Case {
    std::string log;
    const char* kind;
    std::vector<std::string> frames;
  };
  const std::vector<std::string> memberCallFrames{"CDlgPage::CloseFindDialog()", "CDlgPage::OnDestroy()"};
  const Case cases[] = {
      {kUseAfterFree, "heap-use-after-free",
       {"CDlgPageOutline::GetSelectionKey() const", "CDlgPageOutline::RebindOutline()",
        "CDlgPageOutline::OnSetFocus(CWnd*)"}},
      {kMemberCall, kMemberCallKind, memberCallFrames},
      // The program goes on past a runtime error and may meet a memory error
      // after it: the first report is the fault.
      {std::string(kMemberCall) + kUseAfterFree, kMemberCallKind, memberCallFrames},
      {"==9==ERROR: LeakSanitizer: detected memory leaks\n\nDirect leak of 40 byte(s) in 1 object(s) allocated from:\n"
       "    #0 0x1 in operator new(unsigned long) (/build/bin/vorbel+0x1)\n"
       "    #1 0x2 in CTodoItem::Clone() const /src/model/TodoItem.cpp:90:10\n"
       "SUMMARY: AddressSanitizer: 40 byte(s) leaked in 1 allocation(s).\n",
       "detected memory leaks", {"CTodoItem::Clone() const"}},
      {"vorbel: still running 20 s after being asked to end; ending now.\n", "late end", {}},
      {"vorbel: a warning of its own\nanother line\n", "", {}},
  };
  for (const Case& c : cases) {
    const FaultReport report = FindFault(c.log);
    EXPECT_EQ(report.kind, c.kind) << c.log;
    EXPECT_EQ(report.frames, c.frames) << c.log;
  }
  const FaultReport report = FindFault(kUseAfterFree);
  EXPECT_TRUE(report.headline.starts_with("==4711==ERROR: AddressSanitizer: heap-use-after-free"));
  // `frames` stops at the end of the first stack, `allFrames` goes on through the later ones.
  EXPECT_EQ(report.allFrames.back(), "CUndoActionPaste::Undo()") << "the freeing stack, too";
  EXPECT_EQ(report.text.find("some earlier line"), std::string::npos);
  EXPECT_NE(report.text.find("SUMMARY:"), std::string::npos);
}

// A fault line is a name, a colon and words; of the five lines here the comment, the blank one and
// the one without a colon are dropped. The words may match in different frames: GetSelectionKey is
// in frame 0 and RebindOutline in frame 1.
TEST(MonkeyReportTest, AKnownFaultMatchesOnlyWithAllItsWordsInTheFirstStack) {
  const std::vector<KnownFault> known = ParseKnownFaults(
      "# a comment\n\n"
      "selection: CDlgPageOutline::GetSelectionKey RebindOutline\n"
      "freeing: CUndoActionPaste::Undo\n"
      "not a fault line\n");
  ASSERT_EQ(known.size(), 2u);
  EXPECT_EQ(MatchKnownFault(FindFault(kUseAfterFree), known), "selection");
  EXPECT_EQ(MatchKnownFault(FindFault(kUseAfterFree), {known[1]}), "") << "the freeing stack is not where it happened";
  EXPECT_EQ(MatchKnownFault(FindFault(kUseAfterFree), ParseKnownFaults("x: GetSelectionKey FillAllTasks")), "");
  // The list the runs use is there and each of its lines reads as a fault; it is empty once all are mended.
  std::ifstream list(MONKEY_KNOWN_FAULTS);
  // Without this stop, a list that cannot be opened would leave `lines` at 0 and could pass for an
  // empty one.
  ASSERT_TRUE(list) << MONKEY_KNOWN_FAULTS;
  size_t lines = 0;
  for (std::string line; std::getline(list, line);) {
    // Blank lines and comments, indented ones too, are not counted. A line that is meant as a
    // fault but does not parse is counted here and missing from the list read, so the sizes
    // differ.
    const size_t first = line.find_first_not_of(" \t");
    lines += first != std::string::npos && line[first] != '#';
  }
  EXPECT_EQ(ReadKnownFaults(MONKEY_KNOWN_FAULTS).size(), lines);
}

// Reads the made file back through CSQLiteDataProvider, so the counts below are of what was
// stored. They must be changed together with MakeTasksFile.
TEST(MonkeyFixtureTest, TheFileWithTasksHoldsATreeWithContextsNotesAndStars) {
  const std::filesystem::path file = test::TempDir() / "Tasks.vbd";
  std::string error;
  ASSERT_TRUE(MakeTasksFile(file, &error)) << error;
  CSQLiteDataProvider store;
  const std::u16string path = platform::PlatformPath(file);
  ASSERT_EQ(store.Open(path.c_str(), u"", u"", -1, TRUE), S_OK);
  CTodoTree tree;
  ASSERT_EQ(store.GetTodoItemList(&tree), S_OK);
  int tasks = 0, deepest = 0, notes = 0, starred = 0, complete = 0, withContext = 0;
  // A std::function, because the lambda calls itself by name. Top-level tasks have depth 0, so a
  // deepest of 3 means four levels.
  std::function<void(CTodoItem*, int)> count = [&](CTodoItem* item, int depth) {
    ++tasks;
    deepest = std::max(deepest, depth);
    notes += item->HasNote();
    starred += item->GetStarred() != FALSE;
    complete += item->GetIsComplete() != FALSE;
    // A task counts once, however many contexts it has.
    withContext += item->GetPlaceCount() > 0;
    for (int i = 0; i < item->GetChildCount(); ++i) count(item->GetChild(i), depth + 1);
  };
  for (int i = 0; i < tree.GetCount(); ++i) count(tree.GetAt(i), 0);
  EXPECT_EQ(tree.GetCount(), 7) << "top-level tasks";
  EXPECT_EQ(tasks, 18);
  EXPECT_EQ(deepest, 3);
  EXPECT_EQ(notes, 4);
  EXPECT_EQ(starred, 4);
  EXPECT_EQ(complete, 3);
  EXPECT_EQ(withContext, 8);
  CPlaceItems places;
  ASSERT_EQ(store.GetPlaceList(&places), S_OK);
  EXPECT_EQ(places.GetCount(), 4);
  // The same store object opens the empty file next, so this one is closed first.
  EXPECT_EQ(store.Close(), S_OK);

  const std::filesystem::path empty = test::TempDir() / "Empty.vbd";
  ASSERT_TRUE(MakeEmptyFile(empty, &error)) << error;
  ASSERT_EQ(store.Open(platform::PlatformPath(empty).c_str(), u"", u"", -1, TRUE), S_OK);
  CTodoTree none;
  ASSERT_EQ(store.GetTodoItemList(&none), S_OK);
  // An empty file must still open and give its list with S_OK; having no tasks is not an error.
  EXPECT_EQ(none.GetCount(), 0);
}

}  // namespace
}  // namespace vorbel::monkey
