// CDlgPurgeList: the modal confirmation list "To-do Items to delete" that
// the purge shows. Each row is a task with a check box; a checked row is a
// task the purge deletes. The dialog keeps no choices of its own: a row's
// check is its task's deleted and dirty marks, set when the row is added
// (so what the list shows checked is what the purge deletes) and changed
// with every tap. Checking a row checks the rows of its listed subtree;
// unchecking one unchecks its listed ancestors. Purge (IDOK) confirms,
// Cancel abandons the purge.
//
// The fill function adds the rows (AddItem) while the dialog initialises.
//
// Thread rules: the user-interface thread.
#pragma once

#include "model/ModelHost.h"
#include "platform/shell/CeCommandBar.h"
#include "ui/dialogs/InPlaceEdit.h"
#include "ui/pages/MyButton.h"
#include "ui/pages/MyDialog.h"
#include "ui/pages/MyListCtrl.h"

#include <functional>

class CAppContext;
class CTodoItem;

CAppContext& GetAppContext();

class CDlgPurgeList : public CMyDialog, public IPurgeListFill {
 public:
  enum { IDD = 248 };
  // State images of the rows.
  static constexpr int kUnchecked = 2;
  static constexpr int kChecked = 3;

  using FillFunction = std::function<void(CDlgPurgeList&)>;

  CDlgPurgeList(FillFunction fill, CWnd* pParent, CAppContext& context = GetAppContext());
  ~CDlgPurgeList() override;

  // Appends a checked row for the task and marks the task for deletion.
  void AddItem(CTodoItem* item) override;

  // For the tests: the rows and their checks.
  int GetRowCount() const;
  CTodoItem* GetRowTask(int row) const;
  BOOL IsRowChecked(int row) const;
  // Checks or unchecks a row as a tap on its box does.
  void SetRowCheck(int row, BOOL checked);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnListClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnSelectAll();
  afx_msg void OnSelectNone();
  afx_msg void OnDestroy();

  DECLARE_MESSAGE_MAP()

 private:
  // One row's check and its task's marks, without the neighbours.
  void SetCheckOnly(int row, BOOL checked);
  int GetCheckZoneWidth() const;

  CMyButton m_purge;
  CMyButton m_cancel;
  CMyListCtrl m_list;
  CCeCommandBar m_commandBar;
  CAppContext& m_context;
  FillFunction m_fill;
  CString m_strNotCompleted;
  CString m_strText;  // the text handed to the list, valid until it asks again
  // Held while the window is up: the tasks' deleted marks, set in place until Purge or Cancel.
  CInPlaceEdit m_inPlaceEdit;
};
