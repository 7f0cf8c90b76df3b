// SAFEARRAY: the platform's self-describing array, used here for byte blobs
// (VT_ARRAY | VT_UI1) that cross the data layer.
//
// Only one-dimensional arrays (vectors) are made. The array owns its data;
// arrays of VT_BSTR or VT_VARIANT own their elements too and free them when
// destroyed. SafeArrayAccessData locks the array, and a locked array cannot
// be destroyed (DISP_E_ARRAYISLOCKED) until SafeArrayUnaccessData.
//
// Thread rules: no shared state; a single array must not be used by two
// threads at once.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/Types.h"
#include "platform/base/Variant.h"

constexpr HRESULT DISP_E_ARRAYISLOCKED = (HRESULT)0x8002000D;

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

// Feature bits in fFeatures.
constexpr USHORT FADF_HAVEVARTYPE = 0x0080;
constexpr USHORT FADF_BSTR = 0x0100;
constexpr USHORT FADF_VARIANT = 0x0800;

struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  PVOID pvData;
  SAFEARRAYBOUND rgsabound[1];
};

using LPSAFEARRAY = SAFEARRAY*;

// A zeroed array; null for an unsupported element type, cDims other than 1,
// or when out of memory.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
// Frees the array and what it owns; a null array is S_OK.
HRESULT SafeArrayDestroy(SAFEARRAY* psa);
// Deep copy; *ppsaOut is null when the copy fails.
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut);

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);

// nDim counts from 1; DISP_E_BADINDEX for any other dimension.
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);
UINT SafeArrayGetDim(SAFEARRAY* psa);
UINT SafeArrayGetElemsize(SAFEARRAY* psa);
HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt);

// Element access by index (one index per dimension; DISP_E_BADINDEX when out
// of bounds). GetElement gives copies: a new BSTR, a deep-copied VARIANT.
// PutElement copies in; as on the platform, for a VT_BSTR array `pv` IS the
// BSTR (not a pointer to it), for the others it points at the value.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
