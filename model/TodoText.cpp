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

namespace {

// Where the 32 hex digits of a UID in GUID form stand, in pairs.
constexpr bool IsDash(size_t i) { return i == 9 || i == 14 || i == 19 || i == 24; }

int HexValue(char16_t c, bool* upper, bool* lower) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') {
    *upper = true;
    return c - u'A' + 10;
  }
  if (c >= u'a' && c <= u'f') {
    *lower = true;
    return c - u'a' + 10;
  }
  return -1;
}

}  // namespace

void CTodoUid::Assign(std::u16string_view text) {
  unsigned char guid[16];
  bool upper = false, lower = false;
  bool packed = text.size() == kGuidLength && text.front() == u'{' && text.back() == u'}';
  for (size_t i = 1, n = 0; packed && i + 1 < text.size(); ++i) {
    if (IsDash(i)) {
      packed = text[i] == u'-';
      continue;
    }
    const int digit = HexValue(text[i], &upper, &lower);
    if (digit < 0) {
      packed = false;
    } else if (n % 2 == 0) {
      guid[n++ / 2] = static_cast<unsigned char>(digit << 4);
    } else {
      guid[n++ / 2] |= static_cast<unsigned char>(digit);
    }
  }
  packed = packed && !(upper && lower);
  if (packed) {
    Clear();
    std::copy(std::begin(guid), std::end(guid), m_guid);
    m_form = lower ? Lower : Upper;
  } else if (text.empty()) {
    Clear();
  } else if (m_form == Text) {
    m_text.Assign(text);
  } else {
    new (&m_text) CTodoText(text);
    m_form = Text;
  }
}

std::u16string_view CTodoUid::view(Scratch& scratch) const {
  switch (m_form) {
    case Empty:
      return {};
    case Text:
      return m_text.view();
    case Upper:
    case Lower:
      break;
  }
  const char16_t* digits = m_form == Upper ? u"0123456789ABCDEF" : u"0123456789abcdef";
  scratch[0] = u'{';
  for (size_t i = 1, n = 0; i + 1 < kGuidLength; ++i) {
    if (IsDash(i)) {
      scratch[i] = u'-';
    } else {
      const unsigned byte = m_guid[n / 2];
      scratch[i] = digits[n % 2 == 0 ? byte >> 4 : byte & 0xFu];
      ++n;
    }
  }
  scratch[kGuidLength - 1] = u'}';
  scratch[kGuidLength] = 0;
  return std::u16string_view(scratch.data(), kGuidLength);
}

CString CTodoUid::ToString() const {
  Scratch scratch;
  return CString(view(scratch));
}
