// CDlgInfo: the modal "Info" dialog that shows a block of text read-only,
// with Copy (the text to the clipboard) and Save (the text to a new temporary
// file, whose name the user is told). The opener sets the text with SetText,
// runs the dialog modally and destroys it.
//
// Copy uses the shell's clipboard, or the calls installed with
// SetClipboardCalls (tests); with null installed Copy does nothing, as when
// the clipboard cannot be opened.
//
// Thread rules: used on the thread that made it; the clipboard calls are
// process-wide, installed before dialogs open.
#pragma once

#include "platform/base/Bstr.h"
#include "platform/gui/controls/Button.h"
#include "platform/gui/controls/Edit.h"
#include "ui/pages/MyDialog.h"

// The shell's clipboard calls that Copy uses.
struct InfoClipboardCalls {
  BOOL (*open)(HWND owner);
  BOOL (*empty)();
  HANDLE (*setData)(UINT format, HANDLE data);  // takes the local memory block
  BOOL (*close)();
};

class CDlgInfo : public CMyDialog {
 public:
  explicit CDlgInfo(CWnd* pParent);
  ~CDlgInfo() override;

  // A copy is kept; shown when the dialog initialises.
  void SetText(LPCTSTR text);

  // Null: no clipboard. Returns the previous calls.
  static const InfoClipboardCalls* SetClipboardCalls(const InfoClipboardCalls* calls);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnCopy();
  afx_msg void OnSave();
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

  DECLARE_MESSAGE_MAP()

 private:
  CButton m_save;
  CButton m_copy;
  CEdit m_textField;
  BSTR m_text = nullptr;
};
