#include "ui/dialogs/DialogLayout.h"

#include "platform/gui/Window.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/shell/ShellDialog.h"

#include <algorithm>

namespace dialog_layout {

RECT ChildRect(const CWnd& parent, int id) {
  RECT rc{};
  HWND child = ::GetDlgItem(parent.GetSafeHwnd(), id);
  if (child == nullptr) return rc;
  ::GetWindowRect(child, &rc);
  ::MapWindowPoints(nullptr, parent.GetSafeHwnd(), reinterpret_cast<LPPOINT>(&rc), 2);
  return rc;
}

void StretchRow(const CWnd& parent, int id, int left, int width) {
  HWND child = ::GetDlgItem(parent.GetSafeHwnd(), id);
  if (child == nullptr) return;
  RECT rc = ChildRect(parent, id);
  ::SetWindowPos(child, nullptr, left, rc.top, width > 0 ? width : 0, rc.bottom - rc.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void MoveToX(const CWnd& parent, int id, int left) {
  HWND child = ::GetDlgItem(parent.GetSafeHwnd(), id);
  if (child == nullptr) return;
  RECT rc = ChildRect(parent, id);
  ::SetWindowPos(child, nullptr, left, rc.top, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
}

int DropHeight(int lowResolutionPixels) { return platform::gdi::ScalePixels(lowResolutionPixels); }

BOOL CreateFontVariant(CFont& target, CFont* source, LONG weight, BOOL underline) {
  target.DeleteObject();
  LOGFONT font{};
  if (source == nullptr || source->GetSafeHandle() == nullptr || source->GetLogFont(&font) == 0) return FALSE;
  font.lfWeight = weight;
  font.lfUnderline = underline ? 1 : 0;
  return target.CreateFontIndirect(&font);
}

int ChildrenReach(const CWnd& parent) {
  int reach = 0;
  for (HWND child = ::GetWindow(parent.GetSafeHwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (!(::GetWindowLong(child, GWL_STYLE) & WS_VISIBLE)) continue;
    RECT rc{};
    ::GetWindowRect(child, &rc);
    ::MapWindowPoints(nullptr, parent.GetSafeHwnd(), reinterpret_cast<POINT*>(&rc), 2);
    reach = std::max<int>(reach, rc.bottom);
  }
  return reach;
}

void FillScreen(CWnd& dialog) {
  SHINITDLGINFO info{SHIDIM_FLAGS, dialog.GetSafeHwnd(), SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
  ::SHInitDialog(&info);
}

void SetControlFont(CWnd& control, const CFont& font) {
  if (control.GetSafeHwnd() != nullptr) control.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(font)), TRUE);
}

void FillLabel(CWnd& label, LPCTSTR argument) {
  CString pattern;
  label.GetWindowText(pattern);
  CString text;
  BOOL filled = FALSE;
  for (int i = 0; i < pattern.GetLength(); ++i) {
    if (pattern[i] == u'%' && i + 1 < pattern.GetLength()) {
      if (pattern[i + 1] == u'%') {
        text += u'%';
        ++i;
        continue;
      }
      if (pattern[i + 1] == u's' && !filled) {
        text += argument != nullptr ? argument : u"";
        filled = TRUE;
        ++i;
        continue;
      }
    }
    text += pattern[i];
  }
  label.SetWindowText(text);
}

}  // namespace dialog_layout
