// The column types of SQL Server Compact, as the OLE DB provider reports
// them and as its files keep them.
//
// A column is declared with its SQL Server Compact type ("INT",
// "NVARCHAR(100)", "NTEXT", ...). The SQLite table keeps that text as the
// column's declared type (an IDENTITY key becomes "INTEGER", the rowid), so
// the type is known again from the file alone:
//
//   declared                  OLE DB type          size        kept as
//   INT, INTEGER              DBTYPE_I4            4           integer
//   BIGINT                    DBTYPE_I8            8           integer
//   SMALLINT / TINYINT / BIT  DBTYPE_I2 / UI1 / BOOL           integer
//   FLOAT, REAL               DBTYPE_R8            8           real
//   DATETIME                  DBTYPE_DBTIMESTAMP   16          real: the OLE date
//   NVARCHAR(n), NCHAR(n)     DBTYPE_WSTR          n chars     text, compared without case
//   NTEXT                     DBTYPE_WSTR, long    536870911   text, compared without case
//   VARBINARY(n), BINARY(n)   DBTYPE_BYTES         n           blob
//   IMAGE                     DBTYPE_BYTES, long   1073741823  blob
//
// Names compare without regard to case.
//
// Thread rules: pure functions.
#pragma once

#include "platform/data/OleDb.h"

#include <string>
#include <string_view>

namespace platform::data {

struct SqlCeColumnType {
  bool known = false;  // false: no such column, or a type outside the table above
  DBTYPE type = DBTYPE_WSTR;
  DBLENGTH size = 0;  // bytes; characters for DBTYPE_WSTR
  bool isLong = false;
  BYTE precision = 0xFF;
  BYTE scale = 0xFF;

  bool IsText() const { return known && type == DBTYPE_WSTR; }
  bool IsDatetime() const { return known && type == DBTYPE_DBTIMESTAMP; }
  bool IsInteger() const;
};

// The type of a declared type text; `known` false for any other text.
SqlCeColumnType ParseSqlCeColumnType(std::string_view declared);

// The type OLE DB gives a value of unknown origin (an expression whose type
// cannot be told): text of up to 4000 characters.
SqlCeColumnType SqlCeExpressionFallbackType();

}  // namespace platform::data
