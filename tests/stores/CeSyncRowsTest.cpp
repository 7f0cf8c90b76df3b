// The Windows CE database stores: tombstones and internet-sync rows.
#include "tests/stores/CeStoreTest.h"

#include "model/DeletedItem.h"
#include "model/InetSyncItems.h"
#include "stores/CeSyncStructure.h"

namespace {

using vorbel::test::CeStoreTest;

// Each test starts on a store that SetUp has just created and opened. That store has no sync table
// yet, so a test that saves or reads pairings calls AddSyncTable first, and
// PairingsNeedTheSyncTable runs on the same fixture without it.
class CeSyncRowsTest : public CeStoreTest {
 protected:
  void SetUp() override {
    CeStoreTest::SetUp();
    CreateAndOpen();
  }
  HRESULT SaveTombstone(const char16_t* uid, SHORT type, DATE date, LONGLONG version) {
    return m_store->SaveDeletedItem(SysAllocString(uid), type, date, version);
  }
  void AddSyncTable() { ASSERT_EQ(Run(CeSyncStructure::CreateStatement()), S_OK); }
  // The caller takes over the new item: the tests either hold it in a unique_ptr or hand it to a
  // CInetSyncItems list.
  static CInetSyncItem* Pairing(const char16_t* server, const char16_t* fileUID) {
    auto* item = new CInetSyncItem();
    item->SetServer(SysAllocString(server));
    item->SetFileUID(SysAllocString(fileUID));
    return item;
  }
};

TEST_P(CeSyncRowsTest, ATombstoneIsOneRowPerUIDAndKind) {
  const char16_t uid[] = u"{11111111-2222-3333-4444-555555555555}";
  ASSERT_EQ(SaveTombstone(uid, 1, 40000.5, 7), S_OK);
  ASSERT_EQ(SaveTombstone(uid, 2, 40001.0, 8), S_OK);
  // The same UID and kind as the first save, so its row is replaced and two rows remain after
  // three saves. The stamp 0x180000000 is split into a high word of 1 and a low word of
  // 0x80000000, which a signed 32-bit column shows as -2147483648.
  ASSERT_EQ(SaveTombstone(uid, 1, 40002.25, 0x180000000LL), S_OK);
  EXPECT_EQ(Rows(u"select ObjectType, DeleteDate, Ver, VerHi from DeletedItems order by ObjectType"),
            (std::vector<std::string>{"1|date 40002.250000|-2147483648|1", "2|date 40001.000000|8|0"}));
  CDeletedItem item;
  ASSERT_EQ(m_store->GetDeletedItem(uid, &item), S_OK);
  EXPECT_EQ(std::u16string(item.GetUID().GetString()), uid);
  EXPECT_EQ(m_store->GetDeletedItem(u"{none}", &item), S_FALSE);
  // Removal goes by the UID alone and takes the rows of both kinds at once.
  ASSERT_EQ(m_store->RemoveDeletedItem(SysAllocString(uid)), S_OK);
  EXPECT_TRUE(Rows(u"select UID from DeletedItems").empty());
  // A tombstone without a UID is skipped, not failed. S_FALSE counts as success for SUCCEEDED, so
  // only a comparison with S_OK tells that nothing was written.
  EXPECT_EQ(m_store->SaveDeletedItem(SysAllocString(u""), 1, 40000.0, 1), S_FALSE);
  EXPECT_EQ(m_store->SaveDeletedItem(nullptr, 1, 40000.0, 1), S_FALSE);
  EXPECT_TRUE(Rows(u"select UID from DeletedItems").empty());
}

TEST_P(CeSyncRowsTest, ATombstoneReadsBackWhatWasStored) {
  // The low word has all its bits set and the high word is 0. Were the low word widened with its
  // sign on the way back, the stamp would read as -1 instead of 4294967295.
  ASSERT_EQ(SaveTombstone(u"A", 3, 40617.75, 0xFFFFFFFFLL), S_OK);
  ASSERT_EQ(SaveTombstone(u"B", 1, 0.0, 5), S_OK);
  CDeletedItem item;
  ASSERT_EQ(m_store->GetDeletedItem(u"A", &item), S_OK);
  EXPECT_EQ(item.GetObjectType(), 3);
  EXPECT_DOUBLE_EQ(item.GetDeleteDate(), 40617.75);
  EXPECT_EQ(item.GetVer(), 4294967295LL);
  CDeletedItem unset;
  // The date is set beforehand so that a load that leaves it alone can be told from one that
  // writes 0.0.
  unset.SetDeleteDate(123.0);
  ASSERT_EQ(m_store->GetDeletedItem(u"B", &unset), S_OK);
  EXPECT_DOUBLE_EQ(unset.GetDeleteDate(), 123.0);  // 0.0 is no date
}

TEST_P(CeSyncRowsTest, UIDsFromOutsideAreValuesNotStatements) {
  // Pasted between quotes this text would read UID = 'x' or '1'='1', which is true for every row:
  // the lookup could answer with version 1 of "keep", and the removal would take "keep" too.
  const char16_t hostile[] = u"x' or '1'='1";
  ASSERT_EQ(SaveTombstone(u"keep", 1, 40000.0, 1), S_OK);
  ASSERT_EQ(SaveTombstone(hostile, 1, 40000.0, 2), S_OK);
  CDeletedItem item;
  ASSERT_EQ(m_store->GetDeletedItem(hostile, &item), S_OK);
  EXPECT_EQ(item.GetVer(), 2);
  ASSERT_EQ(m_store->RemoveDeletedItem(SysAllocString(hostile)), S_OK);
  EXPECT_EQ(Rows(u"select UID from DeletedItems"), std::vector<std::string>{"'keep'"});
}

TEST_P(CeSyncRowsTest, PurgeGoesByTheDayAlone) {
  ASSERT_EQ(SaveTombstone(u"old", 1, 40616.9993, 1), S_OK);   // 2011-03-14 23:59
  ASSERT_EQ(SaveTombstone(u"midnight", 1, 40617.0, 2), S_OK); // 2011-03-15 00:00
  ASSERT_EQ(SaveTombstone(u"new", 1, 40617.0007, 3), S_OK);   // 2011-03-15 00:01
  // This row names no DeleteDate, and a row without a date must outlive the purge.
  ASSERT_EQ(Run(u"insert into DeletedItems (UID, ObjectType) values ('undated', 1)"), S_OK);
  // The limit counts as the start of its day, 40617.0. "midnight" and "new" are earlier than
  // 40617.75 and still stay; "old", a minute before midnight, goes.
  ASSERT_EQ(m_store->PurgeDeletedItems(40617.75), S_OK);      // 2011-03-15 18:00
  EXPECT_EQ(Rows(u"select UID from DeletedItems order by UID"),
            (std::vector<std::string>{"'midnight'", "'new'", "'undated'"}));
}

TEST_P(CeSyncRowsTest, PairingsNeedTheSyncTable) {
  CInetSyncItems items;
  EXPECT_EQ(m_store->GetInetSyncList(&items), DB_E_NOTABLE);
  EXPECT_EQ(ErrorText(), "Error reading internet synchronization information from the data file");
  std::unique_ptr<CInetSyncItem> item(Pairing(u"server", u"file"));
  EXPECT_EQ(m_store->SaveInetSyncItem(item.get()), DB_E_NOTABLE);
  EXPECT_EQ(ErrorText(), "Error saving internet synchronization information to the data file");
}

TEST_P(CeSyncRowsTest, PairingsAreOneRowPerServerAndFile) {
  AddSyncTable();
  std::unique_ptr<CInetSyncItem> first(Pairing(u"https://a.example/", u"{F1}"));
  // Sixty characters are saved without an error; the read further down finds the first 50.
  first->SetFileName(SysAllocString(std::u16string(60, u'n').c_str()));
  first->SetFileDescription(SysAllocString(u"all my tasks"));
  first->SetLastSentTS(0x180000000LL);
  first->SetLastRecvTS(0x0000000180000000LL);
  first->SetLastSyncDate(40617.5, COleDateTime::valid);
  first->SetLastDirection(2);
  first->SetLastConflRes(1);
  ASSERT_EQ(m_store->SaveInetSyncItem(first.get()), S_OK) << ErrorText();
  // The second save of the same server and file updates the row in both words: 1|-2147483648
  // becomes 0|12.
  first->SetLastRecvTS(12);
  ASSERT_EQ(m_store->SaveInetSyncItem(first.get()), S_OK);
  // The same file on another server is a pairing of its own, with stamps of 0.
  std::unique_ptr<CInetSyncItem> other(Pairing(u"https://b.example/", u"{F1}"));
  ASSERT_EQ(m_store->SaveInetSyncItem(other.get()), S_OK);
  EXPECT_EQ(Rows(u"select LastRecvTSHi, LastRecvTSLo from InetSync order by Server"),
            (std::vector<std::string>{"0|12", "0|0"}));
  // A pairing marked deleted stays.
  other->SetDeleted(TRUE);
  EXPECT_EQ(m_store->SaveInetSyncItem(other.get()), S_OK);

  CInetSyncItems items;
  // An entry already in the list shows that loading empties it first: the count is 2 afterwards,
  // not 3.
  items.Add(Pairing(u"stale", u"stale"));
  ASSERT_EQ(m_store->GetInetSyncList(&items), S_OK);
  ASSERT_EQ(items.GetCount(), 2);
  CInetSyncItem* read = items.FindItem(u"https://a.example/", u"{F1}");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->FileName().GetLength(), 50);  // a shown name, cut to its column
  EXPECT_EQ(std::u16string(read->FileDescription().GetString()), u"all my tasks");
  EXPECT_EQ(read->GetLastSentTS(), 0x180000000LL);
  EXPECT_EQ(read->GetLastRecvTS(), 12);
  EXPECT_DOUBLE_EQ(read->GetLastSyncDate(), 40617.5);
  EXPECT_EQ(read->GetLastDirection(), 2);
  EXPECT_EQ(read->GetLastConflRes(), 1);
}

TEST_P(CeSyncRowsTest, ALargeStampKeepsItsSignBitInTheLowWord) {
  AddSyncTable();
  std::unique_ptr<CInetSyncItem> item(Pairing(u"s", u"f"));
  item->SetLastRecvTS(0x0000000180000000LL);
  ASSERT_EQ(m_store->SaveInetSyncItem(item.get()), S_OK);
  EXPECT_EQ(Rows(u"select LastRecvTSHi, LastRecvTSLo from InetSync"), std::vector<std::string>{"1|-2147483648"});
  CInetSyncItems items;
  ASSERT_EQ(m_store->GetInetSyncList(&items), S_OK);
  // The words are joined again as 1 x 2^32 + 2^31 = 6442450944. Adding the low word as a signed
  // number would give 2147483648.
  EXPECT_EQ(items.GetAt(0)->GetLastRecvTS(), 0x0000000180000000LL);
}

INSTANTIATE_TEST_SUITE_P(BothAdoCeVersions, CeSyncRowsTest,
                         ::testing::Values(&CADOCE31DataProvider::kIdentity, &CCDBDataProvider::kIdentity));

}  // namespace
