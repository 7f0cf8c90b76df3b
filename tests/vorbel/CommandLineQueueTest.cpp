// The queue of command lines that starts hand to the running program: how a
// line is bound to its file, the order lines are taken in, a line carried
// out once, lines whose start is gone, and a queue file that refuses.
#include "platform/system/Handle.h"
#include "platform/system/Mutex.h"
#include "platform/system/Path.h"
#include "tests/support/TestEnvironment.h"
#include "vorbel/CommandLineQueue.h"
#include "vorbel/NotifyProtocol.h"
#include "vorbel/ProgramMarks.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace vorbel::test;

namespace {

// A mark no process holds.
constexpr LPCTSTR kGoneStart = u"VBQ_PROCESS_1_1";

class CommandLineQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(m_queue.Open(), S_OK); }

  // Adds `line` for this process's start at `began`; its id (0: not queued).
  LONGLONG Add(LPCTSTR line, LONGLONG began = 1, LPCTSTR starter = ProcessMark(), HRESULT expected = S_OK) {
    LONGLONG id = 0;
    EXPECT_EQ(m_queue.Add(line, began, starter, &id), expected) << platform::Utf16ToUtf8(line);
    return id;
  }
  COMMAND_LINE Read(LONGLONG id) {
    COMMAND_LINE line;
    EXPECT_EQ(m_queue.Read(id, &line), S_OK);
    return line;
  }
  // The lines taken from now on, in order, each finished as done.
  std::vector<std::u16string> TakeAll() {
    std::vector<std::u16string> taken;
    COMMAND_LINE line;
    while (m_queue.TakeNext(ProcessMark(), &line) == S_OK) {
      taken.emplace_back(line.strLine.GetString());
      EXPECT_EQ(m_queue.Finish(line.nID, S_OK, u""), S_OK);
    }
    return taken;
  }

  CCommandLineQueue m_queue;
};

std::u16string Absolute(LPCTSTR path) { return platform::AbsolutePlatformPath(path); }

}  // namespace

// A line that names a file acts on it; switches alone on the program's
// served file as it is when they are queued: its file, the first file it
// opens while it starts, or nothing (not queued) while it has none.
TEST_F(CommandLineQueueTest, ALineIsBoundToItsFileWhenItIsQueued) {
  const std::u16string work = Absolute(u"/docs/Work.vbd");
  const std::u16string home = Absolute(u"/docs/Home.vbd");
  struct Case {
    const char* name;
    std::optional<ServedState> served;  // none: no program served yet
    LPCTSTR line;
    HRESULT added;
    std::u16string file;  // the file it is bound to ("" while it waits for the first file)
  } cases[] = {
      {"a named file, over the served one", ServedState::kFile, u"/docs/Home.vbd /compltaskid=3", S_OK, home},
      {"switches alone, the served file", ServedState::kFile, u"/compltaskid=3", S_OK, work},
      {"switches alone, the program starting", ServedState::kStarting, u"-gototaskid=3", S_OK, u""},
      {"switches alone, nothing open", ServedState::kNone, u"/compltaskid=3", OPEN_FILE_E_NOT_TAKEN, u""},
      {"switches alone, no program served yet", std::nullopt, u"/compltaskid=3", S_OK, u""},
      {"a named file, nothing open", ServedState::kNone, u"/docs/Home.vbd", S_OK, home},
      {"nothing asked of a file", ServedState::kFile, u"/unknown=1", S_FALSE, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCommandLineQueue queue;
    ASSERT_EQ(queue.Open(TempDir() / (std::string(c.name) + ".db")), S_OK);
    if (c.served) ASSERT_EQ(queue.SetServed(*c.served, work.c_str()), S_OK);
    LONGLONG id = 0;
    EXPECT_EQ(queue.Add(c.line, 1, ProcessMark(), &id), c.added);
    BOOL waiting = FALSE;
    ASSERT_EQ(queue.HasWaiting(&waiting), S_OK);
    EXPECT_EQ(waiting, c.added == S_OK ? TRUE : FALSE);
    if (c.added != S_OK) continue;
    COMMAND_LINE line;
    ASSERT_EQ(queue.Read(id, &line), S_OK);
    EXPECT_EQ(std::u16string(line.strFile.GetString()), c.file);
    EXPECT_EQ(line.state, LineState::kWaiting);
    EXPECT_EQ(line.strStarter, ProcessMark());
  }
}

// At its orderly end the program leaves its file served for the start that
// runs in its place while lines wait for one; with none waiting, the next
// program is one that starts, and switches alone wait for its choice.
TEST_F(CommandLineQueueTest, AnEndLeavesItsFileServedOnlyWhileLinesWait) {
  ASSERT_EQ(m_queue.SetServed(ServedState::kFile, u"\\docs\\Work.vbd"), S_OK);
  const LONGLONG waiting = Add(u"/compltaskid=1");
  EXPECT_EQ(m_queue.EndServing(), S_FALSE);
  ServedState state = ServedState::kNone;
  CString file;
  ASSERT_EQ(m_queue.GetServed(&state, &file), S_OK);
  EXPECT_EQ(state, ServedState::kFile);
  EXPECT_EQ(file, u"\\docs\\Work.vbd");
  EXPECT_EQ(Add(u"/compltaskid=2"), waiting + 1);
  EXPECT_EQ(Read(waiting + 1).strFile, u"\\docs\\Work.vbd") << "a line queued during the end";

  for (LONGLONG id : {waiting, waiting + 1}) ASSERT_EQ(m_queue.Withdraw(id), S_OK);
  EXPECT_EQ(m_queue.EndServing(), S_OK);
  ASSERT_EQ(m_queue.GetServed(&state, &file), S_OK);
  EXPECT_EQ(state, ServedState::kStarting);
  EXPECT_EQ(Read(Add(u"/compltaskid=3")).strFile, u"") << "bound to a file no program serves";
}

// Switches alone queued while the program starts wait for the first file it
// opens, and hold back the lines after them; when it shows its list with
// nothing open instead, they fail: there is nothing for them to act on.
TEST_F(CommandLineQueueTest, SwitchesQueuedWhileTheProgramStartsWaitForItsFirstFile) {
  ASSERT_EQ(m_queue.SetServed(ServedState::kStarting, nullptr), S_OK);
  const LONGLONG first = Add(u"/compltaskid=4", 10);
  Add(u"/docs/Home.vbd", 20);
  COMMAND_LINE line;
  EXPECT_EQ(m_queue.TakeNext(ProcessMark(), &line), S_FALSE) << "a line went before one that waits for the first file";
  ASSERT_EQ(m_queue.SetServed(ServedState::kFile, u"\\docs\\Work.vbd"), S_OK);
  EXPECT_EQ(Read(first).strFile, u"\\docs\\Work.vbd");
  EXPECT_EQ(TakeAll(), (std::vector<std::u16string>{u"/compltaskid=4", u"/docs/Home.vbd"}));

  ASSERT_EQ(m_queue.SetServed(ServedState::kStarting, nullptr), S_OK);
  const LONGLONG nothing = Add(u"/gototaskid=2", 30);
  ASSERT_EQ(m_queue.SetServed(ServedState::kNone, nullptr), S_OK);
  const COMMAND_LINE failed = Read(nothing);
  EXPECT_EQ(failed.state, LineState::kFailed);
  EXPECT_EQ(failed.hrResult, OPEN_FILE_E_NOT_TAKEN);
  EXPECT_FALSE(failed.strWords.IsEmpty());
}

// Lines are taken in the order their starts began, whatever the order they
// came in; a line whose start is gone is dropped on the way, one that no
// start waits for (queued by the program itself) is taken.
TEST_F(CommandLineQueueTest, LinesAreTakenInTheOrderTheirStartsBegan) {
  ASSERT_EQ(m_queue.SetServed(ServedState::kFile, u"\\docs\\Work.vbd"), S_OK);
  Add(u"/compltaskid=3", 300);
  Add(u"/compltaskid=1", 100);
  const LONGLONG gone = Add(u"/compltaskid=2", 200, kGoneStart);
  Add(u"/compltaskid=4", 400, u"");
  EXPECT_EQ(TakeAll(), (std::vector<std::u16string>{u"/compltaskid=1", u"/compltaskid=3", u"/compltaskid=4"}));
  COMMAND_LINE line;
  EXPECT_EQ(m_queue.Read(gone, &line), S_FALSE) << "the line of a start that is gone was kept";
}

// A line is carried out once: taken, it is no longer waiting; its end is
// told once; one given back untouched waits again; a start takes out only a
// line not begun.
TEST_F(CommandLineQueueTest, ALineIsTakenOnceAndEndsOnce) {
  ASSERT_EQ(m_queue.SetServed(ServedState::kFile, u"\\docs\\Work.vbd"), S_OK);
  const LONGLONG id = Add(u"/compltaskid=7");
  COMMAND_LINE line;
  ASSERT_EQ(m_queue.TakeNext(u"VBQ_PROCESS_9_9", &line), S_OK);
  EXPECT_EQ(line.state, LineState::kCarrying);
  EXPECT_EQ(line.strTaker, u"VBQ_PROCESS_9_9");
  EXPECT_EQ(m_queue.TakeNext(ProcessMark(), &line), S_FALSE) << "a line was taken twice";
  EXPECT_EQ(m_queue.Withdraw(id), S_FALSE) << "a start took out a line begun";

  ASSERT_EQ(m_queue.PutBack(id), S_OK);
  EXPECT_EQ(Read(id).state, LineState::kWaiting);
  EXPECT_EQ(Read(id).strTaker, u"");
  ASSERT_EQ(m_queue.TakeNext(ProcessMark(), &line), S_OK);
  ASSERT_EQ(m_queue.Finish(id, HRESULT_FROM_WIN32(ERROR_NOT_FOUND), u"no task 7"), S_OK);
  ASSERT_EQ(m_queue.Finish(id, S_OK, u""), S_OK);
  const COMMAND_LINE ended = Read(id);
  EXPECT_EQ(ended.state, LineState::kFailed) << "a line's end was told twice";
  EXPECT_EQ(ended.hrResult, HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  EXPECT_EQ(ended.strWords, u"no task 7");

  const LONGLONG waiting = Add(u"/compltaskid=8");
  EXPECT_EQ(m_queue.Withdraw(waiting), S_OK);
  EXPECT_EQ(m_queue.Read(waiting, &line), S_FALSE);
  EXPECT_EQ(m_queue.TakeNext(ProcessMark(), &line), S_FALSE);
}

// A program that takes the role drops the lines no living start waits for
// (of any state, and those no start waited for) and counts the ones that
// still wait; a living start's ended line stays for it to read.
TEST_F(CommandLineQueueTest, AProgramThatTakesTheRoleDropsTheLinesOfStartsThatAreGone) {
  ASSERT_EQ(m_queue.SetServed(ServedState::kFile, u"\\docs\\Work.vbd"), S_OK);
  // A start that is there while its line is carried out, and gone after.
  constexpr LPCTSTR kLeaving = u"VBQ_PROCESS_2_2";
  HANDLE leaving = CreateMutex(nullptr, FALSE, kLeaving);
  const LONGLONG done = Add(u"/compltaskid=1", 1);
  const LONGLONG goneDone = Add(u"/compltaskid=2", 2, kLeaving);
  EXPECT_EQ(TakeAll().size(), 2u);
  CloseHandle(leaving);
  COMMAND_LINE line;
  const LONGLONG waits = Add(u"/compltaskid=3", 3);
  const LONGLONG goneWaits = Add(u"/compltaskid=4", 4, kGoneStart);
  const LONGLONG nobody = Add(u"/compltaskid=5", 5, u"");

  int waiting = -1;
  ASSERT_EQ(m_queue.DropOrphans(&waiting), S_OK);
  EXPECT_EQ(waiting, 1);
  EXPECT_EQ(Read(done).state, LineState::kDone);
  EXPECT_EQ(Read(waits).state, LineState::kWaiting);
  for (const LONGLONG dropped : {goneDone, goneWaits, nobody}) EXPECT_EQ(m_queue.Read(dropped, &line), S_FALSE);
}

// Only the lines that have waited past the bound fail.
TEST_F(CommandLineQueueTest, FailingTheWaitingLinesSparesTheOnesQueuedLater) {
  ASSERT_EQ(m_queue.SetServed(ServedState::kFile, u"\\docs\\Work.vbd"), S_OK);
  const LONGLONG early = Add(u"/compltaskid=1");
  const LONGLONG bound = CCommandLineQueue::Now();
  const LONGLONG late = Add(u"/compltaskid=2");
  ASSERT_EQ(m_queue.FailWaiting(bound, HRESULT_FROM_WIN32(ERROR_TIMEOUT), u"nobody answers"), S_OK);
  EXPECT_EQ(Read(early).state, LineState::kFailed);
  EXPECT_EQ(Read(early).strWords, u"nobody answers");
  EXPECT_EQ(Read(late).state, LineState::kWaiting);
}

// A queue file that cannot be opened, or is no queue at all, says so with
// the engine's code; nothing is queued there, and a queue that worked keeps
// what it held.
TEST_F(CommandLineQueueTest, AQueueFileThatRefusesSaysSoAndQueuesNothing) {
  ASSERT_EQ(m_queue.SetServed(ServedState::kFile, u"\\docs\\Work.vbd"), S_OK);
  const LONGLONG kept = Add(u"/compltaskid=1");
  struct Case {
    const char* name;
    void (*make)(const std::filesystem::path&);
    HRESULT refused;
  } cases[] = {
      {"a folder in its place", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
       HRESULT_FROM_SQLITE(SQLITE_CANTOPEN)},
      {"not a database", [](const std::filesystem::path& p) { std::ofstream(p) << std::string(4096, 'x'); },
       HRESULT_FROM_SQLITE(SQLITE_NOTADB)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = TempDir() / (std::string(c.name) + ".db");
    c.make(path);
    CCommandLineQueue refusing;
    EXPECT_EQ(refusing.Open(path), c.refused);
    EXPECT_FALSE(refusing.IsOpen());
    LONGLONG id = 0;
    EXPECT_EQ(refusing.Add(u"/compltaskid=2", 2, ProcessMark(), &id), E_UNEXPECTED);
    EXPECT_EQ(id, 0);
  }
  EXPECT_EQ(Read(kept).strLine, u"/compltaskid=1");
}
