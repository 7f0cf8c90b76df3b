// The SDL2 screen host: shows the device screen in a window on the desktop.
//
// The device screen itself is the offscreen screen (the composed top-level
// windows of this process); this host puts that picture into a desktop window,
// scaled to fit the display, and feeds the desktop's mouse and keyboard back
// in as the platform's input (platform/gui/Input.h): a left click is a tap,
// a held left button a tap-and-hold, and the right button reaches windows as
// a left press with VK_RBUTTON held, which the tap-and-hold recognizer takes
// as a finished hold; the wheel turns the window under the pointer
// (WM_MOUSEWHEEL). Closing the desktop window ends the program
// (platform/gui/EndRequest.h), or closes its top-level windows when it has
// no end thread. The clipboard text goes both ways: the program's to the
// desktop when it changes, the desktop's to the program at start, when the
// desktop reports a new owner, and when the user comes back to the window
// (enters it, focuses it or presses in it), since not every desktop reports.
//
// When the display goes away, the program is asked to end in order with 1
// (DisplayLoss.h); the host stops where the loss found it, and the program
// ends without it.
//
// Thread rules: the host runs its own thread, which alone calls SDL (and so
// alone meets a broken display): other threads wake it through a file
// descriptor of its own. It repaints windows of other threads by sending
// them WM_PAINT, so the threads that own windows must keep pumping messages.
// Start and Stop from any one thread.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/ProcessHook.h"
#include "platform/gui/WinTypes.h"

namespace platform::host {

class SdlScreen {
 public:
  // Opens the desktop window; fails (with the reason on stderr) when SDL
  // cannot open a window, e.g. without a display, or after a display was
  // lost, and when the host cannot make the descriptor it is woken through.
  static HRESULT Start();
  static void Stop();
  static bool IsRunning();
  // The display went away while the host ran.
  static bool WasLost();

  // Where the device screen shows on the desktop: the window's client
  // origin in desktop pixels and the scale from device to desktop pixels.
  struct Placement {
    int x = 0;
    int y = 0;
    double scale = 1.0;
  };
  static Placement GetPlacement();
  // Waits until the desktop window shows the screen as it is now (at most
  // `timeoutMs`), handling the messages sent to the calling thread meanwhile;
  // false on time-out or when the host is not running.
  static bool WaitForFrame(DWORD timeoutMs);

  // For tests: the steps of the host thread between looking for work and
  // taking the wake-up that ends its sleep, and a hook called at each on the
  // host thread, which may hold the thread there while other threads wake
  // it. `waitMs` is how long the sleep may last (-1: until woken). Install
  // it with ScopedStepHook from the test's thread.
  enum class Step {
    kLooked,      // found nothing to do; about to sleep
    kWoken,       // the sleep ended; its wake-up not yet taken
    kTakingWake,  // half way through taking the wake-up
  };
  using StepHook = void (*)(Step step, int waitMs);
  // Sets the hook (null: none); answers the one it replaced.
  static StepHook ExchangeStepHook(StepHook hook);
  // For tests: called on the waking thread before each write that wakes the host; false drops that write.
  using WakeWriteHook = bool (*)();
  static WakeWriteHook ExchangeWakeWriteHook(WakeWriteHook hook);
};

using ScopedStepHook = ScopedHook<&SdlScreen::ExchangeStepHook>;
using ScopedWakeWriteHook = ScopedHook<&SdlScreen::ExchangeWakeWriteHook>;

}  // namespace platform::host
