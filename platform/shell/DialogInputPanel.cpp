#include "platform/shell/DialogInputPanel.h"

#include "platform/gui/FileDialogLayout.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/Control.h"
#include "platform/shell/CeCommandBar.h"
#include "platform/shell/CommandBar.h"
#include "platform/shell/InputPanel.h"

#include <mutex>
#include <unordered_map>

namespace platform::shell {
namespace {

// The text fields whose tap raises the panel, with the procedure each had.
struct TapFields {
  std::mutex mutex;
  std::unordered_map<HWND, WNDPROC> procs;
};

TapFields& Fields() {
  static TapFields* fields = new TapFields;  // fields may outlive static destructors
  return *fields;
}

LRESULT TapFieldProc(HWND field, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  {
    std::lock_guard lock(Fields().mutex);
    auto it = Fields().procs.find(field);
    if (it == Fields().procs.end()) return DefWindowProc(field, msg, wParam, lParam);
    proc = it->second;
    if (msg == WM_NCDESTROY) Fields().procs.erase(it);
  }
  if (msg == WM_NCDESTROY && reinterpret_cast<WNDPROC>(GetWindowLongPtr(field, GWLP_WNDPROC)) == TapFieldProc)
    SetWindowLongPtr(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
  const LRESULT result = CallWindowProc(proc, field, msg, wParam, lParam);
  // The tap has placed the caret (and the focus); the panel comes up for the
  // field's dialog, and goes down with it.
  if ((msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) && IsWindow(field) &&
      !(GetWindowLong(field, GWL_STYLE) & ES_READONLY))
    SHSipPreference(field, SIP_UP);
  return result;
}

void RaisePanelOnTap(HWND field) {
  auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(field, GWLP_WNDPROC));
  if (!proc || proc == TapFieldProc) return;
  {
    std::lock_guard lock(Fields().mutex);
    Fields().procs[field] = proc;
  }
  SetWindowLongPtr(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TapFieldProc));
}

// Every text field among the window's children, at any depth (an editable
// combo box holds one).
void RaisePanelOnTaps(HWND parent) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (controls::HasClass(child, u"EDIT")) RaisePanelOnTap(child);
    RaisePanelOnTaps(child);
  }
}

// Installed when the shell is loaded, as the hold recognizer is (Gesture.cpp).
[[maybe_unused]] const bool kShellGivesDialogsThePanel =
    (gui::SetDialogInputPanelHook(&GiveDialogInputPanel), true);

}  // namespace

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
