#include "platform/gui/PropertyPage.h"

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

CPropertyPage::CPropertyPage() = default;

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CDialog(nIDTemplate), m_nIDCaption(nIDCaption) {}

BOOL CPropertyPage::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  m_bModified = FALSE;
  if (!CDialog::Create(nIDTemplate, pParentWnd)) return FALSE;
  // A page is a child of its holder whatever its template says.
  if (!(GetStyle() & WS_CHILD)) {
    ModifyStyle(WS_POPUP | WS_CAPTION, WS_CHILD);
    ::SetParent(m_hWnd, pParentWnd ? pParentWnd->m_hWnd : nullptr);
  }
  return TRUE;
}

BOOL CPropertyPage::OnInitDialog() {
  m_bModified = FALSE;
  return CDialog::OnInitDialog();
}

BOOL CPropertyPage::OnSetActive() { return m_hWnd ? UpdateData(FALSE) : FALSE; }
BOOL CPropertyPage::OnKillActive() { return m_hWnd ? UpdateData(TRUE) : FALSE; }
void CPropertyPage::OnOK() { m_bModified = FALSE; }
void CPropertyPage::OnCancel() {}
