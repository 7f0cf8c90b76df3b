// CPropertyPage: a child dialog used as one step of a hand-driven wizard or
// tabbed dialog (no property sheet here). The holder calls OnSetActive and
// OnKillActive itself when it shows and leaves the page; SetModified keeps
// the page's "changed" state, cleared when the page is created.
//
// A page that its holder makes lower than its controls reach (a landscape
// screen) scrolls: it shows its vertical scroll bar, which moves the
// controls, once it has laid them out for its size; the bar goes when they
// fit again, and the page is at its top then. Tab brings a control it moves
// to into view (DialogBox.h).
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

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  BOOL OnInitDialog() override;
  // Shows, sizes or hides the scroll bar for how far the shown controls
  // reach; done after every size change, and by a page that shows or hides
  // controls of its own.
  void FitScrollBar();
  BOOL m_bModified = FALSE;
  UINT m_nIDCaption = 0;

 private:
  void ScrollTo(int pos);
  bool m_bFitting = false;
};
