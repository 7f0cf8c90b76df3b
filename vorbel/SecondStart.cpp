#include "vorbel/SecondStart.h"

#include "app/AppMessages.h"
#include "platform/base/Utf.h"
#include "platform/gui/EndRequest.h"
#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/gui/host/ScreenHost.h"
#include "platform/system/Module.h"
#include "platform/system/Thread.h"
#include "platform/system/Wait.h"
#include "resources/include/shell.rh"
#include "storage/CommonHelpers.h"
#include "storage/MainLog.h"
#include "ui/pages/UiCommon.h"
#include "vorbel/CommandLineArgs.h"
#include "vorbel/CommandLineQueue.h"
#include "vorbel/NotifyProtocol.h"
#include "vorbel/NotifyWIndow.h"
#include "vorbel/ProgramMarks.h"
#include "vorbel/RunApplication.h"

#include <chrono>
#include <cstdio>

namespace {

constexpr int kSearchTries = 3;
// How long the program has to answer that it heard of a waiting line: it
// answers at once unless it is held; the line's wait goes on either way.
constexpr DWORD kNudgeAnswerMs = 1000;

// The program's windows come forward: its own when this program file runs
// (the single-instance mutex existed), and whatever its notify window
// brings forward (the program of another build folder too).
void BringProgramForward(BOOL bSameProgramRuns) {
  if (bSameProgramRuns) {
    TCHAR path[MAX_PATH] = {};
    GetModuleFileName(nullptr, path, MAX_PATH);
    if (HWND running = FindRunningInstanceWindow(path, kSearchTries)) {
      BringWindowToTop(running);
      SetForegroundWindow(running);
      SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(running) | 1));
    }
  }
  if (HWND notify = FindWindow(CNotifyWIndow::kClassName, nullptr)) PostMessage(notify, WM_BRING_TO_FRONT, 0, 0);
}

// Tells the program that the line waits in the queue (its answer is only
// looked at in the log: the line's end is read in the queue).
void Nudge(LPCTSTR lpszLine, LONGLONG nID) {
  HWND notify = FindWindow(CNotifyWIndow::kClassName, nullptr);
  if (notify == nullptr) return;
  std::vector<BYTE> block = OpenFileBlock(lpszLine, nID);
  COPYDATASTRUCT cds{};
  cds.dwData = MSG_OPEN_FILE;
  cds.cbData = static_cast<DWORD>(block.size());
  cds.lpData = block.data();
  DWORD_PTR answer = 0;
  if (!SendMessageTimeout(notify, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, kNudgeAnswerMs,
                          &answer)) {
    GetLog()->Write(u"The program did not hear of command line %I64d (error %u); it looks at its queue on its own.",
                    nID, static_cast<unsigned>(GetLastError()));
  } else {
    GetLog()->Write(u"The program heard of command line %I64d: 0x%.8X.", nID, static_cast<unsigned>(answer));
  }
}

// The start's end of a line: its exit code, after saying what went wrong.
int Over(HRESULT hr, LPCTSTR lpszWords, LPCTSTR lpszCmdLine, BOOL bSaidThere = FALSE) {
  if (SUCCEEDED(hr)) return -1;
  ReportLineNotCarriedOut(hr, lpszWords, lpszCmdLine, bSaidThere);
  return static_cast<int>(hr);
}

// Waits for the end of line `nID`. kRunsAsProgram once this start took the
// program role with the line still waiting; else kOver with *pExitCode.
StartOutcome WaitForLine(CCommandLineQueue& queue, LONGLONG nID, LPCTSTR lpszLine, LPCTSTR lpszCmdLine,
                         int* pExitCode) {
  using Clock = std::chrono::steady_clock;
  const auto began = Clock::now();
  auto nudged = began;
  bool saidItWaits = false;
  HANDLE end = platform::gui::EndRequestEvent();
  for (;;) {
    COMMAND_LINE line;
    const HRESULT read = queue.Read(nID, &line);
    if (FAILED(read)) {
      *pExitCode = Over(read, ui_common::LoadText(IDS_LINE_QUEUE_FAILED), lpszCmdLine);
      return StartOutcome::kOver;
    }
    if (read == S_FALSE) {
      *pExitCode = Over(E_UNEXPECTED, ui_common::LoadText(IDS_LINE_GONE), lpszCmdLine);
      return StartOutcome::kOver;
    }
    switch (line.state) {
      case LineState::kDone:
      case LineState::kFailed:
        queue.Forget(nID);
        GetLog()->Write(u"Command line %I64d: 0x%.8X %s", nID, static_cast<unsigned>(line.hrResult),
                        line.strWords.GetString());
        *pExitCode =
            line.state == LineState::kDone ? -1 : Over(line.hrResult, line.strWords, lpszCmdLine, line.bSaidThere);
        return StartOutcome::kOver;
      case LineState::kCarrying:
        if (!IsMarkHeld(line.strTaker)) {
          queue.Forget(nID);
          *pExitCode = Over(HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE), ui_common::LoadText(IDS_LINE_LOST), lpszCmdLine);
          return StartOutcome::kOver;
        }
        break;
      case LineState::kWaiting:
        // The program ended with the line still waiting: this start runs in its place.
        if (CProgramRole::Take(0)) return StartOutcome::kRunsAsProgram;
        break;
    }
    if (platform::gui::IsEndRequested()) {
      // Taken back when it was not begun; one begun goes on there.
      const bool withdrawn = queue.Withdraw(nID) == S_OK;
      if (!withdrawn) queue.Forget(nID);
      *pExitCode = withdrawn ? Over(HRESULT_FROM_WIN32(ERROR_CANCELLED), ui_common::LoadText(IDS_LINE_WITHDRAWN),
                                    lpszCmdLine)
                             : Over(HRESULT_FROM_WIN32(ERROR_TIMEOUT), ui_common::LoadText(IDS_LINE_END_WHILE_CARRIED),
                                    lpszCmdLine);
      return StartOutcome::kOver;
    }
    const auto now = Clock::now();
    if (!saidItWaits && now - began >= std::chrono::seconds(1)) {
      saidItWaits = true;
      GetLog()->Write(u"Command line %I64d waits for its turn in the running program.", nID);
      std::fprintf(stderr,
                   "vorbel: the running program is busy (a job, a box or a dialog, its start or its end); this "
                   "start's line waits for its turn there\n");
    }
    if (now - nudged >= std::chrono::milliseconds(kNudgeEveryMs)) {
      nudged = now;
      Nudge(lpszLine, nID);
    }
    WaitForSingleObject(end, kLineLookMs);
  }
}

}  // namespace

StartOutcome HandLineToProgram(CCommandLineQueue& queue, HRESULT hrQueue, LPCTSTR lpszCmdLine,
                               BOOL bSameProgramRuns, int* pExitCode) {
  *pExitCode = -1;
  const bool hasLine = lpszCmdLine != nullptr && *lpszCmdLine != 0;
  if (!hasLine) {
    BringProgramForward(bSameProgramRuns);
    return StartOutcome::kOver;
  }
  if (FAILED(hrQueue)) {
    *pExitCode = Over(hrQueue, ui_common::LoadText(IDS_LINE_QUEUE_FAILED), lpszCmdLine);
    return StartOutcome::kOver;
  }
  // Queued first, at once: the order is the order in which the starts began.
  const CString line = AbsoluteCommandLine(lpszCmdLine);
  LONGLONG id = 0;
  const HRESULT hr = queue.Add(line, ProcessBegan(), ProcessMark(), &id);
  if (hr != S_OK) {
    // S_FALSE: nothing of a file asked; the program only comes forward.
    BringProgramForward(bSameProgramRuns);
    *pExitCode = Over(hr, ui_common::LoadText(hr == OPEN_FILE_E_NOT_TAKEN ? IDS_LINE_NO_FILE_OPEN : IDS_LINE_QUEUE_FAILED),
                      lpszCmdLine);
    return StartOutcome::kOver;
  }
  BringProgramForward(bSameProgramRuns);
  Nudge(line, id);
  return WaitForLine(queue, id, line, lpszCmdLine, pExitCode);
}

CString LineNotCarriedOutText(HRESULT hr, LPCTSTR lpszWords, LPCTSTR lpszCmdLine) {
  CString text;
  text.Format(ui_common::LoadText(IDS_LINE_NOT_CARRIED_OUT), lpszCmdLine != nullptr ? lpszCmdLine : u"",
              lpszWords != nullptr ? lpszWords : u"");
  text.AppendFormat(u"\n\nCode: 0x%.8X", static_cast<DWORD>(hr));
  return text;
}

void ReportLineNotCarriedOut(HRESULT hr, LPCTSTR lpszWords, LPCTSTR lpszCmdLine, BOOL bSaidThere) {
  const LPCTSTR words = lpszWords != nullptr ? lpszWords : u"";
  const LPCTSTR line = lpszCmdLine != nullptr ? lpszCmdLine : u"";
  GetLog()->Error(u"The command line was not carried out (0x%.8X): %s %s", static_cast<unsigned>(hr), words, line);
  std::fprintf(stderr, "vorbel: the command line was not carried out (0x%08X): %s\n  %s\n", static_cast<unsigned>(hr),
               platform::Utf16ToUtf8(words).c_str(), platform::Utf16ToUtf8(line).c_str());
  // A box waits for a person: only where one sees it, and the program has
  // not said it already. Before the application's start: no window of its
  // own to own it.
  if (platform::host::IsOnDesktop() && !bSaidThere)
    MessageBox(nullptr, LineNotCarriedOutText(hr, words, line), kProductName, MB_OK | MB_ICONSTOP);
}
