// Second starts of the real program against the running one, row by row of
// the contract in docs/design-notes.md ("Command lines handed to the running
// program"): lines met by a box or a dialog wait and are carried out after
// it, in the order the starts began, each on the file it was bound to; a
// start during the program's first load or start; a headless program whose
// box nobody answers; a start asked to end; a queue that cannot be used.
#include "platform/base/Utf.h"
#include "platform/system/Home.h"
#include "platform/system/Registry.h"
#include "tests/vorbel/DataFileReads.h"
#include "storage/DataProvider.h"
#include "tests/vorbel/EndToEndHeldProgram.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

using namespace vorbel::test;

namespace command_lines {

std::u16string Number(LONG id) { return platform::Utf8ToUtf16(std::to_string(id)); }

// Starts `start` on `line` and waits until its line waits in the program's queue.
::testing::AssertionResult StartAndQueue(CVorbelProcess& start, const std::u16string& line) {
  start.KeepErrors();
  if (!start.Start(line)) return ::testing::AssertionFailure() << "not started";
  ::testing::AssertionResult waits = WaitUntil(
      "the start's line to wait", [&] { return SaysItsLineWaits(start) || !start.IsRunning(); }, kProgramPace);
  if (!waits) return waits;
  if (!start.IsRunning()) return ::testing::AssertionFailure() << "it ended: " << start.EndReport();
  return ::testing::AssertionSuccess();
}

// X and Y each hold Task 1 to Task 3; the program runs on X, Task 1 selected.
class CommandLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDataFile(m_x, 3);
    MakeDataFile(m_y, 3);
  }
  void StartProgram() {
    m_program.KeepErrors();
    ASSERT_NO_FATAL_FAILURE(StartOnFile(m_program, m_x, &m_notify));
    m_frame = m_program.MainWindow();
    ASSERT_NE(m_frame, nullptr) << m_program.EndReport();
    CVorbelProcess select;
    ASSERT_TRUE(select.Start(u"/gototaskid=1"));
    ASSERT_EQ(select.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(-1)) << select.EndReport();
  }
  // The command started as the person starts it; its window once it waits.
  HWND StartCommand(const WaitingCommand& command) {
    PostMessage(m_frame, WM_COMMAND, command.command, 0);
    return m_program.WaitForTopWindow(command.windowClass, command.title, kStartTimeoutMs);
  }

  const std::u16string m_x = platform::PlatformPath(DocumentsDir() / "X.vbd");
  const std::u16string m_y = platform::PlatformPath(DocumentsDir() / "Y.vbd");
  CVorbelProcess m_program;
  HWND m_notify = nullptr;
  HWND m_frame = nullptr;
};

struct UnderACommandCase {
  const char* name;
  const WaitingCommand* command;
  bool completionFirst;  // the start that completes Task 2 begins before the one that opens Y
};

void PrintTo(const UnderACommandCase& c, std::ostream* os) { *os << c.name; }

class UnderACommandTest : public CommandLinesTest, public ::testing::WithParamInterface<UnderACommandCase> {};

INSTANTIATE_TEST_SUITE_P(
    Orders, UnderACommandTest,
    ::testing::Values(UnderACommandCase{"DeleteQuestionCompletionFirst", &kDeleteQuestion, true},
                      UnderACommandCase{"DeleteQuestionFileFirst", &kDeleteQuestion, false},
                      UnderACommandCase{"AboutBoxCompletionFirst", &kAboutBox, true},
                      UnderACommandCase{"AboutBoxFileFirst", &kAboutBox, false}),
    [](const ::testing::TestParamInfo<UnderACommandCase>& info) { return std::string(info.param.name); });

// While a command of the program waits on the person, one start asks to
// complete Task 2 (switches alone) and another to open Y, which holds a
// Task 2 too. Both lines wait, neither refused; once the person answers,
// they are carried out in the order the starts began: the completion acts on
// X, the file open when its start began, never on Y, which a start opened
// later or earlier. Both starts end with -1.
TEST_P(UnderACommandTest, TwoLinesWaitForTheCommandAndAreCarriedOutInOrderEachOnItsFile) {
  const UnderACommandCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const HWND waiting = StartCommand(*c.command);
  ASSERT_NE(waiting, nullptr) << "the command shows no window: " << m_program.EndReport();

  CVorbelProcess completion;
  CVorbelProcess opening;
  CVorbelProcess& earlier = c.completionFirst ? completion : opening;
  CVorbelProcess& later = c.completionFirst ? opening : completion;
  for (CVorbelProcess* start : {&earlier, &later}) {
    ASSERT_TRUE(StartAndQueue(*start, start == &completion ? u"/compltaskid=2" : Quoted(m_y)));
  }
  EXPECT_TRUE(IsWindow(waiting)) << "the command's window went";
  EXPECT_EQ(FileInUse(m_notify, m_x), 1) << "a file opened beneath the command";

  PostMessage(waiting, WM_COMMAND, c.command->answer, 0);
  EXPECT_EQ(completion.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(-1)) << completion.EndReport();
  EXPECT_EQ(opening.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(-1)) << opening.EndReport();
  // The later line's file is the one open.
  const std::u16string& last = c.completionFirst ? m_y : m_x;
  EXPECT_TRUE(WaitUntil("the later line's file open",
                        [&] { return FileInUse(m_notify, last) == 1 || !m_program.IsRunning(); }, kProgramPace))
      << m_program.EndReport();
  ASSERT_NO_FATAL_FAILURE(CloseAndWait(m_program));
  EXPECT_EQ(CompleteTaskIds(m_x), std::vector<LONG>{2}) << "the completion did not act on the file it was meant for";
  EXPECT_EQ(CompleteTaskIds(m_y), std::vector<LONG>{}) << "the completion acted on another start's file";
}

// A second start while the program opens its first file (waiting for its
// lock, which another program keeps, the person asked whether to wait on)
// brings the program's windows forward and tells its notify window that a
// line waits. The program does not take that for its end. Waited on, the
// file loads and the line is carried out on it. Left, the load fails and the
// start's list comes back: the program answers what it is asked, and a line
// opens the file once it is free. Either way the program runs on.
class FirstLoadTest : public CommandLinesTest, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(TheLockedFile, FirstLoadTest, ::testing::Values(true, false),
                         TwoCaseNames("WaitedOn", "Left"));

TEST_P(FirstLoadTest, AStartDuringTheFirstLoadNeverEndsTheProgram) {
  const bool waitedOn = GetParam();
  HANDLE lock = nullptr;
  ASSERT_TRUE(CDataProvider::TryAcquireLock(1, m_x.c_str(), &lock));
  m_program.KeepErrors();
  ASSERT_TRUE(m_program.Start(Quoted(m_x)));
  HWND asked = m_program.WaitForTopWindow(kBoxClass, u"Error opening datafile", kStartTimeoutMs);
  ASSERT_NE(asked, nullptr) << "no question while the lock is kept: " << m_program.EndReport();
  m_notify = m_program.WaitForNotifyWindow(kStartTimeoutMs);
  ASSERT_NE(m_notify, nullptr) << m_program.EndReport();

  // Waited on, a line comes with the start; left, the start only brings the
  // program forward (its line would open the file at once after the list).
  CVorbelProcess start;
  if (waitedOn) {
    ASSERT_TRUE(StartAndQueue(start, u"/compltaskid=2"));
  } else {
    ASSERT_TRUE(start.Start(u""));
    EXPECT_EQ(start.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(-1)) << start.EndReport();
  }
  // Every window of the program brought forward, as a person's tap or a
  // second start does, and the notify window asked something meanwhile.
  for (HWND window : m_program.TopWindows(nullptr, nullptr)) SetForegroundWindow(window);
  SetForegroundWindow(asked);
  EXPECT_EQ(FileInUse(m_notify, m_x), 0) << "the file counted as open before its load";
  CDataProvider::ReleaseLock(lock);
  PostMessage(asked, WM_COMMAND, MAKEWPARAM(waitedOn ? IDRETRY : IDCANCEL, BN_CLICKED), 0);
  if (waitedOn) {
    EXPECT_EQ(start.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(-1)) << start.EndReport();
  } else {
    HWND list = m_program.WaitForTopWindow(nullptr, u"All Folders", kStartTimeoutMs);
    ASSERT_NE(list, nullptr) << "the list did not come back: " << m_program.EndReport();
    ASSERT_TRUE(PumpUntil("the list shown",
                          [&] { return (GetWindowLong(list, GWL_STYLE) & WS_VISIBLE) != 0 || !m_program.IsRunning(); },
                          kProgramPace));
    EXPECT_EQ(FileInUse(m_notify, m_x), 0);
    EXPECT_EQ(FileInUse(m_notify, m_y), 0);
    ASSERT_TRUE(m_program.IsRunning()) << "the program ended with its list: " << m_program.EndReport();
    CVorbelProcess opening;
    ASSERT_TRUE(opening.Start(Quoted(m_x) + u" /compltaskid=2"));
    EXPECT_EQ(opening.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(-1)) << opening.EndReport();
  }
  ASSERT_TRUE(WaitUntil("the file loaded",
                        [&] { return HasLoaded(m_program, m_notify) && FileInUse(m_notify, m_x) == 1; }, kProgramPace))
      << m_program.EndReport();
  ASSERT_TRUE(m_program.IsRunning()) << "the program ended: " << m_program.EndReport();
  ASSERT_NO_FATAL_FAILURE(CloseAndWait(m_program));
  EXPECT_EQ(CompleteTaskIds(m_x), std::vector<LONG>{2});
}

// Task switches alone that come while the program starts, before it has
// chosen its file (the default file it was told to open is missing: it says
// so, and waits on the person), wait for that choice. Here it has none to
// offer: it shows its list with no file open (two files there), or makes a
// new file (none there), whose tasks they cannot name. The start says that
// its line was not carried out, and nothing of it is done.
class WhileTheProgramStartsTest : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Files, WhileTheProgramStartsTest, ::testing::Values(true, false),
                         TwoCaseNames("TwoThere", "NoneThere"));

TEST_P(WhileTheProgramStartsTest, SwitchesAloneWaitForTheFileTheStartChooses) {
  const bool filesThere = GetParam();
  const std::u16string work = platform::PlatformPath(DocumentsDir() / "Work.vbd");
  const std::u16string home = platform::PlatformPath(DocumentsDir() / "Home.vbd");
  if (filesThere) {
    MakeDataFile(work, 3);
    MakeDataFile(home, 3);
  }
  ASSERT_NO_FATAL_FAILURE(MissingDefaultFile());

  CVorbelProcess program;
  ASSERT_TRUE(program.Start(u""));
  HWND warning = program.WaitForTopWindow(kBoxClass, nullptr, kStartTimeoutMs);
  ASSERT_NE(warning, nullptr) << "no word that the default file is missing: " << program.EndReport();
  CVorbelProcess start;
  ASSERT_TRUE(StartAndQueue(start, u"/compltaskid=1"));
  PostMessage(warning, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_EQ(start.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(OPEN_FILE_E_NOT_TAKEN)) << start.EndReport();
  EXPECT_NE(start.ErrorOutput().find("has no data file open"), std::string::npos) << start.EndReport();
  HWND notify = program.WaitForNotifyWindow(kStartTimeoutMs);
  ASSERT_NE(notify, nullptr) << program.EndReport();
  if (filesThere) {
    HWND list = program.WaitForTopWindow(nullptr, u"All Folders", kStartTimeoutMs);
    ASSERT_NE(list, nullptr) << "no document list: " << program.EndReport();
    PostMessage(list, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(program.WaitForExit(kStartTimeoutMs), 0u) << program.EndReport();
    EXPECT_EQ(CompleteTaskIds(work), std::vector<LONG>{});
    EXPECT_EQ(CompleteTaskIds(home), std::vector<LONG>{});
  } else {
    ASSERT_TRUE(WaitUntil("the new file loaded", [&] { return HasLoaded(program, notify); }, kProgramPace));
    ASSERT_NO_FATAL_FAILURE(CloseAndWait(program));
    EXPECT_EQ(CompleteTaskIds(platform::PlatformPath(DocumentsDir() / "Vorbel.vbd")), std::vector<LONG>{})
        << "the switch acted on a new file";
  }
}

// Two starts at once, one naming the only data file, one completing a task
// of it by switches alone; whichever becomes the program, the task is
// completed exactly once (a daily task completed twice leaves two complete
// copies), one process runs on the file and the other ends with -1.
class AtOnceTest : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Orders, AtOnceTest, ::testing::Values(true, false),
                         TwoCaseNames("FileFirst", "SwitchFirst"));

TEST_P(AtOnceTest, TwoStartsAtOnceCarryTheirLinesOutOnce) {
  const std::u16string work = platform::PlatformPath(DocumentsDir() / "Work.vbd");
  MakeDataFile(work, 2);
  const LONG daily = AddDailyTask(work);
  ASSERT_FALSE(HasFailure());
  CVorbelProcess named;
  CVorbelProcess switches;
  const bool fileFirst = GetParam();
  for (CVorbelProcess* start : fileFirst ? std::vector<CVorbelProcess*>{&named, &switches}
                                         : std::vector<CVorbelProcess*>{&switches, &named}) {
    start->KeepErrors();
    ASSERT_TRUE(start->Start(start == &named ? Quoted(work) : u"/compltaskid=" + Number(daily)));
  }
  CVorbelProcess* program = nullptr;
  ASSERT_TRUE(WaitUntil("one start to end",
                        [&] {
                          if (!named.IsRunning()) program = &switches;
                          if (!switches.IsRunning()) program = &named;
                          return program != nullptr;
                        },
                        kProgramPace));
  CVorbelProcess& other = program == &named ? switches : named;
  EXPECT_EQ(other.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(-1)) << other.EndReport();
  HWND notify = program->WaitForNotifyWindow(kStartTimeoutMs);
  ASSERT_NE(notify, nullptr) << program->EndReport();
  ASSERT_TRUE(WaitUntil("the task completed",
                        [&] { return CompleteTaskIds(work).size() >= 1 || !program->IsRunning(); }, kProgramPace))
      << program->EndReport();
  EXPECT_EQ(FileInUse(notify, work), 1);
  ASSERT_NO_FATAL_FAILURE(CloseAndWait(*program));
  EXPECT_EQ(CompleteTaskIds(work).size(), 1u) << "the task was not completed exactly once";
}

// A headless program whose box nobody answers (a command's, or its start's):
// the line that waits for it fails once the bound is over, and the start
// says why and ends; the box answered after, the line is not carried out
// any more.
class UnansweredTest : public CommandLinesTest, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(Boxes, UnansweredTest, ::testing::Values(true, false),
                         TwoCaseNames("OfACommand", "OfTheStart"));

TEST_P(UnansweredTest, ALineBehindABoxNobodyCanAnswerFailsAfterTheBound) {
  const bool ofACommand = GetParam();
  HWND waiting = nullptr;
  if (ofACommand) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    waiting = StartCommand(kDeleteQuestion);
  } else {
    ASSERT_NO_FATAL_FAILURE(MissingDefaultFile());
    m_program.KeepErrors();
    ASSERT_TRUE(m_program.Start(u""));
    waiting = m_program.WaitForTopWindow(kBoxClass, nullptr, kStartTimeoutMs);
  }
  ASSERT_NE(waiting, nullptr) << m_program.EndReport();
  CVorbelProcess start;
  ASSERT_TRUE(StartAndQueue(start, ofACommand ? u"/compltaskid=2" : Quoted(m_x) + u" /compltaskid=2"));
  EXPECT_EQ(start.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_TIMEOUT)))
      << start.EndReport();
  EXPECT_NE(start.ErrorOutput().find("nobody can give"), std::string::npos) << start.EndReport();
  PostMessage(waiting, WM_COMMAND, ofACommand ? kDeleteQuestion.answer : MAKEWPARAM(IDOK, BN_CLICKED), 0);
  if (ofACommand) {
    ASSERT_NO_FATAL_FAILURE(CloseAndWait(m_program));
  } else {
    HWND list = m_program.WaitForTopWindow(nullptr, u"All Folders", kStartTimeoutMs);
    ASSERT_NE(list, nullptr) << m_program.EndReport();
    m_notify = m_program.WaitForNotifyWindow(kStartTimeoutMs);
    ASSERT_NE(m_notify, nullptr);
    EXPECT_EQ(FileInUse(m_notify, m_x), 0) << "a line said not carried out opened its file";
    PostMessage(list, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(m_program.WaitForExit(kStartTimeoutMs), 0u) << m_program.EndReport();
  }
  EXPECT_EQ(CompleteTaskIds(m_x), std::vector<LONG>{}) << "a line said not carried out was carried out";
}

// A start asked to end while its line waits takes it back: it says so and
// ends with ERROR_CANCELLED, and the program carries nothing of it out.
TEST_F(CommandLinesTest, AStartAskedToEndTakesItsWaitingLineBack) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const HWND waiting = StartCommand(kAboutBox);
  ASSERT_NE(waiting, nullptr) << m_program.EndReport();
  CVorbelProcess start;
  ASSERT_TRUE(StartAndQueue(start, u"/compltaskid=2"));
  ASSERT_EQ(kill(static_cast<pid_t>(start.Id()), SIGTERM), 0);
  EXPECT_EQ(start.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_CANCELLED)))
      << start.EndReport();
  EXPECT_NE(start.ErrorOutput().find("It was taken back"), std::string::npos) << start.EndReport();
  PostMessage(waiting, WM_COMMAND, kAboutBox.answer, 0);
  // A later line goes through: the taken-back one held nothing back.
  CVorbelProcess later;
  ASSERT_TRUE(later.Start(u"/gototaskid=3"));
  EXPECT_EQ(later.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(-1)) << later.EndReport();
  ASSERT_NO_FATAL_FAILURE(CloseAndWait(m_program));
  EXPECT_EQ(CompleteTaskIds(m_x), std::vector<LONG>{}) << "a line taken back was carried out";
}

// The queue of command lines cannot be used (a folder stands where its file
// goes): the program runs without it, and a second start says that it
// could not hand its line over and ends with the engine's code, nothing done.
TEST_F(CommandLinesTest, AStartSaysItsLineCannotBeHandedOverWhenTheQueueCannotBeUsed) {
  std::filesystem::create_directories(platform::RunDir() / "command-lines.db");
  m_program.KeepErrors();
  ASSERT_NO_FATAL_FAILURE(StartOnFile(m_program, m_x, &m_notify));
  CVorbelProcess start;
  start.KeepErrors();
  ASSERT_TRUE(start.Start(u"/compltaskid=2"));
  EXPECT_EQ(start.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(HRESULT_FROM_SQLITE(SQLITE_CANTOPEN)))
      << start.EndReport();
  EXPECT_NE(start.ErrorOutput().find("The queue of command lines cannot be used"), std::string::npos)
      << start.EndReport();
  ASSERT_NO_FATAL_FAILURE(CloseAndWait(m_program));
  EXPECT_EQ(CompleteTaskIds(m_x), std::vector<LONG>{});
}

}  // namespace command_lines
