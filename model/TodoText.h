// CTodoText: a text field of a task (the caption). One piece holds the
// length and the UTF-16 units with a terminator; it comes from the thread's
// record arena while one is active (RecordArena.h), else from the heap. An
// empty text holds nothing. Copies are deep.
//
// CTodoUid: a task's UID. A UID in GUID form ("{XXXXXXXX-XXXX-XXXX-XXXX-
// XXXXXXXXXXXX}", its letters all upper or all lower case), as nearly every
// UID is, is kept as its 16 bytes in the task; any other text as a
// CTodoText. It reads back exactly as it was set.
//
// Thread rules: as the task that holds it.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <new>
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

class CTodoUid {
 public:
  static constexpr int kGuidLength = 38;
  // Room for the text of a UID in GUID form and its terminator.
  using Scratch = std::array<char16_t, kGuidLength + 1>;

  CTodoUid() {}
  CTodoUid(const CTodoUid& other) { CopyFrom(other); }
  CTodoUid& operator=(const CTodoUid& other) {
    if (this != &other) {
      Clear();
      CopyFrom(other);
    }
    return *this;
  }
  ~CTodoUid() { Clear(); }

  void Assign(std::u16string_view text);
  bool IsEmpty() const { return m_form == Empty; }
  int GetLength() const { return m_form == Text ? m_text.GetLength() : m_form == Empty ? 0 : kGuidLength; }
  // The text; a packed UID is written into `scratch`, which the view then shows.
  std::u16string_view view(Scratch& scratch) const;
  CString ToString() const;

 private:
  enum Form : BYTE { Empty, Upper, Lower, Text };

  void Clear() {
    if (m_form == Text) m_text.~CTodoText();
    m_form = Empty;
  }
  void CopyFrom(const CTodoUid& other) {
    if (other.m_form == Text) {
      new (&m_text) CTodoText(other.m_text);
    } else {
      std::copy(std::begin(other.m_guid), std::end(other.m_guid), m_guid);
    }
    m_form = other.m_form;
  }

  union {
    unsigned char m_guid[16];  // Upper, Lower: the hex digits' bytes in order
    CTodoText m_text;          // Text
  };
  Form m_form = Empty;
};
