// CDlgNewContext: the small "Create New Context" dialog that asks for the
// name of a new context. Create stays disabled while the name is empty or
// only blanks; trailing blanks never reach the name, leading ones stay. It
// neither checks for a context of the same name nor creates anything: the
// opener does both after IDOK.
//
// It is not stretched over the screen as other dialogs are: it keeps the
// size of its template at (30, 30), or (30, 100) on a high-resolution
// screen, and the input panel comes up for typing unless the device setting
// DisableSIP is on; it goes down again when the dialog is destroyed.
//
// How an opener uses it: CDlgNewContext dlg(parent); if (dlg.DoModal() ==
// IDOK) look the name GetName() up in the context list and select the
// context found, or create one by that name.
//
// Thread rules: the user-interface thread.
#pragma once

#include "ui/pages/MyButton.h"
#include "ui/pages/MyDialog.h"
#include "ui/pages/MyEdit.h"

class CDlgNewContext : public CMyDialog {
 public:
  static constexpr int kMaxNameLength = 100;

  explicit CDlgNewContext(CWnd* pParent);
  ~CDlgNewContext() override;

  // The name typed, without trailing blanks (read after IDOK).
  const CString& GetName() const { return m_strName; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  afx_msg void OnNameChange();
  afx_msg LRESULT OnSettingChange(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  CMyEdit m_name;
  CMyButton m_create;
  CString m_strName;
};
