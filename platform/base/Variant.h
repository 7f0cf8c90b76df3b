// VARIANT: the platform's tagged value, as record fields and query results
// carry it across the data layer.
//
// A VARIANT owns what it holds: a VT_BSTR owns its BSTR and a VT_ARRAY its
// SAFEARRAY, and VariantClear frees them; VariantCopy makes deep copies.
// A VT_BYREF value only points at data owned elsewhere and frees nothing.
// Type conversions (VariantChangeType) live in platform/base/VarConvert.h.
//
// Thread rules: the functions keep no shared state; a single VARIANT must not
// be used by two threads at once.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/Types.h"

using VARTYPE = unsigned short;

// 64-bit fixed-point currency: the value times 10,000.
union CY {
  struct {
    ULONG Lo;
    LONG Hi;
  } s;
  LONGLONG int64;
};

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

struct SAFEARRAY;
struct VARIANT;

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    ULONGLONG ullVal;
    LONG lVal;
    ULONG ulVal;
    INT intVal;
    UINT uintVal;
    SHORT iVal;
    USHORT uiVal;
    CHAR cVal;
    BYTE bVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    CY cyVal;
    DATE date;
    BSTR bstrVal;
    SAFEARRAY* parray;
    // VT_BYREF forms: pointers to data owned elsewhere.
    BYTE* pbVal;
    SHORT* piVal;
    LONG* plVal;
    LONGLONG* pllVal;
    DOUBLE* pdblVal;
    VARIANT_BOOL* pboolVal;
    DATE* pdate;
    BSTR* pbstrVal;
    SAFEARRAY** pparray;
    VARIANT* pvarVal;
    PVOID byref;
  };
};

using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;
using LPVARIANTARG = VARIANT*;

#define V_VT(v) ((v)->vt)
#define V_I2(v) ((v)->iVal)
#define V_I4(v) ((v)->lVal)
#define V_I8(v) ((v)->llVal)
#define V_R8(v) ((v)->dblVal)
#define V_DATE(v) ((v)->date)
#define V_BSTR(v) ((v)->bstrVal)
#define V_BOOL(v) ((v)->boolVal)
#define V_ARRAY(v) ((v)->parray)
#define V_UI1(v) ((v)->bVal)

// Makes the value VT_EMPTY without looking at what it held.
void VariantInit(VARIANTARG* pvarg);
// Frees what the value owns and makes it VT_EMPTY. DISP_E_BADVARTYPE for a
// type this platform does not know (the value is left as it was), and the
// array's error when a held array is locked.
HRESULT VariantClear(VARIANTARG* pvarg);
// Clears `pvargDest`, then makes it a deep copy of `pvargSrc`.
HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);
