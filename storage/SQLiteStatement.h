// CSQLiteStatement: one prepared statement of the SQLite store, finalised
// when the object goes out of scope, so that an operation never leaves
// engine resources behind on any path.
//
// Binding runs as a cursor: BeginBind(first) picks the first parameter, each
// Bind...() call takes the next one, and the first failing bind is kept (the
// binds after it are skipped) and returned by BindResult(). Texts are bound
// as copies; UTF-16 in, stored as UTF-8 by the engine.
//
// Columns are read by position (0-based). Results are the engine's raw codes.
//
// Thread rules: one thread at a time, that of the connection's user.
#pragma once

#include "platform/base/Printf.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <sqlite3.h>

#include <string>
#include <vector>

// The result of a step that writes: "done" is success, and so is a row where
// none is expected.
// A statement text with record IDs filled in (IDs are numbers, never outside text).
inline std::string Sql(const char* format, LONG a) {
  std::string text;
  platform::FormatAppend(text, format, a);
  return text;
}

inline std::string Sql(const char* format, LONG a, LONG b) {
  std::string text;
  platform::FormatAppend(text, format, a, b);
  return text;
}

inline int Finished(int rc) { return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc; }

// Holds the connection's own lock for a scope, e.g. one row of a load. The
// engine takes that lock again for every column it hands out; taken by a
// thread that already holds it, it costs a count instead of an atomic lock
// and unlock, which adds up over the dozens of columns of a hundred thousand
// rows. Nothing else may wait on this thread inside the scope.
class CSQLiteConnectionScope {
 public:
  explicit CSQLiteConnectionScope(sqlite3* db) : m_mutex(sqlite3_db_mutex(db)) { sqlite3_mutex_enter(m_mutex); }
  ~CSQLiteConnectionScope() { sqlite3_mutex_leave(m_mutex); }
  CSQLiteConnectionScope(const CSQLiteConnectionScope&) = delete;
  CSQLiteConnectionScope& operator=(const CSQLiteConnectionScope&) = delete;

 private:
  sqlite3_mutex* m_mutex;  // null when the connection has no lock of its own
};

class CSQLiteStatement {
 public:
  CSQLiteStatement() = default;
  ~CSQLiteStatement() { Finalize(); }
  CSQLiteStatement(const CSQLiteStatement&) = delete;
  CSQLiteStatement& operator=(const CSQLiteStatement&) = delete;

  // Prepares the whole text (finalising any statement held before).
  int Prepare(sqlite3* db, const char* sql);
  void Finalize();
  sqlite3_stmt* Get() const { return m_stmt; }
  bool IsPrepared() const { return m_stmt != nullptr; }

  int Step() { return sqlite3_step(m_stmt); }
  // Resets the statement and clears its bindings.
  void Reset();

  // --- binding cursor ---
  // Resets and clears, then binds from parameter `first` on.
  void BeginBind(int first = 1);
  CSQLiteStatement& BindInt(LONG value);
  CSQLiteStatement& BindInt64(LONGLONG value);
  CSQLiteStatement& BindDouble(double value);
  CSQLiteStatement& BindNull();
  // Null text binds an empty text.
  CSQLiteStatement& BindText(LPCTSTR text);
  // Empty or null text binds NULL.
  CSQLiteStatement& BindTextOrNull(LPCTSTR text);
  // Null data binds NULL.
  CSQLiteStatement& BindBlob(const void* data, int bytes);
  // The value, or NULL when `isNull`.
  CSQLiteStatement& BindIntOrNull(LONG value, bool isNull) { return isNull ? BindNull() : BindInt(value); }
  CSQLiteStatement& BindDoubleOrNull(double value, bool isNull) { return isNull ? BindNull() : BindDouble(value); }
  // SQLITE_OK, or the code of the first failing bind since BeginBind.
  int BindResult() const { return m_bindResult; }

  // --- columns ---
  // A column the row does not have (a file with fewer columns than the
  // schema) reads as NULL.
  int ColumnCount() const { return m_columns; }
  bool Has(int column) const { return column >= 0 && column < m_columns; }
  bool IsNull(int column) const { return !Has(column) || sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
  LONG ColumnInt(int column) const { return Has(column) ? sqlite3_column_int(m_stmt, column) : 0; }
  LONGLONG ColumnInt64(int column) const { return Has(column) ? sqlite3_column_int64(m_stmt, column) : 0; }
  double ColumnDouble(int column) const { return Has(column) ? sqlite3_column_double(m_stmt, column) : 0.0; }
  // "" for NULL.
  CString ColumnText(int column) const;
  int ColumnBytes(int column) const { return Has(column) ? sqlite3_column_bytes(m_stmt, column) : 0; }
  const void* ColumnBlob(int column) const { return Has(column) ? sqlite3_column_blob(m_stmt, column) : nullptr; }
  // The column's value for the sqlite3_value_* functions, or null for a
  // column the row does not have. One call under the connection's lock
  // instead of one for each question about the value; the value is good
  // until the next step.
  sqlite3_value* Value(int column) const { return Has(column) ? sqlite3_column_value(m_stmt, column) : nullptr; }

 private:
  void Record(int rc) {
    if (m_bindResult == SQLITE_OK && rc != SQLITE_OK) m_bindResult = rc;
    ++m_bindIndex;
  }
  bool Skipping() {
    if (m_bindResult == SQLITE_OK) return false;
    ++m_bindIndex;
    return true;
  }

  sqlite3_stmt* m_stmt = nullptr;
  int m_columns = 0;
  int m_bindIndex = 1;
  int m_bindResult = SQLITE_OK;
};
