// The rows behind an open ADORecordset. Two kinds:
//
// - CeStreamCursor (read-only recordsets, and statements that are not a
//   plain select of one table): steps the statement as the recordset moves;
//   the record count is asked of the engine when someone wants it before the
//   end was reached. Values cannot be changed.
// - CeKeysetCursor (updatable recordsets on a plain select of one table):
//   collects the keys of the selected rows when it opens, in the statement's
//   order, and reads a row by its key when the recordset gets to it. A field
//   set on the current row is kept as a pending change; the change is saved
//   by Update, by moving on, and by AddNew (which first saves a pending new
//   row); added rows join the keys. Every save is its own statement, so it is
//   committed at once outside a transaction.
//
// Thread rules: as the recordset's.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/Variant.h"
#include "platform/data/AdoCe.h"
#include "platform/data/AdoObjects.h"
#include "platform/data/CeDatabase.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::data {

using CeValue = AdoVariant;

struct CeColumn {
  std::u16string name;
  std::string origin;  // the table's column it reads (quoted), empty for an expression
  CeColumnType type;
};

class CeCursor {
 public:
  virtual ~CeCursor() = default;

  const std::vector<CeColumn>& Columns() const { return m_columns; }
  // The column's position for a name (any case), or -1.
  int FindColumn(std::u16string_view name) const;

  virtual bool IsEOF() const = 0;
  virtual HRESULT MoveNext() = 0;
  virtual HRESULT RecordCount(LONG* count) = 0;
  virtual HRESULT Requery() = 0;
  virtual HRESULT GetValue(int column, VARIANT* value) = 0;

  // Changes: ADO_E_FEATURENOTAVAILABLE unless the cursor is updatable.
  virtual bool IsUpdatable() const { return false; }
  virtual HRESULT SetValue(int /*column*/, const VARIANT& /*value*/) { return ADO_E_FEATURENOTAVAILABLE; }
  virtual HRESULT AddNew() { return ADO_E_FEATURENOTAVAILABLE; }
  virtual HRESULT Update() { return ADO_E_FEATURENOTAVAILABLE; }
  virtual HRESULT Delete() { return ADO_E_FEATURENOTAVAILABLE; }
  // Drops a pending change or new row.
  virtual void CancelUpdate() {}

 protected:
  explicit CeCursor(std::shared_ptr<CeDatabase> database) : m_database(std::move(database)) {}
  // Reads the result columns of a prepared statement; `table` (quoted) is
  // the table their origins are in, for an updatable cursor.
  void DescribeColumns(sqlite3_stmt* statement);
  HRESULT CheckOpen() const;

  std::shared_ptr<CeDatabase> m_database;
  std::vector<CeColumn> m_columns;
};

class CeStreamCursor : public CeCursor {
 public:
  // Runs the plan's statement and stands on its first row. A statement that
  // returns no rows (a change or a schema statement) gives an empty cursor
  // without columns.
  static HRESULT Open(std::shared_ptr<CeDatabase> database, const CeStatementPlan& plan,
                      std::unique_ptr<CeCursor>* cursor);
  ~CeStreamCursor() override;

  bool IsEOF() const override { return m_eof; }
  HRESULT MoveNext() override;
  HRESULT RecordCount(LONG* count) override;
  HRESULT Requery() override;
  HRESULT GetValue(int column, VARIANT* value) override;

 private:
  CeStreamCursor(std::shared_ptr<CeDatabase> database, const CeStatementPlan& plan)
      : CeCursor(std::move(database)), m_plan(plan) {}
  HRESULT Start();
  HRESULT Step();

  CeStatementPlan m_plan;
  sqlite3_stmt* m_statement = nullptr;
  bool m_eof = true;
  LONG m_rowsSeen = 0;  // rows stepped onto so far
  LONG m_count = -1;    // known record count, or -1
};

class CeKeysetCursor : public CeCursor {
 public:
  // The plan must be a single-table select (CeStatementPlan::singleTable).
  static HRESULT Open(std::shared_ptr<CeDatabase> database, const CeStatementPlan& plan,
                      std::unique_ptr<CeCursor>* cursor);
  ~CeKeysetCursor() override;

  bool IsEOF() const override { return !m_adding && m_position >= m_keys.size(); }
  HRESULT MoveNext() override;
  HRESULT RecordCount(LONG* count) override;
  HRESULT Requery() override;
  HRESULT GetValue(int column, VARIANT* value) override;

  bool IsUpdatable() const override { return true; }
  HRESULT SetValue(int column, const VARIANT& value) override;
  HRESULT AddNew() override;
  HRESULT Update() override;
  HRESULT Delete() override;
  void CancelUpdate() override;

 private:
  CeKeysetCursor(std::shared_ptr<CeDatabase> database, const CeStatementPlan& plan)
      : CeCursor(std::move(database)), m_plan(plan) {}
  HRESULT CollectKeys();
  // Reads the row at the position into m_row, skipping rows that are gone.
  HRESULT LoadRow();
  bool HasPending() const;
  HRESULT SaveNewRow();
  HRESULT SaveChangedRow();
  // The statements that save rows, prepared once per text.
  HRESULT SaveStatement(const std::string& sql, sqlite3_stmt** statement);

  static constexpr sqlite3_int64 kDeleted = INT64_MIN;

  CeStatementPlan m_plan;
  sqlite3_stmt* m_rowStatement = nullptr;  // the columns of one row by key
  std::vector<sqlite3_int64> m_keys;
  size_t m_position = 0;
  std::vector<CeValue> m_row;      // the current row's values
  std::vector<CeValue> m_pending;  // changed fields (VT_EMPTY: unchanged)
  bool m_adding = false;           // the current record is a new row not yet saved
  bool m_rowLoaded = false;
  std::map<std::string, sqlite3_stmt*> m_saveStatements;
};

}  // namespace platform::data
