/*
 * Keeps the values in one heap array, of which the first m_nCount entries are in use and the rest,
 * up to m_nCapacity, are spare. Removal keeps the order of the remaining values.
 */
#include "model/IntList.h"

#include <algorithm>

namespace {
constexpr int kGrowBy = 128;
}

CIntList::CIntList(const CIntList& other) { *this = other; }

CIntList& CIntList::operator=(const CIntList& other) {
  if (this == &other) return *this;
  // This zeroes both counts, so the list is empty but valid if the allocation below throws.
  FreeBuffer();
  if (other.m_nCapacity) {
    m_pValues = std::make_unique<LONG[]>(other.m_nCapacity);
    std::copy(other.m_pValues.get(), other.m_pValues.get() + other.m_nCount, m_pValues.get());
  }
  m_nCount = other.m_nCount;
  m_nCapacity = other.m_nCapacity;
  return *this;
}

int CIntList::Add(LONG value) {
  // With 128 values in a buffer of 128, the next Add moves to 256 entries and returns index 128.
  if (m_nCount == m_nCapacity) {
    auto grown = std::make_unique<LONG[]>(m_nCapacity + kGrowBy);  // zero-filled
    if (m_nCount) std::copy(m_pValues.get(), m_pValues.get() + m_nCount, grown.get());
    m_pValues = std::move(grown);
    m_nCapacity += kGrowBy;
  }
  m_pValues[m_nCount] = value;
  return m_nCount++;
}

int CIntList::Find(LONG value) const {
  for (int i = 0; i < m_nCount; ++i)
    if (m_pValues[i] == value) return i;
  return -1;
}

BOOL CIntList::Remove(LONG value) {
  const int index = Find(value);
  if (index < 0) return FALSE;
  RemoveAt(index);
  return TRUE;
}

void CIntList::RemoveAt(int index) {
  if (index < 0 || index >= m_nCount) return;
  // Closes the gap: removing index 1 from 5, 7, 9 leaves 5, 9.
  std::copy(m_pValues.get() + index + 1, m_pValues.get() + m_nCount, m_pValues.get() + index);
  --m_nCount;
}

LONG CIntList::GetAt(int index) const { return index >= 0 && index < m_nCount ? m_pValues[index] : 0; }

void CIntList::FreeBuffer() {
  m_pValues.reset();
  m_nCount = 0;
  m_nCapacity = 0;
}
