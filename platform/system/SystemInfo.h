// Facts about the system: the OS version (always 5.2, so that code choosing
// by version takes the newest path), memory status, and the OEM text and
// platform type through SystemParametersInfo.
//
// SystemParametersInfo here answers SPI_GETOEMINFO and SPI_GETPLATFORMTYPE
// only; screen-related actions belong with the window manager.
// Thread-safe.
#pragma once

#include "platform/base/Types.h"

#include <string>

#define VER_PLATFORM_WIN32_CE 3

struct OSVERSIONINFO {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  TCHAR szCSDVersion[128];
};
using LPOSVERSIONINFO = OSVERSIONINFO*;
using OSVERSIONINFOW = OSVERSIONINFO;

struct MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;  // percent in use
  SIZE_T dwTotalPhys;
  SIZE_T dwAvailPhys;
  SIZE_T dwTotalPageFile;
  SIZE_T dwAvailPageFile;
  SIZE_T dwTotalVirtual;
  SIZE_T dwAvailVirtual;
};
using LPMEMORYSTATUS = MEMORYSTATUS*;

#define SPI_GETPLATFORMTYPE 257
#define SPI_GETOEMINFO 258

// FALSE with ERROR_INSUFFICIENT_BUFFER when dwOSVersionInfoSize is too small.
BOOL GetVersionEx(LPOSVERSIONINFO version_information);
void GlobalMemoryStatus(LPMEMORYSTATUS buffer);
// For the two text actions `param` is the buffer's size in bytes and `pv` the
// UTF-16 buffer; a text that does not fit fails with ERROR_INSUFFICIENT_BUFFER.
BOOL SystemParametersInfo(UINT action, UINT param, PVOID pv, UINT win_ini);

#define GetVersionExW GetVersionEx
#define SystemParametersInfoW SystemParametersInfo

namespace platform {

// "<vendor> <product>" from the host's firmware tables, else "<system> <machine>".
std::u16string OemInfoText();

}  // namespace platform
