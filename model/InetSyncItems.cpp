/*
 * Owns the sync rows and searches them in insertion order, so the first of two equal pairs is
 * found.
 */
#include "model/InetSyncItems.h"

#include "platform/base/Utf.h"

void CInetSyncItems::RemoveAll() { m_items.clear(); }

CInetSyncItem* CInetSyncItems::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

CInetSyncItem* CInetSyncItems::FindItem(LPCTSTR server, LPCTSTR fileUID) const {
  // A null text counts as empty: a null server matches a row whose Server is empty, not every row.
  std::u16string_view wantedServer = server != nullptr ? server : u"";
  std::u16string_view wantedFile = fileUID != nullptr ? fileUID : u"";
  for (const auto& item : m_items) {
    if (item != nullptr && platform::CompareNoCase(item->Server().view(), wantedServer) == 0 &&
        platform::CompareNoCase(item->FileUID().view(), wantedFile) == 0) {
      return item.get();
    }
  }
  return nullptr;
}
