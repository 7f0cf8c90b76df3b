/*
 * Swaps a data file for its backup and brings the old file back when the backup cannot be copied
 * or opened. Restore moves the current file to a free temporary name, copies the backup to the
 * data path and leaves opening and closing to the caller's callbacks. What became of the move, the
 * open and the move back decides which file ends at the data path and whether the temporary one
 * may be deleted. The store must be closed before either copy starts.
 */
#include "stores/DataFileRestore.h"

#include "platform/base/Utf.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Path.h"
#include "storage/Log.h"

#include <filesystem>

namespace DataFileRestore {
namespace {

bool Exists(const std::u16string& path) { return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

// Builds the HRESULT of a Win32 error code: 32 becomes 0x80070020. Code 0 stays 0, which reads as
// success.
HRESULT FromSystemError(DWORD code) {
  return code > 0 ? static_cast<HRESULT>(0x80070000u | (code & 0xFFFF)) : static_cast<HRESULT>(code);
}

// A log that does not exist sets the error code and an empty one has size 0; both count as nothing
// pending.
bool HasPendingLog(const std::u16string& data) {
  std::error_code error;
  auto size = std::filesystem::file_size(platform::HostPath(data + u"-wal"), error);
  return !error && size > 0;
}

HRESULT CopyToBackup(const std::u16string& data, const std::u16string& backup) {
  if (HasPendingLog(data)) return FromSystemError(ERROR_SHARING_VIOLATION);
  if (backup.empty()) return E_FAIL;
  return CopyFile(data.c_str(), backup.c_str(), FALSE) ? S_OK : FromSystemError(GetLastError());
}

HRESULT Restore(CLog* log, const std::u16string& data, const std::u16string& backup,
                const std::function<HRESULT()>& openRestored, const std::function<void()>& close,
                const std::function<HRESULT()>& reopenOld) {
  // Another connection's pending changes would be applied to the restored file.
  if (backup.empty() || HasPendingLog(data)) {
    reopenOld();
    return backup.empty() ? E_FAIL : FromSystemError(ERROR_SHARING_VIOLATION);
  }
  // A temporary file left by an earlier restore may be the only copy of the
  // data it moved aside; it is kept and a free name is taken instead.
  std::u16string temp = backup + u".tmp";
  // Tries .tmp, then .tmp1 up to .tmp99; if the last is taken as well, the restore stops below.
  for (int n = 1; Exists(temp) && n < 100; ++n) {
    log->Write(u"Keeping temp file `%s`", temp.c_str());
    temp = backup + u".tmp" + platform::Utf8ToUtf16(std::to_string(n));
  }
  if (Exists(temp)) {
    reopenOld();
    return FromSystemError(ERROR_ALREADY_EXISTS);
  }
  log->Write(u"Moving `%s` to `%s`", data.c_str(), temp.c_str());
  BOOL moved = MoveFile(data.c_str(), temp.c_str());
  DWORD moveError = moved ? 0 : GetLastError();
  log->Write(u"Moved = %i", moved);
  // A failed move is accepted when there is no data file at all: nothing needs setting aside, and
  // the backup is simply copied in.
  if (!moved && Exists(data)) {
    // Copying over the only copy of the current data is not a restore.
    log->Error(u"Unable to move the data file aside, error = %i", moveError);
    reopenOld();
    return FromSystemError(moveError);
  }
  HRESULT hr = S_OK;
  bool restored = false;
  log->Write(u"Copying `%s` to `%s`", backup.c_str(), data.c_str());
  if (!CopyFile(backup.c_str(), data.c_str(), FALSE)) {
    DWORD error = GetLastError();
    log->Write(u"Copy failed, error = %i", error);
    hr = FromSystemError(error);
  } else {
    log->Write(u"Copied successfully.");
    log->Write(u"Opening restored database");
    hr = openRestored();
    if (SUCCEEDED(hr)) {
      restored = true;
    } else {
      log->Write(u"Open failed hr = 0x%.8x", hr);
    }
  }
  bool movedBack = false;
  if (!restored) {
    if (moved) {
      // A partly copied or unreadable file still holds the name, and MoveFile does not overwrite,
      // so it has to go first.
      if (Exists(data)) DeleteFile(data.c_str());
      log->Write(u"Restoring `%s` to `%s`", temp.c_str(), data.c_str());
      movedBack = MoveFile(temp.c_str(), data.c_str()) != FALSE;
      log->Write(u"Restored = %i", movedBack);
    }
    close();
    log->Write(u"Opening old database");
    HRESULT reopened = reopenOld();
    log->Write(u"Open result = 0x%.8x", reopened);
  }
  // If the old file could not be moved back, the temporary file is its only copy and stays on
  // disk.
  if (Exists(temp) && (restored || movedBack)) {
    log->Write(u"Deleting temp file `%s`", temp.c_str());
    DeleteFile(temp.c_str());
  }
  return hr;
}

}  // namespace DataFileRestore
