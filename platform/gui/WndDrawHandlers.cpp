// CWnd's default drawing handlers: the message goes on to the previous
// procedure, so a derived handler can call the base and adjust.
#include "platform/gui/Wnd.h"

BOOL CWnd::OnEraseBkgnd(CDC*) { return (BOOL)Default(); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return (HBRUSH)Default(); }
