// The sync providers of the Windows CE database stores: what a change set
// holds, and change sets that carry a file's records from a CE volume (or a
// SQL Server Compact file) into a SQLite file and back with every field.
#include "tests/stores/CeStoreTest.h"

#include "exchange/DBUpdater.h"
#include "exchange/DiffExtractor.h"
#include "model/ColorCodingItem.h"
#include "model/FlagItems.h"
#include "model/NoteItem.h"
#include "model/PlaceItems.h"
#include "model/ReminderItem.h"
#include "model/TodoFields.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoLink.h"
#include "model/TodoTree.h"
#include "platform/system/File.h"
#include "storage/SQLiteDataProvider.h"
#include "storage/TextFile.h"
#include "stores/MSSQLDataProvider.h"
#include "stores/SyncCeDataProvider.h"

#include <fstream>
#include <iterator>
#include <map>

namespace {

using vorbel::test::CeStoreTest;
using vorbel::test::ScopedStoreEngines;
using vorbel::test::TempDir;

// Binary mode keeps the carriage returns, which the export test looks for as \r\n after a
// section's name. A file that cannot be opened reads as an empty string.
std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The member is made from the fixture's own store and works on the same open database. Rows the
// tests insert with Run are therefore what the member exports, and what the member changes can be
// read back with Rows.
class SyncCeTest : public CeStoreTest {
 protected:
  // The order matters: the member is made from a store that is already open, and making it brings
  // the InetSync table. A failed ASSERT in SetUp makes googletest skip the test body, so the tests
  // use m_member without checking it.
  void SetUp() override {
    CeStoreTest::SetUp();
    CreateAndOpen();
    m_member.reset(CSyncDataProvider::CreateFromDataProvider(m_store.get(), TRUE));
    ASSERT_NE(m_member, nullptr);
  }
  // Released here while the store it was made from still exists.
  void TearDown() override { m_member.reset(); }

  // Draws the version from the store, not the member, and uses it up: a second call gives another
  // one. The test of moved children relies on this to compare the two sides' counters.
  LONGLONG Next() {
    LONGLONG version = 0;
    EXPECT_EQ(m_store->GetNextVersion(&version), S_OK);
    return version;
  }
  // What a member writes for the stamp, section by section.
  std::string Export(HRESULT (CSyncDataProvider::*write)(CTextFile*, LONGLONG, LONGLONG*, LONG*), LONGLONG stamp,
                     LONGLONG* max = nullptr, LONG* missing = nullptr) {
    // The file's name is the same for every export, so an earlier result is removed first and each
    // returned text belongs to one call.
    std::filesystem::path host = TempDir() / "out.csv";
    std::filesystem::remove(host);
    {
      // The inner block closes the file before ReadText opens it, so the text is complete on disk
      // by then. The checks are EXPECT because an ASSERT cannot stand in a function that returns a
      // value.
      CTextFile file(platform::PlatformPath(host).c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
      EXPECT_TRUE(file.IsOpen()) << file.GetErrorCode();
      file.SetUTF8(TRUE);
      // The highest version starts at the stamp, so an export that finds nothing newer reports the
      // stamp itself: for 0x100000003 the test expects that same number back.
      LONGLONG highest = stamp;
      LONG missingCount = 0;
      EXPECT_EQ((m_member.get()->*write)(&file, stamp, &highest, &missingCount), S_OK);
      if (max != nullptr) *max = highest;
      if (missing != nullptr) *missing = missingCount;
    }
    return ReadText(host);
  }

  ScopedStoreEngines m_engines;
  std::unique_ptr<CSyncDataProvider> m_member;
};

// MSysTables is the engine's list of tables; one row for InetSync shows that SetUp's member added
// it exactly once. The insert after the reset shows that the member only borrows the store's
// connection and leaves it usable.
TEST_P(SyncCeTest, TheCheckAddsTheSyncTableAndTheMemberLeavesTheConnectionOpen) {
  EXPECT_EQ(Rows(u"select * from MSysTables where TableName = \"InetSync\"").size(), 1u);
  EXPECT_EQ(std::u16string(m_member->GetProviderName()), std::u16string(m_store->GetProviderName()));
  m_member.reset();
  EXPECT_TRUE(m_store->IsOpen());
  EXPECT_EQ(Run(u"insert into TodoItems (TodoItemID) values (1)"), S_OK);
}

// A version is split into two signed 32-bit columns, Ver (low) and VerHi (high), so the comparison
// has to treat the low word as unsigned and look at the high word first.
TEST_P(SyncCeTest, OnlyNewerRowsAreWrittenWhateverTheSignOfTheirWords) {
  // Versions 5, 2^31 (low word negative) and 2^32 + 3 (a high word).
  ASSERT_EQ(Run(u"insert into Places (PlaceID, UID, Ver, VerHi) values (1, 'a', 5, 0)"), S_OK);
  // The low word 0x80000000 is written as a signed number, -2147483648. Compared as signed it
  // would rank below version 5 and drop out of every export.
  ASSERT_EQ(Run(u"insert into Places (PlaceID, UID, Ver, VerHi) values (2, 'b', -2147483648, 0)"), S_OK);
  ASSERT_EQ(Run(u"insert into Places (PlaceID, UID, Ver, VerHi) values (3, 'c', 3, 1)"), S_OK);
  // The stamp itself is excluded. Stamp 5 leaves out row 1 and keeps rows 2 and 3, so two places;
  // 0x80000000 leaves only row 3; 0x100000002 still has row 3, whose high words are equal and
  // whose low word 3 is above 2. Looking at low words alone would lose row 3 at stamp 4.
  const struct {
    LONGLONG stamp;
    LONG places;
    LONGLONG max;
  } cases[] = {{0, 3, 0x100000003LL}, {4, 3, 0x100000003LL}, {5, 2, 0x100000003LL},
               {0x80000000LL, 1, 0x100000003LL}, {0x100000002LL, 1, 0x100000003LL}, {0x100000003LL, 0, 0x100000003LL}};
  for (const auto& c : cases) {
    LONGLONG max = 0;
    std::string text = Export(&CSyncDataProvider::GetModifiedPlaces, c.stamp, &max);
    // The counter is expected to hold this export's rows only, not a running total: the loop's
    // second export must show 3 again, not 6.
    EXPECT_EQ(m_member->GetCounter(CSyncDataProvider::kPlaces), c.places) << c.stamp;
    EXPECT_EQ(max, c.max) << c.stamp;
    // Starts at -1 so that a call which leaves it untouched fails even in the case that expects 0.
    // The kinds that are not asked for are passed as null.
    LONG counted = -1;
    ASSERT_EQ(m_member->GetModifiedCount(c.stamp, nullptr, &counted, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(counted, c.places) << c.stamp;
  }
  // Nothing newer: no section at all.
  EXPECT_EQ(Export(&CSyncDataProvider::GetModifiedPlaces, 0x200000000LL), "");
}

// Only task 1 lacks a UID, so one is counted as missing. The new UID is read back from the table,
// which shows that the export stores it rather than just writing it into the text.
TEST_P(SyncCeTest, RowsWithoutAUIDGetOneAndTheirSectionsTheAdditions) {
  ASSERT_EQ(Run(u"insert into TodoItems (TodoItemID, Caption, Ver, VerHi) values (1, 'no uid', 4, 0)"), S_OK);
  ASSERT_EQ(Run(u"insert into TodoItems (TodoItemID, Caption, UID, ParentItemID, Ver, VerHi) "
                u"values (2, 'child', '{C}', 1, 5, 0)"),
            S_OK);
  LONG missing = 0;
  std::string text = Export(&CSyncDataProvider::GetModifiedTodoItems, 0, nullptr, &missing);
  EXPECT_EQ(missing, 1);
  std::vector<std::string> uid = Rows(u"select UID from TodoItems where TodoItemID = 1");
  ASSERT_EQ(uid.size(), 1u);
  // 38 characters of GUID with its braces, plus the two quotes that Rows puts around text;
  // substr(1, 38) further down takes those quotes off again.
  EXPECT_EQ(uid[0].size(), 40u);  // a GUID text in quotes
  // rfind with position 0 can match only at the start, so this checks that the section opens the
  // file, with nothing in front of it.
  EXPECT_EQ(text.rfind("[TodoItems]\r\nTodoItemID,ParentItemID,", 0), 0u) << text;
  EXPECT_NE(text.find(",ParentUID,Note,FlagUID,Reminder,NextAlert,"), std::string::npos);
  EXPECT_NE(text.find(",ccUseCustomColorCoding,ccFont,"), std::string::npos);
  // The child's parent goes by its new UID.
  EXPECT_NE(text.find(uid[0].substr(1, 38)), text.rfind(uid[0].substr(1, 38)));
}

// Task 1 has no parent value at all and task 2 has parent 0; both count as children of 0 and move.
// Task 3 is under 7 from the start, so three rows end up there. No task 7 exists: IsTodoItemEmpty
// goes by the children, not by the task's own row.
TEST_P(SyncCeTest, MovingChildrenGivesEachItsOwnVersion) {
  ASSERT_EQ(Run(u"insert into TodoItems (TodoItemID) values (1)"), S_OK);
  ASSERT_EQ(Run(u"insert into TodoItems (TodoItemID, ParentItemID) values (2, 0)"), S_OK);
  ASSERT_EQ(Run(u"insert into TodoItems (TodoItemID, ParentItemID) values (3, 7)"), S_OK);
  EXPECT_EQ(m_member->IsTodoItemEmpty(7), 0);
  ASSERT_EQ(m_member->MoveChildTodoItems(0, 7), S_OK);
  EXPECT_EQ(m_member->IsTodoItemEmpty(0), 1);
  EXPECT_EQ(Rows(u"select ParentItemID from TodoItems where ParentItemID = 7").size(), 3u);
  // Only the two moved tasks are read, lowest version first, so versions[1] is the later stamp
  // that the store's next version has to exceed.
  std::vector<std::string> versions = Rows(u"select Ver from TodoItems where TodoItemID < 3 order by Ver");
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_NE(versions[0], versions[1]);
  // The store and the member hand out stamps from one counter.
  EXPECT_GT(Next(), std::stoll(versions[1]));
}

// The one row added is a note, so the missing [Notes] section cannot be put down to an empty
// table, while [Flags] is missing because its table has no rows.
TEST_P(SyncCeTest, TheDumpWritesTheTablesThatHaveRows) {
  ASSERT_EQ(Run(u"insert into Notes (NoteID) values (1)"), S_OK);
  std::filesystem::path host = TempDir() / "dump.csv";
  {
    CTextFile file(platform::PlatformPath(host).c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    file.SetUTF8(TRUE);
    ASSERT_EQ(m_member->DumpDatabase(&file), S_OK);
  }
  std::string text = ReadText(host);
  EXPECT_NE(text.find("[Settings]"), std::string::npos);  // the counters' properties
  EXPECT_EQ(text.find("[Flags]"), std::string::npos);
  EXPECT_EQ(text.find("[Notes]"), std::string::npos);  // notes are not dumped
}

// The parameter is the address of a store's identity, from which the fixture makes the matching
// store; each test above runs once for either ADO CE version.
INSTANTIATE_TEST_SUITE_P(BothAdoCeVersions, SyncCeTest,
                         ::testing::Values(&CADOCE31DataProvider::kIdentity, &CCDBDataProvider::kIdentity));

// --- change sets between a CE volume and a SQLite file ---

struct FileUnderTest {
  std::u16string path;
  std::unique_ptr<CDataProvider> store;
  // Declared after the store so that it is destroyed before it: the member works on the store's
  // connection.
  std::unique_ptr<CSyncDataProvider> member;
};

// Takes ownership of the store passed as a bare pointer. The file is created, then opened, and
// only then gets its member. A failed ASSERT returns from this helper alone, not from the test
// that called it.
void Create(FileUnderTest& file, CDataProvider* store, const char* name) {
  file.path = platform::PlatformPath(TempDir() / name);
  file.store.reset(store);
  ASSERT_EQ(file.store->CreateDatabase(file.path.c_str(), u"", u""), S_OK);
  ASSERT_EQ(file.store->Open(file.path.c_str(), u"", u"", -1, TRUE), S_OK);
  file.member.reset(CSyncDataProvider::CreateFromDataProvider(file.store.get(), TRUE));
  ASSERT_NE(file.member, nullptr);
}

// Every change of `from` into `to`.
void Carry(FileUnderTest& from, FileUnderTest& to, const char* name) {
  std::u16string dataset = platform::PlatformPath(TempDir() / name);
  std::filesystem::remove(platform::HostPath(dataset));
  {
    // The extractor's block ends before the updater is made, so the data set is finished when it
    // is read. Stamp 0 asks for every row with a version above 0, which is why Fill stamps what it
    // saves.
    CDiffExtractor extractor(from.member.get(), dataset.c_str(), nullptr);
    LONGLONG max = 0;
    BOOL assigned = FALSE;
    ASSERT_TRUE(extractor.GetModified(0, &max, &assigned, TRUE, 0));
  }
  CDBUpdater updater(to.member.get(), dataset.c_str(), 0, 0, 0, TRUE, nullptr);
  LONGLONG version = 0;
  ASSERT_TRUE(updater.ApplyModifications(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, 0, &version, nullptr, nullptr, nullptr));
}

// Every task's stored fields by UID, with what the file-local IDs point at.
std::map<std::u16string, std::vector<std::string>> Tasks(CDataProvider& store) {
  // Keyed by UID, since the same task may have another ID in the receiving file. Two tasks with
  // one UID would share an entry, and the map would come out smaller.
  std::map<std::u16string, std::vector<std::string>> tasks;
  CTodoTree tree;
  EXPECT_EQ(store.GetTodoItemList(&tree), S_OK);
  CFlagItems flags;
  EXPECT_EQ(store.GetFlagList(&flags, TRUE), S_OK);
  std::vector<CTodoItem*> walk;
  for (int i = 0; i < tree.GetCount(); ++i) walk.push_back(tree.GetAt(i));
  // An explicit stack instead of recursion; the order of the visit does not matter, as the map
  // sorts by UID.
  while (!walk.empty()) {
    CTodoItem* item = walk.back();
    walk.pop_back();
    for (int i = 0; i < item->GetChildCount(); ++i) walk.push_back(item->GetChild(i));
    std::vector<std::string>& fields = tasks[item->GetUID().GetString()];
    for (int f = 0; f < kTodoFieldCount; ++f) {
      auto field = static_cast<TodoField>(f);
      // IDs and versions are numbers of one file and may rightly differ after a transfer. The
      // parent, the note and the flag are added further down by UID or content instead.
      if (field == TodoField::TodoItemID || field == TodoField::ParentItemID || field == TodoField::NoteID ||
          field == TodoField::FlagID || field == TodoField::Ver) {
        continue;
      }
      // Number, real and text are all written, so the comparison need not know which of them a
      // field uses. to_string keeps six decimals: 40620.5 becomes 40620.500000, and differences in
      // a date far below a tenth of a second do not show.
      TodoValue value = GetTodoFieldValue(*item, field);
      fields.push_back(std::string(GetTodoFieldName(field)) + "=" + std::to_string(value.number) + "/" +
                       std::to_string(value.real) + "/" + platform::Utf16ToUtf8(value.text.GetString()));
    }
    fields.push_back("parent=" + platform::Utf16ToUtf8(item->GetParent() ? item->GetParent()->GetUID().GetString() : u""));
    CNoteItem note;
    // A note that is absent or cannot be read adds no line, so a note lost on the way shows up as
    // a missing line, not as an error here. The flag, reminder and colour coding work the same
    // way.
    if (item->GetNoteID() > 0 && store.GetNote(item->GetNoteID(), &note) == S_OK) {
      fields.push_back("note=" + platform::Utf16ToUtf8(note.GetNote().GetString()));
    }
    CFlagItem* flag = flags.FindByID(item->GetFlagID());
    if (flag != nullptr) {
      fields.push_back("flag=" + platform::Utf16ToUtf8(flag->GetUID().GetString()) + "/" +
                       std::to_string(flag->GetIconLength()));
    }
    if (item->GetReminder() != nullptr) {
      const CReminderItem* r = item->GetReminder();
      // Sound and vibration follow the receiving device's own settings.
      DWORD action = r->GetAlertAction() & ~(ALERT_ACTION_SOUND | ALERT_ACTION_VIBRATE);
      fields.push_back("reminder=" + std::to_string(r->GetReminderDateTime()) + "/" +
                       platform::Utf16ToUtf8(r->GetEmail().GetString()) + "/" + std::to_string(action));
    }
    if (item->GetColorCoding() != nullptr) {
      const CColorCodingItem* c = item->GetColorCoding();
      fields.push_back("colour=" + platform::Utf16ToUtf8(c->GetFont().GetString()) + "/" +
                       std::to_string(c->GetFontColor()) + "/" + std::to_string(c->GetSize()));
    }
    // Places and dependencies are compared by number only: a task with one place gives "place#0",
    // whichever place it is.
    for (int i = 0; i < item->GetPlaceCount(); ++i) fields.push_back("place#" + std::to_string(i));
    for (int i = 0; i < item->GetPredecessorCount(); ++i) fields.push_back("dependency#" + std::to_string(i));
  }
  return tasks;
}

// What differs between two files' tasks, line by line.
std::vector<std::string> Differences(const std::map<std::u16string, std::vector<std::string>>& expected,
                                     const std::map<std::u16string, std::vector<std::string>>& actual) {
  // Both directions are searched, so a changed value gives two lines, one "lost" with the old
  // value and one "got" with the new. Only presence counts, not order or repetition. An empty
  // result means the files agree.
  std::vector<std::string> lines;
  for (const auto& [uid, fields] : expected) {
    auto other = actual.find(uid);
    if (other == actual.end()) {
      lines.push_back(platform::Utf16ToUtf8(uid) + " missing");
      continue;
    }
    for (const std::string& field : fields) {
      if (std::find(other->second.begin(), other->second.end(), field) == other->second.end()) {
        lines.push_back(platform::Utf16ToUtf8(uid) + " lost " + field);
      }
    }
    for (const std::string& field : other->second) {
      if (std::find(fields.begin(), fields.end(), field) == fields.end()) {
        lines.push_back(platform::Utf16ToUtf8(uid) + " got " + field);
      }
    }
  }
  // Tasks found only in the second file are not named; they show through the count, for example
  // "task count 3" where two were expected.
  if (actual.size() != expected.size()) lines.push_back("task count " + std::to_string(actual.size()));
  return lines;
}

// The order of saving matters: place, flag and note come before the parent, and the parent before
// the child, because each later record refers to the earlier ones by the ID that GetID gives after
// the save. The links, the reminder and the colour coding come last, when both tasks have IDs.
void Fill(CDataProvider& store) {
  LONGLONG version = 0;
  auto next = [&] {
    store.GetNextVersion(&version);
    return version;
  };
  auto place = std::make_unique<CPlaceItem>();
  place->SetCaption(u"Desk");
  place->SetUID(u"{00000001-0000-4000-8000-000000000001}");
  place->SetVer(next());
  ASSERT_EQ(store.SavePlace(place.get()), S_OK);
  auto flag = std::make_unique<CFlagItem>();
  flag->SetCaption(u"Blue");
  flag->SetUID(u"{00000002-0000-4000-8000-000000000002}");
  // Longer than 64 KB on purpose: a length cut to 16 bits would come back as 4464 instead of
  // 70000.
  std::vector<BYTE> icon(70000, 0x3C);
  flag->SetIcon(icon.data(), static_cast<DWORD>(icon.size()));
  flag->SetVer(next());
  ASSERT_EQ(store.SaveFlag(flag.get()), S_OK);
  auto note = std::make_unique<CNoteItem>();
  // The change set is comma-separated text, so the comma, the quotes and the line break here test
  // its quoting, as does the comma in the parent's caption.
  note->SetNote(u"a note, with \"quotes\"\r\nand lines");
  ASSERT_EQ(store.SaveNote(note.get()), S_OK);

  auto parent = std::make_unique<CTodoItem>();
  parent->SetCaption(u"Parent, with comma");
  parent->SetUID(u"{00000003-0000-4000-8000-000000000003}");
  parent->SetImportance(180);
  // The fractions are halves and quarters of a day (.5 is noon), which a double holds exactly, so
  // the dates can be compared as text after the round trip.
  parent->SetDueDateTime(COleDateTime(40620.5));
  parent->SetCreatedDate(COleDateTime(40500.25));
  parent->SetLastModified(COleDateTime(40501.75));
  parent->SetNoteID(note->GetID());
  parent->SetFlagID(flag->GetID());
  parent->SetRecType(2);
  parent->SetRecStartDate(COleDateTime(40600.0));
  parent->SetRecInterval(3);
  parent->SetRecHourDelta(COleDateTimeSpan(0.5));
  parent->SetSatisfaction(4);
  parent->SetStarred(TRUE);
  parent->SetVer(next());
  ASSERT_EQ(store.SaveTodoItem(parent.get(), FALSE), S_OK);
  auto child = std::make_unique<CTodoItem>();
  child->SetCaption(u"Child");
  child->SetUID(u"{00000004-0000-4000-8000-000000000004}");
  child->SetParentItemID(parent->GetID());
  child->SetIsComplete(TRUE);
  child->SetCompletionDateTime(COleDateTime(40610.0));
  child->SetStartDateTime(COleDateTime(40605.5));
  child->SetEffort(90);
  child->SetVer(next());
  ASSERT_EQ(store.SaveTodoItem(child.get(), FALSE), S_OK);
  auto link = std::make_unique<CTodoItemPlace>();
  link->SetTodoItemID(child->GetID());
  link->SetPlaceID(place->GetID());
  ASSERT_EQ(store.SaveTodoItemPlace(link.get()), S_OK);
  auto dependency = std::make_unique<CTodoLink>();
  dependency->SetTodoItemID(parent->GetID());
  dependency->SetLinkedItemID(child->GetID());
  ASSERT_EQ(store.SaveTodoPredecessor(dependency.get()), S_OK);
  auto reminder = std::make_unique<CReminderItem>();
  reminder->SetTodoItemID(child->GetID());
  reminder->SetReminderDateTime(40609.5);
  reminder->SetEmail(u"ann@example.org");
  reminder->SetAlertAction(5);
  ASSERT_EQ(store.SaveReminder(reminder.get()), S_OK);
  auto colour = std::make_unique<CColorCodingItem>();
  colour->SetTodoItemID(parent->GetID());
  colour->SetFont(u"Tahoma");
  colour->SetFontColor(0x00FF00);
  colour->SetSize(9);
  ASSERT_EQ(store.SaveColorCoding(colour.get()), S_OK);
}

using ChangeSetTest = CeStoreTest;

// The second transfer starts from the SQLite file, not the volume, so "back" can hold only what
// SQLite received. It is compared with the original again, which covers both directions.
TEST_P(ChangeSetTest, ChangeSetsCarryEveryFieldFromAVolumeToSQLiteAndBack) {
  ScopedStoreEngines engines;
  FileUnderTest volume, sqlite, back;
  // release() gives up the pointer because Create takes ownership of it.
  Create(volume, vorbel::test::MakeCeStore(GetParam()).release(), "Volume.vbd");
  Create(sqlite, new CSQLiteDataProvider(), "Sqlite.vbd");
  Create(back, vorbel::test::MakeCeStore(GetParam()).release(), "Back.vbd");
  Fill(*volume.store);
  auto original = Tasks(*volume.store);
  // Without this check two empty maps would compare as equal and the test would pass with nothing
  // carried.
  ASSERT_EQ(original.size(), 2u);

  Carry(volume, sqlite, "toSqlite.csv");
  EXPECT_EQ(Differences(original, Tasks(*sqlite.store)), std::vector<std::string>{});
  Carry(sqlite, back, "toVolume.csv");
  EXPECT_EQ(Differences(original, Tasks(*back.store)), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(BothAdoCeVersions, ChangeSetTest,
                         ::testing::Values(&CADOCE31DataProvider::kIdentity, &CCDBDataProvider::kIdentity));

TEST(SqlCeChangeSetTest, ChangeSetsCarryEveryFieldFromASqlCeFileToSQLiteAndBack) {
  ScopedStoreEngines engines;
  FileUnderTest compact, sqlite, back;
  Create(compact, new CMSSQLDataProvider(), "Compact.vbdx");
  Create(sqlite, new CSQLiteDataProvider(), "Sqlite.vbd");
  Create(back, new CMSSQLDataProvider(), "Back.vbdx");
  Fill(*compact.store);
  // Read back from the store, not taken from Fill's values: a field this store has no column for,
  // such as Satisfaction, is already absent from the expected side and does not count as lost.
  auto original = Tasks(*compact.store);
  ASSERT_EQ(original.size(), 2u);

  Carry(compact, sqlite, "toSqlite.csv");
  EXPECT_EQ(Differences(original, Tasks(*sqlite.store)), std::vector<std::string>{});
  Carry(sqlite, back, "toCompact.csv");
  EXPECT_EQ(Differences(original, Tasks(*back.store)), std::vector<std::string>{});
  // Contexts and flags travel too.
  CPlaceItems places;
  ASSERT_EQ(back.store->GetPlaceList(&places), S_OK);
  EXPECT_EQ(places.GetCount(), 1);
  CFlagItems flags;
  ASSERT_EQ(back.store->GetFlagList(&flags, TRUE), S_OK);
  // ASSERT, since the next line reads the first flag. The icon's length shows that all 70000 bytes
  // came through two change sets.
  ASSERT_EQ(flags.GetCount(), 1);
  EXPECT_EQ(flags.GetAt(0)->GetIconLength(), 70000u);
}

}  // namespace
