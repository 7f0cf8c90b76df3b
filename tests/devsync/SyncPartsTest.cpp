// The library's parts in process: the mappings, the stream header, the
// SyncData requests of the sync service, and the timer's start and stop.
#include "devsync/FolderConfig.h"
#include "devsync/SyncFileHeader.h"
#include "devsync/SyncFolder.h"
#include "devsync/SyncGlobals.h"
#include "devsync/SyncObjHandler.h"
#include "devsync/SyncStore.h"
#include "devsync/UtilFiles.h"
#include "storage/ExitRequest.h"
#include "tests/devsync/DevSyncFixture.h"
#include "tests/support/Wait.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>

namespace {

using namespace devsync_test;

TEST(FolderConfigTest, EqualPairsCollapseAndDeviceLookupIgnoresCase) {
  CFolderConfig config;
  EXPECT_EQ(config.AddItem(new CFolderConfigItem(u"\\d\\A.vbd", u"\\v\\A.vbd", 0, 1, 5, 6)), 0);
  EXPECT_EQ(config.AddItem(new CFolderConfigItem(u"\\d\\B.vbd", u"\\v\\B.vbd")), 1);
  // The first of two equal pairs wins and keeps its values.
  EXPECT_EQ(config.AddItem(new CFolderConfigItem(u"\\d\\A.vbd", u"\\v\\A.vbd", 2, 2, 9, 9)), 0);
  EXPECT_EQ(config.AddItem(nullptr), -1);
  ASSERT_EQ(config.GetCount(), 2);
  EXPECT_EQ(config.GetAt(0)->m_nConflictResolution, 1);
  EXPECT_EQ(config.GetAt(2), nullptr);
  EXPECT_EQ(config.GetAt(1)->m_nConflictResolution, CFolderConfigItem::kLeaveIntact);
  EXPECT_EQ(config.FindByDeviceFile(u"\\V\\a.VBD"), config.GetAt(0));
  EXPECT_EQ(config.FindByDeviceFile(u"\\v\\C.vbd"), nullptr);

  // A copy takes the complete items; a pointer handed out survives a rebuild.
  CFolderConfigItem* kept = config.GetAt(0);
  config.AddItem(new CFolderConfigItem(u"", u"\\v\\Half.vbd"));
  CFolderConfig copy;
  config.CopyTo(&copy);
  EXPECT_EQ(copy.GetCount(), 2);
  config.Clear();
  EXPECT_EQ(kept->m_strDeviceFile, u"\\v\\A.vbd");
}

TEST(SyncFileHeaderTest, LayoutOfTheStreamHead) {
  CSyncFileHeader header(u"\\a.vbd");
  ASSERT_EQ(header.GetHeaderSize(), 27u + 12u);
  header.SetDataSize(0x01020304);
  header.SetStamp(0x1122334455667788LL);
  std::vector<BYTE> bytes(header.GetHeaderSize());
  EXPECT_EQ(header.Write(bytes.data()), bytes.data() + bytes.size());
  const BYTE expected[] = {'V', 'B', 'Q', 'S', 'Y', 'N', 'C', 39, 0, 0, 0, 4, 3, 2, 1, 6, 0, 0, 0,
                           '\\', 0, 'a', 0, '.', 0, 'v', 0, 'b', 0, 'd', 0,
                           0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
  ASSERT_EQ(sizeof(expected), bytes.size());
  EXPECT_EQ(std::memcmp(bytes.data(), expected, sizeof(expected)), 0);
}

TEST(UtilFilesTest, NumbersAreOnlyWhatTheFilesWrite) {
  const std::pair<const char16_t*, bool> cases[] = {
      {u"0", true}, {u"-2147024809", true}, {u"9223372036854775807", true}, {u"-9223372036854775808", true},
      {u"9223372036854775808", false}, {u"", false}, {u"12 ", false}, {u"\\tmp\\x.vbd", false}, {u"-", false}};
  for (const auto& [text, valid] : cases) {
    LONGLONG value = 0;
    EXPECT_EQ(ParseUtilNumber(CString(text), &value), valid) << platform::Utf16ToUtf8(text);
  }
  // A line break in a path would add request lines; an error text keeps one line.
  EXPECT_EQ(WriteUtilLines(PlatformPathOfHost(vorbel::test::TempDir() / "r.txt").c_str(),
                           {CString(u"\\a.vbd\r\n\\evil.so")}),
            E_INVALIDARG);
  EXPECT_EQ(OneLine(u"Access is denied.\r\n"), CString(u"Access is denied."));
}

class SyncStoreTest : public ::testing::Test {
 protected:
  HRESULT Get(UINT code, std::vector<BYTE>* data, UINT* length) {
    SDREQUEST request{};
    std::memcpy(request.szObjType, u"VBQSync", 16);
    request.uCode = code;
    request.lpData = data->empty() ? nullptr : data->data();
    request.cbData = static_cast<UINT>(data->size());
    HRESULT hr = store_.SyncData(&request);
    *length = request.cbData;
    return hr;
  }
  HRESULT Set(UINT code, BYTE* data, UINT length) {
    SDREQUEST request{};
    std::memcpy(request.szObjType, u"VBQSync", 16);
    request.fSet = TRUE;
    request.uCode = code;
    request.lpData = data;
    request.cbData = length;
    return store_.SyncData(&request);
  }
  // Ending the store requests the process's exit, as the library's end does;
  // the guard, ended after the store, takes the request back.
  CScopedExitRequest exitRequest_{FALSE};
  CVBQSyncStore store_;
};

TEST_F(SyncStoreTest, RequestCodesOfTheSyncService) {
  std::vector<BYTE> none;
  UINT length = 0;
  EXPECT_EQ(Get(SYNCDATA_VERSIONS, &none, &length), S_OK);
  EXPECT_EQ(length, 8u);
  EXPECT_EQ(Get(SYNCDATA_PARTNER_BIT, &none, &length), S_OK);
  EXPECT_EQ(length, 1u);
  EXPECT_EQ(Get(7, &none, &length), E_INVALIDARG);

  // A create request without data is refused and its result kept for code 2.
  EXPECT_EQ(Set(SYNCDATA_CREATE_FILE, nullptr, 0), E_INVALIDARG);
  std::vector<BYTE> result(4);
  EXPECT_EQ(Get(SYNCDATA_CREATE_RESULT, &result, &length), S_OK);
  EXPECT_EQ(result, (std::vector<BYTE>{0x80, 0x07, 0x00, 0x57}));
  // A path without its zero inside the data is refused, not read past.
  BYTE unterminated[] = {'a', 0, 'b', 0};
  EXPECT_EQ(Set(SYNCDATA_CREATE_FILE, unterminated, sizeof(unterminated)), E_INVALIDARG);
  // A buffer too small for the answer gets nothing written.
  std::vector<BYTE> small(2, 0xEE);
  EXPECT_EQ(Get(SYNCDATA_CREATE_RESULT, &small, &length), S_OK);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(small, (std::vector<BYTE>{0xEE, 0xEE}));

  EXPECT_EQ(Set(SYNCDATA_DESKTOP_FAILED, nullptr, 0), S_OK);
  EXPECT_TRUE(g_bDesktopFailed);
  g_bDesktopFailed = FALSE;
  EXPECT_EQ(Set(42, nullptr, 0), E_INVALIDARG);
}

// The ids of this process's threads.
std::set<std::string> Threads() {
  std::set<std::string> ids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ids.insert(entry.path().filename());
  return ids;
}

TEST_F(SyncStoreTest, TimerStartsWithTheTypeAndEndsWhenGoingDown) {
  WriteMappings(1, {{u"\\d\\A.vbd", u"\\v\\A.vbd"}});
  // A period far beyond any wait here: the timer ends only because it is told to.
  store_.SetTimerPeriod(3600 * 1000);
  const std::set<std::string> before = Threads();
  IReplObjHandler* handler = nullptr;
  std::u16string type = u"VBQSync";
  EXPECT_FALSE(store_.InitObjType(u"Other", &handler, 1));
  ASSERT_TRUE(store_.InitObjType(type.c_str(), &handler, 1));
  ASSERT_NE(handler, nullptr);
  EXPECT_TRUE(store_.IsTimerRunning());
  EXPECT_TRUE(g_bMappingsRead);
  // A second start replaces the timer instead of leaving one behind.
  IReplObjHandler* second = nullptr;
  ASSERT_TRUE(store_.InitObjType(type.c_str(), &second, 1));
  EXPECT_TRUE(store_.InitObjType(nullptr, nullptr, 0));
  EXPECT_FALSE(store_.IsTimerRunning());
  // Both timer threads have ended, not merely been let go.
  EXPECT_TRUE(vorbel::test::WaitUntil("the timer threads to end", [&] {
    std::set<std::string> left;
    std::set<std::string> now = Threads();
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::inserter(left, left.end()));
    return left.empty();
  }));
  handler->Release();
  second->Release();
}

}  // namespace
