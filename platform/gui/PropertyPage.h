// CPropertyPage: a child dialog used as one step of a hand-driven wizard or
// tabbed dialog (no property sheet here). The holder calls OnSetActive and
// OnKillActive itself when it shows and leaves the page; SetModified keeps
// the page's "changed" state, cleared when the page is created.
// Used on the thread that made it.
#pragma once

#include "platform/gui/Dialog.h"

class CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)

 public:
  CPropertyPage();
  explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);

  // Makes the page a hidden child of pParentWnd from its template.
  BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr) override;
  BOOL CreatePage(CWnd* pParentWnd) { return Create(m_nIDTemplate, pParentWnd); }

  virtual BOOL OnSetActive();   // TRUE: the page may show; refreshes the controls
  virtual BOOL OnKillActive();  // TRUE: the page may be left; takes the values back
  void OnOK() override;
  void OnCancel() override;
  void SetModified(BOOL bChanged = TRUE) { m_bModified = bChanged; }
  BOOL IsModified() const { return m_bModified; }

 protected:
  BOOL OnInitDialog() override;
  BOOL m_bModified = FALSE;
  UINT m_nIDCaption = 0;
};
