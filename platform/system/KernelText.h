// Small text helpers of the kernel-object code: lengths, the platform's way of
// copying a name out to a caller's buffer, ASCII case folding of module names.
// Pure functions; thread-safe.
#pragma once

#include "platform/base/Types.h"

#include <string>
#include <string_view>

namespace platform::kernel_text {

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
