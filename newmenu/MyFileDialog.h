// CMyFileDialog: the file-open dialog of the quick entry, which ends itself
// with Cancel when it loses the input (the system's cancel-mode message, or
// the focus leaving it), so that it never stays behind the shell.
//
// Thread rules: the thread of the quick entry dialog.
#pragma once

#include "platform/gui/FileDialog.h"

class CMyFileDialog : public CFileDialog {
 public:
  using CFileDialog::CFileDialog;

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  afx_msg void OnCancelMode();

  DECLARE_MESSAGE_MAP()
};
