// Files made to hurt the importer are refused with a failure the user is
// shown, and they change nothing: no record, no version stamp, the data file
// as it was.
#include "storage/CommonHelpers.h"
#include "tests/inetsync/XmlTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace xml_test {
namespace {

// Writes files that the importer must not accept and checks what is left behind after the refusal.
// The tests build the file, mostly through Write, and hand its path to ExpectRefused, which runs
// CImporterVorbel directly because it also needs the importer's error reason. That helper takes
// the store's version and the bytes of the host file before the import and compares them with
// those after it.
class XmlHostileFileTest : public XmlExchangeTest {
 protected:
  // Imports the file and checks that it was refused without a trace.
  void ExpectRefused(const fs::path& file) {
    const LONGLONG version = store_.GetCurrentVersion();
    const std::string dataFile = vorbel::test::ReadBytes(HostFile());
    ImportedLists lists;
    CImporterVorbel importer;
    const HRESULT hr = importer.ImportFromFile(PathOf(file).c_str(), &lists.tree, &lists.notes, &lists.places,
                                               &store_, &lists.flags);
    EXPECT_EQ(hr, kInvalidData);
    EXPECT_FALSE(importer.GetLoadErrorReason().IsEmpty());
    EXPECT_NE(BuildCheckResultMessage(hr, u"Unable to load the data from XML.").Find(u"The data is invalid."), -1);
    EXPECT_EQ(lists.tree.GetCount(), 0);
    EXPECT_EQ(lists.places.GetCount(), 0);
    EXPECT_EQ(lists.flags.GetCount(), 0);
    EXPECT_TRUE(lists.notes.empty());
    EXPECT_EQ(store_.GetCurrentVersion(), version);
    EXPECT_EQ(vorbel::test::ReadBytes(HostFile()), dataFile);
  }
  fs::path Write(const char* name, const std::string& text) {
    const fs::path file = TempFile(name);
    vorbel::test::WriteBytes(file, text);
    return file;
  }
};

TEST_F(XmlHostileFileTest, BillionLaughs) {
  std::string entities = "<!ENTITY l0 \"lol\">";
  // l0 is "lol", and each of the nine levels repeats the one before ten times, so expanding l9
  // would give a billion copies, or 3 GB of text.
  for (int i = 1; i <= 9; ++i) {
    entities += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) entities += "&l" + std::to_string(i - 1) + ";";
    entities += "\">";
  }
  ExpectRefused(Write("laughs.xml", "<?xml version=\"1.0\"?><!DOCTYPE Quendrix-xml [" + entities +
                                        "]><Quendrix-xml ver=\"1.2\"><TaskTree><TaskNode Caption=\"&l9;\"/>"
                                        "</TaskTree></Quendrix-xml>"));
}

TEST_F(XmlHostileFileTest, ExternalEntity) {
  // The entity names a file that exists, so the refusal cannot be put down to a missing target.
  const fs::path secret = Write("secret.txt", "the password");
  ExpectRefused(Write("external.xml", "<?xml version=\"1.0\"?><!DOCTYPE Quendrix-xml [<!ENTITY x SYSTEM \"file://" +
                                          secret.string() + "\">]><Quendrix-xml ver=\"1.2\"><TaskTree>"
                                                            "<TaskNode Caption=\"&x;\"/></TaskTree></Quendrix-xml>"));
}

TEST_F(XmlHostileFileTest, HundredMegabytesOfNesting) {
  const fs::path file = TempFile("nested.xml");
  {
    std::ofstream out(file, std::ios::binary);
    out << "<?xml version=\"1.0\"?><Quendrix-xml ver=\"1.2\"><TaskTree>";
    const std::string chunk = [] {
      std::string text;
      for (int i = 0; i < 10000; ++i) text += "<TaskNode Caption=\"x\">";
      return text;
    }();
    // One chunk holds 10000 start tags of 22 bytes, 220000 bytes in all, so 477 chunks are
    // written: 4.77 million nested nodes, none of them closed. The block around the stream closes
    // the file before the import reads it.
    for (size_t written = 0; written < 100u * 1024 * 1024; written += chunk.size()) out << chunk;
  }
  ExpectRefused(file);
}

TEST_F(XmlHostileFileTest, TruncatedFile) {
  std::string whole;
  {
    ImportedLists lists;
    CTodoTree tree;
    auto* task = new CTodoItem();
    task->SetCaption(u"a task");
    tree.Add(task);
    CPlaceItems places;
    ASSERT_EQ(ExportText(&tree, nullptr, &places, nullptr, &whole), S_OK);
  }
  // The last 20 characters are "</Quendrix-xml>" with its line break, 16 together, and the "ree>"
  // of the tag before, so the text breaks off at "</TaskT".
  ExpectRefused(Write("truncated.xml", whole.substr(0, whole.size() - 20)));
}

}  // namespace
}  // namespace xml_test
