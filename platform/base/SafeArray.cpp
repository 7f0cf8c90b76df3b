/*
 * Builds one-dimensional arrays whose element type is kept in a hidden header just before the
 * SAFEARRAY the caller holds. SafeArrayCreate makes the block and its zeroed data, and sets the
 * feature bits that later tell destroy, copy, get and put whether elements are plain bytes, BSTRs
 * or VARIANTs. Element access turns an index into an address, then copies in or out, so the array
 * and its callers do not share strings. Access calls keep a lock count in the array itself, and
 * only SafeArrayDestroy refuses to work while that count is above zero.
 */
#include "platform/base/SafeArray.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/base/Bstr.h"

namespace {

// The element type travels just before the array the caller sees.
struct ArrayBlock {
  VARTYPE vt;
  SAFEARRAY array;
};

// Steps back from the public pointer to its enclosing block. This holds only for an array that
// SafeArrayCreate made; a SAFEARRAY built by hand has no type in front of it.
ArrayBlock* BlockOf(SAFEARRAY* psa) {
  return reinterpret_cast<ArrayBlock*>(reinterpret_cast<char*>(psa) - offsetof(ArrayBlock, array));
}

// Element size for the types an array may hold; 0 for any other.
ULONG ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_R4: case VT_ERROR: case VT_INT: case VT_UINT: return 4;
    case VT_R8: case VT_DATE: case VT_CY: case VT_I8: case VT_UI8: return 8;
    case VT_BSTR: return sizeof(BSTR);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
  }
}

// Address of the element at `rgIndices`, or null when out of bounds.
BYTE* ElementAt(SAFEARRAY* psa, const LONG* rgIndices) {
  // The subtraction is done in 64 bits, so extreme indices cannot wrap. With lower bound 5 and 3
  // elements, index 7 gives offset 2 and is accepted, while index 8 gives offset 3 and is refused.
  const LONGLONG offset = static_cast<LONGLONG>(rgIndices[0]) - psa->rgsabound[0].lLbound;
  if (offset < 0 || offset >= static_cast<LONGLONG>(psa->rgsabound[0].cElements)) return nullptr;
  return static_cast<BYTE*>(psa->pvData) + static_cast<std::size_t>(offset) * psa->cbElements;
}

// Copies by byte length rather than up to a terminator, so embedded nulls and odd byte counts
// survive. Callers test for null first, which keeps a null element null and lets them read a null
// result as lack of memory.
BSTR CopyBstr(BSTR bstr) {
  return SysAllocStringByteLen(reinterpret_cast<LPCSTR>(bstr), SysStringByteLen(bstr));
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
  const ULONG size = ElementSize(vt);
  // Size 0 is how ElementSize reports an unsupported type, so a new element type must be added
  // there before it can be created.
  if (size == 0 || cDims != 1 || !rgsabound) return nullptr;
  const SAFEARRAYBOUND bound = rgsabound[0];
  // The upper bound must still be a LONG.
  if (static_cast<LONGLONG>(bound.lLbound) + bound.cElements - 1 > 0x7FFFFFFFLL) return nullptr;

  auto* block = new (std::nothrow) ArrayBlock{};
  if (!block) return nullptr;
  block->vt = vt;
  SAFEARRAY* psa = &block->array;
  psa->cDims = 1;
  psa->fFeatures = FADF_HAVEVARTYPE;
  if (vt == VT_BSTR) psa->fFeatures |= FADF_BSTR;
  if (vt == VT_VARIANT) psa->fFeatures |= FADF_VARIANT;
  psa->cbElements = size;
  psa->rgsabound[0] = bound;
  // An array without elements keeps pvData null, and the other functions use that to treat its
  // element count as 0.
  if (bound.cElements > 0) {
    // Zeroed memory is a valid empty BSTR (null) and VT_EMPTY VARIANT.
    psa->pvData = std::calloc(bound.cElements, size);
    if (!psa->pvData) {
      delete block;
      return nullptr;
    }
  }
  return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
  SAFEARRAYBOUND bound{cElements, lLbound};
  return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (!psa) return S_OK;
  // The lock test comes before anything is freed, so a refused destroy leaves the array whole and
  // it can be destroyed later.
  if (psa->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  const ULONG count = psa->pvData ? psa->rgsabound[0].cElements : 0;
  if (psa->fFeatures & FADF_BSTR) {
    auto* items = static_cast<BSTR*>(psa->pvData);
    for (ULONG i = 0; i < count; ++i) SysFreeString(items[i]);
  } else if (psa->fFeatures & FADF_VARIANT) {
    auto* items = static_cast<VARIANT*>(psa->pvData);
    for (ULONG i = 0; i < count; ++i) VariantClear(&items[i]);
  }
  std::free(psa->pvData);
  // The allocation began at the block, not at psa, so the block is what must be deleted.
  delete BlockOf(psa);
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
  if (!ppsaOut) return E_INVALIDARG;
  *ppsaOut = nullptr;
  if (!psa) return S_OK;
  // The copy starts with its own lock count of 0, whatever the source holds. Its feature bits come
  // out the same because they are derived again from the same type.
  SAFEARRAY* copy = SafeArrayCreate(BlockOf(psa)->vt, psa->cDims, psa->rgsabound);
  if (!copy) return E_OUTOFMEMORY;
  const ULONG count = psa->pvData ? psa->rgsabound[0].cElements : 0;
  if (psa->fFeatures & FADF_BSTR) {
    auto* from = static_cast<BSTR*>(psa->pvData);
    auto* to = static_cast<BSTR*>(copy->pvData);
    for (ULONG i = 0; i < count; ++i) {
      if (from[i] && !(to[i] = CopyBstr(from[i]))) {
        // The slots not yet filled are still zero from creation, so destroying a half-filled copy
        // releases just the strings made so far.
        SafeArrayDestroy(copy);
        return E_OUTOFMEMORY;
      }
    }
  } else if (psa->fFeatures & FADF_VARIANT) {
    auto* from = static_cast<VARIANT*>(psa->pvData);
    auto* to = static_cast<VARIANT*>(copy->pvData);
    for (ULONG i = 0; i < count; ++i) {
      const HRESULT hr = VariantCopy(&to[i], &from[i]);
      if (FAILED(hr)) {
        SafeArrayDestroy(copy);
        return hr;
      }
    }
  } else if (count > 0) {
    std::memcpy(copy->pvData, psa->pvData, static_cast<std::size_t>(count) * psa->cbElements);
  }
  *ppsaOut = copy;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
  if (!psa || !ppvData) return E_INVALIDARG;
  // Locks nest: each successful access needs its own unaccess before the array can be destroyed.
  // For an empty array the pointer handed out is null although the call succeeds and the lock
  // counts.
  ++psa->cLocks;
  *ppvData = psa->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  if (psa->cLocks == 0) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
  if (!psa || !plLbound) return E_INVALIDARG;
  if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
  *plLbound = psa->rgsabound[0].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
  if (!psa || !plUbound) return E_INVALIDARG;
  if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
  // An empty array from lower bound 0 has upper bound -1.
  *plUbound = static_cast<LONG>(static_cast<LONGLONG>(psa->rgsabound[0].lLbound) +
                                psa->rgsabound[0].cElements - 1);
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }

UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
  if (!psa || !pvt) return E_INVALIDARG;
  *pvt = BlockOf(psa)->vt;
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  if (!psa || !rgIndices || !pv) return E_INVALIDARG;
  BYTE* item = ElementAt(psa, rgIndices);
  if (!item) return DISP_E_BADINDEX;
  if (psa->fFeatures & FADF_BSTR) {
    // The caller owns the new string and must free it. A null element comes out as null with S_OK,
    // so null alone does not mean failure.
    BSTR source;
    std::memcpy(&source, item, sizeof source);
    BSTR copy = source ? CopyBstr(source) : nullptr;
    if (source && !copy) return E_OUTOFMEMORY;
    *static_cast<BSTR*>(pv) = copy;
  } else if (psa->fFeatures & FADF_VARIANT) {
    auto* out = static_cast<VARIANT*>(pv);
    // VariantCopy clears its destination first, so the caller's possibly uninitialised VARIANT is
    // made empty beforehand.
    VariantInit(out);
    return VariantCopy(out, reinterpret_cast<VARIANT*>(item));
  } else {
    std::memcpy(pv, item, psa->cbElements);
  }
  return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  if (!psa || !rgIndices) return E_INVALIDARG;
  BYTE* item = ElementAt(psa, rgIndices);
  if (!item) return DISP_E_BADINDEX;
  if (psa->fFeatures & FADF_BSTR) {
    // `pv` is the BSTR itself; a null BSTR stores the empty string.
    BSTR source = static_cast<BSTR>(pv);
    // The copy is made before the old string is freed. A failed allocation therefore keeps the old
    // element, and putting an element's own BSTR back into its slot still reads live memory.
    BSTR copy = source ? CopyBstr(source) : nullptr;
    if (source && !copy) return E_OUTOFMEMORY;
    auto* slot = reinterpret_cast<BSTR*>(item);
    SysFreeString(*slot);
    *slot = copy;
    return S_OK;
  }
  // This test has to follow the BSTR branch, where a null `pv` is a legal value.
  if (!pv) return E_INVALIDARG;
  if (psa->fFeatures & FADF_VARIANT) return VariantCopy(reinterpret_cast<VARIANT*>(item), static_cast<VARIANT*>(pv));
  std::memcpy(item, pv, psa->cbElements);
  return S_OK;
}
