// The column types of the Windows CE database and the VARIANTs that carry
// their values through ADO CE.
//
// A column keeps the type words it was created with (SQLite keeps them as
// the declared type); the engine reads them back to know what a value is:
//
//   INTEGER, INT      VT_I4     Float          VT_R8
//   SmallInt          VT_I2     Datetime       VT_DATE (an OLE date)
//   Bit               VT_BOOL   Varchar(n)     VT_BSTR, at most n units
//   TEXT              VT_BSTR   Varbinary(n)   VT_ARRAY | VT_UI1, at most n bytes
//                               Long Varbinary VT_ARRAY | VT_UI1
//
// NULL is VT_NULL in both directions (VT_EMPTY writes NULL too). A value
// written into a column is first converted to the column's type; Bit keeps
// 0 or 1 and reads back as VARIANT_TRUE (-1) or VARIANT_FALSE. A value that
// cannot be converted, or a text or byte array longer than its column
// allows, is refused: nothing is cut short behind the caller's back.
//
// Thread rules: pure functions.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/Variant.h"

#include <sqlite3.h>

#include <string_view>

namespace platform::data {

enum class CeType { kDynamic, kInteger, kSmallInt, kBit, kFloat, kDatetime, kText, kBinary };

struct CeColumnType {
  CeType type = CeType::kDynamic;  // kDynamic: an expression; the stored value decides
  int maxLength = 0;               // units or bytes for kText / kBinary; 0: no limit
};

// The type of a column from its declared type words; kDynamic for none.
// *known is false for words that name no CE type.
CeColumnType ParseCeColumnType(std::string_view declared, bool* known = nullptr);

// The value of column `column` of the statement's current row.
HRESULT ReadCeValue(sqlite3_stmt* statement, int column, const CeColumnType& type, VARIANT* value);

// Converts a value to what the column stores (a new VARIANT of the column's
// VARIANT type, or VT_NULL). DB_E_DATAOVERFLOW for a text or byte array too
// long for the column, ADO's data-conversion error for a value of no use.
HRESULT ConvertForCeColumn(const VARIANT& value, const CeColumnType& type, VARIANT* stored);

// Binds a value made by ConvertForCeColumn (or any VARIANT of the types
// above) to parameter `index` (from 1).
int BindCeValue(sqlite3_stmt* statement, int index, const VARIANT& value);

}  // namespace platform::data
