// A command of the real program waits for the person (a message box, a
// dialog it does not register as a popup) and holds tasks of the
// open file until it returns. What other programs ask meanwhile does not
// pull the file from under it: a second start's line waits in the queue (the
// second start waits), the quick entry's task and the reminder service's
// dismiss are refused, what only reads is answered. Once the person lets
// the command go on, it does what it was asked on the file it began with,
// the second start's line is carried out after it, and the program ends in
// order: a freed task touched would stop the sanitized program.
#include "platform/base/Utf.h"
#include "tests/vorbel/DataFileReads.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndHeldProgram.h"
#include "tests/vorbel/EndToEndTestSupport.h"
#include "tests/vorbel/client/NotifyTestSupport.h"
#include "vorbel/NotifyProtocol.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace vorbel::test;
using namespace notify_test;

// Named, as the unity build puts this file beside others with helpers of the same names.
namespace waiting_command {

const LONG kRefused = static_cast<LONG>(NOTIFY_E_JOB_RUNNING);
constexpr LONG kNoAnswer = 0x7FFFFFFF;

// The notify window's answer to one request, or kNoAnswer when none came.
LONG Ask(HWND notify, ULONG_PTR code, Bytes block) {
  COPYDATASTRUCT cds{code, static_cast<DWORD>(block.size()), block.data()};
  DWORD_PTR answer = 0;
  if (!SendMessageTimeout(notify, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, kStartTimeoutMs,
                          &answer))
    return kNoAnswer;
  return static_cast<LONG>(answer);
}

LONG FileInUse(HWND notify, const std::u16string& file) { return Ask(notify, MSG_FILE_IN_USE, FileBlock(file)); }

// A later start that meets the waiting command hears that the program is
// busy and waits for it.
::testing::AssertionResult ToldToWait(CVorbelProcess& start, const std::string& what) {
  ::testing::AssertionResult told = WaitUntil(
      what, [&] { return start.ErrorOutput().find("busy") != std::string::npos || !start.IsRunning(); }, kProgramPace);
  if (!told) return told << start.EndReport();
  if (!start.IsRunning()) return ::testing::AssertionFailure() << "it ended: " << start.EndReport();
  return ::testing::AssertionSuccess();
}

// A command that waits in a window of its own, and what it does beside and after.
struct CommandCase {
  const WaitingCommand* command;
  // A dialog of the program's that edits nothing in place: the quick
  // entry's task and the reminder service's dismiss are taken beside it
  // (beside one that edits a task, a context or the options they wait).
  bool hearsTaskChanges;
  int tasksAfter;  // Work's tasks once the command has done its work
};

// Work holds Task 1 to Task 3; the outline shows Task 1 selected (its start
// line asks for it).
const CommandCase kCommands[] = {{&kDeleteQuestion, false, 2}, {&kAboutBox, true, 4}};

class EndToEndWaitingCommandTest : public ::testing::TestWithParam<CommandCase> {
 protected:
  void SetUp() override {
    MakeDataFile(m_work, 3);
    MakeDataFile(m_other, 1);
    m_program.KeepErrors();
    ASSERT_TRUE(m_program.Start(Quoted(m_work) + u" /gototaskid=1"));
    m_notify = m_program.WaitForNotifyWindow(kStartTimeoutMs);
    ASSERT_NE(m_notify, nullptr) << m_program.EndReport();
    ASSERT_TRUE(WaitUntil("the program to load its file", [&] { return HasLoaded(m_program, m_notify); },
                          kProgramPace));
    m_frame = m_program.MainWindow();
    ASSERT_NE(m_frame, nullptr) << m_program.EndReport();
  }

  // The command started as the person starts it; its window once it waits.
  HWND StartCommand() {
    const WaitingCommand& command = *GetParam().command;
    PostMessage(m_frame, WM_COMMAND, command.command, 0);
    return m_program.WaitForTopWindow(command.windowClass, command.title, kStartTimeoutMs);
  }

  // Ends the program by File > Exit, in order, with nothing reported.
  void ExitInOrder() {
    PostMessage(m_frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(m_program.WaitForExit(kStartTimeoutMs), 0u) << m_program.EndReport();
    EXPECT_EQ(m_program.ErrorOutput().find("Sanitizer"), std::string::npos) << m_program.ErrorOutput();
  }

  const std::u16string m_work = platform::PlatformPath(DocumentsDir() / "Work.vbd");
  const std::u16string m_other = platform::PlatformPath(DocumentsDir() / "Other.vbd");
  CVorbelProcess m_program;
  HWND m_notify = nullptr;
  HWND m_frame = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Commands, EndToEndWaitingCommandTest, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.command->name; });


TEST_P(EndToEndWaitingCommandTest, WhatOtherProgramsAskWaitsUntilTheCommandHasReturned) {
  HWND waiting = StartCommand();
  ASSERT_NE(waiting, nullptr) << "the command shows no window: " << m_program.EndReport();

  // A file manager opens Other: the second start hears that the program is
  // busy and waits.
  CVorbelProcess second;
  second.KeepErrors();
  ASSERT_TRUE(second.Start(Quoted(m_other)));
  ASSERT_TRUE(ToldToWait(second, "the second start told to wait"));

  CTodoItem sent;
  sent.SetCaption(u"Sent");
  sent.CreateUID();
  const bool taken = GetParam().hearsTaskChanges;
  EXPECT_EQ(Ask(m_notify, MSG_ADD_TASK, AddTaskBlock(0, 0, sent, nullptr, nullptr)), taken ? S_OK : kRefused);
  EXPECT_EQ(Ask(m_notify, REM_DISMISS_REMINDER, DismissBlock(m_work, 1, 1)), taken ? 1 : kRefused);
  // What only reads is answered.
  EXPECT_EQ(FileInUse(m_notify, m_work), 1);
  EXPECT_EQ(FileInUse(m_notify, m_other), 0);
  EXPECT_EQ(Ask(m_notify, LP_GETROOTITEMS_MESSAGE_DATA,
                RootItemsBlock(m_work, platform::PlatformPath(TempDir() / "roots.txt"))),
            1);
  EXPECT_TRUE(IsWindow(waiting)) << "the command's window went";
  EXPECT_TRUE(second.IsRunning()) << second.EndReport();

  // The person lets the command go on: it works on the file it began with,
  // then the second start's line opens Other.
  PostMessage(waiting, WM_COMMAND, GetParam().command->answer, 0);
  EXPECT_EQ(second.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(-1)) << second.EndReport();
  EXPECT_TRUE(WaitUntil("Other open", [&] { return FileInUse(m_notify, m_other) == 1 || !m_program.IsRunning(); },
                        kProgramPace))
      << m_program.EndReport();
  EXPECT_EQ(FileTaskCaptions(m_work).size(), static_cast<size_t>(GetParam().tasksAfter));
  EXPECT_EQ(CompleteTaskIds(m_work), std::vector<LONG>{});
  EXPECT_EQ(CompleteTaskIds(m_other), std::vector<LONG>{});
  ASSERT_NO_FATAL_FAILURE(ExitInOrder());
}

// The device sync's start ends what the person need not answer first (the
// command's window is closed: the command hears that it was cancelled) and
// is refused until the command has returned; asked again, it is taken, and
// the sync's end has the file read again.
TEST_P(EndToEndWaitingCommandTest, TheDeviceSyncStartsOnceTheCommandItEndedHasReturned) {
  HWND waiting = StartCommand();
  ASSERT_NE(waiting, nullptr) << "the command shows no window: " << m_program.EndReport();
  HANDLE library = CreateMutex(nullptr, FALSE, u"VBQSYNC_MUTEX");
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(Ask(m_notify, MSG_SYNC_START, FileBlock(m_work, SYNC_APPLY)), kRefused);
  EXPECT_TRUE(WaitUntil("the command's window closed", [&] { return !IsWindow(waiting); }, kProgramPace));
  LONG started = kRefused;
  EXPECT_TRUE(WaitUntil("the sync's start taken",
                        [&] { return (started = Ask(m_notify, MSG_SYNC_START, FileBlock(m_work, SYNC_APPLY))) != kRefused; },
                        kProgramPace));
  EXPECT_EQ(started, 1);
  AddTaskToFile(m_work, u"Synced");
  EXPECT_EQ(Ask(m_notify, MSG_SYNC_END, FileBlock(m_work, SYNC_APPLY)), 1);
  CloseHandle(library);
  EXPECT_EQ(FileTaskCaptions(m_work).size(), 4u) << "the cancelled command did its work";
  ASSERT_TRUE(WaitUntil("the file read again", [&] { return HasLoaded(m_program, m_notify); }, kProgramPace));
  ASSERT_NO_FATAL_FAILURE(ExitInOrder());
}

// A second start's file that does not exist: the running program says so in
// a box, within its handling of that line. A third start's file waits until
// the box is closed, then opens.
TEST(EndToEndWaitingCommandBoxTest, AThirdStartWaitsForTheBoxOfTheSecond) {
  const std::u16string work = platform::PlatformPath(DocumentsDir() / "Work.vbd");
  const std::u16string other = platform::PlatformPath(DocumentsDir() / "Other.vbd");
  const std::u16string missing = platform::PlatformPath(DocumentsDir() / "nothere.vbd");
  MakeDataFile(work, 3);
  MakeDataFile(other, 1);
  CVorbelProcess program;
  ASSERT_TRUE(program.Start(Quoted(work)));
  HWND notify = program.WaitForNotifyWindow(kStartTimeoutMs);
  ASSERT_NE(notify, nullptr) << program.EndReport();
  ASSERT_TRUE(WaitUntil("the program to load its file", [&] { return HasLoaded(program, notify); }, kProgramPace));

  CVorbelProcess second;
  ASSERT_TRUE(second.Start(Quoted(missing)));
  HWND box = program.WaitForTopWindow(kBoxClass, nullptr, kStartTimeoutMs);
  ASSERT_NE(box, nullptr) << "no word that the file does not exist: " << program.EndReport();
  CVorbelProcess third;
  third.KeepErrors();
  ASSERT_TRUE(third.Start(Quoted(other)));
  ASSERT_TRUE(ToldToWait(third, "the third start told to wait"));
  EXPECT_EQ(FileInUse(notify, work), 1) << "a file was opened beneath the box";
  EXPECT_TRUE(IsWindow(box));

  PostMessage(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_EQ(third.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(-1)) << third.EndReport();
  second.WaitForExit(kStartTimeoutMs);
  EXPECT_TRUE(WaitUntil("Other open", [&] { return FileInUse(notify, other) == 1 || !program.IsRunning(); },
                        kProgramPace))
      << program.EndReport();
  PostMessage(program.MainWindow(), WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(kStartTimeoutMs), 0u) << program.EndReport();
}

}  // namespace waiting_command
