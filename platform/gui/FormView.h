// CFormView: a view made from a dialog template, as a child of its frame:
// the template's controls are the view's children, and the view exchanges
// values with them through DoDataExchange (UpdateData), as a dialog does.
// OnInitialUpdate fills the controls (UpdateData(FALSE)); Tab, Enter and
// Escape work as in a dialog. Commands of the controls go the view's way
// (view, then document). Used on the thread of its window.
#pragma once

#include "platform/gui/DataExchange.h"
#include "platform/gui/ScrollView.h"

class CFormView : public CScrollView {
  DECLARE_DYNAMIC(CFormView)

 public:
  explicit CFormView(UINT nIDTemplate);
  ~CFormView() override;

  BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID, CCreateContext* pContext = nullptr) override;
  void OnInitialUpdate() override;
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // Activated while a control in the form has the focus (the frame shown
  // again after a control was given the focus), the control keeps it; else
  // the form takes it.
  void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;

 protected:
  virtual void DoDataExchange(CDataExchange* pDX);
  // The template's WM_INITDIALOG; the base answers FALSE (the focus stays).
  virtual BOOL OnInitDialog();
  void OnDraw(CDC* pDC) override;
  afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);

  UINT m_nIDHelp;
  UINT m_nIDTemplate;

  DECLARE_MESSAGE_MAP()
};
