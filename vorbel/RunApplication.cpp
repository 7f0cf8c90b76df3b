#include "vorbel/RunApplication.h"

#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "model/DateUtils.h"
#include "platform/base/Utf.h"
#include "platform/gui/Activation.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/Wnd.h"
#include "platform/system/Module.h"
#include "platform/system/Mutex.h"
#include "platform/system/Process.h"
#include "platform/system/Thread.h"
#include "vorbel/CommandLineArgs.h"
#include "vorbel/NotifyProtocol.h"
#include "vorbel/NotifyWIndow.h"

#include <exception>
#include <string_view>

namespace {

constexpr int kSearchTries = 3;
constexpr DWORD kSearchPauseMs = 1000;

// Top-level windows of the running instance that do not stand for it: the
// shell's and the engines' helper windows, and its own notify window.
constexpr LPCTSTR kSkipClasses[] = {
    u"menu_worker", u"Default Ime",       u"Ime",
    u"static",      u"OLEAUT32",          u"MS_SOFTKEY_CE_1.0",
    u"FAKEIMEUI",   u"tooltips_class32",  u"ms_sqlce_se_notify_wndproc",
    CNotifyWIndow::kClassName,
};

bool IsSkippedClass(LPCTSTR className) {
  for (LPCTSTR skipped : kSkipClasses) {
    if (platform::CompareNoCase(className, skipped) == 0) return true;
  }
  return false;
}

// Kept open until the process ends: only the name's existence matters.
HANDLE g_hInstanceMutex = nullptr;

BOOL EnumInstanceWindows(INSTANCE_SEARCH& search) {
  search.hWnd = nullptr;
  EnumWindows(&FindInstanceWindowProc, reinterpret_cast<LPARAM>(&search));
  return search.hWnd != nullptr;
}

// The module path with every backslash turned into a forward slash.
CString MutexNameOf(LPCTSTR path) {
  CString name(path);
  name.Replace(u'\\', u'/');
  return name;
}

}  // namespace

BOOL FindInstanceWindowProc(HWND hWnd, LPARAM lParam) {
  auto* search = reinterpret_cast<INSTANCE_SEARCH*>(lParam);
  DWORD processId = 0;
  GetWindowThreadProcessId(hWnd, &processId);
  if (processId == 0) return TRUE;
  TCHAR path[MAX_PATH] = {};
  if (platform::GetProcessModuleFileName(processId, path, MAX_PATH) == 0) return TRUE;
  if (platform::CompareNoCase(path, search->szPath) != 0) return TRUE;
  TCHAR className[MAX_PATH] = {};
  GetClassName(hWnd, className, MAX_PATH);
  if (IsSkippedClass(className)) return TRUE;
  search->hWnd = hWnd;
  return FALSE;
}

HWND FindRunningInstanceWindow(LPCTSTR lpszPath, int nTries) {
  INSTANCE_SEARCH search;
  const std::u16string_view path(lpszPath != nullptr ? lpszPath : u"");
  path.copy(search.szPath, MAX_PATH - 1);
  for (int attempt = 1; attempt <= nTries; ++attempt) {
    if (EnumInstanceWindows(search)) return search.hWnd;
    if (attempt == nTries) break;
    // Let an instance that is still starting have the processor.
    HANDLE thread = GetCurrentThread();
    const int priority = GetThreadPriority(thread);
    SetThreadPriority(thread, THREAD_PRIORITY_IDLE);
    Sleep(kSearchPauseMs);
    SetThreadPriority(thread, priority);
  }
  return nullptr;
}

BOOL HandOverToRunningInstance(HWND hWnd, LPCTSTR lpCmdLine) {
  BringWindowToTop(hWnd);
  SetForegroundWindow(hWnd);
  SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(hWnd) | 1));
  HWND notify = FindWindow(CNotifyWIndow::kClassName, nullptr);
  if (notify == nullptr) return FALSE;
  PostMessage(notify, WM_BRING_TO_FRONT, 0, 0);
  if (lpCmdLine != nullptr && *lpCmdLine != 0) {
    // A file named relative to this start's folder means the same file there.
    const CString line = AbsoluteCommandLine(lpCmdLine);
    COPYDATASTRUCT cds{};
    cds.dwData = MSG_OPEN_FILE;
    cds.cbData = static_cast<DWORD>((line.GetLength() + 1) * sizeof(TCHAR));
    cds.lpData = const_cast<LPTSTR>(line.GetString());
    SendMessage(notify, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
  }
  return TRUE;
}

int RunApplication(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow) {
  int exitCode = -1;
  CWinApp* app = AfxGetApp();
  bool start = app != nullptr && AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow) &&
               app->InitApplication();
  if (start) {
    TCHAR path[MAX_PATH] = {};
    GetModuleFileName(nullptr, path, MAX_PATH);
    g_hInstanceMutex = CreateMutex(nullptr, FALSE, MutexNameOf(path));
    if (g_hInstanceMutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
      if (HWND running = FindRunningInstanceWindow(path, kSearchTries)) {
        HandOverToRunningInstance(running, lpCmdLine);
        start = false;  // exit code -1
      }
    }
  }
  if (start) {
    if (!app->InitInstance()) {
      if (app->m_pMainWnd != nullptr && app->m_pMainWnd->m_hWnd != nullptr) app->m_pMainWnd->DestroyWindow();
      exitCode = app->ExitInstance();
    } else {
      try {
        exitCode = app->Run();
      } catch (const std::exception&) {
        exitCode = -1;
      } catch (...) {
        exitCode = -1;
      }
    }
  }
  ReleaseAppContext();
  FreeMonthNames();
  return exitCode;
}
