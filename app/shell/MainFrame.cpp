/*
 * Defines a frame window whose handlers take no action and return fixed values. The message map
 * has no entries of its own, so messages go on to CFrameWnd.
 */
#include "app/shell/MainFrame.h"

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;
CMainFrame::~CMainFrame() = default;

void CMainFrame::SetPurgeTimer(BOOL) {}
void CMainFrame::ShowCommandBar() {}
void CMainFrame::PurgeDeletedItems() {}
BOOL CMainFrame::IsMainWindowActivated() { return FALSE; }
// Turns any nonzero result of the base class into TRUE.
BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) { return CFrameWnd::PreCreateWindow(cs) ? TRUE : FALSE; }
// 0 lets the creation of the window go on; -1 would end it.
int CMainFrame::OnCreate(LPCREATESTRUCT) { return 0; }
void CMainFrame::OnTimer(UINT_PTR) {}
LRESULT CMainFrame::OnSilentFileOpen(WPARAM, LPARAM) { return 0; }
LRESULT CMainFrame::OnPostFileOpen(WPARAM, LPARAM) { return 0; }
LRESULT CMainFrame::OnDisplayReminders(WPARAM, LPARAM) { return 0; }
LRESULT CMainFrame::OnSyncInProgress(WPARAM, LPARAM) { return 0; }
LRESULT CMainFrame::OnRecalcLayout(WPARAM, LPARAM) { return 0; }
void CMainFrame::OnActivate(UINT, CWnd*, BOOL) {}
void CMainFrame::OnSetFocus(CWnd*) {}
