// The SQL dialect of the Windows CE database, turned into SQLite's.
//
// What the CE dialect writes differently, and what becomes of it:
//   "text"            a literal text (double quotes do not name columns here)
//   'text'            a literal text ('' stands for one quote)
//   #2011/03/15#      a date literal (year/month/day, optional h:mm[:ss];
//                     month/day/year when the year comes last)
//   [Index]           a name that is also a reserved word
//   DueDateTime > '1900-01-01'
//                     a text compared with a Datetime column is a date
//   Varchar(n), Bit, Datetime, Long Varbinary, ...
//                     column types: kept as the declared type (CeColumnType.h);
//                     text columns compare and sort without regard to case
//   ALTER TABLE T ADD col type
//                     as SQLite has it
// Every literal leaves the statement text as a bound value, so no value can
// change what a statement does. One statement per text (a trailing ';' is
// allowed); statements begin with SELECT, INSERT, UPDATE, DELETE, CREATE,
// ALTER or DROP; anything else is refused with DB_E_ERRORSINCOMMAND.
//
// Thread rules: pure functions; the column lookup runs on the caller's thread.
#pragma once

#include "platform/base/HResult.h"
#include "platform/data/CeColumnType.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::data {

// A literal of the statement, bound in order.
struct CeSqlValue {
  bool isText = true;
  std::u16string text;
  double number = 0.0;
};

struct CeStatementPlan {
  enum class Kind { kSelect, kChange, kSchema };
  Kind kind = Kind::kSelect;
  std::string sql;                  // SQLite's text, a '?' for every value
  std::vector<CeSqlValue> values;

  // A select of plain columns ("*" or names) from one table, which a cursor
  // can revisit and change row by row: SELECT <columns> FROM <table> <rest>.
  // The values all belong to <rest>.
  bool singleTable = false;
  std::string table;                // as SQLite reads it (quoted)
  std::u16string tableName;         // as the statement names it
  std::string columns;
  std::string rest;                 // WHERE and ORDER BY, or empty
};

// The declared type of a column of a table named in the statement
// (kDynamic when there is no such column).
using CeColumnLookup = std::function<CeColumnType(const std::u16string& table, const std::u16string& column)>;

HRESULT TranslateCeSql(std::u16string_view text, const CeColumnLookup& lookup, CeStatementPlan* plan);

// The statement that opens a whole table by its name (adCmdTable).
HRESULT TranslateCeTableName(std::u16string_view name, CeStatementPlan* plan);

// A date as the dialect writes it ("2011/03/15", "1900-01-01 10:30",
// "3/15/2011"), or false.
bool ParseCeDateLiteral(std::u16string_view text, DATE* date);

}  // namespace platform::data
