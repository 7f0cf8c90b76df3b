// VariantChangeType: conversions between the VARIANT types, declared in VarConvert.h.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/base/Bstr.h"
#include "platform/base/Locale.h"
#include "platform/base/VarConvert.h"

namespace {

// A source value in one of three shapes, with what it was.
struct Value {
  // The kind tells which one of i, u, d and text holds the value; the other fields keep their
  // defaults and must not be read.
  enum Kind { kSigned, kUnsigned, kReal, kText, kEmpty } kind = kEmpty;
  LONGLONG i = 0;
  ULONGLONG u = 0;
  double d = 0;
  // Borrowed from the source VARIANT, so a Value must not outlive the string it was read from.
  const OLECHAR* text = nullptr;
  // The original type is kept because text output needs more than the kind: VT_BOOL is stored as
  // kSigned, and VT_DATE and VT_R4 as kReal, yet AsText writes each in its own way.
  VARTYPE type = VT_EMPTY;
};

// Widens the source to its largest shape, so that Convert needs one path per kind and not one per
// pair of types. It expects a plain value: references are resolved by Dereference, and arrays are
// turned away by VariantChangeTypeEx before this runs.
HRESULT ReadSource(const VARIANT& v, Value* out) {
  out->type = v.vt;
  switch (v.vt) {
    case VT_EMPTY: out->kind = Value::kEmpty; return S_OK;
    // The cast fixes the sign whatever the signedness of CHAR: the byte 0xFF reads as -1, not 255.
    case VT_I1: out->kind = Value::kSigned, out->i = (signed char)v.cVal; return S_OK;
    case VT_I2: out->kind = Value::kSigned, out->i = v.iVal; return S_OK;
    case VT_I4: out->kind = Value::kSigned, out->i = v.lVal; return S_OK;
    case VT_INT: out->kind = Value::kSigned, out->i = v.intVal; return S_OK;
    case VT_I8: out->kind = Value::kSigned, out->i = v.llVal; return S_OK;
    // Any non-zero boolVal becomes -1, the numeric form of true, so a true value converted to
    // VT_I4 gives -1 and not 1.
    case VT_BOOL: out->kind = Value::kSigned, out->i = v.boolVal ? -1 : 0; return S_OK;
    case VT_UI1: out->kind = Value::kUnsigned, out->u = v.bVal; return S_OK;
    case VT_UI2: out->kind = Value::kUnsigned, out->u = v.uiVal; return S_OK;
    case VT_UI4: out->kind = Value::kUnsigned, out->u = v.ulVal; return S_OK;
    case VT_UINT: out->kind = Value::kUnsigned, out->u = v.uintVal; return S_OK;
    case VT_UI8: out->kind = Value::kUnsigned, out->u = v.ullVal; return S_OK;
    case VT_R4: out->kind = Value::kReal, out->d = v.fltVal; return S_OK;
    case VT_R8: out->kind = Value::kReal, out->d = v.dblVal; return S_OK;
    case VT_DATE: out->kind = Value::kReal, out->d = v.date; return S_OK;
    // Currency is stored times 10,000, so an int64 of 12500 reads as 1.25.
    case VT_CY: out->kind = Value::kReal, out->d = (double)v.cyVal.int64 / 10000.0; return S_OK;
    case VT_BSTR: out->kind = Value::kText, out->text = v.bstrVal ? v.bstrVal : u""; return S_OK;
    case VT_NULL: case VT_ERROR: return DISP_E_TYPEMISMATCH;
    default: return DISP_E_BADVARTYPE;
  }
}

// The value as a real number (text read with the locale).
HRESULT AsReal(const Value& v, LCID lcid, ULONG flags, double* out) {
  switch (v.kind) {
    case Value::kEmpty: *out = 0; return S_OK;
    case Value::kSigned: *out = (double)v.i; return S_OK;
    case Value::kUnsigned: *out = (double)v.u; return S_OK;
    case Value::kReal: *out = v.d; return S_OK;
    case Value::kText: return VarR8FromStr(v.text, lcid, flags, out);
  }
  return DISP_E_TYPEMISMATCH;
}

// The value as an integer within [min, max] (reals round half to even).
HRESULT AsSigned(const Value& v, LCID lcid, ULONG flags, LONGLONG min, LONGLONG max, LONGLONG* out) {
  switch (v.kind) {
    case Value::kEmpty: *out = 0; return S_OK;
    case Value::kSigned:
      if (v.i < min || v.i > max) return DISP_E_OVERFLOW;
      *out = v.i;
      return S_OK;
    case Value::kUnsigned:
      // The cast of max is sound because each caller passes a max of zero or more. A VT_UI4 of
      // 4294967295 going to VT_I4 is above 2147483647 and overflows here.
      if (v.u > (ULONGLONG)max) return DISP_E_OVERFLOW;
      *out = (LONGLONG)v.u;
      return S_OK;
    case Value::kText: {
      LONG64 n;
      // Text is parsed at 64 bits and then narrowed, so one parser serves the smaller integer
      // types: "300" parses, then fails the 0 to 255 range of VT_UI1.
      HRESULT hr = VarI8FromStr(v.text, lcid, flags, &n);
      if (FAILED(hr)) return hr;
      if (n < min || n > max) return DISP_E_OVERFLOW;
      *out = n;
      return S_OK;
    }
    case Value::kReal: {
      // Rounding comes before the range test, so the rounded value decides: for VT_UI1, 255.4
      // becomes 255 and fits, while 255.5 becomes 256 and overflows. Ties go to even in the
      // default rounding mode: 2.5 gives 2, 3.5 gives 4.
      const double r = std::nearbyint(v.d);
      // INT64_MAX has no exact double and rounds up to 2^63, so r <= (double)max alone would admit
      // 2^63, which the cast below cannot hold; the last test shuts it out. The negated form also
      // rejects NaN, for which both comparisons are false.
      if (!(r >= (double)min && r <= (double)max) || r >= 9223372036854775808.0) return DISP_E_OVERFLOW;
      *out = (LONGLONG)r;
      return S_OK;
    }
  }
  return DISP_E_TYPEMISMATCH;
}

// VT_UI8 needs its own path because values above INT64_MAX do not fit the LONGLONG that AsSigned
// returns. Unsigned and real sources are handled here up to 2^64 - 1.
HRESULT AsUnsigned64(const Value& v, LCID lcid, ULONG flags, ULONGLONG* out) {
  if (v.kind == Value::kUnsigned) {
    *out = v.u;
    return S_OK;
  }
  if (v.kind == Value::kReal) {
    const double r = std::nearbyint(v.d);
    if (!(r >= 0 && r < 18446744073709551616.0)) return DISP_E_OVERFLOW;
    *out = (ULONGLONG)r;
    return S_OK;
  }
  LONGLONG n;
  // A minimum of 0 makes negative signed sources overflow instead of wrapping to huge unsigned
  // values.
  HRESULT hr = AsSigned(v, lcid, flags, 0, std::numeric_limits<LONGLONG>::max(), &n);
  if (SUCCEEDED(hr)) *out = (ULONGLONG)n;
  return hr;
}

// On success the caller owns *out. It takes both flag words: flags goes to the locale-aware
// writers, while wFlags carries VARIANT_ALPHABOOL to VarBstrFromBool.
HRESULT AsText(const Value& v, LCID lcid, ULONG flags, USHORT wFlags, BSTR* out) {
  switch (v.kind) {
    case Value::kEmpty:
      *out = SysAllocString(u"");
      return *out ? S_OK : E_OUTOFMEMORY;
    case Value::kText:
      *out = SysAllocString(v.text);
      return *out ? S_OK : E_OUTOFMEMORY;
    case Value::kSigned:
      if (v.type == VT_BOOL) return VarBstrFromBool(v.i ? VARIANT_TRUE : VARIANT_FALSE, lcid, wFlags, out);
      return VarBstrFromI8(v.i, lcid, flags, out);
    case Value::kUnsigned: {
      // Written digit by digit rather than through VarBstrFromI8, whose signed argument cannot
      // hold values above INT64_MAX. The digits are ASCII, so widening each char gives the right
      // UTF-16 unit.
      const std::string digits = std::to_string(v.u);
      const std::u16string text(digits.begin(), digits.end());
      *out = SysAllocString(text.c_str());
      return *out ? S_OK : E_OUTOFMEMORY;
    }
    case Value::kReal:
      if (v.type == VT_DATE) return VarBstrFromDate(v.d, lcid, flags, out);
      if (v.type == VT_R4) {
        // A float shows the digits it holds, not those of its double.
        char buffer[32];
        // The float 0.1 widens to about 0.10000000149, which would print its noise digits; seven
        // significant digits give "0.1", and reading that back gives the double nearest 0.1 for
        // the locale-aware writer.
        std::snprintf(buffer, sizeof buffer, "%.7G", v.d);
        const double shown = std::strtod(buffer, nullptr);  // '.' here: we never set a C locale
        return VarBstrFromR8(shown, lcid, flags, out);
      }
      return VarBstrFromR8(v.d, lcid, flags, out);
  }
  return DISP_E_TYPEMISMATCH;
}

// Fills a VARIANT that holds nothing, since its old content is overwritten without being freed.
// VariantChangeTypeEx has already dealt with equal types, arrays, VT_NULL and a VT_EMPTY target.
HRESULT Convert(const Value& v, LCID lcid, USHORT wFlags, VARTYPE vt, VARIANT* out) {
  const ULONG flags = (wFlags & VARIANT_NOUSEROVERRIDE) ? LOCALE_NOUSEROVERRIDE : 0;
  LONGLONG n = 0;
  HRESULT hr = S_OK;
  out->vt = vt;
  switch (vt) {
    case VT_I1:
      // On failure n keeps its initial 0, so the narrowing cast that follows stays defined and the
      // stored value is dropped with the type at the end. The other integer cases rely on the same
      // thing.
      hr = AsSigned(v, lcid, flags, INT8_MIN, INT8_MAX, &n);
      out->cVal = (CHAR)n;
      break;
    case VT_I2:
      hr = AsSigned(v, lcid, flags, INT16_MIN, INT16_MAX, &n);
      out->iVal = (SHORT)n;
      break;
    case VT_I4:
    case VT_INT:
      hr = AsSigned(v, lcid, flags, INT32_MIN, INT32_MAX, &n);
      out->lVal = (LONG)n;
      break;
    case VT_I8:
      hr = AsSigned(v, lcid, flags, INT64_MIN, INT64_MAX, &n);
      out->llVal = n;
      break;
    case VT_UI1:
      hr = AsSigned(v, lcid, flags, 0, UINT8_MAX, &n);
      out->bVal = (BYTE)n;
      break;
    case VT_UI2:
      hr = AsSigned(v, lcid, flags, 0, UINT16_MAX, &n);
      out->uiVal = (USHORT)n;
      break;
    case VT_UI4:
    case VT_UINT:
      hr = AsSigned(v, lcid, flags, 0, UINT32_MAX, &n);
      out->ulVal = (ULONG)n;
      break;
    case VT_UI8:
      hr = AsUnsigned64(v, lcid, flags, &out->ullVal);
      break;
    case VT_R4: {
      double d;
      hr = AsReal(v, lcid, flags, &d);
      if (SUCCEEDED(hr) && std::fabs(d) > std::numeric_limits<float>::max()) hr = DISP_E_OVERFLOW;
      out->fltVal = (FLOAT)d;
      break;
    }
    case VT_R8:
      hr = AsReal(v, lcid, flags, &out->dblVal);
      break;
    case VT_CY: {
      double d;
      hr = AsReal(v, lcid, flags, &d);
      // Scales to units of 1/10,000 and rounds away binary noise: 12.34 becomes 123400.
      const double scaled = std::nearbyint(d * 10000.0);
      // The literal rounds to 2^63 as a double, so the strict comparison keeps the cast in range,
      // and the negation turns NaN into an overflow.
      if (SUCCEEDED(hr) && !(std::fabs(scaled) < 9223372036854775807.0)) hr = DISP_E_OVERFLOW;
      if (SUCCEEDED(hr)) out->cyVal.int64 = (LONGLONG)scaled;
      break;
    }
    case VT_DATE:
      // Text is parsed as a date, while other kinds are taken as a day number: the integer 2
      // becomes the date with value 2.0.
      if (v.kind == Value::kText) {
        hr = VarDateFromStr(v.text, lcid, flags, &out->date);
      } else {
        hr = AsReal(v, lcid, flags, &out->date);
        // The upper bound is exclusive and one day past kMaxOleDate. NaN fails the negated test
        // and overflows.
        if (SUCCEEDED(hr) && !(out->date >= platform::kMinOleDate && out->date < platform::kMaxOleDate + 1)) {
          hr = DISP_E_OVERFLOW;
        }
      }
      break;
    case VT_BOOL:
      if (v.kind == Value::kText) {
        hr = VarBoolFromStr(v.text, lcid, flags, &out->boolVal);
      } else {
        double d = 0;
        hr = AsReal(v, lcid, flags, &d);
        out->boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      }
      break;
    case VT_BSTR:
      hr = AsText(v, lcid, flags, wFlags, &out->bstrVal);
      break;
    case VT_NULL:
    // VT_ERROR converts only to itself, by the copy in VariantChangeTypeEx, which never reaches
    // this switch.
    case VT_ERROR:
      hr = DISP_E_TYPEMISMATCH;
      break;
    default:
      hr = DISP_E_BADVARTYPE;
      break;
  }
  // The union may hold a half-made value, so the type is reset to keep anyone from reading it or
  // freeing it as a BSTR.
  if (FAILED(hr)) out->vt = VT_EMPTY;
  return hr;
}

// Expects the type without its VT_ARRAY bit. The target is checked before the source value is
// examined, so an unknown target gives DISP_E_BADVARTYPE even when the source is VT_NULL or an
// array.
bool KnownType(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY: case VT_NULL: case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_INT:
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8: case VT_UINT: case VT_R4: case VT_R8:
    case VT_CY: case VT_DATE: case VT_BSTR: case VT_ERROR: case VT_BOOL:
      return true;
    default:
      return false;
  }
}

// A VT_BYREF value read through its pointer as a plain VARIANT (borrowing any BSTR).
HRESULT Dereference(const VARIANT& src, VARIANT* plain) {
  // The result owns nothing: its BSTR or array still belongs to the referenced variable, so it
  // must be copied from and never passed to VariantClear.
  VariantInit(plain);
  const VARTYPE base = src.vt & ~VARTYPE(VT_BYREF);
  if (src.byref == nullptr) return E_INVALIDARG;
  if (base & VT_ARRAY) {
    plain->vt = base;
    plain->parray = *src.pparray;
    return S_OK;
  }
  plain->vt = base;
  switch (base) {
    // Types of equal width share one read, as only the bits are moved: a VT_R4 travels through
    // lVal and is later read as fltVal.
    case VT_I1: case VT_UI1: plain->bVal = *src.pbVal; break;
    case VT_I2: case VT_UI2: plain->iVal = *src.piVal; break;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: plain->lVal = *src.plVal; break;
    case VT_I8: case VT_UI8: case VT_R8: case VT_DATE: case VT_CY: plain->llVal = *src.pllVal; break;
    case VT_BOOL: plain->boolVal = *src.pboolVal; break;
    case VT_BSTR: plain->bstrVal = *src.pbstrVal; break;
    // Replaces the whole VARIANT, type included, so the inner value's own type drives the
    // conversion. Only one level is followed.
    case VT_VARIANT: *plain = *src.pvarVal; break;
    default: return DISP_E_BADVARTYPE;
  }
  return S_OK;
}

}  // namespace

HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid, USHORT wFlags,
                            VARTYPE vt) {
  if (pvargDest == nullptr || pvarSrc == nullptr) return E_INVALIDARG;
  VARIANT src = *pvarSrc;  // a shallow view: the source keeps what it owns
  if (src.vt & VT_BYREF) {
    // Reads from *pvarSrc and not from src, because Dereference first wipes its output; with src
    // as both, the pointer would be lost.
    HRESULT hr = Dereference(*pvarSrc, &src);
    if (FAILED(hr)) return hr;
  }
  if ((vt & VT_BYREF) || !KnownType(vt & ~VARTYPE(VT_ARRAY))) {
    return DISP_E_BADVARTYPE;
  }
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = S_OK;
  // This test must precede the type checks below: it is how arrays and VT_NULL convert to their
  // own type. VariantCopy makes a deep copy, so the result shares nothing with the source and
  // survives the clearing of the destination.
  if (src.vt == vt) {
    hr = VariantCopy(&result, &src);
  } else if (vt == VT_EMPTY) {
    // Anything may be emptied.
  } else if ((src.vt & VT_ARRAY) || (vt & VT_ARRAY) || src.vt == VT_NULL || vt == VT_NULL) {
    hr = DISP_E_TYPEMISMATCH;
  } else {
    Value value;
    hr = ReadSource(src, &value);
    if (SUCCEEDED(hr)) hr = Convert(value, lcid, wFlags, vt, &result);
  }
  if (FAILED(hr)) return hr;
  // The source may be the destination: clear only once the result is made.
  VariantClear(pvargDest);
  *pvargDest = result;
  return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt) {
  return VariantChangeTypeEx(pvargDest, pvarSrc, LOCALE_USER_DEFAULT, wFlags, vt);
}
