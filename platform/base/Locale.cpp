/*
 * Answers Win32-style locale queries and writes dates and times as text, for built-in locales and
 * for the one the host's environment selects. A query turns its LCID into a LocaleData through
 * Resolve, then returns an item of it or uses one as a picture, which SplitPicture cuts up and
 * RenderDate or RenderTime fills in. Default LCIDs mean the test locale when one is set, otherwise
 * HostLocale, which reads the C library and caches the result under a mutex. A finished LocaleData
 * is neither changed nor removed, so references to it outlive the lock.
 */
#include "platform/base/Locale.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/HResult.h"
#include "platform/base/NumberText.h"
#include "platform/base/ProcessHook.h"
#include "platform/base/Utf.h"

namespace platform {
namespace {

constexpr LCTYPE LOCALE_SYEARMONTH = 0x1006;

// Everything known about one locale. Once built it is only read, which lets threads share it
// without a lock.
struct LocaleData {
  LCID lcid = LCID_EN_US;
  // Keyed by the bare item number, without flag bits. Numeric items are held as text too, such as
  // "1" for LOCALE_ITIME, and GetLocaleInfoW converts them on request.
  std::map<LCTYPE, std::u16string> items;
  // Month names as they read after a day number ("1 января"); empty when the
  // language does not inflect them.
  std::u16string genitiveMonths[12];
};

using Item = std::pair<LCTYPE, const char16_t*>;

// Builds a locale from its item list and name tables. The names are copied into strings, so the
// tables need not outlive the call. Day tables must start on Monday and month tables on January,
// because the index is added straight to the first item number.
LocaleData MakeLocale(LCID lcid, std::initializer_list<Item> items, const char16_t* const days[7],
                      const char16_t* const abbrevDays[7], const char16_t* const months[12],
                      const char16_t* const abbrevMonths[12], const char16_t* const genitive[12] = nullptr) {
  LocaleData d;
  d.lcid = lcid;
  for (const Item& it : items) d.items[it.first] = it.second;
  for (int i = 0; i < 7; ++i) {
    // Relies on the seven day items having consecutive numbers; the month items below need the
    // same.
    d.items[LOCALE_SDAYNAME1 + i] = days[i];
    d.items[LOCALE_SABBREVDAYNAME1 + i] = abbrevDays[i];
  }
  for (int i = 0; i < 12; ++i) {
    d.items[LOCALE_SMONTHNAME1 + i] = months[i];
    d.items[LOCALE_SABBREVMONTHNAME1 + i] = abbrevMonths[i];
    if (genitive != nullptr) d.genitiveMonths[i] = genitive[i];
  }
  return d;
}

// Day names start on Monday, as the locale items number them.
const char16_t* const kEnDays[7] = {u"Monday", u"Tuesday", u"Wednesday", u"Thursday",
                                    u"Friday", u"Saturday", u"Sunday"};
const char16_t* const kEnAbbrevDays[7] = {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"};
const char16_t* const kEnMonths[12] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                       u"July",    u"August",   u"September", u"October", u"November", u"December"};
const char16_t* const kEnAbbrevMonths[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                             u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

// Built on the first call; C++ makes the initialization of a local static thread-safe. It is also
// the base that Invariant and ReadHostLocale copy, so an item dropped here goes missing there
// unless they set it themselves. HostLocale fetches the separator items with at(), which throws
// when one is absent.
const LocaleData& EnUs() {
  static const LocaleData data = MakeLocale(
      LCID_EN_US,
      {{LOCALE_ILANGUAGE, u"0409"},        {LOCALE_SLANGUAGE, u"English (United States)"},
       {LOCALE_SENGLANGUAGE, u"English"},  {LOCALE_SABBREVLANGNAME, u"ENU"},
       {LOCALE_SNATIVELANGNAME, u"English"}, {LOCALE_ICOUNTRY, u"1"},
       {LOCALE_SCOUNTRY, u"United States"}, {LOCALE_SENGCOUNTRY, u"United States"},
       {LOCALE_SNATIVECTRYNAME, u"United States"}, {LOCALE_SABBREVCTRYNAME, u"USA"},
       {LOCALE_SNAME, u"en-US"},           {LOCALE_SLIST, u","},
       {LOCALE_IMEASURE, u"1"},            {LOCALE_SDECIMAL, u"."},
       {LOCALE_STHOUSAND, u","},           {LOCALE_SGROUPING, u"3;0"},
       {LOCALE_IDIGITS, u"2"},             {LOCALE_ILZERO, u"1"},
       {LOCALE_INEGNUMBER, u"1"},          {LOCALE_SNATIVEDIGITS, u"0123456789"},
       {LOCALE_SCURRENCY, u"$"},           {LOCALE_SPOSITIVESIGN, u""},
       {LOCALE_SNEGATIVESIGN, u"-"},       {LOCALE_SDATE, u"/"},
       {LOCALE_STIME, u":"},               {LOCALE_SSHORTDATE, u"M/d/yyyy"},
       {LOCALE_SLONGDATE, u"dddd, MMMM dd, yyyy"}, {LOCALE_SYEARMONTH, u"MMMM yyyy"},
       {LOCALE_STIMEFORMAT, u"h:mm:ss tt"}, {LOCALE_IDATE, u"0"},
       {LOCALE_ILDATE, u"0"},              {LOCALE_ITIME, u"0"},
       {LOCALE_ITIMEMARKPOSN, u"0"},       {LOCALE_ICENTURY, u"1"},
       {LOCALE_ITLZERO, u"0"},             {LOCALE_IDAYLZERO, u"0"},
       {LOCALE_IMONLZERO, u"0"},           {LOCALE_S1159, u"AM"},
       {LOCALE_S2359, u"PM"},              {LOCALE_IFIRSTDAYOFWEEK, u"6"},
       {LOCALE_IFIRSTWEEKOFYEAR, u"0"},    {LOCALE_IDEFAULTANSICODEPAGE, u"1252"}},
      kEnDays, kEnAbbrevDays, kEnMonths, kEnAbbrevMonths);
  return data;
}

// The locale-independent one: English names, fixed pictures.
const LocaleData& Invariant() {
  static const LocaleData data = [] {
    // Starts from a copy of en-US, so each item not replaced below, such as the separators and the
    // AM and PM markers, keeps its en-US value.
    LocaleData d = EnUs();
    d.lcid = LOCALE_INVARIANT;
    d.items[LOCALE_ILANGUAGE] = u"007f";
    d.items[LOCALE_SLANGUAGE] = u"Invariant Language (Invariant Country)";
    d.items[LOCALE_SABBREVLANGNAME] = u"IVL";
    d.items[LOCALE_SCOUNTRY] = u"Invariant Country";
    d.items[LOCALE_SNAME] = u"";
    d.items[LOCALE_SSHORTDATE] = u"MM/dd/yyyy";
    d.items[LOCALE_SLONGDATE] = u"dddd, dd MMMM yyyy";
    d.items[LOCALE_SYEARMONTH] = u"yyyy MMMM";
    d.items[LOCALE_STIMEFORMAT] = u"HH:mm:ss";
    // 24-hour clock with a leading zero, to agree with the HH of the time picture above.
    d.items[LOCALE_ITIME] = u"1";
    d.items[LOCALE_ITLZERO] = u"1";
    d.items[LOCALE_IFIRSTDAYOFWEEK] = u"6";
    d.items[LOCALE_SCURRENCY] = u"\u00A4";
    return d;
  }();
  return data;
}

// The AM and PM markers are empty, so a caller's picture with "tt" shows nothing in its place. No
// genitive months are passed, so a full month name reads the same with or without a day number.
const LocaleData& DeDe() {
  static const char16_t* const days[7] = {u"Montag",  u"Dienstag", u"Mittwoch", u"Donnerstag",
                                          u"Freitag", u"Samstag",  u"Sonntag"};
  static const char16_t* const abbrevDays[7] = {u"Mo", u"Di", u"Mi", u"Do", u"Fr", u"Sa", u"So"};
  static const char16_t* const months[12] = {u"Januar", u"Februar", u"M\u00E4rz",  u"April",   u"Mai",      u"Juni",
                                             u"Juli",   u"August",  u"September", u"Oktober", u"November", u"Dezember"};
  static const char16_t* const abbrevMonths[12] = {u"Jan", u"Feb", u"M\u00E4r", u"Apr", u"Mai", u"Jun",
                                                   u"Jul", u"Aug", u"Sep",      u"Okt", u"Nov", u"Dez"};
  static const LocaleData data = MakeLocale(
      LCID_DE_DE,
      {{LOCALE_ILANGUAGE, u"0407"},        {LOCALE_SLANGUAGE, u"German (Germany)"},
       {LOCALE_SENGLANGUAGE, u"German"},   {LOCALE_SABBREVLANGNAME, u"DEU"},
       {LOCALE_SNATIVELANGNAME, u"Deutsch"}, {LOCALE_ICOUNTRY, u"49"},
       {LOCALE_SCOUNTRY, u"Germany"},      {LOCALE_SENGCOUNTRY, u"Germany"},
       {LOCALE_SNATIVECTRYNAME, u"Deutschland"}, {LOCALE_SABBREVCTRYNAME, u"DEU"},
       {LOCALE_SNAME, u"de-DE"},           {LOCALE_SLIST, u";"},
       {LOCALE_IMEASURE, u"0"},            {LOCALE_SDECIMAL, u","},
       {LOCALE_STHOUSAND, u"."},           {LOCALE_SGROUPING, u"3;0"},
       {LOCALE_IDIGITS, u"2"},             {LOCALE_ILZERO, u"1"},
       {LOCALE_INEGNUMBER, u"1"},          {LOCALE_SNATIVEDIGITS, u"0123456789"},
       {LOCALE_SCURRENCY, u"\u20AC"},      {LOCALE_SPOSITIVESIGN, u""},
       {LOCALE_SNEGATIVESIGN, u"-"},       {LOCALE_SDATE, u"."},
       {LOCALE_STIME, u":"},               {LOCALE_SSHORTDATE, u"dd.MM.yyyy"},
       {LOCALE_SLONGDATE, u"dddd, d. MMMM yyyy"}, {LOCALE_SYEARMONTH, u"MMMM yyyy"},
       {LOCALE_STIMEFORMAT, u"HH:mm:ss"},  {LOCALE_IDATE, u"1"},
       {LOCALE_ILDATE, u"1"},              {LOCALE_ITIME, u"1"},
       {LOCALE_ITIMEMARKPOSN, u"0"},       {LOCALE_ICENTURY, u"1"},
       {LOCALE_ITLZERO, u"1"},             {LOCALE_IDAYLZERO, u"1"},
       {LOCALE_IMONLZERO, u"1"},           {LOCALE_S1159, u""},
       {LOCALE_S2359, u""},                {LOCALE_IFIRSTDAYOFWEEK, u"0"},
       {LOCALE_IFIRSTWEEKOFYEAR, u"2"},    {LOCALE_IDEFAULTANSICODEPAGE, u"1252"}},
      days, abbrevDays, months, abbrevMonths);
  return data;
}

// The one built-in locale with genitive months. Its long date picture has a day number and gives
// "1 января 2024 г.", while the year-month picture has none and gives "январь 2024". The quotes in
// the long date mark its ending as literal text.
const LocaleData& RuRu() {
  static const char16_t* const days[7] = {
      u"\u043F\u043E\u043D\u0435\u0434\u0435\u043B\u044C\u043D\u0438\u043A",  // понедельник
      u"\u0432\u0442\u043E\u0440\u043D\u0438\u043A",                          // вторник
      u"\u0441\u0440\u0435\u0434\u0430",                                      // среда
      u"\u0447\u0435\u0442\u0432\u0435\u0440\u0433",                          // четверг
      u"\u043F\u044F\u0442\u043D\u0438\u0446\u0430",                          // пятница
      u"\u0441\u0443\u0431\u0431\u043E\u0442\u0430",                          // суббота
      u"\u0432\u043E\u0441\u043A\u0440\u0435\u0441\u0435\u043D\u044C\u0435",  // воскресенье
  };
  static const char16_t* const abbrevDays[7] = {u"\u041F\u043D", u"\u0412\u0442", u"\u0421\u0440", u"\u0427\u0442",
                                                u"\u041F\u0442", u"\u0421\u0431", u"\u0412\u0441"};
  static const char16_t* const months[12] = {
      u"\u044F\u043D\u0432\u0430\u0440\u044C",              // январь
      u"\u0444\u0435\u0432\u0440\u0430\u043B\u044C",        // февраль
      u"\u043C\u0430\u0440\u0442",                          // март
      u"\u0430\u043F\u0440\u0435\u043B\u044C",              // апрель
      u"\u043C\u0430\u0439",                                // май
      u"\u0438\u044E\u043D\u044C",                          // июнь
      u"\u0438\u044E\u043B\u044C",                          // июль
      u"\u0430\u0432\u0433\u0443\u0441\u0442",              // август
      u"\u0441\u0435\u043D\u0442\u044F\u0431\u0440\u044C",  // сентябрь
      u"\u043E\u043A\u0442\u044F\u0431\u0440\u044C",        // октябрь
      u"\u043D\u043E\u044F\u0431\u0440\u044C",              // ноябрь
      u"\u0434\u0435\u043A\u0430\u0431\u0440\u044C",        // декабрь
  };
  static const char16_t* const genitive[12] = {
      u"\u044F\u043D\u0432\u0430\u0440\u044F",              // января
      u"\u0444\u0435\u0432\u0440\u0430\u043B\u044F",        // февраля
      u"\u043C\u0430\u0440\u0442\u0430",                    // марта
      u"\u0430\u043F\u0440\u0435\u043B\u044F",              // апреля
      u"\u043C\u0430\u044F",                                // мая
      u"\u0438\u044E\u043D\u044F",                          // июня
      u"\u0438\u044E\u043B\u044F",                          // июля
      u"\u0430\u0432\u0433\u0443\u0441\u0442\u0430",        // августа
      u"\u0441\u0435\u043D\u0442\u044F\u0431\u0440\u044F",  // сентября
      u"\u043E\u043A\u0442\u044F\u0431\u0440\u044F",        // октября
      u"\u043D\u043E\u044F\u0431\u0440\u044F",              // ноября
      u"\u0434\u0435\u043A\u0430\u0431\u0440\u044F",        // декабря
  };
  static const char16_t* const abbrevMonths[12] = {
      u"\u044F\u043D\u0432", u"\u0444\u0435\u0432", u"\u043C\u0430\u0440", u"\u0430\u043F\u0440",
      u"\u043C\u0430\u0439", u"\u0438\u044E\u043D", u"\u0438\u044E\u043B", u"\u0430\u0432\u0433",
      u"\u0441\u0435\u043D", u"\u043E\u043A\u0442", u"\u043D\u043E\u044F", u"\u0434\u0435\u043A"};
  static const LocaleData data = MakeLocale(
      LCID_RU_RU,
      {{LOCALE_ILANGUAGE, u"0419"},        {LOCALE_SLANGUAGE, u"Russian (Russia)"},
       {LOCALE_SENGLANGUAGE, u"Russian"},  {LOCALE_SABBREVLANGNAME, u"RUS"},
       {LOCALE_SNATIVELANGNAME, u"\u0440\u0443\u0441\u0441\u043A\u0438\u0439"}, {LOCALE_ICOUNTRY, u"7"},
       {LOCALE_SCOUNTRY, u"Russia"},       {LOCALE_SENGCOUNTRY, u"Russia"},
       {LOCALE_SNATIVECTRYNAME, u"\u0420\u043E\u0441\u0441\u0438\u044F"}, {LOCALE_SABBREVCTRYNAME, u"RUS"},
       {LOCALE_SNAME, u"ru-RU"},           {LOCALE_SLIST, u";"},
       {LOCALE_IMEASURE, u"0"},            {LOCALE_SDECIMAL, u","},
       {LOCALE_STHOUSAND, u"\u00A0"},      {LOCALE_SGROUPING, u"3;0"},
       {LOCALE_IDIGITS, u"2"},             {LOCALE_ILZERO, u"1"},
       {LOCALE_INEGNUMBER, u"1"},          {LOCALE_SNATIVEDIGITS, u"0123456789"},
       {LOCALE_SCURRENCY, u"\u20BD"},      {LOCALE_SPOSITIVESIGN, u""},
       {LOCALE_SNEGATIVESIGN, u"-"},       {LOCALE_SDATE, u"."},
       {LOCALE_STIME, u":"},               {LOCALE_SSHORTDATE, u"dd.MM.yyyy"},
       {LOCALE_SLONGDATE, u"d MMMM yyyy '\u0433.'"}, {LOCALE_SYEARMONTH, u"MMMM yyyy"},
       {LOCALE_STIMEFORMAT, u"H:mm:ss"},   {LOCALE_IDATE, u"1"},
       {LOCALE_ILDATE, u"1"},              {LOCALE_ITIME, u"1"},
       {LOCALE_ITIMEMARKPOSN, u"0"},       {LOCALE_ICENTURY, u"1"},
       {LOCALE_ITLZERO, u"0"},             {LOCALE_IDAYLZERO, u"1"},
       {LOCALE_IMONLZERO, u"1"},           {LOCALE_S1159, u""},
       {LOCALE_S2359, u""},                {LOCALE_IFIRSTDAYOFWEEK, u"0"},
       {LOCALE_IFIRSTWEEKOFYEAR, u"2"},    {LOCALE_IDEFAULTANSICODEPAGE, u"1251"}},
      days, abbrevDays, months, abbrevMonths, genitive);
  return data;
}

// Looks at the language part only, so sort-order bits in the LCID make no difference. Null means
// the language is not built in; Resolve then tries the host's locale, and SetTestLocale refuses
// it.
const LocaleData* BuiltIn(LCID lcid) {
  switch (LANGIDFROMLCID(lcid)) {
    case LCID_EN_US: return &EnUs();
    case LCID_DE_DE: return &DeDe();
    case LCID_RU_RU: return &RuRu();
    case LOCALE_INVARIANT: return &Invariant();
    default: return nullptr;
  }
}

// ---- The host's locale ----

std::u16string FromUtf8(const char* s) { return Utf8ToUtf16(s == nullptr ? "" : s); }

// A C-library date or time format ("%d.%m.%Y") as the platform's picture ("dd.MM.yyyy").
std::u16string PictureFromStrftime(const std::u16string& f) {
  // `literal` gathers plain text until the next field is written, so text on both sides of a
  // dropped field ends up in one run.
  std::u16string out, literal;
  // Text with a Latin letter in it must be quoted, or the letters would be read as picture fields:
  // "%d de %B" becomes "dd' de 'MMMM". Pure punctuation and blanks go in bare.
  auto flush = [&] {
    if (literal.empty()) return;
    bool letters = false;
    for (char16_t c : literal) letters |= (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'\'';
    out += letters ? u"'" + literal + u"'" : literal;
    literal.clear();
  };
  for (size_t i = 0; i < f.size(); ++i) {
    // A lone % at the very end has no conversion letter after it and is kept as text.
    if (f[i] != u'%' || i + 1 == f.size()) {
      literal += f[i];
      continue;
    }
    // Steps over modifiers and padding flags to reach the conversion letter, so "%-d" and "%Od"
    // are both read as "%d". The bound in the loop keeps it inside the string.
    char16_t c = f[++i];
    while ((c == u'E' || c == u'O' || c == u'-' || c == u'_' || c == u'0' || c == u'^') && i + 1 < f.size()) c = f[++i];
    const char16_t* rep = nullptr;
    switch (c) {
      case u'd': rep = u"dd"; break;
      case u'e': rep = u"d"; break;
      case u'm': rep = u"MM"; break;
      case u'Y': rep = u"yyyy"; break;
      case u'y': rep = u"yy"; break;
      case u'b': case u'h': rep = u"MMM"; break;
      case u'B': rep = u"MMMM"; break;
      case u'a': rep = u"ddd"; break;
      case u'A': rep = u"dddd"; break;
      case u'H': rep = u"HH"; break;
      case u'k': rep = u"H"; break;
      case u'I': rep = u"hh"; break;
      case u'l': rep = u"h"; break;
      case u'M': rep = u"mm"; break;
      case u'S': rep = u"ss"; break;
      case u'p': case u'P': rep = u"tt"; break;
      case u'T': rep = u"HH:mm:ss"; break;
      case u'R': rep = u"HH:mm"; break;
      case u'r': rep = u"hh:mm:ss tt"; break;
      case u'D': rep = u"MM/dd/yy"; break;
      case u'F': rep = u"yyyy-MM-dd"; break;
      case u'n': case u't': literal += u' '; break;
      case u'%': literal += u'%'; break;
      default: break;  // time zones and the like have no picture letter
    }
    // Pending text goes out before the field it precedes. A conversion without a picture leaves
    // `rep` null and adds nothing.
    if (rep != nullptr) {
      flush();
      out += rep;
    }
  }
  // Writes the text after the last field. For "%H:%M:%S %Z" that is the blank before the dropped
  // zone, which the trimming below removes, leaving "HH:mm:ss".
  flush();
  // Trim blanks that a dropped field left at either end.
  while (!out.empty() && out.back() == u' ') out.pop_back();
  while (!out.empty() && out.front() == u' ') out.erase(0, 1);
  return out;
}

// The first separator character of a picture, or the fallback.
std::u16string FirstSeparator(const std::u16string& picture, const char16_t* fallback) {
  // Letters, blanks and quotes are passed over: "dd.MM.yyyy" gives ".", while "d MMMM yyyy" has no
  // separator and gives the fallback.
  for (char16_t c : picture) {
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (!letter && c != u' ' && c != u'\'') return std::u16string(1, c);
  }
  return fallback;
}

// Ties a C library locale name to its LCID and three-letter language code.
struct KnownLocale {
  const char* name;
  LCID lcid;
  const char16_t* abbrev;
};
// Names must have the form BaseName returns, with no charset or modifier, because they are
// compared whole. The languages with built-in data are absent, since LocaleForName answers for
// them before the host is read.
const KnownLocale kKnownLocales[] = {
    {"en_GB", 0x0809, u"ENG"}, {"en_CA", 0x1009, u"ENC"}, {"en_AU", 0x0C09, u"ENA"}, {"en_IE", 0x1809, u"ENI"},
    {"de_AT", 0x0C07, u"DEA"}, {"de_CH", 0x0807, u"DES"}, {"fr_FR", 0x040C, u"FRA"}, {"fr_CA", 0x0C0C, u"FRC"},
    {"fr_CH", 0x100C, u"FRS"}, {"fr_BE", 0x080C, u"FRB"}, {"es_ES", 0x0C0A, u"ESN"}, {"es_MX", 0x080A, u"ESM"},
    {"it_IT", 0x0410, u"ITA"}, {"nl_NL", 0x0413, u"NLD"}, {"nl_BE", 0x0813, u"NLB"}, {"pl_PL", 0x0415, u"PLK"},
    {"pt_BR", 0x0416, u"PTB"}, {"pt_PT", 0x0816, u"PTG"}, {"sv_SE", 0x041D, u"SVE"}, {"da_DK", 0x0406, u"DAN"},
    {"nb_NO", 0x0414, u"NOR"}, {"fi_FI", 0x040B, u"FIN"}, {"cs_CZ", 0x0405, u"CSY"}, {"sk_SK", 0x041B, u"SKY"},
    {"hu_HU", 0x040E, u"HUN"}, {"uk_UA", 0x0422, u"UKR"}, {"tr_TR", 0x041F, u"TRK"}, {"el_GR", 0x0408, u"ELL"},
    {"ja_JP", 0x0411, u"JPN"}, {"zh_CN", 0x0804, u"CHS"}, {"zh_TW", 0x0404, u"CHT"}, {"ko_KR", 0x0412, u"KOR"},
};

// Reads an installed host locale through the C library; null when it is not
// installed or does not speak UTF-8.
std::unique_ptr<LocaleData> ReadHostLocale(const std::string& base) {
  // Tries two spellings of the charset suffix, as installed locales may be listed under either.
  locale_t loc = newlocale(LC_ALL_MASK, (base + ".UTF-8").c_str(), (locale_t)0);
  if (loc == (locale_t)0) loc = newlocale(LC_ALL_MASK, (base + ".utf8").c_str(), (locale_t)0);
  if (loc == (locale_t)0) return nullptr;
  // The strings below are decoded as UTF-8, so a locale in another charset is refused instead of
  // giving garbled names.
  const char* codeset = nl_langinfo_l(CODESET, loc);
  if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0) {
    freelocale(loc);
    return nullptr;
  }
  // Starts from en-US so that every item has a value; whatever is not overwritten below keeps the
  // en-US text.
  auto d = std::make_unique<LocaleData>(EnUs());
  // Copies each string out at once, because the C library's pointer belongs to `loc`, which is
  // freed at the end.
  auto get = [&](nl_item item) { return FromUtf8(nl_langinfo_l(item, loc)); };
  // A locale missing from the table gets this LCID. Resolve maps it back to the default locale, so
  // an LCID obtained from GetUserDefaultLCID can be passed in again.
  d->lcid = LOCALE_CUSTOM_DEFAULT;
  d->items[LOCALE_SABBREVLANGNAME] = u"";
  for (const KnownLocale& k : kKnownLocales) {
    if (base == k.name) {
      d->lcid = k.lcid;
      d->items[LOCALE_SABBREVLANGNAME] = k.abbrev;
    }
  }
  static const char16_t kHex[] = u"0123456789abcdef";
  std::u16string lang;
  // Four hex digits, highest first: 0x0809 gives "0809". GetLocaleInfoW reads this text back in
  // base 16.
  for (int shift = 12; shift >= 0; shift -= 4) lang += kHex[(d->lcid >> shift) & 0xF];
  d->items[LOCALE_ILANGUAGE] = lang;
  std::u16string name = FromUtf8(base.c_str());
  // The C library writes "fr_FR" where the platform's locale name is "fr-FR".
  for (char16_t& c : name) c = c == u'_' ? u'-' : c;
  d->items[LOCALE_SNAME] = name;
  for (int i = 0; i < 7; ++i) {  // the C library starts the week on Sunday
    // Index 0 takes DAY_2, which is Monday, and index 6 wraps round to DAY_1, which is Sunday.
    d->items[LOCALE_SDAYNAME1 + i] = get(DAY_1 + (i + 1) % 7);
    d->items[LOCALE_SABBREVDAYNAME1 + i] = get(ABDAY_1 + (i + 1) % 7);
  }
  for (int i = 0; i < 12; ++i) {
    d->items[LOCALE_SMONTHNAME1 + i] = get(MON_1 + i);
    d->items[LOCALE_SABBREVMONTHNAME1 + i] = get(ABMON_1 + i);
  }
  d->items[LOCALE_SDECIMAL] = get(RADIXCHAR);
  d->items[LOCALE_STHOUSAND] = get(THOUSEP);
  // The list separator must differ from the decimal sign: with a decimal comma, the list 1,5 and
  // 2,5 is written "1,5;2,5".
  d->items[LOCALE_SLIST] = d->items[LOCALE_SDECIMAL] == u"," ? u";" : u",";
  d->items[LOCALE_S1159] = get(AM_STR);
  d->items[LOCALE_S2359] = get(PM_STR);
  const std::u16string shortDate = PictureFromStrftime(get(D_FMT));
  const std::u16string timeFormat = PictureFromStrftime(get(T_FMT));
  // A format that yields no picture at all leaves the en-US one in place, so the steps below have
  // a picture to examine.
  if (!shortDate.empty()) d->items[LOCALE_SSHORTDATE] = shortDate;
  if (!timeFormat.empty()) d->items[LOCALE_STIMEFORMAT] = timeFormat;
  // The reference stays good while other items are written, since a std::map does not move its
  // elements.
  const std::u16string& sd = d->items[LOCALE_SSHORTDATE];
  const size_t y = sd.find(u'y'), m = sd.find(u'M'), dd = sd.find(u'd');
  // Compares where the first y, M and d stand. In "dd/MM/yyyy" they are at 6, 3 and 0, giving 1;
  // in "yyyy-MM-dd" y comes before M, giving 2; "MM/dd/yyyy" gives 0.
  const int order = y < m ? 2 : (dd < m ? 1 : 0);  // 0 M-D-Y, 1 D-M-Y, 2 Y-M-D
  d->items[LOCALE_IDATE] = d->items[LOCALE_ILDATE] = std::u16string(1, (char16_t)(u'0' + order));
  // The long date is not read from the host; one of three fixed pictures is chosen to match the
  // order of the short date.
  d->items[LOCALE_SLONGDATE] = order == 0 ? u"dddd, MMMM d, yyyy" : order == 1 ? u"dddd, d MMMM yyyy" : u"yyyy MMMM d, dddd";
  // Derived from the final pictures, so the separator items agree with the text those pictures
  // produce; these lines must therefore come after the pictures are set.
  d->items[LOCALE_SDATE] = FirstSeparator(sd, u"/");
  d->items[LOCALE_STIME] = FirstSeparator(d->items[LOCALE_STIMEFORMAT], u":");
  // A capital H anywhere in the time picture means a 24-hour clock.
  d->items[LOCALE_ITIME] = d->items[LOCALE_STIMEFORMAT].find(u'H') != std::u16string::npos ? u"1" : u"0";
  const char* firstWeekday = nl_langinfo_l(_NL_TIME_FIRST_WEEKDAY, loc);
  // The value is read as a small number in the first byte, not as a digit character. One outside 1
  // to 7 is ignored and the en-US first day stays.
  if (firstWeekday != nullptr && firstWeekday[0] >= 1 && firstWeekday[0] <= 7) {
    // 1 = Sunday in the C library; 0 = Monday here.
    d->items[LOCALE_IFIRSTDAYOFWEEK] = std::u16string(1, (char16_t)(u'0' + (firstWeekday[0] + 5) % 7));
  }
  freelocale(loc);
  return d;
}

// "de_DE.UTF-8@euro" -> "de_DE"; "" for the C locale.
std::string BaseName(const std::string& name) {
  // With neither "." nor "@" in the name, find_first_of returns npos and substr keeps all of it.
  std::string base = name.substr(0, name.find_first_of(".@"));
  if (base == "C" || base == "POSIX") return "";
  return base;
}

// Follows the C library's order of precedence: LC_ALL overrides the category, and LANG is the last
// resort. A variable set to the empty string counts as unset.
std::string EnvName(const char* category) {
  for (const char* var : {"LC_ALL", category, "LANG"}) {
    const char* v = std::getenv(var);
    if (v != nullptr && *v != '\0') return v;
  }
  return "";
}

// Guards g_hostCache. HostLocale takes it for the whole lookup, including the first reading of a
// host locale.
std::mutex g_hostMutex;
// Holds two kinds of key: a plain name such as "fr_FR", and "time|number" for a mixed locale. A
// null value records that a name could not be read. Entries are not erased, so the LocaleData they
// own stay at their addresses.
std::map<std::string, std::unique_ptr<LocaleData>> g_hostCache;

// The caller must hold g_hostMutex. This function does not lock it itself, because HostLocale
// calls it with the mutex held and a std::mutex can't be locked twice by one thread.
const LocaleData& LocaleForName(const std::string& base) {
  if (base.empty() || base == "en_US") return EnUs();
  if (base == "de_DE") return DeDe();
  if (base == "ru_RU") return RuRu();
  auto it = g_hostCache.find(base);
  // A failed read is stored as null too, so a locale that is not installed is looked for once and
  // not on every call.
  if (it == g_hostCache.end()) it = g_hostCache.emplace(base, ReadHostLocale(base)).first;
  // A locale that could not be read falls back to en-US, LCID included.
  return it->second ? *it->second : EnUs();
}

// The host's locale: names and dates from $LC_TIME, separators from $LC_NUMERIC.
const LocaleData& HostLocale() {
  // The environment is read on each call, so a changed variable selects another cache entry from
  // then on.
  const std::string timeName = BaseName(EnvName("LC_TIME"));
  const std::string numberName = BaseName(EnvName("LC_NUMERIC"));
  std::lock_guard<std::mutex> lock(g_hostMutex);
  const LocaleData& dates = LocaleForName(timeName);
  // With the same name for both categories there is nothing to mix, and the locale is used
  // directly.
  if (numberName == timeName) return dates;
  // With LC_TIME=de_DE and LC_NUMERIC=fr_FR the key is "de_DE|fr_FR". The order matters: the first
  // name supplies everything but the number items.
  const std::string key = timeName + "|" + numberName;
  auto it = g_hostCache.find(key);
  if (it == g_hostCache.end()) {
    // This may insert into the cache as well, but `dates` stays valid because map elements do not
    // move.
    const LocaleData& numbers = LocaleForName(numberName);
    // The copy keeps the LCID and names of the time locale; only the number items listed below are
    // replaced.
    auto mixed = std::make_unique<LocaleData>(dates);
    for (LCTYPE t : {LOCALE_SDECIMAL, LOCALE_STHOUSAND, LOCALE_SGROUPING, LOCALE_SLIST, LOCALE_SNEGATIVESIGN})
      mixed->items[t] = numbers.items.at(t);
    it = g_hostCache.emplace(key, std::move(mixed)).first;
  }
  return *it->second;
}

// 0 means that no test locale is set. Otherwise it holds a language that SetTestLocale checked, or
// a value put back by RestoreTestLocale.
std::atomic<LCID> g_testUser{0};
std::atomic<LCID> g_testSystem{0};

// Finds the data for an LCID: first the default LCIDs, then the built-in languages, then the
// host's own locale if it has that language. Null means the locale is not supported.
const LocaleData* Resolve(LCID lcid) {
  const LCID lang = LANGIDFROMLCID(lcid);
  if (lang == LOCALE_NEUTRAL || lang == LOCALE_USER_DEFAULT || lang == LOCALE_CUSTOM_DEFAULT) {
    // Loaded once into a local, so a test locale cleared by another thread in between can't turn
    // the chosen value into 0.
    const LCID test = g_testUser.load();
    return test != 0 ? BuiltIn(test) : &HostLocale();
  }
  if (lang == LOCALE_SYSTEM_DEFAULT) {
    const LCID test = g_testSystem.load();
    return test != 0 ? BuiltIn(test) : &HostLocale();
  }
  if (const LocaleData* d = BuiltIn(lcid)) return d;
  const LocaleData& host = HostLocale();
  // This lets a language such as 0x0809 work when the host itself runs in it. Other installed
  // locales are not searched.
  return host.lcid == lang ? &host : nullptr;
}

// For the public calls, which report an unsupported locale through the thread's last error.
const LocaleData* ResolveOrFail(LCID lcid) {
  const LocaleData* d = Resolve(lcid);
  if (d == nullptr) SetLastError(ERROR_INVALID_PARAMETER);
  return d;
}

// Returns a reference to a shared empty string for a missing item, so the result can be bound
// without copying and rendering goes on with no text there.
const std::u16string& ItemOf(const LocaleData& d, LCTYPE type) {
  static const std::u16string kEmpty;
  auto it = d.items.find(type);
  return it == d.items.end() ? kEmpty : it->second;
}

// The Win32 buffer convention: `cch` counts units including the NUL. A 10-character date needs 11;
// 0 asks for that size without touching the buffer, and a buffer of 10 fails with nothing written.
int CopyOut(const std::u16string& s, LPWSTR buffer, int cch) {
  const int needed = (int)s.size() + 1;
  if (cch == 0) return needed;
  if (cch < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(s.begin(), s.end(), buffer);
  buffer[s.size()] = 0;
  return needed;
}

// The items whose text can be returned as a DWORD under LOCALE_RETURN_NUMBER. A new numeric item
// must be added here too, or that request is refused for it.
bool IsNumericItem(LCTYPE t) {
  switch (t) {
    case LOCALE_ILANGUAGE: case LOCALE_ICOUNTRY: case LOCALE_IMEASURE: case LOCALE_IDIGITS:
    case LOCALE_ILZERO: case LOCALE_IDATE: case LOCALE_ILDATE: case LOCALE_ITIME:
    case LOCALE_ICENTURY: case LOCALE_ITLZERO: case LOCALE_IDAYLZERO: case LOCALE_IMONLZERO:
    case LOCALE_IFIRSTDAYOFWEEK: case LOCALE_IFIRSTWEEKOFYEAR: case LOCALE_INEGNUMBER:
    case LOCALE_ITIMEMARKPOSN: case LOCALE_IDEFAULTANSICODEPAGE:
      return true;
    default:
      return false;
  }
}

// ---- Pictures ----

// Sunday = 0, from the date itself (the caller's wDayOfWeek is not trusted).
int WeekdayOf(int y, int m, int d) {
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count as part of the year before, so that a leap day falls at the end of
  // the counted year.
  if (m < 3) y -= 1;
  // For 2024-01-01 the year becomes 2023: 2023 + 505 - 20 + 5 + 0 + 1 = 2514, and 2514 % 7 = 1, a
  // Monday. The month must be 1 to 12, which FormatDateString checks beforehand.
  return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

// A picture cut into fields (runs of one letter) and literal text.
struct Piece {
  // True: `letter` and `count` describe the field and `text` is empty. False: only `text` is used.
  bool field;
  char16_t letter;
  int count;
  std::u16string text;
};

// Only characters in `letters` form fields; all others are literal even without quotes. "d MMMM"
// becomes the field d of count 1, the text " " and the field M of count 4.
std::vector<Piece> SplitPicture(const std::u16string& picture, const char16_t* letters) {
  std::vector<Piece> pieces;
  // Adds to the text piece at the end or starts a new one after a field, so two text pieces never
  // stand side by side. RenderTime depends on this when it removes one separator along with a
  // field.
  auto literal = [&](char16_t c) {
    if (pieces.empty() || pieces.back().field) pieces.push_back(Piece{false, 0, 0, u""});
    pieces.back().text += c;
  };
  for (size_t i = 0; i < picture.size();) {
    const char16_t c = picture[i];
    if (c == u'\'') {
      ++i;
      if (i < picture.size() && picture[i] == u'\'') {  // '' is one quote
        literal(u'\'');
        ++i;
        continue;
      }
      // Inside quotes each character is text, and a doubled quote stands for one quote. If the
      // closing quote is missing, the rest of the picture is taken as text.
      while (i < picture.size()) {
        if (picture[i] == u'\'') {
          if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
            literal(u'\'');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        literal(picture[i++]);
      }
    } else if (std::u16string_view(letters).find(c) != std::u16string_view::npos) {
      // Takes the whole run of one letter. A different letter begins its own field, so "ddMM"
      // gives two fields with no text between them.
      size_t j = i;
      while (j < picture.size() && picture[j] == c) ++j;
      pieces.push_back(Piece{true, c, (int)(j - i), u""});
      i = j;
    } else {
      literal(c);
      ++i;
    }
  }
  return pieces;
}

// Expects a date already checked by FormatDateString, since the month is used as an index into the
// name tables.
std::u16string RenderDate(const LocaleData& d, const SYSTEMTIME& st, const std::u16string& picture) {
  const std::vector<Piece> pieces = SplitPicture(picture, u"dMyg");
  // The whole picture is scanned first, because the month's form depends on a day number that may
  // stand after it. "dddd" is a weekday name and does not count as a day number.
  bool dayNumber = false;
  for (const Piece& p : pieces) dayNumber |= p.field && p.letter == u'd' && p.count <= 2;
  std::u16string out;
  for (const Piece& p : pieces) {
    if (!p.field) {
      out += p.text;
      continue;
    }
    switch (p.letter) {
      case u'd':
        if (p.count <= 2) {
          out += PaddedNumber(st.wDay, p.count);
        } else {
          // Turns Sunday = 0 into Monday = 0 to match the item numbering: Sunday gives (0 + 6) % 7
          // = 6 and Monday gives (1 + 6) % 7 = 0.
          const int monday0 = (WeekdayOf(st.wYear, st.wMonth, st.wDay) + 6) % 7;
          out += ItemOf(d, (p.count == 3 ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1) + monday0);
        }
        break;
      case u'M':
        if (p.count <= 2) {
          out += PaddedNumber(st.wMonth, p.count);
        } else if (p.count == 3) {
          // The abbreviated name has no genitive form, so a day number makes no difference here.
          out += ItemOf(d, LOCALE_SABBREVMONTHNAME1 + st.wMonth - 1);
        } else if (dayNumber && !d.genitiveMonths[st.wMonth - 1].empty()) {
          out += d.genitiveMonths[st.wMonth - 1];
        } else {
          out += ItemOf(d, LOCALE_SMONTHNAME1 + st.wMonth - 1);
        }
        break;
      case u'y':
        // One or two letters give the year within its century, padded to the letter count: 2005 is
        // "5" for y and "05" for yy. Three or more letters give the full year.
        out += p.count <= 2 ? PaddedNumber(st.wYear % 100, p.count) : PaddedNumber(st.wYear, 1);
        break;
      default:  // era: only one, and no locale here writes it
        break;
    }
  }
  return out;
}

// Works in two passes: the first removes the fields the flags exclude, together with their
// separators, and the second writes what is left.
std::u16string RenderTime(const LocaleData& d, DWORD flags, const SYSTEMTIME& st, const std::u16string& picture) {
  std::vector<Piece> pieces = SplitPicture(picture, u"hHmst");
  // Text pieces are never dropped here; the loop below decides about them. Forcing the 24-hour
  // clock also removes the AM or PM marker, which would have no use there.
  auto dropped = [&](const Piece& p) {
    if (!p.field) return false;
    if (p.letter == u's') return (flags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS)) != 0;
    if (p.letter == u'm') return (flags & TIME_NOMINUTESORSECONDS) != 0;
    if (p.letter == u't') return (flags & (TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT)) != 0;
    return false;
  };
  // A dropped field takes the separator before it along (or after it, at the start).
  std::vector<Piece> kept;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (!dropped(pieces[i])) {
      kept.push_back(pieces[i]);
      continue;
    }
    // With TIME_NOSECONDS, "h:mm:ss tt" loses "ss" and the ":" before it, leaving "h:mm tt". If
    // minutes go as well, each dropped field takes its own ":" and "h tt" remains.
    if (!kept.empty() && !kept.back().field) {
      kept.pop_back();
    } else if (kept.empty() && i + 1 < pieces.size() && !pieces[i + 1].field) {
      // With nothing kept yet, the separator after the field goes instead: "tt h:mm" without its
      // marker becomes "h:mm", with no leading blank.
      ++i;
    }
  }
  // Hours 0 to 11 take the first marker and 12 to 23 the second. The text may be empty, as in the
  // German data.
  const std::u16string& marker = ItemOf(d, st.wHour < 12 ? LOCALE_S1159 : LOCALE_S2359);
  std::u16string out;
  for (const Piece& p : kept) {
    if (!p.field) {
      out += p.text;
      continue;
    }
    switch (p.letter) {
      case u'h':
        if ((flags & TIME_FORCE24HOURFORMAT) != 0) {
          // The flag overrides an "h" picture: 15:04 with "h:mm" gives "15:04". Letter counts
          // above two are treated as two.
          out += PaddedNumber(st.wHour, std::min(p.count, 2));
        } else {
          // On the 12-hour clock, midnight and noon both show 12, and 13 shows 1.
          out += PaddedNumber(st.wHour % 12 == 0 ? 12 : st.wHour % 12, std::min(p.count, 2));
        }
        break;
      case u'H': out += PaddedNumber(st.wHour, std::min(p.count, 2)); break;
      case u'm': out += PaddedNumber(st.wMinute, std::min(p.count, 2)); break;
      case u's': out += PaddedNumber(st.wSecond, std::min(p.count, 2)); break;
      // A single t writes only the first character of the marker, "A" or "P" in English.
      case u't': out += p.count == 1 ? marker.substr(0, 1) : marker; break;
      default: break;
    }
  }
  return out;
}

}  // namespace

// Accepts only built-in languages, because Resolve looks a test locale up through BuiltIn and
// nowhere else. A `system` of 0 means the same as `user`. Both are checked before either is
// stored, so a refusal changes nothing.
bool SetTestLocale(LCID user, LCID system) {
  if (system == 0) system = user;
  if (BuiltIn(user) == nullptr || BuiltIn(system) == nullptr) return false;
  // Each store is atomic by itself but the two are not one step, so another thread may briefly see
  // the new user locale with the old system one.
  g_testUser.store(LANGIDFROMLCID(user));
  g_testSystem.store(LANGIDFROMLCID(system));
  return true;
}

void ClearTestLocale() { RestoreTestLocale({}); }

TestLocale GetTestLocale() { return {g_testUser.load(), g_testSystem.load()}; }

// Puts the values back without checking them, so it should be given what GetTestLocale returned.
void RestoreTestLocale(const TestLocale& locale) {
  g_testUser.store(locale.user);
  g_testSystem.store(locale.system);
}

namespace {
const ProcessHookListing kTestLocaleListing{"the test locale", [] {
  // Joins the user and system values into one reading, so a change to either one shows.
  const TestLocale locale = GetTestLocale();
  return NumberReading(locale.user) + "/" + NumberReading(locale.system);
}};
}  // namespace

bool GetLocaleString(LCID locale, LCTYPE type, std::u16string* out) {
  const LocaleData* d = ResolveOrFail(locale);
  if (d == nullptr) return false;
  // The flags stripped here do not change the answer; they are removed because the map is keyed by
  // bare item numbers. An unknown item fails with ERROR_INVALID_FLAGS and leaves *out alone.
  auto it = d->items.find(type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP));
  if (it == d->items.end()) {
    SetLastError(ERROR_INVALID_FLAGS);
    return false;
  }
  *out = it->second;
  return true;
}

bool FormatDateString(LCID locale, DWORD flags, const SYSTEMTIME& date, const char16_t* picture,
                      std::u16string* out) {
  // Checks run in order: flags, then the date, then the locale. The first to fail sets the last
  // error, and *out is assigned only after all have passed.
  const DWORD kinds = flags & (DATE_SHORTDATE | DATE_LONGDATE | DATE_YEARMONTH);
  // `kinds & (kinds - 1)` is nonzero when more than one bit is set, so two picture kinds can't be
  // combined. A caller's own picture excludes the kind flags altogether.
  if ((flags & ~(kinds | LOCALE_NOUSEROVERRIDE | DATE_USE_ALT_CALENDAR)) != 0 ||
      (kinds & (kinds - 1)) != 0 || (picture != nullptr && kinds != 0)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return false;
  }
  // The month is tested before DaysInMonth is called, so that function gets only 1 to 12. The
  // weekday field is not checked, because rendering works it out from the date.
  if (date.wYear < 1 || date.wYear > 30827 || date.wMonth < 1 || date.wMonth > 12 || date.wDay < 1 ||
      date.wDay > DaysInMonth(date.wYear, date.wMonth)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const LocaleData* d = ResolveOrFail(locale);
  if (d == nullptr) return false;
  // With no picture and no kind flag, the short date is used.
  const std::u16string pic = picture != nullptr          ? std::u16string(picture)
                             : kinds == DATE_LONGDATE  ? ItemOf(*d, LOCALE_SLONGDATE)
                             : kinds == DATE_YEARMONTH ? ItemOf(*d, LOCALE_SYEARMONTH)
                                                       : ItemOf(*d, LOCALE_SSHORTDATE);
  *out = RenderDate(*d, date, pic);
  return true;
}

bool FormatTimeString(LCID locale, DWORD flags, const SYSTEMTIME& time, const char16_t* picture,
                      std::u16string* out) {
  if ((flags & ~(TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT |
                 LOCALE_NOUSEROVERRIDE)) != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return false;
  }
  // A leap second written as 60 is refused. Milliseconds must be in range although no picture
  // letter shows them.
  if (time.wHour > 23 || time.wMinute > 59 || time.wSecond > 59 || time.wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const LocaleData* d = ResolveOrFail(locale);
  if (d == nullptr) return false;
  *out = RenderTime(*d, flags, time, picture != nullptr ? std::u16string(picture) : ItemOf(*d, LOCALE_STIMEFORMAT));
  return true;
}

}  // namespace platform

using namespace platform;

// Returns the test language if one is set, otherwise the LCID of the host's locale, which is en-US
// when the environment names none or one that can't be read.
LCID GetUserDefaultLCID() {
  const LCID test = g_testUser.load();
  return test != 0 ? test : HostLocale().lcid;
}

LCID GetSystemDefaultLCID() {
  const LCID test = g_testSystem.load();
  return test != 0 ? test : HostLocale().lcid;
}

LANGID GetUserDefaultLangID() { return LANGIDFROMLCID(GetUserDefaultLCID()); }
LANGID GetSystemDefaultLangID() { return LANGIDFROMLCID(GetSystemDefaultLCID()); }

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int cch) {
  // A null buffer is allowed only with a size of 0, which asks for the length needed.
  if (cch < 0 || (cch > 0 && data == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string value;
  // The number flag is removed before the lookup, since GetLocaleString does not strip it and
  // would not find the item.
  if (!GetLocaleString(locale, type & ~LOCALE_RETURN_NUMBER, &value)) return 0;
  if ((type & LOCALE_RETURN_NUMBER) == 0) return CopyOut(value, data, cch);
  const LCTYPE item = type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER);
  if (!IsNumericItem(item)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // A number takes the space of two WCHARs, and sizes here count WCHARs, not bytes. No NUL is
  // added.
  constexpr int kNeeded = sizeof(DWORD) / sizeof(WCHAR);
  if (cch == 0) return kNeeded;
  if (cch < kNeeded) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // strtoul needs a char string; numeric items hold only ASCII digits, so narrowing them loses
  // nothing.
  std::string narrow(value.begin(), value.end());
  // The language item is hexadecimal text: "0409" gives 0x409, or 1033. The others are decimal,
  // such as "1252".
  const DWORD number = (DWORD)std::strtoul(narrow.c_str(), nullptr, item == LOCALE_ILANGUAGE ? 16 : 10);
  // Copied as bytes because the buffer is only sure to be aligned for WCHAR, not for DWORD.
  std::memcpy(data, &number, sizeof number);
  return kNeeded;
}

int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR buffer, int cch) {
  if (cch < 0 || (cch > 0 && buffer == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  SYSTEMTIME now;
  // `now` is filled only when no date was given, and the call below reads it only in that case. It
  // follows the test clock when one is set.
  if (date == nullptr) GetLocalTime(&now);
  std::u16string text;
  // The last error is already set when this fails, so 0 is simply passed on.
  if (!FormatDateString(locale, flags, date != nullptr ? *date : now, format, &text)) return 0;
  return CopyOut(text, buffer, cch);
}

int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR buffer, int cch) {
  if (cch < 0 || (cch > 0 && buffer == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  SYSTEMTIME now;
  if (time == nullptr) GetLocalTime(&now);
  std::u16string text;
  // The time is rendered in full before CopyOut compares sizes, so a call with size 0 reports the
  // exact length for these flags and this picture.
  if (!FormatTimeString(locale, flags, time != nullptr ? *time : now, format, &text)) return 0;
  return CopyOut(text, buffer, cch);
}
