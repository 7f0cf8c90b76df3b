// What the option pages share when they lay themselves out: their rows
// begin 5 pixels from the left edge whatever the screen's dialog units are,
// and they stretch to the width the page really has (less its scroll bar).
// UI thread only.
#pragma once

#include "platform/gui/Wnd.h"
#include "ui/dialogs/DialogLayout.h"

namespace options_layout {

using dialog_layout::kMargin;

// Moves every child of the page sideways by the same distance, so that the
// left edge of control `marginId` (the template's left margin) lies at kMargin.
void AlignLeftMargin(const CWnd& page, int marginId);

}  // namespace options_layout
