/*
 * Makes, opens, queries and compacts database files through SQLite, with passwords and encryption
 * handled around it. Create and Open check the path and turn the password into a key, then both
 * hand over to OpenHost, which picks the file layers and sets up the connection. Statement text
 * goes through Translate to a plan and from there through Prepare to an SQLite statement. Plans
 * and column facts are cached per database, so SchemaChanged must be called whenever the schema
 * may differ. Failures of an open database are kept in m_error through Result or Fail, while
 * Create and Open report through their error argument because no object exists yet.
 */
#include "platform/data/SqlCeDatabase.h"

#include "platform/base/Utf.h"
#include "platform/data/CeDatabase.h"
#include "platform/data/CeVolume.h"
#include "platform/data/OleDb.h"
#include "platform/system/File.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Path.h"

#include <sqlite3.h>

#include <system_error>

namespace platform::data {
namespace {

// How long a statement waits for another connection's write to finish.
constexpr int kBusyTimeoutMs = 5000;
// Translations kept per database; a store sends a few dozen different texts.
constexpr size_t kMaxPlans = 256;

// Takes a copy on purpose: the result is a cache key, and the caller's name keeps its own letter
// case.
std::u16string Lower(std::u16string text) {
  ToLowerInPlace(text);
  return text;
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

const char16_t* SqlStateOf(int rc) {
  // The low byte of an extended code is its primary code. A unique violation, 2067, is 8 * 256 +
  // 19, so the mask gives 19, SQLITE_CONSTRAINT, and the state 23000.
  switch (rc & 0xFF) {
    case SQLITE_ERROR:
    case SQLITE_RANGE:
      return u"42000";
    case SQLITE_CONSTRAINT:
      return u"23000";
    case SQLITE_MISMATCH:
      return u"22018";
    default:
      return u"HY000";
  }
}

void SetError(SqlCeError* error, HRESULT hr, std::u16string description, LONG native = 0,
              const char16_t* state = u"HY000") {
  *error = SqlCeError{hr, std::move(description), native, state};
}

}  // namespace

HRESULT SqlCeDatabase::Create(LPCTSTR path, const std::u16string& password, bool encrypt,
                              std::shared_ptr<SqlCeDatabase>* database, SqlCeError* error) {
  database->reset();
  *error = SqlCeError{};
  if (path == nullptr || path[0] == 0) {
    SetError(error, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), u"No database file was named.");
    return error->hr;
  }
  std::filesystem::path host = HostPath(path);
  SqlCePasswordRecord record;
  CipherKey key{};
  // The password is checked before the file is made, so a refused one leaves nothing on disk.
  HRESULT hr = MakePasswordRecord(password, encrypt, &record, &key);
  if (FAILED(hr)) {
    SetError(error, hr, hr == E_INVALIDARG ? u"A database is encrypted only with a password."
                                           : u"The password cannot be prepared.");
    return hr;
  }
  hr = CreateSqlCeFile(host, record);
  // An existing file ends the call here, so the removal further down can only hit a file that this
  // call made.
  if (FAILED(hr)) {
    WipeKey(&key);
    SetError(error, hr,
             hr == HRESULT_FROM_WIN32(ERROR_FILE_EXISTS) ? u"The file `" + std::u16string(path) + u"` exists already."
                                                         : u"The file `" + std::u16string(path) + u"` cannot be made.");
    return hr;
  }
  hr = OpenHost(path, record, key, false, database, error);
  // The open database reads pages through its key registration, so this copy of the key is no
  // longer needed whether OpenHost succeeded or not.
  WipeKey(&key);
  if (FAILED(hr)) {
    // The error_code form of remove does not throw when a file is absent, and the error from
    // OpenHost remains the one reported.
    std::error_code ignored;
    std::filesystem::remove(host, ignored);
    std::filesystem::remove(host.string() + "-journal", ignored);
  }
  return hr;
}

HRESULT SqlCeDatabase::Open(LPCTSTR path, const std::u16string& password, std::shared_ptr<SqlCeDatabase>* database,
                            SqlCeError* error) {
  database->reset();
  *error = SqlCeError{};
  if (path == nullptr || path[0] == 0) {
    SetError(error, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), u"No database file was named.");
    return error->hr;
  }
  std::u16string name = u"The database file `" + std::u16string(path) + u"`";
  // The checks run from the outside in: the path exists, it is a file, it has the right format,
  // its password record can be read, and the password fits. Each gives its own error text, and
  // SQLite is reached only after all of them.
  DWORD attributes = GetFileAttributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    SetError(error, HRESULT_FROM_WIN32(GetLastError()), name + u" cannot be found.");
    return error->hr;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    SetError(error, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), name + u" is a folder.");
    return error->hr;
  }
  std::filesystem::path host = HostPath(path);
  if (!IsSqlCeFile(host)) {
    // The code is fetched before other calls can change it. Zero means that no system call failed,
    // so the file simply has another format and ERROR_BAD_FORMAT is reported.
    DWORD code = GetLastError();
    SetError(error, HRESULT_FROM_WIN32(code != 0 ? code : ERROR_BAD_FORMAT),
             name + u" is no SQL Server Compact database.");
    return error->hr;
  }
  SqlCePasswordRecord record;
  HRESULT hr = ReadPasswordRecord(host, &record);
  if (FAILED(hr)) {
    SetError(error, hr, name + u" cannot be read.");
    return hr;
  }
  CipherKey key{};
  hr = UnlockPasswordRecord(record, password, &key);
  if (FAILED(hr)) {
    // SQL state 28000 marks a failed login, and the empty password gets its own text, so a caller
    // can ask for one instead of reporting a wrong one.
    if (hr == DB_SEC_E_AUTH_FAILED) {
      SetError(error, hr,
               password.empty() ? u"The database is protected by a password; it opens only with its password."
                                : u"The password is not the database's.",
               0, u"28000");
    } else {
      SetError(error, hr, name + u" cannot be opened.");
    }
    return hr;
  }
  // A file marked read-only is opened for reading; asking for write access would be at odds with
  // its attribute.
  hr = OpenHost(path, record, key, (attributes & FILE_ATTRIBUTE_READONLY) != 0, database, error);
  WipeKey(&key);
  return hr;
}

HRESULT SqlCeDatabase::OpenHost(LPCTSTR path, const SqlCePasswordRecord& record, const CipherKey& key, bool readOnly,
                                std::shared_ptr<SqlCeDatabase>* database, SqlCeError* error) {
  std::filesystem::path host = HostPath(path);
  // From here on each early return destroys this object, whose destructor closes the connection
  // and drops the key. The caller's pointer is set only at the very end.
  std::shared_ptr<SqlCeDatabase> opened(new SqlCeDatabase());
  opened->m_path = path;
  opened->m_record = record;
  const char* vfs = ContainerVfsName(SqlCeFileFormat());
  // An encrypted file needs two layers: the cipher VFS is built upon the container VFS. Either
  // name may come back null, which the next test catches.
  if (vfs != nullptr && record.encrypted) vfs = CipherVfsName(vfs);
  if (vfs == nullptr) {
    SetError(error, E_FAIL, u"The database engine cannot be started.");
    return error->hr;
  }
  unsigned token = 0;
  if (record.encrypted) {
    // The URI carries only a token for the key. The registration is stored in the object because
    // the connection needs it as long as it is open.
    opened->m_key = std::make_unique<CipherKeyRegistration>(key);
    token = opened->m_key->Token();
  }
  // SQLITE_OPEN_URI makes SQLite read the name as a URI with its parameters. SQLITE_OPEN_CREATE is
  // left out, so a missing file is an error and not a new database.
  int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_URI;
  int rc = sqlite3_open_v2(ContainerUri(host, vfs, token).c_str(), &opened->m_db, flags, nullptr);
  sqlite3* db = opened->m_db;
  if (rc == SQLITE_OK) {
    // Later error codes carry detail in their upper bits, which is why they are masked with 0xFF
    // when compared with primary codes.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Only a new, empty database takes the page size; the cipher seals pages of this size.
    rc = Exec(db, "pragma page_size = 4096");
    if (rc == SQLITE_OK) rc = Exec(db, "pragma temp_store = memory");
    // Reading the schema also checks that the database can be read at all.
    if (rc == SQLITE_OK) rc = Exec(db, "select count(*) from sqlite_master");
    // WAL mode is recorded in the file and so needs write access. It must follow the page size,
    // which SQLite no longer changes in WAL mode.
    if (rc == SQLITE_OK && !readOnly) rc = Exec(db, "pragma journal_mode = wal");
    // In WAL mode this setting syncs at checkpoints and not at each commit: a power failure may
    // cost the last commits but does not damage the database.
    if (rc == SQLITE_OK) rc = Exec(db, "pragma synchronous = normal");
  }
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a connection even when opening fails, and its message tells more.
    // Without one only the plain code is left. Both are read before `opened` closes the
    // connection.
    int extended = db != nullptr ? sqlite3_extended_errcode(db) : rc;
    HRESULT hr = (rc & 0xFF) == SQLITE_NOTADB || extended == SQLITE_IOERR_DATA || (rc & 0xFF) == SQLITE_CORRUPT
                     ? HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT)
                     : HResultFromEngine(rc, db != nullptr ? sqlite3_errmsg(db) : nullptr);
    SetError(error, hr, u"The database file `" + std::u16string(path) + u"` cannot be read: " +
                            Utf8ToUtf16(db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc)),
             extended);
    return hr;  // `opened` closes the connection
  }
  *database = std::move(opened);
  return S_OK;
}

SqlCeDatabase::~SqlCeDatabase() { Close(); }

void SqlCeDatabase::Close() {
  // Makes a second call harmless, as when the destructor follows an explicit Close.
  if (m_db == nullptr) return;
  // What a caller left open is given up, as when the connection drops.
  sqlite3_close_v2(m_db);
  // A null m_db is the closed state that the other methods test for. The key goes after the
  // connection, because closing can still move pages from the WAL into the file.
  m_db = nullptr;
  m_key.reset();
}

// Turns an SQLite code into an HRESULT and records a failure in m_error. It must run before
// another call on the connection, which would replace the message. A row or a finished statement
// counts as success, and success leaves the last error in place.
HRESULT SqlCeDatabase::Result(int rc) {
  if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return S_OK;
  const char* message = m_db != nullptr ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
  int extended = m_db != nullptr ? sqlite3_extended_errcode(m_db) : rc;
  HRESULT hr = extended == SQLITE_IOERR_DATA || (rc & 0xFF) == SQLITE_CORRUPT ? HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT)
               : (rc & 0xFF) == SQLITE_MISMATCH                          ? DB_E_CANTCONVERTVALUE
                                                                          : HResultFromEngine(rc, message);
  m_error = SqlCeError{hr, Utf8ToUtf16(message != nullptr ? message : ""), extended, SqlStateOf(rc)};
  return hr;
}

// For failures found outside the engine, so the native code is 0.
HRESULT SqlCeDatabase::Fail(HRESULT hr, std::u16string description, const char16_t* sqlState) {
  m_error = SqlCeError{hr, std::move(description), 0, sqlState};
  return hr;
}

HRESULT SqlCeDatabase::Translate(std::u16string_view text, SqlCePlan* plan) {
  if (m_db == nullptr) return Fail(E_UNEXPECTED, u"The database is closed.");
  // Plans are found by their exact text; another blank or letter case makes another entry.
  auto it = m_plans.find(text);
  if (it != m_plans.end()) {
    *plan = it->second;
    return S_OK;
  }
  std::u16string description;
  // The translation asks for column types and depends on them, so SchemaChanged has to drop the
  // plans along with the types.
  HRESULT hr = TranslateSqlCe(
      text, [this](const std::u16string& table, const std::u16string& column) { return ColumnType(table, column); },
      plan, &description);
  if (FAILED(hr)) return Fail(hr, description, hr == DB_E_CANTCONVERTVALUE ? u"22007" : u"42000");
  // A schema statement changes what later texts mean.
  if (plan->kind != SqlCePlan::Kind::kSchema) {
    // A full cache is emptied as a whole: the 257th different text clears the 256 before it and is
    // then the only entry.
    if (m_plans.size() >= kMaxPlans) m_plans.clear();
    m_plans.emplace(std::u16string(text), *plan);
  }
  return S_OK;
}

// On success the caller owns the statement and must finalize it. With no tail pointer passed, only
// the first statement in the plan's text is compiled.
HRESULT SqlCeDatabase::Prepare(const SqlCePlan& plan, sqlite3_stmt** statement) {
  *statement = nullptr;
  if (m_db == nullptr) return Fail(E_UNEXPECTED, u"The database is closed.");
  int rc = sqlite3_prepare_v2(m_db, plan.sql.c_str(), static_cast<int>(plan.sql.size()), statement, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(*statement);
    *statement = nullptr;
    return Result(rc);
  }
  return S_OK;
}

// An unknown table or column gives a default type, and that answer is cached too. It holds until
// SchemaChanged, even if the column is added in between.
SqlCeColumnType SqlCeDatabase::ColumnType(const std::u16string& table, const std::u16string& column) {
  auto key = std::make_pair(Lower(table), Lower(column));
  auto it = m_columnTypes.find(key);
  if (it != m_columnTypes.end()) return it->second;
  SqlCeColumnType type;
  const char* declared = nullptr;
  if (m_db != nullptr && sqlite3_table_column_metadata(m_db, "main", Utf16ToUtf8(table).c_str(),
                                                        Utf16ToUtf8(column).c_str(), &declared, nullptr, nullptr,
                                                        nullptr, nullptr) == SQLITE_OK) {
    type = ParseSqlCeColumnType(declared != nullptr ? declared : "");
  }
  m_columnTypes.emplace(std::move(key), type);
  return type;
}

bool SqlCeDatabase::HasIdentity(const std::u16string& table) {
  std::u16string key = Lower(table);
  auto it = m_identities.find(key);
  if (it != m_identities.end()) return it->second;
  // Asked for "rowid", SQLite describes the table's INTEGER PRIMARY KEY column if one is declared,
  // and the flag is set only when that column is AUTOINCREMENT. The column's name is not needed
  // here; IdentityColumn finds it.
  int autoIncrement = 0;
  bool identity = m_db != nullptr &&
                  sqlite3_table_column_metadata(m_db, "main", Utf16ToUtf8(table).c_str(), "rowid", nullptr, nullptr,
                                                nullptr, nullptr, &autoIncrement) == SQLITE_OK &&
                  autoIncrement != 0;
  m_identities.emplace(std::move(key), identity);
  return identity;
}

std::u16string SqlCeDatabase::IdentityColumn(const std::u16string& table) {
  std::u16string key = Lower(table);
  auto it = m_identityColumns.find(key);
  if (it != m_identityColumns.end()) return it->second;
  std::u16string column;
  if (HasIdentity(table)) {
    // The rowid's own name: the table's one key column.
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, "select name from pragma_table_info(?) where pk = 1", -1, &statement, nullptr) ==
        SQLITE_OK) {
      const std::string name = Utf16ToUtf8(table);
      sqlite3_bind_text(statement, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(statement) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        if (text != nullptr) column = Utf8ToUtf16(text);
      }
    }
    sqlite3_finalize(statement);
  }
  // A table without an identity is remembered with an empty name.
  m_identityColumns.emplace(std::move(key), column);
  return column;
}

// The four caches are cleared together since each answer was drawn from the schema; one left over
// could describe a table that is gone.
void SqlCeDatabase::SchemaChanged() {
  m_columnTypes.clear();
  m_identities.clear();
  m_identityColumns.clear();
  m_plans.clear();
}

// SQLite turns autocommit off at "begin" and on again when the transaction ends, also when it
// rolls back by itself after an error.
bool SqlCeDatabase::InTransaction() const { return m_db != nullptr && sqlite3_get_autocommit(m_db) == 0; }

HRESULT SqlCeDatabase::BeginTransaction() {
  if (m_db == nullptr) return Fail(E_UNEXPECTED, u"The database is closed.");
  // A plain "begin" takes no lock; the first read or write does. A second one inside a transaction
  // fails.
  return Result(Exec(m_db, "begin"));
}

HRESULT SqlCeDatabase::CommitTransaction() {
  if (m_db == nullptr) return Fail(E_UNEXPECTED, u"The database is closed.");
  return Result(Exec(m_db, "commit"));
}

HRESULT SqlCeDatabase::RollbackTransaction() {
  if (m_db == nullptr) return Fail(E_UNEXPECTED, u"The database is closed.");
  // A schema change inside the transaction goes with it.
  SchemaChanged();
  return Result(Exec(m_db, "rollback"));
}

// Writes a compacted copy to a new file with its own password and leaves this database as it is.
// VACUUM fails inside a transaction, so none may be open on this connection.
HRESULT SqlCeDatabase::Compact(LPCTSTR target, const std::u16string& password, bool encrypt) {
  if (m_db == nullptr) return Fail(E_UNEXPECTED, u"The database is closed.");
  if (target == nullptr || target[0] == 0) {
    return Fail(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), u"No destination file was named.");
  }
  std::filesystem::path host = HostPath(target);
  SqlCePasswordRecord record;
  CipherKey key{};
  HRESULT hr = MakePasswordRecord(password, encrypt, &record, &key);
  if (FAILED(hr)) return Fail(hr, u"A database is encrypted only with a password.");
  hr = CreateSqlCeFile(host, record);
  if (FAILED(hr)) {
    WipeKey(&key);
    return Fail(hr, hr == HRESULT_FROM_WIN32(ERROR_FILE_EXISTS)
                        ? u"The destination file `" + std::u16string(target) + u"` exists already."
                        : u"The destination file `" + std::u16string(target) + u"` cannot be made.");
  }
  const char* vfs = ContainerVfsName(SqlCeFileFormat());
  if (vfs != nullptr && record.encrypted) vfs = CipherVfsName(vfs);
  // Declared outside the block below so that the key stays registered while the copy is written;
  // it ends with the call.
  std::unique_ptr<CipherKeyRegistration> registration;
  if (record.encrypted) registration = std::make_unique<CipherKeyRegistration>(key);
  WipeKey(&key);
  // A missing VFS does not return at once, because the file made above still has to be removed.
  hr = vfs == nullptr ? Fail(E_FAIL, u"The database engine cannot be started.") : S_OK;
  if (SUCCEEDED(hr)) {
    std::string uri = ContainerUri(host, vfs, registration != nullptr ? registration->Token() : 0);
    sqlite3_stmt* statement = nullptr;
    // SQLite reads the target as a URI because this connection was opened with SQLITE_OPEN_URI;
    // the target's VFS and key token travel in it.
    int rc = sqlite3_prepare_v2(m_db, "vacuum into ?", -1, &statement, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_bind_text(statement, 1, uri.c_str(), static_cast<int>(uri.size()), SQLITE_TRANSIENT);
    if (rc == SQLITE_OK) rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    // A finished step gives SQLITE_DONE, which Result takes as success.
    hr = Result(rc);
  }
  // Removes the incomplete destination file. Its existence was ruled out earlier, so nothing of
  // the caller's is lost.
  if (FAILED(hr)) {
    std::error_code ignored;
    std::filesystem::remove(host, ignored);
    std::filesystem::remove(host.string() + "-journal", ignored);
  }
  return hr;
}

}  // namespace platform::data
