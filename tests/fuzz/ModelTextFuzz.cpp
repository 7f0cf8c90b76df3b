// The model's readers and writers of text: durations in words (read, and
// written from any double), the exchange formats' date-time text and Base64.
// Input: one byte choosing the reader (and for durations the locale), then
// what it reads.
//
// Properties: nothing is written past a buffer of the announced size; a
// duration is written with no negative count, and in English reads back to
// within a minute; Base64 written reads back to the bytes; a date-time text
// read lies within OLE dates.
// fuzz-link: core
// fuzz-resources: resources/vorbel/date_strings.rc
#include "model/Base64.h"
#include "model/DateUtils.h"
#include "platform/base/Locale.h"
#include "platform/base/SystemTime.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

const LCID kLocales[] = {LCID_EN_US, LCID_DE_DE, LCID_RU_RU};

void Durations(fuzz::Input& in, LCID locale) {
  const double days = in.Double();
  const BOOL useDays = in.Bool(), useWeeks = in.Bool(), secondsAlone = in.Bool(), showSeconds = in.Bool();
  const int shortAfter = static_cast<int>(in.Pick(6));
  const CString text = FormatDuration(days, useDays, useWeeks, secondsAlone, showSeconds, shortAfter);
  if (!(days > 0)) FUZZ_CHECK(text.IsEmpty());  // and a very short one may come out empty too
  FUZZ_CHECK(text.Find(u'-') < 0);  // no count is negative
  if (locale == LCID_EN_US && days > 0 && days < 1e6 && useDays && shortAfter == 0) {
    const double read = static_cast<double>(ParseDuration(text));
    FUZZ_CHECK(std::fabs(read - days) <= 61.0 / 86400);
  }
  const std::u16string words = in.Units();
  const COleDateTimeSpan span = ParseDuration(words.c_str());
  FUZZ_CHECK(span.GetStatus() == COleDateTimeSpan::valid);
}

void DateTexts(fuzz::Input& in) {
  const std::u16string text = in.Units();
  DATE date = 0;
  if (ParseDateTimeString(text.c_str(), &date)) FUZZ_CHECK(date >= platform::kMinOleDate && date <= platform::kMaxOleDate);
}

void Base64(fuzz::Input& in) {
  const BOOL noLineBreaks = in.Bool();
  const std::vector<std::uint8_t> bytes = in.Rest();
  const DWORD length = static_cast<DWORD>(bytes.size());
  DWORD size = 0;
  Base64Encode(bytes.data(), length, nullptr, &size, noLineBreaks);
  std::unique_ptr<TCHAR[]> text(new TCHAR[size]);
  DWORD written = size;
  FUZZ_CHECK(Base64Encode(bytes.data(), length, text.get(), &written, noLineBreaks) == 0);
  DWORD decodedSize = 0;
  FUZZ_CHECK(Base64Decode(text.get(), size - 1, nullptr, &decodedSize) == 0);
  std::unique_ptr<BYTE[]> decoded(new BYTE[decodedSize]);
  DWORD decodedLength = decodedSize;
  FUZZ_CHECK(Base64Decode(text.get(), size - 1, decoded.get(), &decodedLength) == 0);
  FUZZ_CHECK(decodedLength == length && std::equal(bytes.begin(), bytes.end(), decoded.get()));

  // The same bytes read as text: whatever it decodes to fits the size announced.
  std::u16string units(bytes.size() / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), bytes.data(), units.size() * 2);
  DWORD announced = 0;
  if (Base64Decode(units.c_str(), static_cast<DWORD>(units.size()), nullptr, &announced) != 0) return;
  std::unique_ptr<BYTE[]> out(new BYTE[announced]);
  DWORD got = announced;
  if (Base64Decode(units.c_str(), static_cast<DWORD>(units.size()), out.get(), &got) == 0) FUZZ_CHECK(got <= announced);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t choice = in.Byte();
  const LCID locale = kLocales[(choice >> 2) % std::size(kLocales)];
  platform::ScopedTestLocale scoped(locale);
  switch (choice % 3) {
    case 0: Durations(in, locale); break;
    case 1: DateTexts(in); break;
    default: Base64(in); break;
  }
  return 0;
}
