/*
 * Checks CString's printf-style formatting: replacing against appending, arguments taken from the
 * string being written, and malformed format strings.
 */
#include "platform/base/String.h"

#include <gtest/gtest.h>

#include "platform/base/HResult.h"

TEST(StringFormat, FormatReplacesAndAppendFormatAppends) {
  CString text(_T("old"));
  text.Format(_T("Orphan to-do item in the DB: %i"), 7);
  EXPECT_EQ(text.str(), u"Orphan to-do item in the DB: 7");
  text.AppendFormat(_T(", %s=0x%.8X"), _T("hr"), E_FAIL);
  EXPECT_EQ(text.str(), u"Orphan to-do item in the DB: 7, hr=0x80004005");
}

TEST(StringFormat, MayFormatItself) {
  CString text(_T("abc"));
  // The arguments point at the string's own text, so the result must be complete before that text
  // is overwritten.
  text.Format(_T("(%s)(%s)"), (LPCTSTR)text, (LPCTSTR)text);
  EXPECT_EQ(text.str(), u"(abc)(abc)");
  text.AppendFormat(_T("%s%s"), (LPCTSTR)text, (LPCTSTR)text);
  EXPECT_EQ(text.str(), u"(abc)(abc)(abc)(abc)(abc)(abc)");
}

TEST(StringFormat, MalformedFormat) {
  CString text(_T("kept"));
  text.AppendFormat(_T("%q"), 1);
  EXPECT_EQ(text.str(), u"kept");
  // A failed Format leaves the string empty, whereas the failed AppendFormat above kept the old
  // text.
  text.Format(_T("50%"));
  EXPECT_TRUE(text.IsEmpty());
}
