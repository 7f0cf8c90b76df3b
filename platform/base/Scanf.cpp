/*
 * Reads values out of null-terminated UTF-16 input as a format directs, storing them through
 * pointers taken from the argument list. Scanner::Run walks the format: blanks and literals are
 * matched directly, while a conversion goes through ParseField for its options and Convert for the
 * reader that handles it. The readers share one input position and one argument list, and move the
 * position only once their field has matched. Since stores take the next pointer in turn, the
 * arguments must follow the format's order and sizes. Narrow text is converted to UTF-8, with its
 * width counted in bytes.
 */
#include "platform/base/Scanf.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/base/NumberText.h"
#include "platform/base/Utf.h"

namespace {

// A fixed set that ignores the locale. A no-break space is not in it, so %s reads straight across
// one.
bool IsCSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

// 99 is above every base used here, so the single test `DigitValue(c) < base` also rejects
// non-digits. In base 16, 'f' gives 15 and passes, while 'g' gives 16 and stops the number.
unsigned DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  return 99;
}

// For integers kNone and kL both store 32 bits, but for floating point kNone means float and kL
// means double, so the two cannot be merged.
enum class LengthModifier { kNone, kHH, kH, kL, kLL, kPtr, kLongDouble };

struct Field {
  bool suppress = false;
  size_t width = 0;  // 0: no limit
  LengthModifier size = LengthModifier::kNone;
  bool narrow = false;  // 'h' on %s, %c, %[ (or %S, %C)
};

// The members of a %[...] set.
class ScanSet {
 public:
  // Parses the set after '['; false when the closing ']' is missing.
  bool Parse(const char16_t*& f) {
    if (*f == u'^') negated_ = true, ++f;
    const char16_t* start = f;
    // A ']' directly after '[' or '[^' is a member, not the end: the set in %[]a] holds ']' and
    // 'a'.
    if (*f == u']') ++f;
    while (*f && *f != u']') ++f;
    if (*f != u']') return false;
    members_.assign(start, f - start);
    ++f;
    return true;
  }

  bool Contains(char16_t c) const {
    bool found = false;
    for (size_t i = 0; i < members_.size() && !found; ++i) {
      // A range takes three units, so "a-z" is tested as one step. A '-' at either end of the set
      // is an ordinary member, and a reversed range such as "z-a" falls through to the three
      // separate members 'z', '-' and 'a'.
      if (i + 2 < members_.size() && members_[i + 1] == u'-' && members_[i] <= members_[i + 2]) {
        found = c >= members_[i] && c <= members_[i + 2];
        i += 2;
      } else {
        found = c == members_[i];
      }
    }
    // Negation is applied once at the end, so the loop above deals only with plain membership.
    return found != negated_;
  }

 private:
  bool negated_ = false;
  std::u16string members_;
};

class Scanner {
 public:
  Scanner(const char16_t* input, va_list* args) : in_(input), args_(args) {}

  int Run(const char16_t* f) {
    while (*f) {
      if (IsCSpace(*f)) {
        while (IsCSpace(*f)) ++f;
        // Blanks in the format match any run of blanks in the input, including none, so this step
        // cannot fail.
        SkipBlanks();
        continue;
      }
      // Both an ordinary character and "%%" must match one input unit, but only "%%" skips input
      // blanks first.
      if (*f != u'%' || f[1] == u'%') {
        char16_t literal = *f;
        if (literal == u'%') {
          f += 2;
          SkipBlanks();
        } else {
          ++f;
        }
        if (in_[pos_] == 0) return Result(true);
        if (in_[pos_] != literal) return Result(false);
        ++pos_;
        continue;
      }
      ++f;
      Field field;
      if (!ParseField(f, field)) return Result(false);
      // `f` moves past the conversion letter before Convert runs, because %[ goes on to consume
      // its set from there and leaves `f` after the ']'.
      char16_t conversion = *f++;
      Outcome outcome = Convert(conversion, field, f);
      if (outcome == Outcome::kInputEnd) return Result(true);
      if (outcome == Outcome::kMismatch) return Result(false);
    }
    return Result(false);
  }

 private:
  enum class Outcome { kDone, kInputEnd, kMismatch };

  // EOF is only for input that ends before any conversion succeeds. With "%*d %d" on "5" the
  // suppressed field has converted, so the result is 0 assignments, not EOF.
  int Result(bool input_ended) const { return input_ended && !converted_ ? EOF : assigned_; }

  void SkipBlanks() {
    while (IsCSpace(in_[pos_])) ++pos_;
  }

  static bool ParseField(const char16_t*& f, Field& field) {
    if (*f == u'*') field.suppress = true, ++f;
    while (*f >= u'0' && *f <= u'9') {
      field.width = field.width * 10 + (*f - u'0');
      // Tested after each digit, so a long digit run is refused early; 2147483647 is the largest
      // width accepted.
      if (field.width > 0x7FFFFFFF) return false;
      ++f;
    }
    if (*f == u'h') {
      ++f;
      // One 'h' sets both marks because the conversion is not known yet: text readers look at
      // `narrow`, integer readers at `size`.
      field.narrow = true;
      field.size = LengthModifier::kH;
      if (*f == u'h') ++f, field.size = LengthModifier::kHH;
    } else if (*f == u'l') {
      ++f;
      field.size = LengthModifier::kL;
      if (*f == u'l') ++f, field.size = LengthModifier::kLL;
    } else if (*f == u'w') {
      // Consumed without effect, since text fields are UTF-16 by default.
      ++f;
    } else if (*f == u'L') {
      ++f;
      field.size = LengthModifier::kLongDouble;
    } else if (*f == u'z' || *f == u't' || *f == u'j') {
      ++f;
      field.size = LengthModifier::kPtr;
    } else if (*f == u'I') {
      ++f;
      if (f[0] == u'6' && f[1] == u'4') {
        f += 2;
        field.size = LengthModifier::kLL;
      } else if (f[0] == u'3' && f[1] == u'2') {
        f += 2;
      } else {
        field.size = LengthModifier::kPtr;
      }
    }
    return *f != 0;
  }

  // True while position k is inside the field that starts at `start`.
  bool Available(size_t k, size_t start, const Field& field) const {
    // Width is counted from `start`, so a sign or 0x prefix uses it up: "%3d" on "-1234" reads
    // -12. Callers must advance one unit at a time, since testing a position beyond the terminator
    // would read outside the input.
    return in_[k] != 0 && (field.width == 0 || k - start < field.width);
  }

  // The UTF-8 length of the character at k, which takes *units units before
  // `end`: a surrogate pair is one character of four bytes, a lone surrogate
  // becomes the three of U+FFFD.
  size_t Utf8Length(size_t k, size_t end, size_t* units) const {
    const char16_t c = in_[k];
    *units = 1;
    if (c >= 0xD800 && c <= 0xDBFF && k + 1 < end && in_[k + 1] >= 0xDC00 && in_[k + 1] <= 0xDFFF) {
      *units = 2;
      return 4;
    }
    return c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
  }

  // How many of the units in [start, end) fit in `bytes` bytes of UTF-8 as
  // whole characters, so that a narrow field never gets a cut sequence.
  size_t UnitsFitting(size_t start, size_t end, size_t bytes) const {
    size_t k = start, used = 0, units = 0;
    while (k < end) {
      const size_t need = Utf8Length(k, end, &units);
      // Stopping before the overflowing character keeps it whole. With 2 bytes for "aé", 'a' takes
      // 1 and 'é' needs 2 more, so only one unit is kept.
      if (used + need > bytes) break;
      used += need;
      k += units;
    }
    return k - start;
  }

  Outcome Convert(char16_t conversion, const Field& field, const char16_t*& f) {
    switch (conversion) {
      case u'd':
        return Integer(field, 10);
      case u'i':
        // Base 0 lets the input's own prefix choose between 8, 10 and 16.
        return Integer(field, 0);
      case u'u':
        return Integer(field, 10);
      case u'o':
        return Integer(field, 8);
      case u'x':
      case u'X':
      case u'p':
        return Integer(field, 16, conversion == u'p');
      case u'e':
      case u'E':
      case u'f':
      case u'F':
      case u'g':
      case u'G':
      case u'a':
      case u'A':
        return Floating(field);
      case u's':
      case u'S':
        return Text(field, conversion == u'S' || field.narrow, nullptr);
      case u'c':
      case u'C':
        return Characters(field, conversion == u'C' || field.narrow);
      case u'[': {
        ScanSet set;
        if (!set.Parse(f)) return Outcome::kMismatch;
        return Text(field, field.narrow, &set);
      }
      case u'n':
        // Stores the units consumed so far, so "%d%n" on "42" stores 2. It counts neither as an
        // assignment nor as a conversion, and works at the end of the input too.
        if (!field.suppress) StoreInteger(field.size, pos_);
        return Outcome::kDone;
      default:
        return Outcome::kMismatch;
    }
  }

  // Signed and unsigned fields store the same bits.
  Outcome Integer(const Field& field, unsigned base, bool pointer = false) {
    SkipBlanks();
    if (in_[pos_] == 0) return Outcome::kInputEnd;
    const size_t start = pos_;
    size_t k = start;
    bool negative = false;
    if (Available(k, start, field) && (in_[k] == u'+' || in_[k] == u'-')) {
      negative = in_[k] == u'-';
      ++k;
    }
    // The prefix is taken only if a hex digit follows it inside the width. Otherwise just the '0'
    // is read: "0xg" gives 0 and leaves "xg", and "%2x" on "0x1F" gives 0 as well.
    if ((base == 16 || base == 0) && Available(k, start, field) && in_[k] == u'0' &&
        Available(k + 1, start, field) && (in_[k + 1] == u'x' || in_[k + 1] == u'X') &&
        Available(k + 2, start, field) && DigitValue(in_[k + 2]) < 16) {
      k += 2;
      base = 16;
    }
    // The leading '0' is left in place to count as a digit, so a lone "0" is a valid number. "010"
    // gives 8, and "09" gives 0 and stops at the '9'.
    if (base == 0) base = (Available(k, start, field) && in_[k] == u'0') ? 8 : 10;
    std::uint64_t value = 0;
    size_t digits = 0;
    while (Available(k, start, field) && DigitValue(in_[k]) < base) {
      value = value * base + DigitValue(in_[k]);  // wraps, as the device's runtime does
      ++k, ++digits;
    }
    if (digits == 0) return Outcome::kMismatch;
    pos_ = k;
    converted_ = true;
    // Unsigned negation is well defined and yields the two's complement bits, so "-1" read with %u
    // stores 4294967295.
    if (negative) value = 0 - value;
    if (!field.suppress) {
      if (pointer) {
        *va_arg(*args_, void**) = reinterpret_cast<void*>(static_cast<std::uintptr_t>(value));
      } else {
        StoreInteger(field.size, value);
      }
      ++assigned_;
    }
    return Outcome::kDone;
  }

  // Takes the next pointer, whose type must agree with `size`. Values too large keep their low
  // bits: 300 stored with hh becomes 44.
  void StoreInteger(LengthModifier size, std::uint64_t value) {
    switch (size) {
      case LengthModifier::kHH:
        *va_arg(*args_, signed char*) = static_cast<signed char>(value);
        break;
      case LengthModifier::kH:
        *va_arg(*args_, short*) = static_cast<short>(value);
        break;
      case LengthModifier::kLL:
        *va_arg(*args_, long long*) = static_cast<long long>(value);
        break;
      case LengthModifier::kPtr:
        *va_arg(*args_, std::intptr_t*) = static_cast<std::intptr_t>(value);
        break;
      default:  // none, l (32-bit LONG), L
        *va_arg(*args_, int*) = static_cast<int>(value);
        break;
    }
  }

  Outcome Floating(const Field& field) {
    SkipBlanks();
    if (in_[pos_] == 0) return Outcome::kInputEnd;
    // The field is measured first so that the number reader sees no more than `width` units; it
    // then reports how many it used, with 0 meaning no number.
    size_t length = 0;
    while (in_[pos_ + length] && (field.width == 0 || length < field.width)) ++length;
    double value = 0;
    size_t used = platform::ReadDecimalNumber(std::u16string_view(in_ + pos_, length), &value);
    if (used == 0) return Outcome::kMismatch;
    pos_ += used;
    converted_ = true;
    if (!field.suppress) {
      // Without a size the argument must point to a float; with l, ll or L it must point to a
      // double.
      if (field.size == LengthModifier::kL || field.size == LengthModifier::kLL ||
          field.size == LengthModifier::kLongDouble) {
        *va_arg(*args_, double*) = value;
      } else {
        *va_arg(*args_, float*) = static_cast<float>(value);
      }
      ++assigned_;
    }
    return Outcome::kDone;
  }

  // %s (set == nullptr: a run of non-blanks) and %[...]. A narrow field's
  // width counts the bytes it may store (the terminator aside).
  Outcome Text(const Field& field, bool narrow, const ScanSet* set) {
    // A set does not skip blanks, because blanks may be among its members.
    if (set == nullptr) SkipBlanks();
    if (in_[pos_] == 0) return Outcome::kInputEnd;
    const size_t start = pos_;
    Field units = field;
    // The width of a narrow field is in bytes, so the scan runs without a limit and UnitsFitting
    // trims the run afterwards. If even the first character is too long, as with "%1hs" on "é",
    // the field is a mismatch.
    if (narrow) units.width = 0;
    size_t k = start;
    while (Available(k, start, units) && (set ? set->Contains(in_[k]) : !IsCSpace(in_[k]))) ++k;
    if (narrow && field.width != 0) k = start + UnitsFitting(start, k, field.width);
    if (k == start) return Outcome::kMismatch;  // a set must match at least one character
    pos_ = k;
    converted_ = true;
    if (!field.suppress) {
      // The terminator comes on top of the width, so the caller's buffer needs room for width + 1
      // units, or bytes when narrow.
      Store(narrow, in_ + start, k - start, true);
      ++assigned_;
    }
    return Outcome::kDone;
  }

  // %c: `width` units (1 without a width); narrow, whole characters that
  // fill `width` bytes, or as many as fit when the next would not.
  Outcome Characters(const Field& field, bool narrow) {
    // Blanks are not skipped here: %c reads them like any other character.
    if (in_[pos_] == 0) return Outcome::kInputEnd;
    const size_t count = field.width == 0 ? 1 : field.width;
    size_t n = 0;
    if (narrow) {
      size_t used = 0, units = 0;
      while (used < count && in_[pos_ + n]) {
        // No end bound is needed for the pair test, since the terminating null is not a low
        // surrogate and ends the run.
        const size_t need = Utf8Length(pos_ + n, SIZE_MAX, &units);
        if (used + need > count) break;
        used += need;
        n += units;
      }
      // Running out of input fails the field and stores nothing, whereas a next character that is
      // too long ends it early with success. "%2hc" on "aé" stores just 'a', but on "a" it fails.
      if (used < count && in_[pos_ + n] == 0) return Outcome::kInputEnd;
      if (n == 0) return Outcome::kMismatch;  // not even one character fits
    } else {
      while (n < count && in_[pos_ + n]) ++n;
      if (n < count) return Outcome::kInputEnd;
    }
    const size_t start = pos_;
    pos_ += n;
    converted_ = true;
    if (!field.suppress) {
      Store(narrow, in_ + start, n, false);
      ++assigned_;
    }
    return Outcome::kDone;
  }

  // Writes without knowing the buffer's size, so the limits worked out by the callers are the only
  // bound. For narrow text this relies on Utf8Length agreeing with what Utf16ToUtf8 produces.
  void Store(bool narrow, const char16_t* s, size_t n, bool terminate) {
    if (narrow) {
      char* out = va_arg(*args_, char*);
      std::string utf8 = platform::Utf16ToUtf8(std::u16string_view(s, n));
      utf8.copy(out, utf8.size());
      if (terminate) out[utf8.size()] = '\0';
    } else {
      char16_t* out = va_arg(*args_, char16_t*);
      std::u16string_view(s, n).copy(out, n);
      if (terminate) out[n] = u'\0';
    }
  }

  const char16_t* in_;
  size_t pos_ = 0;
  // A pointer, so that every va_arg, whichever method makes it, advances the same list.
  va_list* args_;
  int assigned_ = 0;
  bool converted_ = false;  // a conversion (stored or not) has succeeded
};

}  // namespace

int vswscanf(const char16_t* input, const char16_t* format, va_list args) {
  if (input == nullptr || format == nullptr) return EOF;
  va_list copy;
  // Scanning a copy leaves the caller's list where it was. It also gives a real va_list to take
  // the address of, as a parameter of that type may have decayed to a pointer on some platforms.
  va_copy(copy, args);
  int result = Scanner(input, &copy).Run(format);
  va_end(copy);
  return result;
}

int swscanf(const char16_t* input, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int result = vswscanf(input, format, args);
  va_end(args);
  return result;
}
