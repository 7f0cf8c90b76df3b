// The SQLite store's property table, deleted-item tombstones and
// internet-sync rows, with the internet-sync records themselves.
#include "model/DeletedItem.h"
#include "model/InetSyncItems.h"
#include "tests/storage/SqliteTestFile.h"

namespace {

using vorbel::test::RawDb;
using vorbel::test::SqliteFileTest;
using vorbel::test::TakeText;

// Exercises the store's small tables on a real file: properties in VorbelSys, tombstones of
// deleted items and the internet-sync rows, followed by the sync records and their list without a
// file. The store's setters and getters are checked against rows read or planted through a
// separate connection. Return codes are part of what is tested: S_OK, S_FALSE for nothing found or
// nothing written, and an error when the engine refuses a write. Texts, UIDs and server names are
// matched without regard to case in several places, so the tests change the case between writing
// and reading.
class SqlitePropertiesTest : public SqliteFileTest {
 protected:
  void SetUp() override {
    SqliteFileTest::SetUp();
    CreateAndOpen(store);
  }
  // A stored NULL comes back as the word "NULL", which keeps it apart from an empty text.
  std::string Stored(const char* key) {
    RawDb raw(HostFile());
    return raw.Value(std::string("select ifnull(PropValue, 'NULL') from VorbelSys where PropName = '") + key + "'");
  }
  CSQLiteDataProvider store;
};

TEST_F(SqlitePropertiesTest, IntegerSettersSkipNegativesUnlessAllowed) {
  ASSERT_EQ(store.SetPropertyInt(u"N", 4, FALSE), S_OK);
  // S_FALSE is a success code, so a check for failure alone would not notice that nothing was
  // written. The 4 stays until the negative value is allowed explicitly.
  EXPECT_EQ(store.SetPropertyInt(u"N", -5, FALSE), S_FALSE);
  EXPECT_EQ(Stored("N"), "4");
  EXPECT_EQ(store.SetPropertyInt(u"N", -5, TRUE), S_OK);
  EXPECT_EQ(Stored("N"), "-5");
  EXPECT_EQ(store.SetPropertyInt64(u"BIG", -1, FALSE), S_FALSE);
  // This value, 2^47 - 1, needs more than 32 bits, so it shows that nothing is cut on the way in
  // or out.
  EXPECT_EQ(store.SetPropertyInt64(u"BIG", 0x7FFFFFFFFFFFLL, FALSE), S_OK);
  EXPECT_EQ(store.GetPropertyInt64(u"BIG", 0), 0x7FFFFFFFFFFFLL);
  BSTR text = nullptr;
  // A number can also be read as text through the same key, in decimal.
  ASSERT_EQ(store.GetSysProperty(u"BIG", &text), S_OK);
  EXPECT_EQ(TakeText(text), u"140737488355327");
}

TEST_F(SqlitePropertiesTest, IntegerGettersUseTheEnginesConversion) {
  RawDb raw(HostFile());
  raw.Exec("insert into VorbelSys values ('A', '12abc'); insert into VorbelSys values ('B', NULL);"
           "insert into VorbelSys values ('C', 'abc'); insert into VorbelSys values ('D', '-8');");
  // Leading digits count and the rest is dropped, so "12abc" gives 12 and "abc" gives 0. A stored
  // NULL also gives 0. The default 33 is used only when the row is missing, and no stored row
  // yields 33, so the two cannot be confused.
  const std::pair<const char16_t*, LONG> cases[] = {{u"A", 12}, {u"B", 0}, {u"C", 0}, {u"D", -8}, {u"MISSING", 33}};
  for (const auto& [key, value] : cases) {
    EXPECT_EQ(store.GetPropertyInt(key, 33), value) << platform::Utf16ToUtf8(key);
    EXPECT_EQ(store.GetPropertyInt64(key, 33), value) << platform::Utf16ToUtf8(key);
  }
}

TEST_F(SqlitePropertiesTest, TextPropertiesStoreEmptyAsNullAndMissingIsSFalse) {
  EXPECT_EQ(store.SetSysProperty(u"T", SysAllocString(u"Grüße")), S_OK);
  // Starts with an old text to show that the call replaces what the variable held. The key is
  // asked for as "t" though it was stored as "T".
  BSTR text = SysAllocString(u"old");
  EXPECT_EQ(store.GetSysProperty(u"t", &text), S_OK);
  EXPECT_EQ(TakeText(text), u"Grüße");
  EXPECT_EQ(store.SetSysProperty(u"T", SysAllocString(u"")), S_OK);
  EXPECT_EQ(Stored("T"), "NULL");
  text = nullptr;
  // The row exists but holds NULL: that is S_OK with an empty text. Only a missing row gives
  // S_FALSE.
  EXPECT_EQ(store.GetSysProperty(u"T", &text), S_OK);
  EXPECT_EQ(TakeText(text), u"");
  // A null text is stored just as an empty one is.
  EXPECT_EQ(store.SetSysProperty(u"U", nullptr), S_OK);
  EXPECT_EQ(Stored("U"), "NULL");
  text = nullptr;
  EXPECT_EQ(store.GetSysProperty(u"NONE", &text), S_FALSE);
  EXPECT_EQ(TakeText(text), u"");
  EXPECT_EQ(TakeText(store.GetPropertyString(u"NONE", u"dflt")), u"dflt");
}

TEST_F(SqlitePropertiesTest, AClosedStoreWritesNothingAndReadsDefaults) {
  store.Close();
  // On a closed store the getters return the caller's default, and the setters below return
  // S_FALSE without reporting an error.
  EXPECT_EQ(store.GetPropertyInt(u"X", 9), 9);
  EXPECT_EQ(store.GetPropertyInt64(u"X", 10), 10);
  EXPECT_EQ(TakeText(store.GetPropertyString(u"X", u"d")), u"d");
  EXPECT_EQ(store.SetPropertyInt(u"X", 1, FALSE), S_FALSE);
  EXPECT_EQ(store.SetPropertyInt64(u"X", 1, FALSE), S_FALSE);
  EXPECT_EQ(store.SetSysProperty(u"X", SysAllocString(u"v")), S_FALSE);
  LONGLONG stamp = 0;
  EXPECT_EQ(store.GetNextVersion(&stamp), S_FALSE);  // handed out, not stored
}

TEST_F(SqlitePropertiesTest, AWriteThatFailsIsReported) {
  RawDb raw(HostFile());
  // The triggers make the engine refuse single operations. raise(abort) ends the statement with
  // SQLITE_CONSTRAINT, which the store has to pass on as its own HRESULT.
  raw.Exec("create trigger refuse before insert on VorbelSys begin select raise(abort, 'no'); end;"
           "create trigger refuse2 before insert on DeletedItems begin select raise(abort, 'no'); end;"
           "create trigger refuse3 before delete on DeletedItems begin select raise(abort, 'no'); end;"
           "insert into DeletedItems select 'u', 1, 1000.0, 1 where 0;");
  const HRESULT constraint = CSQLiteDataProvider::SQLiteResultToHResult(SQLITE_CONSTRAINT);
  EXPECT_EQ(store.SetPropertyInt(u"A", 1, FALSE), constraint);
  EXPECT_EQ(store.SetPropertyInt64(u"A", 1, FALSE), constraint);
  EXPECT_EQ(store.SetSysProperty(u"A", SysAllocString(u"x")), constraint);
  LONGLONG stamp = 0;
  // The next version is written back as a property row, so it fails too when VorbelSys refuses
  // inserts.
  EXPECT_EQ(store.GetNextVersion(&stamp), constraint);
  EXPECT_EQ(store.SaveDeletedItem(SysAllocString(u"{A}"), 1, 45000.0, 1), constraint);
  EXPECT_EQ(TakeText(store.GetLastErrorText()), u"Error saving a deleted item to database.");
  // The insert trigger has to go before a row can be planted. The row is needed because a delete
  // trigger fires once for each row to be deleted: on an empty table both calls below would
  // succeed. Its date, 100.5, lies before the purge date.
  raw.Exec("drop trigger refuse2; insert into DeletedItems values ('{B}', 1, 100.5, 1);");
  EXPECT_EQ(store.PurgeDeletedItems(45000.0), constraint);
  // The failed purge left {B} in place, so this delete also meets the trigger.
  EXPECT_EQ(store.RemoveDeletedItem(SysAllocString(u"{B}")), constraint);
}

TEST_F(SqlitePropertiesTest, DeletedItemsReplaceByUIDAndTypeAndPurgeByDate) {
  ASSERT_EQ(store.SaveDeletedItem(SysAllocString(u"{AAAA}"), 1, 45000.25, 5), S_OK);
  ASSERT_EQ(store.SaveDeletedItem(SysAllocString(u"{aaaa}"), 1, 45001.5, 6), S_OK);  // same row (case)
  ASSERT_EQ(store.SaveDeletedItem(SysAllocString(u"{BBBB}"), 2, 44000.0, 7), S_OK);
  ASSERT_EQ(store.SaveDeletedItem(SysAllocString(u"{CCCC}"), 3, 50.0, 8), S_OK);
  EXPECT_EQ(store.SaveDeletedItem(SysAllocString(u""), 1, 1.0, 1), S_OK);  // nothing
  EXPECT_EQ(store.SaveDeletedItem(nullptr, 1, 1.0, 1), S_OK);
  RawDb raw(HostFile());
  raw.Exec("insert into DeletedItems values ('{DDDD}', 1, NULL, 9)");
  // {AAAA} and {aaaa} share one row; with {BBBB}, {CCCC} and {DDDD} that makes four. The empty and
  // the null UID added none.
  EXPECT_EQ(raw.Value("select count(*) from DeletedItems"), "4");

  CDeletedItem item;
  // Finds the row by the first spelling but with the second save's date and version, so the later
  // save replaced the values.
  ASSERT_EQ(store.GetDeletedItem(u"{AAAA}", &item), S_OK);
  EXPECT_EQ(item.GetObjectType(), 1);
  EXPECT_EQ(item.GetDeleteDate(), 45001.5);
  EXPECT_EQ(item.GetVer(), 6);
  CDeletedItem old;
  ASSERT_EQ(store.GetDeletedItem(u"{CCCC}", &old), S_OK);
  EXPECT_EQ(old.GetDeleteDate(), 0.0);  // 100.0 or less is no date
  EXPECT_EQ(store.GetDeletedItem(u"{EEEE}", &old), S_FALSE);

  ASSERT_EQ(store.PurgeDeletedItems(45000.0), S_OK);  // strictly before; NULL never
  // 44000.0 and 50.0 lie before the limit and are gone, while 45001.5 and the NULL date stay.
  // {aaaa} sorts before {DDDD} because the column compares without case; by byte value the capital
  // D would come first.
  EXPECT_EQ(raw.Rows("select UID from DeletedItems order by UID"), (std::vector<std::string>{"{aaaa}", "{DDDD}"}));
  ASSERT_EQ(store.RemoveDeletedItem(SysAllocString(u"{AAAA}")), S_OK);
  EXPECT_EQ(raw.Rows("select UID from DeletedItems"), std::vector<std::string>{"{DDDD}"});
}

TEST_F(SqlitePropertiesTest, AnOutsideUIDIsDataNeverSQL) {
  ASSERT_EQ(store.SaveDeletedItem(SysAllocString(u"{KEEP}"), 1, 45000.0, 1), S_OK);
  // Pasted between quotes, the first text would match every row, the second would drop a table and
  // the third would match {KEEP} and comment out the rest.
  const char16_t* hostile[] = {u"x' or '1'='1", u"'; drop table TodoItems; --", u"{KEEP}' --"};
  // Removing a UID that has no row is no error.
  for (const char16_t* uid : hostile) EXPECT_EQ(store.RemoveDeletedItem(SysAllocString(uid)), S_OK);
  RawDb raw(HostFile());
  EXPECT_EQ(raw.Value("select count(*) from DeletedItems"), "1");
  EXPECT_EQ(raw.Value("select count(*) from sqlite_master where name = 'TodoItems'"), "1");
  CDeletedItem item;
  EXPECT_EQ(store.GetDeletedItem(u"x' or '1'='1", &item), S_FALSE);
}

TEST_F(SqlitePropertiesTest, InetSyncRowsInsertUpdateByKeyAndIgnoreDeletedItems) {
  CInetSyncItem item;
  item.SetServer(SysAllocString(u"sync.example.org/vbq.php"));
  item.SetFileUID(SysAllocString(u"{F1}"));
  item.SetFileName(SysAllocString(u"Work"));
  item.SetFileDescription(SysAllocString(u""));
  item.SetLastSentTS(0x100000001LL);
  item.SetLastRecvTS(-2);
  item.SetLastSyncDate(45000.75, COleDateTime::valid);
  item.SetLastDirection(INETSYNC_RECEIVE_ONLY);
  item.SetLastConflRes(1);
  ASSERT_EQ(store.SaveInetSyncItem(&item), S_OK);

  // The clone carries over the fields not set again below, such as the received stamp -2 and the
  // direction, so the update must bring them back unchanged.
  std::unique_ptr<CInetSyncItem> copy(static_cast<CInetSyncItem*>(item.Clone()));
  copy->SetServer(SysAllocString(u"SYNC.example.org/VBQ.php"));  // the same row, by case
  copy->SetFileName(SysAllocString(u"Work 2"));
  copy->SetLastSentTS(99);
  ASSERT_EQ(store.SaveInetSyncItem(copy.get()), S_OK);

  CInetSyncItem other;
  other.SetServer(SysAllocString(u"other.example.org/x"));
  other.SetFileUID(SysAllocString(u"{F1}"));
  // Same file UID but another server: a row is found by both parts together, so this inserts a
  // second one.
  ASSERT_EQ(store.SaveInetSyncItem(&other), S_OK);
  CInetSyncItem gone;
  gone.SetServer(SysAllocString(u"deleted"));
  gone.SetFileUID(SysAllocString(u"{F9}"));
  gone.SetDeleted(TRUE);
  // An item marked deleted is accepted with S_OK but gets no row, which is why the list below
  // holds two items and not three.
  ASSERT_EQ(store.SaveInetSyncItem(&gone), S_OK);

  CInetSyncItems items;
  items.Add(new CInetSyncItem());  // emptied first
  ASSERT_EQ(store.GetInetSyncList(&items), S_OK);
  ASSERT_EQ(items.GetCount(), 2);
  CInetSyncItem* loaded = items.FindItem(u"sync.EXAMPLE.org/vbq.php", u"{f1}");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(TakeText(loaded->GetServer()), u"sync.example.org/vbq.php");  // the key as first written
  EXPECT_EQ(TakeText(loaded->GetFileName()), u"Work 2");
  EXPECT_EQ(TakeText(loaded->GetFileDescription()), u"");
  EXPECT_EQ(loaded->GetLastSentTS(), 99);
  EXPECT_EQ(loaded->GetLastRecvTS(), -2);
  EXPECT_EQ(loaded->GetLastSyncDate().m_dt, 45000.75);
  EXPECT_EQ(loaded->GetLastDirection(), INETSYNC_RECEIVE_ONLY);
  EXPECT_EQ(loaded->GetLastConflRes(), 1);
  EXPECT_NE(items.FindItem(u"other.example.org/x", u"{F1}"), nullptr);
  EXPECT_EQ(items.FindItem(u"other.example.org/x", u"{F2}"), nullptr);
  EXPECT_EQ(items.FindItem(u"deleted", u"{F9}"), nullptr);
}

// The first part checks the defaults, the second gives each field a value unlike its default, so
// that a field forgotten by Clone would show up as 0 or empty.
TEST(InetSyncItemTest, ANewItemIsEmptyAndCopiesCarryEveryField) {
  CInetSyncItem item;
  EXPECT_EQ(TakeText(item.GetServer()), u"");
  EXPECT_EQ(item.GetLastSentTS(), 0);
  EXPECT_EQ(item.GetLastSyncDate().m_dt, 0.0);
  EXPECT_EQ(item.GetLastSyncDate().GetStatus(), COleDateTime::valid);
  EXPECT_TRUE(item.IsNew());
  EXPECT_EQ(item.GetByteSize(), 0u);
  BYTE buffer[4] = {};
  // The byte form is empty: the size is 0, and both calls return the position they were given
  // without moving on.
  EXPECT_EQ(item.ToByteArray(buffer), buffer);
  EXPECT_EQ(item.FromByteArray(buffer, buffer + 4), buffer);

  item.SetID(5);
  item.SetDeleted(TRUE);
  item.SetServer(SysAllocString(u"s"));
  item.SetFileUID(SysAllocString(u"u"));
  item.SetFileName(SysAllocString(u"n"));
  item.SetFileDescription(SysAllocString(u"d"));
  item.SetLastSentTS(1);
  item.SetLastRecvTS(2);
  item.SetLastSyncDate(3.5, COleDateTime::valid);
  item.SetLastDirection(2);
  item.SetLastConflRes(1);
  std::unique_ptr<CInetSyncItem> copy(static_cast<CInetSyncItem*>(item.Clone()));
  EXPECT_EQ(copy->GetID(), 5);
  EXPECT_TRUE(copy->IsDeleted());
  EXPECT_EQ(TakeText(copy->GetServer()), u"s");
  EXPECT_EQ(TakeText(copy->GetFileUID()), u"u");
  EXPECT_EQ(TakeText(copy->GetFileName()), u"n");
  EXPECT_EQ(TakeText(copy->GetFileDescription()), u"d");
  EXPECT_EQ(copy->GetLastSentTS(), 1);
  EXPECT_EQ(copy->GetLastRecvTS(), 2);
  EXPECT_EQ(copy->GetLastSyncDate().m_dt, 3.5);
  EXPECT_EQ(copy->GetLastDirection(), 2);
  EXPECT_EQ(copy->GetLastConflRes(), 1);

  // Reset clears the ID and the deleted flag along with the contents.
  copy->Reset();
  EXPECT_EQ(TakeText(copy->GetFileName()), u"");
  EXPECT_EQ(copy->GetLastConflRes(), 0);
  EXPECT_FALSE(copy->IsDeleted());
  EXPECT_EQ(copy->GetID(), 0);
}

TEST(InetSyncItemTest, SettingTheStoredTextItselfKeepsIt) {
  CInetSyncItem item;
  item.SetServer(SysAllocString(u"host"));
  // The getter hands out a copy, so giving it back to the setter, which frees the text it held,
  // does not touch memory already released.
  BSTR copy = item.GetServer();
  item.SetServer(copy);  // a copy: taken over and freed
  EXPECT_EQ(TakeText(item.GetServer()), u"host");
  item.SetServer(nullptr);
  EXPECT_EQ(TakeText(item.GetServer()), u"");
}

TEST(InetSyncItemsTest, FindItemNeedsBothPartsIgnoringCase) {
  CInetSyncItems items;
  EXPECT_EQ(items.FindItem(u"a", u"b"), nullptr);
  // Returns the very pointer the list holds, so the checks below can compare objects and not just
  // texts. The pointers are not used after RemoveAll.
  auto add = [&](const char16_t* server, const char16_t* file) {
    auto* item = new CInetSyncItem();
    item->SetServer(SysAllocString(server));
    item->SetFileUID(SysAllocString(file));
    items.Add(item);
    return item;
  };
  // Both items share the file UID, so only the server can tell them apart. The last lookup turns
  // this round: the server matches and the file does not.
  CInetSyncItem* first = add(u"Host/A", u"{X}");
  CInetSyncItem* second = add(u"host/b", u"{X}");
  EXPECT_EQ(items.FindItem(u"HOST/a", u"{x}"), first);
  EXPECT_EQ(items.FindItem(u"Host/B", u"{X}"), second);
  EXPECT_EQ(items.FindItem(u"Host/A", u"{Y}"), nullptr);
  items.RemoveAll();
  EXPECT_EQ(items.GetCount(), 0);
}

}  // namespace
