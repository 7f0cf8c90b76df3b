// The device sync as the notify window sees it: MSG_SYNC_START and
// MSG_SYNC_END, and the monitor thread that shows the wait window meanwhile.
#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "app/JobScope.h"
#include "platform/base/ProcessHook.h"
#include "platform/gui/EndRequest.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinThread.h"
#include "platform/gui/Window.h"
#include "platform/gui/Wnd.h"
#include "platform/system/Event.h"
#include "platform/system/Handle.h"
#include "platform/system/Process.h"
#include "platform/system/Thread.h"
#include "platform/system/TickCount.h"
#include "resources/include/notify_strings.rh"
#include "storage/DataProvider.h"
#include "storage/DatabaseConfig.h"
#include "storage/MainLog.h"
#include "ui/dialogs/DlgProgress.h"
#include "vorbel/MainFrame.h"
#include "vorbel/NotifyShared.h"
#include "vorbel/NotifyWIndow.h"
#include "vorbel/VorbelApp.h"
#include "vorbel/VorbelDoc.h"

std::atomic<LONG> g_syncRunning{0};
std::atomic<ULONGLONG> g_syncMark{0};

using namespace notify;

namespace {

LPCTSTR SyncModeWord(DWORD mode) {
  switch (mode) {
    case SYNC_GET: return u"GET";
    case SYNC_APPLY_NO_RELOAD: return u"APPLY NO RELOAD";
    case SYNC_GET_FORCE_RELOAD: return u"GET FORCE RELOAD";
    default: return u"APPLY";
  }
}

// What a monitor thread starts with; its own handles, which it closes.
struct SyncMonitorStart {
  std::shared_ptr<SYNC_FIELDS> fields;
  HWND hMainWnd = nullptr;   // taken on the main thread
  HANDLE hStarted = nullptr;
  HANDLE hCancel = nullptr;
};

std::mutex g_holdLock;
SyncMonitorHold g_hold;

const platform::ProcessHookListing kHoldListing{"the sync monitor hold", [] {
  std::lock_guard<std::mutex> lock(g_holdLock);
  return platform::InstalledReading(static_cast<bool>(g_hold));
}};

void Hold(SyncMonitorPoint point, SYNC_FIELDS& fields) {
  SyncMonitorHold hold;
  {
    std::lock_guard<std::mutex> lock(g_holdLock);
    hold = g_hold;
  }
  if (hold) hold(point, fields);
}

// The progress window of a sync; it tells the fields its handle as soon as
// it has one, so that the main thread can tell which window shows. No job of
// the program's (it opens no job scope): the sync's requests are served
// beside it.
class CSyncWaitDlg : public CDlgProgress {
 public:
  CSyncWaitDlg(PROGRESS_THREAD_INFO* info, SYNC_FIELDS* fields)
      : CDlgProgress(info, nullptr, u"Sync wait"), m_pFields(fields) {}

  HWND m_hPublished = nullptr;

 protected:
  BOOL OnInitDialog() override {
    BOOL result = CDlgProgress::OnInitDialog();
    m_hPublished = m_hWnd;
    m_pFields->hWaitWnd.store(m_hWnd);
    Hold(SyncMonitorPoint::kPublished, *m_pFields);
    return result;
  }

 private:
  SYNC_FIELDS* m_pFields;
};

HANDLE Duplicate(HANDLE handle) {
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE, 0)) return nullptr;
  return copy;
}

}  // namespace

SyncMonitorHold ExchangeSyncMonitorHold(SyncMonitorHold hold) {
  std::lock_guard<std::mutex> lock(g_holdLock);
  std::swap(hold, g_hold);
  return hold;
}

UINT SyncMonitorProc(LPVOID pParam) {
  GetLog()->Enter(u"SyncMonitorProc");
  std::unique_ptr<SyncMonitorStart> start(static_cast<SyncMonitorStart*>(pParam));
  if (!start || !start->fields) {
    GetLog()->Leave(u"SyncMonitorProc");
    return 0;
  }
  SYNC_FIELDS& fields = *start->fields;
  const HWND main = start->hMainWnd;
  Hold(SyncMonitorPoint::kBegun, fields);
  if (main != nullptr) PostMessage(main, WM_SYNC_IN_PROGRESS, 1, 0);
  MSG msg;
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
  PROGRESS_THREAD_INFO info;
  info.hDone = start->hCancel;  // the sync's end (or the program's) cancels the wait
  info.hParent = main;
  CSyncWaitDlg* dlg = nullptr;
  try {
    dlg = new CSyncWaitDlg(&info, &fields);
    GetLog()->Write(u"Setting event 0x%.8x", (unsigned)(UINT_PTR)start->hStarted);
    if (start->hStarted != nullptr) SetEvent(start->hStarted);
    Hold(SyncMonitorPoint::kStarted, fields);
    GetLog()->Write(u"Showing wait window");
    dlg->ShowProgressWindow(TRUE, FALSE, IDS_SYNC_WAIT, nullptr);
    GetLog()->Write(u"The sync is over.");
  } catch (...) {
    GetLog()->Error(u"SyncMonitorProc: exception");
  }
  if (dlg != nullptr) {
    HWND own = dlg->m_hPublished;
    fields.hWaitWnd.compare_exchange_strong(own, nullptr);
    delete dlg;
  }
  if (start->hStarted != nullptr) CloseHandle(start->hStarted);
  if (start->hCancel != nullptr) CloseHandle(start->hCancel);
  if (main != nullptr && IsWindow(main)) SendMessage(main, WM_SYNC_IN_PROGRESS, 0, 0);
  GetLog()->Leave(u"SyncMonitorProc");
  return 0;
}

HWND CNotifyWIndow::GetWaitWindow() const { return m_sync->hWaitWnd.load(); }

void CancelMonitors(SYNC_FIELDS& fields) {
  std::lock_guard<std::mutex> lock(fields.lock);
  for (const SYNC_MONITOR& monitor : fields.monitors) SetEvent(monitor.hCancel);
}

void WaitForMonitors(const std::shared_ptr<SYNC_FIELDS>& fields) {
  std::vector<SYNC_MONITOR> monitors;
  {
    std::lock_guard<std::mutex> lock(fields->lock);
    monitors.swap(fields->monitors);
  }
  for (const SYNC_MONITOR& monitor : monitors) {
    DWORD start = GetTickCount();
    // The monitor ends with a message sent to the main window: handle it.
    while (MsgWaitForMultipleObjects(1, &monitor.hThread, FALSE, 100, 0) != WAIT_OBJECT_0) {
      if (GetTickCount() - start > 10000) break;
    }
    CloseHandle(monitor.hThread);
    CloseHandle(monitor.hCancel);
  }
}

namespace {

// Forgets the monitors that have ended (their cancel was set before).
void DropEndedMonitors(SYNC_FIELDS& fields) {
  std::lock_guard<std::mutex> lock(fields.lock);
  std::erase_if(fields.monitors, [](const SYNC_MONITOR& monitor) {
    if (WaitForSingleObject(monitor.hThread, 0) != WAIT_OBJECT_0) return false;
    CloseHandle(monitor.hThread);
    CloseHandle(monitor.hCancel);
    return true;
  });
}

}  // namespace

LRESULT CNotifyWIndow::OnSyncStart(const CNotifyBlock& block) {
  DWORD mode = 0;
  CString file;
  block.U32(FILE_MODE_OFFSET, &mode);
  block.Path(FILE_FILE_OFFSET, &file);
  // The sync's mark, when the start names one (an older library's does not).
  DWORD processId = 0;
  DWORD number = 0;
  ULONGLONG mark = 0;
  if (block.U32(SYNC_START_PROCESS_OFFSET, &processId) && block.U32(SYNC_START_NUMBER_OFFSET, &number) &&
      processId != 0) {
    mark = (static_cast<ULONGLONG>(processId) << 32) | number;
  }
  CAppContext& context = GetAppContext();
  GetLog()->Write(u"MSG_SYNC_START (%s), file: %s, mark: %s.", SyncModeWord(mode), file.GetString(),
                  mark != 0 ? SyncMarkName(processId, number).GetString() : u"none");
  if (!context.IsCurrentFile(file)) return 1;

  while (context.IsDataBeingLoaded()) {
    GetLog()->Write(u"Waiting for data loading to finish...");
    DWORD result = MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_ALLINPUT);
    GetLog()->Write(u"Wait result %i", (int)result);
    if (result == WAIT_OBJECT_0) {
      MSG msg;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
          // The program is ending: its own loop must see the quit too.
          GetLog()->Write(u"WM_QUIT while waiting for the load, no sync start");
          PostQuitMessage(static_cast<int>(msg.wParam));
          return 1;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    } else if (result != WAIT_TIMEOUT) {
      GetLog()->Write(u"Unknown wait result %i", (int)result);
    }
    if (CMainFrame::IsMainWindowActivated() && !MainWindowExists()) break;
  }
  if (!context.IsCurrentFile(file)) return 1;  // the load changed the file

  GetLog()->Write(u"Saving the database config");
  if (CDatabaseConfig* config = context.GetDatabaseConfig()) config->SaveSettings(FALSE);

  GetLog()->Write(u"The file is currently open by VBQ, forcibly closing popups.");
  if (g_syncRunning.load() != 0) CancelWaitWindow();
  ClosePopups();

  m_sync->hWaitWnd.store(nullptr);
  g_syncMark.store(mark);
  g_syncRunning.exchange(1);
  // The wait lasts until the sync's end, or until the process that started
  // it is gone without one (it died): its mark went with it. Other
  // processes keep the library loaded, so its mutex tells only of a start
  // that named no mark.
  m_bSyncWaits = true;
  m_strSyncFile = file;
  if (SetTimer(m_hWnd, kSyncProcessWatchTimer, kSyncProcessWatchMs, nullptr) == 0)
    GetLog()->Error(u"The sync process's watch could not be set, error = %i", (int)GetLastError());

  DropEndedMonitors(*m_sync);
  // The monitor gets the main window's handle from here: it reads no object
  // of this thread's, which may go while it runs.
  auto start = std::make_unique<SyncMonitorStart>();
  start->fields = m_sync;
  start->hMainWnd = MainWindow();
  SYNC_MONITOR monitor;
  HANDLE started = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  monitor.hCancel = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  start->hStarted = started != nullptr ? Duplicate(started) : nullptr;
  start->hCancel = monitor.hCancel != nullptr ? Duplicate(monitor.hCancel) : nullptr;
  CWinThread* thread = start->hCancel != nullptr
                           ? AfxBeginThread(&SyncMonitorProc, start.get(), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED)
                           : nullptr;
  if (thread != nullptr) monitor.hThread = Duplicate(thread->m_hThread);
  if (monitor.hThread == nullptr) {
    // Without our handle of it the thread cannot be waited for: it never runs.
    GetLog()->Error(u"The sync monitor could not be started, error = %i", (int)GetLastError());
    if (thread != nullptr) thread->Delete();
    for (HANDLE h : {started, monitor.hCancel, start->hStarted, start->hCancel})
      if (h != nullptr) CloseHandle(h);
    return 1;
  }
  start.release();  // the monitor's now
  {
    std::lock_guard<std::mutex> lock(m_sync->lock);
    m_sync->monitors.push_back(monitor);
  }
  GetLog()->Write(u"Created event 0x%.8x", (unsigned)(UINT_PTR)started);
  thread->ResumeThread();
  // The program's end ends the wait too: the monitor is then cancelled with
  // the others when the notify window goes.
  if (started != nullptr) {
    HANDLE waits[2] = {started, platform::gui::EndRequestEvent()};
    MsgWaitForMultipleObjects(2, waits, FALSE, 10000, 0);
    GetLog()->Write(u"Thread start signalled");
    CloseHandle(started);
  }
  PumpSentMessages(500);
  return 1;
}

LRESULT CNotifyWIndow::OnSyncEnd(const CNotifyBlock& block) {
  DWORD mode = 0;
  CString file;
  block.U32(FILE_MODE_OFFSET, &mode);
  block.Path(FILE_FILE_OFFSET, &file);
  GetLog()->Write(u"MSG_SYNC_END(%s), file: %s.", SyncModeWord(mode), file.GetString());
  EndSync(mode, file);
  return 1;
}

void CNotifyWIndow::OnSyncProcessWatch() {
  if (!m_bSyncWaits) {
    KillTimer(m_hWnd, kSyncProcessWatchTimer);
    return;
  }
  if (IsSyncProcessThere()) return;
  // What it wrote before it died is not known: the file is read again.
  GetLog()->Write(u"The device sync's process is gone without the sync's end; the wait ends, file: %s.",
                  m_strSyncFile.GetString());
  const CString file = m_strSyncFile;
  EndSync(SYNC_APPLY, file);
}

void CNotifyWIndow::EndSync(DWORD mode, const CString& file) {
  CAppContext& context = GetAppContext();
  // The end ends the wait whether or not the library is still there: a
  // wait that nothing would end leaves the program stuck.
  const bool wasRunning = g_syncRunning.exchange(0) != 0;
  CancelWaitWindow();
  BOOL lastLoadFailed = CVorbelDoc::GetLastLoadFailed();
  if (!context.IsCurrentFile(file) && !(wasRunning && file.IsEmpty()) && !lastLoadFailed) return;

  // What the sync wrote is taken in from here: a job until the reload, when
  // one is needed, has run.
  CJobScope job;
  ClosePopups();
  if (CDatabaseConfig* config = context.GetDatabaseConfig()) config->ClearSortCache();
  bool reload = false;
  if (mode == SYNC_APPLY || mode == SYNC_GET_FORCE_RELOAD) {
    if (lastLoadFailed) GetLog()->Write(u"The last file refresh failed, data reload forced");
    reload = true;
  } else if (lastLoadFailed) {
    GetLog()->Write(u"The last file refresh failed, data reload forced");
    reload = true;
  } else if (CDataProvider* provider = context.GetProvider()) {
    const HRESULT hr = provider->InitCounters();
    if (FAILED(hr)) {
      // What the sync stamped is not known here: the file is read again,
      // and the reload says so if it cannot be.
      GetLog()->Error(u"The counters cannot be read after the sync (0x%.8x), data reload forced",
                      static_cast<unsigned>(hr));
      reload = true;
    } else {
      GetLog()->Write(u"There were no data updates, no reload is required.");
      if (mode == SYNC_APPLY_NO_RELOAD) {
        if (CVorbelApp* app = GetVorbelApp()) app->NotifyTodoPageReloaded();
      }
    }
  }
  if (reload) {
    GetLog()->Write(u"The file is currently open by VBQ, forcing data reload.");
    CVorbelDoc::SetLastLoadFailed(FALSE);
    if (MainWindowExists()) CJobScope::PostReload(MainWindow(), ID_FILE_REFRESH, std::move(job));
  }
}
