// CMenuCmdUI: the command-UI object for one item of a menu, and the update
// pass a window runs when a pop-up is about to show (WM_INITMENUPOPUP): every
// command item of the menu, and of its sub-menus, asks the target's update
// handler (ON_UPDATE_COMMAND_UI) to enable, grey, check or rename it.
// Used on the thread that owns the menu's owner window.
#pragma once

#include "platform/gui/CmdUI.h"
#include "platform/gui/Menu.h"

class CMenuCmdUI : public CCmdUI {
 public:
  // Item m_nIndex of m_pMenu (a CMenu*).
  void Enable(BOOL bOn = TRUE) override;
  void SetCheck(int nCheck = 1) override;
  void SetRadio(BOOL bOn = TRUE) override;
  void SetText(LPCTSTR lpszText) override;

 private:
  CMenu* Menu() const { return static_cast<CMenu*>(m_pMenu); }
};

// Runs the update pass over pMenu for pTarget; with bDisableIfNoHndler a
// command that nobody handles is greyed. Sub-menus are entered.
void AfxUpdateMenuCmdUI(CMenu* pMenu, CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
