// Small helpers that the pages and the dialogs share: a string resource's
// text, a question to the user over the main window, a menu item's check mark
// and text, whether a task recurs, and a failed provider call reported with
// the provider's own text. UI thread only.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/gui/WinTypes.h"

class CDataProvider;
class CTodoItem;

namespace ui_common {

// The text of string resource `id` (empty when there is none).
CString LoadText(UINT id);
// A message box of `type` over the main window, titled with the
// application's name; returns the button chosen.
int AskUser(LPCTSTR text, UINT type);
// Sets or clears the check mark of menu command `id`.
void Check(HMENU menu, UINT id, BOOL on);
// The text of menu command `id` (at most 256 units; empty without one).
CString MenuText(HMENU menu, UINT id);
// A task recurs when its recurrence type is one of the patterns (0 to 7).
BOOL IsRecurring(const CTodoItem& task);
// Reports a failed provider call (nothing for success) with the provider's
// last error text.
void ShowProviderError(HRESULT hr, CDataProvider* provider);

// The framework's private message that never asks for idle work.
constexpr UINT kNoIdleMessage = 0x3FC;

// A horizontal line from x1 to x2 (x2 not drawn) in a one-pixel pen of that
// style and colour.
void HorizontalLine(HDC dc, int style, COLORREF color, int x1, int y, int x2);

}  // namespace ui_common
