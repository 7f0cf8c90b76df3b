// Reading decimal numbers out of UTF-16 text, the same on every machine.
//
// The device's text-to-double conversion knows only decimal numbers: no hex
// floats, no "inf"/"nan", and '.' is the only decimal point whatever the
// process locale says. Durations and the scanf subset read numbers this way.
//
// Thread rules: reentrant; no shared state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Reads a number at the very start of `text` (no blanks skipped):
//   [+|-] digits [. [digits]] | [+|-] . digits, then optionally
//   (e|E) [+|-] digits  (taken only when a digit follows).
// Returns the units consumed and sets *value; 0 when no number starts there
// (then *value is 0). Too large a magnitude gives +-HUGE_VAL, too small 0.
size_t ReadDecimalNumber(std::u16string_view text, double* value);

// A non-negative number in decimal digits, zero-padded to at least `width`
// (the date and time pictures' "dd", "MM", "yyyy").
std::u16string PaddedNumber(int value, int width);

}  // namespace platform

// wcstod over UTF-16 text with the rules above: skips leading blanks (space,
// tab, CR, LF, VT, FF); *end (when given) points past the number, or at
// `text` when there was none.
double wcstod(const char16_t* text, char16_t** end);
#define _tcstod wcstod
