/*
 * Checks how variants are set up, cleared and copied, with ownership as the main concern. A
 * variant owns its BSTR or array unless VT_BYREF is set, so clearing must free the one and leave
 * the other. Copies must be independent of their source. Rejected calls must leave the existing
 * tag, and for copies the target's value, as they were.
 */
#include "platform/base/Variant.h"

#include <gtest/gtest.h>

#include "platform/base/Bstr.h"
#include "platform/base/SafeArray.h"

namespace {

TEST(Variant, InitGivesEmpty) {
  VARIANT v;
  // Stale content first, so the empty tag can only come from VariantInit.
  v.vt = VT_I4;
  v.lVal = 7;
  VariantInit(&v);
  EXPECT_EQ(v.vt, VT_EMPTY);
}

TEST(Variant, ClearFreesOwnedValues) {
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(u"owned");
  EXPECT_EQ(VariantClear(&text), S_OK);
  EXPECT_EQ(text.vt, VT_EMPTY);

  VARIANT bytes;
  VariantInit(&bytes);
  bytes.vt = VT_ARRAY | VT_UI1;
  bytes.parray = SafeArrayCreateVector(VT_UI1, 0, 16);
  EXPECT_EQ(VariantClear(&bytes), S_OK);
  EXPECT_EQ(bytes.vt, VT_EMPTY);

  // A reference owns nothing: the BSTR it points at survives.
  BSTR kept = SysAllocString(u"kept");
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_BSTR;
  ref.pbstrVal = &kept;
  EXPECT_EQ(VariantClear(&ref), S_OK);
  EXPECT_EQ(SysStringLen(kept), 4u);
  SysFreeString(kept);
}

TEST(Variant, ClearRejectsUnknownTypesAndKeepsThem) {
  // Besides numbers with no accepted type, the list has VT_VARIANT without a reference and an
  // array without an element type.
  const VARTYPE bad[] = {9, 13, 14, 15, 0x0FFF, VT_VARIANT, VT_ARRAY | VT_EMPTY, 0x1000 | VT_I4};
  for (VARTYPE vt : bad) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE) << vt;
    EXPECT_EQ(v.vt, vt);
  }
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(Variant, CopyOfScalarsKeepsTypeAndValue) {
  VARIANT src, dst;
  VariantInit(&src);
  VariantInit(&dst);
  src.vt = VT_I8;
  // Needs more than 32 bits, so a copy of the low half alone would show.
  src.llVal = -1234567890123LL;
  ASSERT_EQ(VariantCopy(&dst, &src), S_OK);
  EXPECT_EQ(dst.vt, VT_I8);
  EXPECT_EQ(dst.llVal, -1234567890123LL);

  src.vt = VT_R8;
  src.dblVal = 2.5;
  ASSERT_EQ(VariantCopy(&dst, &src), S_OK);
  EXPECT_EQ(dst.vt, VT_R8);
  EXPECT_EQ(dst.dblVal, 2.5);
}

TEST(Variant, CopyOfTextIsDeepAndReplacesOwnedTarget) {
  VARIANT src, dst;
  VariantInit(&src);
  VariantInit(&dst);
  src.vt = VT_BSTR;
  // Three bytes are one and a half UTF-16 units: a copy that counts characters would lose the last
  // byte.
  src.bstrVal = SysAllocStringByteLen("abc", 3);  // odd byte length survives
  dst.vt = VT_BSTR;
  dst.bstrVal = SysAllocString(u"old, freed by the copy");

  ASSERT_EQ(VariantCopy(&dst, &src), S_OK);
  ASSERT_EQ(dst.vt, VT_BSTR);
  // Separate buffers, since both variants are cleared below and a shared one would be freed twice.
  EXPECT_NE(dst.bstrVal, src.bstrVal);
  EXPECT_EQ(SysStringByteLen(dst.bstrVal), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(dst.bstrVal), 3), "abc");
  VariantClear(&src);
  EXPECT_EQ(VariantClear(&dst), S_OK);

  // A null BSTR copies as a null BSTR.
  src.vt = VT_BSTR;
  src.bstrVal = nullptr;
  ASSERT_EQ(VariantCopy(&dst, &src), S_OK);
  EXPECT_EQ(dst.bstrVal, nullptr);
  // Source and target are the same variant, so the copy must not clear the target and then read
  // from it.
  EXPECT_EQ(VariantCopy(&dst, &dst), S_OK);
}

TEST(Variant, CopyRejectsBadSourceAndLeavesTarget) {
  VARIANT src, dst;
  VariantInit(&src);
  VariantInit(&dst);
  src.vt = 0x0FFF;
  dst.vt = VT_I4;
  dst.lVal = 5;
  // A bad source has to be noticed before the target is cleared.
  EXPECT_EQ(VariantCopy(&dst, &src), DISP_E_BADVARTYPE);
  EXPECT_EQ(dst.vt, VT_I4);
  EXPECT_EQ(dst.lVal, 5);
  EXPECT_EQ(VariantCopy(nullptr, &src), E_INVALIDARG);
}

}  // namespace
