#include "model/TodoText.h"

#include "model/RecordArena.h"

#include <cstring>
#include <new>

CTodoText::~CTodoText() {
  if (m_pUnits != nullptr) CRecordArena::Free(Length(m_pUnits));
}

void CTodoText::Assign(std::u16string_view text) {
  char16_t* units = nullptr;
  if (!text.empty()) {
    void* piece = CRecordArena::Allocate(sizeof(int) + (text.size() + 1) * sizeof(char16_t));
    if (piece == nullptr) throw std::bad_alloc();
    *static_cast<int*>(piece) = static_cast<int>(text.size());
    units = reinterpret_cast<char16_t*>(static_cast<int*>(piece) + 1);
    std::memcpy(units, text.data(), text.size() * sizeof(char16_t));
    units[text.size()] = 0;
  }
  // Only now: `text` may be this text's own.
  if (m_pUnits != nullptr) CRecordArena::Free(Length(m_pUnits));
  m_pUnits = units;
}
