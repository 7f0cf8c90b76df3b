#include "vorbel/RunApplication.h"

#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "model/DateUtils.h"
#include "platform/base/Utf.h"
#include "platform/gui/Activation.h"
#include "platform/gui/EndRequest.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/Wnd.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/system/Module.h"
#include "platform/system/Mutex.h"
#include "platform/system/Process.h"
#include "platform/system/Thread.h"
#include "platform/system/ThreadId.h"
#include "platform/system/Wait.h"
#include "resources/include/shell.rh"
#include "storage/CommonHelpers.h"
#include "storage/MainLog.h"
#include "vorbel/CommandLineArgs.h"
#include "vorbel/NotifyProtocol.h"
#include "vorbel/NotifyWIndow.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string_view>

namespace {

constexpr int kSearchTries = 3;
constexpr DWORD kSearchPauseMs = 1000;
// How long a second start waits for a running instance that is ending: a
// little longer than that end may take.
constexpr DWORD kInstanceEndWaitMs =
    static_cast<DWORD>(std::chrono::milliseconds(platform::gui::kEndGrace + std::chrono::seconds(10)).count());
// How often a start that waits for an instance's end looks whether another
// start has taken its place meanwhile.
constexpr DWORD kEndWaitSliceMs = 250;
// How often a second start asks again while the running instance is busy
// with a job behind its progress window, or a command there waits for the
// person.
constexpr DWORD kJobRetryPauseMs = 500;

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

// Kept open until the process ends. Its name's existence tells a start that
// an instance runs; the instance that runs owns it, so that a start beside
// one that is ending can wait for that end.
HANDLE g_hInstanceMutex = nullptr;
// How often this process took the mutex: given back as often at an orderly
// end, so that a start waiting for that end can tell it from a cut-off one.
int g_instanceMutexTakes = 0;
ReplacedInstanceEnd g_replacedEnd = ReplacedInstanceEnd::kNone;

// The wait's own result.
DWORD TakeInstanceMutex(DWORD timeoutMs) {
  const DWORD waited = WaitForSingleObject(g_hInstanceMutex, timeoutMs);
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) ++g_instanceMutexTakes;
  return waited;
}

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

// Says that the command line was not handed over, and why: in the log, on
// the standard error (this start may have no log of its own) and in a box.
void ReportHandOverFailure(HRESULT hr, LPCTSTR lpCmdLine, bool unknown) {
  const bool ownEnd = unknown && hr == HRESULT_FROM_WIN32(ERROR_TIMEOUT);
  GetLog()->Error(ownEnd    ? u"The command line was handed over; this start's end stopped the wait for its answer "
                              u"(0x%.8X): %s"
                  : unknown ? u"The command line was handed over, and its answer lost (0x%.8X): %s"
                            : u"The command line was not handed over (0x%.8X): %s",
                  static_cast<unsigned>(hr), lpCmdLine);
  std::fprintf(stderr,
               ownEnd ? "vorbel: could not hand the command line over: this start was asked to end while it waited "
                        "for the running program's answer; that program may carry it out, so it is not run here "
                        "(0x%08X): %s\n"
               : unknown
                   ? "vorbel: could not hand the command line over: the running program ended before it answered; "
                     "it may have carried it out, so it is not run again (0x%08X): %s\n"
                   : "vorbel: the running program did not take the command line over (0x%08X): %s\n",
               static_cast<unsigned>(hr), platform::Utf16ToUtf8(lpCmdLine).c_str());
  // Before the application's start: no box host, no window of its own to own it.
  MessageBox(nullptr, HandOverFailureText(hr, lpCmdLine, unknown ? TRUE : FALSE), kProductName, MB_OK | MB_ICONSTOP);
}

// The line again, as it was handed over before (the window already forward).
HRESULT HandLineOver(LPCTSTR lpCmdLine);

struct SuccessorSearch {
  INSTANCE_SEARCH instance;
  DWORD process = 0;
};

BOOL FindSuccessorWindowProc(HWND hWnd, LPARAM lParam) {
  auto* search = reinterpret_cast<SuccessorSearch*>(lParam);
  DWORD processId = 0;
  GetWindowThreadProcessId(hWnd, &processId);
  if (processId != search->process) return TRUE;
  return FindInstanceWindowProc(hWnd, reinterpret_cast<LPARAM>(&search->instance));
}

// A window of an instance of this program other than the ending one (process
// `ending`) as a second start finds it, once that instance has the notify
// window that takes the line; null while there is none.
HWND FindSuccessorWindow(DWORD ending) {
  HWND notify = FindWindow(CNotifyWIndow::kClassName, nullptr);
  SuccessorSearch search;
  if (notify != nullptr) GetWindowThreadProcessId(notify, &search.process);
  if (search.process == 0 || search.process == ending || search.process == GetCurrentProcessId()) return nullptr;
  GetModuleFileName(nullptr, search.instance.szPath, MAX_PATH);
  EnumWindows(&FindSuccessorWindowProc, reinterpret_cast<LPARAM>(&search));
  return search.instance.hWnd;
}

// Waits for the end of the instance in process `ending` by taking the mutex:
// the wait's result once it is this start's, WAIT_TIMEOUT when the end does
// not come in time. Another start waiting for the same end may take the
// mutex first and run in that instance's place: then WAIT_TIMEOUT at once,
// with *successor one of its windows.
DWORD WaitForInstanceEnd(DWORD ending, HWND* successor) {
  *successor = nullptr;
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::milliseconds(kInstanceEndWaitMs);
  bool endingGone = false;
  for (;;) {
    const DWORD waited = TakeInstanceMutex(kEndWaitSliceMs);
    if (waited != WAIT_TIMEOUT) return waited;
    if (HWND found = FindSuccessorWindow(ending)) {
      *successor = found;
      return WAIT_TIMEOUT;
    }
    TCHAR path[MAX_PATH] = {};
    if (!endingGone && platform::GetProcessModuleFileName(ending, path, MAX_PATH) == 0) {
      // Ended, and the mutex taken by another start: as long again for
      // that one to show its windows.
      endingGone = true;
      deadline = Clock::now() + std::chrono::milliseconds(kInstanceEndWaitMs);
    }
    if (Clock::now() >= deadline) return WAIT_TIMEOUT;
  }
}

// A start that found the running instance's window. TRUE: run as the
// instance, the one that ran having ended; FALSE: this start is over, with
// *exitCode (-1 once the line was handed over, else the failure).
BOOL StartBesideRunningInstance(HWND running, LPCTSTR lpCmdLine, int* exitCode) {
  HRESULT hr = HandOverToRunningInstance(running, lpCmdLine);
  if (hr == NOTIFY_E_JOB_RUNNING) {
    // Nothing of the line was begun there: it is handed over again once the
    // job is done or the person has answered what waits there. This start's
    // own end stops the wait, the line not handed over.
    GetLog()->Write(u"The running instance has a job, or a box or dialog that waits for an answer; the line waits.");
    std::fprintf(stderr,
                 "vorbel: the running program is busy (a job, or a box or dialog that waits for an answer there); "
                 "this start hands its line over when it is free\n");
    while (hr == NOTIFY_E_JOB_RUNNING &&
           WaitForSingleObject(platform::gui::EndRequestEvent(), kJobRetryPauseMs) == WAIT_TIMEOUT) {
      hr = HandLineOver(lpCmdLine);
    }
  }
  if (SUCCEEDED(hr)) {
    *exitCode = -1;
    return FALSE;
  }
  const bool answerLost = IsHandOverAnswerLost(hr) != FALSE;
  if (IsInstanceEnding(hr)) {
    // The instance owns the mutex until its end.
    GetLog()->Write(u"The running instance is ending (0x%.8X), waiting for its end.", static_cast<unsigned>(hr));
    std::fprintf(stderr, "vorbel: the running program is ending; this start waits for its end and runs in its place\n");
    DWORD ending = 0;
    GetWindowThreadProcessId(running, &ending);
    HWND successor = nullptr;
    const DWORD waited = WaitForInstanceEnd(ending, &successor);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
      // Given back in order, the instance had written what it had open.
      g_replacedEnd = waited == WAIT_OBJECT_0 ? ReplacedInstanceEnd::kInOrder : ReplacedInstanceEnd::kCutOff;
      return TRUE;
    }
    if (successor != nullptr) {
      // Another start runs in the ended one's place: the line is its now, as
      // any second start's.
      GetLog()->Write(u"Another start runs in place of the instance that ended; the line goes to it.");
      std::fprintf(stderr,
                   "vorbel: another start runs in place of the program that ended; this start hands its line to "
                   "it\n");
      return StartBesideRunningInstance(successor, lpCmdLine, exitCode);
    }
    const DWORD error = waited == WAIT_TIMEOUT ? ERROR_TIMEOUT : GetLastError();
    hr = error != 0 ? HRESULT_FROM_WIN32(error) : E_FAIL;
  }
  ReportHandOverFailure(hr, lpCmdLine, answerLost);
  *exitCode = static_cast<int>(hr);
  return FALSE;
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

HRESULT HandOverToRunningInstance(HWND hWnd, LPCTSTR lpCmdLine) {
  HWND notify = FindWindow(CNotifyWIndow::kClassName, nullptr);
  // The hidden notify window is not brought forward: it brings the
  // instance's own windows forward, when it has any.
  if (hWnd != notify) {
    BringWindowToTop(hWnd);
    SetForegroundWindow(hWnd);
    SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(hWnd) | 1));
  }
  const bool hasLine = lpCmdLine != nullptr && *lpCmdLine != 0;
  if (notify == nullptr) return hasLine ? HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE) : S_OK;
  PostMessage(notify, WM_BRING_TO_FRONT, 0, 0);
  if (!hasLine) return S_OK;
  return HandLineOver(lpCmdLine);
}

namespace {

HRESULT HandLineOver(LPCTSTR lpCmdLine) {
  HWND notify = FindWindow(CNotifyWIndow::kClassName, nullptr);
  if (notify == nullptr) return HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
  // A file named relative to this start's folder means the same file there.
  const CString line = AbsoluteCommandLine(lpCmdLine);
  COPYDATASTRUCT cds{};
  cds.dwData = MSG_OPEN_FILE;
  cds.cbData = static_cast<DWORD>((line.GetLength() + 1) * sizeof(TCHAR));
  cds.lpData = const_cast<LPTSTR>(line.GetString());
  // Waits for the instance to handle it, as a plain send does, and tells a
  // send that failed from an answer.
  DWORD_PTR answer = 0;
  if (!SendMessageTimeout(notify, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, INFINITE, &answer)) {
    const DWORD error = GetLastError();
    return HRESULT_FROM_WIN32(error != 0 ? error : ERROR_INVALID_WINDOW_HANDLE);
  }
  return static_cast<HRESULT>(static_cast<LONG>(answer));
}

}  // namespace

CString HandOverFailureText(HRESULT hr, LPCTSTR lpCmdLine, BOOL bAnswerLost) {
  const bool ownEnd = bAnswerLost && hr == HRESULT_FROM_WIN32(ERROR_TIMEOUT);
  CString format, text;
  format.LoadString(ownEnd ? IDS_HANDOVER_WAIT_ENDED : bAnswerLost ? IDS_HANDOVER_UNANSWERED : IDS_HANDOVER_FAILED);
  text.Format(format, lpCmdLine != nullptr ? lpCmdLine : u"");
  if (!ownEnd) return BuildCheckResultMessage(hr, text);
  // The system's words for the code speak of a time-out, which this was not.
  text.AppendFormat(u"\n\nCode: 0x%.8X", static_cast<DWORD>(hr));
  return text;
}

ReplacedInstanceEnd GetReplacedInstanceEnd() { return g_replacedEnd; }

BOOL IsInstanceEnding(HRESULT hr) {
  return hr == HRESULT_FROM_WIN32(ERROR_CANCELLED) || hr == HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE) ? TRUE
                                                                                                          : FALSE;
}

BOOL IsHandOverAnswerLost(HRESULT hr) {
  return hr == HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE) || hr == HRESULT_FROM_WIN32(ERROR_TIMEOUT) ? TRUE : FALSE;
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
      HWND running = FindRunningInstanceWindow(path, kSearchTries);
      // Only its notify window (its other windows gone at its end, or not
      // shown yet): the line goes there all the same, since the application
      // does not start beside a notify window.
      if (running == nullptr) running = FindWindow(CNotifyWIndow::kClassName, nullptr);
      if (running != nullptr) start = StartBesideRunningInstance(running, lpCmdLine, &exitCode) != FALSE;
    }
    // The instance that runs owns the mutex until its end (a start beside
    // it waits on that when it is ending). Not waited for here: an instance
    // that finds no window of the one running runs without it.
    if (start && g_hInstanceMutex != nullptr && g_instanceMutexTakes == 0) TakeInstanceMutex(0);
  }
  // Whether the application ended in order (its ExitInstance ran).
  bool orderly = !start;
  if (start) {
    if (!app->InitInstance()) {
      if (app->m_pMainWnd != nullptr && app->m_pMainWnd->m_hWnd != nullptr) app->m_pMainWnd->DestroyWindow();
      exitCode = app->ExitInstance();
      orderly = true;
    } else {
      try {
        exitCode = app->Run();
        orderly = true;
      } catch (const std::exception&) {
        exitCode = -1;
      } catch (...) {
        exitCode = -1;
      }
    }
  }
  ReleaseAppContext();
  FreeMonthNames();
  // Given back only after an orderly end, all written: a start that waits
  // for it then knows that what this instance had open was written down.
  // A process that dies keeps it, which the next owner hears as abandoned.
  for (; orderly && g_instanceMutexTakes > 0; --g_instanceMutexTakes) ReleaseMutex(g_hInstanceMutex);
  return exitCode;
}
