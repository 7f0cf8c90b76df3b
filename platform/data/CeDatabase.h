// One open connection to a Windows CE database volume: the SQLite database
// behind the volume's header, with what the ADO CE objects share about it
// (statement translation with the column types of the tables, the mapping of
// engine failures to results, the last failure's description).
//
// Held by the ADOConnection that opened it and by every recordset opened on
// that connection (shared ownership), so that a recordset never outlives the
// database it reads. Closing the connection closes the database and ends
// what its recordsets can do (ADO_E_OBJECTCLOSED).
//
// Changes are committed at once unless a transaction is open. The file keeps
// its changes in a write-ahead log beside it until the last connection closes
// (then the log is folded in and removed), so a process that dies leaves a
// volume whose every committed change is there when it is next opened.
//
// Thread rules: one thread at a time.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/Types.h"
#include "platform/data/CeColumnType.h"
#include "platform/data/CeSqlTranslator.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::data {

class CeDatabase {
 public:
  ~CeDatabase();
  CeDatabase(const CeDatabase&) = delete;
  CeDatabase& operator=(const CeDatabase&) = delete;

  // Opens the volume at the platform path: HRESULT_FROM_WIN32 of
  // ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND for a missing file,
  // ERROR_BAD_FORMAT for a file that is not a volume, ERROR_FILE_CORRUPT for
  // a volume whose database is damaged. A file with the read-only attribute
  // is opened for reading only.
  static HRESULT Open(LPCTSTR path, std::shared_ptr<CeDatabase>* database);

  bool IsOpen() const { return m_db != nullptr; }
  void Close();
  sqlite3* Handle() const { return m_db; }

  // Translates a statement with the column types of this volume's tables.
  HRESULT Translate(std::u16string_view text, CeStatementPlan* plan);
  // Prepares SQLite text; the failure as a result (and its description).
  HRESULT Prepare(const std::string& sql, sqlite3_stmt** statement);
  // Binds the plan's values from parameter `first` on.
  HRESULT BindValues(sqlite3_stmt* statement, const CeStatementPlan& plan, int first = 1);

  // Whether the name is one of the volume's tables (not the catalog view).
  bool IsTable(const std::u16string& name);
  // The declared type of a column (kDynamic when there is none).
  CeColumnType ColumnType(const std::u16string& table, const std::u16string& column);
  // Drops what is known of the tables, after a schema statement.
  void SchemaChanged() { m_columnTypes.clear(); }

  // An engine result code as a result; records the engine's description.
  HRESULT Result(int rc);
  const std::u16string& LastErrorDescription() const { return m_lastError; }

  HRESULT BeginTransaction();
  HRESULT CommitTransaction();
  HRESULT RollbackTransaction();
  bool InTransaction() const;

 private:
  explicit CeDatabase(sqlite3* db) : m_db(db) {}

  sqlite3* m_db;
  std::map<std::pair<std::u16string, std::u16string>, CeColumnType> m_columnTypes;
  std::u16string m_lastError;
};

// An engine result code as the result the provider reports.
HRESULT HResultFromEngine(int rc, const char* message);

}  // namespace platform::data
