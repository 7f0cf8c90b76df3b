/*
 * Formats printf-style text into a growing string, for UTF-16 and 8-bit output from one template,
 * and then fits it to each function's own buffer rules. AppendV runs a Formatter over a copy of
 * the argument list and takes back partial output on failure. The Formatter parses one
 * specification at a time and hands it to a converter that pulls the argument and appends the
 * padded field. The public functions differ mainly in what they do with text that does not fit,
 * and in what they return.
 */
#include "platform/base/Printf.h"

#include "platform/base/Utf.h"

#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// Decimal points and digits must not follow the process locale: numbers are
// formatted under the C locale, switched for the calling thread only.
locale_t CLocale() {
  // Created once, on first use, and kept for the life of the process.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c_locale;
}

// Stands in for a single narrow character outside ASCII in UTF-16 output.
constexpr char16_t kReplacement = 0xFFFD;

// A negative limit means none. With a limit, s[limit] is never read, so an array without a
// terminator can be printed through a precision.
template <typename Ch>
size_t Length(const Ch* s, int limit) {
  size_t n = 0;
  if (limit < 0) {
    while (s[n]) ++n;
  } else {
    while (n < static_cast<size_t>(limit) && s[n]) ++n;
  }
  return n;
}

// kNone, kL and kLongDouble all read a 32-bit integer; kPtr is the width of a pointer.
enum class Size { kNone, kHH, kH, kL, kLL, kPtr, kLongDouble };

// Run makes a new one for each '%', so no flag carries over to the next.
struct Spec {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alt = false;
  bool zero = false;
  int width = 0;
  int precision = -1;  // -1: none given
  Size size = Size::kNone;
  bool narrow_flag = false;  // 'h' on a string or character
  bool wide_flag = false;    // 'l' or 'w' on a string or character
};

// Arguments must be taken in the order the format names them: a '*' width, a '*' precision, then
// the value. Taking one too many or too few shifts all that follow.
template <typename Ch>
class Formatter {
 public:
  // The list comes by pointer so that what one helper takes is also gone for the next; a va_list
  // passed by value gives no such promise.
  Formatter(std::basic_string<Ch>& out, va_list* args) : out_(out), args_(args) {}

  // False on a malformed format.
  bool Run(const Ch* p) {
    while (*p) {
      if (*p != Ch('%')) {
        const Ch* start = p;
        while (*p && *p != Ch('%')) ++p;
        out_.append(start, p - start);
        continue;
      }
      ++p;
      Spec spec;
      if (!ParseSpec(p, spec)) return false;
      // ParseSpec has made sure this is not the terminator, so stepping past it stays inside the
      // format.
      Ch conversion = *p++;
      if (!Convert(static_cast<char16_t>(conversion), spec)) return false;
    }
    return true;
  }

 private:
  static bool IsDigit(Ch c) { return c >= Ch('0') && c <= Ch('9'); }

  // Reads digits into `value`; false on overflow.
  static bool ReadNumber(const Ch*& p, int& value) {
    long long v = 0;
    while (IsDigit(*p)) {
      v = v * 10 + (*p - Ch('0'));
      // Checked after each digit, so v is at most INT_MAX before the next multiplication and
      // cannot overflow a long long. With no digits at all the value is 0.
      if (v > INT_MAX) return false;
      ++p;
    }
    value = static_cast<int>(v);
    return true;
  }

  bool ParseSpec(const Ch*& p, Spec& spec) {
    // Flags may come in any order and repeat. A '0' here is a flag, so "%08d" has the zero flag
    // and width 8.
    for (;; ++p) {
      if (*p == Ch('-')) spec.left = true;
      else if (*p == Ch('+')) spec.plus = true;
      else if (*p == Ch(' ')) spec.space = true;
      else if (*p == Ch('#')) spec.alt = true;
      else if (*p == Ch('0')) spec.zero = true;
      else break;
    }
    if (*p == Ch('*')) {
      ++p;
      int w = va_arg(*args_, int);
      // A negative '*' width means left-aligned: -8 acts as "-8" in the format. INT_MIN has no
      // positive counterpart and is replaced by INT_MAX.
      if (w < 0) {
        spec.left = true;
        w = (w == INT_MIN) ? INT_MAX : -w;
      }
      spec.width = w;
    } else if (!ReadNumber(p, spec.width)) {
      return false;
    }
    if (*p == Ch('.')) {
      ++p;
      if (*p == Ch('*')) {
        ++p;
        int prec = va_arg(*args_, int);
        // A negative '*' precision counts as none given, not as zero.
        spec.precision = prec < 0 ? -1 : prec;
      } else {
        // A dot without digits means precision 0, which differs from no precision.
        spec.precision = 0;
        if (!ReadNumber(p, spec.precision)) return false;
      }
    }
    // Size prefixes, the device's own (I, I32, I64, w) among them.
    if (*p == Ch('h')) {
      ++p;
      spec.narrow_flag = true;
      spec.size = Size::kH;
      if (*p == Ch('h')) ++p, spec.size = Size::kHH;
    } else if (*p == Ch('l')) {
      ++p;
      spec.wide_flag = true;
      spec.size = Size::kL;
      if (*p == Ch('l')) ++p, spec.size = Size::kLL;
    } else if (*p == Ch('w')) {
      ++p;
      spec.wide_flag = true;
    } else if (*p == Ch('L')) {
      ++p;
      spec.size = Size::kLongDouble;
    } else if (*p == Ch('z') || *p == Ch('t') || *p == Ch('j')) {
      ++p;
      spec.size = Size::kPtr;
    } else if (*p == Ch('I')) {
      ++p;
      if (p[0] == Ch('6') && p[1] == Ch('4')) {
        p += 2;
        spec.size = Size::kLL;
      } else if (p[0] == Ch('3') && p[1] == Ch('2')) {
        p += 2;
        spec.size = Size::kNone;
      } else {
        spec.size = Size::kPtr;
      }
    }
    // A format that ends inside a specification is malformed.
    return *p != Ch(0);
  }

  bool Convert(char16_t c, const Spec& spec) {
    switch (c) {
      case u'd':
      case u'i': {
        long long v = SignedArg(spec.size);
        // Subtracting in unsigned arithmetic also works for the lowest long long, whose magnitude
        // has no signed form.
        unsigned long long magnitude =
            v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        Integer(spec, magnitude, v < 0, true, 10, false);
        return true;
      }
      case u'u':
        Integer(spec, UnsignedArg(spec.size), false, false, 10, false);
        return true;
      case u'o':
        Integer(spec, UnsignedArg(spec.size), false, false, 8, false);
        return true;
      case u'x':
      case u'X':
        Integer(spec, UnsignedArg(spec.size), false, false, 16, c == u'X');
        return true;
      case u'p': {
        // Every hex digit of the pointer, upper case, no prefix.
        auto v = reinterpret_cast<std::uintptr_t>(va_arg(*args_, void*));
        // A new Spec takes over only alignment and width, so '#', '0' and a given precision have
        // no effect. The precision of two digits per byte supplies the leading zeros: 16 digits
        // for an 8-byte pointer.
        Spec p;
        p.left = spec.left;
        p.width = spec.width;
        p.precision = static_cast<int>(sizeof(void*) * 2);
        Integer(p, v, false, false, 16, true);
        return true;
      }
      case u'f':
      case u'F':
      case u'e':
      case u'E':
      case u'g':
      case u'G':
      case u'a':
      case u'A':
        return Floating(spec, static_cast<char>(c));
      case u'c':
      case u'C': {
        int v = va_arg(*args_, int);
        // Without a prefix, lower case means the output's own width and upper case the other one:
        // %c is wide in UTF-16 output and narrow in 8-bit output, and %C is the reverse. A prefix
        // overrides the case. Strings follow the same rule.
        bool narrow = spec.narrow_flag || (!spec.wide_flag && ((c == u'C') == (sizeof(Ch) == 2)));
        Character(spec, v, narrow);
        return true;
      }
      case u's':
      case u'S': {
        bool narrow = spec.narrow_flag || (!spec.wide_flag && ((c == u'S') == (sizeof(Ch) == 2)));
        if (narrow) {
          NarrowString(spec, va_arg(*args_, const char*));
        } else {
          WideString(spec, va_arg(*args_, const char16_t*));
        }
        return true;
      }
      case u'n':
        return true;  // never writes through an argument
      case u'%':
        out_.push_back(Ch('%'));
        return true;
      default:
        return false;
    }
  }

  long long SignedArg(Size size) {
    switch (size) {
      case Size::kHH:
        // Small types reach a variadic function as int, so the value is cut back here: %hhd of 300
        // prints 44.
        return static_cast<signed char>(va_arg(*args_, int));
      case Size::kH:
        return static_cast<short>(va_arg(*args_, int));
      case Size::kLL:
        return va_arg(*args_, long long);
      case Size::kPtr:
        return va_arg(*args_, std::intptr_t);
      default:  // none, l (the device's LONG is 32-bit), L
        return va_arg(*args_, int);
    }
  }

  unsigned long long UnsignedArg(Size size) {
    switch (size) {
      case Size::kHH:
        return static_cast<unsigned char>(va_arg(*args_, unsigned));
      case Size::kH:
        return static_cast<unsigned short>(va_arg(*args_, unsigned));
      case Size::kLL:
        return va_arg(*args_, unsigned long long);
      case Size::kPtr:
        return va_arg(*args_, std::uintptr_t);
      default:
        return va_arg(*args_, unsigned);
    }
  }

  void Pad(size_t n) { out_.append(n, Ch(' ')); }

  // Writes an ASCII field, padded with blanks to the width.
  void Ascii(const Spec& spec, const char* s, size_t n) {
    // The comparison comes before the subtraction because n is unsigned and a long field would
    // wrap to a huge pad. A width never cuts the text.
    size_t pad = spec.width > 0 && static_cast<size_t>(spec.width) > n ? spec.width - n : 0;
    if (!spec.left) Pad(pad);
    for (size_t i = 0; i < n; ++i) out_.push_back(static_cast<Ch>(static_cast<unsigned char>(s[i])));
    if (spec.left) Pad(pad);
  }

  // Width counts output units, not characters, so a two-byte UTF-8 letter fills two columns of it.
  void Units(const Spec& spec, const Ch* s, size_t n) {
    size_t pad = spec.width > 0 && static_cast<size_t>(spec.width) > n ? spec.width - n : 0;
    if (!spec.left) Pad(pad);
    out_.append(s, n);
    if (spec.left) Pad(pad);
  }

  // Sign and "0x" are kept apart from the digits so that zeros go between them: "%#06x" of 255
  // gives "0x00ff".
  void Integer(const Spec& spec, unsigned long long magnitude, bool negative, bool is_signed,
               unsigned base, bool upper) {
    const char* digit_chars = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string prefix;
    if (is_signed) {
      if (negative) prefix = "-";
      else if (spec.plus) prefix = "+";
      else if (spec.space) prefix = " ";
    }
    if (spec.alt && base == 16 && magnitude != 0) prefix += upper ? "0X" : "0x";
    std::string digits;
    // Zero with precision 0 writes no digits, though a sign and padding still appear.
    if (!(spec.precision == 0 && magnitude == 0)) {
      // Enough for 64 bits in the bases used; octal, the longest, needs 22 digits.
      char tmp[64];
      size_t n = 0;
      do {
        tmp[n++] = digit_chars[magnitude % base];
        magnitude /= base;
      } while (magnitude != 0);
      while (n > 0) digits.push_back(tmp[--n]);
    }
    // Precision is the least number of digits: "%.5d" of 42 gives 00042.
    if (spec.precision > 0 && static_cast<size_t>(spec.precision) > digits.size()) {
      digits.insert(0, spec.precision - digits.size(), '0');
    }
    // Runs after the precision zeros, so a leading 0 already there is not doubled: "%#o" of 8
    // gives 010, and of 0 just 0.
    if (spec.alt && base == 8 && (digits.empty() || digits[0] != '0')) digits.insert(digits.begin(), '0');
    // Zero fill gives way to left alignment and to a precision; blanks then make up the width.
    if (spec.zero && !spec.left && spec.precision < 0) {
      size_t len = prefix.size() + digits.size();
      if (static_cast<size_t>(spec.width) > len) digits.insert(0, spec.width - len, '0');
    }
    std::string field = prefix + digits;
    Ascii(spec, field.data(), field.size());
  }

  // Rebuilds the specification for snprintf. Width and precision travel as '*' arguments, where C
  // treats a precision of -1 as absent. At most 11 characters go into format, the terminator
  // included.
  bool Floating(const Spec& spec, char conversion) {
    double value = va_arg(*args_, double);
    char format[16];
    size_t n = 0;
    format[n++] = '%';
    if (spec.left) format[n++] = '-';
    if (spec.plus) format[n++] = '+';
    if (spec.space) format[n++] = ' ';
    if (spec.alt) format[n++] = '#';
    if (spec.zero) format[n++] = '0';
    format[n++] = '*';
    format[n++] = '.';
    format[n++] = '*';
    format[n++] = conversion;
    format[n] = '\0';

    locale_t saved = uselocale(CLocale());
    char small[128];
    int len = snprintf(small, sizeof small, format, spec.width, spec.precision, value);
    std::vector<char> big;
    const char* text = small;
    // snprintf returns the full length without the terminator even when it cuts the text. "%f" of
    // 1e300 needs 308 characters, so a second pass writes into a buffer of exactly that size plus
    // one.
    if (len >= static_cast<int>(sizeof small)) {
      big.resize(static_cast<size_t>(len) + 1);
      len = snprintf(big.data(), big.size(), format, spec.width, spec.precision, value);
      text = big.data();
    }
    uselocale(saved);
    if (len < 0) return false;
    Spec plain;  // snprintf has already padded the field
    Ascii(plain, text, static_cast<size_t>(len));
    return true;
  }

  void Character(const Spec& spec, int value, bool narrow) {
    if constexpr (sizeof(Ch) == 2) {
      auto byte = static_cast<unsigned char>(value);
      // A byte of 0x80 or more is not a whole UTF-8 character by itself, so it cannot be
      // converted. A value of 0 is written as a real zero unit and counts in the length.
      const Ch unit = narrow ? (byte < 0x80 ? byte : kReplacement) : static_cast<char16_t>(value);
      Units(spec, &unit, 1);
    } else if (narrow) {
      const Ch unit = static_cast<char>(value);
      Units(spec, &unit, 1);
    } else {
      const char16_t unit = static_cast<char16_t>(value);
      const std::string utf8 = platform::Utf16ToUtf8(std::u16string_view(&unit, 1));
      Units(spec, utf8.data(), utf8.size());
    }
  }

  void NarrowString(const Spec& spec, const char* s) {
    if (s == nullptr) s = "(null)";
    if constexpr (sizeof(Ch) == 2) {
      // The whole string is converted before the precision cuts it, so it needs a terminator even
      // with a precision, which counts UTF-16 units here.
      std::u16string text = platform::Utf8ToUtf16(s);
      size_t n = text.size();
      if (spec.precision >= 0 && static_cast<size_t>(spec.precision) < n) n = spec.precision;
      Units(spec, text.data(), n);
    } else {
      Units(spec, s, Length(s, spec.precision));
    }
  }

  void WideString(const Spec& spec, const char16_t* s) {
    if (s == nullptr) s = u"(null)";
    if constexpr (sizeof(Ch) == 2) {
      Units(spec, s, Length(s, spec.precision));
    } else {
      // As with narrow text in UTF-16 output, the source must be terminated; the precision then
      // counts UTF-8 bytes.
      std::string text = platform::Utf16ToUtf8(std::u16string_view(s, Length(s, -1)));
      size_t n = text.size();
      // For "é" (C3 A9) and precision 1, text[1] is a continuation byte, so n drops to 0 and
      // nothing is written.
      if (spec.precision >= 0 && static_cast<size_t>(spec.precision) < n) {
        // Cut at a character boundary so that no partial sequence is left.
        n = spec.precision;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
      }
      Units(spec, text.data(), n);
    }
  }

  std::basic_string<Ch>& out_;
  va_list* args_;
};

// Returns the units added, or -1 with out back at its old length. Neither the format nor a string
// argument may point into out, because appending can move its storage.
template <typename Ch>
int AppendV(std::basic_string<Ch>& out, const Ch* format, va_list args) {
  if (format == nullptr) return -1;
  const size_t before = out.size();
  va_list copy;
  // The caller's list stays unread. The copy is also a true local va_list whose address can be
  // taken, which fails for a parameter where va_list is an array type.
  va_copy(copy, args);
  bool ok = false;
  // A huge width or precision can ask for more memory than there is; that becomes an ordinary
  // failure.
  try {
    ok = Formatter<Ch>(out, &copy).Run(format);
  } catch (const std::bad_alloc&) {
    ok = false;
  } catch (const std::length_error&) {
    ok = false;
  }
  va_end(copy);
  // The length must fit the int that is returned, so longer text counts as a failure too.
  if (!ok || out.size() - before > static_cast<size_t>(INT_MAX)) {
    out.resize(before);
    return -1;
  }
  return static_cast<int>(out.size() - before);
}

// The device's bounded copy (see _snwprintf in the header).
template <typename Ch>
int BoundedV(Ch* buffer, size_t count, const Ch* format, va_list args) {
  std::basic_string<Ch> text;
  if (AppendV(text, format, args) < 0) {
    if (buffer != nullptr && count > 0) buffer[0] = Ch(0);
    return -1;
  }
  // A null buffer with count 0 asks for the length alone; with another count it is an error.
  if (buffer == nullptr) return count == 0 ? static_cast<int>(text.size()) : -1;
  if (text.size() < count) {
    std::memcpy(buffer, text.data(), text.size() * sizeof(Ch));
    buffer[text.size()] = Ch(0);
    return static_cast<int>(text.size());
  }
  // No terminator is written here. With count 3, "abc" fills the buffer and returns 3, while
  // "abcd" leaves "abc" and returns -1.
  std::memcpy(buffer, text.data(), count * sizeof(Ch));
  return text.size() == count ? static_cast<int>(count) : -1;
}

// Copies what fits of `text` into a buffer of `cch` units, always
// terminated; returns whether everything fitted.
bool CopyTerminated(char16_t* buffer, size_t cch, const std::u16string& text) {
  // cch must be at least 1, or cch - 1 would wrap around; callers check this or pass a constant.
  // With cch 4, "abcd" is stored as "abc" and the result is false.
  size_t n = text.size() < cch ? text.size() : cch - 1;
  std::memcpy(buffer, text.data(), n * sizeof(char16_t));
  buffer[n] = u'\0';
  return n == text.size();
}

}  // namespace

namespace platform {

int FormatAppendV(std::u16string& out, const char16_t* format, va_list args) {
  return AppendV(out, format, args);
}

int FormatAppendV(std::string& out, const char* format, va_list args) {
  return AppendV(out, format, args);
}

int FormatAppend(std::u16string& out, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int n = AppendV(out, format, args);
  va_end(args);
  return n;
}

int FormatAppend(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = AppendV(out, format, args);
  va_end(args);
  return n;
}

}  // namespace platform

// Nothing limits the copy: the buffer must hold the whole text and its terminator. On failure it
// is left as it was.
int vswprintf(char16_t* buffer, const char16_t* format, va_list args) {
  if (buffer == nullptr) return -1;
  std::u16string text;
  if (AppendV(text, format, args) < 0) return -1;
  std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
  buffer[text.size()] = u'\0';
  return static_cast<int>(text.size());
}

int swprintf(char16_t* buffer, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vswprintf(buffer, format, args);
  va_end(args);
  return n;
}

// Text that is too long returns -1, yet the buffer holds its terminated beginning.
int vswprintf(char16_t* buffer, size_t count, const char16_t* format, va_list args) {
  if (buffer == nullptr || count == 0) return -1;
  std::u16string text;
  if (AppendV(text, format, args) < 0) {
    buffer[0] = u'\0';
    return -1;
  }
  return CopyTerminated(buffer, count, text) ? static_cast<int>(text.size()) : -1;
}

int swprintf(char16_t* buffer, size_t count, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vswprintf(buffer, count, format, args);
  va_end(args);
  return n;
}

// Follows BoundedV, so a full buffer has no terminator, unlike with vswprintf above.
int _vsnwprintf(char16_t* buffer, size_t count, const char16_t* format, va_list args) {
  return BoundedV(buffer, count, format, args);
}

int _snwprintf(char16_t* buffer, size_t count, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int n = BoundedV(buffer, count, format, args);
  va_end(args);
  return n;
}

int _vsnprintf(char* buffer, size_t count, const char* format, va_list args) {
  return BoundedV(buffer, count, format, args);
}

int _snprintf(char* buffer, size_t count, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = BoundedV(buffer, count, format, args);
  va_end(args);
  return n;
}

// The limit of 1024 units includes the terminator, so at most 1023 are stored and returned. The
// function is not told the buffer's size; it must have room for the text up to that limit. Failure
// returns 0, not -1.
int wvsprintf(char16_t* buffer, const char16_t* format, va_list args) {
  constexpr size_t kLimit = 1024;
  if (buffer == nullptr) return 0;
  std::u16string text;
  if (AppendV(text, format, args) < 0) {
    buffer[0] = u'\0';
    return 0;
  }
  CopyTerminated(buffer, kLimit, text);
  return static_cast<int>(text.size() < kLimit ? text.size() : kLimit - 1);
}

int wsprintf(char16_t* buffer, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int n = wvsprintf(buffer, format, args);
  va_end(args);
  return n;
}

HRESULT StringCchVPrintf(char16_t* buffer, size_t cch, const char16_t* format, va_list args) {
  // A zero cch must be refused before the failure path writes buffer[0].
  if (buffer == nullptr || cch == 0 || cch > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
  std::u16string text;
  if (AppendV(text, format, args) < 0) {
    buffer[0] = u'\0';
    return STRSAFE_E_INVALID_PARAMETER;
  }
  // Even with the insufficient-buffer result, the buffer holds as much of the text as fits,
  // terminated.
  return CopyTerminated(buffer, cch, text) ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER;
}

HRESULT StringCchPrintf(char16_t* buffer, size_t cch, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  HRESULT hr = StringCchVPrintf(buffer, cch, format, args);
  va_end(args);
  return hr;
}
