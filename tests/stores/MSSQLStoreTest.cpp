// The SQL Server Compact store on real .vbdx files: its buffer layouts, its
// statement runners, passwords, its lifecycle and the rules in which it
// differs from the other stores. What every store shares is in
// StoreConformanceTest.cpp.
#include "model/FlagItems.h"
#include "model/NoteItem.h"
#include "model/PlaceItem.h"
#include "model/PlaceItems.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "platform/base/Bstr.h"
#include "platform/base/Utf.h"
#include "platform/data/SqlCeFile.h"
#include "platform/system/File.h"
#include "platform/system/Path.h"
#include "storage/TextFile.h"
#include "stores/MSSQLDataProvider.h"
#include "stores/MSSQLRows.h"
#include "stores/SyncMSSQLDataProvider.h"
#include "tests/storage/LogCapture.h"
#include "tests/storage/SqliteTestFile.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using vorbel::test::TempDir;

std::string Utf8(const CBstr& text) { return platform::Utf16ToUtf8(text.Text()); }

// SetUp makes a store object and a path but no file, so a test can start from a missing file, an
// existing one or one with a password. Most tests begin with CreateAndOpen, then change rows
// through the store and check them with Scalar, which reads the file by SQL instead of through the
// model classes.
class MSSQLStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_path = platform::PlatformPath(TempDir() / "Work.vbdx");
    m_store = std::make_unique<CMSSQLDataProvider>();
  }
  // CreateDatabase leaves the store closed, so an Open has to follow, with the same password. The
  // assertions return from this helper only, not from the test that calls it.
  void CreateAndOpen(LPCTSTR password = u"") {
    ASSERT_EQ(m_store->CreateDatabase(m_path.c_str(), u"", password), S_OK) << Utf8(m_store->GetLastErrorText());
    ASSERT_EQ(m_store->Open(m_path.c_str(), u"", password, -1, TRUE), S_OK) << Utf8(m_store->GetLastErrorText());
  }
  HRESULT Run(const char16_t* statement) { return m_store->ExecuteNonQuery(statement); }
  // Gives the first value as text, so that numbers and strings can be compared alike. A NULL and a
  // missing row both come out as "<null>"; a type not handled here comes out as an empty text. The
  // string is copied before VariantClear frees it.
  std::u16string Scalar(const char16_t* statement) {
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(m_store->ExecuteScalar(statement, &value), S_OK) << Utf8(m_store->GetLastErrorText());
    std::u16string text;
    if (value.vt == VT_BSTR) text = value.bstrVal;
    if (value.vt == VT_I4) text = platform::Utf8ToUtf16(std::to_string(value.lVal));
    if (value.vt == VT_I8) text = platform::Utf8ToUtf16(std::to_string(value.llVal));
    if (value.vt == VT_NULL || value.vt == VT_EMPTY) text = u"<null>";
    VariantClear(&value);
    return text;
  }

  // Declared ahead of the store, so it is in force before the store is made and is undone only
  // after the store is destroyed.
  platform::data::ScopedPasswordCost m_cost{10};
  std::u16string m_path;
  std::unique_ptr<CMSSQLDataProvider> m_store;
};

// Checks the offsets by hand-worked numbers, since the code that fills and reads the buffers
// depends on them. The row slots and the parameter slots differ in the order of their first two
// fields.
TEST(MSSQLBindingsTest, RowAndParameterSlotsFollowTheLayouts) {
  // Row slot: length, status, value; texts take (size + 1) x 2; long columns a pointer; 8-byte slots.
  DBCOLUMNINFO columns[3] = {};
  columns[0].wType = DBTYPE_I4;
  columns[0].ulColumnSize = 4;
  columns[1].wType = DBTYPE_WSTR;
  columns[1].ulColumnSize = 5;
  columns[2].wType = DBTYPE_WSTR;
  columns[2].dwFlags = DBCOLUMNFLAGS_ISLONG;
  DBBINDING* bindings = nullptr;
  DBOBJECT* object = nullptr;
  DBLENGTH size = 0;
  // The first slot starts at 0 and its 4-byte value ends at 12, rounded up to 16. The text of 5
  // characters takes (5 + 1) x 2 = 12 bytes from 24 to 36, so the third slot starts at 40. Its
  // value is an 8-byte pointer at 48, which makes 56 in all.
  ASSERT_EQ(CMSSQLDataProvider::CreateBindings(3, columns, &bindings, &object, &size), S_OK);
  EXPECT_EQ(bindings[0].obLength, 0u);
  EXPECT_EQ(bindings[0].obStatus, 4u);
  EXPECT_EQ(bindings[0].obValue, 8u);
  EXPECT_EQ(bindings[1].obLength, 16u);
  EXPECT_EQ(bindings[1].cbMaxLen, 12u);
  EXPECT_EQ(bindings[2].obLength, 40u);
  // A long column is not copied into the row buffer; it is bound as an interface pointer whose
  // storage object is opened for reading.
  EXPECT_EQ(bindings[2].wType, DBTYPE_IUNKNOWN);
  EXPECT_EQ(bindings[2].pObject->dwFlags, STGM_READ);
  EXPECT_EQ(size, 56u);
  // The arrays come from the COM allocator and belong to the caller. They are freed here because
  // the next call overwrites the same pointers.
  CoTaskMemFree(bindings);
  CoTaskMemFree(object);

  // Parameter slot: status, length, value; texts and short bytes sized by the list in turn.
  DBPARAMINFO params[3] = {};
  params[0].wType = DBTYPE_WSTR;
  params[0].ulParamSize = 255;
  params[1].wType = DBTYPE_BYTES;
  params[1].ulParamSize = 1000;
  params[2].wType = DBTYPE_I8;
  params[2].ulParamSize = 8;
  // Two sizes for three parameters: only the text and the bytes take one, in order, and the 8-byte
  // integer uses its own size. The sizes replace the declared 255 and 1000.
  CMSSQLDataProvider::SizeList sizes = {10, 84};
  // The text value runs from 8 to 18, rounded up to 24. The bytes start at 24 + 8 = 32 and end at
  // 116, rounded up to 120. The integer's value lies at 128, so the buffer takes 136 bytes.
  ASSERT_EQ(CMSSQLDataProvider::CreateParamBindings(3, params, &bindings, &sizes, &object, &size), S_OK);
  EXPECT_EQ(bindings[0].obStatus, 0u);
  EXPECT_EQ(bindings[0].obLength, 4u);
  EXPECT_EQ(bindings[0].cbMaxLen, 10u);
  EXPECT_EQ(bindings[1].obStatus, 24u);
  EXPECT_EQ(bindings[1].cbMaxLen, 84u);
  EXPECT_EQ(bindings[2].obStatus, 120u);
  EXPECT_EQ(bindings[2].eParamIO, DBPARAMIO_INPUT);
  EXPECT_EQ(size, 136u);
  CoTaskMemFree(bindings);
  CoTaskMemFree(object);
}

TEST(MSSQLBindingsTest, EscapeQuotesDoublesEveryQuote) {
  char16_t buffer[16] = {};
  // The result counts the terminating zero: O''Br has 5 characters, which gives 6. A limit of 0
  // takes the whole text.
  EXPECT_EQ(EscapeQuotes(u"O'Br", buffer, 0), 6);
  EXPECT_EQ(std::u16string(buffer), u"O''Br");
  // A limit of 2 takes only the two quotes and drops "xyz"; doubled they are 4 characters, 5 with
  // the terminating zero.
  EXPECT_EQ(EscapeQuotes(u"''xyz", buffer, 2), 5);
  EXPECT_EQ(std::u16string(buffer), u"''''");
}

TEST_F(MSSQLStoreTest, ANewFileHasTheSchemaAndStartsAtVersionOne) {
  CreateAndOpen();
  EXPECT_TRUE(m_store->IsOpen());
  // The current version is the last stamp handed out, one below the next. In a new file none has
  // been handed out, so it is 0 and the first stamp is 1.
  EXPECT_EQ(m_store->GetCurrentVersion(), 0);
  LONGLONG version = 0;
  ASSERT_EQ(m_store->GetNextVersion(&version), S_OK);
  EXPECT_EQ(version, 1);
  EXPECT_EQ(std::u16string(m_store->GetProviderName()), u"mssql");
  for (const char16_t* table : {u"select count(1) from VorbelSys", u"select count(1) from Notes",
                                u"select count(1) from InetSync", u"select count(1) from ViewIndexes"}) {
    EXPECT_EQ(Scalar(table), table == std::u16string(u"select count(1) from VorbelSys") ? u"1" : u"0") << platform::Utf16ToUtf8(table);
  }
  // Not a SQLite file to the engine choice: it starts with its own header.
  std::ifstream file(platform::HostPath(m_path), std::ios::binary);
  char head[16] = {};
  file.read(head, sizeof(head));
  EXPECT_NE(std::string(head, 13), "SQLite format");
  EXPECT_TRUE(m_store->IsValidFile(m_path.c_str()));
}

TEST_F(MSSQLStoreTest, CreateReplacesAFileAndLeavesTheStoreClosed) {
  // An ofstream creates no directories, so the folder has to exist before the old file can be
  // written.
  std::filesystem::create_directories(TempDir());
  std::ofstream(platform::HostPath(m_path)) << "old contents";
  ASSERT_EQ(m_store->CreateDatabase(m_path.c_str(), u"", u""), S_OK) << Utf8(m_store->GetLastErrorText());
  EXPECT_FALSE(m_store->IsOpen());
  ASSERT_EQ(m_store->Open(m_path.c_str(), u"", u"", -1, TRUE), S_OK);
  EXPECT_EQ(m_store->Reopen(FALSE), S_OK);
  m_store->Close();
  // Reopen does not open a store that was closed. It answers S_FALSE, which SUCCEEDED accepts, so
  // the IsOpen check below is what shows the state.
  EXPECT_EQ(m_store->Reopen(FALSE), S_FALSE);
  EXPECT_FALSE(m_store->IsOpen());
}

TEST_F(MSSQLStoreTest, APasswordEncryptsTheFileAndAWrongOneIsRefused) {
  // Capturing starts before the file is created, so the lines written while creating and opening
  // with the password are searched too.
  vorbel::test::LogCapture log;
  CreateAndOpen(u"s3cret pass");
  auto task = std::make_unique<CTodoItem>();
  task->SetCaption(u"Visible only with the password");
  ASSERT_EQ(m_store->SaveTodoItem(task.get(), FALSE), S_OK);
  // Closed before the raw bytes are read, so that the search covers the file as the store leaves
  // it.
  m_store->Close();

  // Neither the caption nor the password is anywhere in the file or the log.
  std::ifstream file(platform::HostPath(m_path), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::u16string caption = u"Visible only";
  // The caption is searched for in its two-byte form: 12 characters give 24 bytes. A search for
  // the narrow text would pass even on a file that was not encrypted.
  std::string wide(reinterpret_cast<const char*>(caption.data()), caption.size() * 2);
  EXPECT_EQ(bytes.find(wide), std::string::npos);
  EXPECT_EQ(bytes.find("s3cret"), std::string::npos);
  for (const std::u16string& line : log.Lines()) EXPECT_EQ(line.find(u"s3cret"), std::u16string::npos);

  CMSSQLDataProvider other;
  // A second store object is used, so nothing remembered by the first can help. The same object is
  // opened with the right password further down, which shows that a failed open leaves it usable.
  EXPECT_TRUE(FAILED(other.Open(m_path.c_str(), u"", u"wrong", -1, TRUE)));
  EXPECT_FALSE(other.IsOpen());
  std::string message = Utf8(other.GetLastErrorText());
  EXPECT_NE(message.find("Error connecting to the database"), std::string::npos) << message;
  // Leaving the password out is refused just like a wrong one.
  EXPECT_TRUE(FAILED(other.Open(m_path.c_str(), u"", u"", -1, TRUE)));

  ASSERT_EQ(other.Open(m_path.c_str(), u"", u"s3cret pass", -1, TRUE), S_OK);
  CTodoItem read;
  ASSERT_EQ(other.GetTodoItem(task->GetID(), &read, FALSE, FALSE, FALSE, FALSE), S_OK);
  EXPECT_EQ(std::u16string(read.GetCaption().GetString()), u"Visible only with the password");

  // The compacted copy keeps the password.
  std::u16string copy = platform::PlatformPath(TempDir() / "Copy.vbdx");
  // Both text arguments are empty, yet the copy opens only with the password of the open source
  // file.
  ASSERT_EQ(other.CopyDatabase(copy.c_str(), u"", u""), S_OK) << Utf8(other.GetLastErrorText());
  CMSSQLDataProvider copied;
  EXPECT_TRUE(FAILED(copied.Open(copy.c_str(), u"", u"", -1, TRUE)));
  EXPECT_EQ(copied.Open(copy.c_str(), u"", u"s3cret pass", -1, TRUE), S_OK);
}

TEST_F(MSSQLStoreTest, StatementRunnersReportTheirCases) {
  CreateAndOpen();
  // No row: an empty value and success; identity with no insert behind it fails.
  VARIANT value;
  VariantInit(&value);
  // No row leaves the value VT_EMPTY. The Max below differs: an aggregate over an empty table
  // still returns one row, holding NULL.
  EXPECT_EQ(m_store->ExecuteScalar(u"select TodoItemID from TodoItems", &value), S_OK);
  EXPECT_EQ(value.vt, VT_EMPTY);
  LONG id = -1;
  EXPECT_TRUE(FAILED(m_store->GetIdentity(&id)));
  EXPECT_EQ(Scalar(u"select cast(Max(Ver) as bigint) from TodoItems"), u"<null>");

  // A failing statement keeps its own result and names the provider's text.
  HRESULT hr = Run(u"delete from NoSuchTable");
  EXPECT_TRUE(FAILED(hr));
  EXPECT_NE(hr, E_OUTOFMEMORY);
  EXPECT_FALSE(Utf8(m_store->GetLastErrorText()).empty());

  // Without a list, no row is S_FALSE; a stored record without an update statement is left alone.
  CNoteItem note;
  EXPECT_EQ(m_store->GetNote(77, &note), S_FALSE);
  note.SetNote(u"x");
  ASSERT_EQ(m_store->SaveNote(&note), S_OK);
  LONG noteID = note.GetID();
  EXPECT_GT(noteID, 0);
  // The note has a positive ID by now, so it counts as stored. The insert statement given here
  // must not run for it, since a second row would bring a new ID.
  EXPECT_EQ(m_store->SaveDataItem(nullptr, u"insert into Notes (Note) values (?)", nullptr, &note,
                                  &MSSQLRows::WriteNote, u"%x", 0, true, nullptr),
            S_FALSE);
  EXPECT_EQ(note.GetID(), noteID);
  // A failed insert leaves the ID as it was.
  CNoteItem failed;
  // An unusual ID, so that a reset to some default would show as well as a new ID.
  failed.SetID(-5);
  EXPECT_TRUE(FAILED(m_store->SaveDataItem(nullptr, u"insert into Nowhere (Note) values (?)", nullptr, &failed,
                                           &MSSQLRows::WriteNote, u"Error %x", 0, true, nullptr)));
  EXPECT_EQ(failed.GetID(), -5);
}

TEST_F(MSSQLStoreTest, LongNotesAndDatesAtTheEdge) {
  CreateAndOpen();
  // One below, at and one above 512, then a text several times that long, then an empty one: the
  // lengths at which reading a text in pieces would drop or repeat characters.
  for (size_t length : {511u, 512u, 513u, 3000u, 0u}) {
    std::u16string text(length, u'n');
    // Every seventh character is varied (a, h, o, v, c and so on). In a text of nothing but "n" a
    // swapped or repeated piece would go unnoticed.
    for (size_t i = 0; i < length; i += 7) text[i] = static_cast<char16_t>(u'a' + i % 26);
    CNoteItem note;
    note.SetNote(text.c_str());
    ASSERT_EQ(m_store->SaveNote(&note), S_OK);
    CNoteItem read;
    ASSERT_EQ(m_store->GetNote(note.GetID(), &read), S_OK);
    EXPECT_EQ(std::u16string(read.GetNote().GetString()), text) << length;
  }
  EXPECT_EQ(Scalar(u"select count(1) from Notes where Note IS NULL"), u"0");  // an empty note is no NULL

  // A date parameter: 100.0 is a value; 99.9 and an invalid date are NULL.
  DBBINDING binding = {};
  // The parameter layout again: status at 0, length at 4, value at 8. The checks below read the
  // buffer at these offsets.
  binding.obStatus = 0;
  binding.obLength = 4;
  binding.obValue = 8;
  binding.wType = DBTYPE_DBTIMESTAMP;
  BYTE buffer[32] = {};
  // Day 100 counted from 30 December 1899 is 9 April 1900, hence the year 1900 below. It is the
  // lowest date tested that is stored as a value.
  CMSSQLDataProvider::SetDateParam(buffer, &binding, 0, COleDateTime(100.0));
  EXPECT_EQ(*reinterpret_cast<DWORD*>(buffer), DBSTATUS_S_OK);
  EXPECT_EQ(reinterpret_cast<DBTIMESTAMP*>(buffer + 8)->year, 1900);
  CMSSQLDataProvider::SetDateParam(buffer, &binding, 0, COleDateTime(99.9));
  EXPECT_EQ(*reinterpret_cast<DWORD*>(buffer), DBSTATUS_S_ISNULL);
  // The day number is well above the limit, so it is the invalid status alone that makes this one
  // NULL.
  COleDateTime invalid(40000.0);
  invalid.SetStatus(COleDateTime::invalid);
  CMSSQLDataProvider::SetDateParam(buffer, &binding, 0, invalid);
  EXPECT_EQ(*reinterpret_cast<DWORD*>(buffer), DBSTATUS_S_ISNULL);
}

TEST_F(MSSQLStoreTest, CountersComeFromEveryVersionedTable) {
  CreateAndOpen();
  ASSERT_EQ(Run(u"insert into TodoItems (Caption, Ver) values ('a', 41)"), S_OK);
  ASSERT_EQ(Run(u"insert into Places (Caption, Ver) values ('p', 50)"), S_OK);
  ASSERT_EQ(Run(u"delete from VorbelSys where PropName = 'NEXTVER'"), S_OK);
  ASSERT_EQ(m_store->Reopen(FALSE), S_OK);
  EXPECT_EQ(m_store->GetCurrentVersion(), 50);

  ASSERT_EQ(m_store->SetSysProperty(u"NEXTVER", SysAllocString(u"7")), S_OK);
  ASSERT_EQ(m_store->Reopen(FALSE), S_OK);
  // A stored counter takes precedence over the rows: it names the next stamp, 7, so the current
  // version is 6 although a row carries 50.
  EXPECT_EQ(m_store->GetCurrentVersion(), 6);

  BSTR value = nullptr;
  // A missing property gives S_FALSE and still an empty string, not a null pointer; the caller
  // frees it as it would a found one.
  EXPECT_EQ(m_store->GetSysProperty(u"NOSUCH", &value), S_FALSE);
  EXPECT_EQ(std::u16string(value), u"");
  SysFreeString(value);
  // A quote in the name and one in the value: both have to reach the file unchanged, and the name
  // has to be found again.
  ASSERT_EQ(m_store->SetSysProperty(u"it's", SysAllocString(u"O'Brien")), S_OK);
  value = nullptr;
  EXPECT_EQ(m_store->GetSysProperty(u"it's", &value), S_OK);
  EXPECT_EQ(std::u16string(value), u"O'Brien");
  SysFreeString(value);
}

TEST_F(MSSQLStoreTest, ARollbackUndoesAFailedImport) {
  CreateAndOpen();
  // The engine refuses the second task of the import.
  vorbel::test::RawDb raw(platform::HostPath(m_path), platform::data::ContainerVfsName(platform::data::SqlCeFileFormat()));
  // The trigger refuses one caption only, so the first save succeeds and the second fails inside
  // the engine. It is created before the transaction begins, because SQLite lets one connection
  // write at a time.
  raw.Exec("create trigger refuse before insert on TodoItems when new.Caption = 'Refused' "
           "begin select raise(abort, 'refused'); end");
  ASSERT_EQ(m_store->BeginTransaction(), S_OK);
  auto task = std::make_unique<CTodoItem>();
  task->SetCaption(u"Imported");
  ASSERT_EQ(m_store->SaveTodoItem(task.get(), FALSE), S_OK);
  auto refused = std::make_unique<CTodoItem>();
  refused->SetCaption(u"Refused");
  EXPECT_TRUE(FAILED(m_store->SaveTodoItem(refused.get(), FALSE)));
  EXPECT_NE(Utf8(m_store->GetLastErrorText()), "");
  EXPECT_EQ(m_store->RollbackTransaction(), S_OK);
  // The first task was saved without an error and must still be gone, since it belonged to the
  // same transaction.
  EXPECT_EQ(Scalar(u"select count(1) from TodoItems"), u"0");
  // Dropped only after the rollback, when the store no longer holds the file for writing.
  raw.Exec("drop trigger refuse");
  // Nothing to undo outside a transaction.
  EXPECT_EQ(m_store->RollbackTransaction(), S_FALSE);
  ASSERT_EQ(m_store->BeginTransaction(), S_OK);
  // The object still carries the ID of the row that was rolled back. Setting it to -1 makes it a
  // new task again.
  task->SetID(-1);
  ASSERT_EQ(m_store->SaveTodoItem(task.get(), FALSE), S_OK);
  ASSERT_EQ(m_store->CommitTransaction(), S_OK);
  EXPECT_EQ(Scalar(u"select count(1) from TodoItems"), u"1");
}

TEST_F(MSSQLStoreTest, TopLevelLookupsAndShortBitmaps) {
  CreateAndOpen();
  auto top = std::make_unique<CTodoItem>();
  top->SetCaption(u"Top");
  top->SetItemIndex(4);
  ASSERT_EQ(m_store->SaveTodoItem(top.get(), FALSE), S_OK);
  auto other = std::make_unique<CTodoItem>();
  other->SetCaption(u"O'Brien");
  other->SetItemIndex(2);
  ASSERT_EQ(m_store->SaveTodoItem(other.get(), FALSE), S_OK);

  // Top-level items are stored without a parent and still counted.
  EXPECT_EQ(Scalar(u"select count(1) from TodoItems where ParentItemID IS NULL"), u"2");
  LONG index = 0;
  // The caller asks for parent 0 while the rows hold NULL, so the store has to translate the top
  // level in its lookups. The answer is the highest index, 4, not the index of the last task
  // saved.
  ASSERT_EQ(m_store->GetMaxItemIndex(0, &index), S_OK);
  EXPECT_EQ(index, 4);
  // The caption must match: the parent test does not stand on its own.
  CTodoItem found;
  EXPECT_EQ(m_store->FindTodoItemByCaption(u"Nothing like it", 0, &found, FALSE), S_FALSE);
  // The caption holds a quote and is matched at the top level, so this covers the quoting and the
  // NULL parent together.
  ASSERT_EQ(m_store->FindTodoItemByCaption(u"O'Brien", 0, &found, TRUE), S_OK);
  EXPECT_EQ(found.GetID(), other->GetID());

  // An open-hours value shorter than its 84 bytes gives no bitmap.
  ASSERT_EQ(m_store->ExecuteNonQuery(u"insert into Places (Caption, Ver) values ('Short', 1)"), S_OK);
  ComPtr<ICommandText> command;
  ComPtr<ICommandWithParameters> parameters;
  ComPtr<ICommandPrepare> prepare;
  CPlaceItem place;
  place.SetCaption(u"Short");
  BYTE hours[OPEN_HOURS_BYTES] = {1, 2, 3};
  place.SetOpenHours(hours);
  // The sizes go in turn to the caption, the open hours and the UID, the parameters of variable
  // size in the statement below.
  CMSSQLDataProvider::SizeList sizes = {14, 10, 2};  // 10 of the 84 bytes reach the file
  // Saved through SaveDataItem so that the test can pass its own sizes and get a cut-off value
  // into the file.
  ASSERT_EQ(m_store->SaveDataItem(nullptr,
                                  u"insert into Places (Caption, NoteID, HideFromTodo, HideFromItemProps, OpenHours, UID, "
                                  u"Ver, Latitude, Longitude, Radius) values (?,?,?,?,?,?,?,?,?,?)",
                                  nullptr, &place, &MSSQLRows::WritePlace, u"%x", 0, true, &sizes),
            S_OK);
  CPlaceItems places;
  ASSERT_EQ(m_store->GetPlaceList(&places), S_OK);
  bool seen = false;
  for (int i = 0; i < places.GetCount(); ++i) {
    // Another place is called "Short" as well, so the right one is found by its ID.
    if (places.GetAt(i)->GetID() != place.GetID()) continue;
    seen = true;
    EXPECT_FALSE(places.GetAt(i)->HasOpenHours());
  }
  // Without this the test would also pass if the list did not hold the place at all.
  EXPECT_TRUE(seen);
}

TEST_F(MSSQLStoreTest, OrphansAreLeftOutAndTheirRemindersDeleted) {
  CreateAndOpen();
  ASSERT_EQ(Run(u"insert into TodoItems (Caption, ParentItemID, Ver) values ('root', NULL, 1)"), S_OK);
  // Parent 999 does not exist. The task is left out of the tree but its row is kept, while the
  // reminder of the missing task 555 is deleted by the same load.
  ASSERT_EQ(Run(u"insert into TodoItems (Caption, ParentItemID, Ver) values ('orphan', 999, 2)"), S_OK);
  ASSERT_EQ(Run(u"insert into Reminders (TodoItemID, Reminder) values (555, 40000.0)"), S_OK);
  CTodoTree tree;
  ASSERT_EQ(m_store->GetTodoItemList(&tree), S_OK);
  EXPECT_EQ(tree.GetCount(), 1);
  EXPECT_EQ(Scalar(u"select count(1) from TodoItems"), u"2");  // the orphan's row stays
  EXPECT_EQ(Scalar(u"select count(1) from Reminders"), u"0");
}

TEST_F(MSSQLStoreTest, RestoreWithoutABackupKeepsTheData) {
  CreateAndOpen();
  auto task = std::make_unique<CTodoItem>();
  task->SetCaption(u"Keep me");
  ASSERT_EQ(m_store->SaveTodoItem(task.get(), FALSE), S_OK);
  // Restoring fails because there is no backup yet. The failure must leave the store open on its
  // old data, not closed or on an empty file.
  EXPECT_TRUE(FAILED(m_store->Restore()));
  ASSERT_TRUE(m_store->IsOpen());
  CTodoItem read;
  EXPECT_EQ(m_store->GetTodoItem(task->GetID(), &read, FALSE, FALSE, FALSE, FALSE), S_OK);
  // Backup of a closed store leaves it open; a second one overwrites the first.
  m_store->Close();
  ASSERT_EQ(m_store->Backup(), S_OK);
  EXPECT_TRUE(m_store->IsOpen());
  ASSERT_EQ(m_store->Backup(), S_OK);
}

TEST_F(MSSQLStoreTest, PurgeGoesByTheDayAlone) {
  CreateAndOpen();
  ASSERT_EQ(m_store->SaveDeletedItem(SysAllocString(u"old"), 1, 40616.9993, 1), S_OK);       // 2011-03-14 23:59
  ASSERT_EQ(m_store->SaveDeletedItem(SysAllocString(u"midnight"), 1, 40617.0, 2), S_OK);     // 2011-03-15 00:00
  ASSERT_EQ(m_store->SaveDeletedItem(SysAllocString(u"new"), 1, 40617.0007, 3), S_OK);       // 2011-03-15 00:01
  ASSERT_EQ(Run(u"insert into DeletedItems (UID, ObjectType) values ('undated', 1)"), S_OK);
  // The time of day is dropped from the limit, which makes it 40617.0. A plain comparison with
  // 40617.75 would delete "midnight" and "new" as well.
  ASSERT_EQ(m_store->PurgeDeletedItems(40617.75), S_OK);  // 2011-03-15 18:00
  EXPECT_EQ(Scalar(u"select count(1) from DeletedItems where UID = 'old'"), u"0");
  // The day's first moment is the day's: its tombstone stays.
  EXPECT_EQ(Scalar(u"select count(1) from DeletedItems where UID = 'midnight'"), u"1");
  EXPECT_EQ(Scalar(u"select count(1) from DeletedItems where UID = 'new'"), u"1");
  EXPECT_EQ(Scalar(u"select count(1) from DeletedItems where UID = 'undated'"), u"1");
}

TEST_F(MSSQLStoreTest, TheSyncMemberWritesOnlyNewerRowsAndAnswersTheUpdater) {
  CreateAndOpen();
  // The member works on the store's own connection, so it sees the store's rows without opening
  // the file again.
  CSyncMSSQLDataProvider member(static_cast<IDBCreateCommand*>(m_store->GetConnection()), TRUE);
  // Stamps come from the store's counter, so that the two do not hand out the same one; the last
  // check of this test reads it there.
  member.SetVersionSource(m_store.get());
  ASSERT_EQ(Run(u"insert into TodoItems (Caption, UID, Ver, ParentItemID) values ('old', '{A}', 3, NULL)"), S_OK);
  // The tasks get IDs 1 and 2 in a new file, so this one is a child of the first. The checks below
  // rely on those IDs.
  ASSERT_EQ(Run(u"insert into TodoItems (Caption, UID, Ver, ParentItemID) values ('new, one', '{B}', 9, 1)"), S_OK);
  ASSERT_EQ(Run(u"insert into Places (Caption, UID, Ver, OpenHours) values ('Desk', '{P}', 8, NULL)"), S_OK);
  LONG tasks = 0, places = 0, flags = -1;
  // Only rows with a version above 5 count: the task at 9 and the place at 8, not the task at 3.
  // Counts that are not wanted are passed as nullptr. The flags start at -1 to show that the 0 is
  // really written.
  ASSERT_EQ(member.GetModifiedCount(5, &tasks, &places, &flags, nullptr, nullptr), S_OK);
  EXPECT_EQ(tasks, 1);
  EXPECT_EQ(places, 1);
  EXPECT_EQ(flags, 0);
  // Task 1 has task 2 under it and so is not empty; task 2 has no children.
  EXPECT_EQ(member.IsTodoItemEmpty(1), 0);
  EXPECT_EQ(member.IsTodoItemEmpty(2), 1);

  std::filesystem::path host = TempDir() / "out.csv";
  {
    // The inner block ends the life of the text file before it is read back, so that all its text
    // has been written by then.
    CTextFile file(platform::PlatformPath(host).c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    file.SetUTF8(TRUE);
    LONGLONG max = 5;
    LONG missing = -1;
    ASSERT_EQ(member.GetModifiedTodoItems(&file, 5, &max, &missing), S_OK);
    // The maximum goes in as 5 and comes out as the highest version written, 9, from which a later
    // run could go on.
    EXPECT_EQ(max, 9);
    EXPECT_EQ(missing, 0);
    ASSERT_EQ(member.GetModifiedFlags(&file, 5, &max, &missing), S_OK);
  }
  std::ifstream in(host, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[TodoItems]"), std::string::npos);
  // The caption holds a comma, so it has to be quoted, or it would split into two columns.
  EXPECT_NE(text.find("\"new, one\""), std::string::npos);
  EXPECT_NE(text.find(",{A}\r\n"), std::string::npos);  // the parent's UID ends the row
  EXPECT_EQ(text.find(",old,"), std::string::npos);
  EXPECT_EQ(text.find("[Flags]"), std::string::npos);  // no row, no section

  // Moving the top level under a task takes one stamp for all of them.
  LONGLONG before = m_store->GetCurrentVersion();
  ASSERT_EQ(member.MoveChildTodoItems(0, 2), S_OK);
  // Parent 0 means the top level, where only task 1 stands, so one row moves under task 2.
  EXPECT_EQ(Scalar(u"select count(1) from TodoItems where ParentItemID = 2"), u"1");
  EXPECT_EQ(m_store->GetCurrentVersion(), before + 1);
}

TEST_F(MSSQLStoreTest, InsertedTasksGoInUnderNewIDsWhateverIDsTheyCarry) {
  CreateAndOpen();
  CTodoTree tree;
  auto* top = new CTodoItem();
  top->SetID(5);  // an ID of another file
  auto* child = new CTodoItem(top);
  // The IDs 5 and 6 mean nothing in this file. The insert has to treat both tasks as new and not
  // look for rows to update.
  child->SetID(6);
  child->SetParentItemID(5);
  top->AddChild(std::unique_ptr<CTodoItem>(child));
  tree.Add(top);
  ASSERT_EQ(m_store->BeginTransaction(), S_OK);
  ASSERT_EQ(m_store->InsertTodoItems(&tree), S_OK) << Utf8(m_store->GetLastErrorText());
  ASSERT_EQ(m_store->CommitTransaction(), S_OK);
  EXPECT_EQ(Scalar(u"select count(1) from TodoItems"), u"2");
  // Once the parent has its new ID the child must point to it. Had it kept 5, the load below would
  // find no parent for it and count one task instead of 2.
  EXPECT_EQ(child->GetParentItemID(), top->GetID());
  CTodoTree loaded;
  ASSERT_EQ(m_store->GetTodoItemList(&loaded), S_OK);
  EXPECT_EQ(loaded.GetItemCount(nullptr), 2);
}

// An explicit value for an identity column goes in only through the session
// that turned that table's switch on, and only while it is on; the store's
// own write-back of a record whose row went (an undo putting a context
// back) turns the switch on for that one insert and off again.
TEST_F(MSSQLStoreTest, AnExplicitIdentityValueGoesInOnlyUnderItsSessionsSwitchForThatTable) {
  CreateAndOpen();
  // A second store on the same file gives a second session, which is what the switch is bound to.
  CMSSQLDataProvider other;
  ASSERT_EQ(other.Open(m_path.c_str(), u"", u"", -1, FALSE), S_OK) << Utf8(other.GetLastErrorText());
  CPlaceItem place;
  place.SetCaption(u"Home");
  ASSERT_EQ(m_store->SavePlace(&place), S_OK) << Utf8(m_store->GetLastErrorText());
  ASSERT_GT(place.GetID(), 0);
  // Built only after the save, because the ID is not known before it.
  const std::u16string placeRowGone = u"delete from Places where PlaceID = " + platform::Utf8ToUtf16(std::to_string(place.GetID()));

  constexpr HRESULT kRefused = DB_E_ERRORSINCOMMAND;
  enum Session { kStore, kOther };
  struct Step {
    Session session;
    std::u16string statement;  // empty: the store writes the place back
    HRESULT expected;
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"another session's switch lets none in",
       {{kOther, u"SET IDENTITY_INSERT Notes ON", S_OK},
        {kStore, u"insert into Notes (NoteID, Note) values (50, 'a')", kRefused},
        {kOther, u"insert into Notes (NoteID, Note) values (50, 'a')", S_OK},
        {kOther, u"SET IDENTITY_INSERT Notes OFF", S_OK}}},
      {"turned off, the switch refuses again",
       {{kStore, u"SET IDENTITY_INSERT Notes ON", S_OK},
        {kStore, u"insert into Notes (NoteID, Note) values (60, 'b')", S_OK},
        {kStore, u"SET IDENTITY_INSERT Notes OFF", S_OK},
        {kStore, u"insert into Notes (NoteID, Note) values (61, 'c')", kRefused}}},
      {"the switch lets in only the table it names",
       {{kStore, u"SET IDENTITY_INSERT Places ON", S_OK},
        {kStore, u"insert into Notes (NoteID, Note) values (70, 'd')", kRefused},
        {kStore, u"insert into Places (PlaceID, Caption) values (70, 'Work')", S_OK},
        {kStore, u"SET IDENTITY_INSERT Places OFF", S_OK}}},
      {"the store's write-back goes in under its ID and leaves the switch off",
       {{kOther, placeRowGone, S_OK},
        {kStore, u"", S_OK},
        {kStore, u"insert into Places (PlaceID, Caption) values (80, 'Shop')", kRefused}}},
  };
  // The cases share one file and two sessions and run in order. Each turns off the switch it
  // turned on, so that the next starts with none.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      CMSSQLDataProvider& store = step.session == kStore ? *m_store : other;
      if (step.statement.empty()) {
        const LONG id = place.GetID();
        // The row was deleted through the other session, so there is nothing to update. The store
        // has to insert the place again under the ID it carries, because other records may still
        // refer to that ID.
        EXPECT_EQ(store.SavePlace(&place), step.expected) << "step " << i << ": " << Utf8(store.GetLastErrorText());
        EXPECT_EQ(place.GetID(), id);
      } else {
        // The exact result is compared, so a refusal has to come back as this one error and not
        // just as any failure.
        EXPECT_EQ(store.ExecuteNonQuery(step.statement.c_str()), step.expected)
            << "step " << i << ": " << platform::Utf16ToUtf8(step.statement);
      }
    }
  }
  // Only the values let in are there.
  EXPECT_EQ(Scalar(u"select count(*) from Notes where NoteID in (50, 60, 61, 70)"), u"2");
  // Place 70 was let in. Place 80 was refused, which shows that the write-back turned its switch
  // off again.
  EXPECT_EQ(Scalar(u"select count(*) from Places where PlaceID in (70, 80)"), u"1");
  const std::u16string placeBack = u"select Caption from Places where PlaceID = " + platform::Utf8ToUtf16(std::to_string(place.GetID()));
  EXPECT_EQ(Scalar(placeBack.c_str()), u"Home");
}

}  // namespace
