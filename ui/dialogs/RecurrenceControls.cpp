/*
 * Moves numbers, list choices and check marks between the recurrence wizard's controls and plain
 * values. Reading and showing a number both depend on the box's style, because a drop-down list
 * can show only its own entries while an editable box takes other text too. Radio groups are set
 * one button at a time through the same call that serves single check boxes.
 */
#include "ui/dialogs/RecurrenceControls.h"

#include "app/AppContext.h"
#include "platform/gui/DialogBox.h"
#include "platform/gui/Window.h"

#include <climits>

namespace rec_controls {

int ReadNumber(const CComboBox& box) {
  CString text;
  // The list style shares its bits with the simple and drop-down styles, so the masked value is
  // compared with the whole constant; a test for non-zero would also match editable boxes.
  const bool list = (box.GetStyle() & CBS_DROPDOWNLIST) == CBS_DROPDOWNLIST;
  if (list) {
    const int index = box.GetCurSel();
    if (index >= 0) box.GetLBText(index, text);
  } else {
    box.GetWindowText(text);
  }
  long long value = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    const TCHAR c = text[i];
    if (c < u'0' || c > u'9') break;
    value = value * 10 + (c - u'0');
    // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
    if (value > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(value);
}

void ShowNumber(CComboBox& box, int value) {
  CString text;
  text.Format(u"%d", value);
  const int index = box.FindStringExact(-1, text);
  if (index >= 0) {
    box.SetCurSel(index);
    if ((box.GetStyle() & CBS_DROPDOWNLIST) != CBS_DROPDOWNLIST) box.SetWindowText(text);
  } else if ((box.GetStyle() & CBS_DROPDOWNLIST) != CBS_DROPDOWNLIST) {
    box.SetCurSel(-1);
    box.SetWindowText(text);
  } else {
    box.SetCurSel(0);
  }
}

void SelectIndex(CComboBox& box, int index) {
  box.SetCurSel(index >= 0 && index < box.GetCount() ? index : 0);
}

void CheckOption(CWnd& dialog, std::initializer_list<int> group, int chosen) {
  for (int id : group) SetChecked(dialog, id, id == chosen);
}

BOOL IsChecked(const CWnd& dialog, int id) {
  return ::SendMessage(::GetDlgItem(dialog.GetSafeHwnd(), id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetChecked(CWnd& dialog, int id, BOOL checked) {
  ::SendMessage(::GetDlgItem(dialog.GetSafeHwnd(), id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

HBRUSH PageColors(CDC* pDC, UINT nCtlColor) {
  if (nCtlColor != CTLCOLOR_DLG && nCtlColor != CTLCOLOR_BTN && nCtlColor != CTLCOLOR_STATIC) return nullptr;
  pDC->SetBkMode(TRANSPARENT);
  return GetAppContext().GetBackgroundBrush();
}

}  // namespace rec_controls
