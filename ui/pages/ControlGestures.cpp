/*
 * Wraps the platform's hold recognition, key state and timers for the controls.
 */
#include "ui/pages/ControlGestures.h"

#include "platform/gui/Geometry.h"
#include "platform/gui/Input.h"
#include "platform/gui/VirtualKeys.h"

namespace ui {

bool RecognizeTapAndHold(HWND control, POINT clientPoint) {
  // The recognition works in screen coordinates, so a copy of the point is converted.
  POINT screen = clientPoint;
  ClientToScreen(control, &screen);
  return platform::controls::RecognizeHold(control, screen, 0) != FALSE;
}

// The sign bit means the key is down now.
bool IsEnterHeld() { return GetAsyncKeyState(VK_RETURN) < 0; }

void StopLongPressTimer(CWnd& control, UINT_PTR& timer) {
  if (timer && control.GetSafeHwnd()) control.KillTimer(timer);
  timer = 0;
}

}  // namespace ui
