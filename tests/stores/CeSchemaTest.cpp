// The Windows CE database stores: new files, upgrades of older ones, and the
// counters and version stamp loaded after an open.
#include "tests/stores/CeStoreTest.h"

#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "stores/CeSchemaText.h"

#include <fstream>
#include <iterator>

namespace {

using vorbel::test::CeStoreTest;
using vorbel::test::TempDir;

void MakeOldFile(LPCTSTR path) {
  CeStoreTest::MakeOldVolume(path,
                             {u"insert into TodoItems (TodoItemID, DueDateTime, LeadTime) values (1, 40617.5, 2.25)",
                              u"insert into TodoItems (TodoItemID, DueDateTime) values (2, 40000)",
                              u"insert into TodoItems (TodoItemID, DueDateTime) values (3, 1.5)",
                              u"insert into TodoItems (TodoItemID) values (4)"});
}

using vorbel::test::ReadBytes;

TEST_P(CeStoreTest, ANewFileHasTheWholeSchemaAndStaysClosed) {
  ASSERT_EQ(m_store->CreateDatabase(Path(), u"", u""), S_OK);
  EXPECT_FALSE(m_store->IsOpen());
  ASSERT_EQ(m_store->Open(Path(), u"", u"", -1, TRUE), S_OK);
  EXPECT_EQ(Rows(u"select TableName from MSysTables"),
            (std::vector<std::string>{"'MSysTables'", "'VorbelSys'", "'Notes'", "'Places'", "'PlaceRelations'",
                                      "'TodoItems'", "'TodoItemPlaces'", "'DeletedItems'", "'Reminders'",
                                      "'TodoPredecessors'", "'Flags'", "'ColorCoding'", "'ViewIndexes'"}));
  AdoPtr<ADORecordset> todoItems;
  ASSERT_EQ(m_store->OpenReadOnlyRecordset(todoItems, m_store->Connection(), CeStatement(u"select * from TodoItems")), S_OK);
  AdoPtr<ADOFields> fields;
  todoItems->get_Fields(fields.Out());
  LONG count = 0;
  fields->get_Count(&count);
  EXPECT_EQ(count, 49);
  EXPECT_EQ(m_store->GetLegacyColumnCount(), 0);
  // The first open wrote the counters of the empty tables.
  EXPECT_EQ(Property(u"MAXTODOITEMID"), "0");
  EXPECT_EQ(m_store->GetNextID(CCeDataProvider::kTodoItemCounter), 1);
  EXPECT_EQ(m_store->GetCurrentVersion(), 0);
}

TEST_P(CeStoreTest, CreateRefusesAnExistingFileAndLeavesItAlone) {
  {
    std::ofstream out(HostFile(), std::ios::binary);
    out << "someone's data";
  }
  EXPECT_EQ(m_store->CreateDatabase(Path(), u"", u""), HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
  EXPECT_EQ(ErrorText(), "Error creating the database `" + platform::Utf16ToUtf8(m_path) + "`.");
  EXPECT_EQ(ReadBytes(HostFile()), "someone's data");
}

TEST_P(CeStoreTest, AnUpToDateFileIsNotChanged) {
  CreateAndOpen();
  m_store->Close();
  std::string before = ReadBytes(HostFile());
  ASSERT_EQ(m_store->Open(Path(), u"", u"", -1, TRUE), S_OK);
  m_store->Close();
  EXPECT_EQ(ReadBytes(HostFile()), before);
}

TEST_P(CeStoreTest, AnOldFileIsBroughtUpToDateOnceAndItsStartDatesAreFilledIn) {
  MakeOldFile(Path());
  ASSERT_EQ(m_store->Open(Path(), u"", u"", -1, TRUE), S_OK) << ErrorText();
  EXPECT_EQ(m_store->GetLegacyColumnCount(), 2);
  std::vector<std::string> tables = Rows(u"select TableName from MSysTables");
  for (const char* table : {"'DeletedItems'", "'Reminders'", "'TodoPredecessors'", "'Flags'", "'ColorCoding'",
                            "'ViewIndexes'"}) {
    EXPECT_NE(std::find(tables.begin(), tables.end(), table), tables.end()) << table;
  }
  // New columns come last, in the order of the upgrades; the legacy ones stay.
  EXPECT_EQ(Rows(u"select Modified1, Ver, VerHi, DependOper, FlagID, Starred, StarToggleDateTime from TodoItems "
                 u"where TodoItemID = 4"),
            std::vector<std::string>{"NULL|NULL|NULL|NULL|NULL|NULL|NULL"});
  EXPECT_EQ(Rows(u"select HideFromTodo, OpenHours, UID, Ver, VerHi, Latitude, Longitude, Radius from Places"),
            std::vector<std::string>{});
  EXPECT_EQ(Rows(u"select SequenceNo from Notes").size(), 0u);
  // Starred of an upgraded file is an INTEGER, not a Bit.
  ASSERT_EQ(Run(u"update TodoItems set Starred = 7 where TodoItemID = 4"), S_OK);
  EXPECT_EQ(Rows(u"select Starred from TodoItems where TodoItemID = 4"), std::vector<std::string>{"7"});
  // Start = due - lead time for due dates after 1900-01-01.
  EXPECT_EQ(Rows(u"select TodoItemID, StartDateTime from TodoItems order by TodoItemID"),
            (std::vector<std::string>{"1|date 40615.250000", "2|date 40000.000000", "3|NULL", "4|NULL"}));
  m_store->Close();
  std::string upgraded = ReadBytes(HostFile());
  ASSERT_EQ(m_store->Open(Path(), u"", u"", -1, TRUE), S_OK);
  m_store->Close();
  EXPECT_EQ(ReadBytes(HostFile()), upgraded);
}

TEST_P(CeStoreTest, UpgradesAddOnlyWhatIsMissing) {
  // Starred without StarToggleDateTime, Latitude without Longitude, a
  // DeletedItems table without the version columns.
  std::u16string todoItems = CeSchemaText::Statement(4);
  todoItems.replace(todoItems.find(u", StarToggleDateTime Datetime"), 29, u"");
  MakeVolume(Path(), {u"create table VorbelSys (PropName Varchar(50), PropValue Varchar(255))",
                      u"create table Notes (NoteID INTEGER, Note Long Varbinary, SequenceNo INTEGER)",
                      u"create table Places (PlaceID INTEGER, Caption Varchar(100), NoteID INTEGER, HideFromTodo Bit, "
                      u"HideFromItemProps Bit, OpenHours Varbinary(84), UID Varchar(38), Ver INTEGER, "
                      u"VerHi INTEGER, Latitude FLOAT)",
                      todoItems.c_str(),
                      u"create table DeletedItems (UID Varchar(38), ObjectType SmallInt, DeleteDate Datetime)"});
  ASSERT_EQ(m_store->Open(Path(), u"", u"", -1, TRUE), S_OK) << ErrorText();
  AdoPtr<ADORecordset> recordset;
  HRESULT hr = m_store->OpenReadOnlyRecordset(recordset, m_store->Connection(),
                                              CeStatement(u"select StarToggleDateTime from TodoItems"));
  EXPECT_EQ(hr, DB_E_ERRORSINCOMMAND);
  hr = m_store->OpenReadOnlyRecordset(recordset, m_store->Connection(), CeStatement(u"select Longitude from Places"));
  EXPECT_EQ(hr, DB_E_ERRORSINCOMMAND);
  EXPECT_EQ(Rows(u"select Ver, VerHi from DeletedItems").size(), 0u);
}

TEST_P(CeStoreTest, CountersComeFromTheirPropertiesOrFromTheTables) {
  CreateAndOpen();
  ASSERT_EQ(Run(u"insert into TodoItems (TodoItemID) values (17)"), S_OK);
  ASSERT_EQ(Run(u"insert into TodoItems (TodoItemID) values (3)"), S_OK);
  const struct {
    const char16_t* stored;  // null: no row
    LONG next;
    const char* written;
  } cases[] = {
      {u"41", 42, "41"}, {nullptr, 18, "17"}, {u"", 18, "17"}, {u"0", 18, "17"}, {u"abc", 18, "17"}, {u"-4", 18, "17"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run(u"delete from VorbelSys where PropName = 'MAXTODOITEMID'"), S_OK);
    if (c.stored != nullptr) ASSERT_EQ(m_store->SetSysProperty(u"MAXTODOITEMID", SysAllocString(c.stored)), S_OK);
    ASSERT_EQ(m_store->InitCounters(), S_OK);
    EXPECT_EQ(m_store->GetNextID(CCeDataProvider::kTodoItemCounter), c.next) << platform::Utf16ToUtf8(c.stored ? c.stored : u"(none)");
    EXPECT_EQ(Property(u"MAXTODOITEMID"), c.written);
  }
  // Colour codings count from their table on every open, whatever is stored.
  ASSERT_EQ(Run(u"insert into ColorCoding (ColorCodingID) values (9)"), S_OK);
  ASSERT_EQ(m_store->SetSysProperty(u"MAXCOLORCODINGID", SysAllocString(u"50")), S_OK);
  ASSERT_EQ(m_store->InitCounters(), S_OK);
  EXPECT_EQ(m_store->GetNextID(CCeDataProvider::kColorCodingCounter), 10);
  EXPECT_EQ(Property(u"MAXCOLORCODINGID"), "9");
  ASSERT_EQ(Run(u"delete from ColorCoding where ColorCodingID = 9"), S_OK);
  ASSERT_EQ(m_store->InitCounters(), S_OK);
  EXPECT_EQ(m_store->GetNextID(CCeDataProvider::kColorCodingCounter), 1);
}

TEST_P(CeStoreTest, WithoutAStoredStampTheNextOneIsAboveEveryVersionedRow) {
  CreateAndOpen();
  ASSERT_EQ(Run(u"insert into TodoItems (TodoItemID, Ver) values (1, 5)"), S_OK);
  ASSERT_EQ(Run(u"insert into TodoItems (TodoItemID, Ver) values (2, 9)"), S_OK);
  ASSERT_EQ(m_store->InitCounters(), S_OK);
  EXPECT_EQ(m_store->GetCurrentVersion(), 9);
  EXPECT_EQ(Property(u"NEXTVER"), "<missing>");  // only the next stamp taken writes it
  // A newer context, a tombstone with a high word, a low word with its top bit set.
  ASSERT_EQ(Run(u"insert into Places (PlaceID, Ver) values (1, 12)"), S_OK);
  ASSERT_EQ(m_store->InitCounters(), S_OK);
  EXPECT_EQ(m_store->GetCurrentVersion(), 12);
  ASSERT_EQ(Run(u"insert into ViewIndexes (ViewID, Ver) values (1, -2147483648)"), S_OK);
  ASSERT_EQ(m_store->InitCounters(), S_OK);
  EXPECT_EQ(m_store->GetCurrentVersion(), 0x80000000LL);
  ASSERT_EQ(Run(u"insert into DeletedItems (UID, Ver, VerHi) values ('x', 3, 1)"), S_OK);
  ASSERT_EQ(m_store->InitCounters(), S_OK);
  EXPECT_EQ(m_store->GetCurrentVersion(), 0x100000003LL);
  LONGLONG next = 0;
  ASSERT_EQ(m_store->GetNextVersion(&next), S_OK);
  EXPECT_EQ(next, 0x100000004LL);
  ASSERT_EQ(m_store->InitCounters(), S_OK);
  EXPECT_EQ(m_store->GetCurrentVersion(), 0x100000004LL);
}

// Rows another program wrote above a stored counter raise it as the tree
// is loaded; reading the counters again must not take it back below them,
// or the next new task would take the ID of one of those rows.
TEST_P(CeStoreTest, ACounterTheLoadRaisedStaysAboveTheRowsAfterAReload) {
  CreateAndOpen();
  ASSERT_EQ(m_store->SetSysProperty(u"MAXTODOITEMID", SysAllocString(u"5")), S_OK);
  ASSERT_EQ(Run(u"insert into TodoItems (TodoItemID, ParentItemID, ItemIndex, Caption) values (30, 0, 1, 'theirs')"),
            S_OK);
  ASSERT_EQ(m_store->InitCounters(), S_OK);
  ASSERT_EQ(m_store->GetNextID(CCeDataProvider::kTodoItemCounter), 6);
  CTodoTree tree;
  ASSERT_EQ(m_store->GetTodoItemList(&tree), S_OK) << ErrorText();
  ASSERT_EQ(m_store->GetNextID(CCeDataProvider::kTodoItemCounter), 31);
  ASSERT_EQ(m_store->InitCounters(), S_OK);
  EXPECT_EQ(m_store->GetNextID(CCeDataProvider::kTodoItemCounter), 31);
  CTodoItem task;
  task.SetCaption(u"mine");
  ASSERT_EQ(m_store->SaveTodoItem(&task, FALSE), S_OK) << ErrorText();
  EXPECT_EQ(task.GetID(), 31);
  // Once the property holds it, a reload reads it as it is.
  ASSERT_EQ(m_store->InitCounters(), S_OK);
  EXPECT_EQ(m_store->GetNextID(CCeDataProvider::kTodoItemCounter), 32);
  EXPECT_EQ(Property(u"MAXTODOITEMID"), "31");
}

TEST_P(CeStoreTest, ACounterThatCannotBeHadFailsTheOpen) {
  MakeVolume(Path(), {u"create table VorbelSys (PropName Varchar(50), PropValue Varchar(255))",
                      u"create table TodoItems (TodoItemID INTEGER)"});
  // No Places table: its counter cannot be read, and an open must not hand
  // out place IDs from 0.
  ASSERT_EQ(m_store->OpenWithoutCheck(Path(), u"", u"", -1, FALSE), S_OK);
  EXPECT_EQ(m_store->InitCounters(), DB_E_NOTABLE);
}

}  // namespace
