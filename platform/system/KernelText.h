// Text helpers the kernel-object code needs at the host boundary: UTF-16 <->
// UTF-8 for names, paths and command lines. Malformed input becomes U+FFFD.
// Pure functions; thread-safe.
#pragma once

#include "platform/base/Types.h"

#include <string>
#include <string_view>

namespace platform::kernel_text {

std::string ToUtf8(std::u16string_view text);
std::u16string ToUtf16(std::string_view text);

// Length of a zero-terminated text (0 for null).
size_t Length(const char16_t* text);

// Copies text into a buffer of `size` units the way the platform's
// name-returning calls do: when it fits with its terminator, the answer is the
// length; else the text is cut to size - 1 units, terminated, the answer is
// `size` and the last error ERROR_INSUFFICIENT_BUFFER.
DWORD CopyOut(std::u16string_view text, char16_t* buffer, DWORD size);

// ASCII-only lower case, for comparing module names.
std::u16string AsciiLower(std::u16string_view text);

}  // namespace platform::kernel_text
