/*
 * Carries values between OLE DB consumer buffers and SQLite statements, with SqlCeValue as the
 * form in between. A parameter goes from its buffer through ReadParameter and on to BindValue; a
 * result goes from ReadColumn through WriteColumn into the row buffer. Both buffer functions count
 * on CheckBinding having accepted the binding, since they take its offsets and memory ownership as
 * given. Dates travel as OLE day numbers, and the column's type decides when a number is shown as
 * a date or a text is read as one. Trouble with one value is reported as that value's status.
 */
#include "platform/data/SqlCeValues.h"

#include "platform/base/SystemTime.h"
#include "platform/base/Utf.h"
#include "platform/data/CeSqlTranslator.h"
#include "platform/data/SqlCeProvider.h"

#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace platform::data {
namespace {

// Owns its bytes, so it stays readable after the statement has moved to another row. The only
// state that changes is the position, which moves forward and is not shared with any other stream.
class ReadStream final : public ComObject<ISequentialStream> {
 public:
  explicit ReadStream(std::vector<BYTE> bytes) : m_bytes(std::move(bytes)) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    // The out pointer is cleared before the interface is looked at, so a refused request leaves
    // null there and not an old pointer.
    if (ppv == nullptr) return E_INVALIDARG;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_ISequentialStream) return Give(static_cast<ISequentialStream*>(this), ppv);
    return E_NOINTERFACE;
  }
  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (pv == nullptr && cb > 0) return E_INVALIDARG;
    // Cannot wrap below zero: a read advances the position by at most what is left, so it stops at
    // the size of the bytes.
    size_t left = m_bytes.size() - m_position;
    size_t n = cb < left ? cb : left;
    if (n > 0) std::memcpy(pv, m_bytes.data() + m_position, n);
    m_position += n;
    if (pcbRead != nullptr) *pcbRead = static_cast<ULONG>(n);
    // S_FALSE marks a short read, which is how the consumer finds the end. With 5 bytes and reads
    // of 4, the first gives 4 and S_OK, the second 1 and S_FALSE, and later ones 0 and S_FALSE. A
    // read of 0 bytes is S_OK even at the end.
    return n < cb ? S_FALSE : S_OK;
  }
  HRESULT Write(const void*, ULONG, ULONG* pcbWritten) override {
    if (pcbWritten != nullptr) *pcbWritten = 0;
    return E_ACCESSDENIED;  // the value is read only
  }

 private:
  std::vector<BYTE> m_bytes;
  size_t m_position = 0;
};

// Copies through memcpy because a binding may put a slot at any offset, also one where a direct
// read of a T would be misaligned. Put does the same for writing.
template <class T>
T Get(const BYTE* buffer, DBBYTEOFFSET offset) {
  T value;
  std::memcpy(&value, buffer + offset, sizeof(T));
  return value;
}

template <class T>
void Put(BYTE* buffer, DBBYTEOFFSET offset, T value) {
  std::memcpy(buffer + offset, &value, sizeof(T));
}

bool Has(const DBBINDING& binding, DBPART part) { return (binding.dwPart & part) != 0; }

// The types whose value lies in the buffer itself. DBTYPE_IUNKNOWN is left out because
// CheckBinding decides on it earlier, by rules of its own. A type added here also needs its case
// in ReadParameter and in WriteColumn or WriteInteger.
bool IsSupportedType(DBTYPE type) {
  switch (type) {
    case DBTYPE_I2:
    case DBTYPE_I4:
    case DBTYPE_R8:
    case DBTYPE_CY:
    case DBTYPE_BOOL:
    case DBTYPE_I1:
    case DBTYPE_UI1:
    case DBTYPE_UI2:
    case DBTYPE_UI4:
    case DBTYPE_I8:
    case DBTYPE_UI8:
    case DBTYPE_BYTES:
    case DBTYPE_WSTR:
    case DBTYPE_DBDATE:
    case DBTYPE_DBTIME:
    case DBTYPE_DBTIMESTAMP:
      return true;
    default:
      return false;
  }
}

// The OLE date of a number of days (an integer or a real value).
bool DateOf(const SqlCeValue& value, DATE* date) {
  switch (value.kind) {
    case SqlCeValue::Kind::kInteger:
      *date = static_cast<DATE>(value.integer);
      return true;
    case SqlCeValue::Kind::kReal:
      *date = value.real;
      return true;
    case SqlCeValue::Kind::kText:
      return ParseCeDateLiteral(value.text, date);
    // NULL and bytes have no date.
    default:
      return false;
  }
}

// Gives the value as a double and, when it is whole, also as an exact integer. Callers must look
// at *isInteger before they use *integer, which is left alone for a real value. The exact form
// matters above 2^53, where a double can no longer hold every integer.
bool NumberOf(const SqlCeValue& value, double* number, LONGLONG* integer, bool* isInteger) {
  switch (value.kind) {
    case SqlCeValue::Kind::kInteger:
      *integer = value.integer;
      *number = static_cast<double>(value.integer);
      *isInteger = true;
      return true;
    case SqlCeValue::Kind::kReal:
      *number = value.real;
      *isInteger = false;
      return std::isfinite(value.real);
    case SqlCeValue::Kind::kText: {
      std::string text = Utf16ToUtf8(value.text);
      char* end = nullptr;
      errno = 0;
      // A text is tried as an integer first, and the whole text must be used up. "12" ends here;
      // "12.5" and "1e3" stop early and go on to strtod; "99999999999999999999" sets errno and
      // becomes the real 1e20. errno is cleared before the call because strtoll does not reset it
      // on success.
      long long parsed = std::strtoll(text.c_str(), &end, 10);
      if (!text.empty() && *end == 0 && errno == 0) {
        *integer = parsed;
        *number = static_cast<double>(parsed);
        *isInteger = true;
        return true;
      }
      double real = std::strtod(text.c_str(), &end);
      // Refuses an empty text, trailing characters as in "12abc", and the "inf" and "nan" that
      // strtod accepts.
      if (text.empty() || *end != 0 || !std::isfinite(real)) return false;
      *number = real;
      *isInteger = false;
      return true;
    }
    default:
      return false;
  }
}

std::u16string TextOf(const SqlCeValue& value, const SqlCeColumnType& column) {
  char buffer[64];
  DateParts parts{};
  // A DATETIME column holds day numbers, so a number from it is written as a date: 2.5 becomes
  // "1900-01-01 12:00:00", as day 0 is 1899-12-30. A value that is already text is kept as it is,
  // and a number that cannot be split into date parts falls through to the plain number form.
  if (column.IsDatetime() && value.kind != SqlCeValue::Kind::kText) {
    DATE date = 0;
    if (DateOf(value, &date) && OleDateToParts(date, &parts)) {
      std::snprintf(buffer, sizeof(buffer), "%04d-%02d-%02d %02d:%02d:%02d", parts.year, parts.month, parts.day,
                    parts.hour, parts.minute, parts.second);
      return Utf8ToUtf16(buffer);
    }
  }
  switch (value.kind) {
    case SqlCeValue::Kind::kInteger:
      return Utf8ToUtf16(std::to_string(value.integer));
    case SqlCeValue::Kind::kReal:
      // Seventeen significant digits are enough to get the same double back when the text is
      // parsed, at the price of forms such as 0.10000000000000001 for 0.1.
      std::snprintf(buffer, sizeof(buffer), "%.17g", value.real);
      return Utf8ToUtf16(buffer);
    default:
      return value.text;
  }
}

// Bytes are returned as they are; everything else becomes its text in UTF-16, low byte first and
// without terminator. The integer 12 gives 31 00 32 00.
std::vector<BYTE> BytesOf(const SqlCeValue& value, const SqlCeColumnType& column) {
  if (value.kind == SqlCeValue::Kind::kBytes) return value.bytes;
  std::u16string text = TextOf(value, column);
  std::vector<BYTE> bytes(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = static_cast<BYTE>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
  }
  return bytes;
}

// The upper bound is compared as unsigned, and only for values that are not negative, so no sign
// conversion can turn a negative value into a large one. For an unsigned T the minimum is 0, so -1
// already fails the first test.
template <class T>
bool Fits(LONGLONG value) {
  return value >= static_cast<LONGLONG>(std::numeric_limits<T>::min()) &&
         (value < 0 || static_cast<ULONGLONG>(value) <= static_cast<ULONGLONG>(std::numeric_limits<T>::max()));
}

// Stores nothing when the value does not fit, so the slot keeps its old content on a failure. The
// narrow types are checked against their range: 40000 overflows DBTYPE_I2 but fits DBTYPE_UI2.
DBSTATUS WriteInteger(LONGLONG value, DBTYPE type, BYTE* out) {
  switch (type) {
    case DBTYPE_I2:
      if (!Fits<SHORT>(value)) return DBSTATUS_E_DATAOVERFLOW;
      Put<SHORT>(out, 0, static_cast<SHORT>(value));
      return DBSTATUS_S_OK;
    case DBTYPE_BOOL:
      // True is -1, all bits set, as VARIANT_BOOL has it, whatever nonzero number the column
      // holds. ReadParameter turns it back into 1.
      Put<VARIANT_BOOL>(out, 0, value != 0 ? VARIANT_BOOL(-1) : VARIANT_BOOL(0));
      return DBSTATUS_S_OK;
    case DBTYPE_I4:
      if (!Fits<LONG>(value)) return DBSTATUS_E_DATAOVERFLOW;
      Put<LONG>(out, 0, static_cast<LONG>(value));
      return DBSTATUS_S_OK;
    case DBTYPE_UI4:
      if (!Fits<ULONG>(value)) return DBSTATUS_E_DATAOVERFLOW;
      Put<ULONG>(out, 0, static_cast<ULONG>(value));
      return DBSTATUS_S_OK;
    case DBTYPE_I1:
      if (!Fits<signed char>(value)) return DBSTATUS_E_DATAOVERFLOW;
      Put<signed char>(out, 0, static_cast<signed char>(value));
      return DBSTATUS_S_OK;
    case DBTYPE_UI1:
      if (!Fits<BYTE>(value)) return DBSTATUS_E_DATAOVERFLOW;
      Put<BYTE>(out, 0, static_cast<BYTE>(value));
      return DBSTATUS_S_OK;
    case DBTYPE_UI2:
      if (!Fits<USHORT>(value)) return DBSTATUS_E_DATAOVERFLOW;
      Put<USHORT>(out, 0, static_cast<USHORT>(value));
      return DBSTATUS_S_OK;
    case DBTYPE_I8:
    case DBTYPE_CY:
      Put<LONGLONG>(out, 0, value);
      return DBSTATUS_S_OK;
    case DBTYPE_UI8:
      if (value < 0) return DBSTATUS_E_SIGNMISMATCH;
      Put<ULONGLONG>(out, 0, static_cast<ULONGLONG>(value));
      return DBSTATUS_S_OK;
    case DBTYPE_R8:
      Put<double>(out, 0, static_cast<double>(value));
      return DBSTATUS_S_OK;
    default:
      return DBSTATUS_E_CANTCONVERTVALUE;
  }
}

// Splits the date once and writes the parts the type has room for: DBDATE drops the time of day,
// DBTIME drops the day. The last branch takes DBTIME for granted, so callers may pass only the
// three date types. The fraction of a timestamp is written as 0.
DBSTATUS WriteDate(DATE date, DBTYPE type, BYTE* out) {
  DateParts parts{};
  if (!OleDateToParts(date, &parts)) return DBSTATUS_E_DATAOVERFLOW;
  if (type == DBTYPE_DBTIMESTAMP) {
    DBTIMESTAMP stamp{static_cast<SHORT>(parts.year), static_cast<USHORT>(parts.month), static_cast<USHORT>(parts.day),
                      static_cast<USHORT>(parts.hour), static_cast<USHORT>(parts.minute),
                      static_cast<USHORT>(parts.second), 0};
    Put(out, 0, stamp);
  } else if (type == DBTYPE_DBDATE) {
    Put(out, 0, DBDATE{static_cast<SHORT>(parts.year), static_cast<USHORT>(parts.month), static_cast<USHORT>(parts.day)});
  } else {
    Put(out, 0, DBTIME{static_cast<USHORT>(parts.hour), static_cast<USHORT>(parts.minute), static_cast<USHORT>(parts.second)});
  }
  return DBSTATUS_S_OK;
}

}  // namespace

SqlCeValue ReadColumn(sqlite3_stmt* statement, int column) {
  SqlCeValue value;
  // The type is asked for before the value is fetched, because a fetch in another form may convert
  // the column and the type reported afterwards would not be dependable.
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      value = SqlCeValue::Integer(sqlite3_column_int64(statement, column));
      break;
    case SQLITE_FLOAT:
      value = SqlCeValue::Real(sqlite3_column_double(statement, column));
      break;
    case SQLITE_TEXT: {
      auto* text = static_cast<const char16_t*>(sqlite3_column_text16(statement, column));
      // Asked for after the text, so that it counts the UTF-16 form just made. It counts bytes,
      // hence the division by 2 for the number of characters.
      int bytes = sqlite3_column_bytes16(statement, column);
      value = SqlCeValue::Text(text != nullptr ? std::u16string(text, static_cast<size_t>(bytes) / 2) : u"");
      break;
    }
    case SQLITE_BLOB: {
      // The kind is set before the pointer is looked at: SQLite gives a null pointer for an empty
      // blob, which must stay an empty value and not become NULL.
      value.kind = SqlCeValue::Kind::kBytes;
      auto* data = static_cast<const BYTE*>(sqlite3_column_blob(statement, column));
      int bytes = sqlite3_column_bytes(statement, column);
      if (data != nullptr) value.bytes.assign(data, data + bytes);
      break;
    }
    default:
      break;
  }
  return value;
}

int BindValue(sqlite3_stmt* statement, int index, const SqlCeValue& value) {
  switch (value.kind) {
    case SqlCeValue::Kind::kInteger:
      return sqlite3_bind_int64(statement, index, value.integer);
    case SqlCeValue::Kind::kReal:
      return sqlite3_bind_double(statement, index, value.real);
    case SqlCeValue::Kind::kText:
      // SQLITE_TRANSIENT makes SQLite take its own copy, so the value may be gone by the time the
      // statement runs. The length is given in bytes, not characters.
      return sqlite3_bind_text16(statement, index, value.text.data(), static_cast<int>(value.text.size() * 2),
                                 SQLITE_TRANSIENT);
    case SqlCeValue::Kind::kBytes:
      return sqlite3_bind_blob(statement, index, value.bytes.data(), static_cast<int>(value.bytes.size()),
                               SQLITE_TRANSIENT);
    default:
      return sqlite3_bind_null(statement, index);
  }
}

DBBINDSTATUS CheckBinding(const DBBINDING& binding, bool rowData) {
  // At least one of value, length and status must be asked for, and no other part.
  if ((binding.dwPart & (DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS)) == 0 ||
      (binding.dwPart & ~(DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS)) != 0) {
    return DBBINDSTATUS_BADBINDINFO;
  }
  if ((binding.wType & ~DBTYPE(0x0FFF)) != 0 || binding.dwMemOwner != DBMEMOWNER_CLIENTOWNED) {
    return DBBINDSTATUS_BADBINDINFO;  // by reference, arrays, provider-owned memory
  }
  if (binding.wType == DBTYPE_IUNKNOWN) {
    // A stream can only be handed out with row data, and the consumer has to name the interface it
    // wants. The storage flags must be exactly STGM_READ, since the stream refuses writes.
    if (!rowData || binding.pObject == nullptr) return DBBINDSTATUS_UNSUPPORTEDCONVERSION;
    if (!(binding.pObject->iid == IID_ISequentialStream)) return DBBINDSTATUS_NOINTERFACE;
    if (binding.pObject->dwFlags != STGM_READ) return DBBINDSTATUS_BADSTORAGEFLAGS;
    return DBBINDSTATUS_OK;
  }
  return IsSupportedType(binding.wType) ? DBBINDSTATUS_OK : DBBINDSTATUS_UNSUPPORTEDCONVERSION;
}

DBSTATUS ReadParameter(const DBBINDING& binding, const BYTE* buffer, const SqlCeColumnType& column,
                       SqlCeValue* value) {
  *value = SqlCeValue{};
  // The status is read first, because for a NULL neither the value nor the length slot need hold
  // anything. A binding without a status part cannot pass NULL. Any other status than OK or NULL
  // is an error of the consumer.
  if (Has(binding, DBPART_STATUS)) {
    DBSTATUS status = Get<DBSTATUS>(buffer, binding.obStatus);
    if (status == DBSTATUS_S_ISNULL) return DBSTATUS_S_ISNULL;
    if (status != DBSTATUS_S_OK) return DBSTATUS_E_BADACCESSOR;
  }
  if (!Has(binding, DBPART_VALUE)) return DBSTATUS_E_UNAVAILABLE;
  const BYTE* in = buffer + binding.obValue;
  // The bytes of a variable-length value: its length part, never past its slot.
  auto length = [&](DBLENGTH fallback) {
    DBLENGTH n = Has(binding, DBPART_LENGTH) ? Get<DBLENGTH>(buffer, binding.obLength) : fallback;
    return n < binding.cbMaxLen ? n : binding.cbMaxLen;
  };
  switch (binding.wType) {
    case DBTYPE_I2:
      *value = SqlCeValue::Integer(Get<SHORT>(in, 0));
      break;
    case DBTYPE_BOOL:
      *value = SqlCeValue::Integer(Get<VARIANT_BOOL>(in, 0) != 0 ? 1 : 0);
      break;
    case DBTYPE_I4:
      *value = SqlCeValue::Integer(Get<LONG>(in, 0));
      break;
    case DBTYPE_UI4:
      *value = SqlCeValue::Integer(Get<ULONG>(in, 0));
      break;
    case DBTYPE_I1:
      *value = SqlCeValue::Integer(Get<signed char>(in, 0));
      break;
    case DBTYPE_UI1:
      *value = SqlCeValue::Integer(Get<BYTE>(in, 0));
      break;
    case DBTYPE_UI2:
      *value = SqlCeValue::Integer(Get<USHORT>(in, 0));
      break;
    case DBTYPE_I8:
    case DBTYPE_CY:
      *value = SqlCeValue::Integer(Get<LONGLONG>(in, 0));
      break;
    case DBTYPE_UI8: {
      auto number = Get<ULONGLONG>(in, 0);
      // Integers are kept as signed 64-bit numbers, so the upper half of the unsigned range has no
      // form here and is refused instead of turning negative.
      if (number > static_cast<ULONGLONG>(std::numeric_limits<LONGLONG>::max())) return DBSTATUS_E_DATAOVERFLOW;
      *value = SqlCeValue::Integer(static_cast<LONGLONG>(number));
      break;
    }
    case DBTYPE_R8: {
      double number = Get<double>(in, 0);
      if (!std::isfinite(number)) return DBSTATUS_E_CANTCONVERTVALUE;
      *value = SqlCeValue::Real(number);
      break;
    }
    case DBTYPE_WSTR: {
      // The text ends at its length or at its first NUL, whichever comes first.
      DBLENGTH bytes = length(binding.cbMaxLen);
      std::u16string text;
      // Steps by whole characters, so an odd last byte is dropped: a length of 5 gives at most two
      // characters.
      for (DBLENGTH i = 0; i + 2 <= bytes; i += 2) {
        char16_t c = static_cast<char16_t>(in[i] | (in[i + 1] << 8));
        if (c == 0) break;
        text.push_back(c);
      }
      *value = SqlCeValue::Text(std::move(text));
      break;
    }
    case DBTYPE_BYTES: {
      DBLENGTH bytes = length(binding.cbMaxLen);
      value->kind = SqlCeValue::Kind::kBytes;
      value->bytes.assign(in, in + bytes);
      break;
    }
    case DBTYPE_DBTIMESTAMP: {
      auto stamp = Get<DBTIMESTAMP>(in, 0);
      DATE date = 0;
      // The fraction counts billionths of a second, so a full second or more is malformed.
      if (stamp.fraction >= 1000000000u ||
          !OleDateFromParts(stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second, &date)) {
        return DBSTATUS_E_CANTCONVERTVALUE;
      }
      // Before day 0 an OLE date keeps its time as a distance away from zero: -1.25 is 1899-12-29
      // 06:00. The fraction of a second must therefore be subtracted there, or it would move the
      // time backwards.
      double fraction = stamp.fraction / 1e9 / 86400.0;
      *value = SqlCeValue::Real(date >= 0 ? date + fraction : date - fraction);
      break;
    }
    case DBTYPE_DBDATE: {
      auto day = Get<DBDATE>(in, 0);
      DATE date = 0;
      if (!OleDateFromParts(day.year, day.month, day.day, 0, 0, 0, &date)) return DBSTATUS_E_CANTCONVERTVALUE;
      *value = SqlCeValue::Real(date);
      break;
    }
    case DBTYPE_DBTIME: {
      auto time = Get<DBTIME>(in, 0);
      // A time alone is a part of day 0: 18:00:00 is 64800 / 86400 = 0.75. The fields are
      // unsigned, so only the upper limits need a check.
      if (time.hour > 23 || time.minute > 59 || time.second > 59) return DBSTATUS_E_CANTCONVERTVALUE;
      *value = SqlCeValue::Real((time.hour * 3600.0 + time.minute * 60.0 + time.second) / 86400.0);
      break;
    }
    default:
      return DBSTATUS_E_CANTCONVERTVALUE;
  }
  // A date given as text is turned into the day number the other date types give, so that a
  // DATETIME column is compared and filled with one form only. A text that is no date fails here
  // and never reaches the statement.
  if (column.IsDatetime() && value->kind == SqlCeValue::Kind::kText) {
    DATE date = 0;
    if (!ParseCeDateLiteral(value->text, &date)) return DBSTATUS_E_CANTCONVERTVALUE;
    *value = SqlCeValue::Real(date);
  }
  return DBSTATUS_S_OK;
}

DBSTATUS WriteColumn(const SqlCeValue& value, const SqlCeColumnType& column, const DBBINDING& binding, BYTE* buffer) {
  DBSTATUS status = DBSTATUS_S_OK;
  DBLENGTH length = 0;
  BYTE* out = buffer + binding.obValue;
  bool wantValue = Has(binding, DBPART_VALUE);
  // For NULL the value slot is left untouched and the length is 0; a consumer can tell it from an
  // empty text only by the status.
  if (value.kind == SqlCeValue::Kind::kNull) {
    status = DBSTATUS_S_ISNULL;
  } else {
    switch (binding.wType) {
      case DBTYPE_WSTR: {
        std::u16string text = TextOf(value, column);
        if (value.kind == SqlCeValue::Kind::kBytes) {
          status = DBSTATUS_E_CANTCONVERTVALUE;
          break;
        }
        // The full length without terminator, also when the text is cut below, so that the
        // consumer can see how much room it needs.
        length = text.size() * 2;
        if (!wantValue) break;
        // Room for whole characters after two bytes are set aside for the terminator. A slot of 7
        // bytes gives (7 - 2) / 2 * 2 = 4, so two characters and a terminator at offset 4. A slot
        // of 2 holds the terminator alone.
        DBLENGTH room = binding.cbMaxLen >= 2 ? (binding.cbMaxLen - 2) / 2 * 2 : 0;
        DBLENGTH copied = length < room ? length : room;
        std::memcpy(out, text.data(), copied);
        if (binding.cbMaxLen >= 2) Put<char16_t>(out, copied, u'\0');
        if (copied < length) status = DBSTATUS_S_TRUNCATED;
        break;
      }
      case DBTYPE_BYTES: {
        if (value.kind != SqlCeValue::Kind::kBytes) {
          status = DBSTATUS_E_CANTCONVERTVALUE;
          break;
        }
        length = value.bytes.size();
        if (!wantValue) break;
        DBLENGTH copied = length < binding.cbMaxLen ? length : binding.cbMaxLen;
        if (copied > 0) std::memcpy(out, value.bytes.data(), copied);
        if (copied < length) status = DBSTATUS_S_TRUNCATED;
        break;
      }
      case DBTYPE_IUNKNOWN: {
        std::vector<BYTE> bytes = BytesOf(value, column);
        length = bytes.size();
        // The stream is made only when the value is asked for: its one reference passes to the
        // consumer through the slot, and without a slot nobody could release it.
        if (wantValue) Put<ISequentialStream*>(out, 0, MakeReadStream(std::move(bytes)));
        break;
      }
      case DBTYPE_DBTIMESTAMP:
      case DBTYPE_DBDATE:
      case DBTYPE_DBTIME: {
        DATE date = 0;
        if (!DateOf(value, &date)) {
          status = DBSTATUS_E_CANTCONVERTVALUE;
          break;
        }
        length = binding.wType == DBTYPE_DBTIMESTAMP ? sizeof(DBTIMESTAMP)
                 : binding.wType == DBTYPE_DBDATE    ? sizeof(DBDATE)
                                                     : sizeof(DBTIME);
        if (wantValue) status = WriteDate(date, binding.wType, out);
        break;
      }
      default: {
        double number = 0;
        LONGLONG integer = 0;
        bool isInteger = false;
        if (!NumberOf(value, &number, &integer, &isInteger)) {
          status = DBSTATUS_E_CANTCONVERTVALUE;
          break;
        }
        // Stands in for the slot when only length or status is bound, so the conversion still runs
        // and a number out of range is still reported. Eight bytes hold the widest type written
        // here.
        BYTE scratch[8];
        BYTE* target = wantValue ? out : scratch;
        if (binding.wType == DBTYPE_R8) {
          Put<double>(target, 0, number);
          length = 8;
        } else {
          if (!isInteger) {
            // The bounds lie just inside the signed 64-bit range, because casting a double outside
            // it is undefined. The cast then cuts toward zero: 2.9 becomes 2 and -2.9 becomes -2,
            // and 0.5 bound as DBTYPE_BOOL is false.
            if (!(number >= -9.2e18 && number <= 9.2e18)) {
              status = DBSTATUS_E_DATAOVERFLOW;
              break;
            }
            integer = static_cast<LONGLONG>(number);
          }
          status = WriteInteger(integer, binding.wType, target);
          length = binding.wType == DBTYPE_I2 || binding.wType == DBTYPE_BOOL || binding.wType == DBTYPE_UI2 ? 2
                   : binding.wType == DBTYPE_I1 || binding.wType == DBTYPE_UI1                               ? 1
                   : binding.wType == DBTYPE_I4 || binding.wType == DBTYPE_UI4                               ? 4
                                                                                                             : 8;
        }
        break;
      }
    }
  }
  // Reached on failures too, so the length and status slots do not keep what an earlier row left
  // there.
  if (Has(binding, DBPART_LENGTH)) Put<DBLENGTH>(buffer, binding.obLength, length);
  if (Has(binding, DBPART_STATUS)) Put<DBSTATUS>(buffer, binding.obStatus, status);
  return status;
}

ISequentialStream* MakeReadStream(std::vector<BYTE> bytes) { return new ReadStream(std::move(bytes)); }

}  // namespace platform::data
