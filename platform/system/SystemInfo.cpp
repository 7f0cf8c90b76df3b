/*
 * Answers questions about the system's version, memory and identity. The version is a set of
 * constants, memory comes from sysinfo, and the OEM text comes from the firmware files with uname
 * as the fallback. Results go into the caller's buffer, and no state is kept between calls.
 */
#include "platform/system/SystemInfo.h"

#include "platform/base/HResult.h"
#include "platform/system/Path.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <cstring>
#include <fstream>
#include <string>

BOOL GetVersionEx(LPOSVERSIONINFO version_information) {
  // The caller must fill in dwOSVersionInfoSize first. A larger size is accepted, but only the
  // fields of OSVERSIONINFO are written.
  if (version_information == nullptr || version_information->dwOSVersionInfoSize < sizeof(OSVERSIONINFO)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  version_information->dwMajorVersion = 5;
  version_information->dwMinorVersion = 2;
  version_information->dwBuildNumber = 1;
  version_information->dwPlatformId = VER_PLATFORM_WIN32_CE;
  std::memset(version_information->szCSDVersion, 0, sizeof(version_information->szCSDVersion));
  return TRUE;
}

void GlobalMemoryStatus(LPMEMORYSTATUS buffer) {
  if (buffer == nullptr) return;
  struct sysinfo info;
  // Cleared before the query, so a failing sysinfo leaves zeros with only dwLength set.
  std::memset(buffer, 0, sizeof(*buffer));
  buffer->dwLength = sizeof(MEMORYSTATUS);
  if (::sysinfo(&info) != 0) return;
  // sysinfo counts in units of mem_unit bytes, so each figure must be multiplied; a zero unit is
  // taken as one byte.
  const ULONGLONG unit = info.mem_unit ? info.mem_unit : 1;
  buffer->dwTotalPhys = static_cast<SIZE_T>(info.totalram * unit);
  buffer->dwAvailPhys = static_cast<SIZE_T>((info.freeram + info.bufferram) * unit);
  buffer->dwTotalPageFile = static_cast<SIZE_T>(info.totalswap * unit);
  buffer->dwAvailPageFile = static_cast<SIZE_T>(info.freeswap * unit);
  buffer->dwTotalVirtual = buffer->dwTotalPhys + buffer->dwTotalPageFile;
  buffer->dwAvailVirtual = buffer->dwAvailPhys + buffer->dwAvailPageFile;
  // The test avoids dividing by zero. With 8000 bytes in total and 2000 available, the load is 100
  // - 200000 / 8000 = 75.
  if (buffer->dwTotalPhys > 0)
    buffer->dwMemoryLoad = static_cast<DWORD>(100 - (buffer->dwAvailPhys * 100) / buffer->dwTotalPhys);
}

namespace platform {
namespace {

// A file that cannot be opened gives an empty string, since getline then reads nothing and does
// not throw.
std::string ReadLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
  return line;
}

}  // namespace

std::u16string OemInfoText() {
  std::string vendor = ReadLine("/sys/class/dmi/id/sys_vendor");
  std::string product = ReadLine("/sys/class/dmi/id/product_name");
  // The space is added only when both parts are there; a single part stands alone, and two empty
  // ones lead to uname.
  std::string text = vendor.empty() ? product : product.empty() ? vendor : vendor + " " + product;
  if (text.empty()) {
    struct utsname names;
    if (::uname(&names) == 0) text = std::string(names.sysname) + " " + names.machine;
  }
  return Utf8ToUtf16(text);
}

}  // namespace platform

BOOL SystemParametersInfo(UINT action, UINT param, PVOID pv, UINT) {
  std::u16string text;
  switch (action) {
    case SPI_GETOEMINFO: text = platform::OemInfoText(); break;
    case SPI_GETPLATFORMTYPE: text = u"PocketPC"; break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  // param counts bytes while CopyToBuffer takes characters: 64 bytes are room for 32 UTF-16 units.
  if (!platform::CopyToBuffer(text, static_cast<LPTSTR>(pv), param / sizeof(TCHAR))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  return TRUE;
}
