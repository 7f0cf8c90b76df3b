// The real program on a desktop (a private X server, the SDL2 host): a long
// note on the Notes page of Task Properties and the support report of a
// damaged data file, each scrolled by the scroll bar of its field as a
// person taps it. Each opens at its first line: the up arrow changes nothing
// there; the down arrow and the track scroll, and back up it shows as it
// opened.
#include "model/NoteItem.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "platform/base/Utf.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndDesktopSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace vorbel::test;
namespace fs = std::filesystem;

namespace {

// Where a person taps, on the 480 x 640 device screen.
constexpr POINT kSecondRow{250, 56};         // the second task of the outline
constexpr POINT kTitleOk{442, 25};           // "ok" in the title of a full-screen dialog
constexpr POINT kEditMenu{95, 612};          // the outline's menu bar
constexpr POINT kTaskDetailsItem{160, 585};  // Edit: Task Details
constexpr POINT kNotesTab{306, 563};
// The note field's bar: its arrows, and its track below and above the thumb.
constexpr POINT kNoteUp{462, 128};
constexpr POINT kNoteDown{462, 524};
constexpr POINT kNoteTrackBelow{462, 480};
constexpr POINT kNoteTrackAbove{462, 160};
// The Info dialog's field: its bar's arrows.
constexpr POINT kReportUp{462, 72};
constexpr POINT kReportDown{462, 578};
constexpr int kAnswerTimeoutMs = 15000;

class EndToEndDesktopFieldBarsTest : public DesktopProgramTest {
 protected:
  // A tap that changes nothing on the screen: the screen once it is steady again.
  DesktopPicture TapAndSettle(POINT at) {
    EXPECT_TRUE(ClickDesktop(display_.name(), at));
    return WaitForSteadyDesktop(display_.name(), kAnswerTimeoutMs);
  }
};

// A data file of two tasks, the second with a note of forty lines.
void MakeFileWithLongNote(const std::u16string& path) {
  MakeDataFile(path, 2);
  CSQLiteDataProvider store;
  ASSERT_EQ(store.Open(path.c_str(), u"", u"", -1, FALSE), S_OK);
  CTodoTree tree;
  ASSERT_EQ(store.GetTodoItemList(&tree), S_OK);
  ASSERT_EQ(tree.GetCount(), 2);
  std::u16string text;
  for (int i = 1; i <= 40; ++i) text += u"line " + platform::Utf8ToUtf16(std::to_string(i)) + u"\r\n";
  CNoteItem note;
  note.SetNote(text.c_str());
  ASSERT_EQ(store.SaveNote(&note), S_OK);
  CTodoItem* second = tree.GetAt(1);
  second->SetNoteID(note.GetID());
  ASSERT_EQ(store.SaveTodoItem(second, FALSE), S_OK);
}

}  // namespace

TEST_F(EndToEndDesktopFieldBarsTest, ALongNoteOfTaskDetailsScrollsByItsBar) {
  SKIP_WITHOUT_DISPLAY();
  const std::u16string file = PlatformPath(DocumentsDir() / "Vorbel.vbd");
  MakeFileWithLongNote(file);
  CVorbelProcess program;
  const DesktopPicture start = StartAndWait(program, file);
  ASSERT_FALSE(start.empty());
  const DesktopPicture details = TapAndWait(kTaskDetailsItem, TapAndWait(kEditMenu, TapAndWait(kSecondRow, start)));
  ASSERT_TRUE(HasCaption(details)) << "Task Details is not shown";
  const DesktopPicture notes = TapAndWait(kNotesTab, details);
  EXPECT_TRUE(TapAndSettle(kNoteUp) == notes) << "the note opens at its first line";
  const DesktopPicture down = TapAndWait(kNoteDown, notes);
  ASSERT_FALSE(down.empty()) << "the down arrow scrolled nothing";
  const DesktopPicture paged = TapAndWait(kNoteTrackBelow, down);
  ASSERT_FALSE(paged.empty()) << "the track scrolled nothing";
  const DesktopPicture back = TapAndWait(kNoteTrackAbove, paged);
  EXPECT_TRUE(back == down) << "a page up takes back a page down";
  EXPECT_TRUE(TapAndWait(kNoteUp, back) == notes) << "the up arrow takes back the down arrow";
  EXPECT_EQ(CloseByDesktop(program), 0u);
}

// The report that follows a damaged file, with the database's error among
// its first lines: it opens at its start and scrolls by its bar.
TEST_F(EndToEndDesktopFieldBarsTest, TheSupportReportOpensAtItsStartAndScrollsByItsBar) {
  SKIP_WITHOUT_DISPLAY();
  fs::create_directories(TempDir() / "files");
  const fs::path truncated = TempDir() / "files" / "Truncated.vbd";
  MakeDataFile(PlatformPath(truncated), 3);
  WriteBytes(truncated, ReadBytes(truncated).substr(0, 3000));
  CVorbelProcess program;
  const DesktopPicture message = StartAndWait(program, PlatformPath(truncated));
  ASSERT_TRUE(HasCaption(message)) << "no message on the desktop";
  // Enter answers the box, whatever its size.
  ASSERT_TRUE(TypeOnDesktop(display_.name(), "", {"Return"}));
  const DesktopPicture report = WaitForSteadyDesktopOtherThan(display_.name(), message, kAnswerTimeoutMs);
  ASSERT_TRUE(HasCaption(report)) << "no support report on the desktop";
  EXPECT_TRUE(TapAndSettle(kReportUp) == report) << "the report opens at its first line";
  const DesktopPicture down = TapAndWait(kReportDown, report);
  ASSERT_FALSE(down.empty()) << "the down arrow scrolled nothing";
  EXPECT_TRUE(TapAndWait(kReportUp, down) == report) << "the up arrow takes back the down arrow";
  ASSERT_FALSE(TapAndWait(kTitleOk, report).empty()) << "the report's ok";
  EXPECT_EQ(CloseByDesktop(program), 0u);
}
