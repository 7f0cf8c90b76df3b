/*
 * Gives the pages thin wrappers over menu, message box, resource and drawing calls, so that they
 * handle missing objects and borrowed GDI state in one way. The functions are independent of each
 * other and keep no state between calls.
 */
#include "ui/pages/UiCommon.h"

#include "model/TodoItem.h"
#include "platform/base/Bstr.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/gui/gdi/Pen.h"
#include "platform/gui/gdi/ScopedSelect.h"
#include "storage/CommonHelpers.h"
#include "storage/DataProvider.h"

namespace ui_common {

namespace {

constexpr int kMenuTextSize = 256;

}  // namespace

CString LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

int AskUser(LPCTSTR text, UINT type) {
  // Without a main window the box has no owner and still appears.
  CWnd* main = AfxGetMainWnd();
  return MessageBox(main != nullptr ? main->GetSafeHwnd() : nullptr, text, AfxGetAppName(), type);
}

void Check(HMENU menu, UINT id, BOOL on) { CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); }

CString MenuText(HMENU menu, UINT id) {
  // The buffer starts zeroed, so a command that is not in the menu yields an empty string.
  TCHAR text[kMenuTextSize + 1] = {};
  GetMenuString(menu, id, text, kMenuTextSize, MF_BYCOMMAND);
  return CString(text);
}

BOOL IsRecurring(const CTodoItem& task) { return task.GetRecType() >= 0 && task.GetRecType() <= 7; }

void ShowProviderError(HRESULT hr, CDataProvider* provider) {
  // Without a provider the text is empty and only the result code is passed on.
  const CBstr text = provider != nullptr ? provider->GetLastErrorText() : CBstr();
  CheckResult(hr, text.Text(), nullptr);
}

void HorizontalLine(HDC dc, int style, COLORREF color, int x1, int y, int x2) {
  CPen pen(style, 1, color);
  platform::gui::ScopedSelect select(dc, pen);
  MoveToEx(dc, x1, y, nullptr);
  LineTo(dc, x2, y);
}

}  // namespace ui_common
