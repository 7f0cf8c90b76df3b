// Windows CE database volumes: the single file that holds a CE database.
//
// Reproduces the volume calls the stores make (CeMountDBVol with CREATE_NEW
// to make a new volume and with OPEN_EXISTING to test one, CeUnmountDBVol)
// and the volume's first bytes: bytes 2 to 7 are zero and bytes 8 to 11 are
// "EKIM", so that the engine choice tells a volume from a SQLite file. Behind
// that header a volume keeps a SQLite database (platform/data/ContainerVfs.h);
// only this engine reads and writes it.
//
// Mounting checks the file and counts the mounts of each volume; a volume is
// named by the CEGUID that its mount returns. The ADO CE connections open a
// volume by its path and need no mount.
//
// Thread rules: every function may be called from any thread.
#pragma once

#include "platform/base/Types.h"
#include "platform/data/ContainerVfs.h"
#include "platform/system/File.h"

#include <filesystem>

// A mounted volume's identity.
struct CEGUID {
  DWORD Data1;
  DWORD Data2;
  DWORD Data3;
  DWORD Data4;
};
using PCEGUID = CEGUID*;

// Win32 errors the volume calls report beside the common ones.
constexpr DWORD ERROR_BAD_FORMAT = 11;      // the file is no CE database volume
constexpr DWORD ERROR_FILE_CORRUPT = 1392;  // the volume's database is damaged

// dwFlags: CREATE_NEW makes a new, empty volume (ERROR_FILE_EXISTS when a
// file is there, which stays untouched); OPEN_EXISTING mounts a volume that
// exists (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, or ERROR_BAD_FORMAT for
// a file that is not a volume); OPEN_ALWAYS does either. Any other flag:
// ERROR_INVALID_PARAMETER. FALSE with the last error on failure; on success
// *pceguid names the mount.
BOOL CeMountDBVol(PCEGUID pceguid, LPCTSTR lpszVol, DWORD dwFlags);
// Ends one mount; FALSE (ERROR_INVALID_PARAMETER) for a CEGUID that names none.
BOOL CeUnmountDBVol(PCEGUID pceguid);

namespace platform::data {

// The container format of a volume: 4096 bytes of header, then the database.
const ContainerFormat& CeVolumeFormat();

// Whether the host file is a volume (its whole header is there).
bool IsCeVolumeFile(const std::filesystem::path& hostPath);

}  // namespace platform::data
