// CDlgProgress: the small captionless window (icon, text, bar) that the
// program shows while a worker thread does a long job.
//
// The starting thread creates the worker suspended, puts it with a null
// window handle into a PROGRESS_THREAD_INFO, constructs the window with it and
// calls ShowProgressWindow(TRUE, ...). The window writes its handle into the
// record and resumes the worker, then the call waits - dispatching only the
// progress window's own messages and messages sent from other threads and
// processes - until the worker has ended or the window was cancelled
// (WM_COMMAND IDCANCEL). A job that ends within the first 50 ms never shows
// the window; a window that shows disables its parent until the wait ends,
// and then gives the focus back to the window in the parent that had it. The
// worker reports through the messages of
// storage/ProgressMessages.h, posted to the handle in the record. A job that
// runs elsewhere (no worker of ours) names its end by hDone instead.
//
// The program's end (platform/gui/EndRequest.h) does not end the wait: the
// job's data are the worker's until it has left, so the worker must hear the
// end itself. The wait passes it on to the worker's thread as WM_QUIT, which
// ends a modal loop the worker runs (its message box) as it ends ours.
//
// Thread rules: the object, its window and the wait belong to the thread that
// calls ShowProgressWindow; workers only post to the handle. IsAnyActive and
// GetActiveHwnd may be called from any thread.
#pragma once

#include "platform/base/Bstr.h"
#include "platform/gui/controls/Edit.h"
#include "platform/gui/controls/ProgressCtrl.h"
#include "platform/gui/controls/Static.h"
#include "platform/gui/gdi/Gdi.h"
#include "ui/pages/MyDialog.h"

class CWinThread;

// How a long job meets the progress window; owned by the caller, outlives the window.
struct PROGRESS_THREAD_INFO {
  HWND hWnd = nullptr;             // the window the worker posts to; set before the worker runs
  CWinThread* pThread = nullptr;   // created suspended, auto-delete on
  // A job that is no worker of ours (a device sync): a waitable object whose
  // signal ends the wait as the worker's end would, in place of pThread.
  HANDLE hDone = nullptr;
  // The window to stand in, by its handle, when the caller is not that
  // window's thread (whose object it must not read); null: the active or
  // main window of the calling thread.
  HWND hParent = nullptr;
};

class CDlgProgress : public CMyDialog {
 public:
  CDlgProgress(PROGRESS_THREAD_INFO* pInfo, CWnd* pParent, LPCTSTR title);
  ~CDlgProgress() override;

  // bChild TRUE: the modeless run with its wait loop (every caller of the
  // program); FALSE: a modal run. Does nothing more when the window exists.
  void ShowProgressWindow(BOOL bChild, BOOL showBar, int textId, HWND* outHwnd);

  // TRUE while any CDlgProgress object exists, shown or not: a job's, or
  // the wait for another program's work on the file (a device sync). Whether
  // a job runs is CJobScope's to say (app/JobScope.h): a job outlives its
  // window.
  static BOOL IsAnyActive();
  // The window of the last OnInitDialog; null after any destructor.
  static HWND GetActiveHwnd();

  BOOL DestroyWindow() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  afx_msg LRESULT OnSetRange(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSetPos(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnShowBar(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSettingChange(WPARAM wParam, LPARAM lParam);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

  DECLARE_MESSAGE_MAP()

 private:
  void ShowAsChild(BOOL showBar, int textId, HWND* outHwnd);
  void ShowStringText(UINT id);
  void ShowText(LPCTSTR text);
  // Frees the text buffers still queued for the window; they die with it.
  void DropQueuedTexts();

  CStatic m_icon;
  CProgressCtrl m_bar;
  CEdit m_text;
  PROGRESS_THREAD_INFO* m_pInfo;
  int m_nMax = 100;
  int m_nMin = 0;
  int m_nPos = 0;
  HBRUSH m_hBrush = nullptr;
  BOOL m_bChild = FALSE;
  BOOL m_bParentDisabled = FALSE;
  BOOL m_bShown = FALSE;
  BSTR m_title = nullptr;
};
