#include "platform/gui/FormView.h"

#include "platform/base/HResult.h"
#include "platform/gui/Activation.h"
#include "platform/gui/DialogBox.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/WndCreateHook.h"
#include "platform/rc/Resources.h"

IMPLEMENT_DYNAMIC(CFormView, CScrollView)

BEGIN_MESSAGE_MAP(CFormView, CScrollView)
ON_MESSAGE(WM_INITDIALOG, &CFormView::HandleInitDialog)
END_MESSAGE_MAP()

CFormView::CFormView(UINT nIDTemplate) : m_nIDHelp(nIDTemplate), m_nIDTemplate(nIDTemplate) {}
CFormView::~CFormView() = default;

BOOL CFormView::Create(LPCTSTR, LPCTSTR, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                       CCreateContext* pContext) {
  const platform::rc::DialogTemplate* found = platform::rc::FindDialogTemplate(AfxGetResourceHandle(), m_nIDTemplate);
  if (!found || !pParentWnd) {
    if (!found) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    PostNcDestroy();  // a view that never got its window deletes itself all the same
    return FALSE;
  }
  // The template as a child control-parent, with the caller's visibility.
  platform::rc::DialogTemplate child = *found;
  child.style = (child.style & ~(WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_MODALFRAME)) | WS_CHILD | DS_CONTROL;
  m_pCreateContext = pContext;
  platform::gui::HookWindowCreate(this);
  HWND h = ::CreateDialogIndirectParam(AfxGetResourceHandle(), &child, pParentWnd->m_hWnd, nullptr, 0);
  platform::gui::UnhookWindowCreate();
  m_pCreateContext = nullptr;
  // A window that was made and went again took this object with it.
  if (!h) return FALSE;
  SetDlgCtrlID(static_cast<int>(nID));
  MoveWindow(&rect, FALSE);
  // The form's own size is the drawing a smaller window scrolls over.
  RECT templ{0, 0, found->cx, found->cy};
  ::MapDialogRect(h, &templ);
  SetScrollSizes(MM_TEXT, CSize(templ.right, templ.bottom));
  if (dwStyle & WS_VISIBLE) ShowWindow(SW_SHOW);
  return TRUE;
}

LRESULT CFormView::HandleInitDialog(WPARAM, LPARAM) {
  Default();
  return OnInitDialog();
}

BOOL CFormView::OnInitDialog() { return FALSE; }

void CFormView::OnInitialUpdate() {
  UpdateData(FALSE);
  CScrollView::OnInitialUpdate();
}

BOOL CFormView::UpdateData(BOOL bSaveAndValidate) {
  if (!m_hWnd) return FALSE;
  CDataExchange dx(this, bSaveAndValidate);
  DoDataExchange(&dx);
  return !dx.m_bFailed;
}

void CFormView::DoDataExchange(CDataExchange*) {}

void CFormView::OnDraw(CDC*) {}

BOOL CFormView::PreTranslateMessage(MSG* pMsg) {
  if (CScrollView::PreTranslateMessage(pMsg)) return TRUE;
  if (!m_hWnd || pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  // The form's keyboard, as a dialog's; the frame's own keys come first.
  return ::IsDialogMessage(m_hWnd, pMsg);
}

void CFormView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {
  // Taking the focus from a control of the form would leave the keys with
  // the form, which does nothing with them.
  const HWND focus = ::GetFocus();
  if (focus != nullptr && ::IsChild(m_hWnd, focus)) return;
  CScrollView::OnActivateView(bActivate, pActivateView, pDeactiveView);
}
