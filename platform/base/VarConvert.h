// The platform's locale-aware conversions between text, numbers and OLE
// dates (the Var*From* family).
//
// Text is read whole: blanks may surround the value, anything else left over
// fails with DISP_E_TYPEMISMATCH; a value out of the target's range fails
// with DISP_E_OVERFLOW; an unknown locale gives E_INVALIDARG. Numbers use the
// locale's decimal and thousands separators ("1,5" is 1.5 in de-DE and 15 in
// en-US); integers round half to even, as the platform does. "&H1F" and
// "&O17" are hexadecimal and octal integers.
//
// Dates read ISO ("2010-12-22", "2010-12-22 10:30:00", "2010-12-22T10:30"),
// the locale's numeric date order with '/', '-', '.' or the locale's date
// separator, month names (the locale's or English), an optional time
// (h:mm[:ss], with AM/PM where the locale has them) and a time alone (on
// 1899-12-30). Two-digit years 00-29 are 2000-2029, 30-99 are 1930-1999.
//
// Thread rules: every function is thread-safe.
#pragma once

#include <string>

#include "platform/base/HResult.h"
#include "platform/base/SystemTime.h"
#include "platform/base/Types.h"
#include "platform/base/Variant.h"

using LONG64 = std::int64_t;

HRESULT VarR8FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, DOUBLE* pdblOut);
HRESULT VarR4FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, FLOAT* pfltOut);
HRESULT VarI4FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, LONG* plOut);
HRESULT VarI2FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, SHORT* psOut);
HRESULT VarUI4FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, ULONG* pulOut);
HRESULT VarI8FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, LONG64* pi64Out);
// dwFlags: VAR_DATEVALUEONLY drops the time, VAR_TIMEVALUEONLY the date.
HRESULT VarDateFromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, DATE* pdateOut);

// Text from numbers and dates, as the platform writes them for a locale; the
// caller frees *pbstrOut with SysFreeString. VarBstrFromDate takes
// VAR_DATEVALUEONLY / VAR_TIMEVALUEONLY; VarBstrFromBool writes "True" /
// "False" with VARIANT_ALPHABOOL, else "-1" / "0".
HRESULT VarBstrFromDate(DATE dateIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);
HRESULT VarBstrFromR8(DOUBLE dblIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);
HRESULT VarBstrFromI4(LONG lIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);
HRESULT VarBstrFromI8(LONG64 i64In, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);
HRESULT VarBstrFromBool(VARIANT_BOOL boolIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);
// "True"/"False" (any case) or a number (non-zero is true).
HRESULT VarBoolFromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, VARIANT_BOOL* pboolOut);

// Flags of VariantChangeType.
constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
constexpr USHORT VARIANT_ALPHABOOL = 0x02;
constexpr USHORT VARIANT_NOUSEROVERRIDE = 0x04;
constexpr USHORT VARIANT_LOCALBOOL = 0x10;

// Converts *pvarSrc to type vt into *pvargDest (which may be the source).
// On success the destination is cleared and then written; on failure it is
// left as it was. Numbers
// between types round half to even and fail with DISP_E_OVERFLOW out of
// range; text is read and written with the locale (the user's for
// VariantChangeType); VT_EMPTY converts to zero, "" or false; VT_NULL only
// to VT_NULL, else DISP_E_TYPEMISMATCH; arrays only to their own type;
// DISP_E_BADVARTYPE for a type this platform does not know.
HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid, USHORT wFlags,
                            VARTYPE vt);
HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt);

namespace platform {

// A date as the platform writes it for a locale: the short date, then the
// time when there is one; a date on 1899-12-30 as its time alone.
// VAR_DATEVALUEONLY / VAR_TIMEVALUEONLY write just that part.
// E_INVALIDARG for a date out of range or an unknown locale.
HRESULT FormatOleDate(DATE date, LCID lcid, ULONG flags, std::u16string* out);

// A number as the platform writes it for a locale: up to 15 significant
// digits, the locale's decimal separator, no grouping.
HRESULT FormatOleNumber(double value, LCID lcid, std::u16string* out);

}  // namespace platform
