// CIntList: a growable list of 32-bit integers (ID sets everywhere: selected
// contexts, included-context sets, the task IDs of a move). Duplicates are
// allowed; the buffer grows by 128 entries at a time and is kept by
// RemoveAll.
// Thread rules: not locked; one thread at a time.
#pragma once

#include "platform/base/Types.h"

#include <memory>

class CIntList {
 public:
  CIntList() = default;
  CIntList(const CIntList& other);
  CIntList& operator=(const CIntList& other);
  virtual ~CIntList() = default;

  // Appends; returns the new value's index.
  int Add(LONG value);
  int Find(LONG value) const;  // -1 when absent
  BOOL Contains(LONG value) const { return Find(value) >= 0; }
  // Removes the first equal value; 1 when there was one.
  BOOL Remove(LONG value);
  void RemoveAt(int index);  // ignored outside 0..count-1
  LONG GetAt(int index) const;  // 0 outside 0..count-1
  int GetCount() const { return m_nCount; }
  int GetCapacity() const { return m_nCapacity; }
  void RemoveAll() { m_nCount = 0; }
  void FreeBuffer();

 private:
  std::unique_ptr<LONG[]> m_pValues;
  int m_nCount = 0;
  int m_nCapacity = 0;
};
