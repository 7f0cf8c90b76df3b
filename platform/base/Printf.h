// The platform's printf dialect over UTF-16 and narrow text.
//
// The device's C runtime decides a string argument's width by the function,
// not by the letter: in the UTF-16 functions %s/%ls/%ws and %c/%lc are UTF-16,
// %S/%hs and %C/%hc are narrow; in the narrow functions %s and %c are narrow,
// %S/%ls and %C/%lc are UTF-16. Narrow text is UTF-8 here; malformed UTF-8 and
// lone surrogates come out as U+FFFD. A null string prints "(null)".
//
// Integers: %d %i %u %o %x %X with the sizes hh, h, l (32-bit: the device's
// LONG), ll, I64, I32, I, z, j, t; %p prints the pointer as upper-case hex
// with every digit (16 here). Floating point: %f %F %e %E %g %G %a %A, always
// with '.' as the decimal point whatever the process locale. Flags - + space
// # 0, width and precision, '*' for both. %n writes nothing and takes no
// argument (this formatter never writes through an argument).
// Counting is in units of the output (UTF-16 units or bytes).
//
// A malformed format (unknown conversion, '%' at the end, an overlong width)
// makes every entry point fail with -1 and leave the output as it was.
//
// Thread rules: everything here is reentrant; no shared state.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "platform/base/HResult.h"
#include "platform/base/Types.h"

namespace platform {

// Formats and appends to `out`; returns the units appended or -1 on a
// malformed format (then `out` is unchanged). No argument may point into
// `out` itself (format aside first, as CString::Format does).
int FormatAppendV(std::u16string& out, const char16_t* format, va_list args);
int FormatAppendV(std::string& out, const char* format, va_list args);
int FormatAppend(std::u16string& out, const char16_t* format, ...);
int FormatAppend(std::string& out, const char* format, ...);

}  // namespace platform

// The device's unbounded form: writes the text and its terminator; returns
// the units written without the terminator, -1 on a malformed format or a
// null buffer. The caller sizes the buffer, as on the device.
int swprintf(char16_t* buffer, const char16_t* format, ...);
int vswprintf(char16_t* buffer, const char16_t* format, va_list args);

// The ISO form with a count: always terminates when count > 0; returns the
// length, or -1 when the text (with its terminator) did not fit.
int swprintf(char16_t* buffer, size_t count, const char16_t* format, ...);
int vswprintf(char16_t* buffer, size_t count, const char16_t* format, va_list args);

// The device's bounded form, with its quirks:
// - the text fits with room for the terminator: all of it plus the terminator,
//   returns the length;
// - the text is exactly `count` units long: all of it, NOT terminated, returns
//   count;
// - the text is longer: the first `count` units, NOT terminated, returns -1.
// A null buffer with count 0 returns the length the text needs. A malformed
// format returns -1 (the buffer holds an empty text when count > 0).
int _snwprintf(char16_t* buffer, size_t count, const char16_t* format, ...);
int _vsnwprintf(char16_t* buffer, size_t count, const char16_t* format, va_list args);

// Narrow counterparts of the bounded form (same quirks), in the narrow dialect.
int _snprintf(char* buffer, size_t count, const char* format, ...);
int _vsnprintf(char* buffer, size_t count, const char* format, va_list args);

// The window manager's formatter: output is capped at 1024 units with the
// terminator (longer text is cut); returns the units stored without it.
int wsprintf(char16_t* buffer, const char16_t* format, ...);
int wvsprintf(char16_t* buffer, const char16_t* format, va_list args);

// The safe-string formatter: always terminates (when cch > 0); S_OK, or
// STRSAFE_E_INSUFFICIENT_BUFFER with the text cut to fit, or
// STRSAFE_E_INVALID_PARAMETER for cch 0, a null buffer or a malformed format.
constexpr HRESULT STRSAFE_E_INSUFFICIENT_BUFFER = (HRESULT)0x8007007A;
constexpr HRESULT STRSAFE_E_INVALID_PARAMETER = (HRESULT)0x80070057;
constexpr size_t STRSAFE_MAX_CCH = 2147483647;
HRESULT StringCchPrintf(char16_t* buffer, size_t cch, const char16_t* format, ...);
HRESULT StringCchVPrintf(char16_t* buffer, size_t cch, const char16_t* format, va_list args);

// TCHAR names (TCHAR is UTF-16).
#define _stprintf swprintf
#define _vstprintf vswprintf
#define _sntprintf _snwprintf
#define _vsntprintf _vsnwprintf
