// Version information of a deliverable: product version, file version (four
// parts), product name and legal copyright, set when the deliverable is built
// and read with GetFileVersionInfoSize / GetFileVersionInfo / VerQueryValue
// from the file itself, whether or not it is loaded.
//
// A deliverable carries its record in the ELF section ".vorbel_version"
// (CMake: vorbel_version_info(<target> ...) in cmake/Vorbel.cmake, which
// expands VORBEL_VERSION_INFO in a generated source). A file without that
// section, or not an executable image at all, has no version information:
// GetFileVersionInfoSize answers 0 with ERROR_RESOURCE_NAME_NOT_FOUND (1814).
//
// VerQueryValue understands "\" (VS_FIXEDFILEINFO), "\VarFileInfo\Translation"
// (one entry: language 0x0409, code page 1200) and
// "\StringFileInfo\040904b0\<name>" for ProductVersion, FileVersion,
// ProductName and LegalCopyright; string lengths are in characters with the zero.
//
// Thread-safe.
#pragma once

#include "platform/base/Types.h"

// Embeds the record into the image being built; use once per image.
#define VORBEL_VERSION_INFO(product_version, file_version, product_name, legal_copyright)                \
  __attribute__((section(".vorbel_version"), used)) static const char vorbel_version_info_record_[] = \
      "VORBELVERSION1\n"                                                                                \
      "ProductVersion=" product_version "\n"                                                            \
      "FileVersion=" file_version "\n"                                                                  \
      "ProductName=" product_name "\n"                                                                  \
      "LegalCopyright=" legal_copyright "\n"

struct VS_FIXEDFILEINFO {
  DWORD dwSignature;  // 0xFEEF04BD
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;  // major << 16 | minor
  DWORD dwFileVersionLS;  // build << 16 | revision
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};

using PUINT = UINT*;

DWORD GetFileVersionInfoSize(LPCTSTR file_name, LPDWORD handle);
// FALSE with ERROR_INSUFFICIENT_BUFFER when `length` is below the size.
BOOL GetFileVersionInfo(LPCTSTR file_name, DWORD handle, DWORD length, LPVOID data);
// Points *buffer into `block`; FALSE (ERROR_RESOURCE_TYPE_NOT_FOUND) for an unknown sub-block.
BOOL VerQueryValue(LPCVOID block, LPCTSTR sub_block, LPVOID* buffer, PUINT length);

#define GetFileVersionInfoSizeW GetFileVersionInfoSize
#define GetFileVersionInfoW GetFileVersionInfo
#define VerQueryValueW VerQueryValue
