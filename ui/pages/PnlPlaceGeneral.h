// CPnlPlaceGeneral: the "General" panel of Context Properties: the context's
// two visibility flags, "Hide from ToDo filter" and "Hide from item contexts
// selector", written into the context it is given at each tap. The panel
// saves nothing; the host reads IsModified.
//
// How a host uses it: construct it as a member; create its window from
// IDD_PNL_PLACE_GENERAL as a hidden child; SetPlace(context) for every
// context shown. UI thread only.
#pragma once

#include "ui/pages/MyButton.h"
#include "ui/pages/MyDialog.h"
#include "ui/pages/MyStatic.h"

class CPlaceItem;

class CPnlPlaceGeneral : public CMyDialog {
 public:
  explicit CPnlPlaceGeneral(CWnd* pParent);
  ~CPnlPlaceGeneral() override;

  void SetPlace(CPlaceItem* place);
  BOOL IsModified() const { return m_bModified; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnSetFont(CFont* pFont) override;

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnHideFromTodo();
  afx_msg void OnHideFromItems();

  DECLARE_MESSAGE_MAP()

 private:
  CMyStatic m_label;
  CMyButton m_hideFromTodo;
  CMyButton m_hideFromItems;
  HFONT m_hBoldFont = nullptr;
  CPlaceItem* m_pPlace = nullptr;
  BOOL m_bModified = FALSE;
};
