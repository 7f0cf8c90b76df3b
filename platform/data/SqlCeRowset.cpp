// The rowset of the SQL Server Compact provider.
#include "platform/data/SqlCeProvider.h"

#include <sqlite3.h>

#include <cstring>

namespace platform::data {

// Takes ownership of a prepared statement, which the destructor finalizes, and settles the names
// and types of the columns before any row is read. GetColumnInfo reports these types, and GetData
// passes them on when it writes values out.
SqlCeRowset::SqlCeRowset(SqlCeSession* session, sqlite3_stmt* statement, const SqlCePlan& plan)
    : m_database(session->Database()), m_statement(statement) {
  session->AddRef();
  m_session = ComPtr<SqlCeSession>(session);
  // A column of a table has the type it was declared with; the others take
  // the types the translation told, in their order.
  size_t expression = 0;
  int count = sqlite3_column_count(statement);
  m_columns.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    Column& column = m_columns[static_cast<size_t>(i)];
    auto* name = static_cast<const char16_t*>(sqlite3_column_name16(statement, i));
    column.name = name != nullptr ? name : u"";
    const char* declared = sqlite3_column_decltype(statement, i);
    if (declared != nullptr) column.type = ParseSqlCeColumnType(declared);
    // SQLite gives no declared type for an expression, so only such columns advance `expression`.
    // For `select Id, count(*), 1.5`, with Id declared in its table, Id keeps its own type,
    // count(*) takes entry 0 and 1.5 takes entry 1. A declared type that does not parse gets the
    // fallback and uses up no entry.
    if (declared == nullptr || !column.type.known) {
      column.type = declared == nullptr && expression < plan.expressionColumns.size()
                        ? plan.expressionColumns[expression++]
                        : SqlCeExpressionFallbackType();
    }
  }
}

// The body runs before the members are destroyed, so the statement is finalized while m_session is
// still held.
SqlCeRowset::~SqlCeRowset() { sqlite3_finalize(m_statement); }

HRESULT SqlCeRowset::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_INVALIDARG;
  *ppv = nullptr;
  // IUnknown is answered through the IRowset base, so every query for it yields the same pointer,
  // as COM identity demands.
  if (riid == IID_IUnknown || riid == IID_IRowset) return Give(static_cast<IRowset*>(this), ppv);
  if (riid == IID_IColumnsInfo) return Give(static_cast<IColumnsInfo*>(this), ppv);
  if (riid == IID_IAccessor) return Give(static_cast<IAccessor*>(this), ppv);
  return E_NOINTERFACE;
}

// Hands the caller two CoTaskMemAlloc blocks to free: the column records, and one buffer of names
// that the records point into. The outputs are cleared before the work starts, so running out of
// memory or having no columns leaves a zero count and null pointers.
HRESULT SqlCeRowset::GetColumnInfo(DBORDINAL* pcColumns, DBCOLUMNINFO** prgInfo, OLECHAR** ppStringsBuffer) {
  ClearError();
  if (pcColumns == nullptr || prgInfo == nullptr || ppStringsBuffer == nullptr) return E_INVALIDARG;
  *pcColumns = 0;
  *prgInfo = nullptr;
  *ppStringsBuffer = nullptr;
  size_t count = m_columns.size();
  if (count == 0) return S_OK;
  // Each name needs room for its terminator too: `Id` and `Name` take 3 + 5 = 8 units.
  size_t units = 0;
  for (const Column& column : m_columns) units += column.name.size() + 1;
  auto* info = static_cast<DBCOLUMNINFO*>(CoTaskMemAlloc(count * sizeof(DBCOLUMNINFO)));
  auto* strings = static_cast<OLECHAR*>(CoTaskMemAlloc(units * sizeof(OLECHAR)));
  if (info == nullptr || strings == nullptr) {
    // One allocation may have succeeded while the other failed; CoTaskMemFree ignores null, so
    // both can be passed.
    CoTaskMemFree(info);
    CoTaskMemFree(strings);
    return E_OUTOFMEMORY;
  }
  OLECHAR* next = strings;
  for (size_t i = 0; i < count; ++i) {
    const Column& column = m_columns[i];
    DBCOLUMNINFO& c = info[i];
    std::memset(&c, 0, sizeof(c));
    std::memcpy(next, column.name.c_str(), (column.name.size() + 1) * sizeof(OLECHAR));
    c.pwszName = next;
    next += column.name.size() + 1;
    // Ordinals start at 1, since OLE DB keeps 0 for the bookmark column; GetData takes the 1 off
    // again.
    c.iOrdinal = i + 1;
    // Every column is reported as nullable; the table's constraints are not consulted.
    c.dwFlags = DBCOLUMNFLAGS_ISNULLABLE | DBCOLUMNFLAGS_MAYBENULL;
    if (column.type.isLong) c.dwFlags |= DBCOLUMNFLAGS_ISLONG;
    if (column.type.type != DBTYPE_WSTR && column.type.type != DBTYPE_BYTES) c.dwFlags |= DBCOLUMNFLAGS_ISFIXEDLENGTH;
    c.ulColumnSize = column.type.size;
    c.wType = column.type.type;
    c.bPrecision = column.type.precision;
    c.bScale = column.type.scale;
    c.columnid.pwszName = c.pwszName;
  }
  *pcColumns = count;
  *prgInfo = info;
  *ppStringsBuffer = strings;
  return S_OK;
}

// Steps the statement forward and copies each row into m_rows under a new handle. GetData works
// from that copy, however far the statement has moved on, until ReleaseRows drops the row's last
// reference.
HRESULT SqlCeRowset::GetNextRows(HCHAPTER hReserved, DBROWOFFSET lRowsOffset, DBROWCOUNT cRows,
                                 DBCOUNTITEM* pcRowsObtained, HROW** prghRows) {
  ClearError();
  if (pcRowsObtained == nullptr || prghRows == nullptr) return E_INVALIDARG;
  *pcRowsObtained = 0;
  if (hReserved != DB_NULL_HCHAPTER) return ReportError(DB_E_BADCHAPTER, u"The rowset has no chapters.");
  if (lRowsOffset < 0 || cRows < 0) return ReportError(DB_E_CANTSCROLLBACKWARDS, u"The rowset reads forward only.");
  if (cRows == 0) return S_OK;
  if (!m_database->IsOpen()) return ReportError(E_UNEXPECTED, u"The data source is closed.");
  auto step = [&](bool* row) {
    *row = false;
    // Once ended, the statement must not be stepped again: after SQLITE_DONE, SQLite would start
    // it over and deliver the first rows a second time.
    if (m_ended) return S_OK;
    int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) {
      *row = true;
      return S_OK;
    }
    m_ended = true;
    return rc == SQLITE_DONE ? S_OK : m_database->Result(rc);
  };
  bool row = false;
  // Skipped rows are stepped over without being copied. From the start, an offset of 2 with cRows
  // 3 passes two rows and returns the third to the fifth. Running out while skipping returns no
  // rows and DB_S_ENDOFROWSET.
  for (DBROWOFFSET skipped = 0; skipped < lRowsOffset; ++skipped) {
    HRESULT hr = step(&row);
    if (FAILED(hr)) return ReportError(m_database->LastError());
    if (!row) return DB_S_ENDOFROWSET;
  }
  std::vector<HROW> handles;
  HRESULT hr = S_OK;
  while (static_cast<DBROWCOUNT>(handles.size()) < cRows) {
    hr = step(&row);
    if (FAILED(hr) || !row) break;
    Row copy;
    copy.values.reserve(m_columns.size());
    // The values are copied now because the next sqlite3_step invalidates what SQLite holds for
    // the current row.
    for (size_t i = 0; i < m_columns.size(); ++i) copy.values.push_back(ReadColumn(m_statement, static_cast<int>(i)));
    // The number only counts up, so a released handle does not come to name a later row.
    HROW handle = m_nextRow++;
    m_rows.emplace(handle, std::move(copy));
    handles.push_back(handle);
  }
  if (FAILED(hr) && handles.empty()) return ReportError(m_database->LastError());
  if (!handles.empty()) {
    // A null array asks for one from CoTaskMemAlloc, which the caller frees. Otherwise the
    // caller's own array must have room for cRows handles.
    if (*prghRows == nullptr) {
      *prghRows = static_cast<HROW*>(CoTaskMemAlloc(handles.size() * sizeof(HROW)));
      if (*prghRows == nullptr) {
        // The caller never learns these handles and could not release them, so their rows are
        // dropped here.
        for (HROW handle : handles) m_rows.erase(handle);
        return E_OUTOFMEMORY;
      }
    }
    std::memcpy(*prghRows, handles.data(), handles.size() * sizeof(HROW));
  }
  *pcRowsObtained = handles.size();
  // Asking for 10 rows when 4 are left gives 4 handles together with DB_S_ENDOFROWSET.
  return static_cast<DBROWCOUNT>(handles.size()) < cRows ? DB_S_ENDOFROWSET : S_OK;
}

HRESULT SqlCeRowset::GetData(HROW hRow, HACCESSOR hAccessor, void* pData) {
  ClearError();
  auto row = m_rows.find(hRow);
  if (row == m_rows.end()) return ReportError(DB_E_BADROWHANDLE, u"No such row.");
  const SqlCeAccessors::Accessor* accessor = m_accessors.Find(hAccessor);
  if (accessor == nullptr || (accessor->flags & DBACCESSOR_ROWDATA) == 0) {
    return ReportError(DB_E_BADACCESSORHANDLE, u"The accessor is not one of this rowset's.");
  }
  // A null buffer is accepted only for an accessor without bindings, which writes nothing.
  if (pData == nullptr && !accessor->bindings.empty()) return E_INVALIDARG;
  size_t failures = 0;
  for (const DBBINDING& binding : accessor->bindings) {
    // Ordinal 0 wraps to the largest size_t here, so the one bounds check below refuses it along
    // with ordinals that are too high.
    size_t index = binding.iOrdinal - 1;
    if (index >= m_columns.size()) return ReportError(DB_E_BADBINDINFO, u"A binding names a column the rowset lacks.");
    DBSTATUS status = WriteColumn(row->second.values[index], m_columns[index].type, binding, static_cast<BYTE*>(pData));
    // Null and truncated values count as delivered. With three bindings, one or two failures give
    // DB_S_ERRORSOCCURRED, and only three failures make the call itself fail.
    if (status != DBSTATUS_S_OK && status != DBSTATUS_S_ISNULL && status != DBSTATUS_S_TRUNCATED) ++failures;
  }
  if (failures == 0) return S_OK;
  if (failures < accessor->bindings.size()) return DB_S_ERRORSOCCURRED;
  return ReportError(DB_E_ERRORSOCCURRED, u"No column of the row could be read.", u"22018");
}

// Drops one reference for each entry of the array, so a handle listed twice loses two. If it had
// only one left, the second entry finds no row and is marked invalid.
HRESULT SqlCeRowset::ReleaseRows(DBCOUNTITEM cRows, const HROW rghRows[], DBROWOPTIONS[], DBREFCOUNT rgRefCounts[],
                                 DBROWSTATUS rgRowStatus[]) {
  ClearError();
  if (cRows > 0 && rghRows == nullptr) return E_INVALIDARG;
  DBCOUNTITEM failed = 0;
  for (DBCOUNTITEM i = 0; i < cRows; ++i) {
    auto row = m_rows.find(rghRows[i]);
    bool known = row != m_rows.end();
    ULONG left = 0;
    if (!known) {
      ++failed;
    } else if ((left = --row->second.refs) == 0) {
      m_rows.erase(row);
    }
    // An unknown handle reports 0, the same as a row just dropped; only the status array tells
    // them apart.
    if (rgRefCounts != nullptr) rgRefCounts[i] = left;
    if (rgRowStatus != nullptr) rgRowStatus[i] = known ? DBROWSTATUS_S_OK : DBROWSTATUS_E_INVALID;
  }
  if (failed == 0) return S_OK;
  return failed < cRows ? DB_S_ERRORSOCCURRED : ReportError(DB_E_ERRORSOCCURRED, u"No such rows.");
}

// Each reference added here needs its own ReleaseRows entry before the row's copy is erased.
HRESULT SqlCeRowset::AddRefRows(DBCOUNTITEM cRows, const HROW rghRows[], DBREFCOUNT rgRefCounts[],
                                DBROWSTATUS rgRowStatus[]) {
  ClearError();
  if (cRows > 0 && rghRows == nullptr) return E_INVALIDARG;
  DBCOUNTITEM failed = 0;
  for (DBCOUNTITEM i = 0; i < cRows; ++i) {
    auto row = m_rows.find(rghRows[i]);
    bool known = row != m_rows.end();
    if (!known) ++failed;
    ULONG count = known ? ++row->second.refs : 0;
    if (rgRefCounts != nullptr) rgRefCounts[i] = count;
    if (rgRowStatus != nullptr) rgRowStatus[i] = known ? DBROWSTATUS_S_OK : DBROWSTATUS_E_INVALID;
  }
  if (failed == 0) return S_OK;
  return failed < cRows ? DB_S_ERRORSOCCURRED : ReportError(DB_E_ERRORSOCCURRED, u"No such rows.");
}

HRESULT SqlCeRowset::RestartPosition(HCHAPTER) {
  return ReportError(DB_E_CANTSCROLLBACKWARDS, u"The rowset reads forward only.");
}

HRESULT SqlCeRowset::AddRefAccessor(HACCESSOR hAccessor, DBREFCOUNT* pcRefCount) {
  ClearError();
  return m_accessors.AddRef(hAccessor, pcRefCount);
}

HRESULT SqlCeRowset::CreateAccessor(DBACCESSORFLAGS dwAccessorFlags, DBCOUNTITEM cBindings,
                                    const DBBINDING rgBindings[], DBLENGTH, HACCESSOR* phAccessor,
                                    DBBINDSTATUS rgStatus[]) {
  ClearError();
  // The parameter flag is refused even when it comes combined with the row data flag.
  if ((dwAccessorFlags & DBACCESSOR_PARAMETERDATA) != 0) {
    return ReportError(DB_E_BADACCESSORFLAGS, u"A rowset has no parameters.");
  }
  return m_accessors.Create(dwAccessorFlags, cBindings, rgBindings, m_columns.size(), phAccessor, rgStatus);
}

HRESULT SqlCeRowset::GetBindings(HACCESSOR hAccessor, DBACCESSORFLAGS* pdwAccessorFlags, DBCOUNTITEM* pcBindings,
                                 DBBINDING** prgBindings) {
  ClearError();
  return m_accessors.GetBindings(hAccessor, pdwAccessorFlags, pcBindings, prgBindings);
}

HRESULT SqlCeRowset::ReleaseAccessor(HACCESSOR hAccessor, DBREFCOUNT* pcRefCount) {
  ClearError();
  return m_accessors.Release(hAccessor, pcRefCount);
}

}  // namespace platform::data
