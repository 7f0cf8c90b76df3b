/*
 * Opens the SQLite database inside a CE volume file and serves one connection to its users:
 * prepared statements, bound values, column types and transactions. Open checks the file, connects
 * through the container's VFS and sets the connection up, and hands out an object only if every
 * step worked. Engine codes from later calls go through Result, which keeps the message in
 * m_lastError and maps the code to an HRESULT. After Close, m_db is null, and preparing a
 * statement or starting or ending a transaction returns ADO_E_OBJECTCLOSED.
 */
#include "platform/data/CeDatabase.h"

#include "platform/base/Utf.h"
#include "platform/data/AdoCe.h"
#include "platform/data/CeVolume.h"
#include "platform/system/File.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Path.h"

#include <sqlite3.h>

#include <cstring>
#include <system_error>

namespace platform::data {
namespace {

// How long a statement waits for another connection's write to finish.
constexpr int kBusyTimeoutMs = 5000;

// The catalog of tables, as ADO CE shows it: one row per table, in the order
// the tables were made, the catalog itself first. Names compare without
// regard to case.
constexpr char kCatalogView[] =
    "create temp view MSysTables as "
    "select TableName collate nocase as TableName from ("
    "select 0 as kind, 0 as made, 'MSysTables' as TableName "
    "union all select 1, rowid, name from main.sqlite_master "
    "where type = 'table' and name not like 'sqlite\\_%' escape '\\' "
    "order by kind, made)";

std::u16string Lower(std::u16string text) {
  ToLowerInPlace(text);
  return text;
}

// Rows are discarded and no message is taken here; callers get the text from sqlite3_errmsg.
int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

}  // namespace

HRESULT HResultFromEngine(int rc, const char* message) {
  // The low byte of an extended code is its primary code: SQLITE_CONSTRAINT_UNIQUE is 2067 or
  // 0x813, and 0x13 is SQLITE_CONSTRAINT.
  switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return S_OK;
    case SQLITE_ERROR:
      // SQLITE_ERROR covers many kinds of bad SQL, so only the message text tells a missing table
      // apart.
      if (message != nullptr && std::strstr(message, "no such table") != nullptr) return DB_E_NOTABLE;
      return DB_E_ERRORSINCOMMAND;
    case SQLITE_RANGE:
      return DB_E_ERRORSINCOMMAND;
    case SQLITE_CONSTRAINT:
      return DB_E_INTEGRITYVIOLATION;
    case SQLITE_TOOBIG:
      return DB_E_DATAOVERFLOW;
    case SQLITE_MISMATCH:
      return ADO_E_DATACONVERSION;
    case SQLITE_NOMEM:
      return E_OUTOFMEMORY;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return E_ACCESSDENIED;
    case SQLITE_FULL:
      return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    case SQLITE_IOERR:
      return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);
    case SQLITE_CANTOPEN:
      return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    default:
      return E_FAIL;
  }
}

HRESULT CeDatabase::Open(LPCTSTR path, std::shared_ptr<CeDatabase>* database) {
  // Cleared first, so a failed open leaves the caller with null.
  database->reset();
  if (path == nullptr || path[0] == 0) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
  DWORD attributes = GetFileAttributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return HRESULT_FROM_WIN32(GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
  std::filesystem::path host = HostPath(path);
  if (!IsCeVolumeFile(host)) {
    DWORD error = GetLastError();
    // With no error set, HRESULT_FROM_WIN32(0) would be S_OK and the refusal would look like
    // success, so ERROR_BAD_FORMAT stands in.
    return HRESULT_FROM_WIN32(error != 0 ? error : ERROR_BAD_FORMAT);
  }
  const char* vfs = ContainerVfsName(CeVolumeFormat());
  // SQLite takes a null name to mean its default VFS, which would read the container as a plain
  // database file.
  if (vfs == nullptr) return E_FAIL;
  bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  sqlite3* db = nullptr;
  // Without SQLITE_OPEN_CREATE a file that vanished since the checks is not made anew.
  int rc = sqlite3_open_v2(host.c_str(), &db, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, vfs);
  if (rc == SQLITE_OK) {
    sqlite3_extended_result_codes(db, 0);
    // Set before the first read, so the setup statements below wait for a busy database too.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Reading the schema also checks that the database can be read at all.
    rc = Exec(db, "select count(*) from sqlite_master");
    // Switching the journal mode writes to the file, so a read-only connection skips it. With WAL,
    // readers can go on while another connection writes.
    if (rc == SQLITE_OK && !readOnly) rc = Exec(db, "pragma journal_mode = WAL");
    // In WAL mode this level may lose the latest commits in a power failure but keeps the database
    // consistent.
    if (rc == SQLITE_OK) rc = Exec(db, "pragma synchronous = NORMAL");
    // A temp view belongs to the connection and not to the file, so it is made on every open and
    // works on read-only files too.
    if (rc == SQLITE_OK) rc = Exec(db, kCatalogView);
  }
  if (rc != SQLITE_OK) {
    HRESULT hr = rc == SQLITE_NOTADB ? HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT)
                                     : HResultFromEngine(rc, db != nullptr ? sqlite3_errmsg(db) : nullptr);
    // SQLite usually returns a handle even when opening fails, and it must be closed; the message
    // is read before that because it goes with the handle.
    sqlite3_close(db);
    return hr;
  }
  database->reset(new CeDatabase(db));
  return S_OK;
}

CeDatabase::~CeDatabase() { Close(); }

// May be called more than once. With sqlite3_close_v2 the connection lingers until its last
// statement is finalized, so a cursor that outlives this call can still finalize its own.
void CeDatabase::Close() {
  if (m_db == nullptr) return;
  // Whatever a caller left open is given up, as when the connection drops.
  sqlite3_close_v2(m_db);
  m_db = nullptr;
}

// Row and done count as success, so the return of sqlite3_step can be passed in directly. The
// message is the connection's latest, so it must be fetched before another call replaces it.
// Success leaves m_lastError as it was.
HRESULT CeDatabase::Result(int rc) {
  if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return S_OK;
  const char* message = m_db != nullptr ? sqlite3_errmsg(m_db) : nullptr;
  m_lastError = message != nullptr ? Utf8ToUtf16(message) : u"";
  return HResultFromEngine(rc, message);
}

// The translator calls back into ColumnType whenever it needs to know a column's type.
HRESULT CeDatabase::Translate(std::u16string_view text, CeStatementPlan* plan) {
  HRESULT hr = TranslateCeSql(
      text, [this](const std::u16string& table, const std::u16string& column) { return ColumnType(table, column); },
      plan);
  if (FAILED(hr)) m_lastError = u"The statement cannot be read: " + std::u16string(text);
  return hr;
}

HRESULT CeDatabase::Prepare(const std::string& sql, sqlite3_stmt** statement) {
  *statement = nullptr;
  if (m_db == nullptr) return ADO_E_OBJECTCLOSED;
  int rc = sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), statement, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(*statement);
    *statement = nullptr;
    return Result(rc);
  }
  return S_OK;
}

// Binds the values in plan order to consecutive parameters from `first`; with first 1 and three
// values these are 1, 2 and 3. Text lengths are in bytes, two per UTF-16 unit, and
// SQLITE_TRANSIENT makes SQLite copy the text, so the plan need not outlive the statement.
HRESULT CeDatabase::BindValues(sqlite3_stmt* statement, const CeStatementPlan& plan, int first) {
  int index = first;
  for (const CeSqlValue& value : plan.values) {
    int rc = value.isText ? sqlite3_bind_text16(statement, index, value.text.c_str(),
                                                static_cast<int>(value.text.size() * 2), SQLITE_TRANSIENT)
                          : sqlite3_bind_double(statement, index, value.number);
    if (rc != SQLITE_OK) return Result(rc);
    ++index;
  }
  return S_OK;
}

// Both names are lowered for the key, so Orders and ORDERS share one entry. A column that is not
// found is remembered as kDynamic as well.
CeColumnType CeDatabase::ColumnType(const std::u16string& table, const std::u16string& column) {
  auto key = std::make_pair(Lower(table), Lower(column));
  auto it = m_columnTypes.find(key);
  if (it != m_columnTypes.end()) return it->second;
  CeColumnType type;
  const char* declared = nullptr;
  if (m_db != nullptr && sqlite3_table_column_metadata(m_db, "main", Utf16ToUtf8(table).c_str(),
                                                        Utf16ToUtf8(column).c_str(), &declared, nullptr, nullptr,
                                                        nullptr, nullptr) == SQLITE_OK) {
    type = ParseCeColumnType(declared != nullptr ? declared : "");
  }
  m_columnTypes.emplace(std::move(key), type);
  return type;
}

// MSysTables gives false, being a temp view outside main.sqlite_master. A closed database or a
// failed prepare also gives false. The name is bound as a parameter, so quotes in it need no
// escaping.
bool CeDatabase::IsTable(const std::u16string& name) {
  sqlite3_stmt* statement = nullptr;
  if (FAILED(Prepare("select 1 from main.sqlite_master where type = 'table' and name = ? collate nocase", &statement))) {
    return false;
  }
  sqlite3_bind_text16(statement, 1, name.c_str(), static_cast<int>(name.size() * 2), SQLITE_TRANSIENT);
  bool found = sqlite3_step(statement) == SQLITE_ROW;
  sqlite3_finalize(statement);
  return found;
}

// SQLite turns autocommit off between begin and the commit or rollback.
bool CeDatabase::InTransaction() const { return m_db != nullptr && sqlite3_get_autocommit(m_db) == 0; }

// A plain begin takes no lock until the first read or write. SQLite does not nest transactions, so
// a second begin fails with DB_E_ERRORSINCOMMAND.
HRESULT CeDatabase::BeginTransaction() {
  if (m_db == nullptr) return ADO_E_OBJECTCLOSED;
  return Result(Exec(m_db, "begin"));
}

// If the commit fails because the database is busy, the transaction stays open and the commit can
// be tried again.
HRESULT CeDatabase::CommitTransaction() {
  if (m_db == nullptr) return ADO_E_OBJECTCLOSED;
  return Result(Exec(m_db, "commit"));
}

// Some engine errors, such as a full disk, can roll the transaction back by themselves; this call
// then finds none active and returns DB_E_ERRORSINCOMMAND.
HRESULT CeDatabase::RollbackTransaction() {
  if (m_db == nullptr) return ADO_E_OBJECTCLOSED;
  return Result(Exec(m_db, "rollback"));
}

}  // namespace platform::data
