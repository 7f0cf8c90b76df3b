// Internal to platform/gui/gdi: the window images and update regions shared
// by the painting calls and the screens. Functions ending in Locked expect
// GdiLock() held.
#pragma once

#include "platform/gui/gdi/GdiInternal.h"

#include <vector>

namespace platform::gdi {

// This process's top-level windows in z-order, topmost first.
std::vector<HWND> LocalTopLevelWindows();
// Brings what is known about the windows up to date: windows that appeared,
// moved, changed size or were hidden are invalidated (and what they left).
void SyncWindowsLocked();
// The image of a top-level window, sized to its window rectangle.
SurfacePtr TopLevelSurfaceLocked(HWND top);

}  // namespace platform::gdi
