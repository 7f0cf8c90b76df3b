/*
 * Lists storage cards named in an environment variable and reports volume space through statvfs.
 * The first search call builds the whole list, answers its front entry and gives the rest to a
 * find handle, which FindNextFlashCard then reads through FindNextFile. A change to the variable
 * therefore does not affect a search already under way.
 */
#include "platform/system/StorageCards.h"

#include "platform/base/HResult.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstdlib>
#include <string>

HANDLE FindFirstFlashCard(LPWIN32_FIND_DATA find_data) {
  if (find_data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::vector<WIN32_FIND_DATA> cards;
  const char* env = std::getenv("VORBEL_STORAGE_CARDS");
  std::string list = env ? env : "";
  size_t start = 0;
  // After the last piece start is size() + 1, which ends the loop: "/a:/b" gives pieces at 0 and
  // 3, then start is 6 against a size of 5.
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string folder = list.substr(start, end - start);
    start = end + 1;
    // start has already moved on, so skipping an empty piece cannot stall the loop.
    if (folder.empty()) continue;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    WIN32_FIND_DATA data;
    if (!platform::FillFindData(folder, platform::PlatformPath(folder), data)) continue;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) continue;
    data.dwFileAttributes |= FILE_ATTRIBUTE_TEMPORARY;
    cards.push_back(data);
  }
  if (cards.empty()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return INVALID_HANDLE_VALUE;
  }
  *find_data = cards.front();
  cards.erase(cards.begin());
  return platform::AllocFindHandle(std::move(cards));
}

BOOL FindNextFlashCard(HANDLE find, LPWIN32_FIND_DATA find_data) { return FindNextFile(find, find_data); }

BOOL GetDiskFreeSpaceEx(LPCTSTR directory, PULARGE_INTEGER free_bytes_for_caller, PULARGE_INTEGER total_bytes,
                        PULARGE_INTEGER total_free_bytes) {
  std::filesystem::path path = directory && *directory ? platform::HostPath(directory) : std::filesystem::path("/");
  struct statvfs vfs;
  if (::statvfs(path.c_str(), &vfs) != 0) {
    SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
    return FALSE;
  }
  // statvfs counts blocks in f_frsize units; f_bsize stands in when that is zero.
  const ULONGLONG unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  // f_bavail leaves out blocks reserved for privileged users, so this can be less than the total
  // free space.
  if (free_bytes_for_caller) free_bytes_for_caller->QuadPart = static_cast<ULONGLONG>(vfs.f_bavail) * unit;
  if (total_bytes) total_bytes->QuadPart = static_cast<ULONGLONG>(vfs.f_blocks) * unit;
  if (total_free_bytes) total_free_bytes->QuadPart = static_cast<ULONGLONG>(vfs.f_bfree) * unit;
  return TRUE;
}
