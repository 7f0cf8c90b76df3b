// The device sync as the notify window sees it: MSG_SYNC_START and
// MSG_SYNC_END, and the monitor thread that shows the wait window meanwhile.
#include "app/AppContext.h"
#include "app/AppMessages.h"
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

// The progress window of a sync; it tells the fields its handle as soon as
// it has one, so that the main thread can cancel it.
class CSyncWaitDlg : public CDlgProgress {
 public:
  CSyncWaitDlg(PROGRESS_THREAD_INFO* info, CWnd* parent, SYNC_FIELDS* fields)
      : CDlgProgress(info, parent, u"Sync wait"), m_pFields(fields) {}

  HWND m_hPublished = nullptr;

 protected:
  BOOL OnInitDialog() override {
    BOOL result = CDlgProgress::OnInitDialog();
    m_hPublished = m_hWnd;
    m_pFields->hWaitWnd.store(m_hWnd);
    return result;
  }

 private:
  SYNC_FIELDS* m_pFields;
};

}  // namespace

UINT SyncMonitorProc(LPVOID pParam) {
  GetLog()->Enter(u"SyncMonitorProc");
  std::unique_ptr<std::shared_ptr<SYNC_FIELDS>> param(static_cast<std::shared_ptr<SYNC_FIELDS>*>(pParam));
  if (!param || !*param) {
    GetLog()->Leave(u"SyncMonitorProc");
    return 0;
  }
  SYNC_FIELDS& fields = **param;
  HWND main = fields.pMainWnd != nullptr ? fields.pMainWnd->GetSafeHwnd() : nullptr;
  if (main != nullptr) PostMessage(main, WM_SYNC_IN_PROGRESS, 1, 0);
  MSG msg;
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
  PROGRESS_THREAD_INFO info;
  info.pThread = AfxGetThread();
  CSyncWaitDlg* dlg = nullptr;
  try {
    dlg = new CSyncWaitDlg(&info, fields.pMainWnd, &fields);
    GetLog()->Write(u"Setting event 0x%.8x", (unsigned)(UINT_PTR)fields.hStartEvent);
    if (fields.hStartEvent != nullptr) SetEvent(fields.hStartEvent);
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
  if (main != nullptr && IsWindow(main)) SendMessage(main, WM_SYNC_IN_PROGRESS, 0, 0);
  GetLog()->Leave(u"SyncMonitorProc");
  return 0;
}

HWND CNotifyWIndow::GetWaitWindow() const { return m_sync->hWaitWnd.load(); }

void WaitForMonitors(const std::shared_ptr<SYNC_FIELDS>& fields) {
  std::vector<HANDLE> monitors;
  {
    std::lock_guard<std::mutex> lock(fields->lock);
    monitors.swap(fields->monitors);
  }
  for (HANDLE thread : monitors) {
    DWORD start = GetTickCount();
    // The monitor ends with a message sent to the main window: handle it.
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 100, 0) != WAIT_OBJECT_0) {
      if (GetTickCount() - start > 10000) break;
    }
    CloseHandle(thread);
  }
}

LRESULT CNotifyWIndow::OnSyncStart(const CNotifyBlock& block) {
  DWORD mode = 0;
  CString file;
  block.U32(FILE_MODE_OFFSET, &mode);
  block.Path(FILE_FILE_OFFSET, &file);
  CAppContext& context = GetAppContext();
  GetLog()->Write(u"MSG_SYNC_START (%s), file: %s.", SyncModeWord(mode), file.GetString());
  if (!context.IsCurrentFile(file)) return 1;

  while (context.IsDataBeingLoaded()) {
    GetLog()->Write(u"Waiting for data loading to finish...");
    DWORD result = MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_ALLINPUT);
    GetLog()->Write(u"Wait result %i", (int)result);
    if (result == WAIT_OBJECT_0) {
      MSG msg;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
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
  g_syncRunning.exchange(1);

  m_sync->pMainWnd = AfxGetMainWnd();
  auto* param = new std::shared_ptr<SYNC_FIELDS>(m_sync);
  CWinThread* thread = AfxBeginThread(&SyncMonitorProc, param, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (thread == nullptr) {
    delete param;
    return 1;
  }
  thread->m_pMainWnd = m_sync->pMainWnd;
  HANDLE own = nullptr;
  DuplicateHandle(GetCurrentProcess(), thread->m_hThread, GetCurrentProcess(), &own, 0, FALSE, 0);
  if (own != nullptr) {
    std::lock_guard<std::mutex> lock(m_sync->lock);
    m_sync->monitors.push_back(own);
  }
  m_sync->hStartEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  GetLog()->Write(u"Created event 0x%.8x", (unsigned)(UINT_PTR)m_sync->hStartEvent);
  thread->ResumeThread();
  MsgWaitForMultipleObjects(1, &m_sync->hStartEvent, FALSE, 10000, 0);
  GetLog()->Write(u"Thread start signalled");
  CloseHandle(m_sync->hStartEvent);
  m_sync->hStartEvent = nullptr;
  PumpSentMessages(500);
  return 1;
}

LRESULT CNotifyWIndow::OnSyncEnd(const CNotifyBlock& block) {
  DWORD mode = 0;
  CString file;
  block.U32(FILE_MODE_OFFSET, &mode);
  block.Path(FILE_FILE_OFFSET, &file);
  CAppContext& context = GetAppContext();
  GetLog()->Write(u"MSG_SYNC_END(%s), file: %s.", SyncModeWord(mode), file.GetString());
  BOOL wasRunning = IsSyncInProgress();
  if (wasRunning) {
    g_syncRunning.exchange(0);
    CancelWaitWindow();
  }
  BOOL lastLoadFailed = CVorbelDoc::GetLastLoadFailed();
  if (!context.IsCurrentFile(file) && !(wasRunning && file.IsEmpty()) && !lastLoadFailed) return 1;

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
    provider->InitCounters();
    GetLog()->Write(u"There were no data updates, no reload is required.");
    if (mode == SYNC_APPLY_NO_RELOAD) {
      if (CVorbelApp* app = GetVorbelApp()) app->NotifyTodoPageReloaded();
    }
  }
  if (reload) {
    GetLog()->Write(u"The file is currently open by VBQ, forcing data reload.");
    CVorbelDoc::SetLastLoadFailed(FALSE);
    if (MainWindowExists()) PostMessage(MainWindow(), WM_COMMAND, ID_FILE_REFRESH, 0);
  }
  return 1;
}
