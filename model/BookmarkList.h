// CBookmarkList: the bookmarks of the data file. When it owns them (the
// default) it deletes them on RemoveAll and destruction.
// Thread rules: not locked; one thread at a time.
#pragma once

#include "model/BookmarkItem.h"

#include <vector>

class CBookmarkList {
 public:
  CBookmarkList() = default;
  CBookmarkList(const CBookmarkList&) = delete;
  CBookmarkList& operator=(const CBookmarkList&) = delete;
  ~CBookmarkList() { RemoveAll(); }

  void SetAutoDelete(BOOL owns) { m_bAutoDelete = owns ? TRUE : FALSE; }
  void Add(CBookmarkItem* bookmark) { m_items.push_back(bookmark); }
  void RemoveAll();
  CBookmarkItem* GetAt(int index) const {
    return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)] : nullptr;
  }
  int GetCount() const { return static_cast<int>(m_items.size()); }

 private:
  BOOL m_bAutoDelete = TRUE;
  std::vector<CBookmarkItem*> m_items;
};
