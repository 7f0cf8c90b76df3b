// CTodoText: a text field of a task (caption, UID). One piece holds the
// length and the UTF-16 units with a terminator; it comes from the thread's
// record arena while one is active (RecordArena.h), else from the heap. An
// empty text holds nothing. Copies are deep.
//
// Thread rules: as the task that holds it.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <string_view>
#include <utility>

class CTodoText {
 public:
  CTodoText() = default;
  CTodoText(std::u16string_view text) { Assign(text); }
  CTodoText(const CTodoText& other) { Assign(other.view()); }
  CTodoText(CTodoText&& other) noexcept : m_pUnits(other.m_pUnits) { other.m_pUnits = nullptr; }
  CTodoText& operator=(const CTodoText& other) {
    if (this != &other) Assign(other.view());
    return *this;
  }
  CTodoText& operator=(CTodoText&& other) noexcept {
    std::swap(m_pUnits, other.m_pUnits);
    return *this;
  }
  ~CTodoText();

  void Assign(std::u16string_view text);
  bool IsEmpty() const { return m_pUnits == nullptr; }
  int GetLength() const { return m_pUnits != nullptr ? *Length(m_pUnits) : 0; }
  std::u16string_view view() const {
    return std::u16string_view(GetString(), static_cast<size_t>(GetLength()));
  }
  // "" when empty.
  LPCTSTR GetString() const { return m_pUnits != nullptr ? m_pUnits : u""; }
  CString ToString() const { return CString(view()); }

 private:
  // The piece: an int with the length, then the units and a terminator.
  static int* Length(char16_t* units) { return reinterpret_cast<int*>(units) - 1; }
  static const int* Length(const char16_t* units) { return reinterpret_cast<const int*>(units) - 1; }

  char16_t* m_pUnits = nullptr;
};
