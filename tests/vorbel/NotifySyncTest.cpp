// A device sync as the notify window lives it: a test process plays the sync
// library (it holds "VBQSYNC_MUTEX" and sends the start and the end); the
// wait window runs on its own thread on the offscreen screen.
#include "platform/system/Event.h"
#include "platform/system/Handle.h"
#include "resources/include/vorbel_dialogs.rh"
#include "tests/support/Picture.h"
#include "tests/support/Wait.h"
#include "tests/vorbel/client/NotifyTestSupport.h"

using namespace notify_test;
using vorbel::test::PumpUntil;

namespace {

class NotifySyncTest : public NotifyTest {
 protected:
  static std::u16string Text(HWND h) {
    TCHAR text[256] = {};
    GetWindowText(h, text, 256);
    return text;
  }

  Step HoldMutex() { return {Step::HoldSyncMutex, 0, {}}; }
};

}  // namespace

TEST_F(NotifySyncTest, TheWaitWindowShowsWhileTheSyncRunsAndTheEndReloadsOnce) {
  SyncLibraryLoaded library;
  AddTask(u"Synced task");
  EXPECT_EQ(RunClient({HoldMutex(), Request(MSG_SYNC_START, FileBlock(m_path, SYNC_GET))}),
            (std::vector<std::string>{"0", "1"}));
  HWND first = CNotifyWIndow::Get()->GetWaitWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetParent(first), m_main.m_hWnd);
  EXPECT_EQ(Text(GetDlgItem(first, IDC_PROGRESS_TEXT)),
            u"The file is currently being synchronized with the desktop computer. Please wait...");
  EXPECT_TRUE(PumpUntil("the wait window shown", [&] { return IsWindowVisible(first) != FALSE; }));
  EXPECT_TRUE(PumpUntil("the main window told of the sync", [&] { return m_main.Count(WM_SYNC_IN_PROGRESS, 1) == 1; }));
  EXPECT_TRUE(vorbel::test::ScreenMatchesPicture("vorbel/sync_wait_480x640.png"));

  // A second start replaces the wait window; the first one's thread ends.
  EXPECT_EQ(RunClient({HoldMutex(), Request(MSG_SYNC_START, FileBlock(m_path, SYNC_GET))}),
            (std::vector<std::string>{"0", "1"}));
  EXPECT_TRUE(PumpUntil("the first wait window gone and the main window told",
                        [&] { return !IsWindow(first) && m_main.Count(WM_SYNC_IN_PROGRESS, 0) == 1; }));
  HWND second = CNotifyWIndow::Get()->GetWaitWindow();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_TRUE(IsWindow(second));

  // The end of a sync that asks for a reload: the wait window goes, the
  // main window gets the refresh command once.
  EXPECT_EQ(RunClient({HoldMutex(), Request(MSG_SYNC_END, FileBlock(m_path, SYNC_GET_FORCE_RELOAD))}),
            (std::vector<std::string>{"0", "1"}));
  EXPECT_TRUE(PumpUntil("the second wait window gone and the main window told",
                        [&] { return !IsWindow(second) && m_main.Count(WM_SYNC_IN_PROGRESS, 0) == 2; }));
  EXPECT_FALSE(CNotifyWIndow::IsSyncInProgress());
  EXPECT_EQ(m_main.Count(WM_COMMAND, ID_FILE_REFRESH), 1);
  EXPECT_EQ(m_main.Count(WM_SYNC_IN_PROGRESS, 1), 2);
}

TEST_F(NotifySyncTest, AnEndWithoutChangesReloadsNothing) {
  EXPECT_EQ(RunClient({HoldMutex(), Request(MSG_SYNC_START, FileBlock(m_path, SYNC_APPLY)),
                       Request(MSG_SYNC_END, FileBlock(m_path, SYNC_APPLY_NO_RELOAD)),
                       Request(MSG_SYNC_END, FileBlock(u"\\tmp\\Other.vbd", SYNC_APPLY))}),
            (std::vector<std::string>{"0", "1", "1", "1"}));
  EXPECT_TRUE(PumpUntil("the main window told of the end", [&] { return m_main.Count(WM_SYNC_IN_PROGRESS, 0) == 1; }));
  EXPECT_EQ(m_main.Count(WM_COMMAND, ID_FILE_REFRESH), 0);
  EXPECT_FALSE(CNotifyWIndow::IsSyncInProgress());
}

// An end without changes whose counters cannot be read: what the sync
// stamped is not known, so the file is read again.
TEST_F(NotifySyncTest, AnEndWhoseCountersCannotBeReadReadsTheFileAgain) {
  m_store->failing.insert("counter");
  EXPECT_EQ(RunClient({HoldMutex(), Request(MSG_SYNC_START, FileBlock(m_path, SYNC_APPLY)),
                       Request(MSG_SYNC_END, FileBlock(m_path, SYNC_APPLY_NO_RELOAD))}),
            (std::vector<std::string>{"0", "1", "1"}));
  EXPECT_TRUE(PumpUntil("the main window told of the end", [&] { return m_main.Count(WM_SYNC_IN_PROGRESS, 0) == 1; }));
  EXPECT_TRUE(PumpUntil("the reload asked for", [&] { return m_main.Count(WM_COMMAND, ID_FILE_REFRESH) == 1; }));
  m_store->failing.erase("counter");
}

// While a device sync's wait window shows, the sync has the file: the quick
// entry's, the reminder service's and a second start's requests are refused
// beside it alone, with no job of the program's running; the sync's own are
// served. Once the sync has ended, the others are served too.
TEST_F(NotifySyncTest, BesideTheWaitWindowAloneOnlyTheSyncsOwnRequestsAreServed) {
  SyncLibraryLoaded library;
  CTodoItem* alpha = AddTask(u"Alpha");
  const LONG reminder = AddReminder(alpha, 46000.5)->GetID();
  AddContext(u"Office");
  CTodoItem sent;
  sent.SetCaption(u"Sent");
  sent.CreateUID();
  CReminderItem snooze;
  snooze.SetTodoItemID(alpha->GetID());
  snooze.SetReminderDateTime(47000.25);
  snooze.SetNextAlertDateTime(47000.25);
  snooze.SetReminderState(1);
  const std::vector<Step> others = {
      Request(MSG_ADD_TASK, AddTaskBlock(alpha->GetID(), 0, sent, nullptr, nullptr)),
      Request(LP_GETPLACES_MESSAGE_DATA, PlacesBlock(m_path, AnswerPath("places.txt"), 0)),
      Request(LP_GETROOTITEMS_MESSAGE_DATA, RootItemsBlock(m_path, AnswerPath("roots.txt"))),
      Request(REM_UPDATE_REMINDER, UpdateBlock(m_path, &snooze)),
      Request(REM_DISMISS_REMINDER, DismissBlock(m_path, reminder, alpha->GetID())),
      Request(LP_REM_GETLIST_MESSAGE_DATA, ReminderListBlock(m_path, AnswerPath("reminders.txt"), 0)),
      Request(REM_GET_TODO_ITEM, TodoBlock(m_path, alpha->GetID(), AnswerPath("todo.txt"))),
      Request(MSG_OPEN_FILE,
              TextBlock(u"\"" + m_path + u"\" /gototaskid=" + platform::Utf8ToUtf16(std::to_string(alpha->GetID()))))};
  const std::vector<Step> syncs = {HoldMutex(), Request(MSG_FILE_HAS_MODS, StampBlock(m_path, 0)),
                                   Request(MSG_SET_TIMESTAMP, StampBlock(m_path, 1))};
  EXPECT_EQ(RunClient({HoldMutex(), Request(MSG_SYNC_START, FileBlock(m_path, SYNC_GET))}),
            (std::vector<std::string>{"0", "1"}));
  ASSERT_NE(CNotifyWIndow::Get()->GetWaitWindow(), nullptr);
  ASSERT_FALSE(CJobScope::IsAnyOpen());

  // Refused, but a second start's line: queued, and carried out once the sync is over.
  const std::string refused = std::to_string((LONG)NOTIFY_E_JOB_RUNNING);
  std::vector<std::string> besideTheSync(others.size(), refused);
  besideTheSync.back() = "0";
  EXPECT_EQ(RunClient(others), besideTheSync);
  EXPECT_EQ(RunClient(syncs), (std::vector<std::string>{"0", "1", "1"}));
  EXPECT_EQ(alpha->GetChildCount(), 0);
  EXPECT_EQ(alpha->GetReminder()->GetReminderState(), 1);
  EXPECT_TRUE(m_lines->StillWait()) << "the line was carried out beside the sync";
  EXPECT_EQ(m_main.Take(WM_POST_FILE_OPEN).size(), 0u);

  EXPECT_EQ(RunClient({HoldMutex(), Request(MSG_SYNC_END, FileBlock(m_path, SYNC_APPLY_NO_RELOAD))}),
            (std::vector<std::string>{"0", "1"}));
  EXPECT_TRUE(PumpUntil("the wait window gone", [] { return CNotifyWIndow::Get()->GetWaitWindow() == nullptr; }));
  EXPECT_TRUE(PumpUntil("the wait window's object gone", [] { return !CDlgProgress::IsAnyActive(); }));
  EXPECT_TRUE(m_lines->CarryOut());
  EXPECT_EQ(m_main.Take(WM_POST_FILE_OPEN).size(), 1u);
  EXPECT_EQ(RunClient(others), (std::vector<std::string>{"0", "1", "1", "1", "1", "1", "1", "0"}));
  EXPECT_EQ(alpha->GetChildCount(), 1);
  EXPECT_EQ(alpha->GetReminder()->GetReminderState(), 2);
  EXPECT_TRUE(m_lines->CarryOut());
  EXPECT_EQ(m_main.Take(WM_POST_FILE_OPEN).size(), 2u);
}

// The sync library's process dies after its start (a crashing sync host):
// the wait does not outlive it. It ends by itself, and the file is read
// again as after a sync that changed it; the program takes taps again.
TEST_F(NotifySyncTest, TheWaitEndsByItselfWhenTheSyncLibraryDiesWithoutItsEnd) {
  EXPECT_EQ(RunClient({HoldMutex(), Request(MSG_SYNC_START, FileBlock(m_path, SYNC_GET)), {Step::Die, 0, {}}}),
            (std::vector<std::string>{"0", "1", "0"}));
  EXPECT_TRUE(PumpUntil("the wait gone and the file read again", [&] {
    return CNotifyWIndow::Get()->GetWaitWindow() == nullptr && !CDlgProgress::IsAnyActive() &&
           m_main.Count(WM_COMMAND, ID_FILE_REFRESH) == 1;
  }));
  EXPECT_TRUE(PumpUntil("the main window told of the end", [&] { return m_main.Count(WM_SYNC_IN_PROGRESS, 0) == 1; }));
  EXPECT_TRUE(IsWindowEnabled(m_main.m_hWnd));
  EXPECT_FALSE(CNotifyWIndow::IsSyncInProgress());
  EXPECT_FALSE(CJobScope::IsAnyOpen() && m_main.Count(WM_COMMAND, ID_FILE_REFRESH) == 0);
}

// A start and an end sent without the library's mutex: the end ends the
// wait as any end does (here one that asks for no reload), rather than
// leaving it to the library's watch. This thread serves only what is sent
// while the client runs, so the watch's timer comes after the end.
TEST_F(NotifySyncTest, AnEndEndsTheWaitAlsoWithoutTheSyncLibrary) {
  StartedClient client = StartClient(
      {Request(MSG_SYNC_START, FileBlock(m_path, SYNC_GET)), Request(MSG_SYNC_END, FileBlock(m_path, SYNC_GET))});
  int status = 0;
  ASSERT_TRUE(vorbel::test::WaitUntil("the client's end", [&] {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, 0);
    return ClientEnded(client, &status);
  }));
  EXPECT_EQ(ReadReplies(client.dir), (std::vector<std::string>{"1", "1"}));
  EXPECT_TRUE(PumpUntil("the wait gone", [&] {
    return CNotifyWIndow::Get()->GetWaitWindow() == nullptr && !CDlgProgress::IsAnyActive();
  }));
  EXPECT_EQ(m_main.Count(WM_COMMAND, ID_FILE_REFRESH), 0) << "the wait was left to the library's watch";
}

TEST_F(NotifySyncTest, TheRunningMarkDropsWhenTheSyncLibraryIsGone) {
  // The library started a sync and ended without telling: its mutex went
  // with its process.
  EXPECT_EQ(RunClient({HoldMutex(), Request(MSG_SYNC_START, FileBlock(m_path, SYNC_GET))}),
            (std::vector<std::string>{"0", "1"}));
  EXPECT_FALSE(IsSyncLibraryLoaded());
  EXPECT_FALSE(CNotifyWIndow::IsSyncInProgress());
  // Requests that wait for the end of a sync are served again.
  EXPECT_EQ(RunClient({Request(MSG_SET_TIMESTAMP, StampBlock(m_path, 1))}), (std::vector<std::string>{"1"}));
  HANDLE mutex = CreateMutex(nullptr, FALSE, u"VBQSYNC_MUTEX");
  EXPECT_TRUE(IsSyncLibraryLoaded());  // another handle than ours holds it
  CloseHandle(mutex);
}

// The pages ask the application context whether a device sync runs: it
// answers with the notify window's own state while that window exists.
TEST_F(NotifySyncTest, TheContextTellsThePagesWhileTheSyncRuns) {
  CAppContext& context = GetAppContext();
  auto send = [&](ULONG_PTR code, Bytes block) {
    COPYDATASTRUCT cds{code, (DWORD)block.size(), block.data()};
    return SendMessage(CNotifyWIndow::Get()->GetWindowHandle(), WM_COPYDATA, 0, (LPARAM)&cds);
  };
  // The sync library is loaded: its mutex exists.
  HANDLE library = CreateMutex(nullptr, FALSE, u"VBQSYNC_MUTEX");
  ASSERT_NE(library, nullptr);
  EXPECT_FALSE(context.IsSyncInProgress());
  EXPECT_EQ(send(MSG_SYNC_START, FileBlock(m_path, SYNC_GET)), 1);
  EXPECT_TRUE(context.IsSyncInProgress());
  EXPECT_EQ(send(MSG_SYNC_END, FileBlock(m_path, SYNC_APPLY_NO_RELOAD)), 1);
  EXPECT_TRUE(PumpUntil("the main window told of the end", [&] { return m_main.Count(WM_SYNC_IN_PROGRESS, 0) == 1; }));
  EXPECT_FALSE(context.IsSyncInProgress());

  // Without a notify window nobody answers: no sync.
  EXPECT_EQ(send(MSG_SYNC_START, FileBlock(m_path, SYNC_GET)), 1);
  EXPECT_TRUE(context.IsSyncInProgress());
  CNotifyWIndow::DestroyNotifyWindow();
  EXPECT_FALSE(context.IsSyncInProgress());
  CloseHandle(library);
  EXPECT_FALSE(CNotifyWIndow::IsSyncInProgress());  // the running mark went with the library
}

namespace {

DWORD LoadUntilReleased(LPVOID release) {
  WaitForSingleObject(static_cast<HANDLE>(release), 20000);
  return 0;
}

// A window of the program's thread: the message it gets ends the load.
class CLoadEnder : public CWnd {
 public:
  static constexpr UINT kEndLoad = WM_APP + 7;
  HANDLE release = nullptr;
  bool served = false;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kEndLoad) return CWnd::WindowProc(message, wParam, lParam);
    served = true;
    SetEvent(release);
    return 0;
  }
};

}  // namespace

// A sync that starts while the file loads waits until the load thread has
// ended, serving the program's windows meanwhile (here the message that
// ends the load); then it runs as ever.
TEST_F(NotifySyncTest, AStartWaitsForARunningLoadAndServesTheWindowsMeanwhile) {
  CAppContext& context = GetAppContext();
  auto send = [&](ULONG_PTR code, Bytes block) {
    COPYDATASTRUCT cds{code, (DWORD)block.size(), block.data()};
    return SendMessage(CNotifyWIndow::Get()->GetWindowHandle(), WM_COPYDATA, 0, (LPARAM)&cds);
  };
  HANDLE library = CreateMutex(nullptr, FALSE, u"VBQSYNC_MUTEX");  // the sync library is loaded
  ASSERT_NE(library, nullptr);
  CLoadEnder ender;
  ASSERT_TRUE(ender.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  ender.release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE loader = CreateThread(nullptr, 0, LoadUntilReleased, ender.release, 0, nullptr);
  ASSERT_NE(loader, nullptr);
  context.SetDataBeingLoaded(TRUE);
  context.SetDataLoadThread(loader);
  ender.PostMessage(CLoadEnder::kEndLoad);

  EXPECT_EQ(send(MSG_SYNC_START, FileBlock(m_path, SYNC_GET)), 1);
  EXPECT_TRUE(ender.served) << "the windows were not served during the wait";
  EXPECT_EQ(WaitForSingleObject(loader, 0), static_cast<DWORD>(WAIT_OBJECT_0)) << "started before the load ended";
  EXPECT_FALSE(context.IsDataBeingLoaded());
  EXPECT_NE(CNotifyWIndow::Get()->GetWaitWindow(), nullptr);

  EXPECT_EQ(send(MSG_SYNC_END, FileBlock(m_path, SYNC_APPLY_NO_RELOAD)), 1);
  EXPECT_TRUE(PumpUntil("the main window told of the end", [&] { return m_main.Count(WM_SYNC_IN_PROGRESS, 0) == 1; }));
  context.SetDataBeingLoaded(FALSE);
  CloseHandle(loader);
  CloseHandle(ender.release);
  ender.DestroyWindow();
  CloseHandle(library);
}
