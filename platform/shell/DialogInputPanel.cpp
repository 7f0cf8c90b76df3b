#include "platform/shell/DialogInputPanel.h"

#include "platform/gui/FileDialogLayout.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/controls/Control.h"
#include "platform/shell/CeCommandBar.h"
#include "platform/shell/CommandBar.h"
#include "platform/shell/InputPanel.h"

#include <memory>
#include <unordered_map>
#include <utility>

namespace platform::shell {
namespace {

// The dialog's text fields whose tap raises the panel, with the procedure
// each had. The dialog's own state (the fields' is their control's): it
// goes with the dialog's window, also when the window's thread ends without
// destroying it.
class DialogTapFields : public gui::WindowState {
 public:
  std::unordered_map<HWND, WNDPROC> procs;
};

// The record of the dialog that holds the field (at any depth), or null.
DialogTapFields* TapFieldsOf(HWND field) {
  for (HWND w = field; w != nullptr && (GetWindowLong(w, GWL_STYLE) & WS_CHILD) != 0;) {
    w = GetAncestor(w, GA_PARENT);
    if (auto* fields = dynamic_cast<DialogTapFields*>(gui::GetWindowState(w))) return fields;
  }
  return nullptr;
}

// The procedure of the field's class: what a field whose record is gone
// (moved out of its dialog) goes on with.
WNDPROC ClassProcOf(HWND field) {
  TCHAR name[64] = {};
  WNDCLASS wc{};
  if (GetClassName(field, name, 64) == 0 || !GetClassInfo(nullptr, name, &wc)) return nullptr;
  return wc.lpfnWndProc;
}

LRESULT TapFieldProc(HWND field, UINT msg, WPARAM wParam, LPARAM lParam) {
  DialogTapFields* fields = TapFieldsOf(field);
  WNDPROC proc = nullptr;
  if (fields != nullptr) {
    auto it = fields->procs.find(field);
    if (it != fields->procs.end()) {
      proc = it->second;
      if (msg == WM_NCDESTROY) fields->procs.erase(it);
    }
  }
  if (proc == nullptr) proc = ClassProcOf(field);
  if (proc == nullptr || proc == TapFieldProc) return DefWindowProc(field, msg, wParam, lParam);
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

// The dialog's record, made on first use; null when the dialog's class keeps
// a state of its own there (its fields then raise the panel only by the bar).
DialogTapFields* TapFieldsFor(HWND dialog) {
  gui::WindowState* state = gui::GetWindowState(dialog);
  if (auto* fields = dynamic_cast<DialogTapFields*>(state)) return fields;
  if (state != nullptr) return nullptr;
  auto made = std::make_unique<DialogTapFields>();
  DialogTapFields* fields = made.get();
  return gui::SetWindowState(dialog, std::move(made)) ? fields : nullptr;
}

void RaisePanelOnTap(DialogTapFields& fields, HWND field) {
  auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(field, GWLP_WNDPROC));
  if (!proc || proc == TapFieldProc) return;
  fields.procs[field] = proc;
  SetWindowLongPtr(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TapFieldProc));
}

// Every text field among the window's children, at any depth (an editable
// combo box holds one).
void RaisePanelOnTaps(DialogTapFields& fields, HWND parent) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (controls::HasClass(child, u"EDIT")) RaisePanelOnTap(fields, child);
    RaisePanelOnTaps(fields, child);
  }
}

// Installed when the shell is loaded, as the hold recognizer is (Gesture.cpp).
[[maybe_unused]] const bool kShellGivesDialogsThePanel =
    (gui::SetDialogInputPanelHook(&GiveDialogInputPanel), true);

}  // namespace

HWND GiveDialogInputPanel(HWND dialog) {
  if (!IsWindow(dialog)) return nullptr;
  if (DialogTapFields* fields = TapFieldsFor(dialog)) RaisePanelOnTaps(*fields, dialog);
  HWND bar = CommandBar_Create(nullptr, dialog, AFX_IDW_TOOLBAR);
  if (!bar) return nullptr;
  SetWindowLong(bar, GWL_STYLE, GetWindowLong(bar, GWL_STYLE) | CCS_BOTTOM);
  ShowBarSipButton(bar, true);  // and along the bottom
  return bar;
}

}  // namespace platform::shell
