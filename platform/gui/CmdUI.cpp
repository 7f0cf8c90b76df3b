/*
 * Applies a command's enabled, checked and text state to a control, and lets a command target
 * decide that state through its update handler.
 */
#include "platform/gui/CmdUI.h"

#include "platform/gui/CmdTarget.h"
#include "platform/gui/Wnd.h"

namespace {
constexpr UINT kButtonSetCheck = 0x00F1;  // BM_SETCHECK of the button controls
}

void CCmdUI::Enable(BOOL bOn) {
  if (m_pOther && m_pOther->m_hWnd) {
    // Do not leave the focus on a control that goes disabled.
    if (!bOn && ::GetFocus() == m_pOther->m_hWnd) {
      if (HWND parent = ::GetParent(m_pOther->m_hWnd)) ::SetFocus(parent);
    }
    m_pOther->EnableWindow(bOn);
  }
  // Set even without a control, since DoUpdate reads it to learn whether the handler decided.
  m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
  if (m_pOther && m_pOther->m_hWnd) m_pOther->SendMessage(kButtonSetCheck, (WPARAM)nCheck, 0);
}

void CCmdUI::SetRadio(BOOL bOn) { SetCheck(bOn ? 1 : 0); }

void CCmdUI::SetText(LPCTSTR lpszText) {
  if (m_pOther && m_pOther->m_hWnd) m_pOther->SetWindowText(lpszText);
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  if (!pTarget) return FALSE;
  m_bEnableChanged = FALSE;
  BOOL result = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
  if (bDisableIfNoHndler && !m_bEnableChanged) {
    // With `info` passed, OnCmdMsg only reports whether a command handler exists and does not run
    // it; without one the control is disabled.
    AFX_CMDHANDLERINFO info;
    Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
  }
  return result;
}
