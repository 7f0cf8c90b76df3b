/*
 * Turns the VARIANTs of database fields into plain numbers and text, and text into a value ready
 * to be written. The readers choose by the type tag in vt and leave the output untouched when they
 * return false, so a caller can preset a default. Version relies on this: its two halves start at
 * 0 and stay 0 for a NULL.
 */
#include "stores/CeValues.h"

namespace CeValues {

LONGLONG Version(const VARIANT& low, const VARIANT& high) {
  LONG lowWord = 0, highWord = 0;
  ToLong(low, &lowWord);
  ToLong(high, &highWord);
  // Both halves go through ULONG so that a negative low half is not sign-extended over the high
  // one: high 1 and low -1 give 0x1FFFFFFFF.
  return static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<ULONG>(highWord)) << 32) |
                               static_cast<ULONG>(lowWord));
}

bool ToLong(const VARIANT& value, LONG* number) {
  switch (value.vt) {
    case VT_I4:
    case VT_INT:
      *number = value.lVal;
      return true;
    case VT_I2:
      *number = value.iVal;
      return true;
    // VARIANT_TRUE is -1, so a true flag comes out as -1 and not 1.
    case VT_BOOL:
      *number = value.boolVal;
      return true;
    case VT_I8:
      *number = static_cast<LONG>(value.llVal);
      return true;
    default:
      return false;
  }
}

bool ToDouble(const VARIANT& value, double* number) {
  switch (value.vt) {
    case VT_R8:
      *number = value.dblVal;
      return true;
    case VT_DATE:
      *number = value.date;
      return true;
    default: {
      LONG whole = 0;
      if (!ToLong(value, &whole)) return false;
      *number = whole;
      return true;
    }
  }
}

bool ToText(const VARIANT& value, std::u16string* text) {
  if (value.vt != VT_BSTR) return false;
  *text = value.bstrVal != nullptr ? value.bstrVal : u"";
  return true;
}

AdoVariant TextOrNull(std::u16string_view text, size_t maxLength) {
  if (text.empty()) return AdoVariant::Null();
  if (maxLength > 0 && text.size() > maxLength) text = text.substr(0, maxLength);
  return AdoVariant::Text(text);
}

}  // namespace CeValues
