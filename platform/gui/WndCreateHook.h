// Internal to platform/gui: attaches a CWnd to the window about to be made,
// so that the object sees WM_CREATE (and WM_INITDIALOG) of its own window.
// Hook right before CreateWindowEx or CreateDialogIndirectParam on the same
// thread, unhook right after; the first window made in between takes the
// object. Defined in WndMap.cpp.
#pragma once

class CWnd;

namespace platform::gui {

void HookWindowCreate(CWnd* pWnd);
void UnhookWindowCreate();

}  // namespace platform::gui
