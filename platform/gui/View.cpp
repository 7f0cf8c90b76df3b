/*
 * Ties a view to the life of its window and to its document. Create keeps the creation context
 * within reach while the window is made, so that OnCreate can join the current document; the
 * destructor, run by PostNcDestroy, leaves it again. In between, WM_PAINT passes through
 * OnPrepareDC to OnDraw, and a command the view does not take is offered to its document.
 */
#include "platform/gui/View.h"

#include "platform/gui/Document.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/gdi/PaintDC.h"

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_DESTROY()
ON_MESSAGE(WM_INITIALUPDATE, &CView::OnInitialUpdateMessage)
END_MESSAGE_MAP()

CView::CView() = default;

CView::~CView() {
  if (m_pDocument) m_pDocument->RemoveView(this);
}

BOOL CView::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                   CWnd* pParentWnd, UINT nID, CCreateContext* pContext) {
  // The context is only borrowed: WM_CREATE arrives inside CWnd::Create, and the pointer is
  // cleared afterwards because the caller's context need not outlive the call.
  m_pCreateContext = pContext;
  BOOL ok = CWnd::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext);
  m_pCreateContext = nullptr;
  return ok;
}

int CView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  if (m_pCreateContext && m_pCreateContext->m_pCurrentDoc) m_pCreateContext->m_pCurrentDoc->AddView(this);
  return 0;
}

// A view must therefore come from new, and nobody may use it after its window is gone.
void CView::PostNcDestroy() { delete this; }

void CView::OnDestroy() {
  // Done while m_hWnd is still set, since GetParentFrame starts from it; otherwise the frame would
  // keep a pointer to a view about to be deleted.
  if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() == this) frame->SetActiveView(nullptr, FALSE);
  CWnd::OnDestroy();
}

CFrameWnd* CView::GetParentFrame() const {
  if (!m_hWnd) return nullptr;
  for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h)) {
    CWnd* w = CWnd::FromHandlePermanent(h);
    if (w && w->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(w);
  }
  return nullptr;
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }
void CView::OnDraw(CDC*) {}
void CView::OnPrepareDC(CDC*) {}
void CView::OnActivateView(BOOL bActivate, CView*, CView*) {
  if (bActivate && m_hWnd) SetFocus();
}

void CView::OnPaint() {
  CPaintDC dc(this);
  OnPrepareDC(&dc);
  OnDraw(&dc);
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM) {
  OnInitialUpdate();
  return 0;
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
