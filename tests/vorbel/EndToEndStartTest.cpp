// The real program started as a person starts it, headless: with a data file
// named on the command line (good, damaged, empty, read-only), with a task to
// complete, stopped by signals while it asks something, and killed while it
// makes its first data file.
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "platform/base/Utf.h"
#include "platform/gui/DialogBox.h"
#include "platform/gui/Message.h"
#include "platform/gui/WindowClass.h"
#include "platform/system/Path.h"
#include "storage/DataProvider.h"
#include "storage/SQLiteDataProvider.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vorbel/DataFileReads.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndTestSupport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>

using namespace vorbel::test;
namespace fs = std::filesystem;

namespace {

constexpr const char16_t* kFrameTitle = u"Quendrix";

// Presses a button of a message box of the program, as a tap would.
void Press(HWND box, int button) { PostMessage(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0); }

// Ends the program through its main window and returns its exit code. The
// frame shows while the program still starts, and a close asked for then is
// not taken, so it is asked again until the program ends, as a person would.
DWORD CloseProgram(CVorbelProcess& program) {
  if (program.WaitForTopWindow(nullptr, kFrameTitle, kStartTimeoutMs) == nullptr) return STILL_ACTIVE;
  for (int tries = 0; tries < kStartTimeoutMs / 500 && program.IsRunning(); ++tries) {
    // The frame, and the document list that carries the program's name too.
    for (HWND window : program.TopWindows(nullptr, kFrameTitle)) PostMessage(window, WM_CLOSE, 0, 0);
    program.WaitForExit(500);
  }
  if (program.IsRunning()) {
    for (HWND window : program.TopWindows(nullptr, nullptr)) {
      TCHAR cls[260] = {}, text[260] = {};
      GetClassName(window, cls, 260);
      GetWindowText(window, text, 260);
      ADD_FAILURE() << "still open: " << platform::Utf16ToUtf8(cls) << " \"" << platform::Utf16ToUtf8(text) << "\"";
    }
  }
  return program.WaitForExit(0);
}

struct BadFile {
  const char* name;
  const char16_t* caption;  // of the message that names the fault
  bool report;              // the support report follows it
};

class EndToEndBadFileTest : public ::testing::TestWithParam<BadFile> {};

}  // namespace

// A file that cannot be opened is reported before the main window exists;
// the message can be answered, after which the program opens its own file.
TEST_P(EndToEndBadFileTest, TheMessageIsAnsweredAndTheProgramGoesOn) {
  // Outside the documents folder, whose files the program offers itself.
  fs::create_directories(TempDir() / "files");
  const fs::path file = TempDir() / "files" / GetParam().name;
  const std::string kind = fs::path(GetParam().name).stem().string();
  sqlite3* holder = nullptr;
  if (kind == "Empty") {
    WriteBytes(file, "");
  } else if (kind == "Truncated") {
    MakeDataFile(PlatformPath(file), 3);
    const std::string whole = ReadBytes(file);
    WriteBytes(file, whole.substr(0, 3000));
  } else if (kind == "Tableless") {
    ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
    sqlite3_exec(holder, "create table Other (a)", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    holder = nullptr;
  } else {
    MakeDataFile(PlatformPath(file), 3);
  }
  const std::string before = ReadBytes(file);
  if (kind == "Locked") {
    // This process holds the file alone for the whole start. Taken after the
    // read above: closing any descriptor of the file drops a process's locks.
    ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder,
                           "pragma locking_mode = exclusive; begin exclusive; "
                           "update VorbelSys set PropValue = PropValue",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(holder);
  }

  CVorbelProcess program;
  ASSERT_TRUE(program.Start(Quoted(PlatformPath(file))));
  HWND box = program.WaitForTopWindow(kBoxClass, GetParam().caption, kStartTimeoutMs);
  ASSERT_NE(box, nullptr) << "no message about " << GetParam().name;
  Press(box, IDOK);
  if (GetParam().report) {
    // A damaged file is followed by the support report.
    HWND report = program.WaitForTopWindow(u"#32770", u"Info", kStartTimeoutMs);
    ASSERT_NE(report, nullptr) << "no support report";
    Press(report, IDOK);
  }
  EXPECT_EQ(CloseProgram(program), 0u);
  if (holder != nullptr) {
    sqlite3_exec(holder, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
  }
  EXPECT_EQ(ReadBytes(file), before) << "the bad file is left as it was";
  EXPECT_EQ(FileTaskCaptions(PlatformPath(DocumentsDir() / "Vorbel.vbd")).size(), 1u)
      << "the program went on with its own data file";
}

INSTANTIATE_TEST_SUITE_P(Files, EndToEndBadFileTest,
                         ::testing::Values(BadFile{"Empty.vbd", u"Invalid file format", false},
                                           BadFile{"Truncated.vbd", u"Error opening datafile", true},
                                           BadFile{"Tableless.vbd", u"Error opening datafile", true},
                                           BadFile{"Locked.vbd", u"Error opening datafile", true}),
                         [](const auto& info) { return fs::path(info.param.name).stem().string(); });

namespace {

// A box of the program other than `seen`, within `timeoutMs`.
HWND WaitForAnotherBox(CVorbelProcess& program, HWND seen, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (program.IsRunning() && std::chrono::steady_clock::now() < end) {
    for (HWND box : program.TopWindows(kBoxClass, nullptr)) {
      if (box != seen) return box;
    }
    Sleep(50);
  }
  return nullptr;
}

}  // namespace

// Another program that keeps the data-file lock (a quick entry left open)
// no longer leaves the start silent for as long as it keeps it: after a few
// seconds the person is asked, may wait on, and gets the file once the other
// program lets go; or leaves it, and the program goes on with its own file
// without a second message about it.
TEST(EndToEndLockedFileTest, APersonIsAskedPromptlyAndMayWaitOnOrLeaveTheFile) {
  fs::create_directories(TempDir() / "files");
  const fs::path file = TempDir() / "files" / "Kept.vbd";
  MakeDataFile(PlatformPath(file), 3);
  for (const bool waitOn : {true, false}) {
    SCOPED_TRACE(waitOn ? "waits on" : "leaves it");
    // This test's process is the other program.
    HANDLE lock = nullptr;
    ASSERT_TRUE(CDataProvider::TryAcquireLock(1, PlatformPath(file).c_str(), &lock));
    CVorbelProcess program;
    ASSERT_TRUE(program.Start(Quoted(PlatformPath(file))));
    HWND asked = program.WaitForTopWindow(kBoxClass, u"Error opening datafile", kStartTimeoutMs);
    ASSERT_NE(asked, nullptr) << "no question while the lock is kept";
    if (waitOn) {
      Press(asked, IDRETRY);
      HWND again = WaitForAnotherBox(program, asked, kStartTimeoutMs);
      ASSERT_NE(again, nullptr) << "asked once only while the lock is still kept";
      CDataProvider::ReleaseLock(lock);
      lock = nullptr;
      Press(again, IDRETRY);
      EXPECT_EQ(CloseProgram(program), 0u);
      EXPECT_EQ(LastUsedDataFile(), PlatformPath(file)) << "the file opened once it was free";
      EXPECT_TRUE(program.TopWindows(kBoxClass, nullptr).empty());
    } else {
      Press(asked, IDCANCEL);
      // A message about the left file would wait for its answer before the
      // program made its own file.
      const fs::path own = DocumentsDir() / "Vorbel.vbd";
      EXPECT_TRUE(WaitUntil("the program's own file", [&] { return fs::exists(own) || !program.IsRunning(); },
                            kProgramPace));
      EXPECT_TRUE(fs::exists(own)) << "a second message about the left file, or no file of its own";
      EXPECT_TRUE(program.TopWindows(kBoxClass, nullptr).empty());
      EXPECT_EQ(CloseProgram(program), 0u);
      CDataProvider::ReleaseLock(lock);
      EXPECT_EQ(FileTaskCaptions(PlatformPath(DocumentsDir() / "Vorbel.vbd")).size(), 1u)
          << "the program went on with its own data file";
    }
  }
}

// SIGTERM and SIGINT end the program in order also while a message waits
// for its answer before there is a main window.
TEST(EndToEndSignalTest, ASignalEndsTheProgramWhileItsFirstMessageWaits) {
  const fs::path file = DocumentsDir() / "Empty.vbd";
  WriteBytes(file, "");
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    CVorbelProcess program;
    ASSERT_TRUE(program.Start(Quoted(PlatformPath(file))));
    ASSERT_NE(program.WaitForTopWindow(kBoxClass, u"Invalid file format", kStartTimeoutMs), nullptr);
    kill(static_cast<pid_t>(program.Id()), signal);
    EXPECT_EQ(program.WaitForExit(kStartTimeoutMs), 0u);
  }
}

// A file named on a first start is opened: relative to the folder the start
// ran in, or as the host's absolute path (its leading slash is no switch).
TEST(EndToEndNamedFileTest, AFirstStartOpensTheNamedFileInEitherForm) {
  const fs::path here = TempDir() / "here";
  fs::create_directories(here);
  MakeDataFile(PlatformPath(here / "Relative.vbd"), 2);
  MakeDataFile(PlatformPath(TempDir() / "Absolute.vbd"), 2);
  struct Case {
    std::u16string line;
    fs::path opened;
  };
  const Case cases[] = {
      {u"Relative.vbd", here / "Relative.vbd"},
      {Quoted((TempDir() / "Absolute.vbd").u16string()), TempDir() / "Absolute.vbd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opened.string());
    CVorbelProcess program;
    ASSERT_TRUE(program.Start(c.line, ProgramPath(), PlatformPath(here)));
    EXPECT_EQ(CloseProgram(program), 0u);
    EXPECT_EQ(LastUsedDataFile(), PlatformPath(c.opened));
  }
  EXPECT_FALSE(fs::exists(DocumentsDir() / "Vorbel.vbd")) << "no file of its own was made";
}

namespace {

// Whether the running program has written the task complete; read-only, so
// the program's file is left as it is.
bool TaskIsCompleteInFile(const fs::path& file, int taskId) {
  sqlite3* db = nullptr;
  bool complete = false;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 1000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "select IsComplete from TodoItems where TodoItemID = ?", -1, &statement, nullptr) ==
        SQLITE_OK) {
      sqlite3_bind_int(statement, 1, taskId);
      complete = sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) == 1;
      sqlite3_finalize(statement);
    }
  }
  sqlite3_close(db);
  return complete;
}

}  // namespace

// compltaskid on a first start completes the task once the file is loaded
// and saves it, with the file named or on the file the program opens itself.
TEST(EndToEndNamedFileTest, CompltaskidCompletesTheTaskOnAFirstStart) {
  const fs::path named = DocumentsDir() / "Named.vbd";
  MakeDataFile(PlatformPath(named), 3);
  struct Case {
    std::u16string line;
    std::vector<LONG> complete;  // afterwards
  };
  const Case cases[] = {
      {Quoted(PlatformPath(named)) + u" /compltaskid=2", {2}},
      {u"-compltaskid=3", {2, 3}},  // the last used file; the switch alone acts on it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.line));
    CVorbelProcess program;
    ASSERT_TRUE(program.Start(c.line));
    const int taskId = static_cast<int>(c.complete.back());
    // The program may send to windows of ours meanwhile.
    EXPECT_TRUE(PumpUntil("the task complete in the file",
                          [&] { return TaskIsCompleteInFile(named, taskId) || !program.IsRunning(); }, kProgramPace));
    EXPECT_TRUE(TaskIsCompleteInFile(named, taskId)) << "not saved while the program runs";
    EXPECT_EQ(CloseProgram(program), 0u);
    EXPECT_EQ(CompleteTaskIds(PlatformPath(named)), c.complete);
  }
}

// A read-only data file opens with a notice and nothing is made beside it.
TEST(EndToEndNamedFileTest, AReadOnlyFileOpensWithANoticeAndNothingBesideIt) {
  const fs::path folder = TempDir() / "shared";
  fs::create_directories(folder);
  const fs::path file = folder / "Shared.vbd";
  MakeDataFile(PlatformPath(file), 2);
  fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const std::string before = ReadBytes(file);
  CVorbelProcess program;
  ASSERT_TRUE(program.Start(Quoted(PlatformPath(file))));
  HWND notice = program.WaitForTopWindow(kBoxClass, nullptr, kStartTimeoutMs);
  ASSERT_NE(notice, nullptr) << "no notice";
  auto beside = [&] {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) count += entry.path().filename() != "Shared.vbd";
    return count;
  };
  EXPECT_EQ(beside(), 0);
  Press(notice, IDOK);
  ASSERT_NE(program.WaitForTopWindow(nullptr, kFrameTitle, kStartTimeoutMs), nullptr);
  EXPECT_EQ(beside(), 0) << "while it is open";
  EXPECT_EQ(CloseProgram(program), 0u);
  EXPECT_EQ(beside(), 0) << "after the end";
  EXPECT_EQ(ReadBytes(file), before);
}

// A first start killed while it makes its data file leaves either no data
// file or a whole one, and the next start comes up with one task.
TEST(EndToEndKilledStartTest, AKilledFirstStartLeavesNoHalfMadeDataFile) {
  const fs::path file = DocumentsDir() / "Vorbel.vbd";
  {
    CVorbelProcess program;
    ASSERT_TRUE(program.Start(u""));
    // Killed the moment anything appears in the documents folder.
    bool killed = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (!killed && program.IsRunning() && std::chrono::steady_clock::now() < end) {
      if (!fs::is_empty(DocumentsDir())) {
        kill(static_cast<pid_t>(program.Id()), SIGKILL);
        killed = true;
      }
    }
    ASSERT_TRUE(killed) << (program.IsRunning() ? "no file made within the start's time-out"
                                                : "the program ended before it made a file");
    program.WaitForExit(kStartTimeoutMs);
  }
  if (fs::exists(file)) {
    EXPECT_EQ(FileTaskCaptions(PlatformPath(file)).size(), 1u) << "a whole file";
  }
  CVorbelProcess again;
  ASSERT_TRUE(again.Start(u""));
  EXPECT_EQ(CloseProgram(again), 0u);
  EXPECT_EQ(FileTaskCaptions(PlatformPath(file)), std::vector<std::u16string>{u"New Task"});
  for (const auto& entry : fs::directory_iterator(DocumentsDir())) {
    EXPECT_EQ(entry.path().filename().string().find(".creating"), std::string::npos) << "left over";
  }
}
