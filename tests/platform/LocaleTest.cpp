/*
 * Checks the locale queries and the date and time formatting against fixed English, German and
 * Russian texts. Small helpers call the wide-character functions with a fixed buffer and hand back
 * UTF-8, or an error marker that carries the last-error code, so that tables of cases can compare
 * plain strings. Where a result depends on the default locale or on the present moment, the test
 * first puts an override in place: environment variables, a test locale or a test clock. The
 * environment is state of the whole process, so an override must live as long as the calls it is
 * meant to affect and be undone before the next one starts.
 */
#include "platform/base/Locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "platform/base/Clock.h"
#include "platform/base/HResult.h"
#include "platform/base/Utf.h"

namespace {

// Sets or clears the locale variables for one test and puts them back afterwards.
class ScopedLocaleEnvironment {
 public:
  // All four variables are saved, and one that the list leaves out, or gives as null, is unset. A
  // test therefore sees its own settings alone: {{"LANG", "C"}} also clears LC_ALL, LC_TIME and
  // LC_NUMERIC, whatever the host had in them.
  ScopedLocaleEnvironment(std::initializer_list<std::pair<std::string, const char*>> list) {
    const std::map<std::string, const char*> values(list.begin(), list.end());
    for (const char* name : {"LC_ALL", "LC_TIME", "LC_NUMERIC", "LANG"}) {
      const char* old = std::getenv(name);
      // The text is copied because setenv and unsetenv may invalidate the pointer from getenv.
      // nullopt records "was not set", which the destructor must tell from an empty value.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      auto it = values.find(name);
      if (it != values.end() && it->second != nullptr) setenv(name, it->second, 1);
      else unsetenv(name);
    }
  }
  // A copy would restore the same variables a second time, possibly over the settings of a later
  // scope.
  ScopedLocaleEnvironment(const ScopedLocaleEnvironment&) = delete;
  ~ScopedLocaleEnvironment() {
    for (auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// A failure becomes text with its code, so a wrong result shows the reason right in the
// comparison.
std::string Info(LCID lcid, LCTYPE type) {
  char16_t buffer[128];
  const int n = GetLocaleInfo(lcid, type, buffer, 128);
  if (n == 0) return "<error " + std::to_string(GetLastError()) + ">";
  // The count includes the terminating NUL: "Monday" has length 6 and must return 7.
  EXPECT_EQ((size_t)n, std::char_traits<char16_t>::length(buffer) + 1);
  return platform::Utf16ToUtf8(buffer);
}

// A null st asks for today and a null picture for the locale's own format, picked by the flags;
// both go through unchanged. The tests match the failure text literally, as in "<error 87>".
std::string DateText(LCID lcid, DWORD flags, const SYSTEMTIME* st, const char16_t* picture) {
  char16_t buffer[128];
  const int n = GetDateFormat(lcid, flags, st, picture, buffer, 128);
  if (n == 0) return "<error " + std::to_string(GetLastError()) + ">";
  return platform::Utf16ToUtf8(buffer);
}

// Fails with the same text as DateText, so date and time errors are compared alike.
std::string TimeText(LCID lcid, DWORD flags, const SYSTEMTIME* st, const char16_t* picture) {
  char16_t buffer[128];
  const int n = GetTimeFormat(lcid, flags, st, picture, buffer, 128);
  if (n == 0) return "<error " + std::to_string(GetLastError()) + ">";
  return platform::Utf16ToUtf8(buffer);
}

// The fields run year, month, day of week, day, hour, minute, second, millisecond. The 3 is
// therefore the weekday, counted from Sunday as 0, and 22 is the day.
const SYSTEMTIME kEvening{2010, 12, 3, 22, 18, 5, 9, 0};  // Wednesday 2010-12-22 18:05:09

}  // namespace

// Numeric items are expected as text here too, such as "0409" for the language; NumbersOnRequest
// covers their binary form.
TEST(Locale, ValuesOfTheBuiltInLocales) {
  struct Case {
    LCTYPE type;
    const char* enUs;
    const char* deDe;
  } cases[] = {
      {LOCALE_SDAYNAME1, "Monday", "Montag"},
      {LOCALE_SDAYNAME7, "Sunday", "Sonntag"},
      {LOCALE_SABBREVDAYNAME1, "Mon", "Mo"},
      {LOCALE_SABBREVDAYNAME6, "Sat", "Sa"},
      {LOCALE_SMONTHNAME1, "January", "Januar"},
      {LOCALE_SMONTHNAME3, "March", "M\u00E4rz"},
      {LOCALE_SMONTHNAME12, "December", "Dezember"},
      {LOCALE_SABBREVMONTHNAME10, "Oct", "Okt"},
      {LOCALE_IFIRSTDAYOFWEEK, "6", "0"},  // Sunday / Monday, 0 = Monday
      {LOCALE_SDECIMAL, ".", ","},
      {LOCALE_STHOUSAND, ",", "."},
      {LOCALE_SLIST, ",", ";"},
      {LOCALE_SDATE, "/", "."},
      {LOCALE_STIME, ":", ":"},
      {LOCALE_SSHORTDATE, "M/d/yyyy", "dd.MM.yyyy"},
      {LOCALE_SLONGDATE, "dddd, MMMM dd, yyyy", "dddd, d. MMMM yyyy"},
      {LOCALE_STIMEFORMAT, "h:mm:ss tt", "HH:mm:ss"},
      {LOCALE_S1159, "AM", ""},
      {LOCALE_S2359, "PM", ""},
      {LOCALE_ILANGUAGE, "0409", "0407"},
      {LOCALE_SABBREVLANGNAME, "ENU", "DEU"},
      {LOCALE_SNAME, "en-US", "de-DE"},
      {LOCALE_IDATE, "0", "1"},
      {LOCALE_ITIME, "0", "1"},
  };
  for (const Case& c : cases) {
    // The item is streamed in hex so that a failing row can be found by its constant.
    EXPECT_EQ(Info(LCID_EN_US, c.type), c.enUs) << std::hex << c.type;
    EXPECT_EQ(Info(LCID_DE_DE, c.type), c.deDe) << std::hex << c.type;
    // The flag has to be accepted together with an item and must not change the answer.
    EXPECT_EQ(Info(LCID_DE_DE, c.type | LOCALE_NOUSEROVERRIDE), c.deDe) << std::hex << c.type;
  }
  // Cyrillic text takes the conversion in Info beyond the Latin letters of the table.
  EXPECT_EQ(Info(LCID_RU_RU, LOCALE_SDAYNAME1), "\u043F\u043E\u043D\u0435\u0434\u0435\u043B\u044C\u043D\u0438\u043A");
  EXPECT_EQ(Info(LCID_RU_RU, LOCALE_SDECIMAL), ",");
  EXPECT_EQ(Info(LCID_RU_RU, LOCALE_IFIRSTDAYOFWEEK), "0");
}

// User and system default are set to different locales, so a mix-up of the two shows: the comma is
// German, the point English. LOCALE_NEUTRAL must follow the user's locale.
TEST(Locale, DefaultLocalesFollowTheTestLocale) {
  platform::ScopedTestLocale locale(LCID_DE_DE, LCID_EN_US);
  EXPECT_EQ(GetUserDefaultLCID(), LCID_DE_DE);
  EXPECT_EQ(GetSystemDefaultLCID(), LCID_EN_US);
  EXPECT_EQ(GetUserDefaultLangID(), LCID_DE_DE);
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), ",");
  EXPECT_EQ(Info(LOCALE_SYSTEM_DEFAULT, LOCALE_SDECIMAL), ".");
  EXPECT_EQ(Info(LOCALE_NEUTRAL, LOCALE_SDAYNAME2), "Dienstag");
  // A refused locale leaves the one in force untouched, which the next line checks.
  EXPECT_FALSE(platform::SetTestLocale(0x0411));
  EXPECT_EQ(GetUserDefaultLCID(), LCID_DE_DE);
}

// Follows the usual two calls: a null buffer with size 0 asks for the size, then a buffer of that
// size takes the text. Sizes count char16_t with the NUL, so "Wednesday" needs 10 and a buffer of
// 9 fails.
TEST(Locale, SizeNegotiation) {
  char16_t buffer[16];
  EXPECT_EQ(GetLocaleInfo(LCID_EN_US, LOCALE_SDAYNAME3, nullptr, 0), 10);  // "Wednesday" + NUL
  EXPECT_EQ(GetLocaleInfo(LCID_EN_US, LOCALE_SDAYNAME3, buffer, 10), 10);
  EXPECT_EQ(std::u16string(buffer), u"Wednesday");
  // Cleared so that the code read below must come from this call.
  SetLastError(0);
  EXPECT_EQ(GetLocaleInfo(LCID_EN_US, LOCALE_SDAYNAME3, buffer, 9), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The decimal separator fits a buffer of two.
  EXPECT_EQ(GetLocaleInfo(LCID_DE_DE, LOCALE_SDECIMAL, buffer, 2), 2);
  EXPECT_EQ(buffer[0], u',');
  EXPECT_EQ(buffer[1], 0);
  EXPECT_EQ(GetLocaleInfo(LCID_DE_DE, LOCALE_S1159, buffer, 1), 1);  // empty text: just the NUL
  // Null goes only with size 0; a null buffer said to hold five is a bad parameter, not a size
  // query.
  EXPECT_EQ(GetLocaleInfo(LCID_EN_US, LOCALE_SDAYNAME3, nullptr, 5), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// With LOCALE_RETURN_NUMBER the buffer receives a binary DWORD. Its size still counts char16_t, so
// the four bytes are passed, and reported back, as 2.
TEST(Locale, NumbersOnRequest) {
  // Starts at a value no call here returns, so that the 0 expected for German proves that
  // something was written.
  DWORD value = 99;
  EXPECT_EQ(GetLocaleInfo(LCID_DE_DE, LOCALE_IFIRSTDAYOFWEEK | LOCALE_RETURN_NUMBER, (LPTSTR)&value, 2), 2);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(GetLocaleInfo(LCID_EN_US, LOCALE_IFIRSTDAYOFWEEK | LOCALE_RETURN_NUMBER, (LPTSTR)&value, 2), 2);
  EXPECT_EQ(value, 6u);
  // The item's digits are hexadecimal: "0407" must become 0x0407, which is 1031, and not 407.
  EXPECT_EQ(GetLocaleInfo(LCID_DE_DE, LOCALE_ILANGUAGE | LOCALE_RETURN_NUMBER, (LPTSTR)&value, 2), 2);
  EXPECT_EQ(value, 0x0407u);
  SetLastError(0);
  // A separator has no numeric form, so asking for one is an error of the flags.
  EXPECT_EQ(GetLocaleInfo(LCID_DE_DE, LOCALE_SDECIMAL | LOCALE_RETURN_NUMBER, (LPTSTR)&value, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

TEST(Locale, UnknownLocalesAndItemsFail) {
  // Pins the environment so that the outcome does not hang on the locale of the host.
  ScopedLocaleEnvironment env({{"LANG", "C"}});
  char16_t buffer[16];
  SetLastError(0);
  EXPECT_EQ(GetLocaleInfo(0x0411, LOCALE_SDECIMAL, buffer, 16), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // An unknown item counts as a bad flag, while an unknown locale is a bad parameter.
  EXPECT_EQ(GetLocaleInfo(LCID_EN_US, 0x7777, buffer, 16), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  EXPECT_EQ(GetDateFormat(0x0411, 0, &kEvening, nullptr, buffer, 16), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The braces matter: each environment is restored before the next one is built, so no block
// inherits from another.
TEST(Locale, HostLocaleComesFromTheEnvironment) {
  {
    ScopedLocaleEnvironment env{};
    EXPECT_EQ(GetUserDefaultLCID(), LCID_EN_US);  // nothing set: English
  }
  {
    ScopedLocaleEnvironment env({{"LANG", "C.UTF-8"}});
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1), "Monday");
  }
  {
    // LANG alone is enough to move both the user and the system default.
    ScopedLocaleEnvironment env({{"LANG", "de_DE.UTF-8"}});
    EXPECT_EQ(GetUserDefaultLCID(), LCID_DE_DE);
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), ",");
    EXPECT_EQ(Info(LOCALE_SYSTEM_DEFAULT, LOCALE_SDAYNAME1), "Montag");
  }
  {
    // Names and dates from LC_TIME, separators from LC_NUMERIC; LC_ALL beats both.
    ScopedLocaleEnvironment env({{"LANG", "en_US.UTF-8"}, {"LC_TIME", "de_DE.UTF-8"}, {"LC_NUMERIC", "en_US.UTF-8"}});
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1), "Montag");
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), ".");
  }
  {
    ScopedLocaleEnvironment env({{"LC_ALL", "ru_RU.UTF-8"}, {"LC_TIME", "de_DE.UTF-8"}});
    EXPECT_EQ(GetUserDefaultLCID(), LCID_RU_RU);
  }
  {
    // A locale neither built in nor installed reads as English.
    ScopedLocaleEnvironment env({{"LANG", "xx_YY.UTF-8"}});
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1), "Monday");
  }
  {
    // The test locale wins over the host.
    ScopedLocaleEnvironment env({{"LANG", "de_DE.UTF-8"}});
    // The German environment alone would give a comma, as an earlier block shows, so the point can
    // only come from the test locale.
    platform::ScopedTestLocale locale(LCID_EN_US);
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), ".");
  }
}

// Flags of 0 without a picture mean the short date. With a picture, the locale supplies just the
// names. Text in single quotes is literal, and two quotes in a row stand for one, both inside a
// quoted part ("it's") and outside ("2010'03").
TEST(Locale, DateFormats) {
  // Monday, 1 March: a one-digit day and month tell d from dd and M from MM.
  const SYSTEMTIME march{2010, 3, 1, 1, 0, 0, 0, 0};
  struct Case {
    LCID lcid;
    DWORD flags;
    const SYSTEMTIME* date;
    const char16_t* picture;
    const char* expected;
  } cases[] = {
      {LCID_EN_US, DATE_SHORTDATE, &kEvening, nullptr, "12/22/2010"},
      {LCID_EN_US, 0, &march, nullptr, "3/1/2010"},
      {LCID_EN_US, DATE_LONGDATE, &kEvening, nullptr, "Wednesday, December 22, 2010"},
      {LCID_EN_US, DATE_YEARMONTH, &kEvening, nullptr, "December 2010"},
      {LCID_DE_DE, DATE_SHORTDATE, &march, nullptr, "01.03.2010"},
      {LCID_DE_DE, DATE_LONGDATE, &march, nullptr, "Montag, 1. M\u00E4rz 2010"},
      {LCID_RU_RU, DATE_LONGDATE, &kEvening, nullptr,
       "22 \u0434\u0435\u043A\u0430\u0431\u0440\u044F 2010 \u0433."},  // month inflected after the day
      {LCID_RU_RU, DATE_YEARMONTH, &kEvening, nullptr, "\u0434\u0435\u043A\u0430\u0431\u0440\u044C 2010"},
      {LCID_EN_US, 0, &kEvening, u"dddd, MMMM dd yyyy", "Wednesday, December 22 2010"},
      {LCID_EN_US, 0, &march, u"ddd d MMM yy", "Mon 1 Mar 10"},
      {LCID_EN_US, 0, &march, u"d/M/y", "1/3/10"},
      {LCID_EN_US, 0, &march, u"'Day' d 'of' MMMM", "Day 1 of March"},
      {LCID_EN_US, 0, &march, u"yyyy''MM", "2010'03"},
      {LCID_EN_US, 0, &march, u"'it''s' d", "it's 1"},
      {LCID_DE_DE, LOCALE_NOUSEROVERRIDE, &kEvening, u"dddd", "Mittwoch"},
  };
  for (const Case& c : cases) EXPECT_EQ(DateText(c.lcid, c.flags, c.date, c.picture), c.expected) << c.expected;
}

TEST(Locale, DateFormatErrorsAndToday) {
  // 30 February: each field is within its own range, but the date does not exist.
  const SYSTEMTIME impossible{2010, 2, 0, 30, 0, 0, 0, 0};
  EXPECT_EQ(DateText(LCID_EN_US, 0, &impossible, nullptr), "<error 87>");
  // A picture and a format flag exclude each other, and so do two format flags. 1004 is
  // ERROR_INVALID_FLAGS, and the 87 above is ERROR_INVALID_PARAMETER.
  EXPECT_EQ(DateText(LCID_EN_US, DATE_SHORTDATE, &kEvening, u"d"), "<error 1004>");
  EXPECT_EQ(DateText(LCID_EN_US, DATE_SHORTDATE | DATE_LONGDATE, &kEvening, nullptr), "<error 1004>");
  // Null stands for the current time, so the clock is fixed for the two calls below.
  platform::ScopedTestClock clock(SYSTEMTIME{2011, 5, 0, 4, 9, 0, 0, 0});
  EXPECT_EQ(DateText(LCID_EN_US, 0, nullptr, nullptr), "5/4/2011");
  EXPECT_EQ(TimeText(LCID_EN_US, 0, nullptr, nullptr), "9:00:00 AM");
  // "Wednesday, December 22, 2010" has 28 characters, and the NUL makes 29.
  EXPECT_EQ(GetDateFormat(LCID_EN_US, DATE_LONGDATE, &kEvening, nullptr, nullptr, 0), 29);
  char16_t small[5];
  SetLastError(0);
  EXPECT_EQ(GetDateFormat(LCID_EN_US, DATE_LONGDATE, &kEvening, nullptr, small, 5), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(Locale, TimeFormats) {
  // A one-digit hour tells the padded German "09:05:00" from the Russian "9:05:00". Midnight and
  // noon are the hours that twelve-hour notation writes as 12, with AM and PM.
  const SYSTEMTIME morning{2010, 12, 3, 22, 9, 5, 0, 0};
  const SYSTEMTIME midnight{2010, 12, 3, 22, 0, 0, 0, 0};
  const SYSTEMTIME noon{2010, 12, 3, 22, 12, 0, 0, 0};
  // The flags also act on an explicit picture: TIME_NOSECONDS cuts "H:mm:ss" to 18:05, taking the
  // separator along. TIME_NOTIMEMARKER drops the PM but keeps the hour at 6, while
  // TIME_FORCE24HOURFORMAT changes the hour to 18 and drops the marker as well.
  struct Case {
    LCID lcid;
    DWORD flags;
    const SYSTEMTIME* time;
    const char16_t* picture;
    const char* expected;
  } cases[] = {
      {LCID_EN_US, 0, &kEvening, nullptr, "6:05:09 PM"},
      {LCID_EN_US, TIME_NOSECONDS, &kEvening, nullptr, "6:05 PM"},
      {LCID_EN_US, TIME_NOTIMEMARKER, &kEvening, nullptr, "6:05:09"},
      {LCID_EN_US, TIME_FORCE24HOURFORMAT, &kEvening, nullptr, "18:05:09"},
      {LCID_EN_US, TIME_NOMINUTESORSECONDS, &kEvening, nullptr, "6 PM"},
      {LCID_EN_US, 0, &midnight, nullptr, "12:00:00 AM"},
      {LCID_EN_US, 0, &noon, nullptr, "12:00:00 PM"},
      {LCID_EN_US, 0, &morning, u"hh:mm:ss tt", "09:05:00 AM"},
      {LCID_EN_US, 0, &kEvening, u"HH:mm t", "18:05 P"},
      {LCID_EN_US, TIME_NOSECONDS, &kEvening, u"H:mm:ss", "18:05"},
      {LCID_EN_US, 0, &kEvening, u"h 'o''clock'", "6 o'clock"},
      {LCID_DE_DE, 0, &kEvening, nullptr, "18:05:09"},
      {LCID_DE_DE, 0, &morning, nullptr, "09:05:00"},
      {LCID_DE_DE, TIME_NOSECONDS, &morning, nullptr, "09:05"},
      {LCID_RU_RU, 0, &morning, nullptr, "9:05:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(TimeText(c.lcid, c.flags, c.time, c.picture), c.expected) << c.expected;
  // Hours end at 23, so 24 is refused and does not roll over to the next day.
  const SYSTEMTIME bad{2010, 12, 3, 22, 24, 0, 0, 0};
  EXPECT_EQ(TimeText(LCID_EN_US, 0, &bad, nullptr), "<error 87>");
  // An unrecognised flag is an error and is not ignored.
  EXPECT_EQ(TimeText(LCID_EN_US, 0x100, &kEvening, nullptr), "<error 1004>");
}
