// Turns the screen as the program's Tools > Screen Orientation does (the
// display-settings call), for the tests of what follows a turn.
#pragma once

#include "platform/gui/gdi/Screen.h"

namespace vorbel::test {

// DISP_CHANGE_SUCCESSFUL once the screen has turned to `orientation` (DMDO_*).
inline LONG TurnScreen(DWORD orientation) {
  DEVMODE mode{};
  mode.dmSize = sizeof(mode);
  mode.dmFields = DM_DISPLAYORIENTATION;
  mode.dmDisplayOrientation = orientation;
  return ChangeDisplaySettingsEx(nullptr, &mode, nullptr, 0, nullptr);
}

}  // namespace vorbel::test
