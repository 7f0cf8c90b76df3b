// CPnlNote: the note editor that the Task Properties dialog (its "Notes"
// page, with the "Note:" label), the note dialog and the Context Properties
// dialog (without the label) embed. A plain text editor for one note: it
// never touches a record or the data file.
//
// How a host uses it: construct it as a member (showLabel, parent); create
// its window from IDD_PNL_NOTE as a child (Create(IDD_PNL_NOTE, parent)),
// usually hidden, and show it when its page is chosen; hand it the note with
// SetNoteText; when saving, read IsModified, IsEmpty and GetNoteText. The
// panel fills whatever size the host gives it. While the edit field has the
// focus and the panel is visible, the input panel is up (unless the device
// setting DisableSIP is on).
//
// Thread rules: the user-interface thread.
#pragma once

#include "platform/gui/gdi/Font.h"
#include "ui/pages/MyDialog.h"
#include "ui/pages/MyEdit.h"
#include "ui/pages/MyStatic.h"

class CPnlNote : public CMyDialog {
 public:
  static constexpr int kMaxNoteLength = 65535;

  CPnlNote(BOOL showLabel, CWnd* pParent);
  ~CPnlNote() override;

  // A new editing round: the text (empty for null) goes into the field with
  // the caret after it, and the modified flag is cleared.
  void SetNoteText(LPCTSTR text);
  // The field's text as it stands.
  void GetNoteText(CString& text);
  // Any change in the field since the last SetNoteText.
  BOOL IsModified() const { return m_bModified; }
  // TRUE when the field does not exist or holds no text.
  BOOL IsEmpty() const;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnTextChange();
  afx_msg void OnTextSetFocus();
  afx_msg void OnTextKillFocus();

  DECLARE_MESSAGE_MAP()

 private:
  CMyStatic m_label;
  CMyEdit m_edit;
  CString m_strText;
  BOOL m_bInitialized = FALSE;
  BOOL m_bModified = FALSE;
  BOOL m_bShowLabel;
  CFont m_noteFont;
};
