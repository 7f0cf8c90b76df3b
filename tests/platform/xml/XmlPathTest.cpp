// The XPath subset: which elements each form of path selects.
#include "platform/base/Utf.h"
#include "platform/xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Names each selected element by its "n" attribute, joined by blanks.
std::string Selected(const CXmlNode& from, const char16_t* path) {
  // A failed query is recorded with EXPECT, so the list is still read and the caller's comparison
  // runs as well. An empty list gives "". The order of the names is the order of the list, so
  // callers check order as well as membership.
  CXmlNodeList nodes;
  EXPECT_EQ(from.SelectNodes(path, &nodes), S_OK);
  std::string names;
  for (LONG i = 0; i < nodes.GetLength(); ++i) {
    CString n;
    nodes.GetItem(i).GetAttribute(u"n", &n);
    if (!names.empty()) names += ' ';
    names += n.ToUtf8();
  }
  return names;
}

class XmlPathTest : public ::testing::Test {
 protected:
  // The same element name sits at several depths: "1.1" and "1.2" are nested in "1", and "x" lies
  // under L instead of R. Paths that differ by one step therefore select different sets. The text
  // between "1.1" and "1.2" checks that child steps pass over text nodes.
  void SetUp() override {
    VARIANT_BOOL loaded = VARIANT_FALSE;
    ASSERT_EQ(doc_.LoadXml("<R n='root'>"
                           "<T n='1'><T n='1.1'><P n='p1'/></T>text<T n='1.2'/></T>"
                           "<L><T n='x'/></L>"
                           "<T n='2'><P n='p2'/><P n='p3'/></T>"
                           "</R>",
                           &loaded),
              S_OK);
    ASSERT_EQ(loaded, VARIANT_TRUE);
    // SelectSingleNode takes the first match, so of "1" and "2" this is "1".
    ASSERT_EQ(doc_.GetNode().SelectSingleNode(u"/R/T", &first_), S_OK);
  }

  CXmlDocument doc_;
  CXmlNode first_;
};

TEST_F(XmlPathTest, SelectsByEachFormOfPath) {
  struct Case {
    const char16_t* path;
    bool fromFirst;  // from element "1" rather than the document
    const char* expected;
  };
  // Expected names are in document order: "//T" gives "1 1.1 1.2 x 2", with nested elements before
  // later siblings. A plain step reaches children alone, so "P" from "1" finds nothing, as p1 is a
  // grandchild.
  const Case cases[] = {
      {u"/R", false, "root"},
      {u"/R/T", false, "1 2"},
      {u"/R/T/P", false, "p2 p3"},
      {u"/R/T/T/P", false, "p1"},
      {u"//T", false, "1 1.1 1.2 x 2"},
      {u"//T/P", false, "p1 p2 p3"},
      {u"//P", true, "p1 p2 p3"},  // "//" starts at the document from anywhere
      {u"/R/L/T", true, "x"},
      {u"T", true, "1.1 1.2"},
      {u"T/P", true, "p1"},
      {u"R", false, "root"},
      {u"P", true, ""},
      {u"/X", false, ""},
      {u"/R/T/Missing", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Selected(c.fromFirst ? first_ : doc_.GetNode(), c.path), c.expected)
        << platform::Utf16ToUtf8(c.path);
  }
}

TEST_F(XmlPathTest, SingleNodeIsTheFirstOrNone) {
  CXmlNode node;
  ASSERT_EQ(doc_.GetNode().SelectSingleNode(u"//P", &node), S_OK);
  CString n;
  node.GetAttribute(u"n", &n);
  EXPECT_EQ(n, CString(u"p1"));
  // node still holds p1 here; a search without a match must clear it, which the next check relies
  // on.
  EXPECT_EQ(first_.SelectSingleNode(u"P", &node), S_FALSE);
  EXPECT_TRUE(node.IsNull());
  EXPECT_EQ(node.SelectSingleNode(u"P", &node), E_POINTER);
}

TEST_F(XmlPathTest, PathsOutsideTheSubsetAreRefused) {
  for (const char16_t* bad : {u"", u"/", u"//", u"a//b", u"a/", u"*", u"T[1]", u"@n", u"..", u".", u"a:b",
                              u"text()", u"T | P", u"1T"}) {
    CXmlNode node;
    CXmlNodeList nodes;
    EXPECT_EQ(doc_.GetNode().SelectSingleNode(bad, &node), E_INVALIDARG) << platform::Utf16ToUtf8(bad);
    EXPECT_EQ(doc_.GetNode().SelectNodes(bad, &nodes), E_INVALIDARG) << platform::Utf16ToUtf8(bad);
    EXPECT_EQ(nodes.GetLength(), 0);
  }
}

}  // namespace
