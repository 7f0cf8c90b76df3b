/*
 * Translates between VARIANTs and SQLite values under the rules of a column's declared type.
 * ParseCeColumnType turns the declaration into a type and a length limit. Reading picks the
 * VARIANT type from that, or from SQLite's storage class when the column declares none. Writing
 * takes two steps: ConvertForCeColumn makes a value of the column's type and enforces the limit,
 * then BindCeValue hands a value to a statement. No state is kept between calls.
 */
#include "platform/data/CeColumnType.h"

#include "platform/base/Bstr.h"
#include "platform/base/SafeArray.h"
#include "platform/base/VarConvert.h"
#include "platform/data/AdoCe.h"

#include <cctype>
#include <cstring>
#include <string>

namespace platform::data {
namespace {

// Drops all white space as well as raising the case, so "varchar ( 50 )" and "VARCHAR(50)" compare
// equal. The casts to unsigned char are needed because the character functions are undefined for
// negative values.
std::string Upper(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (!std::isspace(static_cast<unsigned char>(c))) out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  return out;
}

// "VARCHAR(50)" -> 50 after the prefix; 0 when no size is given.
int SizeAfter(const std::string& words, size_t prefix) {
  // The prefix is the index of the opening bracket: 7 for "VARCHAR(50)". The loop then reads
  // indexes 8 and 9, giving 5 and then 50, and stops before the closing bracket.
  if (words.size() <= prefix || words[prefix] != '(' || words.back() != ')') return 0;
  int size = 0;
  for (size_t i = prefix + 1; i + 1 < words.size(); ++i) {
    // Anything but plain digits means no size, so "VARCHAR(10,2)" gives 0.
    if (words[i] < '0' || words[i] > '9') return 0;
    size = size * 10 + (words[i] - '0');
    if (size > 1 << 30) return 0;
  }
  return size;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

HRESULT ByteArray(const void* bytes, int size, VARIANT* value) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(size));
  if (array == nullptr) return E_OUTOFMEMORY;
  // SQLite returns a null pointer for an empty blob, so nothing is copied when the size is 0.
  if (size > 0) std::memcpy(array->pvData, bytes, static_cast<size_t>(size));
  value->vt = VT_ARRAY | VT_UI1;
  value->parray = array;
  return S_OK;
}

// Converts to `vt` with the invariant locale, so that stored values do not
// depend on the user's settings.
HRESULT ChangeTo(const VARIANT& value, VARTYPE vt, VARIANT* out) {
  // The conversion clears its destination before writing, so that must already be a valid VARIANT.
  VariantInit(out);
  HRESULT hr = VariantChangeTypeEx(out, &value, 0x0409, 0, vt);
  // Overflow and unreadable text alike are reported as one ADO error.
  return FAILED(hr) ? ADO_E_DATACONVERSION : S_OK;
}

}  // namespace

// Compares the normalised declaration with the known names. Unknown declarations give a default
// type, with false in `known` if the caller passed it.
CeColumnType ParseCeColumnType(std::string_view declared, bool* known) {
  std::string words = Upper(declared);
  CeColumnType type;
  bool ok = true;
  // No declared type counts as known: such a column takes its type from each stored value.
  if (words.empty()) {
    type.type = CeType::kDynamic;
  } else if (words == "INTEGER" || words == "INT") {
    type.type = CeType::kInteger;
  } else if (words == "SMALLINT") {
    type.type = CeType::kSmallInt;
  } else if (words == "BIT") {
    type.type = CeType::kBit;
  } else if (words == "FLOAT") {
    type.type = CeType::kFloat;
  } else if (words == "DATETIME") {
    type.type = CeType::kDatetime;
  } else if (words == "TEXT") {
    type.type = CeType::kText;
  } else if (StartsWith(words, "VARCHAR(")) {
    type = {CeType::kText, SizeAfter(words, 7)};
    // A limit of 0 means unlimited elsewhere in this code, so a bounded type with no readable
    // size, or with size 0, is rejected and not taken as unbounded.
    ok = type.maxLength > 0;
  } else if (StartsWith(words, "VARBINARY(")) {
    type = {CeType::kBinary, SizeAfter(words, 9)};
    ok = type.maxLength > 0;
  } else if (words == "LONGVARBINARY") {
    type.type = CeType::kBinary;
  } else {
    ok = false;
  }
  if (known != nullptr) *known = ok;
  // Clears what a rejected declaration has already set, such as the text type of "VARCHAR(X)".
  if (!ok) type = CeColumnType{};
  return type;
}

// Gives the current row's value as the declared type's VARIANT. The result is initialised first,
// so it can be cleared even after a failure.
HRESULT ReadCeValue(sqlite3_stmt* statement, int column, const CeColumnType& type, VARIANT* value) {
  VariantInit(value);
  // Asked before any value is fetched, because SQLite leaves the storage class undefined once a
  // fetch has converted the value.
  int storage = sqlite3_column_type(statement, column);
  if (storage == SQLITE_NULL) {
    value->vt = VT_NULL;
    return S_OK;
  }
  CeType kind = type.type;
  // Without a declared type the storage class chooses the branch. Integers are finished here; the
  // others go on to the switch below under a concrete type.
  if (kind == CeType::kDynamic) {
    switch (storage) {
      case SQLITE_INTEGER: {
        sqlite3_int64 number = sqlite3_column_int64(statement, column);
        // 2147483647 still comes back as VT_I4, while 2147483648 needs VT_I8.
        if (number >= INT32_MIN && number <= INT32_MAX) {
          value->vt = VT_I4;
          value->lVal = static_cast<LONG>(number);
        } else {
          value->vt = VT_I8;
          value->llVal = number;
        }
        return S_OK;
      }
      case SQLITE_FLOAT:
        kind = CeType::kFloat;
        break;
      case SQLITE_BLOB:
        kind = CeType::kBinary;
        break;
      default:
        kind = CeType::kText;
        break;
    }
  }
  switch (kind) {
    case CeType::kInteger:
      value->vt = VT_I4;
      value->lVal = static_cast<LONG>(sqlite3_column_int64(statement, column));
      return S_OK;
    case CeType::kSmallInt:
      value->vt = VT_I2;
      value->iVal = static_cast<SHORT>(sqlite3_column_int64(statement, column));
      return S_OK;
    case CeType::kBit:
      value->vt = VT_BOOL;
      value->boolVal = sqlite3_column_int64(statement, column) != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    case CeType::kFloat:
      value->vt = VT_R8;
      value->dblVal = sqlite3_column_double(statement, column);
      return S_OK;
    case CeType::kDatetime:
      value->vt = VT_DATE;
      // The day count of a VT_DATE is itself a double, so it is stored as a number and read back
      // unchanged.
      value->date = sqlite3_column_double(statement, column);
      return S_OK;
    case CeType::kText: {
      const void* text = sqlite3_column_text16(statement, column);
      // Must follow the text16 call, which may convert the text to UTF-16; this is then the size
      // of the converted form. It is in bytes without the terminator, so 6 bytes are 3 characters.
      int bytes = sqlite3_column_bytes16(statement, column);
      BSTR copy = SysAllocStringLen(static_cast<const OLECHAR*>(text), static_cast<UINT>(bytes / 2));
      if (copy == nullptr) return E_OUTOFMEMORY;
      value->vt = VT_BSTR;
      value->bstrVal = copy;
      return S_OK;
    }
    case CeType::kBinary:
    // Cannot occur at this point, since the block above replaced it; it is listed to complete the
    // switch.
    case CeType::kDynamic:
      break;
  }
  // A stored text in a binary column reads as its bytes.
  const void* bytes = sqlite3_column_blob(statement, column);
  // The size is asked after the blob call, so that it matches the bytes just fetched.
  return ByteArray(bytes, sqlite3_column_bytes(statement, column), value);
}

// Produces a new value that the caller must clear; the input is not changed. Text and bytes beyond
// the column's limit fail and are never cut short.
HRESULT ConvertForCeColumn(const VARIANT& value, const CeColumnType& type, VARIANT* stored) {
  VariantInit(stored);
  // An empty VARIANT is stored as NULL, just as an explicit null is.
  if (value.vt == VT_NULL || value.vt == VT_EMPTY) {
    stored->vt = VT_NULL;
    return S_OK;
  }
  switch (type.type) {
    case CeType::kInteger:
      return ChangeTo(value, VT_I4, stored);
    case CeType::kSmallInt:
      return ChangeTo(value, VT_I2, stored);
    case CeType::kBit:
      return ChangeTo(value, VT_BOOL, stored);
    case CeType::kFloat:
      return ChangeTo(value, VT_R8, stored);
    case CeType::kDatetime:
      // A number is taken as a day count: it is converted to a double and only relabelled as a
      // date, so 2.5 stays 2.5. Other types, text among them, go through the date conversion.
      if (value.vt == VT_R8 || value.vt == VT_DATE || value.vt == VT_R4) {
        HRESULT hr = ChangeTo(value, VT_R8, stored);
        if (SUCCEEDED(hr)) {
          stored->vt = VT_DATE;
          stored->date = stored->dblVal;
        }
        return hr;
      }
      return ChangeTo(value, VT_DATE, stored);
    case CeType::kText: {
      HRESULT hr = ChangeTo(value, VT_BSTR, stored);
      // The limit applies to the converted text and counts UTF-16 units: the number 12345 becomes
      // five characters and overflows a VARCHAR(4).
      if (SUCCEEDED(hr) && type.maxLength > 0 && SysStringLen(stored->bstrVal) > static_cast<UINT>(type.maxLength)) {
        // Frees the converted string, because callers get no value along with an error.
        VariantClear(stored);
        return DB_E_DATAOVERFLOW;
      }
      return hr;
    }
    case CeType::kBinary: {
      // Only a byte array is accepted; text is not turned into bytes.
      if (value.vt != (VT_ARRAY | VT_UI1) || value.parray == nullptr) return ADO_E_DATACONVERSION;
      if (type.maxLength > 0 && value.parray->rgsabound[0].cElements > static_cast<ULONG>(type.maxLength)) {
        return DB_E_DATAOVERFLOW;
      }
      HRESULT hr = VariantCopy(stored, &value);
      return FAILED(hr) ? E_OUTOFMEMORY : S_OK;
    }
    case CeType::kDynamic:
      break;
  }
  // A column without a declared type keeps the value in its own type. Types that cannot be bound
  // are turned down later, by BindCeValue.
  HRESULT hr = VariantCopy(stored, &value);
  return FAILED(hr) ? ADO_E_DATACONVERSION : S_OK;
}

// Chooses the SQLite bind call by the value's own type and returns SQLite's result code, not an
// HRESULT. Parameter indexes start at 1, as SQLite counts them.
int BindCeValue(sqlite3_stmt* statement, int index, const VARIANT& value) {
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return sqlite3_bind_null(statement, index);
    case VT_I2:
      return sqlite3_bind_int(statement, index, value.iVal);
    case VT_I4:
    case VT_INT:
      return sqlite3_bind_int(statement, index, value.lVal);
    case VT_UI4:
    case VT_UINT:
      // Bound as 64 bits, because an unsigned value such as 4294967295 would turn negative in an
      // int.
      return sqlite3_bind_int64(statement, index, value.ulVal);
    case VT_I8:
      return sqlite3_bind_int64(statement, index, value.llVal);
    case VT_UI1:
      return sqlite3_bind_int(statement, index, value.bVal);
    case VT_BOOL:
      // VARIANT_TRUE is -1, so true is brought to 1 to give stored flags one form.
      return sqlite3_bind_int(statement, index, value.boolVal != VARIANT_FALSE ? 1 : 0);
    case VT_R4:
      return sqlite3_bind_double(statement, index, value.fltVal);
    case VT_R8:
      return sqlite3_bind_double(statement, index, value.dblVal);
    case VT_DATE:
      return sqlite3_bind_double(statement, index, value.date);
    case VT_BSTR:
      // A null BSTR means an empty string, but SQLite would bind a null pointer as NULL, hence the
      // literal. The length is in bytes: "ab" gives 4. SQLITE_TRANSIENT makes SQLite take a copy,
      // so the caller may free the value at once.
      return sqlite3_bind_text16(statement, index, value.bstrVal != nullptr ? value.bstrVal : u"",
                                 static_cast<int>(SysStringLen(value.bstrVal) * 2), SQLITE_TRANSIENT);
    case VT_ARRAY | VT_UI1:
      if (value.parray == nullptr) return sqlite3_bind_null(statement, index);
      // Keeps an empty array distinct from NULL: its data pointer may be null, which the blob call
      // would bind as NULL.
      if (value.parray->rgsabound[0].cElements == 0) return sqlite3_bind_zeroblob(statement, index, 0);
      return sqlite3_bind_blob(statement, index, value.parray->pvData,
                               static_cast<int>(value.parray->rgsabound[0].cElements), SQLITE_TRANSIENT);
    default:
      // Nothing is bound in this case, so the parameter keeps whatever it had; the caller must
      // check the code before running the statement.
      return SQLITE_MISMATCH;
  }
}

}  // namespace platform::data
