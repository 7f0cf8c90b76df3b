// CPnlItemPlaces: the "Contexts" page of the Task Properties dialog. It has
// two views that the button at its bottom right switches (the choice is the
// application context's and holds for the rest of the run):
//  - the contexts view: a check list of the file's contexts (those not
//    hidden from the task's selector), the task's own first, and "Create new
//    context", which saves the new context at once (it is a record of its
//    own, with its undo step) and checks it;
//  - the dependencies view: the tasks this task waits for, "Add..." (the
//    dependencies dialog), "Delete", and a link text that switches between
//    waiting for ALL of them and for ANY of them. With the file's "ignore
//    dependencies" setting on, the view says so and the link does nothing.
// Checks and predecessor changes go straight into the task as new links or
// links marked deleted; the dialog saves them (ArePlacesModified,
// AreDependenciesModified) and drops the deleted ones.
//
// How a host uses it: construct it as a member with the store and the
// context list; create its window from IDD_PNL_ITEM_PLACES as a hidden child
// of the page area; SetItem(task) for every task shown.
//
// Thread rules: the user-interface thread.
#pragma once

#include "platform/gui/gdi/Font.h"
#include "ui/pages/MyButton.h"
#include "ui/pages/MyDialog.h"
#include "ui/pages/MyListCtrl.h"
#include "ui/pages/MyStatic.h"

class CDataProvider;
class CPlaceItem;
class CPlaceItems;
class CTodoItem;

class CPnlItemPlaces : public CMyDialog {
 public:
  // Check marks as state images of the context rows.
  static constexpr UINT kUnchecked = 2;
  static constexpr UINT kChecked = 3;
  static constexpr int kRowTextSize = 256;

  CPnlItemPlaces(CDataProvider* provider, CPlaceItems* places, CWnd* pParent);
  ~CPnlItemPlaces() override;

  // The task to edit; clears the modified flags, keeps the new-context flag.
  void SetItem(CTodoItem* task);
  // The predecessors or their all/any rule changed.
  BOOL IsModified() const { return m_bDependenciesModified || m_bDependOperChanged; }
  // The task's context links differ from those it was loaded with
  // (recounted at each call).
  BOOL ArePlacesModified();
  BOOL AreDependenciesModified() const { return m_bDependenciesModified; }
  // A context was created from this page while it existed.
  BOOL IsNewPlaceCreated() const { return m_bNewPlaceCreated; }

  BOOL DestroyWindow() override;

 protected:
  // The nested dialogs (tests answer them): the new context's name, and
  // the dependencies dialog on the task. Their DoModal results.
  virtual INT_PTR RunNewContextDialog(CString& name);
  virtual INT_PTR RunDependenciesDialog(CTodoItem* task);

  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnSetFont(CFont* pFont) override;

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnSwitchView();
  afx_msg void OnNewContext();
  afx_msg void OnBtnAdd();
  afx_msg void OnBtnDelete();
  afx_msg void OnDependOper();
  afx_msg void OnPlacesClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDependenciesClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDependenciesCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);

  DECLARE_MESSAGE_MAP()

 private:
  BOOL IsDependenciesView() const;
  BOOL IgnoresDependencies() const;
  void ShowView();
  void FillPlaces();
  void FillDependencies();
  void ShowDependOper();
  // Lays the controls out for the present client size (once initialised).
  void LayOut();
  void UpdateDeleteButton();
  void TogglePlace(int row);
  void SelectRow(CMyListCtrl& list, int row);
  int FindPlaceRow(const CPlaceItem* place) const;
  void DrawDependencyLines(const NMLVCUSTOMDRAW& draw, CTodoItem& task);

  CMyStatic m_label;
  CMyListCtrl m_places;
  CMyButton m_newContext;
  CMyStatic m_dependOper;
  CMyListCtrl m_dependencies;
  CMyButton m_add;
  CMyButton m_delete;
  CMyButton m_switch;

  CTodoItem* m_pItem = nullptr;
  CPlaceItems* m_pPlaces;
  BOOL m_bInitialized = FALSE;
  CDataProvider* m_pProvider;
  BOOL m_bNewPlaceCreated = FALSE;
  BOOL m_bPlacesModified = FALSE;
  BOOL m_bDependenciesModified = FALSE;
  BOOL m_bDependOperChanged = FALSE;
  CString m_strUnnamed;
  int m_nPlaceCountAtLoad = 0;
  int m_nDependOperMinHeight = 0;  // the rule's height in the template: a short one keeps it
  CFont m_underlinedFont;
  CString m_strContexts;
  CString m_strDependency;
  int m_nCheckZone;
  TCHAR m_szRowText[kRowTextSize] = {};
};
