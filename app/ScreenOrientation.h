// CScreenOrientation: which ways the display can turn and which way it
// faces now, asked of the display (as a test that changes nothing) when the
// object is made, and the turn itself. Orientation values are the display's
// DMDO_ bits; DMDO_0 (portrait) is the empty set and so always supported
// once the display reports any set at all.
//
// Thread rules: the user-interface thread.
#pragma once

#include "platform/base/Types.h"

class CScreenOrientation {
 public:
  CScreenOrientation();
  virtual ~CScreenOrientation() = default;

  // TRUE when the display reported its orientations and has all these bits.
  BOOL IsSupported(DWORD orientation) const;
  // Turns the display when the orientation is supported and the display
  // accepts it; the orientation is then the current one.
  BOOL SetOrientation(DWORD orientation);

  BOOL IsAnySupported() const { return m_bSupported; }
  DWORD GetSupportedOrientations() const { return m_dwSupported; }
  DWORD GetCurrentOrientation() const { return m_dwCurrent; }

 private:
  DWORD m_dwSupported = 0;
  BOOL m_bSupported = 0;
  DWORD m_dwCurrent = 0;
};
