// The whole-file commands in the real program: backup, a change, restore
// and the data file info on the offscreen screen, driven through its windows
// from outside; and on a desktop (a private X server, the SDL2 host) an XML
// export, an import into another file and a backup, by taps and typing from
// the menus as a person would. Each is checked in the files it wrote.
#include "platform/gui/DialogCodes.h"
#include "platform/gui/Message.h"
#include "platform/system/Path.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeer.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndDesktopSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

using namespace vorbel::test;
namespace fs = std::filesystem;

namespace {

constexpr UINT kBackup = 32973;
constexpr UINT kRestore = 32974;
constexpr UINT kDatabaseInfo = 32876;

// The program's main window (the frame carries the program's name).
HWND MainWindowOf(CVorbelProcess& program) {
  HWND found = nullptr;
  // The callers say it when none came.
  (void)WaitUntil(
      "the program's main window",
      [&] {
        for (HWND window : program.TopWindows(nullptr, u"Quendrix")) {
          TCHAR cls[260] = {};
          GetClassName(window, cls, 260);
          if (std::u16string(cls).starts_with(u"Afx:")) found = window;
        }
        return found != nullptr || !program.IsRunning();
      },
      kProgramPace);
  return found;
}

// The next message box of the program is pressed with `button`, and goes.
::testing::AssertionResult PressNextBox(CVorbelProcess& program, int button) {
  HWND box = program.WaitForTopWindow(kBoxClass, nullptr, kStartTimeoutMs);
  if (box == nullptr) return ::testing::AssertionFailure() << "no message box within " << kStartTimeoutMs << " ms";
  PostMessage(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
  return WaitUntil("the pressed message box gone", [&] { return !IsWindow(box); }, kProgramPace);
}

// Every task row of a data file, at any level.
int TaskCount(const fs::path& file) {
  sqlite3* db = nullptr;
  int count = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "select count(*) from TodoItems", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
      count = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return count;
}

// A data file of `tasks` tasks and a context in the documents folder.
std::u16string MakeFile(const char* name, int tasks) {
  fs::create_directories(DocumentsDir());
  const std::u16string path = PlatformPath(DocumentsDir() / name);
  MakeDataFile(path, tasks, 1);
  return path;
}

}  // namespace

// Offscreen: backup, a change to the file, restore: the file holds what it
// held at the backup, and the program shows it again (it reloads).
TEST(EndToEndFileCommandsTest, BackupChangeRestoreInTheRunningProgram) {
  const std::u16string file = MakeFile("Work.vbd", 3);
  CVorbelProcess program;
  ASSERT_TRUE(program.Start(Quoted(file)));
  ASSERT_NE(program.WaitForNotifyWindow(kStartTimeoutMs), nullptr);
  HWND main = MainWindowOf(program);
  ASSERT_NE(main, nullptr);

  PostMessage(main, WM_COMMAND, kBackup, 0);
  ASSERT_TRUE(PressNextBox(program, IDOK)) << "the backup's report";
  ASSERT_TRUE(PressNextBox(program, IDOK)) << "the hint on restoring";
  const fs::path backup = DocumentsDir() / "Work.vbbackup";
  ASSERT_TRUE(fs::exists(backup));

  AddTaskToFile(file, u"Made after the backup");
  ASSERT_EQ(FileTaskCaptions(file).size(), 4u);
  PostMessage(main, WM_COMMAND, kRestore, 0);
  ASSERT_TRUE(PressNextBox(program, IDYES)) << "the question";
  ASSERT_TRUE(PressNextBox(program, IDOK)) << "the report";
  EXPECT_EQ(FileTaskCaptions(file), (std::vector<std::u16string>{u"Task 1", u"Task 2", u"Task 3"}));

  // A second backup asks before it replaces the first; No keeps it.
  const auto stamp = fs::last_write_time(backup);
  PostMessage(main, WM_COMMAND, kBackup, 0);
  ASSERT_TRUE(PressNextBox(program, IDNO));
  EXPECT_EQ(fs::last_write_time(backup), stamp);

  // The data file info opens over the program and closes.
  PostMessage(main, WM_COMMAND, kDatabaseInfo, 0);
  HWND info = program.WaitForTopWindow(nullptr, u"Data File Info", kStartTimeoutMs);
  ASSERT_NE(info, nullptr);
  PostMessage(info, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(WaitUntil("the closed information window gone", [&] { return !IsWindow(info); }, kProgramPace));
  EXPECT_TRUE(program.IsRunning());
}

// Offscreen: restore without a backup says so and asks nothing.
TEST(EndToEndFileCommandsTest, RestoreWithoutABackupOnlySaysSo) {
  const std::u16string file = MakeFile("Work.vbd", 2);
  CVorbelProcess program;
  ASSERT_TRUE(program.Start(Quoted(file)));
  ASSERT_NE(program.WaitForNotifyWindow(kStartTimeoutMs), nullptr);
  HWND main = MainWindowOf(program);
  ASSERT_NE(main, nullptr);
  PostMessage(main, WM_COMMAND, kRestore, 0);
  ASSERT_TRUE(PressNextBox(program, IDOK));
  // Commands run in turn: once the next one shows, the restore has ended.
  PostMessage(main, WM_COMMAND, kDatabaseInfo, 0);
  HWND info = program.WaitForTopWindow(nullptr, u"Data File Info", kStartTimeoutMs);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(program.TopWindow(kBoxClass, nullptr), nullptr) << "no question after the notice";
  PostMessage(info, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(FileTaskCaptions(file).size(), 2u);
}

namespace {

class EndToEndDesktopFileCommandsTest : public ::testing::Test {
 protected:
  // Taps a point of the device screen and waits until the program has
  // painted what the tap brought.
  void Tap(int x, int y) {
    ASSERT_TRUE(ClickDesktop(display_.name(), POINT{x, y}));
    WaitForSteadyDesktop(display_.name(), kStartTimeoutMs);
  }
  // Types on the desktop's keyboard ("Return" and other key names with `key`).
  void Type(const std::string& text) { Xdotool({"type", "--delay", "40", text}); }
  void Key(const std::string& key) { Xdotool({"key", key}); }
  void Xdotool(std::vector<std::string> args) {
    ProcessSpec spec;
    spec.argv = {"xdotool"};
    spec.argv.insert(spec.argv.end(), args.begin(), args.end());
    spec.env = {"DISPLAY=" + display_.name()};
    ASSERT_EQ(WaitProcess(StartProcess(spec)), 0);
    WaitForSteadyDesktop(display_.name(), kStartTimeoutMs);
  }

  VirtualDisplay display_;
};

// Where the outline's menus put things on the 480x640 screen.
constexpr POINT kFileMenuBar{30, 613};
constexpr POINT kImportItem{75, 390};
constexpr POINT kExportItem{75, 431};
constexpr POINT kBackupItem{75, 472};

}  // namespace

// Export to XML, then in the program started on another file import the XML
// there and back it up: all from the File menu by taps and typing in the dialogs.
TEST_F(EndToEndDesktopFileCommandsTest, ExportImportAndBackupFromTheFileMenu) {
  if (display_.name().empty()) GTEST_SKIP() << "SKIPPED LOUDLY: Xvfb cannot start here, so the desktop is not tested";
  const std::u16string source = MakeFile("Source.vbd", 3);
  const std::u16string target = MakeFile("Target.vbd", 1);
  CVorbelProcess program;
  ASSERT_TRUE(StartOnDesktop(program, display_.name(), Quoted(source)));
  ASSERT_NE(program.WaitForNotifyWindow(kStartTimeoutMs), nullptr);
  ASSERT_FALSE(WaitForSteadyDesktop(display_.name(), kStartTimeoutMs).empty());

  // File > Export..., the name typed into the save dialog.
  Tap(kFileMenuBar.x, kFileMenuBar.y);
  Tap(kExportItem.x, kExportItem.y);
  Type("Tasks");
  Key("Return");
  const fs::path xml = DocumentsDir() / "Tasks.xml";
  ASSERT_TRUE(WaitUntil("the exported XML file",
                        [&] { return fs::exists(xml) && fs::file_size(xml) > 0; }, kProgramPace));
  const std::string exported = ReadBytes(xml);
  for (const char* caption : {"Task 1", "Task 2", "Task 3", "Context 1"})
    EXPECT_NE(exported.find(caption), std::string::npos) << caption;

  // The program closed and started on the other file: File > Import... the XML.
  HWND main = MainWindowOf(program);
  ASSERT_NE(main, nullptr);
  PostMessage(main, WM_CLOSE, 0, 0);
  ASSERT_NE(program.WaitForExit(kStartTimeoutMs), STILL_ACTIVE);
  CVorbelProcess second;
  ASSERT_TRUE(StartOnDesktop(second, display_.name(), Quoted(target)));
  ASSERT_NE(second.WaitForNotifyWindow(kStartTimeoutMs), nullptr);
  ASSERT_FALSE(WaitForSteadyDesktop(display_.name(), kStartTimeoutMs).empty());
  Tap(kFileMenuBar.x, kFileMenuBar.y);
  Tap(kImportItem.x, kImportItem.y);
  Type("Tasks.xml");
  Key("Return");
  ASSERT_TRUE(WaitUntil("the three imported tasks beside the one",
                        [&] { return TaskCount(DocumentsDir() / "Target.vbd") == 4; },
                        kProgramPace))
      << "the file has " << TaskCount(DocumentsDir() / "Target.vbd");
  EXPECT_EQ(TaskCount(DocumentsDir() / "Source.vbd"), 3);

  // File > Backup: the report and the hint, each closed with Enter.
  Tap(kFileMenuBar.x, kFileMenuBar.y);
  Tap(kBackupItem.x, kBackupItem.y);
  const fs::path backup = DocumentsDir() / "Target.vbbackup";
  ASSERT_TRUE(WaitUntil("the backup file", [&] { return fs::exists(backup); }, kProgramPace));
  Key("Return");
  Key("Return");
  EXPECT_EQ(second.TopWindow(kBoxClass, nullptr), nullptr);
  EXPECT_TRUE(second.IsRunning());
}
