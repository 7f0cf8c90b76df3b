/*
 * Builds temporary paths in platform form and, on request, claims a unique one by creating the
 * file on the host. In GetTempFileName a nonzero number only formats a name, while zero tries
 * numbers from a random start until an exclusive create succeeds. The new file is left empty and
 * closed, for the caller to open and remove.
 */
#include "platform/system/TempFile.h"

#include "platform/base/HResult.h"
#include "platform/system/File.h"
#include "platform/system/SpecialFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

DWORD GetTempPath(DWORD buffer_length, LPTSTR buffer) {
  std::u16string text = platform::PlatformPath(platform::TempFolder());
  if (text.empty() || text.back() != u'\\') text += u'\\';
  // The extra one is the terminating zero: "\tmp\" has 5 characters, so a buffer of 5 is left
  // alone and the answer is 6, while a buffer of 6 is filled and the answer is 5.
  if (buffer == nullptr || text.size() + 1 > buffer_length) return static_cast<DWORD>(text.size() + 1);
  platform::CopyToBuffer(text, buffer, buffer_length);
  return static_cast<DWORD>(text.size());
}

UINT GetTempFileName(LPCTSTR path_name, LPCTSTR prefix, UINT unique, LPTSTR temp_file_name) {
  if (path_name == nullptr || temp_file_name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string folder(path_name);
  if (!folder.empty() && folder.back() != u'\\' && folder.back() != u'/') folder += u'\\';
  std::u16string start = folder;
  if (prefix) start += std::u16string_view(prefix).substr(0, 3);

  auto make_name = [&](UINT number) {
    static const char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string name = start;
    // Shifts of 12, 8, 4 and 0 take the digits from high to low, so 0x1A2F gives "1A2F".
    for (int shift = 12; shift >= 0; shift -= 4) name += kHex[(number >> shift) & 0xF];
    return name + u".tmp";
  };

  if (unique != 0) {
    // Four digits hold 16 bits: 0x12345 becomes 0x2345 in both the name and the answer.
    unique &= 0xFFFF;
    if (!platform::CopyToBuffer(make_name(unique), temp_file_name, MAX_PATH)) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return 0;
    }
    return unique;
  }

  struct stat st;
  std::filesystem::path host_folder = platform::HostPath(folder.empty() ? std::u16string(u".") : folder);
  if (::stat(host_folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  // Start at a random number so that processes do not race through the same names.
  std::random_device seed;
  UINT first = seed() & 0xFFFF;
  for (UINT i = 0; i < 0x10000; ++i) {
    UINT number = (first + i) & 0xFFFF;
    // Zero is the failure answer, so it cannot be used as a number.
    if (number == 0) continue;
    std::u16string name = make_name(number);
    // Checked before the create, so no file is left behind whose name cannot be handed back.
    if (name.size() + 1 > MAX_PATH) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return 0;
    }
    std::filesystem::path host = platform::HostPath(name);
    // O_EXCL makes the test and the creation one step: a name another process has just taken fails
    // with EEXIST, and the loop moves on.
    int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      platform::CopyToBuffer(name, temp_file_name, MAX_PATH);
      SetLastError(ERROR_SUCCESS);
      return number;
    }
    if (errno != EEXIST) {
      SetLastError(platform::FileErrorFromErrno(errno, host));
      return 0;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}
