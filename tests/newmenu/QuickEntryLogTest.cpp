// The quick entry with its log switched on, as real processes: the launcher
// opens the dialog of a registered copy of the library (its log lies beside
// it), a task is stored, the launcher ends clean and the log holds the whole
// session, from the object's construction to the closing line written as
// the library unloads.
#include "tests/newmenu/QuickEntryTestSupport.h"
#include "tests/support/LogFileLines.h"

#include <cstdlib>

namespace {

using namespace quickentry_test;
using vorbel::test::TempDir;

TEST(QuickEntryLogTest, ALauncherSessionWithTheLogOnEndsCleanAndLogsEveryStep) {
  const std::filesystem::path library = TempDir() / "libVBQNewMenu.so";
  std::filesystem::copy_file(VBQNEWMENU_LIBRARY, library);
  std::string command = std::string(NEWMENU_HOST) + " register '" + library.string() + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::filesystem::path file = TempDir() / "Work.vbd";
  MakeDataFile(file, {u"Garden"});
  Remember(u"LastUsedDataFile", PlatformPathOfHost(file));
  Remember(u"TaskCaption", u"Mow the lawn");
  vorbel::test::SwitchLogOn(u"RTELogEnabled");

  Program launcher;
  ASSERT_TRUE(launcher.Start(RAPIDENTRY_PROGRAM));
  HWND dialog = WaitForWindow(u"New VBQ To-Do Item");
  ASSERT_NE(dialog, nullptr) << "the quick entry dialog did not open";
  PostMessage(dialog, WM_COMMAND, IDOK, 0);  // Close stores the typed task
  EXPECT_EQ(launcher.Wait(30000), 0);

  EXPECT_TRUE(vorbel::test::LogHoldsInOrder(
      library.string() + ".log",
      {"-*- The log has been enabled -*-", "CRapidTaskEntry::CRapidTaskEntry()", "CRapidTaskEntry::FinalConstruct()",
       "CRapidTaskEntry::CreateNewItem(hwndParent: 0x", "ENTER: CRapidTaskEntry::DoCreateNewItem(hwndParent: 0x",
       "Invoking FindWindow()...", "FindWindow() = 0x00000000", "Attaching to the parent window...",
       "Parent window attached", "Creating dialog...", "Going modal...", "CDlgRapidEntry::OnOK()", "OnAddTask()",
       "The file is not open by VBQ, add task.", "OnAddTask() = 0x00000000", "Modal result is 1.",
       "LEAVE: CRapidTaskEntry::DoCreateNewItem() = 0x00000000", "CRapidTaskEntry::CreateNewItem() = 0x00000000",
       "CRapidTaskEntry::FinalRelease()", "CRapidTaskEntry::~CRapidTaskEntry()", "DESTROY: ========== Log "}));
  vorbel::test::RawDb db(file);
  EXPECT_EQ(db.Rows("select Caption from TodoItems order by TodoItemID"),
            (std::vector<std::string>{"Garden", "<Inbox>", "Mow the lawn"}));
}

}  // namespace
