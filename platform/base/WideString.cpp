/*
 * Works on NUL-terminated char16_t strings one 16-bit unit at a time. The comparisons without a
 * length call the counted ones with the largest size_t, and the non-const searches call the const
 * ones and cast the result back. Apart from _wcsdup and wcscpy_s, the functions expect non-null
 * pointers, and apart from wcscpy_s, the copying functions trust the caller for the room in the
 * destination.
 */
#include "platform/base/WideString.h"

#include "platform/base/Utf.h"

#include <cstdlib>
#include <cstring>

size_t wcslen(const char16_t* s) {
  const char16_t* p = s;
  while (*p) ++p;
  return static_cast<size_t>(p - s);
}

size_t wcsnlen(const char16_t* s, size_t max) {
  size_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}

int wcscmp(const char16_t* a, const char16_t* b) { return wcsncmp(a, b, static_cast<size_t>(-1)); }

// Units compare by unsigned value and the result is exactly -1, 0 or 1. The NUL test follows the
// equality test, so neither string is read past its end: "ab" against "abc" stops at index 2 with
// -1.
int wcsncmp(const char16_t* a, const char16_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (a[i] == 0) return 0;
  }
  return 0;
}

int _wcsicmp(const char16_t* a, const char16_t* b) { return _wcsnicmp(a, b, static_cast<size_t>(-1)); }

// Both sides are lowered before comparing, so the order too is that of the lower-case units: '_'
// (0x5F) sorts before 'A', which counts as 'a' (0x61).
int _wcsnicmp(const char16_t* a, const char16_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    char16_t x = platform::ToLower(a[i]);
    char16_t y = platform::ToLower(b[i]);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
  return 0;
}

char16_t* wcscpy(char16_t* dst, const char16_t* src) {
  // The length is taken first and memmove copies the terminator too, so overlapping buffers still
  // give the right text.
  std::memmove(dst, src, (wcslen(src) + 1) * sizeof(char16_t));
  return dst;
}

char16_t* wcsncpy(char16_t* dst, const char16_t* src, size_t n) {
  size_t i = 0;
  for (; i < n && src[i]; ++i) dst[i] = src[i];
  for (; i < n; ++i) dst[i] = 0;
  return dst;
}

char16_t* wcscat(char16_t* dst, const char16_t* src) {
  wcscpy(dst + wcslen(dst), src);
  return dst;
}

// Appends up to n units and then a terminator, so dst needs room for n + 1 units past its current
// end.
char16_t* wcsncat(char16_t* dst, const char16_t* src, size_t n) {
  char16_t* end = dst + wcslen(dst);
  size_t i = 0;
  for (; i < n && src[i]; ++i) end[i] = src[i];
  end[i] = 0;
  return dst;
}

const char16_t* wcschr(const char16_t* s, char16_t c) {
  for (;; ++s) {
    // Testing for c before the end makes a search for 0 return the terminator, not null. wcsrchr
    // keeps the same order.
    if (*s == c) return s;
    if (*s == 0) return nullptr;
  }
}

char16_t* wcschr(char16_t* s, char16_t c) { return const_cast<char16_t*>(wcschr(static_cast<const char16_t*>(s), c)); }

const char16_t* wcsrchr(const char16_t* s, char16_t c) {
  const char16_t* found = nullptr;
  for (;; ++s) {
    if (*s == c) found = s;
    if (*s == 0) return found;
  }
}

char16_t* wcsrchr(char16_t* s, char16_t c) {
  return const_cast<char16_t*>(wcsrchr(static_cast<const char16_t*>(s), c));
}

const char16_t* wcsstr(const char16_t* s, const char16_t* find) {
  size_t n = wcslen(find);
  // An empty search string matches at the start, and the loop below may then read *find as a real
  // unit.
  if (n == 0) return s;
  for (; *s; ++s)
    if (*s == *find && wcsncmp(s, find, n) == 0) return s;
  return nullptr;
}

char16_t* wcsstr(char16_t* s, const char16_t* find) {
  return const_cast<char16_t*>(wcsstr(static_cast<const char16_t*>(s), find));
}

// The s[n] test must come first: wcschr finds the terminator when asked for 0, so without it the
// scan would run past the end of s. wcscspn stops at the end by the same test.
size_t wcsspn(const char16_t* s, const char16_t* accept) {
  size_t n = 0;
  while (s[n] && wcschr(accept, s[n])) ++n;
  return n;
}

size_t wcscspn(const char16_t* s, const char16_t* reject) {
  size_t n = 0;
  while (s[n] && !wcschr(reject, s[n])) ++n;
  return n;
}

char16_t* _wcsdup(const char16_t* s) {
  if (s == nullptr) return nullptr;
  size_t bytes = (wcslen(s) + 1) * sizeof(char16_t);
  auto* copy = static_cast<char16_t*>(std::malloc(bytes));
  if (copy) std::memcpy(copy, s, bytes);
  return copy;
}

char16_t* _wcslwr(char16_t* s) {
  for (char16_t* p = s; *p; ++p) *p = platform::ToLower(*p);
  return s;
}

char16_t* _wcsupr(char16_t* s) {
  for (char16_t* p = s; *p; ++p) *p = platform::ToUpper(*p);
  return s;
}

bool wcscpy_s(char16_t* dst, size_t dst_units, const char16_t* src) {
  if (dst == nullptr || dst_units == 0) return false;
  size_t n = src ? wcslen(src) : 0;
  // The >= keeps one unit for the terminator: a buffer of 5 takes at most 4 units. A null src
  // counts as empty and succeeds.
  if (n >= dst_units) {
    dst[0] = 0;
    return false;
  }
  if (n) std::memmove(dst, src, n * sizeof(char16_t));
  dst[n] = 0;
  return true;
}
