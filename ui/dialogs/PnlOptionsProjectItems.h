// CPnlOptionsProjectItems: the "Project Items in To-Do" page of the options
// dialog. It edits how the computed to-do list names a task's project in
// its row (the open file's ENCPROJ, EPTOPLEV, EPPREFIX, EPSUFFIX and
// EPPREFIXNOT) and shows an example row built by EncodeProjectName as the
// row painter builds it. Every change goes into the file's settings at once;
// the options dialog stores them on OK.
//
// Thread rules: the user-interface thread.
#pragma once

#include "platform/gui/gdi/Font.h"
#include "ui/pages/MyButton.h"
#include "ui/pages/MyComboBox.h"
#include "ui/pages/MyEdit.h"
#include "ui/pages/MyStatic.h"
#include "ui/pages/ScrollDialog.h"

class CPnlOptionsProjectItems : public CScrollDialog {
 public:
  static constexpr int kMaxStringLength = 30;

  explicit CPnlOptionsProjectItems(CWnd* pParent);
  ~CPnlOptionsProjectItems() override;

  // Puts the file's settings into the controls.
  void LoadSettings();
  // Everything but the encode check box follows that check box.
  void UpdateControlStates();
  void UpdateSample();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnSetFont(CFont* pFont) override;

  void LayOutChildren(int cx) override;
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnEncode();
  afx_msg void OnLevelChange();
  afx_msg void OnStartChange();
  afx_msg void OnEndChange();
  afx_msg void OnNotationChange();
  afx_msg void OnRestoreDefault();

  DECLARE_MESSAGE_MAP()

 private:
  CString EditText(const CMyEdit& edit) const;

  CMyButton m_encode;
  CMyStatic m_levelLabel;
  CMyComboBox m_level;
  CMyStatic m_startLabel;
  CMyEdit m_start;
  CMyStatic m_endLabel;
  CMyEdit m_end;
  CMyStatic m_notationLabel;
  CMyComboBox m_notation;
  CMyButton m_example;
  CMyStatic m_sample;
  CMyButton m_restore;

  CFont m_boldFont;
  CString m_strProject;
  CString m_strTopProject;
  CString m_strTask;
  int m_nSampleMinHeight = 0;  // the example's height in the template: a short one keeps it
  BOOL m_bInitialized = FALSE;
  BOOL m_bLoading = FALSE;  // the edits are being filled: their changes are not the user's
};
