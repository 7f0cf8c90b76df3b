// CMyListCtrl: the list control of the program's pages and dialogs. With the
// owner-draw style its rows are task rows (item data a CTodoListRow) drawn as
// the task's caption; holding Enter acts as a tap held on the selected row,
// a short Enter press or a double tap on a row (both taps on it, not on the
// scroll bar) asks the parent for the row's details (WM_SHOW_ITEM_DETAILS).
// With no-tap-and-hold set, the list swallows its gesture notifications and
// Enter opens the details at once. UI thread only.
#pragma once

#include "platform/gui/controls/ListCtrl.h"

class CMyListCtrl : public CListCtrl {
  DECLARE_DYNAMIC(CMyListCtrl)

 public:
  CMyListCtrl() = default;
  ~CMyListCtrl() override;

  void SetNoTapAndHold(BOOL noTapAndHold) { m_bNoTapAndHold = noTapAndHold; }
  BOOL IsEmulatingTap() const { return m_bEmulation; }
  // The widest column the list shows without scrolling sideways: its client
  // width, less the vertical scroll bar when the rows do not all fit below
  // the header (as many as the list itself counts to a page).
  int GetRowsWidth() const;
  // The height the rows show in: the client's, less the header and the
  // sideways scroll bar where they show.
  int GetRowsHeight() const;
  // Lays the columns out over that width: `layout` gets it and sets them,
  // at most as wide together. A second time when the width then differs: a
  // column that was too wide showed the sideways bar, which takes room from
  // the rows while it shows. Again whenever rows come and go or the size changes.
  template <class Layout>
  void FitColumnsToRows(Layout&& layout) {
    const int width = GetRowsWidth();
    layout(width);
    if (const int fitted = GetRowsWidth(); fitted != width) layout(fitted);
  }
  // A list of one column: the column as wide as the rows, no sideways scroll
  // bar over the last row.
  void FitColumnToRows() {
    FitColumnsToRows([this](int width) { SetColumnWidth(0, width); });
  }

  void DrawItem(LPDRAWITEMSTRUCT item) override;

 protected:
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg BOOL OnGestureNotify(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  // The selection mark's label rectangle; false when there is no mark.
  bool GetMarkLabelRect(CRect& rect) const;
  // The row under a point of the client area, -1 off the rows (the scroll bars too).
  int RowAt(CPoint point) const;

  BOOL m_bNoTapAndHold = FALSE;
  UINT_PTR m_nTimer = 0;
  BOOL m_bEmulation = FALSE;
  int m_nTappedRow = -1;  // the row the last tap went down on
};
