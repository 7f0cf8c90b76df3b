// CInetSyncItems: the internet-sync rows of a data file, an owning list of
// CInetSyncItem pointers: its items are deleted when the list is emptied or
// destroyed.
// Thread rules: not locked; one thread at a time.
#pragma once

#include "model/InetSyncItem.h"

#include <memory>
#include <vector>

class CInetSyncItems {
 public:
  CInetSyncItems() = default;
  CInetSyncItems(const CInetSyncItems&) = delete;
  CInetSyncItems& operator=(const CInetSyncItems&) = delete;
  virtual ~CInetSyncItems() { RemoveAll(); }

  // The list owns the item from then on.
  void Add(CInetSyncItem* item) { m_items.emplace_back(item); }
  // Deletes every item and empties the list.
  void RemoveAll();
  CInetSyncItem* GetAt(int index) const;
  int GetCount() const { return static_cast<int>(m_items.size()); }
  // The first item whose Server and FileUID equal the given texts, both
  // compared without regard to case; null when none.
  CInetSyncItem* FindItem(LPCTSTR server, LPCTSTR fileUID) const;

 private:
  std::vector<std::unique_ptr<CInetSyncItem>> m_items;
};
