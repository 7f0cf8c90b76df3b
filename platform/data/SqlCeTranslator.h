// The SQL dialect of SQL Server Compact, turned into SQLite's.
//
// What the dialect writes differently, and what becomes of it:
//   ?                  a parameter mark: bound from the command's parameters;
//                      its type is the column it is compared with, assigned
//                      to or inserted into
//   @@identity         the last identity value the session's inserts made:
//                      bound when the statement runs
//   'text'             a literal text ('' stands for one quote), bound as a
//                      value; compared with, assigned to or inserted into a
//                      DATETIME column it is a date ('2010-03-15',
//                      '2010-03-15 13:00:00', also with T or '/')
//   [Index], "Index"   a name that is also a reserved word
//   INT IDENTITY PRIMARY KEY
//                      the rowid, numbered without reuse (AUTOINCREMENT)
//   NVARCHAR(n), NTEXT text columns, compared and sorted without regard to case
//   constraint pk PRIMARY KEY (a, b)
//                      as SQLite has it
//   DROP INDEX T.name  DROP INDEX name
//   SET IDENTITY_INSERT T ON|OFF
//                      the session's switch for explicit values of T's
//                      identity column (no SQLite text); an INSERT that
//                      names the identity column is refused unless the
//                      switch is on for its table, one table at a time
// Everything else the store sends (select lists with cast, count, case and
// joins, not in (select ...), AND binding tighter than OR, order by ...
// DESC) is SQLite's already. Only number literals stay in the statement
// text; every other value is bound, so no value can change what a
// statement does. One statement per text (a trailing ';' is allowed).
//
// For a SELECT the plan also gives the type of each result column that is
// no column of a table (count(...) INT, cast(... as T) T, max(column) the
// column's type, ...), in the order of the select list; the provider takes
// the type of the others from the table.
//
// Thread rules: pure functions; the column lookup runs on the caller's thread.
#pragma once

#include "platform/base/HResult.h"
#include "platform/data/SqlCeColumnType.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::data {

struct SqlCeLiteral {
  bool isText = true;
  std::u16string text;
  double number = 0.0;
};

// What one '?' of the SQLite text is bound to.
struct SqlCeBinding {
  enum class Kind { kParameter, kLiteral, kIdentity };
  Kind kind = Kind::kLiteral;
  size_t parameter = 0;  // kParameter: the mark's index, from 0
  SqlCeLiteral literal;  // kLiteral
};

struct SqlCePlan {
  enum class Kind { kSelect, kInsert, kUpdate, kDelete, kSchema, kIdentityInsert };
  Kind kind = Kind::kSelect;
  std::string sql;                      // SQLite's text
  std::vector<SqlCeBinding> bindings;   // each '?' of `sql`, in order
  std::vector<SqlCeColumnType> parameters;         // each mark of the statement (known false: no column)
  std::vector<SqlCeColumnType> expressionColumns;  // select: result columns that are no table column
  std::u16string table;                 // the table an INSERT, UPDATE, DELETE or table statement names
  std::vector<std::u16string> insertColumns;  // insert: the columns it lists
  bool identityInsert = false;          // kIdentityInsert: ON
};

// The declared type of a column of a table (known false when there is none).
using SqlCeColumnLookup = std::function<SqlCeColumnType(const std::u16string& table, const std::u16string& column)>;

// DB_E_ERRORSINCOMMAND for a text that cannot be read, with a description
// in *error; DB_E_CANTCONVERTVALUE for a text given to a DATETIME column
// that is no date.
HRESULT TranslateSqlCe(std::u16string_view text, const SqlCeColumnLookup& lookup, SqlCePlan* plan,
                       std::u16string* error);

}  // namespace platform::data
