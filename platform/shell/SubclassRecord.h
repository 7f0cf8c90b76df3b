// A procedure of the shell's put in front of a window's own: the input
// panel's watch of the window it is up for, a text field whose tap raises
// the panel. The procedure it replaced is kept as the window's state under
// the keeper's own key (Window.h), beside what the window's class keeps
// there, so that it goes with the window, also when the window's thread ends
// without destroying it. The window's own thread.
#pragma once

#include "platform/gui/Window.h"

namespace platform::shell {

class SubclassRecord : public gui::WindowState {
 public:
  explicit SubclassRecord(WNDPROC replaced) : replaced_(replaced) {}

  // Puts `hook` in front of the window's procedure; false when the window
  // has it already, or a record under `key`, or cannot take one.
  static bool Install(HWND hwnd, const void* key, WNDPROC hook);
  // The procedure `hook` replaced, or null when nothing is kept under `key`.
  static WNDPROC Replaced(HWND hwnd, const void* key);
  // While `hook` is still the window's procedure, puts the replaced one back
  // and lets the record go (true); otherwise the record stays, idle, until
  // the window goes.
  static bool Remove(HWND hwnd, const void* key, WNDPROC hook);

 private:
  const WNDPROC replaced_;
};

}  // namespace platform::shell
