// The DOM's writer (exact bytes), its reader (texts kept whole) and what a
// load refuses.
#include "platform/system/Path.h"
#include "platform/xml/XmlDocument.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using vorbel::test::TempDir;

// Load and LoadXml answer a refusal with S_FALSE. This code is looked for in
// GetParseError().errorCode, both for text that does not parse and for a file over the size limit.
constexpr HRESULT kInvalidData = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// Reads in binary so that the comparison is with the exact bytes on disk. A file that cannot be
// opened gives an empty string, which then fails the caller's comparison.
std::string ReadFileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The stream is flushed and closed when the function returns, so
// a Load or Save straight after sees the whole contents.
void WriteFileBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Load and Save take UTF-16 paths. Callers pass c_str() of the returned temporary, which lives
// until the end of the full expression and so through the call.
std::u16string PlatformPath(const fs::path& file) { return platform::PlatformPath(file); }

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failed save
// the test goes on with whatever the string holds.
std::string Saved(const CXmlDocument& doc) {
  std::string text;
  EXPECT_EQ(doc.SaveToString(&text), S_OK);
  return text;
}

// Loads the text; S_OK and a root expected.
void MustLoad(CXmlDocument& doc, const std::string& text) {
  VARIANT_BOOL loaded = VARIANT_FALSE;
  // A failed ASSERT leaves only this helper, not the test that called it, so the lines after a
  // MustLoad still run.
  ASSERT_EQ(doc.LoadXml(text, &loaded), S_OK) << doc.GetParseError().reason.ToUtf8();
  ASSERT_EQ(loaded, VARIANT_TRUE);
}

TEST(XmlDocumentTest, WritesDeclarationAndElementsWithoutWhitespace) {
  CXmlDocument doc;
  CXmlNode root, child, empty;
  ASSERT_EQ(doc.GetNode().AppendElement(u"Quendrix-xml", &root), S_OK);
  ASSERT_EQ(root.SetAttribute(u"ver", u"1.2"), S_OK);
  ASSERT_EQ(root.AppendElement(u"TaskTree", &child), S_OK);
  ASSERT_EQ(child.AppendElement(u"TaskNode", &empty), S_OK);
  ASSERT_EQ(empty.SetAttribute(u"Caption", u""), S_OK);
  // Pins the whole output: one newline after the declaration and one after the root, none between
  // elements. An element without children closes itself, and an empty attribute is still written.
  EXPECT_EQ(Saved(doc),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Quendrix-xml ver=\"1.2\"><TaskTree><TaskNode Caption=\"\"/></TaskTree></Quendrix-xml>\n");
}

TEST(XmlDocumentTest, EscapesTextAndAttributesAndReadsThemBackWhole) {
  struct Case {
    const char16_t* value;
    const char* inText;       // how the element text is written
    const char* inAttribute;  // how the attribute value is written
  };
  // Parsers turn a raw CR LF or lone CR into LF, and turn raw tabs and newlines in attributes into
  // spaces. So CR is written as a reference everywhere, tab and LF only in attributes:
  // "line\r\nnext" becomes "line&#13;\nnext" as text but "line&#13;&#10;next" as an attribute.
  // Double quotes need escaping only in attributes, which they delimit.
  const Case cases[] = {
      {u"a < b & c > d", "a &lt; b &amp; c &gt; d", "a &lt; b &amp; c &gt; d"},
      {u"\"quoted\" 'single'", "\"quoted\" 'single'", "&quot;quoted&quot; 'single'"},
      {u"line\r\nnext\nlast\r", "line&#13;\nnext\nlast&#13;", "line&#13;&#10;next&#10;last&#13;"},
      {u"\ttab  and blanks  ", "\ttab  and blanks  ", "&#9;tab  and blanks  "},
      {u"&amp; stays text", "&amp;amp; stays text", "&amp;amp; stays text"},
      {u"\u00e9\u4e2d\U0001F600", "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80", "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80"},
      {u"   ", "   ", "   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inText);
    CXmlDocument doc;
    CXmlNode root, note;
    ASSERT_EQ(doc.GetNode().AppendElement(u"r", &root), S_OK);
    ASSERT_EQ(root.SetAttribute(u"a", c.value), S_OK);
    ASSERT_EQ(root.AppendElement(u"Note", &note), S_OK);
    ASSERT_EQ(note.SetText(c.value), S_OK);
    const std::string text = Saved(doc);
    // The search takes in the closing quote, and below it the closing tag, so extra characters at
    // either end of the value would be noticed.
    EXPECT_NE(text.find(std::string("a=\"") + c.inAttribute + "\""), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("<Note>") + c.inText + "</Note>"), std::string::npos) << text;

    CXmlDocument back;
    MustLoad(back, text);
    CXmlNode loadedNote;
    ASSERT_EQ(back.GetNode().SelectSingleNode(u"/r/Note", &loadedNote), S_OK);
    CString value;
    ASSERT_EQ(loadedNote.GetText(&value), S_OK);
    EXPECT_EQ(value, CString(c.value));
    ASSERT_EQ(back.GetDocumentElement().GetAttribute(u"a", &value), S_OK);
    EXPECT_EQ(value, CString(c.value));
  }
}

TEST(XmlDocumentTest, CharactersXmlCannotCarryBecomeReplacementCharacters) {
  CXmlDocument doc;
  CXmlNode root;
  ASSERT_EQ(doc.GetNode().AppendElement(u"r", &root), S_OK);
  // Written as numbers because a string literal cannot name a lone surrogate such as 0xD800. The
  // two control characters, the noncharacter and the surrogate each become one U+FFFD, so seven
  // units go in and seven come out.
  const char16_t text[] = {u'a', 0x01, u'b', 0x1F, 0xFFFE, 0xD800, u'c', 0};
  ASSERT_EQ(root.SetText(text), S_OK);
  ASSERT_EQ(root.SetAttribute(u"x", text), S_OK);
  CXmlDocument back;
  MustLoad(back, Saved(doc));
  CString value;
  ASSERT_EQ(back.GetDocumentElement().GetText(&value), S_OK);
  EXPECT_EQ(value, CString(u"a\uFFFDb\uFFFD\uFFFD\uFFFDc"));
  ASSERT_EQ(back.GetDocumentElement().GetAttribute(u"x", &value), S_OK);
  EXPECT_EQ(value, CString(u"a\uFFFDb\uFFFD\uFFFD\uFFFDc"));
}

TEST(XmlDocumentTest, SetTextReplacesChildrenAndAttributesKeepTheirOrder) {
  CXmlDocument doc;
  CXmlNode root, child;
  ASSERT_EQ(doc.GetNode().AppendElement(u"r", &root), S_OK);
  ASSERT_EQ(root.AppendElement(u"c", &child), S_OK);
  ASSERT_EQ(root.SetAttribute(u"b", u"1"), S_OK);
  ASSERT_EQ(root.SetAttribute(u"a", u"2"), S_OK);
  ASSERT_EQ(root.SetAttribute(u"b", u"3"), S_OK);
  ASSERT_EQ(root.SetText(u"t"), S_OK);
  // SetText has removed the child c. Setting b a second time changes its value to 3 but keeps its
  // place before a.
  EXPECT_EQ(Saved(doc), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r b=\"3\" a=\"2\">t</r>\n");
}

TEST(XmlDocumentTest, BuildingRefusesBadNamesAndASecondRoot) {
  CXmlDocument doc;
  CXmlNode root, none;
  EXPECT_EQ(doc.SaveToString(nullptr), E_POINTER);
  std::string text;
  EXPECT_EQ(doc.SaveToString(&text), E_FAIL);  // no root yet
  ASSERT_EQ(doc.GetNode().AppendElement(u"r", &root), S_OK);
  EXPECT_EQ(doc.GetNode().AppendElement(u"second", &none), E_FAIL);
  // In turn: an empty name, a leading digit, a space, a markup character and a colon prefix.
  for (const char16_t* bad : {u"", u"1abc", u"a b", u"a<b", u"ns:x"}) {
    EXPECT_EQ(root.AppendElement(bad, &none), E_INVALIDARG) << platform::Utf16ToUtf8(bad);
    EXPECT_TRUE(none.IsNull());
    EXPECT_EQ(root.SetAttribute(bad, u"v"), E_INVALIDARG);
  }
  // A default-made node stands for no element, and building on it must give an error code.
  EXPECT_EQ(CXmlNode().AppendElement(u"x", &none), E_POINTER);
  EXPECT_EQ(CXmlNode().SetText(u"x"), E_POINTER);
}

TEST(XmlDocumentTest, AttributesArePresentOrMissing) {
  CXmlDocument doc;
  MustLoad(doc, "<r a=\"\" b=\"x\"/>");
  CXmlNode root = doc.GetDocumentElement();
  // Present but empty and missing both yield an empty string, so only S_OK against S_FALSE tells
  // them apart. The missing case also has to clear the "x" left by the call before.
  CString value(u"old");
  EXPECT_EQ(root.GetAttribute(u"a", &value), S_OK);
  EXPECT_EQ(value, CString(u""));
  EXPECT_EQ(root.GetAttribute(u"b", &value), S_OK);
  EXPECT_EQ(value, CString(u"x"));
  EXPECT_EQ(root.GetAttribute(u"c", &value), S_FALSE);
  EXPECT_EQ(value, CString(u""));
  EXPECT_EQ(doc.GetNode().GetAttribute(u"a", &value), S_FALSE);  // the document node has none
}

TEST(XmlDocumentTest, TextJoinsDescendantsAndCData) {
  CXmlDocument doc;
  // The pieces are " a ", "b", "<c>" from the CDATA, LF from the raw CR LF, and a CR that survives
  // because it is a reference.
  MustLoad(doc, "<r> a <b>b</b><![CDATA[<c>]]>\r\n&#13;</r>");
  CString value;
  ASSERT_EQ(doc.GetDocumentElement().GetText(&value), S_OK);
  EXPECT_EQ(value, CString(u" a b<c>\n\r"));
}

TEST(XmlDocumentTest, LoadsFilesInOtherEncodings) {
  // UTF-16 with its byte-order mark, as other writers may produce.
  std::string bytes = "\xFF\xFE";
  // A zero byte after each ASCII character makes little-endian UTF-16, matching the FF FE mark.
  for (char c : std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>ok</r>")) {
    bytes += c;
    bytes += '\0';
  }
  CXmlDocument doc;
  MustLoad(doc, bytes);
  CString value;
  ASSERT_EQ(doc.GetDocumentElement().GetText(&value), S_OK);
  EXPECT_EQ(value, CString(u"ok"));
}

TEST(XmlDocumentTest, SaveWritesTheFileAndLoadReadsIt) {
  const fs::path file = TempDir() / "out.xml";
  CXmlDocument doc;
  CXmlNode root;
  ASSERT_EQ(doc.GetNode().AppendElement(u"r", &root), S_OK);
  ASSERT_EQ(root.SetText(u"\u00e9"), S_OK);
  ASSERT_EQ(doc.Save(PlatformPath(file).c_str()), S_OK);
  EXPECT_EQ(ReadFileBytes(file), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\xc3\xa9</r>\n");
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  // The saved file must have the mode an ordinary create gives: with a umask of 022, 0666 becomes
  // 0644. The umask can only be read by setting it, so the lambda sets 0 and at once puts the old
  // value back. It belongs to the whole process, so files made by another thread in between would
  // be affected.
  EXPECT_EQ(info.st_mode & 0777, 0666u & ~static_cast<unsigned>([] {
                                     mode_t old = umask(0);
                                     umask(old);
                                     return old;
                                   }()));

  CXmlDocument back;
  VARIANT_BOOL loaded = VARIANT_FALSE;
  ASSERT_EQ(back.Load(PlatformPath(file).c_str(), &loaded), S_OK);
  EXPECT_EQ(loaded, VARIANT_TRUE);
  EXPECT_EQ(back.GetDocumentElement().GetNodeName(), CString(u"r"));
}

TEST(XmlDocumentTest, AFailedSaveLeavesTheOldFileAlone) {
  const fs::path file = TempDir() / "keep.xml";
  WriteFileBytes(file, "old contents");
  CXmlDocument empty;
  // A document without a root cannot be saved, and the refusal must come before the existing file
  // is truncated.
  EXPECT_EQ(empty.Save(PlatformPath(file).c_str()), E_FAIL);
  EXPECT_EQ(ReadFileBytes(file), "old contents");

  CXmlDocument doc;
  CXmlNode root;
  ASSERT_EQ(doc.GetNode().AppendElement(u"r", &root), S_OK);
  EXPECT_EQ(doc.Save(PlatformPath(TempDir() / "missing" / "x.xml").c_str()),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // Nothing is left behind in the folder but the file itself.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(TempDir())) ++entries;
  // The one entry is keep.xml, so a temporary file left by either failed save would raise the
  // count.
  EXPECT_EQ(entries, 1);
}

struct Refused {
  const char* name;
  std::string text;
};

// Gives one chain of elements, each inside the last: Nested(2) is "<a><a></a></a>".
std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  return text;
}

TEST(XmlDocumentTest, MalformedAndHostileTextsDoNotLoad) {
  // The file really exists, so a reader that followed the references below could succeed, and the
  // S_FALSE check would catch it.
  const fs::path secret = TempDir() / "secret.txt";
  WriteFileBytes(secret, "SECRET");
  const std::string secretUri = "file://" + secret.string();
  // The nested entities come to 10 x 10 x 10 copies of "lol", just 3,000 characters, so the
  // refusal cannot wait for memory to run out. The depth of kMaxDepth + 1 is the first one
  // refused, while 300000 levels would strain a reader that recurses per element.
  const Refused cases[] = {
      {"empty", ""},
      {"not xml", "hello"},
      {"truncated", "<?xml version=\"1.0\"?><r><TaskNode Caption=\"a\"><Importance>1"},
      {"mismatched", "<r><a></b></r>"},
      {"two roots", "<r/><s/>"},
      {"undeclared entity", "<r>&secret;</r>"},
      {"billion laughs",
       "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
       "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
       "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
       "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]><lolz>&lol3;</lolz>"},
      {"external entity", "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + secretUri + "\">]><r>&x;</r>"},
      {"external DTD", "<!DOCTYPE r SYSTEM \"" + secretUri + "\"><r/>"},
      {"parameter entity", "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + secretUri + "\"> %p;]><r/>"},
      {"too deep", Nested(CXmlDocument::kMaxDepth + 1)},
      {"far too deep", Nested(300000)},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    CXmlDocument doc;
    // Starts as true so that the load has to clear it.
    VARIANT_BOOL loaded = VARIANT_TRUE;
    // S_FALSE counts as success for SUCCEEDED(), so callers must compare with S_OK or look at the
    // loaded flag.
    EXPECT_EQ(doc.LoadXml(c.text, &loaded), S_FALSE);
    EXPECT_EQ(loaded, VARIANT_FALSE);
    EXPECT_EQ(doc.GetParseError().errorCode, kInvalidData);
    EXPECT_FALSE(doc.GetParseError().reason.IsEmpty());
    // No partial tree may remain, even where elements were read before the error, as in
    // "truncated".
    EXPECT_TRUE(doc.GetDocumentElement().IsNull());
    std::string text = "none";
    EXPECT_EQ(doc.SaveToString(&text), E_FAIL);
  }
}

TEST(XmlDocumentTest, DepthUpToTheLimitLoads) {
  CXmlDocument doc;
  MustLoad(doc, Nested(CXmlDocument::kMaxDepth));
  CXmlNodeList all;
  ASSERT_EQ(doc.GetNode().SelectNodes(u"//a", &all), S_OK);
  // Each level holds one element, so the count equals the depth. Together with the "too deep" case
  // this fixes the limit as inclusive.
  EXPECT_EQ(all.GetLength(), CXmlDocument::kMaxDepth);
}

TEST(XmlDocumentTest, MissingAndOversizedFilesDoNotLoad) {
  CXmlDocument doc;
  VARIANT_BOOL loaded = VARIANT_TRUE;
  EXPECT_EQ(doc.Load(PlatformPath(TempDir() / "none.xml").c_str(), &loaded), S_FALSE);
  EXPECT_EQ(loaded, VARIANT_FALSE);
  // A missing file is also S_FALSE. Only the error code separates it from bad contents.
  EXPECT_EQ(doc.GetParseError().errorCode, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));

  // A sparse file one byte over the limit is refused before it is read.
  const fs::path big = TempDir() / "big.xml";
  WriteFileBytes(big, "<r>");
  fs::resize_file(big, CXmlDocument::kMaxFileSize + 1);
  EXPECT_EQ(doc.Load(PlatformPath(big).c_str(), &loaded), S_FALSE);
  EXPECT_EQ(loaded, VARIANT_FALSE);
  EXPECT_EQ(doc.GetParseError().errorCode, kInvalidData);

  // A load that fails after a good one leaves an empty document.
  MustLoad(doc, "<r/>");
  EXPECT_EQ(doc.LoadXml("<r>", &loaded), S_FALSE);
  EXPECT_TRUE(doc.GetDocumentElement().IsNull());
  // Lines count from 1, and the unclosed element is on the first.
  EXPECT_EQ(doc.GetParseError().line, 1);
}

}  // namespace
