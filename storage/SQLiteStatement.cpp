// Prepared statements of the SQLite store.
#include "storage/SQLiteStatement.h"

#include <cstring>

int CSQLiteStatement::Prepare(sqlite3* db, const char* sql) {
  // The pointer is overwritten below, so a statement still held would leak if it were not
  // finalised first.
  Finalize();
  if (db == nullptr) return SQLITE_MISUSE;
  int rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
  // A text that is empty or only a comment prepares with SQLITE_OK but yields no statement, hence
  // the null check. The count is cached for Has(), which guards the column reads.
  m_columns = m_stmt != nullptr ? sqlite3_column_count(m_stmt) : 0;
  return rc;
}

void CSQLiteStatement::Finalize() {
  if (m_stmt != nullptr) sqlite3_finalize(m_stmt);
  m_stmt = nullptr;
  m_columns = 0;
}

void CSQLiteStatement::Reset() {
  if (m_stmt == nullptr) return;
  sqlite3_reset(m_stmt);
  // sqlite3_reset keeps the old bindings; without this call, a parameter left unbound in the next
  // run would reuse the previous row's value.
  sqlite3_clear_bindings(m_stmt);
}

void CSQLiteStatement::BeginBind(int first) {
  Reset();
  m_bindIndex = first;
  // Starting from an error when nothing is prepared makes the binds that follow skip the engine,
  // and BindResult reports the misuse.
  m_bindResult = m_stmt != nullptr ? SQLITE_OK : SQLITE_MISUSE;
}

CSQLiteStatement& CSQLiteStatement::BindInt(LONG value) {
  if (!Skipping()) Record(sqlite3_bind_int(m_stmt, m_bindIndex, value));
  return *this;
}

CSQLiteStatement& CSQLiteStatement::BindInt64(LONGLONG value) {
  if (!Skipping()) Record(sqlite3_bind_int64(m_stmt, m_bindIndex, value));
  return *this;
}

CSQLiteStatement& CSQLiteStatement::BindDouble(double value) {
  if (!Skipping()) Record(sqlite3_bind_double(m_stmt, m_bindIndex, value));
  return *this;
}

CSQLiteStatement& CSQLiteStatement::BindNull() {
  if (!Skipping()) Record(sqlite3_bind_null(m_stmt, m_bindIndex));
  return *this;
}

CSQLiteStatement& CSQLiteStatement::BindText(LPCTSTR text) {
  if (Skipping()) return *this;
  if (text == nullptr) text = u"";
  size_t units = std::char_traits<char16_t>::length(text);
  // The engine wants bytes, not units: "abc" is 3 units and 6 bytes. SQLITE_TRANSIENT makes it
  // copy the text before returning, so the caller's buffer may go.
  Record(sqlite3_bind_text16(m_stmt, m_bindIndex, text, static_cast<int>(units * sizeof(char16_t)),
                             SQLITE_TRANSIENT));
  return *this;
}

CSQLiteStatement& CSQLiteStatement::BindTextOrNull(LPCTSTR text) {
  if (text == nullptr || text[0] == 0) return BindNull();
  return BindText(text);
}

CSQLiteStatement& CSQLiteStatement::BindBlob(const void* data, int bytes) {
  if (data == nullptr) return BindNull();
  if (!Skipping()) Record(sqlite3_bind_blob(m_stmt, m_bindIndex, data, bytes, SQLITE_TRANSIENT));
  return *this;
}

CString CSQLiteStatement::ColumnText(int column) const {
  if (!Has(column)) return CString();
  const void* text = sqlite3_column_text16(m_stmt, column);
  if (text == nullptr) return CString();
  // Asked after the text, because fetching it as UTF-16 may convert the value and change its size.
  int bytes = sqlite3_column_bytes16(m_stmt, column);
  std::u16string value(static_cast<size_t>(bytes) / sizeof(char16_t), u'\0');
  std::memcpy(value.data(), text, value.size() * sizeof(char16_t));
  return CString(std::move(value));
}
