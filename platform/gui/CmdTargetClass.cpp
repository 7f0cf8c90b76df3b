// The run-time classes of the window layer's framework classes.
#include "platform/gui/CmdTarget.h"
#include "platform/gui/Wnd.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)
