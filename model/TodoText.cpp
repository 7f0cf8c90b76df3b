/*
 * Keeps a task's texts and UIDs in little memory. A text is one piece from CRecordArena with its
 * length in front. A UID is packed into 16 bytes when ParseGuid finds that its text can be rebuilt
 * exactly, and otherwise stays such a text. CTodoUid::Assign picks the form and view undoes the
 * packing, both walking the digit positions in kDigitAt. The form tag says which union member is
 * live, so the two must change together.
 */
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
    // With a 4-byte int, "ab" takes 4 + 3 x 2 = 10 bytes. m_pUnits points past the length, so
    // freeing goes through Length() to get back to the start of the piece.
    void* piece = CRecordArena::Allocate(sizeof(int) + (text.size() + 1) * sizeof(char16_t));
    // The old text is still in place when this throws.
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

// Where the dashes and the 32 hex digits of a UID in GUID form stand.
constexpr bool IsDash(size_t i) { return i == 9 || i == 14 || i == 19 || i == 24; }
constexpr auto kDigitAt = [] {
  std::array<unsigned char, 32> at{};
  // Runs over positions 1 to 36; less the four dashes that leaves exactly 32. Digit 8, for
  // example, stands at position 10, after the dash at 9.
  for (size_t i = 1, n = 0; i + 1 < CTodoUid::kGuidLength; ++i) {
    if (!IsDash(i)) at[n++] = static_cast<unsigned char>(i);
  }
  return at;
}();

// Each ASCII unit's hex value, or -1; and whether it is an upper-case (1) or
// lower-case (2) letter.
struct HexUnits {
  signed char value[128];
  unsigned char letterCase[128];
};
constexpr HexUnits kHex = [] {
  HexUnits hex{};
  for (int c = 0; c < 128; ++c) hex.value[c] = -1;
  for (int c = '0'; c <= '9'; ++c) hex.value[c] = static_cast<signed char>(c - '0');
  for (int c = 0; c < 6; ++c) {
    hex.value['A' + c] = hex.value['a' + c] = static_cast<signed char>(10 + c);
    hex.letterCase['A' + c] = 1;
    hex.letterCase['a' + c] = 2;
  }
  return hex;
}();

// The 16 bytes and the letters' case (0 digits only, 1 upper, 2 lower) of a
// UID in GUID form; false for any other text or mixed case.
bool ParseGuid(std::u16string_view text, unsigned char* guid, unsigned* letterCase) {
  if (text.size() != CTodoUid::kGuidLength || text[0] != u'{' || text[CTodoUid::kGuidLength - 1] != u'}' ||
      text[9] != u'-' || text[14] != u'-' || text[19] != u'-' || text[24] != u'-') {
    return false;
  }
  unsigned cases = 0;
  for (size_t n = 0; n < kDigitAt.size(); n += 2) {
    const char16_t high = text[kDigitAt[n]], low = text[kDigitAt[n + 1]];
    // The table covers ASCII only, so this test must come before the lookups.
    if (high >= 128 || low >= 128) return false;
    const int h = kHex.value[high], l = kHex.value[low];
    // -1 has its sign bit set, so the OR is negative when either digit is invalid.
    if ((h | l) < 0) return false;
    cases |= kHex.letterCase[high] | kHex.letterCase[low];
    guid[n / 2] = static_cast<unsigned char>((h << 4) | l);
  }
  *letterCase = cases;
  // Upper sets bit 1 and lower bit 2, so "aB" gives 3. One form tag could not restore that mix,
  // and the UID is kept as text.
  return cases != 3;
}

}  // namespace

void CTodoUid::Assign(std::u16string_view text) {
  unsigned char guid[16];
  unsigned letterCase = 0;
  if (ParseGuid(text, guid, &letterCase)) {
    // `text` may view m_text, which this destroys; by now its digits are in the local guid.
    Clear();
    std::copy(std::begin(guid), std::end(guid), m_guid);
    // Digits alone count as Upper, since both alphabets write them alike.
    m_form = letterCase == 2 ? Lower : Upper;
  } else if (text.empty()) {
    Clear();
  } else if (m_form == Text) {
    m_text.Assign(text);
  } else {
    // No CTodoText lives in the union here. Assigning to one would take leftover GUID bytes for a
    // pointer to free, so it is constructed in place.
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
  scratch[9] = scratch[14] = scratch[19] = scratch[24] = u'-';
  scratch[kGuidLength - 1] = u'}';
  scratch[kGuidLength] = 0;
  for (size_t n = 0; n < kDigitAt.size(); n += 2) {
    // The high half of a byte goes to the even digit, matching the order in which ParseGuid joined
    // them.
    scratch[kDigitAt[n]] = digits[m_guid[n / 2] >> 4];
    scratch[kDigitAt[n + 1]] = digits[m_guid[n / 2] & 0xFu];
  }
  return std::u16string_view(scratch.data(), kGuidLength);
}

CString CTodoUid::ToString() const {
  Scratch scratch;
  return CString(view(scratch));
}
