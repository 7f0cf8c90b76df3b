// Values between OLE DB buffers and the SQLite database of the SQL Server
// Compact provider: reading a parameter from a consumer's buffer through a
// binding, writing a column value into a consumer's row buffer through a
// binding, and the checks of a binding when an accessor is made.
//
// A slot of a buffer is where the binding says: the value at obValue, the
// length (DBLENGTH) at obLength and the status (DBSTATUS) at obStatus, each
// only when its part is asked for.
//
// Conversions: integers, doubles, booleans, texts (DBTYPE_WSTR), bytes
// (DBTYPE_BYTES) and dates (DBTYPE_DBTIMESTAMP, DBTYPE_DBDATE, DBTYPE_DBTIME;
// kept as OLE dates) into one another where that makes sense; a date text
// given for a DATETIME column is read as a date. A long value bound as an
// object (DBTYPE_IUNKNOWN with ISequentialStream) gets a stream over a copy
// of its bytes (a text as UTF-16, without terminator), which the consumer
// releases.
//
// Thread rules: functions of their arguments.
#pragma once

#include "platform/data/OleDb.h"
#include "platform/data/SqlCeColumnType.h"

#include <string>
#include <vector>

struct sqlite3_stmt;

namespace platform::data {

struct SqlCeValue {
  enum class Kind { kNull, kInteger, kReal, kText, kBytes };
  Kind kind = Kind::kNull;
  LONGLONG integer = 0;
  double real = 0.0;
  std::u16string text;
  std::vector<BYTE> bytes;

  static SqlCeValue Integer(LONGLONG value) { return {Kind::kInteger, value, 0.0, {}, {}}; }
  static SqlCeValue Real(double value) { return {Kind::kReal, 0, value, {}, {}}; }
  static SqlCeValue Text(std::u16string value) { return {Kind::kText, 0, 0.0, std::move(value), {}}; }
};

// The value of a result column of the current row.
SqlCeValue ReadColumn(sqlite3_stmt* statement, int column);
// Binds the value to the statement's parameter (from 1); SQLite's result.
int BindValue(sqlite3_stmt* statement, int index, const SqlCeValue& value);

// Whether a binding can be used: DBBINDSTATUS_OK, or why not. Row data may
// bind a long column as a stream object; parameters are written in the
// buffer.
DBBINDSTATUS CheckBinding(const DBBINDING& binding, bool rowData);

// Reads a parameter from the consumer's buffer. The status: DBSTATUS_S_OK
// with the value, DBSTATUS_S_ISNULL (the value NULL), or a failure.
DBSTATUS ReadParameter(const DBBINDING& binding, const BYTE* buffer, const SqlCeColumnType& column,
                       SqlCeValue* value);

// Writes a column's value into the consumer's row buffer; the status it
// also writes there (DBSTATUS_S_OK, DBSTATUS_S_ISNULL, DBSTATUS_S_TRUNCATED
// or a failure).
DBSTATUS WriteColumn(const SqlCeValue& value, const SqlCeColumnType& column, const DBBINDING& binding, BYTE* buffer);

// A stream over a copy of the bytes, with one reference for the caller.
ISequentialStream* MakeReadStream(std::vector<BYTE> bytes);

}  // namespace platform::data
