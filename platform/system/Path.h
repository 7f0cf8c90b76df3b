// The platform's paths and the host's: platform paths are UTF-16 with `\`
// between the parts (`\home\ann\My Documents\Work.vbd`); they map one-to-one
// onto host paths by turning `\` into `/` and the text into UTF-8. A `/` in a
// platform path is taken as a separator too.
//
// Also the `*`/`?` name matching of the find-file calls. The text
// conversions themselves are platform/base/Utf.h.
//
// Everything here is a pure function; thread-safe.
#pragma once

#include "platform/base/Types.h"
#include "platform/base/Utf.h"

#include <filesystem>
#include <string>
#include <string_view>

#ifndef MAX_PATH
#define MAX_PATH 260
#endif

namespace platform {

// The host path of a platform path (`\a\b.txt` -> `/a/b.txt`). Null gives an empty path.
std::filesystem::path HostPath(std::u16string_view platform_path);
std::filesystem::path HostPath(LPCTSTR platform_path);

// The platform path of a host path (`/a/b.txt` -> `\a\b.txt`).
std::u16string PlatformPath(const std::filesystem::path& host_path);

// A platform path as a person finds it on this machine: the host's form, as
// UTF-16 (`\home\ann\Work.vbd` -> `/home/ann/Work.vbd`). Every text that
// shows a file to a person uses it; read back, it is a platform path too.
std::u16string ShownPath(std::u16string_view platform_path);
std::u16string ShownPath(LPCTSTR platform_path);  // null: empty

// The platform path a person means by a path typed on a command line: in the
// host's form (`/home/ann/Work.vbd`) or the platform's (`\My Documents\Work.vbd`),
// absolute, or relative to the process's current folder (`Work.vbd`,
// `lists/Work.vbd`). `.` and `..` parts are resolved; empty stays empty.
std::u16string AbsolutePlatformPath(std::u16string_view typed);

// Copies text and its terminating zero into a buffer of `size` units; false
// (and nothing written) when it does not fit.
bool CopyToBuffer(std::u16string_view text, LPTSTR buffer, size_t size);

// True when `name` matches `pattern`: `*` is any run of characters, `?` any one
// character, other characters match regardless of case (as the platform's file
// system does); `*.*` matches every name, with or without a dot.
bool MatchWildcard(std::u16string_view pattern, std::u16string_view name);

// True when the text holds `*` or `?`.
bool HasWildcard(std::u16string_view text);

// The text lower-cased (platform::ToLower), the form in which names are
// compared without regard to case (file names, registry keys).
std::u16string FoldCase(std::u16string_view text);

// Length of a zero-terminated UTF-16 text (0 for null).
size_t TextLength(LPCTSTR text);

}  // namespace platform
