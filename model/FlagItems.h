// CFlagItems: the list of flags of the data file. When it owns its flags
// (the default) it deletes them on RemoveAll and destruction.
// Thread rules: not locked; one thread at a time.
#pragma once

#include "model/FlagItem.h"

#include <vector>

class CFlagItems {
 public:
  CFlagItems() = default;
  CFlagItems(const CFlagItems&) = delete;
  CFlagItems& operator=(const CFlagItems&) = delete;
  ~CFlagItems() { RemoveAll(); }

  void SetAutoDelete(BOOL owns) { m_bAutoDelete = owns ? TRUE : FALSE; }
  void RemoveAll();
  void Add(CFlagItem* flag) { m_items.push_back(flag); }
  CFlagItem* GetAt(int index) const;
  int GetCount() const { return static_cast<int>(m_items.size()); }
  CFlagItem* FindByID(LONG id) const;  // null for 0
  CFlagItem* FindByUID(LPCTSTR uid) const;  // ignoring case; null for an empty text
  CFlagItem* FindByCaption(LPCTSTR caption) const;  // ignoring case; null for an empty text

 private:
  BOOL m_bAutoDelete = TRUE;
  std::vector<CFlagItem*> m_items;
};
