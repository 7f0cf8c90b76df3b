/*
 * Runs a main window around one active view. LoadFrame finds the title and calls Create; while the
 * window is being made, OnCreate passes the stored creation context to OnCreateClient, which
 * builds the view through CreateView. InitialUpdateFrame is called after that, to have the views
 * fill themselves and to show the frame. m_pViewActive ties the rest together: it is resized with
 * the frame, gets commands first and supplies the active document.
 */
#include "platform/gui/FrameWnd.h"

#include "platform/gui/Document.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/View.h"
#include "platform/gui/WinApp.h"
#include "platform/rc/Resources.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_MESSAGE(WM_IDLEUPDATECMDUI, &CFrameWnd::OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

const RECT CFrameWnd::rectDefault = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

CFrameWnd::CFrameWnd() = default;
CFrameWnd::~CFrameWnd() = default;

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCTSTR, DWORD dwExStyle, CCreateContext* pContext) {
  // OnCreate runs inside CreateEx and has no context parameter of its own, so it reads the context
  // from this member.
  m_pCreateContext = pContext;
  RECT r = rect;
  // A default left edge replaces the whole rectangle, including any size the caller gave.
  if (r.left == CW_USEDEFAULT) r = RECT{0, 0, 480, 640};
  BOOL ok = CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, r, pParentWnd, 0, pContext);
  m_pCreateContext = nullptr;
  return ok;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  CString title;
  LPCTSTR text = nullptr;
  // With a buffer size of 0, LoadString stores a pointer to the resource text itself in `text`.
  // That text need not end in a null, so the title is copied by the length n.
  int n = ::LoadString(AfxGetResourceHandle(), nIDResource, (LPTSTR)&text, 0);
  if (n > 0 && text) {
    title = CString(text, n);
    int nl = title.Find(u'\n');
    if (nl >= 0) title = title.Left(nl);
  }
  return Create(nullptr, title, dwDefaultStyle, rectDefault, pParentWnd, nullptr, 0, pContext);
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs) {
  if (CWnd::OnCreate(lpcs) == -1) return -1;
  // Answering -1 to WM_CREATE makes the window's creation fail, so a frame whose view could not be
  // made does not come up.
  return OnCreateClient(lpcs, m_pCreateContext) ? 0 : -1;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
  if (pContext && pContext->m_pNewViewClass) return CreateView(pContext) != nullptr;
  return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
  if (!pContext || !pContext->m_pNewViewClass) return nullptr;
  CObject* object = pContext->m_pNewViewClass->CreateObject();
  auto* view = dynamic_cast<CWnd*>(object);
  // An object that is no window has no window destruction to delete it, so it is deleted here.
  if (!view) {
    delete object;
    return nullptr;
  }
  CRect client;
  if (m_hWnd) GetClientRect(&client);
  // A view deletes itself when its window goes, even when creation fails.
  if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, client, this, nID, pContext)) return nullptr;
  // The first view made becomes the active one without being notified; later views do not replace
  // it.
  if (auto* v = dynamic_cast<CView*>(view); v && !m_pViewActive) m_pViewActive = v;
  return view;
}

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL bMakeVisible) {
  if (!m_pViewActive) {
    if (CWnd* pane = GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE)) {
      // Set without notice, because the view is activated below once the frame is visible.
      if (pane->IsKindOf(RUNTIME_CLASS(CView))) SetActiveView(static_cast<CView*>(pane), FALSE);
    }
  }
  // Sent before the frame is shown, so the views have their contents when they first appear.
  SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
  if (bMakeVisible) {
    ShowWindow(SW_SHOW);
    if (m_pViewActive) m_pViewActive->OnActivateView(TRUE, m_pViewActive, m_pViewActive);
  }
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
  CView* old = m_pViewActive;
  if (old == pViewNew) return;
  // Stored before the notices go out, so a handler that asks for the active view already gets the
  // new one.
  m_pViewActive = pViewNew;
  if (!bNotify) return;
  if (old && old->m_hWnd) old->OnActivateView(FALSE, pViewNew, old);
  if (pViewNew && pViewNew->m_hWnd) pViewNew->OnActivateView(TRUE, pViewNew, old);
}

CDocument* CFrameWnd::GetActiveDocument() { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }

void CFrameWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // The view covers the frame's whole client area. A WM_SIZE that arrives before there is a view
  // changes nothing here.
  if (m_pViewActive && m_pViewActive->m_hWnd) m_pViewActive->MoveWindow(0, 0, cx, cy);
}

// The frame frees itself when its window is gone, so it must be created with new and not be used
// afterwards.
void CFrameWnd::PostNcDestroy() { delete this; }

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The first taker ends the search: the active view's route, then the frame's own handlers, then
  // the application.
  if (m_pViewActive && m_pViewActive->m_hWnd && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CFrameWnd::UpdateControlBars(BOOL bDisableIfNoHndler) {
  for (HWND child : platform::gui::ChildWindows(m_hWnd)) {
    UINT id = (UINT)::GetDlgCtrlID(child);
    // Other children, such as the view, are left out by their ids.
    if (id >= AFX_IDW_CONTROLBAR_FIRST && id <= AFX_IDW_CONTROLBAR_LAST)
      CWnd::FromHandle(child)->UpdateDialogControls(this, bDisableIfNoHndler);
  }
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
  UpdateControlBars(TRUE);
  return 0;
}
