// The platform's readers of text: the scanf subset (formats built from the
// input, every field given storage of exactly the size its conversion may
// fill), the decimal and locale number readers, the locale date reader, the
// GUID reader and the UTF-8/UTF-16 conversions.
// Input: one byte choosing the reader and the locale, then what it reads.
//
// Properties: no reader writes past what it was given or reads past the
// text; a date read lies within the dates an OLE date can hold; a GUID read
// writes as a text that reads back to it; valid UTF-8 survives a round trip
// through UTF-16, and UTF-16 without lone surrogates one through UTF-8.
// fuzz-link: platform
#include "platform/base/Guid.h"
#include "platform/base/Locale.h"
#include "platform/base/NumberText.h"
#include "platform/base/OleDateTime.h"
#include "platform/base/Scanf.h"
#include "platform/base/SystemTime.h"
#include "platform/base/Utf.h"
#include "platform/base/VarConvert.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const LCID kLocales[] = {LCID_EN_US, LCID_DE_DE, LCID_RU_RU};

// --- scanf ---

enum class Kind { kSChar, kShort, kInt, kLongLong, kPtr, kFloat, kDouble, kPointer, kWide, kNarrow };

struct Conversion {
  const char16_t* text;  // what follows '%' (and the width)
  Kind kind;
};

const Conversion kConversions[] = {
    {u"d", Kind::kInt},       {u"hhd", Kind::kSChar},    {u"hd", Kind::kShort},      {u"ld", Kind::kInt},
    {u"lld", Kind::kLongLong}, {u"I64d", Kind::kLongLong}, {u"zd", Kind::kPtr},      {u"i", Kind::kInt},
    {u"u", Kind::kInt},       {u"o", Kind::kInt},        {u"x", Kind::kInt},         {u"X", Kind::kInt},
    {u"hx", Kind::kShort},    {u"f", Kind::kFloat},      {u"lf", Kind::kDouble},     {u"e", Kind::kFloat},
    {u"Lg", Kind::kDouble},   {u"p", Kind::kPointer},    {u"n", Kind::kInt},         {u"s", Kind::kWide},
    {u"hs", Kind::kNarrow},   {u"S", Kind::kNarrow},     {u"c", Kind::kWide},        {u"hc", Kind::kNarrow},
    {u"C", Kind::kNarrow},    {u"[", Kind::kWide},       {u"h[", Kind::kNarrow},     {u"[^", Kind::kWide},
};

bool IsText(Kind kind) { return kind == Kind::kWide || kind == Kind::kNarrow; }

size_t SizeOf(Kind kind) {
  switch (kind) {
    case Kind::kSChar: return 1;
    case Kind::kShort: return 2;
    case Kind::kInt: return 4;
    case Kind::kFloat: return 4;
    default: return 8;
  }
}

// A field's storage: exactly what its conversion may write.
struct FieldSpec {
  Kind kind;
  bool characters;  // %c: no terminator
  unsigned width;   // 0: none
};

size_t StorageBytes(const FieldSpec& field, size_t inputUnits) {
  if (!IsText(field.kind)) return SizeOf(field.kind);
  const size_t unit = field.kind == Kind::kWide ? 2 : 1;
  if (field.characters) return (field.width > 0 ? field.width : 1) * unit;
  // %s and %[: the width and a terminator; without a width, all the input
  // (narrow: up to three bytes a unit).
  const size_t units = field.width > 0 ? field.width : inputUnits * (unit == 1 ? 3 : 1);
  return (units + 1) * unit;
}

void Scan(fuzz::Input& in) {
  std::u16string format;
  std::vector<FieldSpec> fields;  // the stored ones, in order
  const unsigned count = 1 + in.Pick(4);
  for (unsigned i = 0; i < count; ++i) {
    for (char16_t c : in.Text(3)) format += c == u'%' ? u' ' : c;
    const Conversion& conversion = kConversions[in.Pick(std::size(kConversions))];
    const std::u16string spec = conversion.text;
    const bool suppress = in.Pick(8) == 0;
    const unsigned width = in.Pick(3) == 0 ? 0 : in.Pick(24);
    format += suppress ? u"%*" : u"%";
    if (width > 0) format += platform::Utf8ToUtf16(std::to_string(width));
    format += spec;
    if (spec.back() == u'[' || spec.back() == u'^') {
      std::u16string set = in.Text(6);
      std::erase(set, u']');
      format += (set.empty() ? u"a-z" : set) + u"]";
    }
    if (!suppress) fields.push_back({conversion.kind, spec.back() == u'c' || spec.back() == u'C', width});
  }
  const std::u16string input = in.Units();
  std::vector<std::unique_ptr<std::uint8_t[]>> storage;
  void* args[4] = {};
  for (size_t i = 0; i < fields.size(); ++i) {
    storage.emplace_back(new std::uint8_t[StorageBytes(fields[i], input.size())]);
    args[i] = storage.back().get();
  }
  swscanf(input.c_str(), format.c_str(), args[0], args[1], args[2], args[3]);
}

// --- numbers, dates, GUIDs, UTF ---

void Numbers(fuzz::Input& in, LCID lcid) {
  const std::u16string text = in.Units();
  double value = 0;
  const size_t used = platform::ReadDecimalNumber(text, &value);
  FUZZ_CHECK(used <= text.size());
  char16_t* end = nullptr;
  wcstod(text.c_str(), &end);
  FUZZ_CHECK(end >= text.c_str() && end <= text.c_str() + text.size());
  DOUBLE r8;
  FLOAT r4;
  LONG i4;
  SHORT i2;
  ULONG ui4;
  LONG64 i8;
  VarR8FromStr(text.c_str(), lcid, 0, &r8);
  VarR4FromStr(text.c_str(), lcid, 0, &r4);
  VarI4FromStr(text.c_str(), lcid, 0, &i4);
  VarI2FromStr(text.c_str(), lcid, 0, &i2);
  VarUI4FromStr(text.c_str(), lcid, 0, &ui4);
  VarI8FromStr(text.c_str(), lcid, LOCALE_NOUSEROVERRIDE, &i8);
}

void Dates(fuzz::Input& in, LCID lcid) {
  const ULONG flags[] = {0, VAR_DATEVALUEONLY, VAR_TIMEVALUEONLY, LOCALE_NOUSEROVERRIDE};
  const ULONG flag = flags[in.Pick(std::size(flags))];
  const std::u16string text = in.Units();
  DATE date = 0;
  if (VarDateFromStr(text.c_str(), lcid, flag, &date) == S_OK)
    FUZZ_CHECK(date >= platform::kMinOleDate && date <= platform::kMaxOleDate);
  COleDateTime parsed;
  if (parsed.ParseDateTime(text.c_str(), flag, lcid)) {
    FUZZ_CHECK(parsed.GetStatus() == COleDateTime::valid);
    FUZZ_CHECK(parsed.m_dt >= platform::kMinOleDate && parsed.m_dt <= platform::kMaxOleDate);
  }
}

void Guids(fuzz::Input& in) {
  const std::u16string text = in.Units();
  GUID guid{}, again{};
  if (CLSIDFromString(text.c_str(), &guid) != S_OK) return;
  char16_t written[39];
  FUZZ_CHECK(StringFromGUID2(guid, written, 39) == 39);
  FUZZ_CHECK(CLSIDFromString(written, &again) == S_OK && IsEqualGUID(guid, again));
  FUZZ_CHECK(platform::CompareNoCase(written, text.c_str()) == 0);  // the text ends at its first zero
}

void Utf(fuzz::Input& in) {
  const std::vector<std::uint8_t> bytes = in.Rest();
  const std::string utf8(bytes.begin(), bytes.end());
  const std::u16string utf16 = platform::Utf8ToUtf16(utf8);
  // Well-formed text survives the round trip; anything else becomes U+FFFD, which does.
  const std::string back = platform::Utf16ToUtf8(utf16);
  FUZZ_CHECK(platform::Utf8ToUtf16(back) == utf16);
  std::u16string units(bytes.size() / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), bytes.data(), units.size() * 2);
  bool lone = false;
  for (size_t i = 0; i < units.size(); ++i) {
    if (units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      ++i;
    } else if (units[i] >= 0xD800 && units[i] <= 0xDFFF) {
      lone = true;
    }
  }
  if (!lone) FUZZ_CHECK(platform::Utf8ToUtf16(platform::Utf16ToUtf8(units)) == units);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t choice = in.Byte();
  const unsigned locale = (choice >> 4) % 4;
  std::optional<platform::ScopedTestLocale> scoped;
  if (locale < std::size(kLocales)) scoped.emplace(kLocales[locale]);
  const LCID lcid = (choice & 0x80) ? LOCALE_SYSTEM_DEFAULT : LOCALE_USER_DEFAULT;
  switch (choice % 5) {
    case 0: Scan(in); break;
    case 1: Numbers(in, lcid); break;
    case 2: Dates(in, lcid); break;
    case 3: Guids(in); break;
    default: Utf(in); break;
  }
  return 0;
}
