// The scanf subset the system reads texts with, over UTF-16 input.
//
// Conversions: %d, %i (decimal, 0x hex, leading-0 octal), %u, %o, %x, %c,
// %s, %[set] and %[^set] (ranges like 0-9 allowed; ']' first is a member),
// %e %f %g (decimal only, '.' as the decimal point, whatever the locale),
// %p, %n, and '*' to read a field without storing it. Sizes: hh, h, l (32-bit,
// the device's LONG; with %f it means double), ll, I64, I32, I, z, j, t, L.
// %s, %c and %[ store UTF-16 (char16_t*) unless 'h' asks for narrow (UTF-8).
// A narrow field's width (1 for %c without one) counts the bytes it may store
// (a terminator aside): only whole characters that fit are taken, the rest
// stays for the next field, and a field that cannot hold its first
// character is a mismatch.
//
// Rules, as the device's runtime has them: blanks in the format match any run
// of blanks (also none); every conversion but %c, %[ and %n skips leading
// blanks; a scan set must match at least one character; a number that is
// too large wraps around. Returns the number of fields stored, or EOF (-1)
// when the input ends before the first conversion (also for a null input or
// format). Reading stops at the first mismatch or malformed conversion.
//
// Thread rules: reentrant; no shared state.
#pragma once

#include <cstdarg>

int swscanf(const char16_t* input, const char16_t* format, ...);
int vswscanf(const char16_t* input, const char16_t* format, va_list args);

#define _stscanf swscanf
#define _vstscanf vswscanf
