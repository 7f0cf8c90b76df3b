// How the Windows CE database stores put values into fields and take them
// out: 64-bit version stamps as two 32-bit columns (Ver, VerHi), and the
// readers' view of a field value (a NULL leaves the record's field alone).
//
// Thread rules: pure functions.
#pragma once

#include "platform/data/AdoObjects.h"

#include <string>

namespace CeValues {

// The low and the high 32 bits of a stamp, as the two columns hold them.
inline AdoVariant LowWord(LONGLONG version) {
  return AdoVariant::I4(static_cast<LONG>(static_cast<ULONG>(static_cast<ULONGLONG>(version) & 0xFFFFFFFFu)));
}
inline AdoVariant HighWord(LONGLONG version) {
  return AdoVariant::I4(static_cast<LONG>(static_cast<ULONG>(static_cast<ULONGLONG>(version) >> 32)));
}
// VerHi x 2^32 + Ver, Ver taken without sign; a NULL half counts as 0.
LONGLONG Version(const VARIANT& low, const VARIANT& high);

// A field's value as an integer (VT_I4, VT_I2, VT_BOOL, VT_I8); false for
// NULL or anything else.
bool ToLong(const VARIANT& value, LONG* number);
// As a double (VT_R8, VT_DATE, the integers); false for NULL or anything else.
bool ToDouble(const VARIANT& value, double* number);
// As text; false for anything but VT_BSTR.
bool ToText(const VARIANT& value, std::u16string* text);

// Text cut to the column's width.
AdoVariant TextOrNull(std::u16string_view text, size_t maxLength = 0);

}  // namespace CeValues
