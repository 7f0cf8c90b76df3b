// CPnlDisplayFormat: how the task lists draw one kind of task (overdue,
// completed, a project, ...), on the Appearance page of the options dialog.
// It edits up to four switches (underline, strikethrough, due label, bold)
// and up to three colours (due, item, back) in place, through pointers into
// the device-wide settings, and shows a sample row drawn with them along its
// bottom. A null pointer means the kind has no such setting: its control is
// hidden and the rows below move up, so the panel gets shorter.
//
// How the page uses it: construct it with the setting pointers, create its
// window from IDD_PNL_DISPLAY_FORMAT as a child of the page and show it; after
// the settings changed behind it (Reset Defaults) call UpdateData(FALSE) and
// redraw it.
//
// Thread rules: the user-interface thread.
#pragma once

#include "platform/base/String.h"
#include "ui/pages/MyButton.h"
#include "ui/pages/MyDialog.h"

class CPnlDisplayFormat : public CMyDialog {
 public:
  CPnlDisplayFormat(BOOL* drawDueLabel, BOOL* underline, BOOL* strikethrough, BOOL* bold, COLORREF* dueColor,
                    COLORREF* itemColor, COLORREF* backColor, CWnd* pParent);
  ~CPnlDisplayFormat() override;

  // The strip along the bottom of the client area where the sample row is drawn.
  RECT PreviewRect() const;
  int GetPreviewHeight() const { return m_nPreviewHeight; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  afx_msg void OnSwitch();
  afx_msg void OnDueColor();
  afx_msg void OnItemColor();
  afx_msg void OnBackColor();
  afx_msg void OnPaint();

  DECLARE_MESSAGE_MAP()

 private:
  // Hides a switch row and moves everything below it up by one row.
  void RemoveRow(int id, int rowStep, int& shrink);
  void ChooseColor(COLORREF* color);
  void RedrawPreview();

  CMyButton m_underline;
  CMyButton m_strikethrough;
  CMyButton m_dueLabel;
  CMyButton m_bold;
  CMyButton m_dueColor;
  CMyButton m_itemColor;
  CMyButton m_backColor;

  CString m_strSample;
  CString m_strDate;
  BOOL* m_pDrawDueLabel;
  BOOL* m_pUnderline;
  BOOL* m_pStrikethrough;
  BOOL* m_pBold;
  COLORREF* m_pDueColor;
  COLORREF* m_pItemColor;
  COLORREF* m_pBackColor;
  int m_nPreviewHeight;
};
