#include "platform/services/reminder/TargetFile.h"

#include "platform/base/HResult.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Path.h"

#include <cerrno>
#include <unistd.h>

namespace platform::reminder {

namespace {

// The read-only attribute, which the program's store heeds for every user,
// or the host's refusal to let this user write there. False when the path
// is not there or cannot be read.
bool IsReadOnly(const std::u16string& path) {
  const DWORD attributes = GetFileAttributes(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return true;
  return ::access(platform::HostPath(path).c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS);
}

}  // namespace

bool FileGone(const std::u16string& file) {
  return GetFileAttributes(file.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND;
}

std::string WhyUnwritable(const std::u16string& file) {
  if (GetFileAttributes(file.c_str()) == INVALID_FILE_ATTRIBUTES) return "";
  if (IsReadOnly(file)) return "read-only";
  if (IsReadOnly(platform::PlatformPath(platform::HostPath(file).parent_path()))) return "folder read-only";
  return "";
}

}  // namespace platform::reminder
