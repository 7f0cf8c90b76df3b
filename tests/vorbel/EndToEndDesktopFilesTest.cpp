// The real program on a desktop (a private X server, the SDL2 host), used by
// taps and keys as a person uses it: File > Save As from the outline's menu,
// a read-only data file (its notice and an edit it refuses, both under the
// product's name, the refusal in words), emoji in captions drawn in colour,
// and a context made on the contexts page offered at once by the to-do
// page's selector.
#include "model/TodoItem.h"
#include "platform/gui/Message.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Path.h"
#include "storage/SQLiteDataProvider.h"
#include "tests/support/Picture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndDesktopSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using namespace vorbel::test;
namespace fs = std::filesystem;

namespace {

// Where a person taps, on the 480 x 640 device screen the pictures show.
constexpr POINT kOutlineFileMenu{30, 612};       // the outline's menu bar
constexpr POINT kSaveAsMenuItem{90, 296};     // File: Save As...
constexpr POINT kSaveDialogOk{295, 557};  // the save dialog's OK button, above its bar
constexpr POINT kFirstRowBox{50, 22};        // the first row's check box
constexpr POINT kToDoTab{140, 565};       // the page tabs
constexpr POINT kContextsTab{240, 565};
constexpr POINT kContextsEditMenu{95, 612};
constexpr POINT kNewContextItem{165, 220};  // Edit: New context
constexpr POINT kContextSelector{240, 523}; // the to-do page's selector, below the list in portrait

// A data file of top-level tasks with these captions.
void MakeCaptionsFile(const std::u16string& path, const std::vector<std::u16string>& captions) {
  CSQLiteDataProvider store;
  ASSERT_EQ(store.CreateDatabase(path.c_str(), u"", u""), S_OK);
  ASSERT_EQ(store.Open(path.c_str(), u"", u"", -1, TRUE), S_OK);
  LONG index = 100;
  for (const std::u16string& caption : captions) {
    CTodoItem item;
    item.SetCaption(caption.c_str());
    item.SetParentItemID(-1);
    item.SetItemIndex(index += 100);
    item.CreateUID();
    LONGLONG version = 0;
    ASSERT_EQ(store.GetNextVersion(&version), S_OK);
    item.SetVer(version);
    ASSERT_EQ(store.SaveTodoItem(&item, TRUE), S_OK);
  }
}

// Pixels of a band of the picture whose colour is far from grey.
int ColourfulPixelCount(const DesktopPicture& shown, const RECT& band) {
  int n = 0;
  const int top = std::max(0, static_cast<int>(band.top)), bottom = std::min(shown.height, static_cast<int>(band.bottom));
  const int left = std::max(0, static_cast<int>(band.left)), right = std::min(shown.width, static_cast<int>(band.right));
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const std::uint32_t c = shown.pixels[static_cast<size_t>(y) * shown.width + x];
      const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      n += std::max({r, g, b}) - std::min({r, g, b}) > 80 ? 1 : 0;
    }
  }
  return n;
}

// Blanks rows [top, bottom) of the picture (text that names this test's folders).
void BlankPictureRows(DesktopPicture& shown, int top, int bottom, int left = 0, int right = -1) {
  if (right < 0) right = shown.width;
  for (int y = top; y < bottom && y < shown.height; ++y)
    for (int x = left; x < right && x < shown.width; ++x) shown.pixels[static_cast<size_t>(y) * shown.width + x] = 0;
}

class EndToEndDesktopFilesTest : public DesktopProgramTest {};

}  // namespace

// File > Save As: the save dialog offers the open file's name in the
// documents folder, its OK makes the copy there, and the program goes on
// in the copy.
TEST_F(EndToEndDesktopFilesTest, SaveAsFromTheFileMenuMakesTheCopyAndGoesOnInIt) {
  SKIP_WITHOUT_DISPLAY();
  fs::create_directories(TempDir() / "files");
  const std::u16string work = PlatformPath(TempDir() / "files" / "Work.vbd");
  MakeCaptionsFile(work, {u"Plan the trip", u"Book the flights"});
  ASSERT_FALSE(HasFatalFailure());
  CVorbelProcess program;
  const DesktopPicture start = StartAndWait(program, work);
  ASSERT_FALSE(start.empty());
  const DesktopPicture menu = TapAndWait(kOutlineFileMenu, start);
  DesktopPicture dialog = TapAndWait(kSaveAsMenuItem, menu);
  ASSERT_FALSE(dialog.empty());
  ASSERT_FALSE(dialog == menu) << "no dialog";
  BlankPictureRows(dialog, 150, 186);  // the folder line names this test's documents folder
  EXPECT_TRUE(MatchesPicture(dialog, "vorbel/desktop_save_as_480x640.png"));

  ASSERT_TRUE(ClickDesktop(display_.name(), kSaveDialogOk));
  const fs::path copy = DocumentsDir() / "Work.vbd";
  ASSERT_TRUE(WaitUntil("the saved copy", [&] { return fs::exists(copy) || !program.IsRunning(); }, kProgramPace));
  ASSERT_TRUE(fs::exists(copy)) << "the program ended without saving the copy";
  ASSERT_FALSE(WaitForSteadyDesktopOtherThan(display_.name(), dialog, kStartTimeoutMs).empty());
  EXPECT_EQ(CloseByDesktop(program), 0u);
  EXPECT_EQ(FileTaskCaptions(PlatformPath(copy)), (std::vector<std::u16string>{u"Plan the trip", u"Book the flights"}));
  EXPECT_EQ(LastUsedDataFile(), PlatformPath(copy)) << "the program went on in the copy";
}

// A read-only data file: its notice carries the product's name; an edit is
// refused in words that say the file is read-only (under the same name), and
// the file stays as it was.
TEST_F(EndToEndDesktopFilesTest, AReadOnlyFileSaysSoInWordsAndKeepsItsData) {
  SKIP_WITHOUT_DISPLAY();
  fs::create_directories(TempDir() / "files");
  const fs::path host = TempDir() / "files" / "Locked.vbd";
  const std::u16string locked = PlatformPath(host);
  MakeCaptionsFile(locked, {u"Pay the rent", u"Call the bank"});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(SetFileAttributes(locked.c_str(), FILE_ATTRIBUTE_READONLY));
  const std::string before = ReadBytes(host);

  CVorbelProcess program;
  DesktopPicture notice = StartAndWait(program, locked);
  ASSERT_TRUE(HasCaption(notice)) << "no notice on the desktop";
  // Its text names this test's folder, and its size goes with that.
  EXPECT_TRUE(MatchesPicture(BoxWithoutText(notice), "vorbel/desktop_read_only_notice_480x640.png"));
  const DesktopPicture outline = TapBoxButton(notice);
  ASSERT_FALSE(HasCaption(outline));
  const DesktopPicture refused = TapAndWait(kFirstRowBox, outline);
  ASSERT_TRUE(HasCaption(refused)) << "the edit was not refused";
  EXPECT_TRUE(MatchesPicture(refused, "vorbel/desktop_read_only_edit_480x640.png"));
  const DesktopPicture after = TapBoxButton(refused);
  EXPECT_FALSE(HasCaption(after));
  EXPECT_EQ(CloseByDesktop(program), 0u);
  EXPECT_EQ(ReadBytes(host), before);
  SetFileAttributes(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Emoji in a caption are drawn as their pictures, in colour, beside plain
// text and accents.
TEST_F(EndToEndDesktopFilesTest, EmojiInCaptionsAreDrawnInColour) {
  SKIP_WITHOUT_DISPLAY();
  fs::create_directories(TempDir() / "files");
  const std::u16string file = PlatformPath(TempDir() / "files" / "Emoji.vbd");
  MakeCaptionsFile(file, {u"Pay the bills", u"Pay \U0001F4C5 bills \U0001F600 caf\u00e9", u"Water the plants \U0001F331"});
  ASSERT_FALSE(HasFatalFailure());
  CVorbelProcess program;
  const DesktopPicture shown = StartAndWait(program, file);
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(MatchesPicture(shown, "vorbel/desktop_emoji_480x640.png"));
  // The rows' text, right of the check boxes and left of the stars.
  EXPECT_EQ(ColourfulPixelCount(shown, RECT{66, 6, 430, 38}), 0);
  EXPECT_GT(ColourfulPixelCount(shown, RECT{66, 40, 430, 72}), 100) << "the emoji are not in colour";
  EXPECT_GT(ColourfulPixelCount(shown, RECT{66, 74, 430, 106}), 30) << "the emoji are not in colour";
  EXPECT_EQ(CloseByDesktop(program), 0u);
}

// A context made on the contexts page is in the to-do page's selector as
// soon as that page is shown, without a restart.
TEST_F(EndToEndDesktopFilesTest, AContextMadeOnTheContextsPageIsOfferedByTheToDoPageAtOnce) {
  SKIP_WITHOUT_DISPLAY();
  fs::create_directories(TempDir() / "files");
  const std::u16string file = PlatformPath(TempDir() / "files" / "Contexts.vbd");
  MakeCaptionsFile(file, {u"Fix the bike", u"Paint the door"});
  ASSERT_FALSE(HasFatalFailure());
  CVorbelProcess program;
  const DesktopPicture start = StartAndWait(program, file);
  ASSERT_FALSE(start.empty());
  // The to-do page once, so that its selector is filled before the context exists.
  const DesktopPicture todo = TapAndWait(kToDoTab, start);
  const DesktopPicture contexts = TapAndWait(kContextsTab, todo);
  const DesktopPicture menu = TapAndWait(kContextsEditMenu, contexts);
  const DesktopPicture editing = TapAndWait(kNewContextItem, menu);
  ASSERT_TRUE(TypeOnDesktop(display_.name(), "Garage", {"Return"}));
  const DesktopPicture made = WaitForSteadyDesktopOtherThan(display_.name(), editing, kStartTimeoutMs);
  const DesktopPicture back = TapAndWait(kToDoTab, made);
  const DesktopPicture offered = TapAndWait(kContextSelector, back);
  EXPECT_TRUE(MatchesPicture(offered, "vorbel/desktop_new_context_offered_480x640.png"));
  EXPECT_EQ(CloseByDesktop(program), 0u);
}

// A second start names a bad file while the File menu is open: the menu goes,
// the file's message stands alone on the screen and its OK, tapped, answers
// it; the program goes on with its own file. The line waits in the queue
// while the menu's loop ends, so the program may show without the menu for a
// while before the message comes. The second start says that its line was
// not carried out, without a box of its own: the program said why.
TEST_F(EndToEndDesktopFilesTest, ABadFileHandedOverWhileAMenuIsOpenGetsItsMessageAnsweredByATap) {
  SKIP_WITHOUT_DISPLAY();
  fs::create_directories(TempDir() / "files");
  const std::u16string work = PlatformPath(TempDir() / "files" / "Work.vbd");
  MakeCaptionsFile(work, {u"Plan the trip"});
  const fs::path bad = TempDir() / "files" / "Bad.vbd";
  WriteBytes(bad, std::string(3000, 'x'));
  ASSERT_FALSE(HasFatalFailure());
  CVorbelProcess program;
  const DesktopPicture start = StartAndWait(program, work);
  ASSERT_FALSE(start.empty());
  const DesktopPicture menu = TapAndWait(kOutlineFileMenu, start);
  ASSERT_FALSE(menu == start) << "no File menu";

  CVorbelProcess second;
  ASSERT_TRUE(StartOnDesktop(second, display_.name(), u"\"" + PlatformPath(bad) + u"\""));
  DesktopPicture message = WaitForSteadyDesktopOtherThan(display_.name(), menu, kStartTimeoutMs);
  if (message == start) message = WaitForSteadyDesktopOtherThan(display_.name(), start, kStartTimeoutMs);
  ASSERT_TRUE(HasCaption(message)) << "no message for the bad file";
  EXPECT_TRUE(TapBoxButton(message) == start) << "the tap on OK did not answer the message";
  EXPECT_EQ(second.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_OPEN_FAILED)))
      << second.EndReport();
  EXPECT_EQ(CloseByDesktop(program), 0u);
  EXPECT_EQ(FileTaskCaptions(work), std::vector<std::u16string>{u"Plan the trip"});
}
