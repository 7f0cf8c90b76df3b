#include "platform/gui/MenuCmdUI.h"

#include "platform/gui/CmdTarget.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/Wnd.h"

void CMenuCmdUI::Enable(BOOL bOn) {
  if (Menu()) Menu()->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
  m_bEnableChanged = TRUE;
}

void CMenuCmdUI::SetCheck(int nCheck) {
  if (!Menu()) return;
  // A plain check mark: an earlier radio mark goes.
  MENUITEMINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_FTYPE;
  if (Menu()->GetMenuItemInfo(m_nIndex, &info, TRUE) && (info.fType & MFT_RADIOCHECK)) {
    info.fType &= ~MFT_RADIOCHECK;
    Menu()->SetMenuItemInfo(m_nIndex, &info, TRUE);
  }
  Menu()->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
}

void CMenuCmdUI::SetRadio(BOOL bOn) {
  if (!Menu()) return;
  if (bOn) {
    Menu()->CheckMenuRadioItem(m_nIndex, m_nIndex, m_nIndex, MF_BYPOSITION);
  } else {
    Menu()->CheckMenuItem(m_nIndex, MF_BYPOSITION | MF_UNCHECKED);
  }
}

void CMenuCmdUI::SetText(LPCTSTR lpszText) {
  if (!Menu() || !lpszText) return;
  MENUITEMINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_STRING;
  info.dwTypeData = const_cast<LPTSTR>(lpszText);
  Menu()->SetMenuItemInfo(m_nIndex, &info, TRUE);
}

void AfxUpdateMenuCmdUI(CMenu* pMenu, CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  if (!pMenu || !pTarget || !::IsMenu(pMenu->m_hMenu)) return;
  int count = pMenu->GetMenuItemCount();
  for (int i = 0; i < count; ++i) {
    if (HMENU sub = ::GetSubMenu(pMenu->m_hMenu, i)) {
      AfxUpdateMenuCmdUI(CMenu::FromHandle(sub), pTarget, bDisableIfNoHndler);
      continue;
    }
    UINT id = pMenu->GetMenuItemID(i);
    if (id == 0 || id == static_cast<UINT>(-1)) continue;  // separators
    CMenuCmdUI state;
    state.m_nID = id;
    state.m_nIndex = static_cast<UINT>(i);
    state.m_nIndexMax = static_cast<UINT>(count);
    state.m_pMenu = pMenu;
    state.DoUpdate(pTarget, bDisableIfNoHndler);
    // A handler may have removed items; carry on with the one now at this place.
    int now = pMenu->GetMenuItemCount();
    if (now < count) {
      i -= count - now;
      count = now;
    }
  }
}

void CWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL bSysMenu) {
  // A frame keeps its menus in step with the handlers, greying commands
  // nobody handles; other windows do their own update when they want one.
  if (!bSysMenu && IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
    AfxUpdateMenuCmdUI(pPopupMenu, this, TRUE);
    return;
  }
  Default();
}
