// A held arrow (of a spin or a scroll bar) repeats: after a pause, then
// steadily while it stays down. The control starts the repeat on the press,
// steps on each of its WM_TIMER messages and stops it on the release.
// Used on the control's thread.
#pragma once

#include "platform/gui/Timer.h"

namespace platform::controls {

class AutoRepeat {
 public:
  void Start(HWND hwnd) const { SetTimer(hwnd, kTimer, kPauseMs, nullptr); }
  // True when the WM_TIMER is the repeat's; the steady pace follows the pause.
  bool Due(HWND hwnd, WPARAM timer) const {
    if (timer != kTimer) return false;
    SetTimer(hwnd, kTimer, kPaceMs, nullptr);
    return true;
  }
  void Stop(HWND hwnd) const { KillTimer(hwnd, kTimer); }

 private:
  static constexpr UINT_PTR kTimer = 0x7A11;
  static constexpr UINT kPauseMs = 400;
  static constexpr UINT kPaceMs = 100;
};

}  // namespace platform::controls
