// CDialog: a dialog window from a dialog template (platform/rc), modal
// (DoModal, with its own message loop; the owner is disabled meanwhile) or
// modeless (Create; as a child window it is a page inside another window).
//
// The template's controls exist when OnInitDialog runs; the base
// OnInitDialog binds and fills them (UpdateData(FALSE), which calls
// DoDataExchange). OnOK takes the values back (UpdateData(TRUE)) and ends
// with IDOK unless an exchange check fails; OnCancel ends with IDCANCEL and
// takes nothing. Enter presses the default button, Escape and closing the
// dialog IDCANCEL. A child dialog leaves its keyboard to the dialog that
// holds it. Used on the thread that made it.
//
// As on the device, a top-level dialog with a caption fills the screen (the
// work area: above the input panel while that is up, and it follows the
// panel) and shows the Done button ("ok", IDOK) in its title strip once the
// base OnInitDialog has run (m_bFullScreen, on by default;
// WS_NONAVDONEBUTTON keeps the button off).
#pragma once

#include "platform/gui/DataExchange.h"
#include "platform/gui/DialogBox.h"
#include "platform/gui/RuntimeClass.h"
#include "platform/gui/Wnd.h"

class CFont;

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)

 public:
  CDialog();
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  // Modeless: builds the dialog from template nIDTemplate of the resource module.
  virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  BOOL CreateIndirect(const platform::rc::DialogTemplate* pTemplate, CWnd* pParentWnd = nullptr);
  // Modal: IDOK, IDCANCEL or EndDialog's value; -1 when the dialog cannot be made.
  virtual INT_PTR DoModal();
  void EndDialog(int nResult);

  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* pWndCtrl);
  void SetDefID(UINT nID);
  DWORD GetDefID() const;
  void MapDialogRect(LPRECT lpRect) const;

  virtual BOOL OnInitDialog();
  virtual void OnSetFont(CFont* pFont);
  BOOL PreTranslateMessage(MSG* pMsg) override;

  UINT m_nIDHelp = 0;
  BOOL m_bFullScreen = TRUE;

 protected:
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(CDataExchange* pDX);

  UINT m_nIDTemplate = 0;
  const platform::rc::DialogTemplate* m_lpDialogTemplate = nullptr;
  CWnd* m_pParentWnd = nullptr;
  int m_nModalResult = -1;
  BOOL m_bModal = FALSE;

  afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT HandleSetFont(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnKickIdle(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()
};
