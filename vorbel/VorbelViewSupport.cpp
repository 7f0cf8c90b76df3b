#include "vorbel/VorbelViewSupport.h"

#include "app/JobScope.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/View.h"
#include "platform/gui/controls/MessageBox.h"
#include "storage/CommonHelpers.h"
#include "vorbel/VorbelDoc.h"

#include "platform/gui/DialogCodes.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinThread.h"
#include "platform/gui/Window.h"
#include "platform/system/Handle.h"
#include "platform/system/Path.h"
#include "platform/system/Process.h"
#include "resources/include/file_commands.rh"

#include <memory>
#include <utility>

namespace {

// What the worker starts with: the job's procedure and block. The worker
// owns it: a worker that is let go without its job (proc null) reads
// nothing of the caller's.
struct WorkerStart {
  UINT (*proc)(void*);
  void* block;
};

UINT RunWorker(void* param) {
  const std::unique_ptr<WorkerStart> start(static_cast<WorkerStart*>(param));
  if (start->proc == nullptr) return 0;
  CJobScope::Reached(JobPoint::kWorkerRuns);
  return start->proc(start->block);
}

BOOL CopyOwnHandle(HANDLE thread, HANDLE* copy) {
  return DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), copy, 0, FALSE, 0);
}

WorkerHandleCopy g_copyHandle = &CopyOwnHandle;

const platform::ProcessHookListing kCopyListing{"the worker handle copy", [] {
  return platform::InstalledReading(g_copyHandle != &CopyOwnHandle);
}};

}  // namespace

WorkerHandleCopy ExchangeWorkerHandleCopy(WorkerHandleCopy copy) {
  if (copy == nullptr) copy = &CopyOwnHandle;
  std::swap(copy, g_copyHandle);
  return copy;
}

BOOL RunBehindProgressWindow(UINT (*proc)(void*), void* block, PROGRESS_THREAD_INFO* info, LPCTSTR caption,
                             CWnd* parent, BOOL showBar) {
  // The job is the worker's whole run, not the window's life: the window may
  // never be made, and it goes before the worker has left.
  CJobScope job;
  info->hWnd = nullptr;
  auto start = std::make_unique<WorkerStart>(WorkerStart{proc, block});
  WorkerStart* handed = start.get();
  info->pThread = AfxBeginThread(&RunWorker, handed, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (info->pThread == nullptr) return FALSE;
  start.release();  // the worker's now
  // Our own handle: the thread object deletes itself (and closes its
  // handle) when the worker ends. Without one, nothing could tell when the
  // worker has left the block: it is let go without the job, which the
  // caller runs itself, as when no thread can be made.
  HANDLE worker = nullptr;
  if (!g_copyHandle(info->pThread->m_hThread, &worker)) {
    GetLog()->Error(u"No handle of the worker for `%s` (error %u): the job runs on this thread.",
                    caption != nullptr ? caption : u"", GetLastError());
    handed->proc = nullptr;
    info->pThread->ResumeThread();
    info->pThread = nullptr;
    return FALSE;
  }
  {
    CDlgProgress progress(info, parent, caption);
    progress.ShowProgressWindow(TRUE, showBar, 0, nullptr);
  }
  // Without a window the worker was never resumed.
  if (info->hWnd == nullptr) info->pThread->ResumeThread();
  CJobScope::Reached(JobPoint::kWindowGone);
  // The window may close before the worker has left (or never have shown);
  // the block is the worker's until it has. Messages sent from other
  // threads and processes are answered meanwhile (the job refuses those
  // that would touch its data).
  DWORD wait = WAIT_TIMEOUT;
  while (wait != WAIT_OBJECT_0 && wait != WAIT_FAILED) wait = MsgWaitForMultipleObjectsEx(1, &worker, INFINITE, 0, 0);
  CloseHandle(worker);
  return TRUE;
}

void RunWorkerBehindProgress(UINT (*proc)(void*), void* block, PROGRESS_THREAD_INFO* info, LPCTSTR caption,
                             CWnd* fallbackParent) {
  CJobScope job;  // also when it runs here, without a worker
  CWnd* parent = AfxGetMainWnd();
  if (!RunBehindProgressWindow(proc, block, info, caption, parent != nullptr ? parent : fallbackParent)) proc(block);
}

void EndProgressWindow(const PROGRESS_THREAD_INFO& info) {
  if (info.hWnd != nullptr) PostMessage(info.hWnd, WM_COMMAND, IDCANCEL, 0);
}

void ReportCommandFailure(HRESULT hr, UINT textId, LPCTSTR dataFile) {
  if (hr == S_OK || hr == S_FALSE) return;
  CString text;
  // A sharing violation: another program's connection still keeps changes
  // beside the file, which a backup or restore would miss or lose.
  if (CVorbelDoc::IsFileInUse(hr) || hr == HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION))
    text = FormatWithPath(IDS_COMMAND_FILE_IN_USE, dataFile != nullptr ? dataFile : u"");
  else
    text.LoadString(textId);
  CheckResult(hr, text, kProductName);
}

CString FormatWithPath(UINT id, LPCTSTR path) {
  CString format;
  format.LoadString(id);
  CString text;
  text.Format(format, platform::ShownPath(path).c_str());
  return text;
}

HWND CommandOwnerWindow(CWnd* view) {
  CWnd* main = AfxGetMainWnd();
  if (main == nullptr) {
    if (auto* asView = dynamic_cast<CView*>(view)) main = asView->GetParentFrame();
  }
  return main != nullptr ? main->GetSafeHwnd() : nullptr;
}

int CommandMessageBox(CWnd* view, LPCTSTR text, UINT type, LPCTSTR caption) {
  return MessageBox(CommandOwnerWindow(view), text, caption != nullptr ? caption : kProductName, type);
}
