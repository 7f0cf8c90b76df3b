// CDlgReassignContext: "Re-assign Context", asked before a context that
// still has tasks is deleted. It names the context (shortened to 20
// characters) and offers, in a drop-down list, "< Just remove context
// assignments >" (selected at first) and every other context by caption,
// ignoring case. OK hands the choice back; Cancel (or the title's Done
// button, which is OK) means the deletion is called off by the opener.
// The dialog changes nothing itself.
//
// How an opener uses it: CDlgReassignContext dlg(context, parent); if
// (dlg.DoModal() == IDOK) move the context's tasks to GetTargetPlace(), or
// only remove their assignments when it is null, then delete the context.
// The contexts stay the application context's list's.
//
// Thread rules: the user-interface thread.
#pragma once

#include "ui/pages/MyButton.h"
#include "ui/pages/MyComboBox.h"
#include "ui/pages/MyDialog.h"
#include "ui/pages/MyStatic.h"

class CPlaceItem;

class CDlgReassignContext : public CMyDialog {
 public:
  CDlgReassignContext(CPlaceItem* deleted, CWnd* pParent);
  ~CDlgReassignContext() override;

  // The context chosen to receive the tasks; null for "just remove" (read after IDOK).
  CPlaceItem* GetTargetPlace() const { return m_pTarget; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  afx_msg void OnSize(UINT nType, int cx, int cy);

  DECLARE_MESSAGE_MAP()

 private:
  void FillTargets();

  CMyStatic m_message;
  CMyComboBox m_targets;
  CMyButton m_ok;
  CMyButton m_cancel;
  CPlaceItem* m_pDeleted;
  CPlaceItem* m_pTarget = nullptr;
};
