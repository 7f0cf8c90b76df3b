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
#include "platform/system/Process.h"

namespace {

// What the worker starts with: the job's procedure and block.
struct WorkerStart {
  UINT (*proc)(void*);
  void* block;
};

UINT RunWorker(void* param) {
  const WorkerStart start = *static_cast<WorkerStart*>(param);
  CJobScope::Reached(JobPoint::kWorkerRuns);
  return start.proc(start.block);
}

}  // namespace

BOOL RunBehindProgressWindow(UINT (*proc)(void*), void* block, PROGRESS_THREAD_INFO* info, LPCTSTR caption,
                             CWnd* parent, BOOL showBar) {
  // The job is the worker's whole run, not the window's life: the window may
  // never be made, and it goes before the worker has left.
  CJobScope job;
  WorkerStart start{proc, block};
  info->hWnd = nullptr;
  info->pThread = AfxBeginThread(&RunWorker, &start, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (info->pThread == nullptr) return FALSE;
  // Our own handle: the thread object deletes itself (and closes its
  // handle) when the worker ends.
  HANDLE worker = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), info->pThread->m_hThread, GetCurrentProcess(), &worker, 0, FALSE, 0))
    worker = nullptr;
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
  if (worker != nullptr) {
    DWORD wait = WAIT_TIMEOUT;
    while (wait != WAIT_OBJECT_0 && wait != WAIT_FAILED) wait = MsgWaitForMultipleObjectsEx(1, &worker, INFINITE, 0, 0);
    CloseHandle(worker);
  }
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

void ReportCommandFailure(HRESULT hr, UINT textId) {
  CheckResultById(hr, CVorbelDoc::IsFileInUse(hr) ? IDS_DATAFILE_LOCKED : textId, 0);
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
