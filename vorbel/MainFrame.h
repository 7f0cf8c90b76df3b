// CMainFrame: the program's single frame window, holding the command bar with
// the main menu and the view. Other parts of the program send it the
// application messages: open a file another process named, select or complete
// a task named on a command line, relay layout requests, show the reminder
// service's window, pass the device-sync state to the view; it also runs the
// once-per-open purge of old deleted-item records. Main thread only.
#pragma once

#include "platform/base/ProcessHook.h"
#include "platform/gui/FrameWnd.h"
#include "resources/include/shell.rh"

class CVorbelView;

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)

 public:
  // The purge timer: started after each open, fires once.
  static constexpr UINT_PTR kPurgeTimerId = 668;
  static constexpr UINT kPurgeDelayMs = 180000;
  static constexpr UINT kCommandBarId = 0xE800;
  static constexpr UINT kMainMenuId = IDR_MAINFRAME;
  static constexpr UINT kDocListMenuId = IDR_DOCLIST_MENU;
  // The bar styles tooltips, fly-by and fixed size.
  static constexpr DWORD kCommandBarStyle = 0x32;

  CMainFrame();
  ~CMainFrame() override;

  // Starts (bStart) or stops the purge timer of the open file.
  void SetPurgeTimer(BOOL bStart);
  static BOOL IsPurgeTimerRunning();
  void ShowCommandBar();
  BOOL IsActive() const { return m_bActive; }
  void PurgeDeletedItems();
  HWND GetCommandBar() const { return m_hCommandBar; }
  DWORD GetBarStyle() const { return m_dwBarStyle; }

  // Set the first time the frame becomes active, never cleared: the notify
  // window ends the program when it is set and the main window is gone.
  static BOOL IsMainWindowActivated();
  // Sets the mark (tests put back what they found); answers the one it replaced.
  static BOOL ExchangeMainWindowActivated(BOOL bActivated);

  // A command line's task to select that came before the outline page
  // existed; the view takes it when it shows the page (0: none).
  LONG TakePendingGotoTaskID();
  // Completes the open file's task as the outline page's check box does
  // (undo step, save, reminder switched off, failures shown). S_FALSE when
  // there is no such open task or it is a folder.
  static HRESULT CompleteTaskById(LONG nTaskID);

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg LRESULT OnSilentFileOpen(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPostFileOpen(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnDisplayReminders(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSyncInProgress(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRecalcLayout(WPARAM wParam, LPARAM lParam);
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg BOOL OnDocListNotify(UINT id, NMHDR* pNMHDR, LRESULT* pResult);

  CVorbelView* GetMainView() const;
  void FitToScreen();

  HWND m_hCommandBar = nullptr;
  DWORD m_dwBarStyle = 0;
  BOOL m_bActive = TRUE;
  LONG m_nPendingGotoTaskID = 0;

  DECLARE_MESSAGE_MAP()
};

using CScopedMainWindowActivated = platform::ScopedHook<&CMainFrame::ExchangeMainWindowActivated>;
