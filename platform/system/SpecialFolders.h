// The special folders, taken from the host (read from the environment on
// every call, so tests can point them elsewhere):
// - documents: $VORBEL_DOCUMENTS, else ~/Documents (CSIDL_PERSONAL);
// - program folder: the folder of the running executable;
// - the platform's "Windows" folder (CSIDL_WINDOWS), where the system's
//   helper programs live: $VORBEL_WINDOWS, else the program folder;
// - temporary folder: $TMPDIR, else /tmp (GetTempPath in TempFile.h).
// Folders the host has no counterpart for (start menu, start-up, ...) are not
// there: SHGetSpecialFolderPath answers FALSE.
//
// Thread-safe.
#pragma once

#include "platform/system/Path.h"

#include <filesystem>

using HWND = struct HWND__*;

#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_STARTUP 0x0007
#define CSIDL_WINDOWS 0x0024
#define CSIDL_PROGRAM_FILES 0x0026

namespace platform {

std::filesystem::path DocumentsFolder();
// Empty when the executable's path cannot be read.
std::filesystem::path ProgramFolder();
std::filesystem::path WindowsFolder();
std::filesystem::path TempFolder();

}  // namespace platform

// Writes the folder (no trailing backslash) into `path`, which holds MAX_PATH
// characters; with `create` a missing documents folder is made.
BOOL SHGetSpecialFolderPath(HWND owner, LPTSTR path, int csidl, BOOL create);

// The documents folder of a volume: the documents folder for the root volume
// (null, "" or "\"), else "<volume>\My Documents" when that folder exists.
// `path` holds MAX_PATH characters.
BOOL SHGetDocumentsFolder(LPCTSTR volume, LPTSTR path);
