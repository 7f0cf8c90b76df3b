/*
 * Reads the display's orientations once, on construction, and answers later questions from the
 * stored values. SetOrientation checks against that set before it touches the display and updates
 * the current value only after the display has accepted the change.
 */
#include "app/ScreenOrientation.h"

#include "platform/gui/gdi/Screen.h"

namespace {

// Asks the display without changing it; false when it does not answer.
bool QueryDisplay(DWORD field, DWORD* value) {
  DEVMODE mode = {};
  mode.dmSize = sizeof(mode);
  mode.dmFields = field;
  if (ChangeDisplaySettingsEx(nullptr, &mode, nullptr, CDS_TEST, nullptr) != DISP_CHANGE_SUCCESSFUL) return false;
  *value = mode.dmDisplayOrientation;
  return true;
}

}  // namespace

CScreenOrientation::CScreenOrientation() {
  DWORD supported = 0;
  if (QueryDisplay(DM_DISPLAYQUERYORIENTATION, &supported) && supported > 0) {
    m_bSupported = 1;
    m_dwSupported = supported;
  }
  DWORD current = 0;
  if (QueryDisplay(DM_DISPLAYORIENTATION, &current)) m_dwCurrent = current;
}

BOOL CScreenOrientation::IsSupported(DWORD orientation) const {
  // All requested bits must be in the set: with 5 stored, 4 passes as 4 & 5 = 4, while 2 fails as
  // 2 & 5 = 0.
  return m_bSupported && (orientation & m_dwSupported) == orientation;
}

BOOL CScreenOrientation::SetOrientation(DWORD orientation) {
  if (!IsSupported(orientation)) return FALSE;
  DEVMODE mode = {};
  mode.dmSize = sizeof(mode);
  mode.dmFields = DM_DISPLAYORIENTATION;
  mode.dmDisplayOrientation = orientation;
  if (ChangeDisplaySettingsEx(nullptr, &mode, nullptr, 0, nullptr) != DISP_CHANGE_SUCCESSFUL) return FALSE;
  m_dwCurrent = orientation;
  return TRUE;
}
