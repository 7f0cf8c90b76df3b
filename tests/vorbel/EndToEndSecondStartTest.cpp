// A second start of the real program finds the first, hands it its command
// line and ends with -1, before it opens anything itself.
#include "app/AppMessages.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "platform/gui/WindowClass.h"
#include "resources/include/framework_commands.rh"
#include "storage/SQLiteDataProvider.h"
#include "tests/support/SlowCard.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vorbel/AppTestSupport.h"
#include "tests/vorbel/DataFileReads.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndTestSupport.h"
#include "tests/vorbel/client/NotifyTestSupport.h"
#include "vorbel/NotifyProtocol.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

using namespace vorbel::test;

namespace {

HWND MakeStandInNotifyWindow() { return MakeNotifyClassWindow(&StandInNotifyProc); }

class EndToEndSecondStartTest : public ::testing::Test {
 protected:
  void SetUp() override { g_handOver = HandOverRecord(); }
};

// What the program's notify window answers to MSG_FILE_IN_USE for `file`.
LRESULT FileInUse(HWND notify, const std::u16string& file) {
  std::vector<BYTE> block(FILE_MESSAGE_DATA_SIZE);
  const DWORD version = 1;
  std::memcpy(block.data(), &version, sizeof(version));
  std::memcpy(block.data() + 8, file.c_str(), (file.size() + 1) * sizeof(char16_t));
  COPYDATASTRUCT cds{MSG_FILE_IN_USE, static_cast<DWORD>(block.size()), block.data()};
  return SendMessage(notify, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
}

bool IsShown(HWND window) { return (GetWindowLong(window, GWL_STYLE) & WS_VISIBLE) != 0; }

// Whether the program has loaded its file (and still runs).
bool HasLoaded(CVorbelProcess& program, HWND notify) {
  DWORD_PTR loading = 1;
  return (SendMessageTimeout(notify, WM_IS_DATA_LOADED, 0, 0, SMTO_NORMAL, 10000, &loading) && loading == 0) ||
         !program.IsRunning();
}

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

  {
    CVorbelProcess second;
    ASSERT_TRUE(second.Start(u""));
    EXPECT_EQ(second.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(-1));
  }
  EXPECT_TRUE(first.IsRunning());
  if (standIn != nullptr) {
    PumpMessages();
    EXPECT_EQ(g_handOver.bringToFront, 1);
    EXPECT_TRUE(g_handOver.codes.empty()) << "an empty command line is not handed over";

    const std::u16string line =
        u"\"" + platform::PlatformPath(DocumentsDir() / "Named File.vbd") + u"\" /gototaskid=17";
    CVorbelProcess third;
    ASSERT_TRUE(third.Start(line));
    EXPECT_EQ(third.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(-1));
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

TEST_F(EndToEndSecondStartTest, ProgramInAnotherFolderIsNotTheSameProgram) {
  // A copy of the program elsewhere has its own single-instance name: it
  // does not hand over, and ends only because a notify window already serves
  // the user's data files.
  const std::filesystem::path copy = TempDir() / "copy" / "vorbel";
  std::filesystem::create_directories(copy.parent_path());
  std::filesystem::copy_file(VORBEL_PROGRAM, copy);
  CVorbelProcess first;
  ASSERT_TRUE(first.Start(u""));
  ASSERT_NE(first.WaitForWindow(kStartTimeoutMs), nullptr);
  HWND standIn = first.WaitForNotifyWindow(kNotifyWindowWaitMs) == nullptr ? MakeStandInNotifyWindow() : nullptr;

  CVorbelProcess other;
  ASSERT_TRUE(other.Start(u"", platform::PlatformPath(copy)));
  EXPECT_EQ(other.WaitForExit(kStartTimeoutMs), 0u);
  EXPECT_EQ(g_handOver.bringToFront, 0);
  EXPECT_TRUE(g_handOver.codes.empty());
  EXPECT_TRUE(first.IsRunning());
  if (standIn != nullptr) DestroyWindow(standIn);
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
  ASSERT_NE(first.WaitForNotifyWindow(kStartTimeoutMs), nullptr);
  {
    CVorbelProcess second;
    ASSERT_TRUE(second.Start(u"\"" + other + u"\""));
    EXPECT_EQ(second.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(-1));
  }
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
// switches act on it once it is. So does the list of File > Open.
TEST_F(EndToEndSecondStartTest, AFileHandedOverWhileTheStartListShowsIsOpened) {
  const std::u16string work = platform::PlatformPath(DocumentsDir() / "Work.vbd");
  const std::u16string home = platform::PlatformPath(DocumentsDir() / "Home.vbd");
  MakeDataFile(work, 3);
  MakeDataFile(home, 3);
  CVorbelProcess first;
  ASSERT_TRUE(first.Start(u""));
  HWND list = first.WaitForTopWindow(nullptr, u"All Folders", kStartTimeoutMs);
  ASSERT_NE(list, nullptr) << "no document list";
  HWND notify = first.WaitForNotifyWindow(kStartTimeoutMs);
  ASSERT_NE(notify, nullptr);
  ASSERT_TRUE(PumpUntil("the list shown", [&] { return IsShown(list); }, kProgramPace));
  EXPECT_EQ(first.MainWindow(), nullptr);
  EXPECT_EQ(first.WaitForWindow(kStartTimeoutMs), list) << "a second start brings another window forward";
  EXPECT_EQ(FileInUse(notify, home), 0);

  {
    CVorbelProcess second;
    ASSERT_TRUE(second.Start(Quoted(home) + u" /compltaskid=2"));
    EXPECT_EQ(second.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(-1));
  }
  // The hand-over waits for the open: it is done when the second has ended.
  EXPECT_EQ(FileInUse(notify, home), 1) << "the handed file is not open";
  EXPECT_EQ(FileInUse(notify, work), 0);
  HWND frame = first.MainWindow();
  ASSERT_NE(frame, nullptr) << "no main window";
  EXPECT_TRUE(IsShown(frame));
  EXPECT_FALSE(IsShown(list)) << "the list stays over the open file";

  // The list of File > Open goes the same way for a file handed over.
  PostMessage(frame, WM_COMMAND, ID_FILE_OPEN, 0);
  ASSERT_TRUE(PumpUntil("File > Open's list shown", [&] { return IsShown(list); }, kProgramPace));
  {
    CVorbelProcess third;
    ASSERT_TRUE(third.Start(Quoted(work)));
    EXPECT_EQ(third.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(-1));
  }
  EXPECT_EQ(FileInUse(notify, work), 1) << "the handed file is not open";
  EXPECT_FALSE(IsShown(list)) << "the list stays over the open file";

  PostMessage(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.WaitForExit(kStartTimeoutMs), 0u);
  EXPECT_EQ(LastUsedDataFile(), work);
  EXPECT_EQ(CompleteTaskIds(home), std::vector<LONG>{2}) << "the switch was not applied to the file";
  EXPECT_EQ(CompleteTaskIds(work), std::vector<LONG>{});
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
  const std::filesystem::path gate = TempDir() / "write-gate";
  const std::filesystem::path atGate = TempDir() / "write-held";
  CVorbelProcess first;
  {
    const ScopedSlowCard slowCard({{"VORBEL_SLOW_CARD_GATE", gate.string()}, {"VORBEL_SLOW_CARD_AT_GATE", atGate.string()}});
    ASSERT_TRUE(first.Start(Quoted(work)));
  }
  const HWND notify = first.WaitForNotifyWindow(kStartTimeoutMs);
  ASSERT_NE(notify, nullptr) << first.EndReport();
  ASSERT_TRUE(WaitUntil("the first to load its file", [&] { return HasLoaded(first, notify); }, kProgramPace));
  ASSERT_TRUE(first.IsRunning()) << first.EndReport();

  // Held in the first write of another process's add-task request, then asked to end.
  std::ofstream(gate).put('1');
  CTodoItem held;
  held.SetCaption(u"Held");
  notify_test::Bytes block = notify_test::AddTaskBlock(-1, 0, held, nullptr, nullptr);
  DWORD_PTR heldAnswer = 1;
  BOOL heldSent = FALSE;
  std::thread sender([&] {
    COPYDATASTRUCT cds{MSG_ADD_TASK, static_cast<DWORD>(block.size()), block.data()};
    heldSent = SendMessageTimeout(notify, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 60000,
                                  &heldAnswer);
  });
  struct Joined {
    std::thread& thread;
    std::filesystem::path gate;
    ~Joined() {
      std::filesystem::remove(gate);
      thread.join();
    }
  } joined{sender, gate};
  ASSERT_TRUE(WaitUntil("the request held in its write", [&] { return std::filesystem::exists(atGate); }, kProgramPace));

  // The second start reaches its hand-over (it brings the first's window
  // forward first) before the first is asked to end, so that the end's bound
  // does not run while the second starts.
  const std::unique_ptr<HWND__, BOOL (*)(HWND)> ours(MakeTopLevel(u"SecondStartWatch", &DefWindowProc, WS_VISIBLE),
                                                    &DestroyWindow);
  ASSERT_TRUE(SetForegroundWindow(ours.get()));
  auto firstInFront = [&] {
    DWORD owner = 0;
    HWND front = GetForegroundWindow();
    if (front != nullptr) GetWindowThreadProcessId(front, &owner);
    return owner == first.Id();
  };
  ASSERT_FALSE(firstInFront());
  CVorbelProcess second;
  second.KeepErrors();
  ASSERT_TRUE(second.Start(Quoted(other) + u" /gototaskid=2"));
  ASSERT_TRUE(WaitUntil("the second start to bring the first forward",
                        [&] { return firstInFront() || !second.IsRunning(); }, kProgramPace));
  ASSERT_EQ(kill(static_cast<pid_t>(first.Id()), SIGTERM), 0);
  ASSERT_TRUE(WaitUntil(
      "the second start to wait for the first's end",
      [&] { return second.ErrorOutput().find("waits for its end") != std::string::npos || !second.IsRunning(); },
      kProgramPace));
  ASSERT_TRUE(second.IsRunning()) << "the second start ended as though it had handed its line over: "
                                  << second.EndReport();

  std::filesystem::remove(gate);  // the first finishes the request and ends
  EXPECT_EQ(first.WaitForExit(kStartTimeoutMs), 0u) << first.EndReport();
  EXPECT_TRUE(heldSent) << "the begun request was not answered";
  EXPECT_EQ(heldAnswer, static_cast<DWORD_PTR>(S_OK));

  // The second runs as the first, with the file of its command line.
  HWND secondNotify = second.WaitForNotifyWindow(kStartTimeoutMs);
  ASSERT_NE(secondNotify, nullptr) << second.EndReport();
  EXPECT_TRUE(WaitUntil("the second's file open", [&] { return FileInUse(secondNotify, other) == 1 || !second.IsRunning(); },
                        kProgramPace));
  EXPECT_EQ(FileInUse(secondNotify, other), 1);
  HWND frame = second.MainWindow();
  ASSERT_NE(frame, nullptr) << second.EndReport();
  PostMessage(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(second.WaitForExit(kStartTimeoutMs), 0u) << second.EndReport();
  EXPECT_EQ(LastUsedDataFile(), other);
  EXPECT_EQ(ReadColumn(std::filesystem::path(platform::HostPath(work)), "select count(*) from TodoItems where Caption = 'Held'"),
            std::vector<std::string>{"1"});
}

// A command line that the running program does not take over (a dialog of it
// is open) is not taken for done: the second start says so and ends with
// the program's answer as its exit code, and nothing of the line is done.
TEST_F(EndToEndSecondStartTest, ALineTheProgramDidNotTakeOverIsSaidAndEndsTheStartWithTheFailure) {
  const std::u16string work = platform::PlatformPath(DocumentsDir() / "Work.vbd");
  const std::u16string other = platform::PlatformPath(DocumentsDir() / "Other.vbd");
  MakeDataFile(work, 1);
  MakeDataFile(other, 1);
  CVorbelProcess first;
  ASSERT_TRUE(first.Start(Quoted(work)));
  const HWND notify = first.WaitForNotifyWindow(kStartTimeoutMs);
  ASSERT_NE(notify, nullptr) << first.EndReport();
  ASSERT_TRUE(WaitUntil("the first to load its file", [&] { return HasLoaded(first, notify); }, kProgramPace));
  HWND frame = first.MainWindow();
  ASSERT_NE(frame, nullptr) << first.EndReport();
  PostMessage(frame, WM_COMMAND, ID_APP_ABOUT, 0);
  HWND about = first.WaitForTopWindow(u"#32770", nullptr, kStartTimeoutMs);
  ASSERT_NE(about, nullptr) << "no About box";

  CVorbelProcess second;
  ASSERT_TRUE(second.Start(Quoted(other)));
  HWND box = second.WaitForTopWindow(kBoxClass, u"Quendrix", kStartTimeoutMs);
  ASSERT_NE(box, nullptr) << "no word from the second start: " << second.EndReport();
  PostMessage(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_EQ(second.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(OPEN_FILE_E_NOT_TAKEN)) << second.EndReport();
  EXPECT_EQ(FileInUse(notify, work), 1) << "the first left its file";
  EXPECT_EQ(FileInUse(notify, other), 0);

  PostMessage(about, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitUntil("the About box gone", [&] { return !IsWindow(about); }, kProgramPace));
  PostMessage(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.WaitForExit(kStartTimeoutMs), 0u) << first.EndReport();
}
