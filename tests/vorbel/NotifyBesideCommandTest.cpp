// While a command of the program's thread waits for the person (a message
// box, a menu, a dialog, a drag's or a hold's wait), it holds tasks of the
// open file's lists. Another process sends every kind of request, served by
// that wait itself: those that would replace the file, read it again or
// change its tasks are refused as beside a job (the sender asks again),
// what only reads is answered. The device sync's start ends what can be
// ended of the wait first. After the command the refused requests are
// served, and a reload asked for beneath the command runs after it.
#include "platform/gui/MenuApi.h"
#include "platform/gui/Message.h"
#include "platform/gui/controls/MessageBox.h"
#include "tests/support/Wait.h"
#include "tests/vorbel/client/NotifyTestSupport.h"
#include "ui/dialogs/DlgItemProps.h"
#include "vorbel/DlgAbout.h"

#include <csignal>
#include <atomic>
#include <functional>

using namespace notify_test;

// Named, as the unity build puts this file beside others with helpers of the same names.
namespace beside_command {

const std::string kRefused = std::to_string((LONG)NOTIFY_E_JOB_RUNNING);

// A window of the test's whose messages run a function: a command's
// handler. A drag's wait on it ends when the window is told to cancel its
// modes (WM_CANCELMODE), as a page's drag ends.
class CCommandWindow : public CWnd {
 public:
  static constexpr UINT kRun = WM_APP + 0x41;
  std::function<void()> run;
  bool dragging = false;
  // Called at each turn of a drag's wait, which dispatches nothing posted.
  std::function<void()> eachTurn;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CANCELMODE && dragging) {
      dragging = false;
      ReleaseCapture();
    }
    if (message != kRun) return CWnd::WindowProc(message, wParam, lParam);
    if (run) run();
    return 0;
  }
};

// How a command waits, and how the person lets it go on.
struct CommandWait {
  const char* name;
  bool inHandler;  // run from a message's handler (false: where none is handled, as at a start)
  bool hearsTaskChanges;  // a dialog of the program's that hears of a changed task and edits nothing in place
  std::function<void(CCommandWindow& command)> wait;
  std::function<void(CCommandWindow& command)> goOn;
};

// The program's own dialogs as their modal loops run them: registered as
// popups, and closed by WM_CLOSE. The About box edits nothing and hears of
// a changed task; Task Properties edits its task in place, so that a change
// saved beneath it would store what its Cancel throws away.
CDialog* g_dialog = nullptr;

void RunDialog(CDialog& dialog) {
  g_dialog = &dialog;
  dialog.DoModal();
  g_dialog = nullptr;
}

void CancelDialog() {
  if (g_dialog != nullptr && g_dialog->GetSafeHwnd() != nullptr) g_dialog->PostMessage(WM_COMMAND, IDCANCEL);
}

const CommandWait kWaits[] = {
    {"TheAboutBox", true, true,
     [](CCommandWindow&) {
       CDlgAbout about;
       RunDialog(about);
     },
     [](CCommandWindow&) { CancelDialog(); }},
    {"TaskProperties", true, false,
     [](CCommandWindow&) {
       CAppContext& context = GetAppContext();
       ADJACENT_ITEM_DATA record;
       record.pItem = context.GetTodoTree()->GetAt(0);
       CDlgItemProps properties(&record, context.GetProvider(), context.GetTodoTree(), context.GetPlaces(),
                                AfxGetMainWnd());
       RunDialog(properties);
     },
     [](CCommandWindow&) { CancelDialog(); }},
    {"AMessageBox", true, false,
     [](CCommandWindow&) { MessageBox(AfxGetMainWnd()->m_hWnd, u"Delete the task?", u"Quendrix", MB_YESNOCANCEL); },
     [](CCommandWindow&) { PostMessage(GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0); }},
    {"AMessageBoxAtTheStart", false, false,
     [](CCommandWindow&) { MessageBox(AfxGetMainWnd()->m_hWnd, u"Not found", u"Quendrix", MB_OK); },
     [](CCommandWindow&) { PostMessage(GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }},
    {"AMenu", true, false,
     [](CCommandWindow&) {
       HMENU menu = CreatePopupMenu();
       AppendMenu(menu, MF_STRING, 7, u"Delete task");
       TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, AfxGetMainWnd()->m_hWnd, nullptr);
       DestroyMenu(menu);
     },
     [](CCommandWindow&) { platform::gui::CancelModesForModal(nullptr); }},
    // A drag or a hold: the handler holds the stylus and waits for it,
    // taking in what is sent to its thread meanwhile.
    {"ADrag", true, false,
     [](CCommandWindow& command) {
       command.dragging = true;
       command.SetCapture();
       while (command.dragging) {
         MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_MOUSE);
         if (command.eachTurn) command.eachTurn();
       }
     },
     [](CCommandWindow& command) {
       command.dragging = false;
       ReleaseCapture();
     }},
};

class NotifyBesideCommandTest : public NotifyTest, public ::testing::WithParamInterface<CommandWait> {
 protected:
  void SetUp() override {
    NotifyTest::SetUp();
    m_alpha = AddTask(u"Alpha");
    m_reminder = AddReminder(m_alpha, 46000.5)->GetID();
    m_sent.SetCaption(u"Sent");
    m_sent.CreateUID();
    ASSERT_TRUE(m_command.CreateEx(0, AfxRegisterWndClass(0), u"Command", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
    ASSERT_TRUE(m_steps.CreateEx(0, AfxRegisterWndClass(0), u"Steps", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
  }
  void TearDown() override {
    m_steps.DestroyWindow();
    m_command.DestroyWindow();
    NotifyTest::TearDown();
  }

  // The requests of every sender that would change the tree or read the
  // file again, what only reads, and last a second start's line (which ends
  // a menu's or a drag's wait: it is queued, and the person need answer
  // nothing there).
  std::vector<Step> Requests() {
    const std::u16string alpha = platform::Utf8ToUtf16(std::to_string(m_alpha->GetID()));
    return {Request(MSG_ADD_TASK, AddTaskBlock(m_alpha->GetID(), 0, m_sent, nullptr, nullptr)),
            Request(REM_DISMISS_REMINDER, DismissBlock(m_path, m_reminder, m_alpha->GetID())),
            Request(REM_UPDATE_REMINDER, SnoozeBlock(m_path, m_alpha->GetID(), 47000.25)),
            Request(MSG_SYNC_END, FileBlock(m_path, SYNC_APPLY)),
            Request(LP_GETROOTITEMS_MESSAGE_DATA, RootItemsBlock(m_path, AnswerPath("roots.txt"))),
            Request(REM_GET_TODO_ITEM, TodoBlock(m_path, m_alpha->GetID(), AnswerPath("todo.txt"))),
            Request(MSG_FILE_IN_USE, FileBlock(m_path)),
            Request(MSG_OPEN_FILE, TextBlock(u"/compltaskid=" + alpha))};
  }

  // The command waits as the case says while a client sends `steps`,
  // served by that wait. Once the client has ended, the person lets the
  // command go on when `personGoesOn` (else something else must end the
  // wait: the watchdog fails the test when nothing does). The replies.
  std::vector<std::string> SendWhileTheCommandWaits(const std::vector<Step>& steps, bool personGoesOn) {
    // The watchdog's thread may have the person go on after all.
    std::atomic<bool> goesOn{personGoesOn};
    const CommandWait& wait = GetParam();
    StartedClient client;
    bool waited = false;
    m_command.run = [&] {
      waited = true;
      wait.wait(m_command);
    };
    // Looks from inside the wait, on this thread, until the client has
    // ended: from a drag's own turns, or from steps posted one after another.
    bool seen = false;
    auto lookOnce = [&] {
      int status = 0;
      if (seen || !ClientEnded(client, &status)) return seen;
      seen = true;
      if (goesOn) wait.goOn(m_command);
      return true;
    };
    std::function<void()> look = [&] {
      if (lookOnce()) return;
      Sleep(5);
      m_steps.Post(look);
    };
    m_command.eachTurn = [&] { lookOnce(); };
    client = StartClient(steps, vorbel::test::kSameUser, {}, std::string("beside-") + wait.name);
    m_steps.Post(look);
    vorbel::test::Watchdog watchdog("the command's wait to end", [&] {
      if (client.pid > 0) kill(client.pid, SIGKILL);
      goesOn = true;
    });
    if (wait.inHandler) {
      m_command.SendMessage(CCommandWindow::kRun);
    } else {
      m_command.run();
    }
    EXPECT_TRUE(waited);
    int status = 0;
    EXPECT_TRUE(vorbel::test::WaitUntil("the client's end", [&] { return ClientEnded(client, &status); }));
    m_steps.steps.clear();  // a look still posted would find nothing of this call
    m_command.eachTurn = nullptr;
    return ReadReplies(client.dir);
  }

  CTodoItem* m_alpha = nullptr;
  LONG m_reminder = 0;
  CTodoItem m_sent;  // the quick entry's task: one UID, so that it is stored once
  CCommandWindow m_command;
  ui_test::CStepWindow m_steps;
};

INSTANTIATE_TEST_SUITE_P(Waits, NotifyBesideCommandTest, ::testing::ValuesIn(kWaits),
                         [](const ::testing::TestParamInfo<CommandWait>& info) { return info.param.name; });

TEST_P(NotifyBesideCommandTest, WhatWouldPullTheFileFromUnderTheCommandIsRefusedUntilItReturns) {
  const std::string beforeFile = FileTasks();
  // Refused: the sync's end; the task, the dismiss and the snooze unless a
  // dialog that hears of them, and edits nothing in place, waits. Answered:
  // the reads. Queued: the line, carried out once the command has returned.
  const bool taken = GetParam().hearsTaskChanges;
  const std::string task = taken ? "0" : kRefused;
  const std::string reminder = taken ? "1" : kRefused;
  EXPECT_EQ(SendWhileTheCommandWaits(Requests(), true),
            (std::vector<std::string>{task, reminder, reminder, kRefused, "1", "1", "1", "0"}));
  EXPECT_FALSE(m_alpha->GetIsComplete());
  EXPECT_TRUE(m_main.Take(WM_POST_FILE_OPEN).empty()) << "the line was carried out beneath the command";
  EXPECT_EQ(m_main.Count(WM_COMMAND, ID_FILE_REFRESH), 0);
  if (!taken) {
    EXPECT_EQ(m_alpha->GetChildCount(), 0);
    ASSERT_NE(m_alpha->GetReminder(), nullptr);
    EXPECT_EQ(m_alpha->GetReminder()->GetReminderState(), 1);
    EXPECT_EQ(FileTasks(), beforeFile);
  }

  // The command has returned: the line queued beneath it is carried out,
  // once, and the same requests are served (what was taken already is
  // answered as taken, the dismissed reminder as gone).
  EXPECT_TRUE(m_lines->CarryOut());
  EXPECT_EQ(m_main.Take(WM_POST_FILE_OPEN).size(), 1u);
  EXPECT_EQ(m_lines->Line(1).state, LineState::kDone);
  EXPECT_EQ(RunClient(Requests()), (std::vector<std::string>{taken ? "1" : "0", "1", "1", "1", "1", "1", "1", "0"}));
  EXPECT_EQ(m_alpha->GetChildCount(), 1);
  EXPECT_TRUE(PumpUntil("the sync's end asks for a reload",
                        [&] { return m_main.Count(WM_COMMAND, ID_FILE_REFRESH) == 1; }));
}

// The device sync's start ends the wait where the person need not answer
// (a box's Cancel, the menu and the drag cancelled), and is refused: the
// command returns before the sync touches the file. Asked again, the start
// is taken.
TEST_P(NotifyBesideCommandTest, TheDeviceSyncsStartEndsTheWaitAndIsTakenOnceTheCommandReturned) {
  EXPECT_EQ(SendWhileTheCommandWaits({{Step::HoldSyncMutex, 0, {}}, Request(MSG_SYNC_START, FileBlock(m_path, SYNC_GET))},
                                     false),
            (std::vector<std::string>{"0", kRefused}));
  HANDLE library = CreateMutex(nullptr, FALSE, u"VBQSYNC_MUTEX");
  EXPECT_EQ(RunClient({Request(MSG_SYNC_START, FileBlock(m_path, SYNC_GET)), Request(MSG_SYNC_END, FileBlock(m_path, SYNC_GET))}),
            (std::vector<std::string>{"1", "1"}));
  CloseHandle(library);
}

}  // namespace beside_command
