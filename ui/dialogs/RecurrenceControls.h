// What the recurrence wizard's pages and panels share about their controls:
// numbers read from and shown in combo boxes, one radio button of an
// option group checked, and the page's colours behind labels and buttons.
// UI thread only.
#pragma once

#include "platform/gui/Wnd.h"
#include "platform/gui/controls/ComboBox.h"
#include "platform/gui/gdi/DC.h"

#include <initializer_list>

namespace rec_controls {

// The combo box's text (a list's selected entry) as an unsigned decimal
// number: its leading digits, 0 when it starts with none; at most INT_MAX.
int ReadNumber(const CComboBox& box);
// The entry that reads `value` is selected; an editable box without such an
// entry shows the number as its text, a list falls back to its first entry.
void ShowNumber(CComboBox& box, int value);
// Selects `index` of a list, or its first entry when there is no such entry.
void SelectIndex(CComboBox& box, int index);
// Checks the radio button `chosen` of `dialog` and unchecks the others of `group`.
void CheckOption(CWnd& dialog, std::initializer_list<int> group, int chosen);
BOOL IsChecked(const CWnd& dialog, int id);
void SetChecked(CWnd& dialog, int id, BOOL checked);
// The page colours: labels, buttons and the dialog itself on the
// application's window-colour brush, text transparent; null for other kinds.
HBRUSH PageColors(CDC* pDC, UINT nCtlColor);

}  // namespace rec_controls
