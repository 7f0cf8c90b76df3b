#include "model/UIDMap.h"

#include "platform/base/Utf.h"

#include <algorithm>

namespace {
constexpr size_t kGrowBy = 128;
}

int CUIDMap::Add(LONG id, LPCTSTR uid) {
  // Grows by 128 entries at first, then by half again, so that a whole file's
  // pairs are not copied once per 128 entries.
  if (m_entries.size() == m_entries.capacity()) {
    m_entries.reserve(m_entries.capacity() + std::max(kGrowBy, m_entries.capacity() / 2));
  }
  m_entries.push_back(Entry{id, CString(uid)});
  return static_cast<int>(m_entries.size()) - 1;
}

CString CUIDMap::GetUID(LONG id) const {
  for (const Entry& entry : m_entries)
    if (entry.id == id) return entry.uid;
  return CString();
}

void CUIDMap::SetUID(LONG id, LPCTSTR uid) {
  for (Entry& entry : m_entries)
    if (entry.id == id) {
      entry.uid = uid;
      return;
    }
}

LONG CUIDMap::GetID(LPCTSTR uid) const {
  const std::u16string_view wanted = uid ? std::u16string_view(uid) : std::u16string_view();
  for (const Entry& entry : m_entries)
    if (platform::CompareNoCase(entry.uid.view(), wanted) == 0) return entry.id;
  return 0;
}

void CUIDMap::RemoveAll() {
  m_entries.clear();
  m_entries.shrink_to_fit();
}
