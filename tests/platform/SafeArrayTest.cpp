/*
 * Exercises one-dimensional SAFEARRAYs: their bounds, locking, ownership of elements and life
 * inside a VARIANT. Direct access to the data is bracketed by SafeArrayAccessData and
 * SafeArrayUnaccessData, and an array cannot be destroyed in between. Putting and getting elements
 * copies them, so callers free their own strings and variants. An array held by a VARIANT is freed
 * through VariantClear instead of SafeArrayDestroy.
 */
#include "platform/base/SafeArray.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/Bstr.h"

namespace {

TEST(SafeArray, ByteVectorShapeAndData) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, 5);
  ASSERT_NE(psa, nullptr);
  EXPECT_EQ(SafeArrayGetDim(psa), 1u);
  EXPECT_EQ(SafeArrayGetElemsize(psa), 1u);
  VARTYPE vt = VT_EMPTY;
  EXPECT_EQ(SafeArrayGetVartype(psa, &vt), S_OK);
  EXPECT_EQ(vt, VT_UI1);
  // Values that no bound here can have, so an output left unwritten would show.
  LONG lo = -7, hi = -7;
  EXPECT_EQ(SafeArrayGetLBound(psa, 1, &lo), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(psa, 1, &hi), S_OK);
  EXPECT_EQ(lo, 0);
  // The upper bound is the last valid index: 0 + 5 - 1 = 4.
  EXPECT_EQ(hi, 4);

  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(psa, &data), S_OK);
  static const BYTE kBytes[5] = {0x00, 0x7F, 0x80, 0xFE, 0xFF};
  std::memcpy(data, kBytes, 5);
  // Without this the array would stay locked and SafeArrayDestroy below would refuse it.
  EXPECT_EQ(SafeArrayUnaccessData(psa), S_OK);

  for (LONG i = 0; i < 5; ++i) {
    BYTE b = 0;
    EXPECT_EQ(SafeArrayGetElement(psa, &i, &b), S_OK);
    EXPECT_EQ(b, kBytes[i]);
  }
  EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(SafeArray, BoundsAndDimensionErrors) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_I4, -2, 3);  // indices -2..0
  ASSERT_NE(psa, nullptr);
  LONG value = 42;
  // One step outside at each end, then the extremes. Subtracting the lower bound -2 from
  // 0x7FFFFFFF does not fit in 32 bits, so a careless range check could wrap around and accept it.
  for (LONG index : {-3, 1, 0x7FFFFFFF, static_cast<LONG>(-0x7FFFFFFF - 1)}) {
    EXPECT_EQ(SafeArrayPutElement(psa, &index, &value), DISP_E_BADINDEX) << index;
    EXPECT_EQ(SafeArrayGetElement(psa, &index, &value), DISP_E_BADINDEX) << index;
  }
  LONG index = -2;
  // `value` was also the target of the failed reads above. Reading 42 back shows that they left it
  // alone.
  EXPECT_EQ(SafeArrayPutElement(psa, &index, &value), S_OK);
  LONG read = 0;
  EXPECT_EQ(SafeArrayGetElement(psa, &index, &read), S_OK);
  EXPECT_EQ(read, 42);

  LONG bound;
  // Dimensions count from 1, so for this array both 0 and 2 are out of range.
  EXPECT_EQ(SafeArrayGetLBound(psa, 0, &bound), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetUBound(psa, 2, &bound), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetUBound(psa, 1, &bound), S_OK);
  EXPECT_EQ(bound, 0);
  EXPECT_EQ(SafeArrayGetLBound(nullptr, 1, &bound), E_INVALIDARG);
  EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(SafeArray, EmptyAndUnsupportedArrays) {
  SAFEARRAY* empty = SafeArrayCreateVector(VT_UI1, 0, 0);
  ASSERT_NE(empty, nullptr);
  LONG hi = 0;
  EXPECT_EQ(SafeArrayGetUBound(empty, 1, &hi), S_OK);
  // An empty array's upper bound lies one below its lower bound: 0 + 0 - 1 = -1.
  EXPECT_EQ(hi, -1);
  SAFEARRAY* copy = nullptr;
  EXPECT_EQ(SafeArrayCopy(empty, &copy), S_OK);
  EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
  EXPECT_EQ(SafeArrayDestroy(empty), S_OK);

  EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 1), nullptr);
  EXPECT_EQ(SafeArrayCreateVector(0x0FFF, 0, 1), nullptr);
  EXPECT_EQ(SafeArrayCreateVector(VT_UI1, 0x7FFFFFFF, 2), nullptr);  // upper bound overflows
  // Two elements in each of two dimensions. The request is valid in form, but arrays of more than
  // one dimension are refused.
  SAFEARRAYBOUND two[2] = {{2, 0}, {2, 0}};
  EXPECT_EQ(SafeArrayCreate(VT_UI1, 2, two), nullptr);
  EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

// A locked array resists both SafeArrayDestroy and VariantClear until its lock is released.
TEST(SafeArray, LockedArrayCannotBeDestroyed) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, 4);
  void* data;
  ASSERT_EQ(SafeArrayAccessData(psa, &data), S_OK);
  EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);

  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_UI1;
  v.parray = psa;
  EXPECT_EQ(VariantClear(&v), DISP_E_ARRAYISLOCKED);
  // The failed clear must leave the variant as it was, still owning the array, so that it can be
  // cleared later.
  EXPECT_EQ(v.vt, VT_ARRAY | VT_UI1);

  EXPECT_EQ(SafeArrayUnaccessData(psa), S_OK);
  // The lock count is back at zero, so a further release is an error.
  EXPECT_EQ(SafeArrayUnaccessData(psa), E_UNEXPECTED);
  // This frees the array, so no SafeArrayDestroy may follow.
  EXPECT_EQ(VariantClear(&v), S_OK);
}

TEST(SafeArray, TextElementsAreOwnedAndCopied) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 1, 2);
  ASSERT_NE(psa, nullptr);
  BSTR first = SysAllocString(u"first");
  LONG index = 1;
  // For text the BSTR itself is passed, not its address as with numbers.
  ASSERT_EQ(SafeArrayPutElement(psa, &index, first), S_OK);  // copies; caller keeps its own
  SysFreeString(first);
  BSTR replaced = SysAllocString(u"replaced");
  ASSERT_EQ(SafeArrayPutElement(psa, &index, replaced), S_OK);  // frees the old element
  SysFreeString(replaced);

  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(psa, &copy), S_OK);
  // The source goes before the copy is read, so the copy must hold its own text.
  ASSERT_EQ(SafeArrayDestroy(psa), S_OK);

  BSTR read = nullptr;
  ASSERT_EQ(SafeArrayGetElement(copy, &index, &read), S_OK);
  EXPECT_EQ(std::u16string(read, SysStringLen(read)), u"replaced");
  SysFreeString(read);
  index = 2;
  // `read` still holds the pointer freed above, so the call has to overwrite it with null for the
  // unset element.
  ASSERT_EQ(SafeArrayGetElement(copy, &index, &read), S_OK);
  EXPECT_EQ(read, nullptr);  // never set
  EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
}

TEST(SafeArray, VariantElementsAreDeepCopied) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_VARIANT, 0, 1);
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(u"inside");
  LONG index = 0;
  ASSERT_EQ(SafeArrayPutElement(psa, &index, &text), S_OK);
  // The original is cleared before the element is read, so the array must have its own copy of the
  // string.
  VariantClear(&text);

  // Left uninitialised on purpose of the call's contract: SafeArrayGetElement fills it without
  // first clearing what was there.
  VARIANT read;
  ASSERT_EQ(SafeArrayGetElement(psa, &index, &read), S_OK);
  ASSERT_EQ(read.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(read.bstrVal), u"inside");
  VariantClear(&read);
  EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(SafeArray, VariantCopyOfByteArrayIsDeep) {
  VARIANT src, dst;
  VariantInit(&src);
  VariantInit(&dst);
  src.vt = VT_ARRAY | VT_UI1;
  src.parray = SafeArrayCreateVector(VT_UI1, 0, 3);
  BYTE* bytes;
  SafeArrayAccessData(src.parray, reinterpret_cast<void**>(&bytes));
  bytes[0] = 1, bytes[1] = 2, bytes[2] = 3;
  SafeArrayUnaccessData(src.parray);

  ASSERT_EQ(VariantCopy(&dst, &src), S_OK);
  ASSERT_EQ(dst.vt, VT_ARRAY | VT_UI1);
  EXPECT_NE(dst.parray, src.parray);
  EXPECT_EQ(std::memcmp(dst.parray->pvData, src.parray->pvData, 3), 0);
  // The source changes after the copy, and the copy's first byte must stay 1.
  bytes[0] = 9;
  EXPECT_EQ(static_cast<BYTE*>(dst.parray->pvData)[0], 1);
  EXPECT_EQ(VariantClear(&src), S_OK);
  EXPECT_EQ(VariantClear(&dst), S_OK);
}

}  // namespace
