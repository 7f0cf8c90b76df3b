/*
 * Turns the type text of a declared column into the OLE DB description of its values: type code,
 * size, precision and scale. The text is first brought to one spelling, then compared with the
 * names that stand alone, and last with those that carry a length. A text that matches none comes
 * back with `known` false, and the type's Is... questions then answer no.
 */
#include "platform/data/SqlCeColumnType.h"

#include <cctype>
#include <string>

namespace platform::data {
namespace {

constexpr DBLENGTH kNtextSize = 536870911;
constexpr DBLENGTH kImageSize = 1073741823;
constexpr DBLENGTH kMaxDeclaredSize = 4000;

std::string UpperWithoutBlanks(std::string_view text) {
  std::string upper;
  for (char c : text) {
    // Blanks inside the text go too, so "nvarchar ( 50 )" is read as "NVARCHAR(50)".
    if (c == ' ' || c == '\t') continue;
    upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return upper;
}

SqlCeColumnType Fixed(DBTYPE type, DBLENGTH size, BYTE precision) {
  SqlCeColumnType result;
  result.known = true;
  result.type = type;
  result.size = size;
  result.precision = precision;
  return result;
}

// "NAME(n)" with 1 <= n <= 4000; false for anything else.
bool SizedName(const std::string& upper, std::string_view name, DBLENGTH* size) {
  // The 3 is room for "(", one digit and ")": "NCHAR(5)" has 8 characters, 5 + 3.
  if (upper.size() < name.size() + 3 || upper.compare(0, name.size(), name) != 0) return false;
  if (upper[name.size()] != '(' || upper.back() != ')') return false;
  std::string digits = upper.substr(name.size() + 1, upper.size() - name.size() - 2);
  // Four digits keep the value at 9999 or less, so the sum below cannot overflow; "0050" passes as
  // 50, "00050" does not.
  if (digits.empty() || digits.size() > 4) return false;
  DBLENGTH value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<DBLENGTH>(c - '0');
  }
  if (value < 1 || value > kMaxDeclaredSize) return false;
  *size = value;
  return true;
}

}  // namespace

bool SqlCeColumnType::IsInteger() const {
  return known && (type == DBTYPE_I4 || type == DBTYPE_I8 || type == DBTYPE_I2 || type == DBTYPE_UI1 ||
                   type == DBTYPE_BOOL);
}

SqlCeColumnType ParseSqlCeColumnType(std::string_view declared) {
  std::string upper = UpperWithoutBlanks(declared);
  if (upper == "INT" || upper == "INTEGER") return Fixed(DBTYPE_I4, 4, 10);
  if (upper == "BIGINT") return Fixed(DBTYPE_I8, 8, 19);
  if (upper == "SMALLINT") return Fixed(DBTYPE_I2, 2, 5);
  if (upper == "TINYINT") return Fixed(DBTYPE_UI1, 1, 3);
  if (upper == "BIT") return Fixed(DBTYPE_BOOL, 2, 0xFF);
  if (upper == "FLOAT" || upper == "REAL") return Fixed(DBTYPE_R8, 8, 15);
  if (upper == "DATETIME") {
    SqlCeColumnType type = Fixed(DBTYPE_DBTIMESTAMP, sizeof(DBTIMESTAMP), 23);
    type.scale = 3;
    return type;
  }
  // Stays as constructed, with `known` false, when no branch below matches.
  SqlCeColumnType type;
  DBLENGTH size = 0;
  if (upper == "NTEXT") {
    type = Fixed(DBTYPE_WSTR, kNtextSize, 0xFF);
    type.isLong = true;
  } else if (upper == "IMAGE") {
    type = Fixed(DBTYPE_BYTES, kImageSize, 0xFF);
    type.isLong = true;
  } else if (SizedName(upper, "NVARCHAR", &size) || SizedName(upper, "NCHAR", &size)) {
    type = Fixed(DBTYPE_WSTR, size, 0xFF);
  } else if (SizedName(upper, "VARBINARY", &size) || SizedName(upper, "BINARY", &size)) {
    type = Fixed(DBTYPE_BYTES, size, 0xFF);
  }
  return type;
}

SqlCeColumnType SqlCeExpressionFallbackType() {
  SqlCeColumnType type;
  type.known = true;
  type.type = DBTYPE_WSTR;
  type.size = kMaxDeclaredSize;
  return type;
}

}  // namespace platform::data
