// The temporary folder and unique temporary file names (GetTempPath,
// GetTempFileName). The folder is $TMPDIR, else /tmp, read on every call.
//
// GetTempFileName with unique number 0 creates the file (mode 0600, so a
// shared /tmp does not expose it) and answers the number it used; names are
// "<folder>\<up to 3 prefix characters><4 upper-case hex digits>.tmp".
// Thread- and process-safe: creation is exclusive.
#pragma once

#include "platform/system/Path.h"

// Writes the temporary folder with a trailing backslash; answers its length
// without the zero, or the size needed (with the zero) when `buffer_length`
// is too small.
DWORD GetTempPath(DWORD buffer_length, LPTSTR buffer);
// `temp_file_name` holds MAX_PATH characters. 0 with the last error on failure
// (3 the folder is missing, 80 every name is taken).
UINT GetTempFileName(LPCTSTR path_name, LPCTSTR prefix, UINT unique, LPTSTR temp_file_name);

#define GetTempPathW GetTempPath
#define GetTempFileNameW GetTempFileName
