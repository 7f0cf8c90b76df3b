#include "platform/gui/CmdTarget.h"

#include "platform/gui/CmdUI.h"

namespace {

bool CodeMatches(const AFX_MSGMAP_ENTRY& e, UINT nCode) {
  if (nCode == (UINT)CN_UPDATE_COMMAND_UI || e.nCode == (UINT)CN_UPDATE_COMMAND_UI) return e.nCode == nCode;
  return (e.nCode & 0xFFFF) == (nCode & 0xFFFF);
}

}  // namespace

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const {
  bool routed = nMessage == WM_COMMAND || nMessage == WM_NOTIFY || nMessage == WM_REFLECT_BASE + WM_COMMAND ||
                nMessage == WM_REFLECT_BASE + WM_NOTIFY;
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
      UINT message = e->pnRegistered ? *e->pnRegistered : e->nMessage;
      if (message != nMessage) continue;
      if (!routed) return e;
      if (CodeMatches(*e, nCode) && nID >= e->nID && nID <= e->nLastID) return e;
    }
  }
  return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  UINT nMsg = WM_COMMAND;
  UINT code = (UINT)nCode;
  if (nCode != CN_UPDATE_COMMAND_UI) {
    if (HIWORD((DWORD)nCode) == WM_NOTIFY) nMsg = WM_NOTIFY;
    code = LOWORD((DWORD)nCode);
  }
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(nMsg, code, nID);
  if (!e) return FALSE;
  if (pHandlerInfo) {
    pHandlerInfo->pTarget = this;
    pHandlerInfo->pmf = e->pfn;
    return TRUE;
  }
  AFX_MSG_CALL call;
  call.message = nMsg;
  call.nID = nID;
  call.pExtra = pExtra;
  if (nMsg == WM_NOTIFY && pExtra) call.pResult = ((AFX_NOTIFY*)pExtra)->pResult;
  if (nCode == CN_UPDATE_COMMAND_UI) {
    auto* cmdUI = (CCmdUI*)pExtra;
    cmdUI->m_bContinueRouting = FALSE;
    e->pfn(this, call);
    return !cmdUI->m_bContinueRouting;
  }
  return e->pfn(this, call);
}
