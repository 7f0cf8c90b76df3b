// The platform's paths and the host's: platform paths are UTF-16 with `\`
// between the parts (`\home\ann\My Documents\Work.vbd`); they map one-to-one
// onto host paths by turning `\` into `/` and the text into UTF-8. A `/` in a
// platform path is taken as a separator too.
//
// Also the UTF-16 <-> UTF-8 conversion used at the operating-system boundary,
// and the `*`/`?` name matching of the find-file calls.
//
// Everything here is a pure function; thread-safe.
#pragma once

#include "platform/base/Types.h"

#include <filesystem>
#include <string>
#include <string_view>

#ifndef MAX_PATH
#define MAX_PATH 260
#endif

namespace platform {

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view text);
// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD.
std::u16string Utf16FromUtf8(std::string_view text);

// The host path of a platform path (`\a\b.txt` -> `/a/b.txt`). Null gives an empty path.
std::filesystem::path HostPath(std::u16string_view platform_path);
std::filesystem::path HostPath(LPCTSTR platform_path);

// The platform path of a host path (`/a/b.txt` -> `\a\b.txt`).
std::u16string PlatformPath(const std::filesystem::path& host_path);

// Copies text and its terminating zero into a buffer of `size` units; false
// (and nothing written) when it does not fit.
bool CopyToBuffer(std::u16string_view text, LPTSTR buffer, size_t size);

// True when `name` matches `pattern`: `*` is any run of characters, `?` any one
// character, other characters match regardless of case (as the platform's file
// system does); `*.*` matches every name, with or without a dot.
bool MatchWildcard(std::u16string_view pattern, std::u16string_view name);

// True when the text holds `*` or `?`.
bool HasWildcard(std::u16string_view text);

// The simple case folding used wherever the platform compares names without
// regard to case (file names, registry keys): ASCII, Latin-1, Greek and Cyrillic.
char16_t FoldCase(char16_t c);
std::u16string FoldCase(std::u16string_view text);

// Length of a zero-terminated UTF-16 text (0 for null).
size_t TextLength(LPCTSTR text);

}  // namespace platform
