#include "vorbel/NotifyWIndow.h"

#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "app/JobScope.h"
#include "platform/base/ProcessHook.h"
#include "platform/gui/EndRequest.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinStyles.h"
#include "platform/gui/WinThread.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/Wnd.h"
#include "platform/rc/Resources.h"
#include "platform/services/ReminderServiceProtocol.h"
#include "platform/system/Handle.h"
#include "platform/system/Mutex.h"
#include "platform/system/Process.h"
#include "platform/system/ThreadId.h"
#include "platform/system/TickCount.h"
#include "storage/CommonHelpers.h"
#include "storage/DataProvider.h"
#include "storage/MainLog.h"
#include "ui/dialogs/DlgProgress.h"
#include "ui/dialogs/InPlaceEdit.h"
#include "vorbel/CommandLineRunner.h"
#include "vorbel/MainFrame.h"
#include "vorbel/NotifyShared.h"

#include <algorithm>
#include <string_view>

// What the reminder service knows of this window must agree with it.
static_assert(REM_PROGRAM_ANSWER_JOB_RUNNING == NOTIFY_E_JOB_RUNNING);
static_assert(std::u16string_view(REMINDER_SERVICE_PROGRAM_WINDOW_CLASS) ==
              std::u16string_view(CNotifyWIndow::kClassName));

namespace {

std::atomic<CNotifyWIndow*> g_notify{nullptr};
bool g_classRegistered = false;

const platform::ProcessHookListing kNotifyWindowListing{"the notify window", [] {
  return platform::PointerReading(g_notify.load()) + ", sync running " + platform::NumberReading(g_syncRunning.load());
}};

}  // namespace

namespace notify {

HWND MainWindow() {
  CWnd* main = AfxGetMainWnd();
  return main != nullptr ? main->GetSafeHwnd() : nullptr;
}

bool MainWindowExists() {
  HWND main = MainWindow();
  return main != nullptr && IsWindow(main);
}

void PumpSentMessages(DWORD milliseconds) {
  // Only messages sent by other threads are handled here (wake mask 0):
  // the sync monitor sends to the main window while this thread waits.
  // The program's end ends the wait.
  HANDLE end = platform::gui::EndRequestEvent();
  DWORD start = GetTickCount();
  for (;;) {
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= milliseconds) return;
    if (MsgWaitForMultipleObjects(1, &end, FALSE, milliseconds - elapsed, 0) == WAIT_OBJECT_0) return;
  }
}

}  // namespace notify

using namespace notify;

CNotifyWIndow::CNotifyWIndow() : m_sync(std::make_shared<SYNC_FIELDS>()) {}

CNotifyWIndow::~CNotifyWIndow() {
  if (m_bHookInstalled) CMyDialog::SetPopupHook(m_pPreviousHook);
  CancelWaitWindow();
  WaitForMonitors(m_sync);
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
}

CNotifyWIndow* CNotifyWIndow::Get() { return g_notify.load(); }

HWND CNotifyWIndow::CreateNotifyWindow() {
  CNotifyWIndow* self = g_notify.load();
  if (self != nullptr) return self->m_hWnd;
  if (!g_classRegistered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = &CNotifyWIndow::DlgProc;
    wc.hInstance = AfxGetResourceHandle();
    wc.lpszClassName = kClassName;
    g_classRegistered = RegisterClass(&wc) != 0;
  }
  self = new CNotifyWIndow();
  g_notify.store(self);
  self->m_hWnd = CreateWindow(kClassName, kWindowName, WS_CAPTION, 0, 0, 0, 0, nullptr, nullptr,
                              AfxGetResourceHandle(), nullptr);
  if (self->m_hWnd == nullptr) {
    GetLog()->Error(u"Unable to create the notify window, error = %i", (int)GetLastError());
    DestroyNotifyWindow();
    return nullptr;
  }
  ShowWindow(self->m_hWnd, SW_HIDE);
  self->m_pPreviousHook = CMyDialog::SetPopupHook(self);
  self->m_bHookInstalled = true;
  // The pages ask the context whether a device sync runs.
  GetAppContext().ExchangeSyncStateQuery(&CNotifyWIndow::IsSyncInProgress);
  return self->m_hWnd;
}

void CNotifyWIndow::DestroyNotifyWindow() {
  GetLog()->Enter(u"CNotifyWIndow::DestroyNotifyWindow()");
  try {
    CNotifyWIndow* self = g_notify.exchange(nullptr);
    if (self != nullptr) {
      GetAppContext().ExchangeSyncStateQuery(nullptr);
      if (self->m_hWnd != nullptr && IsWindow(self->m_hWnd)) SendMessage(self->m_hWnd, WM_CLOSE, 0, 0);
      delete self;
    }
  } catch (...) {
    GetLog()->CaughtException(u"CNotifyWIndow::DestroyNotifyWindow()");
  }
  GetLog()->Leave(u"CNotifyWIndow::DestroyNotifyWindow()");
}

// --- popups ---

void CNotifyWIndow::RegisterPopup(HWND hWnd) {
  if (hWnd == nullptr || !IsWindow(hWnd)) return;
  DWORD pid = 0;
  GetWindowThreadProcessId(hWnd, &pid);
  if (pid != GetCurrentProcessId()) {
    GetLog()->Write(u"RegisterPopup: 0x%.8x belongs to another process, ignored",
                    (unsigned)(UINT_PTR)hWnd);
    return;
  }
  if (hWnd == MainWindow() || hWnd == CDlgProgress::GetActiveHwnd()) return;
  if (GetWindowLong(hWnd, GWL_STYLE) & WS_CHILD) return;
  std::lock_guard<std::mutex> lock(m_popupLock);
  m_popups.push_back(hWnd);
}

void CNotifyWIndow::UnregisterPopup(HWND hWnd) {
  std::lock_guard<std::mutex> lock(m_popupLock);
  auto it = std::find(m_popups.begin(), m_popups.end(), hWnd);
  if (it != m_popups.end()) m_popups.erase(it);
  std::erase_if(m_popups, [](HWND h) { return !IsWindow(h); });
}

std::vector<HWND> CNotifyWIndow::CopyPopups() {
  std::lock_guard<std::mutex> lock(m_popupLock);
  return m_popups;
}

int CNotifyWIndow::GetPopupCount() { return (int)CopyPopups().size(); }

BOOL CNotifyWIndow::IsPopup(HWND hWnd) {
  std::vector<HWND> popups = CopyPopups();
  return std::find(popups.begin(), popups.end(), hWnd) != popups.end();
}

namespace {

BOOL ClosePopupEnumProc(HWND hWnd, LPARAM lParam) {
  try {
    auto* self = (CNotifyWIndow*)lParam;
    DWORD pid = 0;
    GetWindowThreadProcessId(hWnd, &pid);
    if (pid != GetCurrentProcessId()) return TRUE;
    if (GetWindowTextLength(hWnd) == 0) return TRUE;
    if (self->IsPopup(hWnd)) return TRUE;
    TCHAR className[260] = {};
    if (GetClassName(hWnd, className, 260) == 0) return TRUE;
    HWND owner = GetWindow(hWnd, GW_OWNER);
    bool close = (owner != nullptr && owner == MainWindow()) ||
                 (owner != nullptr && self->IsPopup(owner) && CString(className) == u"Dialog");
    if (!close) return TRUE;
    if (GetWindowThreadProcessId(hWnd, nullptr) == GetCurrentThreadId())
      SendMessage(hWnd, WM_CLOSE, 0, 0);
    else
      PostMessage(hWnd, WM_CLOSE, 0, 0);
  } catch (...) {
    GetLog()->CaughtException(u"ClosePopupEnumProc");
  }
  return TRUE;
}

}  // namespace

void CNotifyWIndow::ClosePopups() {
  CNotifyWIndow* self = g_notify.load();
  if (self == nullptr) return;
  EnumWindows(&ClosePopupEnumProc, (LPARAM)self);
  std::vector<HWND> popups = self->CopyPopups();
  for (auto it = popups.rbegin(); it != popups.rend(); ++it)
    if (IsWindow(*it)) SendMessage(*it, WM_CLOSE, 0, 0);
}

// --- device sync state ---

namespace {

// TRUE while another handle (in any process) has the named mutex open: ours,
// made only to ask, then finds it there already.
BOOL IsNamedMutexHeld(LPCTSTR name) {
  SetLastError(0);
  HANDLE mutex = CreateMutex(nullptr, FALSE, name);
  DWORD error = GetLastError();
  if (mutex != nullptr) CloseHandle(mutex);
  return error == ERROR_ALREADY_EXISTS;
}

}  // namespace

BOOL IsSyncLibraryLoaded() { return IsNamedMutexHeld(u"VBQSYNC_MUTEX"); }

BOOL IsSyncMarkHeld(DWORD processId, DWORD number) { return IsNamedMutexHeld(SyncMarkName(processId, number)); }

BOOL IsSyncProcessThere() {
  const ULONGLONG mark = g_syncMark.load();
  if (mark == 0) return IsSyncLibraryLoaded();
  return IsSyncMarkHeld(static_cast<DWORD>(mark >> 32), static_cast<DWORD>(mark));
}

BOOL CNotifyWIndow::IsSyncInProgress() {
  if (g_syncRunning.load() == 0) return FALSE;
  try {
    if (IsSyncProcessThere()) return TRUE;
  } catch (...) {
    GetLog()->CaughtException(u"CNotifyWIndow::IsSyncInProgress()");
  }
  g_syncRunning.exchange(0);
  return FALSE;
}

void CNotifyWIndow::CancelWaitWindow() {
  m_bSyncWaits = false;
  if (m_hWnd != nullptr) KillTimer(m_hWnd, kSyncProcessWatchTimer);
  // Not a message to the window: a monitor may have none yet, and a send is
  // no longer awaited once the program is ending.
  m_sync->hWaitWnd.store(nullptr);
  GetLog()->Write(u"Cancelling the sync wait");
  CancelMonitors(*m_sync);
}

// --- the window procedure ---

LRESULT CNotifyWIndow::DlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  CNotifyWIndow* self = g_notify.load();
  if (self != nullptr && self->m_hWnd == hWnd) {
    switch (message) {
      case WM_COPYDATA: {
        const auto* data = (const COPYDATASTRUCT*)lParam;
        const bool besideJob = data != nullptr && IsRefusedBesideJob(data->dwData);
        if (besideJob || (data != nullptr && self->IsRefusedBesideCommand(data->dwData))) {
          if (besideJob) {
            GetLog()->Write(u"A job is running, the request is refused.");
          } else {
            GetLog()->Write(u"A command waits for the person (nesting %i, %i popups, in-place edit %i), "
                            u"the request is refused.",
                            platform::gui::MessageNesting(), self->GetPopupCount(), (int)CInPlaceEdit::IsAnyHeld());
            EndWaitingLoops(data->dwData);
          }
          result = (LRESULT)(LONG)NOTIFY_E_JOB_RUNNING;
          GetLog()->Write(u"CNotifyWIndow::DlgProc() - WM_COPY_DATA (dwData = %i) = %i.", (int)data->dwData,
                          (int)result);
        } else {
          result = self->OnCopyData(data);
        }
        break;
      }
      case WM_POPUP_OPENED:
        self->RegisterPopup((HWND)wParam);
        break;
      case WM_POPUP_CLOSED:
        self->UnregisterPopup((HWND)wParam);
        break;
      case WM_CLOSE_POPUPS:
        ClosePopups();
        break;
      case WM_SETFOCUS:
        if (MainWindowExists()) {
          GetLog()->Write(u"CNotifyWIndow::WM_SETFOCUS");
          HWND active = GetActiveWindow();
          PostMessage(active != nullptr ? active : MainWindow(), WM_SETFOCUS, 0, 0);
        }
        result = 1;
        break;
      case WM_ACTIVESYNC_TIMER:
        self->OnActiveSyncTimer();
        break;
      case WM_TIMER:
        if (wParam == kSyncProcessWatchTimer) self->OnSyncProcessWatch();
        if (wParam == CCommandLineRunner::kTimerId) CCommandLineRunner::OnTimer();
        break;
      case WM_IS_DATA_LOADED:
        // A job has the data until its results are the program's: another
        // file's load is not over before its lists are installed.
        result = GetAppContext().IsDataBeingLoaded() || CJobScope::IsAnyOpen() ? TRUE : FALSE;
        GetLog()->Write(u"WM_IS_DATA_LOADED = %i", (int)result);
        break;
      case WM_BRING_TO_FRONT:
        if (MainWindowExists()) {
          HWND active = GetActiveWindow();
          SetForegroundWindow(active != nullptr ? active : MainWindow());
        }
        break;
      default:
        break;
    }
  } else if (message == WM_COPYDATA) {
    // The window's object is going with the program (its end still serves
    // what is sent): nothing is done, and a request answered with an
    // HRESULT must not read as done.
    const auto* data = (const COPYDATASTRUCT*)lParam;
    if (data != nullptr && (data->dwData == MSG_ADD_TASK || data->dwData == MSG_OPEN_FILE))
      result = (LRESULT)(LONG)HRESULT_FROM_WIN32(ERROR_CANCELLED);
  }
  if (CMainFrame::IsMainWindowActivated() && !MainWindowExists()) {
    GetLog()->Write(u"App main window is missing, quitting");
    PostQuitMessage(0);
  }
  return result;
}

namespace {

// A job runs, or a progress window shows (a device sync's wait included).
bool IsJobOrWaitShown() { return CJobScope::IsAnyOpen() || CDlgProgress::IsAnyActive() != FALSE; }

}  // namespace

bool CNotifyWIndow::IsRefusedBesideJob(ULONG_PTR code) {
  switch (code) {
    // The quick entry's and the reminder service's: also while a device
    // sync has the file (its wait window shows). A second start's line is
    // never refused: it is queued, and carried out once the job is over.
    case MSG_ADD_TASK:
    case LP_GETPLACES_MESSAGE_DATA:
    case LP_GETROOTITEMS_MESSAGE_DATA:
    case REM_DISMISS_REMINDER:
    case REM_UPDATE_REMINDER:
    case LP_REM_GETLIST_MESSAGE_DATA:
    case REM_GET_TODO_ITEM:
      return IsJobOrWaitShown();
    // The device sync's: the settings, the counters, a reload. Its own wait
    // window is no job: beside it alone they are served (another start
    // replaces it, the end ends it).
    case MSG_SYNC_START:
    case MSG_SYNC_END:
    case MSG_FILE_HAS_MODS:
    case MSG_GET_TIMESTAMP:
    case MSG_GET_TIMESTAMP_HI:
    case MSG_SET_TIMESTAMP:
      return CJobScope::IsAnyOpen();
    // MSG_FILE_IN_USE and MSG_GET_OPENFILETYPE: which file is open and its
    // kind, read without the store; answered beside any job.
    default:
      return false;
  }
}

bool CNotifyWIndow::IsCommandWaiting() {
  // This window's procedure is one level; a handler beneath it is another.
  return platform::gui::MessageNesting() > 1 || GetPopupCount() > 0;
}

bool CNotifyWIndow::IsTaskChangeRefused() {
  // A dialog that edits in place: saved now, the task would take the edits
  // with it, and a Cancel would put back memory only.
  if (CInPlaceEdit::IsAnyHeld()) return true;
  const int nesting = platform::gui::MessageNesting();
  if (nesting <= 1) return false;
  int loopLevel = 0;
  HWND loop = platform::gui::InnermostModalLoop(&loopLevel);
  return !(loop != nullptr && loopLevel == nesting - 1 && IsPopup(loop));
}

bool CNotifyWIndow::IsRefusedBesideCommand(ULONG_PTR code) {
  switch (code) {
    case MSG_SYNC_START:
    case MSG_SYNC_END:
      return IsCommandWaiting();
    case MSG_ADD_TASK:
    case REM_DISMISS_REMINDER:
    case REM_UPDATE_REMINDER:
      return IsTaskChangeRefused();
    // The service's list of reminders: it would read edits not yet saved and
    // act on them (a reminder snoozed or dismissed, a request checked).
    case LP_REM_GETLIST_MESSAGE_DATA:
      return CInPlaceEdit::IsAnyHeld();
    default:
      return false;
  }
}

void CNotifyWIndow::EndWaitingLoops(ULONG_PTR code) {
  if (code != MSG_SYNC_START && code != MSG_OPEN_FILE) return;
  // The device sync takes the file from the person's dialogs too.
  if (code == MSG_SYNC_START) ClosePopups();
  // A menu ends, and a window that holds the mouse (a drag, a hold) lets go:
  // nothing the person gave an answer to is lost.
  platform::gui::CancelModesForModal(nullptr);
}

void CNotifyWIndow::OnActiveSyncTimer() {
  CDataProvider* provider = GetAppContext().GetProvider();
  // A job has the store until its results are the program's; a command that
  // waits may be in the middle of a change.
  const bool busy = IsJobOrWaitShown() || IsCommandWaiting();
  if (!busy && provider != nullptr && !GetAppContext().IsDataBeingLoaded()) {
    try {
      HRESULT hr = provider->Reopen(TRUE);
      if (FAILED(hr)) {
        GetLog()->Error(u"pDataProvider->Reopen() failed: 0x%.8x", (unsigned)hr);
        CheckResult(hr, u"Unable to open the data file.", nullptr);
        if (HWND main = MainWindow()) PostMessage(main, WM_QUIT, 0, 0);
      }
    } catch (...) {
      GetLog()->CaughtException(u"CNotifyWIndow::OnActiveSyncTimer()");
    }
  } else if (busy) {
    GetLog()->Write(u"A job is running, or a command waits.");
  } else if (provider == nullptr) {
    GetLog()->Write(u"The data provider is undefined.");
  }
  MSG msg;
  while (PeekMessage(&msg, m_hWnd, WM_ACTIVESYNC_TIMER, WM_ACTIVESYNC_TIMER, PM_REMOVE)) {
  }
}
