#include "vorbel/MainFrame.h"

#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "app/ReminderSvcController.h"
#include "model/CompleteTaskHandler.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "model/UndoManager.h"
#include "model/UndoStep.h"
#include "platform/base/OleDateTime.h"
#include "platform/gui/Activation.h"
#include "platform/gui/DocTemplate.h"
#include "platform/gui/Message.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Timer.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/rc/Resources.h"
#include "platform/shell/CommandBar.h"
#include "platform/shell/DocList.h"
#include "resources/include/vorbel_strings.rh"
#include "storage/CommonHelpers.h"
#include "storage/DataProvider.h"
#include "storage/MainLog.h"
#include "vorbel/CommandLineArgs.h"
#include "vorbel/VorbelView.h"

#include <utility>

namespace {

// The undo step of completing one task.
constexpr int kUndoOpComplete = 4;
constexpr int kUndoSubjectTodoItem = 1;

UINT_PTR g_purgeTimer = 0;
BOOL g_bMainWindowActivated = FALSE;

const platform::ProcessHookListing kFrameFlagsListing{"the main frame's process flags", [] {
  return "purge timer " + platform::NumberReading(static_cast<long long>(g_purgeTimer)) + ", activated " +
         platform::NumberReading(g_bMainWindowActivated);
}};

}  // namespace

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_NOTIFY_EX(DLN_ITEMACTIVATED, AFX_IDW_DOCLIST, &CMainFrame::OnDocListNotify)
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_MESSAGE(WM_RECALC_LAYOUT, &CMainFrame::OnRecalcLayout)
  ON_WM_ACTIVATE()
  ON_WM_TIMER()
  ON_WM_SIZE()
  ON_WM_SETTINGCHANGE()
  ON_MESSAGE(WM_OPEN_FILE, &CMainFrame::OnSilentFileOpen)
  ON_MESSAGE(WM_POST_FILE_OPEN, &CMainFrame::OnPostFileOpen)
  ON_MESSAGE(WM_DISPLAY_REMINDERS, &CMainFrame::OnDisplayReminders)
  ON_WM_SETFOCUS()
  ON_MESSAGE(WM_SYNC_IN_PROGRESS, &CMainFrame::OnSyncInProgress)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;
CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) { return CFrameWnd::PreCreateWindow(cs) ? TRUE : FALSE; }

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  m_hCommandBar = CommandBar_Create(AfxGetResourceHandle(), m_hWnd, kCommandBarId);
  if (m_hCommandBar == nullptr) return -1;
  if (!CommandBar_InsertMenubar(m_hCommandBar, AfxGetResourceHandle(), kMainMenuId, 0)) return -1;
  if (!CommandBar_AddAdornments(m_hCommandBar, 0, 0)) return -1;
  m_dwBarStyle |= kCommandBarStyle;
  // The menu bar strip is along the bottom of the screen, as on the device;
  // the pages' bars take their turns in it over this one, which never paints
  // over the one shown above it.
  ::SetWindowLong(m_hCommandBar, GWL_STYLE,
                  ::GetWindowLong(m_hCommandBar, GWL_STYLE) | CCS_BOTTOM | WS_CLIPSIBLINGS);
  FitToScreen();
  return 0;
}

void CMainFrame::FitToScreen() {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  CRect rc;
  GetWindowRect(&rc);
  if (rc.left != 0 || rc.top != 0 || rc.Width() != width || rc.Height() != height) MoveWindow(0, 0, width, height);
}

// A turn of the display: the frame covers the new screen and every window
// in it hears of the change.
void CMainFrame::OnSettingChange(UINT uFlags, LPCTSTR lpszSection) {
  CFrameWnd::OnSettingChange(uFlags, lpszSection);
  FitToScreen();
  SendMessageToDescendants(WM_SETTINGCHANGE, uFlags, reinterpret_cast<LPARAM>(lpszSection), TRUE, TRUE);
}

// The framework's close of the main window: the documents close first, while
// it still exists, and take their frame with them. Asked for beneath the
// handling of another message (from the loop of a modal dialog, a menu or a
// wait, whose handler still holds the windows that the close would free), it
// ends the program as an end request does: each loop ends, and the documents
// close from the program's own loop on its way out.
void CMainFrame::OnClose() {
  CWinApp* app = AfxGetApp();
  const HWND hWnd = m_hWnd;
  if (app != nullptr && app->m_pMainWnd == this) {
    if (platform::gui::MessageNesting() > 1) {
      ::PostQuitMessage(0);
      return;
    }
    app->CloseAllDocuments(FALSE);
    if (!::IsWindow(hWnd)) return;  // gone, and this object with it
  }
  DestroyWindow();
}

void CMainFrame::OnDestroy() {
  SetPurgeTimer(FALSE);
  CFrameWnd::OnDestroy();
}

// The framework's layout: the command bars (the frame's and the pages') along
// the bottom, the view above them.
void CMainFrame::OnSize(UINT nType, int cx, int cy) {
  CFrameWnd::OnSize(nType, cx, cy);
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    TCHAR className[32] = {};
    ::GetClassName(child, className, 32);
    if (CString(className).CompareNoCase(kCommandBarClass) == 0) ::SendMessage(child, TB_AUTOSIZE, 0, 0);
  }
  if (m_hCommandBar == nullptr) return;
  const int barHeight = CommandBar_Height(m_hCommandBar);
  if (m_pViewActive != nullptr && m_pViewActive->m_hWnd != nullptr) {
    m_pViewActive->MoveWindow(0, 0, cx, cy > barHeight ? cy - barHeight : 0);
  }
}

void CMainFrame::SetPurgeTimer(BOOL bStart) {
  if (bStart && g_purgeTimer == 0) {
    g_purgeTimer = SetTimer(kPurgeTimerId, kPurgeDelayMs, nullptr);
  } else if (!bStart && g_purgeTimer != 0) {
    if (m_hWnd != nullptr) KillTimer(kPurgeTimerId);
    g_purgeTimer = 0;
  }
}

BOOL CMainFrame::IsPurgeTimerRunning() { return g_purgeTimer != 0; }

void CMainFrame::ShowCommandBar() {
  if (m_hCommandBar != nullptr) CommandBar_Show(m_hCommandBar, TRUE);
}

BOOL CMainFrame::IsMainWindowActivated() { return g_bMainWindowActivated; }

BOOL CMainFrame::ExchangeMainWindowActivated(BOOL bActivated) {
  return std::exchange(g_bMainWindowActivated, bActivated);
}

void CMainFrame::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kPurgeTimerId) PurgeDeletedItems();
  CFrameWnd::OnTimer(nIDEvent);
}

void CMainFrame::PurgeDeletedItems() {
  SetPurgeTimer(FALSE);  // once per open
  CDataProvider* provider = GetAppContext().GetProvider();
  if (provider == nullptr) return;
  const COleDateTime now = COleDateTime::GetCurrentTime();
  const DATE lastPurge = provider->GetLastPurgeDate();
  if (static_cast<DATE>(now) - lastPurge <= 1.0) return;
  int ttl = GetAppContext().GetSettings().m_nDeletedItemsTTL;
  if (ttl <= 0) ttl = CAppSettings::kDefaultDeletedItemsTTL;
  GetLog()->Write(u"Purging deleted items...");
  const HRESULT hr = provider->PurgeDeletedItems(static_cast<DATE>(now) - ttl);
  GetLog()->Write(u"PurgeDeletedItems() returned 0x%.8X", hr);
  // A date that stays older only brings the next purge sooner.
  if (SUCCEEDED(hr)) {
    const HRESULT dated = provider->SetLastPurgeDate(now);
    if (FAILED(dated)) GetLog()->Error(u"Unable to store the last purge date, hr = 0x%.8X", dated);
  }
}

LRESULT CMainFrame::OnSilentFileOpen(WPARAM wParam, LPARAM lParam) {
  GetLog()->Enter(u"CMainFrame::OnSilentFileOpen(0x%.8x, 0x%.8x)", static_cast<unsigned>(wParam),
                  static_cast<unsigned>(lParam));
  auto path = reinterpret_cast<LPCTSTR>(wParam);
  if (path != nullptr && *path != 0) {
    GetLog()->Write(u"%s", path);
    CWinApp* app = AfxGetApp();
    POSITION pos = app != nullptr ? app->GetFirstDocTemplatePosition() : nullptr;
    if (CDocTemplate* pTemplate = pos != nullptr ? app->GetNextDocTemplate(pos) : nullptr) {
      GetLog()->Write(u"Opening the file...");
      pTemplate->OpenDocumentFile(path, TRUE);
    }
  }
  GetLog()->Leave(u"CMainFrame::OnSilentFileOpen()");
  return 0;
}

CVorbelView* CMainFrame::GetMainView() const { return dynamic_cast<CVorbelView*>(GetActiveView()); }

LRESULT CMainFrame::OnPostFileOpen(WPARAM wParam, LPARAM lParam) {
  GetLog()->Enter(u"CMainFrame::OnPostFileOpen(0x%.8x, 0x%.8x)", static_cast<unsigned>(wParam),
                  static_cast<unsigned>(lParam));
  const auto* ids = reinterpret_cast<const CMDLINE_TASK_IDS*>(wParam);
  CVorbelView* view = GetMainView();
  CWnd* outline = view != nullptr ? view->GetOutlinePage() : nullptr;
  const BOOL pageReady = outline != nullptr && outline->m_hWnd != nullptr;
  HRESULT hr = S_OK;
  // Completing wins over selecting; the completed task is the one selected.
  // Done before this returns, not posted: the sender of a command line hears
  // that it was carried out once it is, and an end that comes after that
  // answer must not find it still queued.
  if (ids != nullptr && ids->nCompleteTaskID > 0) {
    if (pageReady) {
      // The page selects the task and completes it, with its undo step.
      view->ShowPage(0);
      hr = static_cast<HRESULT>(
          ::SendMessage(outline->m_hWnd, WM_COMPLETE_ITEM, static_cast<WPARAM>(ids->nCompleteTaskID), 0));
      if (hr == WM_COMPLETE_ITEM_NO_ROW) hr = CompleteTaskById(ids->nCompleteTaskID);  // done here, or said why not
    } else {
      // No page to ask: completed and saved here; selected when the page is shown.
      hr = CompleteTaskById(ids->nCompleteTaskID);
      m_nPendingGotoTaskID = ids->nCompleteTaskID;
    }
  } else if (ids != nullptr && ids->nGotoTaskID > 0) {
    if (pageReady) {
      view->ShowPage(0);
      ::SendMessage(outline->m_hWnd, WM_SELECT_ITEM, static_cast<WPARAM>(ids->nGotoTaskID), 1);
    } else {
      m_nPendingGotoTaskID = ids->nGotoTaskID;  // selected when the page is shown
    }
  }
  GetLog()->Leave(u"CMainFrame::OnPostFileOpen() = 0x%.8x", static_cast<unsigned>(hr));
  return static_cast<LRESULT>(hr);
}

LONG CMainFrame::TakePendingGotoTaskID() { return std::exchange(m_nPendingGotoTaskID, 0); }

HRESULT CMainFrame::CompleteTaskById(LONG nTaskID) {
  CLog* log = GetLog();
  log->Enter(u"CMainFrame::CompleteTaskById(%i)", nTaskID);
  CAppContext& context = GetAppContext();
  CTodoTree* tree = context.GetTodoTree();
  CTodoItem* item = tree != nullptr && nTaskID > 0 ? tree->FindItem(nullptr, nTaskID) : nullptr;
  if (item == nullptr) {
    log->Error(u"Task %i cannot be completed: the file holds no such task (deleted, or never there).", nTaskID);
    log->Leave(u"CMainFrame::CompleteTaskById(): no such task");
    return S_FALSE;
  }
  if (item->GetIsComplete() || item->GetHideInToDo()) {
    log->Write(u"Task %i is complete already, or not a to-do: nothing to complete.", nTaskID);
    log->Leave(u"CMainFrame::CompleteTaskById(): no open task to complete");
    return S_FALSE;
  }
  CUndoManager* undo = context.GetUndoManager();
  CUndoStep* step = undo != nullptr ? new CUndoStep(kUndoOpComplete, kUndoSubjectTodoItem) : nullptr;
  HRESULT hr;
  {
    CCompleteTaskHandler handler(step);
    hr = handler.SetComplete(item, TRUE, TRUE, TRUE, nullptr);
  }
  if (SUCCEEDED(hr) && step != nullptr) {
    undo->AddStep(step);
  } else {
    delete step;
  }
  CheckResultById(hr, IDS_ITEM_UPDATE_ERROR, 0);
  log->Leave(u"CMainFrame::CompleteTaskById() = 0x%.8x", static_cast<unsigned>(hr));
  return hr;
}

LRESULT CMainFrame::OnDisplayReminders(WPARAM, LPARAM) {
  GetLog()->Write(u"CMainFrame::OnDisplayReminders(): activating the reminder window");
  CReminderSvcController::ShowRemindersWindow();
  return 0;
}

LRESULT CMainFrame::OnSyncInProgress(WPARAM wParam, LPARAM) {
  if (CVorbelView* view = GetMainView()) view->OnSyncInProgress(wParam != 0);
  return 0;
}

LRESULT CMainFrame::OnRecalcLayout(WPARAM, LPARAM) {
  SendMessageToDescendants(WM_RECALC_LAYOUT, 0, 0, FALSE, TRUE);
  return 0;
}

void CMainFrame::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  if (nState == WA_ACTIVE) {
    // Only as the program's main window: a frame brought forward before it
    // is that (by a second start, while the first file loads) is not yet
    // what the program ends without.
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == this) g_bMainWindowActivated = TRUE;
    m_bActive = TRUE;
  } else {
    m_bActive = nState == WA_CLICKACTIVE ? TRUE : FALSE;
  }
  CFrameWnd::OnActivate(nState, pWndOther, bMinimized);
}

void CMainFrame::OnSetFocus(CWnd* pOldWnd) {
  CFrameWnd::OnSetFocus(pOldWnd);
  CVorbelView* view = GetMainView();
  CWnd* page = view != nullptr ? view->GetActivePage() : nullptr;
  if (page != nullptr && page->m_hWnd != nullptr && ::IsWindowVisible(page->m_hWnd)) {
    ::SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(m_hWnd) | 1));
    ::SendMessage(page->m_hWnd, WM_SETFOCUS, 0, 0);
  }
}

// The document list's bar gets the About menu in front of its own Cancel
// (once: it keeps it for the list's next showing; the program's template
// gives its list the menu already, so this serves a list made otherwise);
// the default handling then opens the activated file.
BOOL CMainFrame::OnDocListNotify(UINT, NMHDR* pNMHDR, LRESULT* pResult) {
  if (pNMHDR != nullptr) CDocList::GiveMenuBar(pNMHDR->hwndFrom, kDocListMenuId);
  if (pResult != nullptr) *pResult = 0;
  return FALSE;
}
