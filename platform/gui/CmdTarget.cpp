#include "platform/gui/CmdTarget.h"

#include "platform/gui/CmdUI.h"
#include "platform/system/Module.h"

#include <array>
#include <cstdint>

namespace {

bool CodeMatches(const AFX_MSGMAP_ENTRY& e, UINT nCode) {
  if (nCode == (UINT)CN_UPDATE_COMMAND_UI || e.nCode == (UINT)CN_UPDATE_COMMAND_UI) return e.nCode == nCode;
  return (e.nCode & 0xFFFF) == (nCode & 0xFFFF);
}

const AFX_MSGMAP_ENTRY* SearchMaps(const AFX_MSGMAP* map, UINT nMessage, UINT nCode, UINT nID) {
  bool routed = nMessage == WM_COMMAND || nMessage == WM_NOTIFY || nMessage == WM_REFLECT_BASE + WM_COMMAND ||
                nMessage == WM_REFLECT_BASE + WM_NOTIFY;
  for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
      UINT message = e->pnRegistered ? *e->pnRegistered : e->nMessage;
      if (message != nMessage) continue;
      if (!routed) return e;
      if (CodeMatches(*e, nCode) && nID >= e->nID && nID <= e->nLastID) return e;
    }
  }
  return nullptr;
}

// Searching walks every entry of a class's maps and its bases', and a window
// sees the same few messages over and over (a tree view's notification per
// row it deletes), so each thread keeps its recent answers, found or not.
// The maps are constant tables (the cache starts over when a library, whose
// maps they may be, is unloaded); a registered message's number is fixed
// before anything is sent with it.
struct MessageCacheSlot {
  unsigned long long unloads = 0;
  const AFX_MSGMAP* map = nullptr;
  UINT message = 0, code = 0, id = 0;
  const AFX_MSGMAP_ENTRY* entry = nullptr;
};
constexpr std::size_t kMessageCacheSlots = 512;
thread_local std::array<MessageCacheSlot, kMessageCacheSlots> t_messageCache;

MessageCacheSlot& CacheSlotFor(const AFX_MSGMAP* map, UINT nMessage, UINT nCode, UINT nID) {
  std::uintptr_t hash = reinterpret_cast<std::uintptr_t>(map) >> 4;
  for (UINT part : {nMessage, nCode, nID}) hash = hash * 0x9E3779B1u + part;
  return t_messageCache[(hash ^ (hash >> 15)) % kMessageCacheSlots];
}

}  // namespace

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const {
  const AFX_MSGMAP* map = GetMessageMap();
  const unsigned long long unloads = platform::UnloadedLibraryCount();
  MessageCacheSlot& slot = CacheSlotFor(map, nMessage, nCode, nID);
  if (slot.unloads != unloads || slot.map != map || slot.message != nMessage || slot.code != nCode ||
      slot.id != nID) {
    slot = {unloads, map, nMessage, nCode, nID, SearchMaps(map, nMessage, nCode, nID)};
  }
  return slot.entry;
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
