// CSQLiteDataProvider: the connection, creating a file, the structure check
// that upgrades older files, closing and reopening, transactions and the
// statement operations everything else is built on.
#include "storage/SQLiteDataProvider.h"

#include "platform/base/Bstr.h"
#include "platform/base/Printf.h"
#include "platform/base/Utf.h"
#include "platform/system/FileSystem.h"
#include "storage/MainLog.h"
#include "storage/SQLiteSchema.h"
#include "storage/SQLiteStatement.h"
#include "storage/StoreStrings.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// Set once the property table has been written to the log in this process.
std::atomic<bool> g_propertiesDumped{false};

std::string HostPathText(LPCTSTR path) { return platform::HostPath(path).string(); }

// The platform's read-only attribute is enforced for every user, so a file
// that carries it is opened for reading only, as the engine does with a
// write-protected file.
int OpenFlagsFor(LPCTSTR path) {
  DWORD attributes = GetFileAttributes(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return SQLITE_OPEN_READONLY;
  }
  return SQLITE_OPEN_READWRITE;
}

// The name to open with those flags. A read-only file is opened immutable,
// so that the engine makes no log or shared-memory file beside it (which it
// does for a file in write-ahead mode, and cannot remove again); not when a
// log is already there, whose changes belong to the file.
std::string OpenNameFor(const std::string& file, int* flags) {
  if (*flags != SQLITE_OPEN_READONLY || std::filesystem::exists(file + "-wal")) return file;
  std::string uri = "file:";
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : std::filesystem::absolute(file).string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  *flags |= SQLITE_OPEN_URI;
  return uri + "?immutable=1";
}

// New files keep their changes in a write-ahead log, so that one saved
// change costs no disk flush; the log is flushed at each checkpoint and the
// file stays consistent when a process dies at any point. A connection to
// such a file needs only the normal level of flushing.
void ConfigureConnection(sqlite3* db) {
  sqlite3_extended_result_codes(db, 0);
  sqlite3_stmt* stmt = nullptr;
  bool wal = false;
  if (sqlite3_prepare_v2(db, "pragma journal_mode", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    const unsigned char* mode = sqlite3_column_text(stmt, 0);
    wal = mode != nullptr && sqlite3_stricmp(reinterpret_cast<const char*>(mode), "wal") == 0;
  }
  sqlite3_finalize(stmt);
  if (wal) sqlite3_exec(db, "pragma synchronous = NORMAL", nullptr, nullptr, nullptr);
}

// An I/O error for want of room on the disk is the engine's "full": the
// person is told the disk is full, not that a write failed.
int WithDiskFull(sqlite3* db, int rc) {
  if (db == nullptr || (rc & 0xFF) != SQLITE_IOERR) return rc;
  const int error = sqlite3_system_errno(db);
  return error == ENOSPC || error == EDQUOT ? SQLITE_FULL : rc;
}

// The data files that this process's connections hold open, by file
// identity. Another process's use of a shared-memory file shows in its
// locks, but this process's own locks never show to itself, and a connection
// that has just made that file has not grown it yet: so the process counts
// its own connections here.
class OpenDataFiles {
 public:
  using FileID = std::pair<dev_t, ino_t>;

  static OpenDataFiles& Get() {
    static OpenDataFiles files;
    return files;
  }

  void Add(sqlite3* db) {
    FileID id;
    if (!Identify(sqlite3_db_filename(db, "main"), &id)) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open[db] = id;
  }
  // `stillHeld`: the engine closes the connection only once its last
  // statement is finalised, unseen from here, so its file counts as open for
  // the rest of the process: a stray file kept is harmless, a live one
  // removed is not.
  void Remove(sqlite3* db, bool stillHeld) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_open.find(db);
    if (found == m_open.end()) return;
    if (stillHeld) m_held.push_back(found->second);
    m_open.erase(found);
  }
  bool IsOpen(const std::string& file) {
    FileID id;
    if (!Identify(file.c_str(), &id)) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [db, open] : m_open) {
      if (open == id) return true;
    }
    for (const FileID& held : m_held) {
      if (held == id) return true;
    }
    return false;
  }

 private:
  static bool Identify(const char* file, FileID* id) {
    struct stat status {};
    if (file == nullptr || file[0] == 0 || ::stat(file, &status) != 0) return false;
    *id = FileID(status.st_dev, status.st_ino);
    return true;
  }

  std::mutex m_mutex;
  std::map<sqlite3*, FileID> m_open;
  std::vector<FileID> m_held;
};

// Every connection the store makes is opened and closed through these two.
int OpenConnection(const std::string& name, sqlite3** slot, int flags) {
  int rc = sqlite3_open_v2(name.c_str(), slot, flags, nullptr);
  if (rc == SQLITE_OK) OpenDataFiles::Get().Add(*slot);
  return rc;
}

// A connection whose statements are still open is closed by the engine as
// soon as the last of them is finalised, so that the handle is never dropped
// with the file still held; that case answers SQLITE_BUSY.
int CloseConnection(sqlite3* db) {
  if (db == nullptr) return SQLITE_OK;
  const bool statementsOpen = sqlite3_next_stmt(db, nullptr) != nullptr;
  OpenDataFiles::Get().Remove(db, statementsOpen);
  sqlite3_close_v2(db);
  return statementsOpen ? SQLITE_BUSY : SQLITE_OK;
}

// After an open that failed: the shared-memory file and the empty log the
// engine made beside the data file go again. Only a shared-memory file of at
// most the engine's first 3 bytes, locked by no other process, beside no log
// or an empty one, of a data file that no connection of this process has
// open: a file that any connection uses has grown past that, or is locked,
// or is one of this process's.
void RemoveUnusedSharedMemory(const std::string& file) {
  if (OpenDataFiles::Get().IsOpen(file)) return;
  const std::string shm = file + "-shm";
  const std::string wal = file + "-wal";
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(shm, ec);
  if (ec || size > 3) return;
  const std::uintmax_t log = std::filesystem::file_size(wal, ec);
  const bool hasLog = !ec;
  if (hasLog && log > 0) return;
  const int fd = ::open(shm.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  const bool unused = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type == F_UNLCK;
  ::close(fd);
  if (unused) {
    if (hasLog) std::filesystem::remove(wal, ec);
    std::filesystem::remove(shm, ec);
    GetLog()->Write(u"Removed the unused shared-memory and log files of the failed open.");
  }
}

bool EqualsNoCase(const unsigned char* text, const char* expected) {
  return text != nullptr && sqlite3_stricmp(reinterpret_cast<const char*>(text), expected) == 0;
}

}  // namespace

CSQLiteDataProvider::CSQLiteDataProvider() { m_nOpenOptions = -1; }

CSQLiteDataProvider::~CSQLiteDataProvider() {
  CLog* log = GetLog();
  log->Enter(u"~CSQLiteDataProvider(), release connection: %i", m_bReleaseConnection);
  if (m_db != nullptr && m_bReleaseConnection) {
    log->Write(u"Releasing connection...");
    ReleaseConnection();
  }
  log->Leave(u"~CSQLiteDataProvider()");
}

BOOL CSQLiteDataProvider::IsValidFile(LPCTSTR path) {
  return CDataProvider::IsValidSQLiteFile(SysAllocString(path != nullptr ? path : u""));
}

// --- error texts ---

void CSQLiteDataProvider::SetErrorText(UINT id, LPCTSTR fallbackFormat, LONG code) {
  std::u16string fallback;
  if (fallbackFormat != nullptr) platform::FormatAppend(fallback, fallbackFormat, code);
  SetLastErrorText(id, fallbackFormat != nullptr ? fallback.c_str() : nullptr);
}

void CSQLiteDataProvider::SetErrorTextWithPath(UINT id, LPCTSTR path) {
  SetLastErrorText(0, StoreStrings::ErrorTextWithPath(CBstr(LoadResourceString(id)).Text(), id, path).c_str());
}

void CSQLiteDataProvider::SetErrorTextFromEngine(sqlite3* db) {
  if (db == nullptr) return;
  const void* message = sqlite3_errmsg16(db);
  if (message == nullptr) return;
  SetLastErrorText(0, static_cast<const char16_t*>(message));
}

// --- statement operations ---

int CSQLiteDataProvider::ExecuteScalar(const char* sql, LONGLONG* value) {
  ClearLastErrorText();
  if (value != nullptr) *value = 0;
  CSQLiteStatement statement;
  int rc = statement.Prepare(m_db, sql);
  if (rc != SQLITE_OK) return rc;
  rc = statement.Step();
  if (rc == SQLITE_ROW) {
    if (value != nullptr) *value = statement.ColumnInt64(0);
    return SQLITE_OK;
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int CSQLiteDataProvider::ExecuteNonQuery(const char* sql) {
  ClearLastErrorText();
  if (m_db == nullptr) return SQLITE_MISUSE;
  char* message = nullptr;
  int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    if (message != nullptr) SetLastErrorText(0, platform::Utf8ToUtf16(message).c_str());
  }
  sqlite3_free(message);
  return rc;
}

int CSQLiteDataProvider::PrepareStatement(const char* sql, CSQLiteStatement* statement) {
  ClearLastErrorText();
  return statement->Prepare(m_db, sql);
}

int CSQLiteDataProvider::RunAtomically(const std::function<int()>& work) {
  if (m_db == nullptr) return SQLITE_MISUSE;
  int rc = sqlite3_exec(m_db, "savepoint vbq_change", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = work();
  if (rc == SQLITE_OK) {
    int released = sqlite3_exec(m_db, "release vbq_change", nullptr, nullptr, nullptr);
    if (released == SQLITE_OK) return SQLITE_OK;
    rc = released;
  }
  // Keep the text of the failure that ended the change.
  sqlite3_exec(m_db, "rollback to vbq_change", nullptr, nullptr, nullptr);
  sqlite3_exec(m_db, "release vbq_change", nullptr, nullptr, nullptr);
  return rc;
}

// --- open, create, close ---

int CSQLiteDataProvider::InternalOpen(LPCTSTR path, LPCTSTR, LPCTSTR, LONG, sqlite3** slot) {
  CLog* log = GetLog();
  int rc = SQLITE_OK;
  try {
    log->Enter(u"CSQLiteDataProvider::InternalOpen(%s)", path != nullptr ? path : u"");
    ClearLastErrorText();
    if (*slot != nullptr) {
      log->Write(u"Disposing of an existing connection.");
      if (slot == &m_db) {
        Close();
      } else {
        CloseConnection(*slot);
        *slot = nullptr;
      }
      log->Write(u"Done.");
    }
    log->Write(u"Converting file name...");
    std::string file = HostPathText(path);
    log->Write(u"Opening a new connection...");
    int flags = OpenFlagsFor(path);
    const std::string name = OpenNameFor(file, &flags);
    rc = OpenConnection(name, slot, flags);
    log->Write(u"Result = %i", rc);
    if (rc != SQLITE_OK) {
      if (*slot != nullptr) {
        log->Write(u"errmsg() = `%S`", sqlite3_errmsg(*slot));
        rc = WithDiskFull(*slot, rc);
        log->Write(u"Closing the connection...");
        CloseConnection(*slot);
      }
      *slot = nullptr;
      if ((flags & SQLITE_OPEN_READONLY) == 0) RemoveUnusedSharedMemory(file);
      SetErrorTextWithPath(IDS_STORE_CONNECT_ERROR, path);
    } else {
      ConfigureConnection(*slot);
      if (!g_propertiesDumped.load()) {
        // The store's own connection: a closed store answers S_FALSE.
        HRESULT hr = DumpSysProperties();
        if (hr < 0) {
          log->Error(u"Error dumping config to log, hr = 0x%.8x", hr);
        } else {
          g_propertiesDumped.store(true);
        }
      }
    }
    log->Leave(u"CSQLiteDataProvider::InternalOpen() = %i", rc);
  } catch (const std::exception&) {
    log->Error(u"Unhandled error when opening the database.");
    return static_cast<int>(E_UNEXPECTED);
  }
  return rc;
}

// InternalOpen's E_UNEXPECTED passes through the mapping unchanged.
static HRESULT MapOpenResult(int rc) {
  if (rc == static_cast<int>(E_UNEXPECTED)) return E_UNEXPECTED;
  return CSQLiteDataProvider::SQLiteResultToHResult(rc);
}

// The engine's code inside a store's result (SQLITE_ERROR when it carries none).
static int EngineCode(HRESULT hr) {
  const int rc = static_cast<int>(hr & 0xFFFF);
  return rc == SQLITE_OK ? SQLITE_ERROR : rc;
}

HRESULT CSQLiteDataProvider::Open(LPCTSTR path, LPCTSTR login, LPCTSTR password, LONG openOptions,
                                  BOOL bCheckStructure) {
  int rc = InternalOpen(path, login, password, openOptions, &m_db);
  if (rc != SQLITE_OK) return MapOpenResult(rc);
  if (bCheckStructure) rc = CheckDBStructure(m_db);
  if (rc == SQLITE_OK) {
    StoreOpenArguments(path, login, password, openOptions);
    HRESULT hr = InitCounters();
    if (hr == S_OK) return S_OK;
    rc = EngineCode(hr);
  }
  rc = CloseFailedOpen(path, rc);
  if (bCheckStructure) GetLog()->Error(u"CheckDBStructure() failed: %i", rc);
  return SQLiteResultToHResult(rc);
}

HRESULT CSQLiteDataProvider::OpenWithoutCheck(LPCTSTR path, LPCTSTR login, LPCTSTR password, LONG openOptions,
                                              BOOL bInitCounters) {
  int rc = InternalOpen(path, login, password, openOptions, &m_db);
  if (rc != SQLITE_OK) return MapOpenResult(rc);
  StoreOpenArguments(path, login, password, openOptions);
  if (bInitCounters) {
    // Counters asked for and not read would have stamps handed out from
    // nothing: the open does not stand without them.
    const HRESULT hr = InitCounters();
    if (FAILED(hr)) return SQLiteResultToHResult(CloseFailedOpen(path, EngineCode(hr)));
  }
  return S_OK;
}

int CSQLiteDataProvider::CloseFailedOpen(LPCTSTR path, int rc) {
  rc = WithDiskFull(m_db, rc);
  const bool readOnly = OpenFlagsFor(path) == SQLITE_OPEN_READONLY;
  Close();
  if (!readOnly) RemoveUnusedSharedMemory(HostPathText(path));
  SetErrorTextWithPath(IDS_STORE_CONNECT_ERROR, path);
  return rc;
}

HRESULT CSQLiteDataProvider::InitCounters() { return ReloadCounters(); }

HRESULT CSQLiteDataProvider::FindNewestStamp(LONGLONG* newest) {
  *newest = 0;
  for (LPCTSTR table : kVersionedTables) {
    CSQLiteStatement present;
    int rc = present.Prepare(m_db, "select 1 from sqlite_master where type = 'table' and name = ? collate nocase");
    if (rc == SQLITE_OK) {
      present.BeginBind();
      present.BindText(table);
      rc = present.BindResult();
    }
    if (rc == SQLITE_OK) rc = present.Step();
    if (rc == SQLITE_DONE) continue;  // a table an older file does not have yet
    if (rc != SQLITE_ROW) return SQLiteResultToHResult(rc);
    CSQLiteStatement highest;
    rc = highest.Prepare(m_db, ("select Max(Ver) from " + platform::Utf16ToUtf8(table)).c_str());
    if (rc == SQLITE_OK) rc = highest.Step();
    if (rc != SQLITE_ROW) return SQLiteResultToHResult(rc == SQLITE_DONE ? SQLITE_ERROR : rc);
    *newest = std::max(*newest, highest.ColumnInt64(0));
  }
  return S_OK;
}

int CSQLiteDataProvider::CheckDBStructure(sqlite3* db) {
  CLog* log = GetLog();
  log->Enter(u"CSQLiteDataProvider::CheckDBStructure(0x%.8x)", static_cast<unsigned>(reinterpret_cast<uintptr_t>(db)));
  int rc = SQLITE_OK;

  // Runs one statement of the upgrade; its failure leaves the engine's text.
  auto execute = [&](const char* sql) {
    rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) SetErrorTextFromEngine(db);
    return rc == SQLITE_OK;
  };
  auto executeNumbered = [&](int number) {
    log->Write(u"Executing stmt %i...", number);
    bool ok = execute(CSQLiteSchema::GetCreateStatement(number));
    log->Write(u"Result is %i", rc);
    return ok;
  };
  // Reads the column names of a table; notes the ones asked for.
  auto readColumns = [&](const char* sql, const char* first, bool* hasFirst, const char* second, bool* hasSecond) {
    CSQLiteStatement statement;
    rc = statement.Prepare(db, sql);
    if (rc != SQLITE_OK) return false;
    while ((rc = statement.Step()) == SQLITE_ROW) {
      const unsigned char* name = sqlite3_column_text(statement.Get(), 1);
      if (EqualsNoCase(name, first)) *hasFirst = true;
      if (second != nullptr && EqualsNoCase(name, second)) *hasSecond = true;
    }
    if (rc != SQLITE_DONE) return false;
    rc = SQLITE_OK;
    return true;
  };
  auto count = [&](const char* sql, LONGLONG* value) {
    CSQLiteStatement statement;
    *value = 0;
    rc = statement.Prepare(db, sql);
    if (rc != SQLITE_OK) return false;
    rc = statement.Step();
    if (rc == SQLITE_ROW) {
      *value = statement.ColumnInt64(0);
      rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
      rc = SQLITE_OK;
    }
    return rc == SQLITE_OK;
  };

  [&] {
    LONGLONG v3Indexes = 0;
    if (!count("select count(*) from sqlite_master where type = 'index' and name like 'v3_%'", &v3Indexes)) return;
    if (v3Indexes == 0) {
      for (int n = CSQLiteSchema::kFirstV3Index; n < CSQLiteSchema::kFirstV3Index + 4; ++n) {
        if (!executeNumbered(n)) return;
      }
    }
    bool hasFlagID = false, hasStarred = false, hasLatitude = false, unused = false;
    if (!readColumns("pragma table_info(TodoItems)", "flagid", &hasFlagID, "starred", &hasStarred)) return;
    if (!readColumns("pragma table_info(Places)", "latitude", &hasLatitude, nullptr, &unused)) return;
    LONGLONG flags = 0, colorCoding = 0, viewIndexes = 0, bookmarks = 0;
    if (!count("select count(*) from sqlite_master where type = 'table' and name = 'Flags'", &flags)) return;
    if (!count("select count(*) from sqlite_master where type = 'table' and name = 'ColorCoding'", &colorCoding)) {
      return;
    }
    if (!count("select count(*) from sqlite_master where type = 'table' and name = 'ViewIndexes'", &viewIndexes)) {
      return;
    }
    if (!count("select count(*) from sqlite_master where type = 'table' and name = 'Bookmarks'", &bookmarks)) return;
    if (!hasFlagID && !execute("ALTER TABLE TodoItems ADD FlagID INTEGER")) return;
    if (!hasStarred) {
      if (!execute("ALTER TABLE TodoItems ADD Starred INTEGER")) return;
      if (!execute("ALTER TABLE TodoItems ADD StarToggleDateTime DOUBLE")) return;
    }
    if (!hasLatitude) {
      if (!execute("ALTER TABLE Places ADD Latitude DOUBLE")) return;
      if (!execute("ALTER TABLE Places ADD Longitude DOUBLE")) return;
      if (!execute("ALTER TABLE Places ADD Radius INTEGER")) return;
    }
    if (flags == 0 && !executeNumbered(CSQLiteSchema::kFlagsTable)) return;
    if (colorCoding == 0) {
      if (!executeNumbered(CSQLiteSchema::kColorCodingTable)) return;
      if (!executeNumbered(CSQLiteSchema::kColorCodingTable + 1)) return;
    }
    if (viewIndexes == 0) {
      for (int n = CSQLiteSchema::kViewIndexesTable; n < CSQLiteSchema::kViewIndexesTable + 3; ++n) {
        if (!executeNumbered(n)) return;
      }
    }
    if (bookmarks == 0 && !executeNumbered(CSQLiteSchema::kBookmarksTable)) return;
  }();

  log->Leave(u"CSQLiteDataProvider::CheckDBStructure() = %i", rc);
  return rc;
}

HRESULT CSQLiteDataProvider::CreateDatabase(LPCTSTR path, LPCTSTR, LPCTSTR) {
  CLog* log = GetLog();
  log->Enter(u"CSQLiteDataProvider::CreateDatabase(`%s`)", path != nullptr ? path : u"");
  ClearLastErrorText();

  log->Write(u"Creating an empty db...");
  std::string file = HostPathText(path);
  sqlite3* created = nullptr;
  int rc = OpenConnection(file, &created, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  log->Write(u"Creating an empty db result is %i", rc);
  CloseConnection(created);

  if (rc != SQLITE_OK) {
    SetErrorTextWithPath(IDS_STORE_CREATE_ERROR, path);
  } else {
    log->Write(u"Opening an empty db...");
    sqlite3* db = nullptr;
    rc = InternalOpen(path, u"", u"", 0, &db);
    if (rc != SQLITE_OK) {
      log->Error(u"Error %i opening an empty db.", rc);
    } else {
      // The file's journal mode is kept in the file itself.
      sqlite3_exec(db, "pragma journal_mode = WAL", nullptr, nullptr, nullptr);
      sqlite3_exec(db, "pragma synchronous = NORMAL", nullptr, nullptr, nullptr);
      log->Write(u"Creating schema...");
      for (int n = 0; n < CSQLiteSchema::kStatementCount; ++n) {
        log->Write(u"Executing stmt %i out of %i...", n, CSQLiteSchema::kStatementCount);
        char* message = nullptr;
        rc = sqlite3_exec(db, CSQLiteSchema::GetCreateStatement(n), nullptr, nullptr, &message);
        log->Write(u"Result is %i", rc);
        if (rc != SQLITE_OK && message != nullptr) SetLastErrorText(0, platform::Utf8ToUtf16(message).c_str());
        sqlite3_free(message);
        if (rc != SQLITE_OK) break;
      }
      if (rc != SQLITE_OK && GetLastErrorText().IsEmpty()) {
        log->Error(u"Error creating schema %i", rc);
        SetErrorText(IDS_STORE_SCHEMA_ERROR, u"Error creating the database schema, error = %i", rc);
      }
      CloseConnection(db);
    }
  }
  HRESULT hr = MapOpenResult(rc);
  if (FAILED(hr)) {
    if (GetLastErrorText().IsEmpty()) SetErrorText(IDS_STORE_NEW_DATABASE_ERROR, u"Error creating the database, error = %i", rc);
  }
  log->Leave(u"CSQLiteDataProvider::CreateDatabase() = %i", rc);
  return hr;
}

HRESULT CSQLiteDataProvider::Close() {
  ClearLastErrorText();
  if (m_db == nullptr) return S_OK;
  // Closing keeps what an open transaction changed; a commit that fails is
  // the result of the close, whose rollback then takes those changes back.
  HRESULT hr = S_OK;
  if (sqlite3_get_autocommit(m_db) == 0) {
    hr = SQLiteResultToHResult(ExecuteNonQuery("commit"));
    if (FAILED(hr)) GetLog()->Error(u"The open transaction was not committed, hr = 0x%.8x", hr);
  }
  int rc = CloseConnection(m_db);
  if (rc != SQLITE_OK) GetLog()->Error(u"sqlite3_close() returned %i", rc);
  m_db = nullptr;
  return hr;
}

void CSQLiteDataProvider::ReleaseConnection() {
  if (m_db == nullptr) return;
  GetLog()->Write(u"CSQLiteDataProvider::ReleaseConnection()");
  Close();
}

int CSQLiteDataProvider::FastOpen() {
  LPCTSTR path = GetFilePath();
  std::string file = HostPathText(path);
  int flags = OpenFlagsFor(path);
  const std::string name = OpenNameFor(file, &flags);
  int rc = OpenConnection(name, &m_db, flags);
  if (rc != SQLITE_OK) {
    CloseConnection(m_db);
    m_db = nullptr;
  } else {
    ConfigureConnection(m_db);
  }
  return rc;
}

bool CSQLiteDataProvider::IsInTransaction() const { return m_db != nullptr && sqlite3_get_autocommit(m_db) == 0; }

HRESULT CSQLiteDataProvider::Reopen(BOOL bFastReopen) {
  CLog* log = GetLog();
  log->Enter(u"CSQLiteDataProvider::Reopen(bFastReopen: %i)", bFastReopen);
  HRESULT hr = S_FALSE;
  if (IsInTransaction()) {
    hr = RefuseInTransaction(u"CSQLiteDataProvider::Reopen()");
  } else if (m_db != nullptr) {
    ReleaseConnection();
    if (bFastReopen) {
      hr = SQLiteResultToHResult(FastOpen());
    } else {
      // Copies: Open replaces the stored texts.
      std::u16string path = GetFilePath() != nullptr ? GetFilePath() : u"";
      // Copies: opening replaces the texts held.
      CBstr login = CBstr::Copy(GetLogin());
      CBstr password = CBstr::Copy(GetPassword());
      hr = Open(path.c_str(), login.Get(), password.Get(), GetOpenOptions(), FALSE);
    }
  }
  log->Leave(u"CSQLiteDataProvider::Reopen() = 0x%.8x", hr);
  return hr;
}

HRESULT CSQLiteDataProvider::BeginTransaction() { return SQLiteResultToHResult(ExecuteNonQuery("begin")); }

HRESULT CSQLiteDataProvider::RollbackTransaction() { return SQLiteResultToHResult(ExecuteNonQuery("rollback")); }

HRESULT CSQLiteDataProvider::CommitTransaction() {
  const HRESULT hr = SQLiteResultToHResult(ExecuteNonQuery("commit"));
  // A commit the engine refuses for now (another connection reading the
  // file) leaves the transaction open: it ends here, so that no later write
  // joins it and no close commits what the caller was told failed. The text
  // of the refusal stays.
  if (FAILED(hr) && m_db != nullptr && sqlite3_get_autocommit(m_db) == 0)
    sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr);
  return hr;
}

BSTR CSQLiteDataProvider::GetEngineVersionInfo() {
  // The version the linked engine reports.
  std::u16string text = u"SQLite version: ";
  text += platform::Utf8ToUtf16(sqlite3_libversion());
  text += u"\r\n";
  return SysAllocString(text.c_str());
}

HRESULT CSQLiteDataProvider::DumpSysProperties() {
  CLog* log = GetLog();
  if (!log->IsEnabled() || m_db == nullptr) return S_FALSE;
  CSQLiteStatement statement;
  int rc = statement.Prepare(m_db, "select PropName, PropValue from VorbelSys order by PropName");
  if (rc != SQLITE_OK) return SQLiteResultToHResult(rc);
  while (statement.Step() == SQLITE_ROW) {
    CString name = statement.ColumnText(0);
    CString value = statement.ColumnText(1);
    log->Write(u"name: `%s`\t\tvalue: `%s`", name.GetString(), value.GetString());
  }
  return S_OK;
}
