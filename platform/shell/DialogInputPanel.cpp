#include "platform/shell/DialogInputPanel.h"

#include "platform/gui/FileDialogLayout.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/controls/Control.h"
#include "platform/shell/CeCommandBar.h"
#include "platform/shell/CommandBar.h"
#include "platform/shell/InputPanel.h"
#include "platform/shell/SubclassRecord.h"

namespace platform::shell {
namespace {

// The procedure of the field's class: what a field whose record is gone goes on with.
WNDPROC ClassProcOf(HWND field) {
  TCHAR name[64] = {};
  WNDCLASS wc{};
  if (GetClassName(field, name, 64) == 0 || !GetClassInfo(nullptr, name, &wc)) return nullptr;
  return wc.lpfnWndProc;
}

LRESULT TapFieldProc(HWND field, UINT msg, WPARAM wParam, LPARAM lParam) {
  const WNDPROC kept = SubclassRecord::Replaced(field, TapFieldKey());
  const WNDPROC proc = kept != nullptr ? kept : ClassProcOf(field);
  if (proc == nullptr || proc == TapFieldProc) return DefWindowProc(field, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) SubclassRecord::Remove(field, TapFieldKey(), TapFieldProc);
  const LRESULT result = CallWindowProc(proc, field, msg, wParam, lParam);
  // The tap has placed the caret (and the focus); the panel comes up for the
  // field's dialog, and goes down with it.
  if ((msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) && IsWindow(field) &&
      !(GetWindowLong(field, GWL_STYLE) & ES_READONLY))
    SHSipPreference(field, SIP_UP);
  return result;
}

// Every text field among the window's children, at any depth (an editable
// combo box holds one).
void RaisePanelOnTaps(HWND parent) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (controls::HasClass(child, u"EDIT")) SubclassRecord::Install(child, TapFieldKey(), TapFieldProc);
    RaisePanelOnTaps(child);
  }
}

// Installed when the shell is loaded, as the hold recognizer is (Gesture.cpp).
[[maybe_unused]] const bool kShellGivesDialogsThePanel =
    (gui::SetDialogInputPanelHook(&GiveDialogInputPanel), true);

}  // namespace

const void* TapFieldKey() {
  static const char key = 0;
  return &key;
}

HWND GiveDialogInputPanel(HWND dialog) {
  if (!IsWindow(dialog)) return nullptr;
  RaisePanelOnTaps(dialog);
  HWND bar = CommandBar_Create(nullptr, dialog, AFX_IDW_TOOLBAR);
  if (!bar) return nullptr;
  SetWindowLong(bar, GWL_STYLE, GetWindowLong(bar, GWL_STYLE) | CCS_BOTTOM);
  ShowBarSipButton(bar, true);  // and along the bottom
  return bar;
}

}  // namespace platform::shell
