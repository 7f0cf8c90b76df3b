// CPnlPlaces: the quick entry's context picker, a child panel laid over the
// whole dialog: a check list of the file's contexts (those not hidden from
// the task's selector, sorted by caption) and a box "use the contexts of the
// parent task", which disables the list while checked.
//
// The dialog's chosen-context list, its inherit flag and the contexts shown
// are given at construction and not owned (each may be null). OK writes the
// ticked contexts (in the order shown) and the flag back; Cancel writes
// nothing. Either way the panel clears the dialog's pointer to itself,
// destroys its window and deletes itself.
//
// Thread rules: the thread of the dialog.
#pragma once

#include "ui/pages/MyButton.h"
#include "ui/pages/MyDialog.h"
#include "ui/pages/MyListCtrl.h"

class CIntList;
class CPlaceItems;
class CPnlPlaces;

// Where the panel clears the dialog's pointer to it when it closes.
class IPlacesPanelOwner {
 public:
  virtual ~IPlacesPanelOwner() = default;
  virtual void OnPlacesPanelClosed(CPnlPlaces* panel) = 0;
};

class CPnlPlaces : public CMyDialog {
 public:
  static constexpr int kUnchecked = 2;
  static constexpr int kChecked = 3;

  CPnlPlaces(CWnd* pDialog, IPlacesPanelOwner* owner, CIntList* selected, LONG* inheritPlaces,
             CPlaceItems* places);
  ~CPnlPlaces() override;

  CMyListCtrl m_lstPlaces;
  CMyButton m_chkInherit;
  CMyButton m_btnOK;
  CMyButton m_btnCancel;

  void ToggleItem(int row);
  void UpdateListState();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void PostNcDestroy() override;

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnInheritClicked();
  afx_msg void OnOKClicked();
  afx_msg void OnCancelClicked();
  afx_msg void OnClickList(NMHDR* pNMHDR, LRESULT* pResult);

  DECLARE_MESSAGE_MAP()

 private:
  static int ComparePlaces(LPARAM first, LPARAM second, LPARAM);
  void Close();

  IPlacesPanelOwner* m_pOwner;
  CIntList* m_pSelected;
  LONG* m_pInheritPlaces;
  CString m_strDispText;  // the text last handed to the list
  CPlaceItems* m_pPlaces;
};
