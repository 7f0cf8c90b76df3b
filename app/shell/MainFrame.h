// CMainFrame: the program's single frame window, holding the command bar with
// the main menu and the view. Other parts of the program send it the
// application messages: open a file another process named, select or complete
// a task named on a command line, relay layout requests, show the reminder
// service's window, pass the device-sync state to the view; it also runs the
// once-per-open purge of old deleted-item records. Main thread only.
#pragma once

#include "platform/gui/FrameWnd.h"

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)

 public:
  CMainFrame();
  ~CMainFrame() override;

  // Starts (bStart) or stops the purge timer of the open file.
  void SetPurgeTimer(BOOL bStart);
  void ShowCommandBar();
  BOOL IsActive() const { return m_bActive; }
  void PurgeDeletedItems();

  // Set the first time the frame becomes active, never cleared: the notify
  // window ends the program when it is set and the main window is gone.
  static BOOL IsMainWindowActivated();

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg LRESULT OnSilentFileOpen(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPostFileOpen(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnDisplayReminders(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSyncInProgress(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRecalcLayout(WPARAM wParam, LPARAM lParam);
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg void OnSetFocus(CWnd* pOldWnd);

  BOOL m_bActive = TRUE;

  DECLARE_MESSAGE_MAP()
};
