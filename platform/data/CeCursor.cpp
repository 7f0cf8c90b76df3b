/*
 * Walks the rows of a translated statement for a recordset, either by stepping the statement
 * itself or by collecting rowids first and fetching each row by its key. Opening prepares the
 * statement, binds the plan's values, describes the columns and stands on the first row; the
 * caller gets the cursor only if all of that worked. In the keyset cursor m_keys and m_position
 * name the row, m_row holds its values, and m_pending with m_adding holds unsaved edits, which
 * GetValue shows ahead of m_row. A save builds its SQL from m_pending, and after a success the row
 * is read again from the table.
 */
#include "platform/data/CeCursor.h"

#include "platform/base/Utf.h"
#include "platform/data/AdoCe.h"

#include <sqlite3.h>

namespace platform::data {
namespace {

// Makes a name usable as an SQL identifier by doubling the quotes inside it: a"b becomes "a""b".
std::string Quoted(const char* name) {
  std::string text = "\"";
  for (const char* c = name; *c != 0; ++c) {
    text += *c;
    if (*c == '"') text += '"';
  }
  return text + "\"";
}

}  // namespace

// --- CeCursor ---

int CeCursor::FindColumn(std::u16string_view name) const {
  // If two result columns share a name, the first one wins.
  for (size_t i = 0; i < m_columns.size(); ++i) {
    if (CompareNoCase(m_columns[i].name, name) == 0) return static_cast<int>(i);
  }
  return -1;
}

void CeCursor::DescribeColumns(sqlite3_stmt* statement) {
  m_columns.clear();
  int count = sqlite3_column_count(statement);
  for (int i = 0; i < count; ++i) {
    CeColumn column;
    const void* name = sqlite3_column_name16(statement, i);
    // SQLite returns null here when it runs out of memory. Its text belongs to the statement, so
    // the column keeps a copy.
    column.name = name != nullptr ? static_cast<const char16_t*>(name) : u"";
    const char* origin = sqlite3_column_origin_name(statement, i);
    // An expression has no origin; the empty string left here is what makes SetValue refuse the
    // column.
    if (origin != nullptr) column.origin = Quoted(origin);
    const char* declared = sqlite3_column_decltype(statement, i);
    // Expressions have no declared type either, and empty words parse to kDynamic, so the stored
    // value decides.
    column.type = ParseCeColumnType(declared != nullptr ? declared : "");
    m_columns.push_back(std::move(column));
  }
}

HRESULT CeCursor::CheckOpen() const { return m_database->IsOpen() ? S_OK : ADO_E_OBJECTCLOSED; }

// --- CeStreamCursor ---

HRESULT CeStreamCursor::Open(std::shared_ptr<CeDatabase> database, const CeStatementPlan& plan,
                             std::unique_ptr<CeCursor>* cursor) {
  // Owned from the start, so when Start fails the destructor finalizes whatever was prepared and
  // *cursor is left untouched.
  std::unique_ptr<CeStreamCursor> stream(new CeStreamCursor(std::move(database), plan));
  HRESULT hr = stream->Start();
  if (FAILED(hr)) return hr;
  *cursor = std::move(stream);
  return S_OK;
}

CeStreamCursor::~CeStreamCursor() { sqlite3_finalize(m_statement); }

HRESULT CeStreamCursor::Start() {
  HRESULT hr = m_database->Prepare(m_plan.sql, &m_statement);
  if (SUCCEEDED(hr)) hr = m_database->BindValues(m_statement, m_plan);
  if (FAILED(hr)) return hr;
  if (m_plan.kind != CeStatementPlan::Kind::kSelect) {
    // Runs at once and leaves nothing to read.
    int rc = sqlite3_step(m_statement);
    while (rc == SQLITE_ROW) rc = sqlite3_step(m_statement);
    // Called whether or not the steps succeeded.
    if (m_plan.kind == CeStatementPlan::Kind::kSchema) m_database->SchemaChanged();
    sqlite3_finalize(m_statement);
    // Null keeps the destructor from finalizing twice and tells Requery that there is nothing to
    // run again.
    m_statement = nullptr;
    // A known count keeps RecordCount from wrapping a change or schema statement in a select.
    m_count = 0;
    m_eof = true;
    return m_database->Result(rc);
  }
  DescribeColumns(m_statement);
  return Step();
}

// Moves to the next row and keeps m_eof and the counts in step with it. With three rows, three
// calls bring m_rowsSeen to 3 and the fourth gets SQLITE_DONE and sets m_count to 3.
HRESULT CeStreamCursor::Step() {
  HRESULT hr = CheckOpen();
  if (FAILED(hr)) return hr;
  int rc = sqlite3_step(m_statement);
  if (rc == SQLITE_ROW) {
    m_eof = false;
    ++m_rowsSeen;
    return S_OK;
  }
  // Set for errors as well as for the end, so GetValue does not read from a statement that has no
  // row.
  m_eof = true;
  if (rc == SQLITE_DONE) {
    m_count = m_rowsSeen;
    return S_OK;
  }
  return m_database->Result(rc);
}

HRESULT CeStreamCursor::MoveNext() {
  // Stepping a finished statement again would make SQLite start it over from the first row, so the
  // end is checked here.
  if (m_eof) return ADO_E_NOCURRENTRECORD;
  return Step();
}

// Until the end has been reached, the count comes from running the same select again as a subquery
// with the same values bound. This uses a statement of its own, so the current row stays where it
// is. The result is kept until Requery.
HRESULT CeStreamCursor::RecordCount(LONG* count) {
  if (m_count < 0) {
    HRESULT hr = CheckOpen();
    if (FAILED(hr)) return hr;
    sqlite3_stmt* counter = nullptr;
    hr = m_database->Prepare("select count(*) from (" + m_plan.sql + ")", &counter);
    if (SUCCEEDED(hr)) hr = m_database->BindValues(counter, m_plan);
    if (SUCCEEDED(hr)) {
      int rc = sqlite3_step(counter);
      if (rc == SQLITE_ROW) {
        m_count = static_cast<LONG>(sqlite3_column_int64(counter, 0));
      } else {
        hr = m_database->Result(rc);
      }
    }
    // Prepare leaves the pointer null when it fails, and finalizing null does nothing.
    sqlite3_finalize(counter);
    if (FAILED(hr)) return hr;
  }
  *count = m_count;
  return S_OK;
}

HRESULT CeStreamCursor::Requery() {
  if (m_statement == nullptr) return S_OK;  // a statement without rows stays empty
  // A reset keeps the bound values, so they need not be bound again.
  sqlite3_reset(m_statement);
  m_rowsSeen = 0;
  m_count = -1;
  return Step();
}

// Reads straight from the row the statement stands on. The column must be a valid position in
// Columns(); it is not checked here.
HRESULT CeStreamCursor::GetValue(int column, VARIANT* value) {
  if (m_eof) return ADO_E_NOCURRENTRECORD;
  HRESULT hr = CheckOpen();
  if (FAILED(hr)) return hr;
  return ReadCeValue(m_statement, column, m_columns[static_cast<size_t>(column)].type, value);
}

// --- CeKeysetCursor ---

HRESULT CeKeysetCursor::Open(std::shared_ptr<CeDatabase> database, const CeStatementPlan& plan,
                             std::unique_ptr<CeCursor>* cursor) {
  std::unique_ptr<CeKeysetCursor> keyset(new CeKeysetCursor(std::move(database), plan));
  // The plan's conditions and order are applied only in CollectKeys. A row edited so that it no
  // longer matches them therefore keeps its place until Requery.
  std::string sql = "select " + plan.columns + " from " + plan.table + " where rowid = ?";
  HRESULT hr = keyset->m_database->Prepare(sql, &keyset->m_rowStatement);
  if (FAILED(hr)) return hr;
  // The key query returns just the rowid, so the columns are described from the row statement.
  keyset->DescribeColumns(keyset->m_rowStatement);
  hr = keyset->CollectKeys();
  if (SUCCEEDED(hr)) hr = keyset->LoadRow();
  if (FAILED(hr)) return hr;
  *cursor = std::move(keyset);
  return S_OK;
}

// Runs before the base class lets go of m_database, so the statements are finalized while the
// cursor still holds the database.
CeKeysetCursor::~CeKeysetCursor() {
  sqlite3_finalize(m_rowStatement);
  for (auto& [sql, statement] : m_saveStatements) sqlite3_finalize(statement);
}

// Hands out a statement that m_saveStatements owns: callers reset it but must not finalize it.
// Each set of changed columns gives its own text and so its own entry. When Prepare fails,
// *statement is null, which is why callers test it before the reset.
HRESULT CeKeysetCursor::SaveStatement(const std::string& sql, sqlite3_stmt** statement) {
  auto it = m_saveStatements.find(sql);
  if (it != m_saveStatements.end()) {
    sqlite3_reset(it->second);
    sqlite3_clear_bindings(it->second);
    *statement = it->second;
    return S_OK;
  }
  HRESULT hr = m_database->Prepare(sql, statement);
  if (SUCCEEDED(hr)) m_saveStatements.emplace(sql, *statement);
  return hr;
}

// Reads all keys into memory in the statement's order and goes back to the first position; the
// rows themselves are not read yet.
HRESULT CeKeysetCursor::CollectKeys() {
  m_keys.clear();
  m_position = 0;
  std::string sql = "select rowid from " + m_plan.table;
  if (!m_plan.rest.empty()) sql += " " + m_plan.rest;
  sqlite3_stmt* statement = nullptr;
  HRESULT hr = m_database->Prepare(sql, &statement);
  if (SUCCEEDED(hr)) hr = m_database->BindValues(statement, m_plan);
  if (SUCCEEDED(hr)) {
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) m_keys.push_back(sqlite3_column_int64(statement, 0));
    hr = m_database->Result(rc);
  }
  sqlite3_finalize(statement);
  return hr;
}

// Loads the first row that still exists at or after m_position. With keys 4, kDeleted, 9 and
// position 1, it moves to position 2 and loads row 9. Running past the last key is not an error:
// it returns S_OK with m_rowLoaded false, and IsEOF then reports the end.
HRESULT CeKeysetCursor::LoadRow() {
  m_rowLoaded = false;
  m_row.clear();
  HRESULT hr = CheckOpen();
  if (FAILED(hr)) return hr;
  while (m_position < m_keys.size()) {
    if (m_keys[m_position] == kDeleted) {
      ++m_position;
      continue;
    }
    sqlite3_reset(m_rowStatement);
    sqlite3_bind_int64(m_rowStatement, 1, m_keys[m_position]);
    int rc = sqlite3_step(m_rowStatement);
    if (rc == SQLITE_ROW) {
      m_row.resize(m_columns.size());
      for (size_t i = 0; i < m_columns.size(); ++i) {
        m_row[i].Clear();
        hr = ReadCeValue(m_rowStatement, static_cast<int>(i), m_columns[i].type, m_row[i].Out());
        if (FAILED(hr)) break;
      }
      // The values are in m_row by now; the reset ends the read, so the statement is not left open
      // while the recordset stands on this row.
      sqlite3_reset(m_rowStatement);
      if (FAILED(hr)) return hr;
      m_rowLoaded = true;
      return S_OK;
    }
    sqlite3_reset(m_rowStatement);
    if (rc != SQLITE_DONE) return m_database->Result(rc);
    // The slot is marked rather than erased, so the other keys keep their positions; RecordCount
    // leaves it out.
    m_keys[m_position++] = kDeleted;  // removed since the keys were read
  }
  return S_OK;
}

// A field set to NULL holds VT_NULL, not VT_EMPTY, and so counts as a change.
bool CeKeysetCursor::HasPending() const {
  for (const CeValue& value : m_pending) {
    if (!value.IsEmpty()) return true;
  }
  return false;
}

// Saves a pending edit or new row first; if that fails, the position and the edit stay as they
// were. A saved new row is the last key, so moving on from it reaches the end: three keys become
// four, the position is 3 and then 4.
HRESULT CeKeysetCursor::MoveNext() {
  if (IsEOF()) return ADO_E_NOCURRENTRECORD;
  if (m_adding || HasPending()) {
    HRESULT hr = Update();
    if (FAILED(hr)) return hr;
  }
  ++m_position;
  return LoadRow();
}

HRESULT CeKeysetCursor::RecordCount(LONG* count) {
  LONG live = 0;
  for (sqlite3_int64 key : m_keys) {
    if (key != kDeleted) ++live;
  }
  *count = live;
  return S_OK;
}

HRESULT CeKeysetCursor::Requery() {
  // Pending changes are dropped here, not saved as in MoveNext.
  CancelUpdate();
  HRESULT hr = CheckOpen();
  if (SUCCEEDED(hr)) hr = CollectKeys();
  if (SUCCEEDED(hr)) hr = LoadRow();
  return hr;
}

HRESULT CeKeysetCursor::GetValue(int column, VARIANT* value) {
  if (!m_adding && !m_rowLoaded) return ADO_E_NOCURRENTRECORD;
  auto index = static_cast<size_t>(column);
  if (index < m_pending.size() && !m_pending[index].IsEmpty()) return VariantCopy(value, &m_pending[index].get());
  // Fields not yet set on a new row read as NULL, even where the table would fill in a default on
  // insert.
  if (m_adding) {
    value->vt = VT_NULL;
    return S_OK;
  }
  return VariantCopy(value, &m_row[index].get());
}

HRESULT CeKeysetCursor::SetValue(int column, const VARIANT& value) {
  if (!m_adding && !m_rowLoaded) return ADO_E_NOCURRENTRECORD;
  const CeColumn& target = m_columns[static_cast<size_t>(column)];
  if (target.origin.empty()) return ADO_E_FEATURENOTAVAILABLE;
  CeValue stored;
  // Converting now refuses a bad value at once, and a value set earlier on the same field stays
  // pending.
  HRESULT hr = ConvertForCeColumn(value, target.type, stored.Out());
  if (FAILED(hr)) return hr;
  // m_pending is empty after a save or a cancel; growing it adds VT_EMPTY entries, which mean
  // unchanged.
  m_pending.resize(m_columns.size());
  m_pending[static_cast<size_t>(column)] = stored;
  return S_OK;
}

HRESULT CeKeysetCursor::AddNew() {
  if (m_adding || HasPending()) {
    HRESULT hr = Update();
    if (FAILED(hr)) return hr;
  }
  HRESULT hr = CheckOpen();
  if (FAILED(hr)) return hr;
  // Nothing reaches the table until Update. m_position and m_row are left alone, so CancelUpdate
  // returns to the row that was current.
  m_pending.assign(m_columns.size(), CeValue());
  m_adding = true;
  return S_OK;
}

// Inserts only the fields that were set, so the table's defaults fill the rest. With the first and
// third of three columns a, b, c set, the text is insert into t ("a", "c") values (?, ?).
HRESULT CeKeysetCursor::SaveNewRow() {
  std::string names;
  std::string marks;
  for (size_t i = 0; i < m_pending.size(); ++i) {
    if (m_pending[i].IsEmpty()) continue;
    if (!names.empty()) {
      names += ", ";
      marks += ", ";
    }
    names += m_columns[i].origin;
    marks += "?";
  }
  std::string sql = names.empty() ? "insert into " + m_plan.table + " default values"
                                  : "insert into " + m_plan.table + " (" + names + ") values (" + marks + ")";
  sqlite3_stmt* statement = nullptr;
  HRESULT hr = SaveStatement(sql, &statement);
  // Parameters count from 1 and advance only for set fields, so this loop must skip the same
  // fields as the one that built the names.
  int index = 1;
  for (size_t i = 0; SUCCEEDED(hr) && i < m_pending.size(); ++i) {
    if (m_pending[i].IsEmpty()) continue;
    hr = m_database->Result(BindCeValue(statement, index++, m_pending[i].get()));
  }
  if (SUCCEEDED(hr)) hr = m_database->Result(sqlite3_step(statement));
  if (statement != nullptr) sqlite3_reset(statement);
  if (FAILED(hr)) return hr;
  // The rowid is that of the connection's latest insert, so it is read before anything else can
  // insert. The new row goes last, whatever order the statement asked for.
  m_keys.push_back(sqlite3_last_insert_rowid(m_database->Handle()));
  m_position = m_keys.size() - 1;
  return S_OK;
}

// Writes only the changed columns, so values another connection stored in the others are kept.
HRESULT CeKeysetCursor::SaveChangedRow() {
  std::string assignments;
  for (size_t i = 0; i < m_pending.size(); ++i) {
    if (m_pending[i].IsEmpty()) continue;
    if (!assignments.empty()) assignments += ", ";
    assignments += m_columns[i].origin + " = ?";
  }
  sqlite3_stmt* statement = nullptr;
  HRESULT hr = SaveStatement("update " + m_plan.table + " set " + assignments + " where rowid = ?", &statement);
  int index = 1;
  for (size_t i = 0; SUCCEEDED(hr) && i < m_pending.size(); ++i) {
    if (m_pending[i].IsEmpty()) continue;
    hr = m_database->Result(BindCeValue(statement, index++, m_pending[i].get()));
  }
  // After the loop the index is one past the last value, which is the key's parameter: with two
  // changed fields it is 3.
  if (SUCCEEDED(hr)) hr = m_database->Result(sqlite3_bind_int64(statement, index, m_keys[m_position]));
  if (SUCCEEDED(hr)) hr = m_database->Result(sqlite3_step(statement));
  if (statement != nullptr) sqlite3_reset(statement);
  return hr;
}

HRESULT CeKeysetCursor::Update() {
  HRESULT hr = CheckOpen();
  if (FAILED(hr)) return hr;
  if (m_adding) {
    hr = SaveNewRow();
  } else if (!m_rowLoaded) {
    return ADO_E_NOCURRENTRECORD;
  } else if (HasPending()) {
    hr = SaveChangedRow();
  } else {
    return S_OK;
  }
  // A failed save keeps the change pending, as it stood.
  if (FAILED(hr)) return hr;
  m_adding = false;
  m_pending.clear();
  // Reading the row again brings defaults and converted values into m_row.
  return LoadRow();
}

HRESULT CeKeysetCursor::Delete() {
  if (m_adding) {
    // A new row is not in the table yet, so dropping it is enough.
    CancelUpdate();
    return S_OK;
  }
  if (!m_rowLoaded) return ADO_E_NOCURRENTRECORD;
  HRESULT hr = CheckOpen();
  if (FAILED(hr)) return hr;
  // Otherwise MoveNext would try to save an edit to a row that is gone.
  m_pending.clear();
  sqlite3_stmt* statement = nullptr;
  hr = SaveStatement("delete from " + m_plan.table + " where rowid = ?", &statement);
  if (SUCCEEDED(hr)) hr = m_database->Result(sqlite3_bind_int64(statement, 1, m_keys[m_position]));
  if (SUCCEEDED(hr)) hr = m_database->Result(sqlite3_step(statement));
  if (statement != nullptr) sqlite3_reset(statement);
  if (FAILED(hr)) return hr;
  // The position stays on the marked slot, so there is no current record until MoveNext, yet IsEOF
  // is still false.
  m_keys[m_position] = kDeleted;
  m_rowLoaded = false;
  m_row.clear();
  return S_OK;
}

void CeKeysetCursor::CancelUpdate() {
  m_pending.clear();
  m_adding = false;
}

}  // namespace platform::data
