/*
 * Switches the main log into a temporary file, converts records to bytes and back, and searches
 * the log text for the lines those conversions should write. The log object has to exist before
 * the first conversion, since it catches lines from its construction on. Pointer values differ
 * from run to run, so the searches stop at the 0x in front of them.
 */
#include "model/NoteItem.h"
#include "model/TodoItem.h"
#include "platform/base/Utf.h"
#include "platform/system/Path.h"
#include "storage/Log.h"
#include "storage/MainLog.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The main log switched on into a file of the test's own for its lifetime.
class MainLogFile {
 public:
  // The members are built in declaration order: the path first, then the log that opens it, then
  // the guard that installs the log. Destruction runs the other way, so the guard goes before the
  // log it points to.
  MainLogFile()
      : m_host(vorbel::test::TempDir() / "records.log"),
        m_log(platform::PlatformPath(m_host).c_str(), TRUE) {}

  // The log's text (UTF-16LE) as UTF-8.
  std::string Text() const {
    std::ifstream file(m_host, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::u16string units;
    // Joins two bytes, low one first, so 41 00 becomes U+0041. The unsigned char casts keep bytes
    // from 80 up from being sign-extended, and an odd last byte is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            static_cast<unsigned char>(bytes[i + 1]) << 8));
    return platform::Utf16ToUtf8(units);
  }

 private:
  std::filesystem::path m_host;
  CLog m_log;
  CScopedMainLog m_installed{&m_log};
};

TEST(RecordLog, ConversionsWriteEnterAndLeaveLines) {
  MainLogFile log;
  CNoteItem note;
  note.SetNote(u"ab");
  std::vector<BYTE> bytes(note.GetByteSize());
  note.ToByteArray(bytes.data());
  CNoteItem read;
  read.FromByteArray(bytes.data(), bytes.data() + bytes.size());
  const std::string text = log.Text();
  EXPECT_NE(text.find("ENTER: CNoteItem::ToByteArray(pBuffer: 0x"), std::string::npos) << text;
  EXPECT_NE(text.find("), len: 12"), std::string::npos) << text;
  EXPECT_NE(text.find("LEAVE: CNoteItem::ToByteArray() = 0x"), std::string::npos) << text;
  EXPECT_NE(text.find("ENTER: CNoteItem::FromByteArray(pBuffer: 0x"), std::string::npos) << text;
  EXPECT_NE(text.find("LEAVE: CNoteItem::FromByteArray() = 0x"), std::string::npos) << text;
}

TEST(RecordLog, TaskRecordsLogTheirOffsetsAndLinks) {
  MainLogFile log;
  CTodoItem task;
  task.SetCaption(u"abc");
  task.AddPlace(new CTodoItemPlace);
  std::vector<BYTE> bytes(task.GetByteSize());
  task.ToByteArray(bytes.data());
  const std::string text = log.Text();
  for (const char* line : {"m_nParentItemID: 4", "m_nItemIndex: 8", "nLen: 12", "caption: 22", "Writing place 0. pResult: 0x"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(text.find("CTodoItemPlace"), std::string::npos) << "link records do not log";
}

}  // namespace
