// One open SQL Server Compact database: the SQLite database of a .vbdx file
// (platform/data/SqlCeFile.h), with what the provider's objects share
// about it: statement translation with the column types of its tables,
// identity columns, transactions, the compacting copy, and the description
// of the last failure.
//
// Held by the data source that opened it and by its sessions, commands and
// rowsets (shared ownership), so that none outlives the database it works on.
//
// Changes are committed at once unless a transaction is open. The file
// keeps its changes in a write-ahead log beside it until the last
// connection closes (then the log is folded in and removed), so a process
// that dies leaves a database whose every committed change is there when it
// is next opened. Temporary data stays in memory.
//
// Thread rules: one thread at a time.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/Types.h"
#include "platform/data/ContainerCipher.h"
#include "platform/data/SqlCeColumnType.h"
#include "platform/data/SqlCeFile.h"
#include "platform/data/SqlCeTranslator.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::data {

// A failure as the provider describes it.
struct SqlCeError {
  HRESULT hr = S_OK;
  std::u16string description;
  LONG nativeError = 0;     // the engine's code, 0 when the provider failed itself
  std::u16string sqlState;  // "42000" a statement that cannot be read, "23000" a broken key, ...
};

class SqlCeDatabase {
 public:
  ~SqlCeDatabase();
  SqlCeDatabase(const SqlCeDatabase&) = delete;
  SqlCeDatabase& operator=(const SqlCeDatabase&) = delete;

  // Makes a new database at the platform path (HRESULT_FROM_WIN32 of
  // ERROR_FILE_EXISTS when a file is there, which stays untouched) and
  // opens it. A password protects the file; `encrypt` (only with a
  // password) encrypts it too.
  static HRESULT Create(LPCTSTR path, const std::u16string& password, bool encrypt,
                        std::shared_ptr<SqlCeDatabase>* database, SqlCeError* error);
  // Opens an existing database: HRESULT_FROM_WIN32 of ERROR_FILE_NOT_FOUND /
  // ERROR_PATH_NOT_FOUND for a missing file, ERROR_BAD_FORMAT for a file
  // that is no .vbdx database, ERROR_FILE_CORRUPT for a damaged one,
  // DB_SEC_E_AUTH_FAILED for a missing or wrong password. The password of a
  // file without one is not looked at. A file with the read-only attribute
  // opens for reading only.
  static HRESULT Open(LPCTSTR path, const std::u16string& password, std::shared_ptr<SqlCeDatabase>* database,
                      SqlCeError* error);

  bool IsOpen() const { return m_db != nullptr; }
  // Closes the database; later calls fail with E_UNEXPECTED. An open
  // transaction is rolled back.
  void Close();
  sqlite3* Handle() const { return m_db; }
  const std::u16string& Path() const { return m_path; }
  bool IsEncrypted() const { return m_record.encrypted; }

  // Translates a statement with the column types of the tables (kept from
  // one translation to the next until the schema changes).
  HRESULT Translate(std::u16string_view text, SqlCePlan* plan);
  // Prepares the plan's SQLite text.
  HRESULT Prepare(const SqlCePlan& plan, sqlite3_stmt** statement);
  SqlCeColumnType ColumnType(const std::u16string& table, const std::u16string& column);
  // Whether the table's key is an IDENTITY column.
  bool HasIdentity(const std::u16string& table);
  // The name of the table's IDENTITY column; empty without one.
  std::u16string IdentityColumn(const std::u16string& table);
  void SchemaChanged();

  HRESULT BeginTransaction();
  HRESULT CommitTransaction();
  HRESULT RollbackTransaction();
  bool InTransaction() const;

  // Writes a compacted copy of the whole database to a new file at the
  // platform path (ERROR_FILE_EXISTS when one is there), protected and
  // encrypted as asked. A failed copy leaves no file.
  HRESULT Compact(LPCTSTR target, const std::u16string& password, bool encrypt);

  // An engine result as the provider's result; records the failure.
  HRESULT Result(int rc);
  // Records a failure of the provider's own.
  HRESULT Fail(HRESULT hr, std::u16string description, const char16_t* sqlState = u"HY000");
  const SqlCeError& LastError() const { return m_error; }

 private:
  SqlCeDatabase() = default;
  static HRESULT OpenHost(LPCTSTR path, const SqlCePasswordRecord& record, const CipherKey& key, bool readOnly,
                          std::shared_ptr<SqlCeDatabase>* database, SqlCeError* error);

  sqlite3* m_db = nullptr;
  std::u16string m_path;
  SqlCePasswordRecord m_record;
  std::unique_ptr<CipherKeyRegistration> m_key;  // while an encrypted file is open
  std::map<std::pair<std::u16string, std::u16string>, SqlCeColumnType> m_columnTypes;
  std::map<std::u16string, bool> m_identities;
  std::map<std::u16string, std::u16string> m_identityColumns;
  std::map<std::u16string, SqlCePlan, std::less<>> m_plans;  // translations by statement text
  SqlCeError m_error;
};

}  // namespace platform::data
