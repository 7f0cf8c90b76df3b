// CWnd::UpdateDialogControls: the command-UI pass over a window's controls.
#include "platform/gui/CmdUI.h"
#include "platform/gui/DialogBox.h"
#include "platform/gui/Wnd.h"

void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  if (!m_hWnd || !pTarget) return;
  for (HWND child : platform::gui::ChildWindows(m_hWnd)) {
    int id = ::GetDlgCtrlID(child);
    if (id == 0 || id == 0xFFFF) continue;
    CCmdUI state;
    state.m_nID = (UINT)id;
    state.m_pOther = CWnd::FromHandle(child);
    // Only buttons are disabled for want of a handler; other controls keep their state.
    UINT code = (UINT)::SendMessage(child, WM_GETDLGCODE, 0, 0);
    BOOL isButton = (code & (DLGC_BUTTON | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
    state.DoUpdate(pTarget, bDisableIfNoHndler && isButton);
  }
}
