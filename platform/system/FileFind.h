// Finding files: FindFirstFile / FindNextFile / FindClose over one folder with
// `*` and `?` in the last part of the path (the folder part is taken as it is).
//
// A pattern without wildcards finds exactly that path (the system's
// "does this file exist" test). With wildcards, names match without regard to
// case, as on the platform. The folder is read once at FindFirstFile, so the
// results do not shift while the caller deletes what it found; entries come
// in name order, "." and ".." are left out. Handles are kernel handles; a find
// handle may be used by one thread at a time.
#pragma once

#include "platform/system/File.h"

#include <vector>

// The platform's find data: cFileName is the bare name (no folder).
struct WIN32_FIND_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwOID;
  TCHAR cFileName[MAX_PATH];
};
using WIN32_FIND_DATAW = WIN32_FIND_DATA;
using LPWIN32_FIND_DATA = WIN32_FIND_DATA*;
using PWIN32_FIND_DATA = WIN32_FIND_DATA*;

namespace platform {

// A find handle that hands out the given entries in order (used by the
// storage-card search too). Never fails.
HANDLE AllocFindHandle(std::vector<WIN32_FIND_DATA> entries);

// Find data for a host path, named `name`; false when the path cannot be read
// or the name does not fit cFileName.
bool FillFindData(const std::filesystem::path& host_path, std::u16string_view name, WIN32_FIND_DATA& data);

}  // namespace platform

// INVALID_HANDLE_VALUE with 2 (nothing matches) or 3 (the folder is missing).
HANDLE FindFirstFile(LPCTSTR file_name, LPWIN32_FIND_DATA find_data);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATA find_data);
BOOL FindClose(HANDLE find);

#define FindFirstFileW FindFirstFile
#define FindNextFileW FindNextFile
