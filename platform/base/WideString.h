// The C runtime's wide-string functions over the platform's 16-bit text.
//
// The host's wchar_t is 32 bits, so these are overloads for char16_t with the
// platform's names and meaning. The case-insensitive ones use the case mapping
// of platform/base/Utf.h. _wcsdup allocates with malloc (free it with free).
#pragma once

#include "platform/base/Types.h"

#include <cstddef>

size_t wcslen(const char16_t* s);
size_t wcsnlen(const char16_t* s, size_t max);
int wcscmp(const char16_t* a, const char16_t* b);
int wcsncmp(const char16_t* a, const char16_t* b, size_t n);
int _wcsicmp(const char16_t* a, const char16_t* b);
int _wcsnicmp(const char16_t* a, const char16_t* b, size_t n);
char16_t* wcscpy(char16_t* dst, const char16_t* src);
// Copies at most n units and pads with NULs; like the C runtime, it does not
// terminate when src has n units or more.
char16_t* wcsncpy(char16_t* dst, const char16_t* src, size_t n);
char16_t* wcscat(char16_t* dst, const char16_t* src);
char16_t* wcsncat(char16_t* dst, const char16_t* src, size_t n);
const char16_t* wcschr(const char16_t* s, char16_t c);
char16_t* wcschr(char16_t* s, char16_t c);
const char16_t* wcsrchr(const char16_t* s, char16_t c);
char16_t* wcsrchr(char16_t* s, char16_t c);
const char16_t* wcsstr(const char16_t* s, const char16_t* find);
char16_t* wcsstr(char16_t* s, const char16_t* find);
size_t wcsspn(const char16_t* s, const char16_t* accept);
size_t wcscspn(const char16_t* s, const char16_t* reject);
char16_t* _wcsdup(const char16_t* s);  // null stays null
char16_t* _wcslwr(char16_t* s);
char16_t* _wcsupr(char16_t* s);
// Bounded copy that always terminates; false (and an empty dst) when it does not fit.
bool wcscpy_s(char16_t* dst, size_t dst_units, const char16_t* src);

// The platform's generic-text names.
#define _tcslen wcslen
#define _tcsnlen wcsnlen
#define _tcscmp wcscmp
#define _tcsncmp wcsncmp
#define _tcsicmp _wcsicmp
#define _tcsnicmp _wcsnicmp
#define _tcscpy wcscpy
#define _tcsncpy wcsncpy
#define _tcscat wcscat
#define _tcsncat wcsncat
#define _tcschr wcschr
#define _tcsrchr wcsrchr
#define _tcsstr wcsstr
#define _tcsspn wcsspn
#define _tcscspn wcscspn
#define _tcsdup _wcsdup
#define _tcslwr _wcslwr
#define _tcsupr _wcsupr
#define _tcscpy_s wcscpy_s
#define lstrlen wcslen
#define lstrlenW wcslen
#define lstrcmp wcscmp
#define lstrcmpi _wcsicmp
#define lstrcmpiW _wcsicmp
#define lstrcpy wcscpy
#define lstrcat wcscat
