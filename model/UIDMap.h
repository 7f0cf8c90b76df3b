// CUIDMap: pairs of a record ID and its UID, used when change sets are
// exported and applied. Duplicates are allowed; lookups take the first match.
// UIDs compare without regard to case.
// Thread rules: not locked; one thread at a time.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <vector>

class CUIDMap {
 public:
  CUIDMap() = default;
  ~CUIDMap() { RemoveAll(); }

  int Add(LONG id, LPCTSTR uid);  // returns the new entry's index
  CString GetUID(LONG id) const;  // empty when no entry has the ID
  void SetUID(LONG id, LPCTSTR uid);  // changes the first entry with the ID only
  LONG GetID(LPCTSTR uid) const;  // 0 when none
  int GetCount() const { return static_cast<int>(m_entries.size()); }
  // The entry at index 0..GetCount()-1, for callers that index the pairs themselves.
  LONG GetIDAt(int index) const { return m_entries[static_cast<size_t>(index)].id; }
  const CString& GetUIDAt(int index) const { return m_entries[static_cast<size_t>(index)].uid; }
  void RemoveAll();

 private:
  struct Entry {
    LONG id;
    CString uid;
  };
  std::vector<Entry> m_entries;
};
