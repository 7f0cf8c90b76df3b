// A second start of the real program finds the first, hands it its command
// line and ends with -1 once it is carried out, before it opens anything
// itself; or says why not, and ends with the failure.
#include "app/AppMessages.h"
#include "model/RecurrencePattern.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "platform/base/OleDateTime.h"
#include "platform/base/Utf.h"
#include "platform/gui/WindowClass.h"
#include "resources/include/framework_commands.rh"
#include "storage/SQLiteDataProvider.h"
#include "tests/support/SlowCard.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vorbel/AppTestSupport.h"
#include "tests/vorbel/DataFileReads.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndHeldProgram.h"
#include "tests/vorbel/EndToEndTestSupport.h"
#include "tests/vorbel/client/NotifyTestSupport.h"
#include "vorbel/NotifyProtocol.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace vorbel::test;

namespace {

HWND MakeStandInNotifyWindow() { return MakeNotifyClassWindow(&StandInNotifyProc); }

class EndToEndSecondStartTest : public ::testing::Test {
 protected:
  void SetUp() override { g_handOver = HandOverRecord(); }
};

bool IsShown(HWND window) { return (GetWindowLong(window, GWL_STYLE) & WS_VISIBLE) != 0; }

// A second start with `line`, run to its end: its exit code (STILL_ACTIVE
// when it would not start or end).
DWORD RunSecondStart(const std::u16string& line) {
  CVorbelProcess second;
  if (!second.Start(line)) return STILL_ACTIVE;
  return second.WaitForExit(kStartTimeoutMs);
}

// Two data files, Work and Home, and no default: `program`, started with
// `line`, shows the start's document list.
struct StartList {
  std::u16string work = platform::PlatformPath(DocumentsDir() / "Work.vbd");
  std::u16string home = platform::PlatformPath(DocumentsDir() / "Home.vbd");
  HWND list = nullptr;
  HWND notify = nullptr;
};
void StartOnTheList(CVorbelProcess& program, const std::u16string& line, StartList* start) {
  MakeDataFile(start->work, 3);
  MakeDataFile(start->home, 3);
  ASSERT_TRUE(program.Start(line));
  start->list = program.WaitForTopWindow(nullptr, u"All Folders", kStartTimeoutMs);
  ASSERT_NE(start->list, nullptr) << "no document list";
  start->notify = program.WaitForNotifyWindow(kStartTimeoutMs);
  ASSERT_NE(start->notify, nullptr);
  ASSERT_TRUE(PumpUntil("the list shown", [&] { return IsShown(start->list); }, kProgramPace));
}

// A tap on the first file's row of the program's document list.
void TapFirstRow(HWND list) {
  const LPARAM point = MAKELPARAM(100, 65);
  PostMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, point);
  PostMessage(list, WM_LBUTTONUP, 0, point);
}

// Presses OK on a box of the program.
void PressOk(HWND box) { PostMessage(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

}  // namespace

TEST_F(EndToEndSecondStartTest, SecondStartHandsItsCommandLineToTheFirstAndEnds) {
  CVorbelProcess first;
  ASSERT_TRUE(first.Start(u""));
  ASSERT_NE(first.WaitForWindow(kStartTimeoutMs), nullptr) << "the first start shows no window";

  // Once the program has its own notify window, that one takes the hand-over;
  // a named file would be opened there, so only the empty line is tried.
  HWND standIn = nullptr;
  if (first.WaitForNotifyWindow(kNotifyWindowWaitMs) == nullptr) {
    standIn = MakeStandInNotifyWindow();
    ASSERT_NE(standIn, nullptr);
  }

  EXPECT_EQ(RunSecondStart(u""), static_cast<DWORD>(-1));
  EXPECT_TRUE(first.IsRunning());
  if (standIn != nullptr) {
    PumpMessages();
    EXPECT_EQ(g_handOver.bringToFront, 1);
    EXPECT_TRUE(g_handOver.codes.empty()) << "an empty command line is not handed over";

    const std::u16string line =
        u"\"" + platform::PlatformPath(DocumentsDir() / "Named File.vbd") + u"\" /gototaskid=17";
    EXPECT_EQ(RunSecondStart(line), static_cast<DWORD>(-1));
    PumpMessages();
    EXPECT_EQ(g_handOver.bringToFront, 2);
    ASSERT_EQ(g_handOver.codes.size(), 1u);
    EXPECT_EQ(g_handOver.codes[0], 130u);  // MSG_OPEN_FILE
    EXPECT_EQ(g_handOver.texts[0], line);
    DestroyWindow(standIn);
  }
  // The second starts opened nothing of their own.
  EXPECT_FALSE(std::filesystem::exists(DocumentsDir() / "Named File.vbd"));
  EXPECT_TRUE(first.IsRunning());
}

// A copy of the program in another folder has a single-instance name of its
// own, but the program that serves the user's data files is one: the copy
// hands its line to the program that runs, which carries it out, and ends
// with -1, instead of ending at once with nothing done.
TEST_F(EndToEndSecondStartTest, AStartFromAnotherFolderHandsItsLineToTheProgramThatRuns) {
  const std::filesystem::path copy = TempDir() / "copy" / "vorbel";
  std::filesystem::create_directories(copy.parent_path());
  std::filesystem::copy_file(VORBEL_PROGRAM, copy);
  const std::u16string work = platform::PlatformPath(DocumentsDir() / "Work.vbd");
  MakeDataFile(work, 3);
  CVorbelProcess first;
  HWND notify = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartOnFile(first, work, &notify));

  CVorbelProcess other;
  other.KeepErrors();
  ASSERT_TRUE(other.Start(u"/compltaskid=2", platform::PlatformPath(copy)));
  EXPECT_EQ(other.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(-1)) << other.EndReport();
  EXPECT_EQ(CompleteTaskIds(work), std::vector<LONG>{2}) << "the line was not carried out";
  ASSERT_TRUE(other.Start(u"", platform::PlatformPath(copy)));
  EXPECT_EQ(other.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(-1)) << other.EndReport();
  EXPECT_TRUE(first.IsRunning());
  ASSERT_NO_FATAL_FAILURE(CloseAndWait(first));
}

TEST_F(EndToEndSecondStartTest, NamedFileOfASecondStartIsOpenedByTheFirst) {
  const std::u16string other = platform::PlatformPath(DocumentsDir() / "Other.vbd");
  {
    CSQLiteDataProvider creator;
    ASSERT_EQ(creator.CreateDatabase(other.c_str(), nullptr, nullptr), S_OK);
  }
  CVorbelProcess first;
  ASSERT_TRUE(first.Start(u""));
  ASSERT_NE(first.WaitForWindow(kStartTimeoutMs), nullptr);
  const HWND notify = first.WaitForNotifyWindow(kStartTimeoutMs);
  ASSERT_NE(notify, nullptr);
  // Handed over once the first has its file: a line that comes during the load is not taken over.
  ASSERT_TRUE(WaitUntil("the first program to load its file", [&] { return HasLoaded(first, notify); }, kProgramPace));
  EXPECT_EQ(RunSecondStart(u"\"" + other + u"\""), static_cast<DWORD>(-1));
  // The first closes: the file it had open last is remembered.
  HWND frame = FindWindow(nullptr, u"Quendrix");
  DWORD owner = 0;
  if (frame != nullptr) GetWindowThreadProcessId(frame, &owner);
  ASSERT_EQ(owner, first.Id());
  PostMessage(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.WaitForExit(kStartTimeoutMs), 0u);
  EXPECT_EQ(LastUsedDataFile(), other);
}

// Started with two data files and no default, the program shows the
// document list and has no main window yet. A second start brings the list
// forward; one naming a file hands it over, and the first opens it as a tap
// on the list's row would: the list goes, the file is open, and the task
// switches act on it once it is. The list of File > Open waits on the person
// instead: a line handed over meanwhile is carried out once it is left.
TEST_F(EndToEndSecondStartTest, AFileHandedOverWhileTheStartListShowsIsOpened) {
  CVorbelProcess first;
  StartList start;
  ASSERT_NO_FATAL_FAILURE(StartOnTheList(first, u"", &start));
  EXPECT_EQ(first.MainWindow(), nullptr);
  EXPECT_EQ(first.WaitForWindow(kStartTimeoutMs), start.list) << "a second start brings another window forward";
  EXPECT_EQ(FileInUse(start.notify, start.home), 0);

  EXPECT_EQ(RunSecondStart(Quoted(start.home) + u" /compltaskid=2"), static_cast<DWORD>(-1));
  // The second has ended once its line is carried out.
  EXPECT_EQ(FileInUse(start.notify, start.home), 1) << "the handed file is not open";
  EXPECT_EQ(FileInUse(start.notify, start.work), 0);
  HWND frame = first.MainWindow();
  ASSERT_NE(frame, nullptr) << "no main window";
  EXPECT_TRUE(IsShown(frame));
  EXPECT_FALSE(IsShown(start.list)) << "the list stays over the open file";

  PostMessage(frame, WM_COMMAND, ID_FILE_OPEN, 0);
  ASSERT_TRUE(PumpUntil("File > Open's list shown", [&] { return IsShown(start.list); }, kProgramPace));
  CVorbelProcess second;
  second.KeepErrors();
  ASSERT_TRUE(second.Start(Quoted(start.work)));
  ASSERT_TRUE(WaitUntil("the line to wait for the list",
                        [&] { return second.ErrorOutput().find("waits for its turn") != std::string::npos ||
                                     !second.IsRunning(); },
                        kProgramPace));
  EXPECT_TRUE(second.IsRunning()) << second.EndReport();
  EXPECT_EQ(FileInUse(start.notify, start.home), 1) << "a file opened beneath the list";
  PostMessage(start.list, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(second.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(-1)) << second.EndReport();
  EXPECT_EQ(FileInUse(start.notify, start.work), 1) << "the handed file is not open";
  EXPECT_FALSE(IsShown(start.list));

  PostMessage(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.WaitForExit(kStartTimeoutMs), 0u);
  EXPECT_EQ(LastUsedDataFile(), start.work);
  EXPECT_EQ(CompleteTaskIds(start.home), std::vector<LONG>{2}) << "the switch was not applied to the file";
  EXPECT_EQ(CompleteTaskIds(start.work), std::vector<LONG>{});
}

// The running program is ending (asked to end while a request of another
// process was under way, which it finishes): a second start's command line
// is not begun there but taken back. The second start does not end as though
// it had handed the line over: it waits for the program's end and runs in
// its place, opening the file its line names.
TEST_F(EndToEndSecondStartTest, ASecondStartBesideAnEndingProgramRunsInItsPlace) {
  const std::u16string work = platform::PlatformPath(DocumentsDir() / "Work.vbd");
  const std::u16string other = platform::PlatformPath(DocumentsDir() / "Other.vbd");
  MakeDataFile(work, 1);
  MakeDataFile(other, 3);
  CVorbelProcess first;
  CHeldFirst held;
  HWND notify = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartOnFile(first, work, &notify, held.Shim()));

  // Held in the first write of another process's add-task request, then asked
  // to end once the second start has reached its hand-over (it brings the
  // first's window forward first), so that the end's bound does not run while
  // the second starts. The second does not end as though it had handed its
  // line over.
  ASSERT_NO_FATAL_FAILURE(held.Hold(notify));
  CVorbelProcess second;
  ASSERT_NO_FATAL_FAILURE(held.StartSecondAndEndFirst(first, second, Quoted(other) + u" /gototaskid=2"));

  held.Release();  // the first finishes the request, answers it and ends
  // In order, or by the end's bound on a machine too slow for an orderly end
  // in time (the second then runs in place of one cut off).
  const DWORD firstEnd = first.WaitForExit(kStartTimeoutMs);
  EXPECT_TRUE(firstEnd == 0 || firstEnd == 1) << first.EndReport();
  EXPECT_TRUE(held.Stored()) << "the begun request was not answered as stored";

  // The second runs as the first, with the file of its command line.
  HWND secondNotify = second.WaitForNotifyWindow(kStartTimeoutMs);
  ASSERT_NE(secondNotify, nullptr) << second.EndReport();
  EXPECT_TRUE(WaitUntil("the second's file open", [&] { return FileInUse(secondNotify, other) == 1 || !second.IsRunning(); },
                        kProgramPace));
  EXPECT_EQ(FileInUse(secondNotify, other), 1);
  ASSERT_NO_FATAL_FAILURE(CloseAndWait(second));
  EXPECT_EQ(LastUsedDataFile(), other);
  EXPECT_EQ(ReadColumn(std::filesystem::path(platform::HostPath(work)), "select count(*) from TodoItems where Caption = 'Held'"),
            std::vector<std::string>{"1"});
}

// Task switches alone while the running program shows the start's list
// with no file open have nothing to act on: the second start says so on its
// standard error (no box: it has no screen a person sees) and ends at once
// with the failure as its exit code, and nothing of the line is done.
TEST_F(EndToEndSecondStartTest, SwitchesAloneWithNoFileOpenAreSaidNotCarriedOutAtOnce) {
  CVorbelProcess first;
  StartList start;
  ASSERT_NO_FATAL_FAILURE(StartOnTheList(first, u"", &start));

  CVorbelProcess second;
  second.KeepErrors();
  ASSERT_TRUE(second.Start(u"/compltaskid=2"));
  EXPECT_EQ(second.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(OPEN_FILE_E_NOT_TAKEN)) << second.EndReport();
  EXPECT_NE(second.ErrorOutput().find("has no data file open"), std::string::npos) << second.EndReport();
  EXPECT_EQ(second.TopWindow(kBoxClass, nullptr), nullptr);
  EXPECT_TRUE(IsShown(start.list)) << "the first left its list";

  PostMessage(start.list, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(first.WaitForExit(kStartTimeoutMs), 0u) << first.EndReport();
  EXPECT_EQ(CompleteTaskIds(start.work), std::vector<LONG>{});
  EXPECT_EQ(CompleteTaskIds(start.home), std::vector<LONG>{});
}

// A line of task switches alone that a second start queues while the
// program ends was meant for the file that program had open, here one
// outside the documents folder, with the last used file not opened at
// start. Whether the program ended in order or was cut off, the second runs
// in its place, that file opens and the switch acts on it, once.
class EndToEndInPlaceSwitchesTest : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Ends, EndToEndInPlaceSwitchesTest, ::testing::Values(SIGTERM, SIGKILL),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "InOrder" : "CutOff");
                         });

TEST_P(EndToEndInPlaceSwitchesTest, SwitchesAloneActOnTheFileTheEndingProgramHadOpen) {
  const bool inOrder = GetParam() == SIGTERM;
  std::filesystem::create_directories(TempDir() / "elsewhere");
  const std::u16string work = platform::PlatformPath(TempDir() / "elsewhere" / "Work.vbd");
  const std::filesystem::path fresh = DocumentsDir() / "Vorbel.vbd";
  MakeDataFile(work, 3);
  CHeldFirst held;
  CVorbelProcess first;
  HWND notify = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartOnFile(first, work, &notify, held.Shim()));
  ASSERT_NO_FATAL_FAILURE(held.Hold(notify));
  CVorbelProcess second;
  ASSERT_NO_FATAL_FAILURE(held.StartSecondAndEndFirst(first, second, u"/compltaskid=2"));
  if (!inOrder) ASSERT_EQ(kill(static_cast<pid_t>(first.Id()), SIGKILL), 0);
  held.Release();
  first.WaitForExit(kStartTimeoutMs);
  ASSERT_FALSE(first.IsRunning());

  HWND secondNotify = second.WaitForNotifyWindow(kStartTimeoutMs);
  ASSERT_NE(secondNotify, nullptr) << second.EndReport();
  EXPECT_TRUE(WaitUntil("the second on the first's file",
                        [&] { return FileInUse(secondNotify, work) == 1 || !second.IsRunning(); }, kProgramPace))
      << second.EndReport();
  ASSERT_NO_FATAL_FAILURE(CloseAndWait(second));
  EXPECT_EQ(CompleteTaskIds(work), std::vector<LONG>{2}) << "the switch was not applied to the file it was meant for";
  EXPECT_FALSE(std::filesystem::exists(fresh)) << "a new file was made";
}

// Started with task switches alone and two data files, no default: the list
// shows, and the switches act on the file the person then picks from it.
TEST_F(EndToEndSecondStartTest, SwitchesAloneActOnTheFilePickedFromTheStartList) {
  CVorbelProcess first;
  StartList start;
  ASSERT_NO_FATAL_FAILURE(StartOnTheList(first, u"/compltaskid=2", &start));
  TapFirstRow(start.list);  // Home
  ASSERT_TRUE(WaitUntil("the picked file open",
                        [&] {
                          return (HasLoaded(first, start.notify) && FileInUse(start.notify, start.home) == 1) ||
                                 !first.IsRunning();
                        },
                        kProgramPace))
      << first.EndReport();
  ASSERT_NO_FATAL_FAILURE(CloseAndWait(first));
  EXPECT_EQ(CompleteTaskIds(start.home), std::vector<LONG>{2}) << "the switch was not applied to the picked file";
  EXPECT_EQ(CompleteTaskIds(start.work), std::vector<LONG>{});
}

// Cancel on the list of such a start ends the program without a file: it
// says that the switches were not applied, and ends with the failure's code.
TEST_F(EndToEndSecondStartTest, SwitchesAloneAreSaidNotAppliedWhenTheStartListIsLeft) {
  CVorbelProcess first;
  StartList start;
  ASSERT_NO_FATAL_FAILURE(StartOnTheList(first, u"/compltaskid=2", &start));
  PostMessage(start.list, WM_COMMAND, IDCANCEL, 0);
  HWND box = first.WaitForTopWindow(kBoxClass, u"Quendrix", kStartTimeoutMs);
  ASSERT_NE(box, nullptr) << "no word that the switches were not applied: " << first.EndReport();
  PressOk(box);
  EXPECT_EQ(first.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_CANCELLED)))
      << first.EndReport();
  EXPECT_EQ(CompleteTaskIds(start.work), std::vector<LONG>{});
  EXPECT_EQ(CompleteTaskIds(start.home), std::vector<LONG>{});
}

// The list of such a start shows, and another command line opens a file
// first: that file is not the person's pick, and the start's switches do
// not act on it. The program says so; a file picked later from File >
// Open's list does not take them either.
TEST_F(EndToEndSecondStartTest, SwitchesAloneOfTheStartAreSaidNotAppliedToAFileAnotherLineOpened) {
  CVorbelProcess first;
  StartList start;
  ASSERT_NO_FATAL_FAILURE(StartOnTheList(first, u"/compltaskid=2", &start));

  CVorbelProcess second;
  ASSERT_TRUE(second.Start(Quoted(start.work)));
  HWND box = first.WaitForTopWindow(kBoxClass, u"Quendrix", kStartTimeoutMs);
  ASSERT_NE(box, nullptr) << "no word that the switches were not applied: " << first.EndReport();
  PressOk(box);
  EXPECT_EQ(second.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(-1)) << second.EndReport();
  EXPECT_EQ(FileInUse(start.notify, start.work), 1);

  HWND frame = first.MainWindow();
  ASSERT_NE(frame, nullptr);
  PostMessage(frame, WM_COMMAND, ID_FILE_OPEN, 0);
  ASSERT_TRUE(PumpUntil("File > Open's list shown", [&] { return IsShown(start.list); }, kProgramPace));
  TapFirstRow(start.list);  // Home
  ASSERT_TRUE(WaitUntil(
      "the picked file open", [&] { return FileInUse(start.notify, start.home) == 1 || !first.IsRunning(); },
      kProgramPace));
  ASSERT_NO_FATAL_FAILURE(CloseAndWait(first));
  EXPECT_EQ(CompleteTaskIds(start.work), std::vector<LONG>{}) << "the switch acted on a file another line opened";
  EXPECT_EQ(CompleteTaskIds(start.home), std::vector<LONG>{}) << "the switch acted on a later pick";
}

// With no data file at all, a start with task switches alone makes a new
// file: the switches name tasks of another file and are said not applied.
TEST_F(EndToEndSecondStartTest, SwitchesAloneAreSaidNotAppliedToANewFile) {
  const std::filesystem::path fresh = DocumentsDir() / "Vorbel.vbd";
  CVorbelProcess first;
  ASSERT_TRUE(first.Start(u"/compltaskid=1"));
  HWND box = first.WaitForTopWindow(kBoxClass, u"Quendrix", kStartTimeoutMs);
  ASSERT_NE(box, nullptr) << "no word that the switches were not applied: " << first.EndReport();
  PressOk(box);
  HWND notify = first.WaitForNotifyWindow(kStartTimeoutMs);
  ASSERT_NE(notify, nullptr);
  ASSERT_TRUE(WaitUntil("the new file loaded", [&] { return HasLoaded(first, notify); }, kProgramPace));
  ASSERT_NO_FATAL_FAILURE(CloseAndWait(first));
  ASSERT_TRUE(std::filesystem::exists(fresh));
  EXPECT_EQ(CompleteTaskIds(platform::PlatformPath(fresh)), std::vector<LONG>{}) << "the new file's task was completed";
}

// A job runs behind the first program's progress window (a reload, held in
// its write of a context's missing UID): the line of a second start is not
// begun beside it. The second waits, says that it waits, and hands the line
// over once the job is done; the switch then acts once.
TEST_F(EndToEndSecondStartTest, ALineHandedOverDuringAJobIsCarriedOutAfterIt) {
  const std::u16string work = platform::PlatformPath(DocumentsDir() / "Work.vbd");
  MakeDataFile(work, 3, 1);
  CWriteGate gate;
  CVorbelProcess first;
  HWND notify = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartOnFile(first, work, &notify, gate.Shim()));
  // A context without its UID: the reload writes one, on its worker.
  ASSERT_NO_FATAL_FAILURE(DropContextUids(work));
  gate.Close();
  HWND frame = first.MainWindow();
  ASSERT_NE(frame, nullptr);
  PostMessage(frame, WM_COMMAND, ID_FILE_REFRESH, 0);
  // Held on the worker: the program still answers, its data being loaded.
  ASSERT_TRUE(WaitUntil("the reload held in its write", [&] { return gate.Holds(); }, kProgramPace));
  DWORD_PTR loading = 0;
  ASSERT_TRUE(SendMessageTimeout(notify, WM_IS_DATA_LOADED, 0, 0, SMTO_NORMAL, 10000, &loading));
  ASSERT_EQ(loading, 1u) << "not held in the job";

  CVorbelProcess second;
  second.KeepErrors();
  ASSERT_TRUE(second.Start(u"/compltaskid=2"));
  ASSERT_TRUE(WaitUntil("the second start to wait for the job",
                        [&] {
                          return second.ErrorOutput().find("is busy") != std::string::npos ||
                                 !second.IsRunning() || second.TopWindow(kBoxClass, nullptr) != nullptr;
                        },
                        kProgramPace));
  ASSERT_TRUE(second.IsRunning()) << "the line was not kept for after the job: " << second.EndReport();
  ASSERT_EQ(second.TopWindow(kBoxClass, nullptr), nullptr) << "the line was said not taken over";
  EXPECT_EQ(CompleteTaskIds(work), std::vector<LONG>{}) << "carried out beside the job";

  gate.Open();
  EXPECT_EQ(second.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(-1)) << second.EndReport();
  ASSERT_TRUE(WaitUntil("the reload's end", [&] { return HasLoaded(first, notify); }, kProgramPace));
  ASSERT_NO_FATAL_FAILURE(CloseAndWait(first));
  EXPECT_EQ(CompleteTaskIds(work), std::vector<LONG>{2});
}

namespace {

// When the first program is asked to end, against a second start's
// hand-over of "FILE /compltaskid=R" (R a daily task: each completion of it
// leaves a completed copy, so a line run twice shows). FILE is another file
// than the first has open, but for kHeldInTheCompletion.
enum class EndAt {
  kHeldInTheOpen,        // the first held in a write of its open of FILE
  kHeldInTheCompletion,  // FILE is the first's own: held in the completion's write
  // So held, and the second start asked to end (SIGTERM) while it waits for
  // the answer: the completion was begun before that answer, which the
  // second must not have had yet.
  kSecondEndsHeldInTheCompletion,
  kBroughtForward,       // the second has found the first and brings it forward
  kAfterMs,              // so long after the second's start
  kAfterTheSecondEnded,  // the second has ended (or runs in the first's place)
};

struct EndMoment {
  const char* name;
  EndAt at;
  int signal;  // SIGTERM: an orderly end; SIGKILL: the first cut off
  int afterMs;
};

void PrintTo(const EndMoment& moment, std::ostream* os) { *os << moment.name; }

// How the second start ended.
enum class Outcome { kHandedOver, kRanInPlace, kSaidNotHandedOver, kUnknown };

// Whether the program has heard its end: its notify window takes nothing
// more (a request that waited for it is taken back by the end).
bool HeardItsEnd(CVorbelProcess& program, HWND notify) {
  DWORD_PTR answer = 0;
  return (!SendMessageTimeout(notify, WM_IS_DATA_LOADED, 0, 0, SMTO_NORMAL, 10000, &answer) &&
          GetLastError() == ERROR_CANCELLED) ||
         !program.IsRunning();
}

class EndToEndSecondStartEndTest : public ::testing::TestWithParam<EndMoment> {};

}  // namespace

// The first program is asked to end (or cut off) at a moment of a second
// start's hand-over: in a write of the line's work, around it, before and
// after. Whichever program runs completes the task once and opens the file,
// or the second start says that the line was not carried out (or may have
// been, when the program was cut off in it), ends with a failure and runs
// nothing itself; the line never acts on the file that was open before.
TEST_P(EndToEndSecondStartEndTest, TheLineIsCarriedOutOnceOrSaidNotHandedOver) {
  const EndMoment moment = GetParam();
  const std::u16string work = platform::PlatformPath(DocumentsDir() / "Work.vbd");
  const std::u16string other = platform::PlatformPath(DocumentsDir() / "Other.vbd");
  MakeDataFile(work, 6);
  MakeDataFile(other, 3, moment.at == EndAt::kHeldInTheOpen ? 1 : 0);
  // Work has a task of the ID the daily task gets in Other: a line that acts
  // on the file open before shows.
  const bool ownFile = moment.at == EndAt::kHeldInTheCompletion || moment.at == EndAt::kSecondEndsHeldInTheCompletion;
  const std::u16string& file = ownFile ? work : other;
  const LONG daily = AddDailyTask(file);
  ASSERT_FALSE(HasFailure());
  if (moment.at == EndAt::kHeldInTheOpen) {
    // A context without its UID: the open writes one, before it reads the tasks.
    ASSERT_NO_FATAL_FAILURE(DropContextUids(other));
  }
  CWriteGate gate;

  CVorbelProcess first;
  HWND notify = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartOnFile(first, work, &notify, gate.Shim()));
  const bool held = moment.at == EndAt::kHeldInTheOpen || ownFile;
  if (held) gate.Close();

  std::unique_ptr<HWND__, BOOL (*)(HWND)> ours(nullptr, &DestroyWindow);
  if (moment.at == EndAt::kBroughtForward) {
    ours.reset(MakeTopLevel(u"SecondStartWatch", &DefWindowProc, WS_VISIBLE));
    ASSERT_TRUE(SetForegroundWindow(ours.get()));
    ASSERT_FALSE(InFront(first));
  }

  CVorbelProcess second;
  second.KeepErrors();
  ASSERT_TRUE(second.Start(Quoted(file) + u" /compltaskid=" + platform::Utf8ToUtf16(std::to_string(daily))));
  switch (moment.at) {
    case EndAt::kHeldInTheOpen:
    case EndAt::kHeldInTheCompletion:
      ASSERT_TRUE(WaitUntil("the first held in a write", [&] { return gate.Holds(); }, kProgramPace))
          << first.EndReport() << "\n" << second.EndReport();
      break;
    case EndAt::kSecondEndsHeldInTheCompletion:
      ASSERT_TRUE(WaitUntil("the first held in a write", [&] { return gate.Holds(); }, kProgramPace))
          << first.EndReport() << "\n" << second.EndReport();
      ASSERT_EQ(kill(static_cast<pid_t>(second.Id()), SIGTERM), 0);
      ASSERT_TRUE(WaitUntil("the second start to end or say",
                            [&] { return !second.IsRunning() || second.TopWindow(kBoxClass, u"Quendrix") != nullptr; },
                            kProgramPace));
      break;
    case EndAt::kBroughtForward:
      ASSERT_TRUE(WaitUntil("the second start to bring the first forward",
                            [&] { return InFront(first) || !second.IsRunning(); }, kProgramPace));
      break;
    case EndAt::kAfterMs:
      Sleep(static_cast<DWORD>(moment.afterMs));  // a moment among many, not an order
      break;
    case EndAt::kAfterTheSecondEnded:
      ASSERT_TRUE(WaitUntil("the second start's end",
                            [&] { return !second.IsRunning() || second.NotifyWindow() != nullptr; }, kProgramPace));
      break;
  }
  ASSERT_EQ(kill(static_cast<pid_t>(first.Id()), moment.signal), 0);
  if (moment.signal == SIGTERM && held) {
    // Let go only once the first has heard its end.
    ASSERT_TRUE(WaitUntil("the first to hear its end", [&] { return HeardItsEnd(first, notify); }, kProgramPace));
  }
  gate.Open();
  if (moment.signal == SIGTERM) {
    // In order, or by the end's bound on a machine too slow for an orderly
    // end in time: the line's outcome below holds either way.
    const DWORD code = first.WaitForExit(kStartTimeoutMs);
    EXPECT_TRUE(code == 0 || code == 1) << first.EndReport();
  }

  // The second: ended, running in the first's place, or saying in a box.
  Outcome outcome = Outcome::kUnknown;
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil(
      "the second start to end, run, or say",
      [&] {
        if (!second.IsRunning()) return true;
        if (second.NotifyWindow() != nullptr) return true;
        box = second.TopWindow(kBoxClass, u"Quendrix");
        return box != nullptr;
      },
      kProgramPace))
      << second.EndReport();
  if (box != nullptr) {
    PostMessage(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    const DWORD code = second.WaitForExit(kStartTimeoutMs);
    EXPECT_NE(code, 0u);
    EXPECT_NE(code, static_cast<DWORD>(-1));
    EXPECT_NE(code, STILL_ACTIVE);
    EXPECT_NE(second.ErrorOutput().find("the command line was not carried out"), std::string::npos)
        << second.EndReport();
    outcome = Outcome::kSaidNotHandedOver;
  } else if (!second.IsRunning()) {
    // Handed over, or said in a box that its end closed at once.
    const DWORD code = second.WaitForExit(kStartTimeoutMs);
    if (code == static_cast<DWORD>(-1)) {
      outcome = Outcome::kHandedOver;
    } else {
      EXPECT_NE(code, 0u);
      EXPECT_NE(second.ErrorOutput().find("the command line was not carried out"), std::string::npos)
          << second.EndReport();
      outcome = Outcome::kSaidNotHandedOver;
    }
  } else {
    HWND secondNotify = second.NotifyWindow();
    ASSERT_TRUE(WaitUntil("the second's file loaded",
                          [&] { return HasLoaded(second, secondNotify) && FileInUse(secondNotify, file) == 1; },
                          kProgramPace))
        << second.EndReport();
    ASSERT_NO_FATAL_FAILURE(CloseAndWait(second));
    outcome = Outcome::kRanInPlace;
  }
  if (first.IsRunning()) first.WaitForExit(kStartTimeoutMs);

  const std::vector<LONG> completed = CompleteTaskIds(file);
  if (!ownFile) EXPECT_EQ(CompleteTaskIds(work), std::vector<LONG>{}) << "the line acted on the file open before";
  switch (outcome) {
    case Outcome::kHandedOver:
    case Outcome::kRanInPlace:
      EXPECT_EQ(completed.size(), 1u) << "the daily task is not completed exactly once ("
                                      << (outcome == Outcome::kHandedOver ? "handed over" : "run in place") << ")";
      EXPECT_EQ(LastUsedDataFile(), file);
      break;
    case Outcome::kSaidNotHandedOver:
      EXPECT_LE(completed.size(), 1u) << "the daily task completed twice";
      break;
    case Outcome::kUnknown:
      break;
  }
  // The moments held in place each have one way to end.
  if (moment.signal == SIGKILL) {
    EXPECT_EQ(outcome, Outcome::kSaidNotHandedOver) << "a line whose answer was lost was taken for done or run again";
  } else if (moment.at == EndAt::kHeldInTheOpen) {
    EXPECT_EQ(outcome, Outcome::kRanInPlace) << "a line whose open the end stopped was not left to its sender";
  } else if (moment.at == EndAt::kHeldInTheCompletion) {
    EXPECT_EQ(outcome, Outcome::kHandedOver);
  } else if (moment.at == EndAt::kSecondEndsHeldInTheCompletion) {
    // The answer waits for the completion's write: the second's end came first.
    EXPECT_EQ(outcome, Outcome::kSaidNotHandedOver) << "answered before the completion was carried out";
    EXPECT_NE(second.ErrorOutput().find("This start was asked to end while the running Quendrix carried"),
              std::string::npos)
        << second.EndReport();
    EXPECT_EQ(completed.size(), 1u) << "the begun completion was not carried out";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, EndToEndSecondStartEndTest,
    ::testing::Values(EndMoment{"EndHeldInTheOpen", EndAt::kHeldInTheOpen, SIGTERM, 0},
                      EndMoment{"EndHeldInTheCompletion", EndAt::kHeldInTheCompletion, SIGTERM, 0},
                      EndMoment{"CutOffHeldInTheOpen", EndAt::kHeldInTheOpen, SIGKILL, 0},
                      EndMoment{"CutOffHeldInTheCompletion", EndAt::kHeldInTheCompletion, SIGKILL, 0},
                      EndMoment{"EndBothHeldInTheCompletion", EndAt::kSecondEndsHeldInTheCompletion, SIGTERM, 0},
                      EndMoment{"EndOnceBroughtForward", EndAt::kBroughtForward, SIGTERM, 0},
                      EndMoment{"EndAfter160Ms", EndAt::kAfterMs, SIGTERM, 160},
                      EndMoment{"EndAfter250Ms", EndAt::kAfterMs, SIGTERM, 250},
                      EndMoment{"EndAfter600Ms", EndAt::kAfterMs, SIGTERM, 600},
                      EndMoment{"EndAfterTheSecondEnded", EndAt::kAfterTheSecondEnded, SIGTERM, 0}),
    [](const ::testing::TestParamInfo<EndMoment>& info) { return std::string(info.param.name); });
