/*
 * Holds flag pointers in insertion order and finds them by linear search, so the first match wins
 * among duplicates. The searches skip null entries, which Add accepts.
 */
#include "model/FlagItems.h"

#include "platform/base/Utf.h"

void CFlagItems::RemoveAll() {
  // Without ownership the pointers are just dropped and the flags live on, so SetAutoDelete must
  // be settled before the list is emptied or destroyed.
  if (m_bAutoDelete)
    for (CFlagItem* flag : m_items) delete flag;
  m_items.clear();
}

CFlagItem* CFlagItems::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)] : nullptr;
}

CFlagItem* CFlagItems::FindByID(LONG id) const {
  if (id == 0) return nullptr;
  for (CFlagItem* flag : m_items)
    if (flag && flag->GetID() == id) return flag;
  return nullptr;
}

CFlagItem* CFlagItems::FindByUID(LPCTSTR uid) const {
  if (uid == nullptr || *uid == 0) return nullptr;
  for (CFlagItem* flag : m_items)
    if (flag && platform::CompareNoCase(flag->GetUID().view(), uid) == 0) return flag;
  return nullptr;
}

CFlagItem* CFlagItems::FindByCaption(LPCTSTR caption) const {
  if (caption == nullptr || *caption == 0) return nullptr;
  for (CFlagItem* flag : m_items)
    if (flag && platform::CompareNoCase(flag->GetCaption().view(), caption) == 0) return flag;
  return nullptr;
}
