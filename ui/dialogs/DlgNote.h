// CDlgNote: the modal "Note" dialog that edits one note in full: a bold
// heading ("Add Context Note", "Edit Task Note", ...; "Note" when none is
// given), a line under it, and the note editor (CPnlNote, without its label)
// below. OK copies the edited text into the note record when it was changed;
// saving the record, deleting an emptied note and the undo step are the
// opener's work after IDOK. "Cancel the changes" (enabled once the text
// changed, or always with the device setting CancelAlwaysEnabled) ends with
// IDCANCEL and touches nothing.
//
// Its opener holds the note's task or context: when tasks go or the file
// closes (app/TaskRelease.h) the dialog ends as cancelled, before they do.
//
// How an opener uses it: CDlgNote dlg(&note, heading, parent); if
// (dlg.DoModal() == IDOK && dlg.IsNoteModified()) save the note.
//
// Thread rules: the user-interface thread.
#pragma once

#include "platform/base/Bstr.h"
#include "platform/gui/gdi/Font.h"
#include "ui/dialogs/DialogCommandBar.h"
#include "ui/dialogs/PnlNote.h"
#include "ui/pages/MyDialog.h"
#include "ui/pages/MyStatic.h"

class CNoteItem;

class CDlgNote : public CMyDialog {
 public:
  static constexpr UINT_PTR kUpdateTimer = 669;
  static constexpr UINT kUpdatePeriodMs = 500;

  CDlgNote(CNoteItem* note, LPCTSTR heading, CWnd* pParent);
  ~CDlgNote() override;

  BOOL IsNoteModified() const { return m_panel.IsModified(); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnSetFont(CFont* pFont) override;
  void OnOK() override;

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnCancelChanges();
  afx_msg void OnUpdateCancelChanges(CCmdUI* pCmdUI);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnDestroy();

  DECLARE_MESSAGE_MAP()

 private:
  CMyStatic m_heading;
  CFont m_boldFont;
  CNoteItem* m_pNote;
  CPnlNote m_panel;
  CString m_strHeading;
  int m_nLabelBottom = 0;
  CDialogCommandBar m_commandBar;
};
