// Uploads that are cut short or are no uploads at all, through the real
// library in the sync service stand-in: each is refused as a whole, and the
// device's data file and every other file stay byte for byte as they were.
#include "devsync/UploadCheck.h"
#include "exchange/CsvDataset.h"
#include "exchange/CsvLine.h"
#include "exchange/DiffExtractor.h"
#include "platform/system/File.h"
#include "storage/TextFile.h"
#include "tests/devsync/DevSyncFixture.h"

#include <random>

namespace {

using namespace devsync_test;
using vorbel::test::TempDir;

class UploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(TempDir() / "files");
    device_ = TempDir() / "files" / "Device.vbd";
    desktop_ = TempDir() / "files" / "Desktop.vbd";
    devicePath_ = PlatformPathOfHost(device_);
    MakeDataFile(device_, {u"On the device"});
    MakeDataFile(desktop_, {u"Buy milk", u"Call Ann"}, u"Home");
    stream_ = TempDir() / "files" / "stream.bin";
  }

  // The upload head alone, and with the desktop's whole change set after it.
  std::string Head() {
    return Utf16Bytes(MappingsTable(PlatformPathOfHost(desktop_), devicePath_, 0, CurrentVersion(device_)));
  }
  std::string WholeUpload() {
    std::filesystem::path changes = TempDir() / "files" / "changes.csv";
    std::filesystem::remove(changes);
    CDiffExtractor extractor(PlatformPathOfHost(desktop_).c_str(), PlatformPathOfHost(changes).c_str(), nullptr);
    extractor.SetLockTries(5);
    LONGLONG highest = 0;
    BOOL reload = FALSE;
    EXPECT_TRUE(extractor.GetModified(0, &highest, &reload, FALSE, 0));
    std::string dataset = LoadBytes(changes);
    std::filesystem::remove(changes);
    return Head() + dataset;
  }

  // Uploads the stream and checks that it changed nothing: the host's answers.
  std::map<std::string, std::string> UploadChangesNothing(const std::string& stream, const std::string& what) {
    StoreBytes(stream_, stream);
    StoreBytes(TempDir() / "synchost.out", "");
    const std::string device = LoadBytes(device_);
    const std::vector<std::string> names = FolderNames(TempDir());
    const auto files = FolderBytes(TempDir(), {"synchost.out"});
    auto up = RunHost({"upload", stream_.string(), "1"});
    EXPECT_EQ(up["setup"], "0x00000000") << what;
    EXPECT_TRUE(up["set"] == "0x80140100" || up["reset"] == "0x80140100") << what;
    EXPECT_TRUE(LoadBytes(device_) == device) << what << ": the data file changed";
    EXPECT_EQ(FolderNames(TempDir()), names) << what << ": a file was left or removed";
    EXPECT_TRUE(FolderBytes(TempDir(), {"synchost.out"}) == files) << what << ": a file changed";
    return up;
  }

  // The byte offset of the text's first occurrence in the stream.
  static size_t Find(const std::string& stream, const std::u16string& text) {
    size_t at = stream.find(Utf16Bytes(text));
    EXPECT_NE(at, std::string::npos);
    return at;
  }

  std::filesystem::path device_, desktop_, stream_;
  std::u16string devicePath_;
};

TEST_F(UploadTest, AStreamCutInsideARecordIsRefusedAsAWhole) {
  const std::string whole = WholeUpload();
  const struct {
    const char* what;
    size_t length;
  } cuts[] = {
      {"inside the second task's record", Find(whole, u"Call Ann") + 6},
      {"inside a character", Find(whole, u"Call Ann") + 7},
      {"inside a context link", Find(whole, u"[TodoItemPlaces]") + 120},
      {"without its last line end", whole.size() - 4},
  };
  for (const auto& cut : cuts) {
    auto up = UploadChangesNothing(whole.substr(0, cut.length), cut.what);
    EXPECT_EQ(up["set"], "0x00000000") << cut.what;
    EXPECT_EQ(up["reset"], "0x80140100") << cut.what;
  }

  // The same stream whole: both tasks arrive with their context.
  StoreBytes(stream_, whole);
  auto up = RunHost({"upload", stream_.string(), "1"});
  EXPECT_EQ(up["reset"], "0x00000000");
  EXPECT_EQ(Tasks(device_).size(), 3u);
  vorbel::test::RawDb db(device_);
  EXPECT_EQ(db.Value("select count(*) from TodoItemPlaces"), "2");
}

TEST_F(UploadTest, JunkAfterTheMappingsTableIsRefusedAtTheFirstPackets) {
  const size_t kJunk = 8u << 20;
  std::string random(kJunk, '\0');
  std::mt19937 generator(56);
  for (char& c : random) c = static_cast<char>(generator());
  std::string lines;
  while (lines.size() < kJunk) lines += Utf16Bytes(u"junk,junk,junk\r\n");
  const struct {
    const char* what;
    std::string junk;
  } cases[] = {
      {"one endless line", Utf16Bytes(std::u16string(kJunk / 2, u'x'))},
      {"random bytes", random},
      {"lines without a section", lines},
      {"a section no dataset has", Utf16Bytes(u"[Junk]\r\nA,B\r\n") + lines},
      {"zero characters", std::string(kJunk, '\0')},
  };
  for (const auto& junk : cases) {
    auto up = UploadChangesNothing(Head() + junk.junk, junk.what);
    EXPECT_EQ(up["set"], "0x80140100") << junk.what;
    EXPECT_LE(std::stoi(up["sent"]), 2) << junk.what << ": refused late";
  }
}

TEST(UploadCheckTest, WhatOneUploadMayHoldIsBounded) {
  const std::string head = Utf16Bytes(u"[mappings]\r\nDesktop,Device\r\n");
  const std::string rows = Utf16Bytes(u"[TodoItems]\r\nUID,Caption\r\n{0},x\r\n");
  CUploadCheck check(head.size() + rows.size());
  LPCTSTR reason = nullptr;
  EXPECT_TRUE(check.AddPacket(reinterpret_cast<const BYTE*>(head.data()), static_cast<DWORD>(head.size()), &reason));
  EXPECT_TRUE(check.AddPacket(reinterpret_cast<const BYTE*>(rows.data()), static_cast<DWORD>(rows.size()), &reason));
  EXPECT_TRUE(check.IsComplete(&reason));
  // One byte more is refused, and the check stays refused.
  const BYTE more[2] = {'\r', 0};
  EXPECT_FALSE(check.AddPacket(more, 1, &reason));
  ASSERT_NE(reason, nullptr);
  EXPECT_FALSE(check.IsComplete(&reason));
  EXPECT_GT(CUploadCheck::kMaxUploadBytes, 100ULL << 20);

  // A line longer than the dataset reader reads is refused as it arrives.
  CUploadCheck lines;
  const std::string start = head + Utf16Bytes(u"[TodoItems]\r\nCaption\r\n");
  ASSERT_TRUE(lines.AddPacket(reinterpret_cast<const BYTE*>(start.data()), static_cast<DWORD>(start.size()), &reason));
  const std::string endless = Utf16Bytes(std::u16string(4000, u'x'));
  size_t taken = 0;
  while (lines.AddPacket(reinterpret_cast<const BYTE*>(endless.data()), static_cast<DWORD>(endless.size()), &reason)) {
    taken += 4000;
    ASSERT_LE(taken, kMaxCsvLineLength);
  }
  EXPECT_GT(taken + 4000, kMaxCsvLineLength);
}

// The check refuses what the dataset reader would refuse, and nothing it
// reads: a row of exactly the longest length passes both, one unit more is
// refused by both. Both count UTF-16 units (the row ends in a surrogate pair).
TEST(UploadCheckTest, ARowOfTheLongestLengthPassesTheCheckAndTheReaderAndOneUnitMoreNeither) {
  const std::u16string head = u"[mappings]\r\nDesktop,Device\r\n[TodoItems]\r\nCaption\r\n";
  for (const size_t length : {kMaxCsvLineLength, kMaxCsvLineLength + 1}) {
    SCOPED_TRACE(length);
    const bool fits = length == kMaxCsvLineLength;
    const std::u16string row = std::u16string(length - 2, u'x') + u"\U0001F600";
    ASSERT_EQ(row.size(), length);

    CUploadCheck check;
    LPCTSTR reason = nullptr;
    const std::string first = Utf16Bytes(head);
    const std::string rest = Utf16Bytes(row + u"\r\n");
    ASSERT_TRUE(check.AddPacket(reinterpret_cast<const BYTE*>(first.data()), static_cast<DWORD>(first.size()), &reason));
    EXPECT_EQ(check.AddPacket(reinterpret_cast<const BYTE*>(rest.data()), static_cast<DWORD>(rest.size()), &reason),
              fits ? TRUE : FALSE);
    EXPECT_EQ(check.IsComplete(&reason), fits ? TRUE : FALSE);

    // The dataset part as the upload stores it for the reader: UTF-16.
    const std::filesystem::path file = TempDir() / "rows.csv";
    StoreBytes(file, Utf16Bytes(u"[TodoItems]\r\nCaption\r\n" + row + u"\r\n"));
    const std::u16string path = PlatformPathOfHost(file);
    CTextFile text(path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    CCsvDataset reader(&text);
    ASSERT_EQ(reader.GetColumnCount(), 1);
    const bool read = reader.ReadRecord();
    EXPECT_EQ(read, fits);
    if (read) {
      ASSERT_EQ(reader.GetFieldCount(), 1);
      EXPECT_TRUE(std::u16string(reader.GetStringAt(0)) == row);
    } else {
      EXPECT_EQ(reader.GetError(), E_CSV_MALFORMED);
    }
  }
}

}  // namespace
