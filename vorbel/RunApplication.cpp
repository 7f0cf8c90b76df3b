#include "vorbel/RunApplication.h"

#include "app/AppContext.h"
#include "model/DateUtils.h"
#include "platform/gui/EndRequest.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/Wnd.h"
#include "platform/system/Module.h"
#include "platform/system/Mutex.h"
#include "platform/system/Process.h"
#include "platform/system/Thread.h"
#include "platform/system/ThreadId.h"
#include "platform/system/Wait.h"
#include "resources/include/shell.rh"
#include "storage/MainLog.h"
#include "vorbel/CommandLineArgs.h"
#include "vorbel/CommandLineQueue.h"
#include "vorbel/CommandLineRunner.h"
#include "vorbel/NotifyProtocol.h"
#include "vorbel/NotifyWIndow.h"
#include "vorbel/ProgramMarks.h"
#include "vorbel/SecondStart.h"
#include "vorbel/VorbelApp.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string_view>

namespace {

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

// Kept open until the process ends: its name's existence tells a start that
// this program file runs, so that it looks for its windows to bring forward.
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

// The line a queued line is carried out as: its file, then what it asked.
CString StartLineOf(const COMMAND_LINE& line) {
  if (!ReadCommandLine(line.strLine).strFile.IsEmpty() || line.strFile.IsEmpty()) return line.strLine;
  return CString(u"\"") + line.strFile + u"\" " + line.strLine;
}

// A notify window of a program that does not take the role (one ending
// without it): this process, holding the role, waits for it to go. FALSE
// when it stays.
BOOL WaitForForeignNotifyWindow() {
  if (FindWindow(CNotifyWIndow::kClassName, nullptr) == nullptr) return TRUE;
  GetLog()->Write(u"A notify window of a program without the role is there; waiting for it to go.");
  std::fprintf(stderr, "vorbel: another program serves the data files without taking command lines; this start "
                       "waits for it to end\n");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kForeignNotifyWaitMs);
  while (FindWindow(CNotifyWIndow::kClassName, nullptr) != nullptr) {
    if (std::chrono::steady_clock::now() >= deadline || platform::gui::IsEndRequested()) return FALSE;
    Sleep(kLineLookMs);
  }
  return TRUE;
}

// This process holds the program role: the line the application starts
// with, or FALSE when it cannot run. Lines that wait in the queue go first;
// this start's own line (`ownQueued`: waiting there already) after them, so
// that the lines are carried out in the order the starts began.
BOOL PrepareProgram(CCommandLineQueue& queue, LPCTSTR lpCmdLine, bool ownQueued, COMMAND_LINE* startLine,
                    int* exitCode) {
  if (!WaitForForeignNotifyWindow()) {
    GetLog()->Error(u"A notify window of another program stays; this start does not run beside it.");
    CString words;
    words.LoadString(IDS_LINE_FOREIGN_PROGRAM);
    ReportLineNotCarriedOut(HRESULT_FROM_WIN32(ERROR_TIMEOUT), words, lpCmdLine);
    *exitCode = static_cast<int>(HRESULT_FROM_WIN32(ERROR_TIMEOUT));
    return FALSE;
  }
  *startLine = COMMAND_LINE{};
  startLine->strLine = ownQueued || lpCmdLine == nullptr ? u"" : lpCmdLine;
  if (!queue.IsOpen()) return TRUE;
  int waiting = 0;
  queue.DropOrphans(&waiting);
  if (waiting == 0) {
    // The first program: it chooses its file as any start does, and other
    // starts' switches alone wait for that choice.
    queue.SetServed(ServedState::kStarting, nullptr);
    return TRUE;
  }
  // In the place of a program that ended with lines waiting, bound to the
  // file that program had open.
  if (!startLine->strLine.IsEmpty()) {
    const HRESULT hr = queue.Add(AbsoluteCommandLine(startLine->strLine), ProcessBegan(), ProcessMark(), nullptr);
    if (hr == OPEN_FILE_E_NOT_TAKEN) {
      CString words;
      words.LoadString(IDS_LINE_NO_FILE_OPEN);
      ReportLineNotCarriedOut(hr, words, startLine->strLine);
    }
  }
  COMMAND_LINE first;
  if (queue.TakeNext(ProcessMark(), &first) == S_OK) {
    *startLine = first;
    startLine->strLine = StartLineOf(first);
  } else {
    // The first line waits for a file of this program's choice.
    startLine->strLine.Empty();
  }
  return TRUE;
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

int RunApplication(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow) {
  int exitCode = -1;
  CWinApp* app = AfxGetApp();
  bool start = app != nullptr && AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow) &&
               app->InitApplication();
  CCommandLineQueue queue;
  COMMAND_LINE startLine;
  if (start) {
    ProcessMark();  // this process is known from its beginning on
    TCHAR path[MAX_PATH] = {};
    GetModuleFileName(nullptr, path, MAX_PATH);
    g_hInstanceMutex = CreateMutex(nullptr, FALSE, MutexNameOf(path));
    const BOOL sameProgramRuns = g_hInstanceMutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
    const HRESULT opened = queue.Open();
    bool ownQueued = false;
    if (!CProgramRole::Take(0)) {
      start = HandLineToProgram(queue, opened, lpCmdLine, sameProgramRuns, &exitCode) ==
              StartOutcome::kRunsAsProgram;
      ownQueued = start;
    }
    if (start) {
      start = PrepareProgram(queue, lpCmdLine, ownQueued, &startLine, &exitCode) != FALSE;
      if (!start) CProgramRole::Release();
    }
  }
  // Whether the application ended in order (its ExitInstance ran).
  bool orderly = !start;
  if (start) {
    CCommandLineRunner::SetQueue(queue.IsOpen() ? &queue : nullptr);
    if (CVorbelApp* vorbel = GetVorbelApp()) vorbel->SetStartLine(startLine);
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
    CCommandLineRunner::SetQueue(nullptr);
  }
  ReleaseAppContext();
  FreeMonthNames();
  // Given back only after an orderly end: a start that takes it then finds
  // what this program had open written down. A process that dies keeps it
  // until the kernel drops it.
  if (orderly && CProgramRole::IsOwned()) {
    if (queue.IsOpen()) queue.EndServing();
    CProgramRole::Release();
  }
  return exitCode;
}
