/*
 * Converts text between UTF-8 and UTF-16 one code point at a time and maps the case of single
 * UTF-16 units. The decoders assemble a code point, or U+FFFD for malformed input, and the append
 * helpers encode it for the other side. Case mapping reads the same constant tables in both
 * directions: SearchLower looks for upper units, ToUpper for lower ones. Lower-casing below
 * kTableEnd goes through a lookup table filled on first use, the one piece of lasting state here.
 */
#include "platform/base/Utf.h"

#include <array>
#include <cstdint>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The lead byte shows the length in its high bits and the bytes after it carry six bits each:
// U+20AC becomes 0xE2 0x82 0xAC. Surrogates are not filtered here, so Utf16ToUtf8 replaces lone
// ones before calling.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    // The 20 bits left after the subtraction are split ten and ten. U+1F600 leaves 0xF600, which
    // gives 0xD83D and 0xDE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 | (cp >> 10));
    out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
  }
}

// Simple case pairs where upper and lower alternate (even = upper or odd =
// upper) across a range of units.
struct AlternatingRange {
  char16_t first;
  char16_t last;
  // Ranges begin on an upper unit and end on a lower one, so the steps of one unit up or down in
  // the lookups stay inside the range.
  bool even_is_upper;
};

constexpr AlternatingRange kAlternating[] = {
    {0x0100, 0x012F, true},  {0x0132, 0x0137, true},  {0x0139, 0x0148, false}, {0x014A, 0x0177, true},
    {0x0179, 0x017E, false}, {0x0182, 0x0185, true},  {0x01A0, 0x01A5, true},  {0x01CD, 0x01DC, false},
    {0x01DE, 0x01EF, true},  {0x01F8, 0x021F, true},  {0x0222, 0x0233, true},  {0x0246, 0x024F, true},
    {0x0370, 0x0373, true},  {0x03D8, 0x03EF, true},  {0x0460, 0x0481, true},  {0x048A, 0x04BF, true},
    {0x04C1, 0x04CE, false}, {0x04D0, 0x052F, true},  {0x1E00, 0x1E95, true},  {0x1EA0, 0x1EFF, true},
};

// Ranges where lower = upper + delta.
struct OffsetRange {
  char16_t first_upper;
  char16_t last_upper;
  // ToUpper adds this to both bounds to recognise a lower unit: 0x0410 to 0x042F with 0x20 covers
  // 0x0430 to 0x044F.
  int delta;
};

constexpr OffsetRange kOffsets[] = {
    {u'A', u'Z', 0x20},     {0x00C0, 0x00D6, 0x20}, {0x00D8, 0x00DE, 0x20}, {0x0388, 0x038A, 0x25},
    {0x0391, 0x03A1, 0x20}, {0x03A3, 0x03AB, 0x20}, {0x038E, 0x038F, 0x3F}, {0x0400, 0x040F, 0x50},
    {0x0410, 0x042F, 0x20}, {0x0531, 0x0556, 0x30}, {0xFF21, 0xFF3A, 0x20},
};

// Single pairs outside the regular ranges.
struct Pair {
  char16_t upper;
  char16_t lower;
};

constexpr Pair kPairs[] = {
    {0x0178, 0x00FF}, {0x0386, 0x03AC}, {0x038C, 0x03CC}, {0x04C0, 0x04CF},
    {0x0181, 0x0253}, {0x0186, 0x0254}, {0x0189, 0x0256}, {0x018A, 0x0257}, {0x018F, 0x0259},
    {0x0190, 0x025B}, {0x0193, 0x0260}, {0x0194, 0x0263}, {0x0196, 0x0269}, {0x0197, 0x0268},
    {0x019C, 0x026F}, {0x019D, 0x0272}, {0x019F, 0x0275}, {0x01A9, 0x0283}, {0x01AE, 0x0288},
    {0x01B1, 0x028A}, {0x01B2, 0x028B}, {0x01B7, 0x0292}, {0x0187, 0x0188}, {0x018B, 0x018C},
    {0x0191, 0x0192}, {0x0198, 0x0199}, {0x01A7, 0x01A8}, {0x01AC, 0x01AD}, {0x01AF, 0x01B0},
    {0x01B3, 0x01B4}, {0x01B5, 0x01B6}, {0x01B8, 0x01B9}, {0x01BC, 0x01BD}, {0x01C4, 0x01C6},
    {0x01C7, 0x01C9}, {0x01CA, 0x01CC}, {0x01F1, 0x01F3}, {0x01F4, 0x01F5}, {0x0376, 0x0377},
};

// Lower-case units whose upper case is not found by reversing the tables above.
constexpr Pair kUpperOnly[] = {
    {0x0049, 0x0131},  // dotless i
    {0x0053, 0x017F},  // long s
    {0x03A3, 0x03C2},  // final sigma
    {0x039C, 0x00B5},  // micro sign
    {0x0178, 0x00FF},
};

}  // namespace

std::u16string Utf8ToUtf16(std::string_view in) {
  std::u16string out;
  // UTF-16 needs at most one unit per UTF-8 byte, so the string does not grow again.
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    const auto b0 = static_cast<unsigned char>(in[i]);
    if (b0 < 0x80) {
      out += static_cast<char16_t>(b0);
      ++i;
      continue;
    }
    int extra;
    char32_t cp;
    char32_t min;
    // 0xC0 and 0xC1 could begin only overlong forms, and bytes above 0xF4 only values past
    // U+10FFFF. They fall to the last branch with stray continuation bytes, giving one U+FFFD per
    // byte.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
      out += static_cast<char16_t>(kReplacement);
      ++i;
      continue;
    }
    // A truncated or broken sequence is replaced as a whole up to the first
    // byte that is not a continuation byte, which then starts afresh.
    size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < extra; ++k, ++j) {
      // For 0xE2 0x82 0x41 the loop stops at 0x41, so the output is U+FFFD followed by 'A'.
      if (j >= in.size() || (static_cast<unsigned char>(in[j]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (static_cast<unsigned char>(in[j]) & 0x3F);
    }
    // The minimum refuses overlong forms: 0xE0 0x80 0x80 decodes to 0, below 0x800. Encoded
    // surrogates are refused because AppendUtf16 would write them out as lone units.
    if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out += static_cast<char16_t>(kReplacement);
      i = j;  // j stops at the first byte that did not belong, or past the sequence
      continue;
    }
    AppendUtf16(out, cp);
    i = j;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view in) {
  std::string out;
  out.reserve(in.size() + in.size() / 2);
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      // A high surrogate counts only with a low one right after it. Otherwise it alone is replaced
      // and the next unit is read on its own.
      if (i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
        ++i;
      } else {
        c = kReplacement;
      }
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

namespace {

char16_t SearchLower(char16_t c) {
  for (const OffsetRange& r : kOffsets)
    if (c >= r.first_upper && c <= r.last_upper) return static_cast<char16_t>(c + r.delta);
  for (const AlternatingRange& r : kAlternating)
    if (c >= r.first && c <= r.last) {
      // With even_is_upper false, 0x0139 is odd and so upper, giving 0x013A; 0x013A itself comes
      // back unchanged.
      bool is_upper = ((c & 1) == 0) == r.even_is_upper;
      return is_upper ? static_cast<char16_t>(c + 1) : c;
    }
  for (const Pair& p : kPairs)
    if (c == p.upper) return p.lower;
  if (c == 0x0130) return u'i';  // capital I with dot above
  return c;
}

// Latin, Greek and Cyrillic, where nearly all cased letters of real texts
// lie, are folded through a table made once from the ranges above.
constexpr char16_t kTableEnd = 0x0530;

}  // namespace

char16_t ToLowerBeyondAscii(char16_t c) {
  if (c >= kTableEnd) return SearchLower(c);
  // Filled under the language's thread-safe initialisation of local statics. The filler must not
  // reach this function again while it runs, so units from 0x80 go straight to SearchLower and not
  // through ToLower.
  static const std::array<char16_t, kTableEnd> table = [] {
    std::array<char16_t, kTableEnd> lower{};
    for (char16_t u = 0; u < kTableEnd; ++u) lower[u] = u < 0x80 ? ToLower(u) : SearchLower(u);
    return lower;
  }();
  return table[c];
}

char16_t ToUpper(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  // These mappings have no way back: 0x0131 becomes 'I', which lower-cases to 'i'.
  for (const Pair& p : kUpperOnly)
    if (c == p.lower) return p.upper;
  for (const OffsetRange& r : kOffsets)
    if (c >= r.first_upper + r.delta && c <= r.last_upper + r.delta) return static_cast<char16_t>(c - r.delta);
  for (const AlternatingRange& r : kAlternating)
    if (c >= r.first && c <= r.last) {
      bool is_upper = ((c & 1) == 0) == r.even_is_upper;
      return is_upper ? c : static_cast<char16_t>(c - 1);
    }
  for (const Pair& p : kPairs)
    if (c == p.lower) return p.upper;
  return c;
}

void ToLowerInPlace(std::u16string& text) {
  // One unit replaces one unit, so the length is kept, and surrogates pass through because no
  // table holds them.
  for (char16_t& c : text) c = ToLower(c);
}

void ToUpperInPlace(std::u16string& text) {
  for (char16_t& c : text) c = ToUpper(c);
}

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    char16_t x = ToLower(a[i]);
    char16_t y = ToLower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // All shared units are equal here, so the shorter text sorts first: "ab" comes before "ABC".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace platform
