// CDlgContextExists: "The context already exists", asked when a context is
// renamed to the caption of another one. It names the existing context
// (shortened to 20 characters) and must be answered: the Done button of the
// title is hidden, so the user chooses "Delete Context" (IDOK: delete the
// renamed context and move its tasks to the existing one) or "Undo Rename"
// (IDCANCEL, also Escape; it has the focus). The dialog changes nothing
// itself.
//
// How an opener uses it: CDlgContextExists dlg(existing, renamed, parent);
// if (dlg.DoModal() == IDOK) move the renamed context's tasks to `existing`
// and delete it; otherwise put its old name back and say that the renaming
// was cancelled. Both contexts stay the opener's.
//
// It fills the screen; the sentences and the two buttons (side by side, one
// half each) take its width.
//
// Thread rules: the user-interface thread.
#pragma once

#include "ui/pages/MyButton.h"
#include "ui/pages/MyDialog.h"
#include "ui/pages/MyStatic.h"

class CPlaceItem;

class CDlgContextExists : public CMyDialog {
 public:
  CDlgContextExists(CPlaceItem* existing, CPlaceItem* renamed, CWnd* pParent);
  ~CDlgContextExists() override;

  CPlaceItem* GetExistingPlace() const { return m_pExisting; }
  CPlaceItem* GetRenamedPlace() const { return m_pRenamed; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  afx_msg void OnSize(UINT nType, int cx, int cy);

  DECLARE_MESSAGE_MAP()

 private:
  CMyStatic m_message;
  CMyStatic m_deleteText;
  CMyStatic m_undoText;
  CMyButton m_delete;
  CMyButton m_undo;
  CPlaceItem* m_pExisting;
  CPlaceItem* m_pRenamed;
};
