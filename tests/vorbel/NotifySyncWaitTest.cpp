// The device sync's waits in the notify window, with the wait window's
// thread (the sync monitor) held at the points where a cancel, the program's
// end or the main window's going could be missed: each must still end the
// monitor, and a wait of the main thread must hear the program's end.
#include "platform/gui/EndRequest.h"
#include "platform/system/Event.h"
#include "platform/system/Handle.h"
#include "tests/support/Wait.h"
#include "tests/vorbel/client/NotifyTestSupport.h"
#include "ui/dialogs/DlgProgress.h"
#include "vorbel/NotifyShared.h"

#include <atomic>
#include <condition_variable>

using namespace notify_test;
using namespace std::chrono_literals;
using vorbel::test::PumpUntil;
using vorbel::test::WaitUntil;
using vorbel::test::Watchdog;

namespace {

// Holds the monitor thread at one point until released, or until `until`
// answers true for the fields; never longer than the tests' deadline.
class MonitorGate {
 public:
  explicit MonitorGate(SyncMonitorPoint at, std::function<bool(SYNC_FIELDS&)> until = nullptr)
      : m_at(at), m_until(std::move(until)), m_hold([this](SyncMonitorPoint point, SYNC_FIELDS& fields) {
          if (point == m_at) Hold(fields);
        }) {}
  ~MonitorGate() { Release(); }

  bool IsHeld() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_held;
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_released = true;
    }
    m_changed.notify_all();
  }

 private:
  void Hold(SYNC_FIELDS& fields) {
    const auto deadline = std::chrono::steady_clock::now() + vorbel::test::kWaitDeadline;
    std::unique_lock<std::mutex> lock(m_lock);
    m_held = true;
    while (!m_released && std::chrono::steady_clock::now() < deadline) {
      if (m_until) {
        lock.unlock();
        const bool over = m_until(fields);
        lock.lock();
        if (over) break;
      }
      m_changed.wait_for(lock, 10ms);
    }
  }

  SyncMonitorPoint m_at;
  std::function<bool(SYNC_FIELDS&)> m_until;
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_held = false;
  bool m_released = false;
  ScopedSyncMonitorHold m_hold;  // last: installed once the gate is whole, removed first
};

class NotifySyncWaitTest : public NotifyTest {
 protected:
  void SetUp() override {
    NotifyTest::SetUp();
    m_library = CreateMutex(nullptr, FALSE, u"VBQSYNC_MUTEX");  // the sync library is loaded
    ASSERT_NE(m_library, nullptr);
  }
  void TearDown() override {
    NotifyTest::TearDown();
    if (m_library != nullptr) CloseHandle(m_library);
    CNotifyWIndow::IsSyncInProgress();  // drops a running mark that the library left
  }

  LRESULT Send(ULONG_PTR code, DWORD mode) {
    Bytes block = FileBlock(m_path, mode);
    COPYDATASTRUCT cds{code, (DWORD)block.size(), block.data()};
    return SendMessage(CNotifyWIndow::Get()->GetWindowHandle(), WM_COPYDATA, 0, (LPARAM)&cds);
  }
  static HWND WaitWindow() {
    CNotifyWIndow* notify = CNotifyWIndow::Get();
    return notify != nullptr ? notify->GetWaitWindow() : nullptr;
  }

  HANDLE m_library = nullptr;
};

}  // namespace

// The sync ends before its monitor has made the wait window: the window must
// not come up afterwards and stay.
TEST_F(NotifySyncWaitTest, AnEndBeforeTheWaitWindowIsMadeStillEndsTheMonitor) {
  MonitorGate gate(SyncMonitorPoint::kStarted);
  EXPECT_EQ(Send(MSG_SYNC_START, SYNC_GET), 1);
  ASSERT_TRUE(WaitUntil("the monitor held before its window", [&] { return gate.IsHeld(); }));
  EXPECT_EQ(Send(MSG_SYNC_END, SYNC_APPLY_NO_RELOAD), 1);
  gate.Release();
  EXPECT_TRUE(PumpUntil("the monitor to end and tell the main window",
                        [&] { return m_main.Count(WM_SYNC_IN_PROGRESS, 0) == 1; }))
      << "the wait window stays after the sync's end";
  EXPECT_EQ(WaitWindow(), nullptr);
}

// The program is asked to end while the wait window shows: the notify
// window's end cancels the monitor, which ends before the notify window is
// gone, not at the wait's own bound with the window still up.
TEST_F(NotifySyncWaitTest, TheProgramsEndEndsTheMonitorWhileTheWaitWindowShows) {
  // Held with its window published until the main thread waits for it.
  MonitorGate gate(SyncMonitorPoint::kPublished, [](SYNC_FIELDS& fields) {
    std::lock_guard<std::mutex> lock(fields.lock);
    return fields.monitors.empty();
  });
  EXPECT_EQ(Send(MSG_SYNC_START, SYNC_GET), 1);
  ASSERT_TRUE(WaitUntil("the wait window published", [&] { return gate.IsHeld(); }));
  const HWND wait = WaitWindow();
  ASSERT_NE(wait, nullptr);
  {
    EndRequested end;
    end.Request();
    CNotifyWIndow::DestroyNotifyWindow();
  }
  EXPECT_FALSE(IsWindow(wait)) << "the monitor was not ended by the program's end";
  if (IsWindow(wait)) {
    PostMessage(wait, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(WaitUntil("the left monitor to end", [&] { return !IsWindow(wait); }));
  }
}

// The main window goes, object and all, while a monitor starts: the monitor
// names it by the handle it was given and reads nothing of it (a read of the
// freed object is a sanitizer report).
TEST_F(NotifySyncWaitTest, TheMonitorReadsNothingOfAMainWindowThatWent) {
  auto* main = new CMainRecorder();
  ASSERT_TRUE(main->CreateEx(0, u"NotifyTestMain", u"Quendrix", WS_CAPTION | WS_VISIBLE, 0, 0, 480, 640, nullptr,
                             nullptr));
  m_thread.m_pMainWnd = main;
  MonitorGate gate(SyncMonitorPoint::kStarted);
  EXPECT_EQ(Send(MSG_SYNC_START, SYNC_GET), 1);
  ASSERT_TRUE(WaitUntil("the monitor held before its window", [&] { return gate.IsHeld(); }));
  m_thread.m_pMainWnd = &m_main;
  main->DestroyWindow();
  delete main;
  gate.Release();
  // With no window to stand in, the wait window cannot be made: the monitor ends.
  EXPECT_TRUE(PumpUntil("the monitor to end", [] { return !CDlgProgress::IsAnyActive(); }));
  EXPECT_EQ(WaitWindow(), nullptr);
  EXPECT_EQ(Send(MSG_SYNC_END, SYNC_APPLY_NO_RELOAD), 1);
}

// The program is asked to end while the sync's start waits for its monitor:
// the start's wait (up to 10 s) hears the end.
TEST_F(NotifySyncWaitTest, TheStartsWaitForTheMonitorHearsTheEnd) {
  MonitorGate gate(SyncMonitorPoint::kBegun);
  EndRequested end;
  std::thread ender([&] {
    if (WaitUntil("the monitor held at its start", [&] { return gate.IsHeld(); })) end.Request();
  });
  {
    // Well under the wait's own 10 s: only the end request may end it.
    Watchdog watchdog("the sync start's wait to hear the end", [&] { gate.Release(); }, 5s);
    EXPECT_EQ(Send(MSG_SYNC_START, SYNC_GET), 1);
  }
  ender.join();
  gate.Release();
  CNotifyWIndow::DestroyNotifyWindow();
}

// An end asked for while the sync's start waits for the file's load: the
// start gives up, and the quit stays for the program's own loop.
TEST_F(NotifySyncWaitTest, TheStartsWaitForTheLoadLeavesTheQuitToTheProgram) {
  ASSERT_FALSE(CNotifyWIndow::IsSyncInProgress());
  CAppContext& context = GetAppContext();
  HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE loader = CreateThread(
      nullptr, 0, [](LPVOID r) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(r), 60000); }, release, 0,
      nullptr);
  ASSERT_NE(loader, nullptr);
  context.SetDataBeingLoaded(TRUE);
  context.SetDataLoadThread(loader);
  EndRequested end;
  end.Request(7);
  {
    Watchdog watchdog("the sync start to give up at the end", [&] { SetEvent(release); }, 10s);
    EXPECT_EQ(Send(MSG_SYNC_START, SYNC_GET), 1);
  }
  MSG msg{};
  EXPECT_TRUE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "the quit was taken from the program";
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_FALSE(CNotifyWIndow::IsSyncInProgress()) << "a sync started while the program ends";
  SetEvent(release);
  WaitForSingleObject(loader, 10000);
  context.SetDataBeingLoaded(FALSE);
  CloseHandle(loader);
  CloseHandle(release);
}
