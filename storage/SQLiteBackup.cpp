// CSQLiteDataProvider: copying the open file into a new one, backing it up
// and restoring it from the backup.
//
// The copy attaches the new file by a bound path and copies exactly the
// tables of the current schema, so nothing read from a file or a user's path
// becomes SQL. Restore never destroys a copy of the user's data: the data
// file is moved aside under a name no earlier run left behind, the restore
// stops when it cannot be moved, and the aside copy is removed only once the
// restored (or the returned) file is in place.
#include "platform/base/Bstr.h"
#include "platform/base/Utf.h"
#include "platform/system/FileSystem.h"
#include "storage/MainLog.h"
#include "storage/ProgressMessages.h"
#include "storage/SQLiteDataProvider.h"
#include "storage/SQLiteSchema.h"
#include "storage/SQLiteStatement.h"
#include "storage/StoreStrings.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

HRESULT HResultFromSystemError(DWORD code) {
  return code > 0 ? static_cast<HRESULT>(0x80070000u | (code & 0xFFFF)) : S_OK;
}

bool Exists(const std::u16string& path) { return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Changes not yet moved from the write-ahead log into the file itself: a
// copy of the file alone would miss them (another connection still has the
// file open).
bool HasPendingLog(const std::u16string& data) {
  std::error_code error;
  auto size = std::filesystem::file_size(platform::HostPath(data + u"-wal"), error);
  return !error && size > 0;
}

}  // namespace

HRESULT CSQLiteDataProvider::CopyDatabase(LPCTSTR targetPath, LPCTSTR login, LPCTSTR password) {
  if (IsInTransaction()) return RefuseInTransaction(u"CSQLiteDataProvider::CopyDatabase()");
  PostProgressText(IDS_STORE_CREATING_DATABASE);
  HRESULT hr = CreateDatabase(targetPath, login, password);
  if (SUCCEEDED(hr)) {
    int rc = SQLITE_OK;
    // The known tables that the open file has, in name order.
    std::vector<std::string> tables;
    {
      CSQLiteStatement listing;
      rc = listing.Prepare(m_db, "select name from sqlite_master where type='table' and name = ?");
      std::vector<std::string> known(CSQLiteSchema::GetTableNames().begin(), CSQLiteSchema::GetTableNames().end());
      std::sort(known.begin(), known.end());
      for (const std::string& name : known) {
        if (rc != SQLITE_OK) break;
        listing.Reset();
        rc = sqlite3_bind_text(listing.Get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
        if (rc != SQLITE_OK) break;
        rc = listing.Step();
        if (rc == SQLITE_ROW) tables.push_back(name);
        rc = Finished(rc);
      }
    }
    if (rc == SQLITE_OK) {
      PostProgressText(IDS_STORE_CREATING_TABLES);
      if (GetProgressWindow() != nullptr) PostProgressMessage(GetProgressWindow(), WM_PROGRESS_SHOWBAR, 0, 0);
      {
        CSQLiteStatement attach;
        rc = PrepareStatement("attach database ? as newdb", &attach);
        if (rc == SQLITE_OK) {
          std::string target = platform::HostPath(targetPath).string();
          rc = sqlite3_bind_text(attach.Get(), 1, target.c_str(), -1, SQLITE_TRANSIENT);
        }
        if (rc == SQLITE_OK) rc = Finished(attach.Step());
        if (rc != SQLITE_OK) SetErrorTextFromEngine(m_db);
      }
      for (const std::string& name : tables) {
        if (rc != SQLITE_OK) break;
        std::string sql = "insert into newdb." + name + " select * from main." + name;
        rc = ExecuteNonQuery(sql.c_str());
      }
      // Also after a failed attach; the copy's own failure stays the result.
      sqlite3_exec(m_db, "detach database newdb", nullptr, nullptr, nullptr);
    } else {
      SetErrorTextFromEngine(m_db);
    }
    hr = SQLiteResultToHResult(rc);
  }
  if (FAILED(hr)) {
    if (GetLastErrorText().IsEmpty()) SetErrorText(IDS_STORE_COPY_ERROR, u"Error while copying the database, hr = 0x%.8x", hr);
  }
  return hr;
}

HRESULT CSQLiteDataProvider::Backup() {
  CLog* log = GetLog();
  log->Enter(u"CSQLiteDataProvider::Backup()");
  if (IsInTransaction()) {
    HRESULT hr = RefuseInTransaction(u"CSQLiteDataProvider::Backup()");
    log->Leave(u"CSQLiteDataProvider::Backup() = 0x%.8x", hr);
    return hr;
  }
  bool wasOpen = m_db != nullptr;
  if (wasOpen) {
    sqlite3_exec(m_db, "pragma wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    ReleaseConnection();
  }
  HRESULT hr = E_FAIL;
  CBstr backup(GetBackupFileName());
  std::u16string data = GetFilePath() != nullptr ? GetFilePath() : u"";
  if (HasPendingLog(data)) {
    hr = HResultFromSystemError(ERROR_SHARING_VIOLATION);
  } else if (!backup.IsNull()) {
    hr = CopyFile(GetFilePath(), backup.Get(), FALSE) ? S_OK : HResultFromSystemError(GetLastError());
  }
  if (wasOpen) {
    int rc = FastOpen();
    // The store must not look saved-to while it is closed.
    if (rc != SQLITE_OK && SUCCEEDED(hr)) hr = SQLiteResultToHResult(rc);
  }
  log->Leave(u"CSQLiteDataProvider::Backup() = 0x%.8x", hr);
  return hr;
}

HRESULT CSQLiteDataProvider::Restore() {
  CLog* log = GetLog();
  log->Enter(u"CSQLiteDataProvider::Restore()");
  if (IsInTransaction()) {
    HRESULT hr = RefuseInTransaction(u"CSQLiteDataProvider::Restore()");
    log->Leave(u"CSQLiteDataProvider::Restore() = 0x%.8x", hr);
    return hr;
  }
  if (m_db != nullptr) ReleaseConnection();

  HRESULT hr = S_OK;
  std::u16string backup = CBstr(GetBackupFileName()).Text();
  std::u16string data = GetFilePath() != nullptr ? GetFilePath() : u"";
  // Another connection's pending changes would be applied to the restored file.
  if (backup.empty() || HasPendingLog(data)) {
    hr = backup.empty() ? E_FAIL : HResultFromSystemError(ERROR_SHARING_VIOLATION);
    FastOpen();
    log->Leave(u"CSQLiteDataProvider::Restore() = 0x%.8x", hr);
    return hr;
  }

  // A temporary file left by an earlier restore may be the only copy of the
  // data it moved aside; it is kept and a free name is taken instead.
  std::u16string temp = backup + u".tmp";
  for (int n = 1; Exists(temp) && n < 100; ++n) {
    log->Write(u"Keeping temp file `%s`", temp.c_str());
    temp = backup + u".tmp" + platform::Utf8ToUtf16(std::to_string(n));
  }
  if (Exists(temp)) {
    hr = HResultFromSystemError(ERROR_ALREADY_EXISTS);
    FastOpen();
    log->Leave(u"CSQLiteDataProvider::Restore() = 0x%.8x", hr);
    return hr;
  }

  log->Write(u"Moving `%s` to `%s`", data.c_str(), temp.c_str());
  BOOL moved = MoveFile(data.c_str(), temp.c_str());
  DWORD moveError = moved ? 0 : GetLastError();
  log->Write(u"Moved = %i", moved);
  if (!moved && Exists(data)) {
    // Copying over the only copy of the current data is not a restore.
    hr = HResultFromSystemError(moveError);
    log->Error(u"Unable to move the data file aside, error = %i", moveError);
    FastOpen();
    log->Leave(u"CSQLiteDataProvider::Restore() = 0x%.8x", hr);
    return hr;
  }

  bool restored = false;
  log->Write(u"Copying `%s` to `%s`", backup.c_str(), data.c_str());
  if (!CopyFile(backup.c_str(), data.c_str(), FALSE)) {
    DWORD error = GetLastError();
    log->Write(u"Copy failed, error = %i", error);
    hr = HResultFromSystemError(error);
  } else {
    log->Write(u"Copied successfully.");
    log->Write(u"Opening restored database");
    // Copies: opening replaces the texts held.
    CBstr login = CBstr::Copy(GetLogin());
    CBstr password = CBstr::Copy(GetPassword());
    hr = Open(data.c_str(), login.Get(), password.Get(), GetOpenOptions(), TRUE);
    if (SUCCEEDED(hr)) {
      restored = true;
    } else {
      log->Write(u"Open failed hr = 0x%.8x", hr);
    }
  }

  bool movedBack = false;
  if (!restored) {
    if (moved) {
      if (Exists(data)) DeleteFile(data.c_str());
      log->Write(u"Restoring `%s` to `%s`", temp.c_str(), data.c_str());
      movedBack = MoveFile(temp.c_str(), data.c_str()) != FALSE;
      log->Write(u"Restored = %i", movedBack);
    }
    if (m_db != nullptr) ReleaseConnection();
    log->Write(u"Opening old database");
    FastOpen();
    log->Write(u"Open result = 0x%.8x", hr);
  }
  if (Exists(temp) && (restored || movedBack)) {
    log->Write(u"Deleting temp file `%s`", temp.c_str());
    DeleteFile(temp.c_str());
  }
  log->Leave(u"CSQLiteDataProvider::Restore() = 0x%.8x", hr);
  return hr;
}
