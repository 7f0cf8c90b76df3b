// CMyComboBox: the combo box of every dialog and page. An editable one can
// keep its text to digits (on by default; pages switch it off where words
// belong) and its edit part gets the edit context menu of CMyEdit; on its
// first focus the control takes its drop-down height. The box owns the menu
// it opens: the edit commands act on its edit part, and autotext is put in
// there as in an edit field. UI thread only.
#pragma once

#include "platform/gui/controls/ComboBox.h"
#include "ui/pages/MyEdit.h"

#include <climits>

class CMyComboBox : public CComboBox {
  DECLARE_DYNAMIC(CMyComboBox)

 public:
  static constexpr int kDropDownHeight = 250;

  CMyComboBox();
  ~CMyComboBox() override;

  // Digits-only filtering on or off; validates the current text at once.
  void SetNumeric(BOOL numeric);
  // The default value and the bounds (the smaller one becomes the minimum);
  // validates the current text.
  void SetRange(int minimum, int maximum, int defaultValue);
  // With digits-only on, in an editable box: keeps the digits of the text (a
  // minus sign only first and only when the minimum is below 0), and puts the
  // default value in when nothing is left.
  void Validate();

  // The height the box takes, with its dropped list, on its first focus.
  void SetDropDownHeight(int height) { m_nDropDownHeight = height; }

  // The edit part's own window (null for a drop-down list or before it exists).
  HWND GetEditWindow() const;

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg BOOL OnContextMenuGesture(NMHDR* header, LRESULT* result);
  afx_msg BOOL OnSetFocusReflect();
  afx_msg BOOL OnEditUpdateReflect();
  afx_msg BOOL OnValidateReflect();
  afx_msg BOOL OnEditCommand(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  bool IsDropDownList() const;
  void OpenContextMenu(POINT screenPoint);

  int m_nDropDownHeight = kDropDownHeight;
  BOOL m_bHeightSet = FALSE;
  int m_nDefault = 1;
  int m_nMax = INT_MAX;
  int m_nMin = INT_MIN;
  BOOL m_bNumeric = TRUE;
  CMyEdit m_edit;
};
