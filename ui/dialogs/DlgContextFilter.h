// CDlgContextFilter: the modal "Select contexts to filter To-Do" dialog of
// the to-do page. A check list holds every context of the file, sorted by
// caption ignoring case, each with the number of to-do items the page
// counts for it, and, while the rule is OR, a "(none)" row at the top for
// items without a context. A tap on a row flips its check; "Operation:
// AND/OR" switches the rule (AND hides the "(none)" row and forgets a check
// given to it meanwhile); All, None and Invert act on every row. A context
// closed now carries the closed sign at the right of its row.
//
// OK (or the title's Done button) stores the rule as the file's
// TODO_SELPLACESOPER and the checked rows, top to bottom, as TODO_SELPLACES
// (NO_CONTEXT_ID for "(none)"); "Cancel the changes" stores nothing.
//
// How an opener uses it: CDlgContextFilter dlg(&counts, parent) with the
// page's counts (or null to show no numbers; the dialog only reads them, a
// context missing from them counts 0); if (dlg.DoModal() == IDOK) turn the
// file's TODO_SELPLACES into the page's filter and rebuild the list.
//
// Thread rules: the user-interface thread.
#pragma once

#include "model/TodoTree.h"
#include "platform/gui/gdi/Font.h"
#include "ui/dialogs/DialogCommandBar.h"
#include "ui/pages/MyDialog.h"
#include "ui/pages/MyListCtrl.h"
#include "ui/pages/MyStatic.h"

class CDlgContextFilter : public CMyDialog {
 public:
  // Row texts are cut to 255 characters.
  static constexpr int kRowTextSize = 256;
  // Check marks as state images of the rows.
  static constexpr UINT kUnchecked = 2;
  static constexpr UINT kChecked = 3;

  CDlgContextFilter(const CPlaceCountMap* counts, CWnd* pParent);
  ~CDlgContextFilter() override;

  // Orders two rows by their contexts' captions, ignoring case; rows whose
  // contexts are not in the application's list compare equal.
  static int CompareContexts(LPARAM first, LPARAM second, LPARAM unused);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnSetFont(CFont* pFont) override;
  void OnOK() override;

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnCancelChanges();
  afx_msg void OnOperation();
  afx_msg void OnAll();
  afx_msg void OnNone();
  afx_msg void OnInvert();
  afx_msg void OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnRowClick(NMHDR* pNMHDR, LRESULT* pResult);

  DECLARE_MESSAGE_MAP()

 private:
  enum class Marks { All, None, Invert };

  BOOL IsOrOperation() const { return m_nOperation == 1; }
  void InsertNoneRow();
  void RemoveNoneRow();
  int FindNoneRow() const;
  BOOL IsChecked(int row) const;
  void SetChecked(int row, BOOL checked);
  void MarkRows(Marks marks);
  void ShowOperation();
  LONG CountOf(LONG placeId) const;
  void DrawClosedSign(const NMCUSTOMDRAW& item);

  CMyStatic m_title;
  CMyListCtrl m_list;
  CMyStatic m_operation;
  CMyStatic m_all;
  CMyStatic m_none;
  CMyStatic m_invert;
  CDialogCommandBar m_commandBar;

  const CPlaceCountMap* m_pCounts;
  LONG m_nOperation;
  CString m_strUnnamed;
  CString m_strAnd;
  CString m_strOr;
  CString m_strNone;
  TCHAR m_szRowText[kRowTextSize] = {};
  CFont m_underlinedFont;
  int m_nIconSize;
  BOOL m_bInitialized = FALSE;
};
