// Draws the owner-drawn buttons that stay pressed while their choice holds:
// the recurrence kinds along the top of the pattern page and the week days
// of the weekly panel. A pressed button is inverted (window-text colour with
// its caption in the window colour), a released one the other way round;
// both are outlined with the device context's pen and carry their caption
// centred on one line. UI thread only.
#pragma once

#include "platform/gui/controls/ControlMessages.h"

void DrawToggleButton(const DRAWITEMSTRUCT& item, BOOL pressed);
