// The SQLite store's records besides tasks: every kind saved and loaded back
// field by field, the NULL rules of each kind, the two save patterns, the
// context delete cascade, and list loads that fail instead of coming back
// short.
#include "model/BookmarkList.h"
#include "model/ColorCodingItem.h"
#include "model/FlagItems.h"
#include "model/NoteItem.h"
#include "model/PlaceItems.h"
#include "model/ReminderItem.h"
#include "model/TodoViewIndexItems.h"
#include "tests/storage/SqliteTestFile.h"

#include <cstring>

namespace {

using vorbel::test::RawDb;
using vorbel::test::SqliteFileTest;
using vorbel::test::TakeText;

// Each test of this fixture starts with a new data file that the store has already created and
// opened. A test that wants to see the rows themselves opens a RawDb on the same host file, a
// second connection that goes round the store's own load code, so a save and a load with the same
// mistake can't cover for each other.
class SqliteRecordsTest : public SqliteFileTest {
 protected:
  void SetUp() override {
    SqliteFileTest::SetUp();
    CreateAndOpen(store);
  }
  CSQLiteDataProvider store;
};

// Fills the fields that ExpectSamePlace compares, apart from the ID, which stays unset so that the
// first save inserts the place and gives it one. The object comes from new and belongs to the
// caller.
CPlaceItem* FullPlace() {
  auto* place = new CPlaceItem();
  place->SetCaption(u"Büro «Nord»");
  place->SetNoteID(7);
  place->SetHideFromTodo(TRUE);
  place->SetHideFromItemProps(TRUE);
  BYTE hours[OPEN_HOURS_BYTES];
  // The bytes run 0, 3, 6 up to 83 * 3 = 249, so none wraps and no two are equal. A blob that came
  // back shifted, cut or zeroed would differ.
  for (int i = 0; i < OPEN_HOURS_BYTES; ++i) hours[i] = static_cast<BYTE>(i * 3);
  place->SetOpenHours(hours);
  place->SetUID(u"{0A0B0C0D-1111-2222-3333-444455556666}");
  // Needs more than 32 bits: a version cut to 32 bits on the way would come back as 0x34567890.
  place->SetVer(0x1234567890LL);
  // Both coordinates are exact binary fractions inside the accepted ranges, and the negative one
  // shows that the sign survives.
  place->SetLatitude(-33.5);
  place->SetLongitude(151.25);
  place->SetRadius(250);
  return place;
}

// Compares with exact equality, doubles included, since the column holds the same 8-byte value
// that was bound. A new stored field of a place needs a line here and one in FullPlace, or the
// round trip won't notice it being dropped.
void ExpectSamePlace(const CPlaceItem& a, const CPlaceItem& b) {
  EXPECT_EQ(a.GetID(), b.GetID());
  EXPECT_EQ(a.GetCaption(), b.GetCaption());
  EXPECT_EQ(a.GetNoteID(), b.GetNoteID());
  EXPECT_EQ(a.GetHideFromTodo(), b.GetHideFromTodo());
  EXPECT_EQ(a.GetHideFromItemProps(), b.GetHideFromItemProps());
  // Stops here if just one side has hours, before memcmp could be given a missing buffer. An
  // ASSERT inside a helper leaves the helper alone; the calling test goes on.
  ASSERT_EQ(a.HasOpenHours(), b.HasOpenHours());
  if (a.HasOpenHours()) {
    EXPECT_EQ(std::memcmp(a.GetOpenHours(), b.GetOpenHours(), OPEN_HOURS_BYTES), 0);
  }
  EXPECT_EQ(a.GetUID(), b.GetUID());
  EXPECT_EQ(a.GetVer(), b.GetVer());
  EXPECT_EQ(a.GetLatitude(), b.GetLatitude());
  EXPECT_EQ(a.GetLongitude(), b.GetLongitude());
  EXPECT_EQ(a.GetRadius(), b.GetRadius());
}

TEST_F(SqliteRecordsTest, ContextsAndRelationsRoundTrip) {
  std::unique_ptr<CPlaceItem> home(FullPlace());
  CPlaceItem shop;
  shop.SetCaption(u"Shop");
  // Both places have to be saved before the relation is filled in, because the relation is made of
  // the IDs that these saves hand out.
  ASSERT_EQ(store.SavePlace(home.get()), S_OK);
  ASSERT_EQ(store.SavePlace(&shop), S_OK);
  EXPECT_GT(home->GetID(), 0);
  EXPECT_FALSE(home->IsNew());
  EXPECT_NE(shop.GetID(), home->GetID());

  CPlaceRelationItem relation;
  relation.SetPlaceID(shop.GetID());
  relation.SetParentPlaceID(home->GetID());
  ASSERT_EQ(store.SavePlaceRelation(&relation), S_OK);
  // PlaceRelations has two columns, the two place IDs, and no ID of its own. The 1 is therefore no
  // row number, it just makes the item count as saved.
  EXPECT_EQ(relation.GetID(), 1);
  ASSERT_EQ(store.SavePlaceRelation(&relation), S_OK);  // replace: still one row

  CPlaceItems places;
  ASSERT_EQ(store.GetPlaceList(&places), S_OK);
  ASSERT_EQ(places.GetCount(), 2);
  CPlaceItem* loaded = places.FindByID(home->GetID());
  ASSERT_NE(loaded, nullptr);
  ExpectSamePlace(*loaded, *home);
  // A loaded relation hangs on its parent: home is the ParentPlaceID, so home carries it, while
  // shop, the PlaceID side, has none.
  ASSERT_EQ(loaded->GetRelationCount(), 1);
  EXPECT_EQ(loaded->GetRelationAt(0)->GetPlaceID(), shop.GetID());
  EXPECT_EQ(loaded->GetRelationAt(0)->GetParentPlaceID(), home->GetID());
  EXPECT_FALSE(loaded->GetRelationAt(0)->IsNew());
  EXPECT_EQ(places.FindByID(shop.GetID())->GetRelationCount(), 0);

  // Deleting goes through the same save call: the deleted mark turns the save into the removal of
  // the row with this pair of IDs.
  relation.SetDeleted(TRUE);
  ASSERT_EQ(store.SavePlaceRelation(&relation), S_OK);
  RawDb raw(HostFile());
  EXPECT_EQ(raw.Value("select count(*) from PlaceRelations"), "0");
}

// A place that has an ID is normally updated in place. The ID alone is no proof that the row
// exists, so the save also has to cope with a row that has gone.
TEST_F(SqliteRecordsTest, SavingAContextAgainUpdatesItsRowAndALostRowIsInsertedAnew) {
  CPlaceItem place;
  place.SetCaption(u"One");
  ASSERT_EQ(store.SavePlace(&place), S_OK);
  LONG id = place.GetID();
  place.SetCaption(u"Two");
  ASSERT_EQ(store.SavePlace(&place), S_OK);
  EXPECT_EQ(place.GetID(), id);
  RawDb raw(HostFile());
  EXPECT_EQ(raw.Rows("select PlaceID, Caption from Places"), std::vector<std::string>{std::to_string(id) + "|Two"});
  // Removes the row behind the store's back while the item keeps its ID. A bare update would now
  // change no row and still succeed, and the caption would be lost without an error.
  raw.Exec("delete from Places");
  ASSERT_EQ(store.SavePlace(&place), S_OK);
  EXPECT_EQ(raw.Value("select Caption from Places"), "Two");
  EXPECT_EQ(raw.Value("select count(*) from Places"), "1");
}

TEST_F(SqliteRecordsTest, ContextValuesOutsideTheirRangesAreStoredAsNull) {
  // One case per line: the values set, the row as raw text, and the values a load gives. The
  // limits themselves are accepted, so 90.0 and -180.0 are kept, while 90.5 and 180.5 become NULL
  // and load as NO_LOCATION. A radius of 0 is a value and -1 is not. For NoteID 0 counts as no
  // note, just like -1, but 3 is stored.
  const struct {
    double latitude, longitude;
    LONG radius, noteID;
    const char* row;
    double readLatitude, readLongitude;
    LONG readRadius;
  } cases[] = {
      {NO_LOCATION, NO_LOCATION, -1, -1, "NULL|NULL|NULL|NULL", NO_LOCATION, NO_LOCATION, -1},
      {90.0, -180.0, 0, 0, "90.0|-180.0|0|NULL", 90.0, -180.0, 0},
      {90.5, 180.5, 5, 3, "NULL|NULL|5|3", NO_LOCATION, NO_LOCATION, 5},
  };
  RawDb raw(HostFile());
  // Rows of earlier cases stay in the table, so both the raw query and the load pick the current
  // place by its ID.
  for (const auto& c : cases) {
    CPlaceItem place;
    place.SetLatitude(c.latitude);
    place.SetLongitude(c.longitude);
    place.SetRadius(c.radius);
    place.SetNoteID(c.noteID);
    ASSERT_EQ(store.SavePlace(&place), S_OK);
    EXPECT_EQ(raw.Value("select Latitude, Longitude, Radius, NoteID from Places where PlaceID = " +
                        std::to_string(place.GetID())),
              c.row);
    CPlaceItems places;
    ASSERT_EQ(store.GetPlaceList(&places), S_OK);
    CPlaceItem* loaded = places.FindByID(place.GetID());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetLatitude(), c.readLatitude) << c.row;
    EXPECT_EQ(loaded->GetLongitude(), c.readLongitude) << c.row;
    EXPECT_EQ(loaded->GetRadius(), c.readRadius) << c.row;
    // No case sets open hours, so their absence has to come back as absence and not as a block of
    // zero bytes.
    EXPECT_FALSE(loaded->HasOpenHours());
  }
}

TEST_F(SqliteRecordsTest, OpenHoursOfAnyOtherLengthThan84BytesAreIgnored) {
  RawDb raw(HostFile());
  // The latitude of 200.0 could not get in through SavePlace, which stores such a value as NULL.
  // Written directly, it shows that the load checks the range as well and gives NO_LOCATION.
  raw.Exec("insert into Places (PlaceID, Caption, OpenHours, Latitude) values (1, 'short', zeroblob(83), 200.0)");
  raw.Exec("insert into Places (PlaceID, Caption, OpenHours) values (2, 'long', zeroblob(85))");
  // 84 zero bytes count as open hours: the length decides, not the content.
  raw.Exec("insert into Places (PlaceID, Caption, OpenHours) values (3, 'right', zeroblob(84))");
  CPlaceItems places;
  ASSERT_EQ(store.GetPlaceList(&places), S_OK);
  EXPECT_FALSE(places.FindByID(1)->HasOpenHours());
  EXPECT_EQ(places.FindByID(1)->GetLatitude(), NO_LOCATION);
  EXPECT_FALSE(places.FindByID(2)->HasOpenHours());
  EXPECT_TRUE(places.FindByID(3)->HasOpenHours());
}

TEST_F(SqliteRecordsTest, DeletingAContextTakesItsLinksRelationsAndNote) {
  RawDb raw(HostFile());
  raw.Exec(
      "insert into Notes values (9, 'n'); insert into Notes values (10, 'other');"
      "insert into Places (PlaceID, Caption, NoteID) values (1, 'a', 9);"
      "insert into Places (PlaceID, Caption) values (2, 'b');"
      "insert into PlaceRelations values (1, 2); insert into PlaceRelations values (2, 1);"
      "insert into PlaceRelations values (2, 3);"
      "insert into TodoItemPlaces values (5, 1); insert into TodoItemPlaces values (5, 2);");
  // The item is filled by hand to match the inserted row instead of being loaded, so it carries
  // just the ID, the note and the deleted mark.
  CPlaceItem place;
  place.SetID(1);
  place.SetNoteID(9);
  place.SetDeleted(TRUE);
  ASSERT_EQ(store.SavePlace(&place), S_OK);
  EXPECT_EQ(raw.Rows("select PlaceID from Places"), std::vector<std::string>{"2"});
  EXPECT_EQ(raw.Rows("select PlaceID || '-' || ParentPlaceID from PlaceRelations"), std::vector<std::string>{"2-3"});
  EXPECT_EQ(raw.Rows("select PlaceID from TodoItemPlaces"), std::vector<std::string>{"2"});
  EXPECT_EQ(raw.Rows("select NoteID from Notes"), std::vector<std::string>{"10"});
  // The cascade writes no deletion record of its own. Rows in this table come from
  // SaveDeletedItem, which is a separate call.
  EXPECT_EQ(raw.Value("select count(*) from DeletedItems"), "0");
}

TEST_F(SqliteRecordsTest, AContextDeleteThatFailsHalfWayChangesNothing) {
  RawDb raw(HostFile());
  // The raise(abort) in the trigger fails the delete on Places with SQLITE_CONSTRAINT and takes
  // back that statement alone. The deletes that ran before it would stay, so it is the store that
  // has to undo them.
  raw.Exec(
      "insert into Notes values (9, 'n');"
      "insert into Places (PlaceID, Caption, NoteID) values (1, 'a', 9);"
      "insert into PlaceRelations values (1, 2); insert into TodoItemPlaces values (5, 1);"
      // The last step of the cascade fails.
      "create trigger refuse before delete on Places begin select raise(abort, 'refused'); end;");
  CPlaceItem place;
  place.SetID(1);
  place.SetNoteID(9);
  place.SetDeleted(TRUE);
  EXPECT_EQ(store.SavePlace(&place), CSQLiteDataProvider::SQLiteResultToHResult(SQLITE_CONSTRAINT));
  EXPECT_EQ(TakeText(store.GetLastErrorText()), u"Error saving a context to the database.");
  // One row left in each table shows that the links, the relation and the note, removed before the
  // failing step, are all back.
  EXPECT_EQ(raw.Value("select count(*) from PlaceRelations"), "1");
  EXPECT_EQ(raw.Value("select count(*) from TodoItemPlaces"), "1");
  EXPECT_EQ(raw.Value("select count(*) from Notes"), "1");
  // Inside an open transaction the cascade is undone alone.
  ASSERT_EQ(store.BeginTransaction(), S_OK);
  // This write belongs to the caller's transaction and comes before the failing delete. If the
  // store rolled back the whole transaction, KEEP would be lost and the commit below would fail
  // because no transaction was open any more. Undoing the cascade alone leaves both intact.
  ASSERT_EQ(store.SetPropertyInt(u"KEEP", 1, FALSE), S_OK);
  EXPECT_LT(store.SavePlace(&place), 0);
  ASSERT_EQ(store.CommitTransaction(), S_OK);
  EXPECT_EQ(raw.Value("select PropValue from VorbelSys where PropName = 'KEEP'"), "1");
  EXPECT_EQ(raw.Value("select count(*) from Notes"), "1");
}

// Walks one note through save, load and delete. The text holds a line break and characters outside
// ASCII, so a conversion that drops or changes either would show when the loaded text is compared.
TEST_F(SqliteRecordsTest, NotesRoundTripAndAMissingOneIsNotFound) {
  CNoteItem note;
  note.SetNote(u"Line one\r\nLine two – ünïcode ✓");
  ASSERT_EQ(store.SaveNote(&note), S_OK);
  CNoteItem loaded;
  loaded.SetNote(u"untouched");
  // A missing note is S_FALSE, which is not a negative code. Callers must compare with S_OK to
  // know that the item was filled, since a check for failure lets this through with the old text
  // still in it.
  EXPECT_EQ(store.GetNote(note.GetID() + 100, &loaded), S_FALSE);
  EXPECT_EQ(loaded.GetNote(), CString(u"untouched"));
  ASSERT_EQ(store.GetNote(note.GetID(), &loaded), S_OK);
  EXPECT_EQ(loaded.GetNote(), note.GetNote());
  EXPECT_EQ(loaded.GetID(), note.GetID());

  CNoteItem empty;
  // A note without text still gets a row and an ID. The text column is NULL instead of an empty
  // string.
  ASSERT_EQ(store.SaveNote(&empty), S_OK);
  RawDb raw(HostFile());
  EXPECT_EQ(raw.Value("select Note from Notes where NoteID = " + std::to_string(empty.GetID())), "NULL");
  note.SetDeleted(TRUE);
  ASSERT_EQ(store.SaveNote(&note), S_OK);
  EXPECT_EQ(store.GetNote(note.GetID(), &loaded), S_FALSE);
}

// The list is saved in its order, one insert for each note, and the new IDs are written back into
// the notes. There is no undo for the group: what went in before a failure stays in.
TEST_F(SqliteRecordsTest, InsertNoteGivesEachNoteAnIDAndStopsAtTheFirstFailure) {
  CNoteItem a, b, c;
  a.SetNote(u"a");
  b.SetNote(u"b");
  c.SetNote(u"c");
  CNoteItemList notes{&a, &b, &c};
  ASSERT_EQ(store.InsertNote(&notes), S_OK);
  EXPECT_GT(a.GetID(), 0);
  // The table was empty and nobody else writes to it, so the engine numbers the three rows one
  // after another.
  EXPECT_EQ(b.GetID(), a.GetID() + 1);
  EXPECT_EQ(c.GetID(), a.GetID() + 2);

  RawDb raw(HostFile());
  // Refuses a single text, which puts the failure in the middle of the list: d goes in before it,
  // and e is never tried.
  raw.Exec("create trigger refuse before insert on Notes when new.Note = 'bad' begin select raise(abort, 'no'); end;");
  CNoteItem d, bad, e;
  d.SetNote(u"d");
  bad.SetNote(u"bad");
  e.SetNote(u"e");
  CNoteItemList more{&d, &bad, &e};
  EXPECT_LT(store.InsertNote(&more), 0);
  EXPECT_GT(d.GetID(), 0);
  // The refused note keeps the -1 of an unsaved item, so a later save still treats it as new.
  EXPECT_EQ(bad.GetID(), -1);
  EXPECT_TRUE(e.IsNew());
  // The three notes of the first list plus d make 4. A caller that needs all or nothing has to
  // hold a transaction around the call.
  EXPECT_EQ(raw.Value("select count(*) from Notes"), "4");
}

// Gives a value to each field that ExpectSameReminder compares, except the ID, which the save
// hands out. The alert action 0x10021 needs more than 16 bits and would shrink to 0x21 in a
// narrower field.
void FillReminder(CReminderItem& r) {
  r.SetTodoItemID(12);
  r.SetReminderDateTime(45123.375);
  r.SetNextAlertDateTime(45123.5);
  r.SetIsAutoAlertEnabled(TRUE);
  // Not an exact binary fraction, yet it is compared with plain equality later. That holds because
  // the engine keeps the 8-byte double and doesn't pass it through text.
  r.SetAutoAlertDelta(0.0104166);
  r.SetLimitAutoAlertCount(TRUE);
  r.SetMaxAutoAlertCount(5);
  r.SetAutoAlertIndex(2);
  r.SetReminderState(REMINDER_STATE_ACTIVE);
  r.SetAlertAction(0x10021);
  r.SetEmail(u"ann@example.org");
  r.SetAppPath(u"\\Windows\\app.exe");
  r.SetAudioFile(u"\\Windows\\a.wav");
  r.SetPPCAudioFile(u"\\Windows\\b.wav");
}

void ExpectSameReminder(const CReminderItem& a, const CReminderItem& b) {
  EXPECT_EQ(a.GetID(), b.GetID());
  EXPECT_EQ(a.GetTodoItemID(), b.GetTodoItemID());
  EXPECT_EQ(a.GetReminderDateTime(), b.GetReminderDateTime());
  EXPECT_EQ(a.GetNextAlertDateTime(), b.GetNextAlertDateTime());
  EXPECT_EQ(a.GetIsAutoAlertEnabled(), b.GetIsAutoAlertEnabled());
  EXPECT_EQ(a.GetAutoAlertDelta(), b.GetAutoAlertDelta());
  EXPECT_EQ(a.GetLimitAutoAlertCount(), b.GetLimitAutoAlertCount());
  EXPECT_EQ(a.GetMaxAutoAlertCount(), b.GetMaxAutoAlertCount());
  EXPECT_EQ(a.GetAutoAlertIndex(), b.GetAutoAlertIndex());
  EXPECT_EQ(a.GetReminderState(), b.GetReminderState());
  EXPECT_EQ(a.GetAlertAction(), b.GetAlertAction());
  EXPECT_EQ(a.GetEmail(), b.GetEmail());
  EXPECT_EQ(a.GetAppPath(), b.GetAppPath());
  EXPECT_EQ(a.GetAudioFile(), b.GetAudioFile());
  EXPECT_EQ(a.GetPPCAudioFile(), b.GetPPCAudioFile());
}

// The first save inserts and the second, with the ID now set, updates. The e-mail text is then
// emptied to show that an empty string is written as NULL over the old value and doesn't leave the
// old address standing.
TEST_F(SqliteRecordsTest, RemindersRoundTripWithEmptyTextsStoredAsNull) {
  CReminderItem reminder;
  FillReminder(reminder);
  ASSERT_EQ(store.SaveReminder(&reminder), S_OK);
  CReminderItem loaded;
  ASSERT_EQ(store.GetReminder(reminder.GetID(), &loaded), S_OK);
  ExpectSameReminder(loaded, reminder);

  reminder.SetEmail(u"");
  reminder.SetReminderState(REMINDER_STATE_DONE);
  ASSERT_EQ(store.SaveReminder(&reminder), S_OK);  // update
  RawDb raw(HostFile());
  // One query answers two questions: the count of 1 proves that the second save added no row, and
  // with a single row the plain columns beside count(*) are that row's values.
  EXPECT_EQ(raw.Value("select count(*), Email, ReminderState from Reminders"), "1|NULL|2");
  reminder.SetDeleted(TRUE);
  ASSERT_EQ(store.SaveReminder(&reminder), S_OK);
  EXPECT_EQ(store.GetReminder(reminder.GetID(), &loaded), S_FALSE);
}

// Covers both ends: a coding with all values set and one with none. The values are addressed by
// number up to kValueCount, so a value added to that enumeration is included without changing the
// loops.
TEST_F(SqliteRecordsTest, ColorCodingsRoundTripAndUnsetValuesAreNull) {
  CColorCodingItem coding;
  coding.SetTodoItemID(4);
  coding.SetFont(u"Tahoma");
  for (int i = 0; i < CColorCodingItem::kValueCount; ++i) {
    // Each value gets its own number, so two columns swapped between save and load would show. The
    // font colour gets one that needs 24 bits.
    coding.SetValue(static_cast<CColorCodingItem::Value>(i), i == CColorCodingItem::kFontColor ? 0x00FF8040 : i);
  }
  ASSERT_EQ(store.SaveColorCoding(&coding), S_OK);
  CColorCodingItem loaded;
  ASSERT_EQ(store.GetColorCoding(coding.GetID(), &loaded), S_OK);
  EXPECT_EQ(loaded.GetID(), coding.GetID());
  EXPECT_EQ(loaded.GetTodoItemID(), 4);
  EXPECT_EQ(loaded.GetFont(), CString(u"Tahoma"));
  for (int i = 0; i < CColorCodingItem::kValueCount; ++i) {
    auto which = static_cast<CColorCodingItem::Value>(i);
    EXPECT_EQ(loaded.GetValue(which), coding.GetValue(which)) << i;
  }

  CColorCodingItem unset;  // every value -1, no font
  unset.SetTodoItemID(5);
  // Differs from the default -1 and is still no size, so it is stored as NULL. The -3 is lost on
  // purpose of that rule: the record read back has -1.
  unset.SetSize(-3);
  ASSERT_EQ(store.SaveColorCoding(&unset), S_OK);
  RawDb raw(HostFile());
  EXPECT_EQ(raw.Value("select Font, Size, FontColor, IndentRowLineAndBackground from ColorCoding where "
                      "ColorCodingID = " +
                      std::to_string(unset.GetID())),
            "NULL|NULL|NULL|NULL");
  CColorCodingItem reread;
  ASSERT_EQ(store.GetColorCoding(unset.GetID(), &reread), S_OK);
  EXPECT_EQ(reread.GetFontColor(), -1);
  EXPECT_EQ(reread.GetSize(), -1);  // NULL keeps the record's default
  // As with notes and reminders, an unknown ID is S_FALSE and not an error.
  EXPECT_EQ(store.GetColorCoding(999, &reread), S_FALSE);
}

// The same two flags are loaded with and without icons. Leaving the icons out must change nothing
// else in the records.
TEST_F(SqliteRecordsTest, FlagsRoundTripWithOrWithoutIcons) {
  CFlagItem flag;
  flag.SetCaption(u"Red");
  flag.SetHideInSelector(1);
  flag.SetIndex(3);
  flag.SetShortcut(0x52);
  // Seven bytes with a zero in the fifth place. Anything that took the icon for a zero-terminated
  // string would keep four of them, so the length has to travel with the data.
  const BYTE icon[] = {0x89, 'P', 'N', 'G', 0, 1, 2};
  flag.SetIcon(icon, sizeof(icon));
  flag.SetUID(u"{99999999-8888-7777-6666-555555555555}");
  flag.SetVer(77);
  ASSERT_EQ(store.SaveFlag(&flag), S_OK);
  CFlagItem plain;  // no caption, no icon
  ASSERT_EQ(store.SaveFlag(&plain), S_OK);

  for (BOOL withIcons : {TRUE, FALSE}) {
    CFlagItems flags;
    ASSERT_EQ(store.GetFlagList(&flags, withIcons), S_OK);
    ASSERT_EQ(flags.GetCount(), 2);
    CFlagItem* loaded = flags.FindByID(flag.GetID());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetCaption(), flag.GetCaption());
    EXPECT_EQ(loaded->GetHideInSelector(), 1);
    EXPECT_EQ(loaded->GetIndex(), 3);
    EXPECT_EQ(loaded->GetShortcut(), 0x52);
    EXPECT_EQ(loaded->GetUID(), flag.GetUID());
    EXPECT_EQ(loaded->GetVer(), 77);
    if (withIcons) {
      // Must be an ASSERT: with a shorter icon the memcmp below would read past its end.
      ASSERT_EQ(loaded->GetIconLength(), sizeof(icon));
      EXPECT_EQ(std::memcmp(loaded->GetIcon(), icon, sizeof(icon)), 0);
    } else {
      // An icon that was not asked for looks the same as no icon. The length alone doesn't tell a
      // caller which of the two it has.
      EXPECT_EQ(loaded->GetIconLength(), 0u);
    }
    EXPECT_EQ(flags.FindByID(plain.GetID())->GetIconLength(), 0u);
  }
  RawDb raw(HostFile());
  EXPECT_EQ(raw.Value("select Caption, Icon from Flags where FlagID = " + std::to_string(plain.GetID())), "NULL|NULL");
  flag.SetDeleted(TRUE);
  ASSERT_EQ(store.SaveFlag(&flag), S_OK);
  EXPECT_EQ(raw.Value("select count(*) from Flags"), "1");
}

// The bookmarks are saved with the indexes 30, 10 and 20, so the order of the row IDs differs from
// the wanted one. A load that followed the table would start with 30.
TEST_F(SqliteRecordsTest, BookmarksLoadInTheirOrder) {
  const LONG indexes[] = {30, 10, 20};
  for (LONG index : indexes) {
    CBookmarkItem bookmark;
    bookmark.SetTodoItemID(index + 1);
    bookmark.SetBookmarkIndex(index);
    bookmark.SetUID(u"{00000000-0000-0000-0000-000000000001}");
    bookmark.SetVer(index * 2);
    ASSERT_EQ(store.SaveBookmark(&bookmark), S_OK);
  }
  CBookmarkList bookmarks;
  ASSERT_EQ(store.GetBookmarkList(&bookmarks), S_OK);
  ASSERT_EQ(bookmarks.GetCount(), 3);
  // The other fields are worked out from the index, which ties them to the right row: for i = 1
  // the index is 20, the task 21 and the version 40.
  for (int i = 0; i < 3; ++i) {
    CBookmarkItem* b = bookmarks.GetAt(i);
    EXPECT_EQ(b->GetBookmarkIndex(), (i + 1) * 10);
    EXPECT_EQ(b->GetTodoItemID(), (i + 1) * 10 + 1);
    EXPECT_EQ(b->GetVer(), (i + 1) * 20);
    EXPECT_EQ(b->GetUID(), CString(u"{00000000-0000-0000-0000-000000000001}"));
    EXPECT_FALSE(b->IsNew());
  }
  CBookmarkItem* first = bookmarks.GetAt(0);
  first->SetDeleted(TRUE);
  ASSERT_EQ(store.SaveBookmark(first), S_OK);
  // Loads into the list that still holds three entries. The count of 2 shows that a load replaces
  // the content instead of adding to it.
  ASSERT_EQ(store.GetBookmarkList(&bookmarks), S_OK);
  EXPECT_EQ(bookmarks.GetCount(), 2);
}

// An entry is identified by view and task together. Saving the same pair again replaces the row,
// and another task or another view makes a new one.
TEST_F(SqliteRecordsTest, ViewIndexesReplaceByKeyAndPurgeFollowsTheTasks) {
  RawDb raw(HostFile());
  raw.Exec("insert into TodoItems (TodoItemID) values (5); insert into TodoItems (TodoItemID) values (6)");
  CTodoViewIndexItem entry;
  entry.SetViewID(2);
  entry.SetTodoItemID(5);
  entry.SetItemIndex(500);
  entry.SetVer(9);
  ASSERT_EQ(store.SaveViewIndex(&entry), S_OK);
  EXPECT_EQ(entry.GetID(), 1);
  entry.SetItemIndex(1500);
  entry.SetVer(10);
  ASSERT_EQ(store.SaveViewIndex(&entry), S_OK);
  // The copy takes over the ID and the saved state of entry. It still becomes a row of its own,
  // since the save goes by the view and task pair and not by that ID.
  CTodoViewIndexItem other = entry;
  other.SetTodoItemID(6);
  other.SetItemIndex(1000);
  ASSERT_EQ(store.SaveViewIndex(&other), S_OK);
  CTodoViewIndexItem elsewhere = entry;
  elsewhere.SetViewID(3);
  ASSERT_EQ(store.SaveViewIndex(&elsewhere), S_OK);

  CTodoViewIndexItems items;
  // Two of the three rows belong to view 2. They come sorted by ItemIndex, so task 6 with 1000 is
  // ahead of task 5 with 1500.
  ASSERT_EQ(store.GetViewIndexes(2, &items), S_OK);
  ASSERT_EQ(items.GetCount(), 2);
  EXPECT_EQ(items.GetAt(0)->GetTodoItemID(), 6);
  EXPECT_EQ(items.GetAt(1)->GetTodoItemID(), 5);
  EXPECT_EQ(items.GetAt(1)->GetItemIndex(), 1500);
  EXPECT_EQ(items.GetAt(1)->GetVer(), 10);
  EXPECT_EQ(items.GetAt(1)->GetViewID(), 2);

  // Deleting the task directly leaves its view entry behind. The purge then removes 2:6 and keeps
  // the entries of task 5 in both views.
  raw.Exec("delete from TodoItems where TodoItemID = 6");
  ASSERT_EQ(store.PurgeViewIndexes(), S_OK);
  EXPECT_EQ(raw.Rows("select ViewID || ':' || TodoItemID from ViewIndexes order by ViewID"),
            (std::vector<std::string>{"2:5", "3:5"}));
  // The row for task 6 is already purged, so the item is pointed at task 5 before the delete. It
  // removes the pair 2:5 and leaves 3:5, which shares just the task.
  other.SetTodoItemID(5);
  other.SetDeleted(TRUE);
  ASSERT_EQ(store.SaveViewIndex(&other), S_OK);
  EXPECT_EQ(raw.Rows("select ViewID from ViewIndexes"), std::vector<std::string>{"3"});
}

// Puts a view in the table's place whose rows fail while the engine steps
// through them (from the second row on), as a damaged or busy file does.
void FailWhileStepping(RawDb& raw, const std::string& table, const std::string& id, const std::string& others) {
  // The sum is the smallest 64-bit integer, whose absolute value doesn't fit, so abs raises an
  // error when the row is computed and not when the statement is prepared. ID 1 passes through and
  // ID 2 fails. The names in others must cover the remaining columns that the store selects, or
  // preparing would fail instead.
  raw.Exec("alter table " + table + " rename to Real" + table + ";"
           "create view " + table + " as select case when " + id + " > 1 then abs(-9223372036854775807 - 1) else " +
           id + " end as " + id + ", " + others + " from Real" + table + ";");
}

TEST_F(SqliteRecordsTest, AListLoadThatFailsPartWayReportsTheFailure) {
  RawDb raw(HostFile());
  // Two rows in each table, numbered 1 and 2: the first can be read and the second breaks the
  // step.
  raw.Exec("insert into Flags (FlagID, Caption) values (1, 'a'); insert into Flags (FlagID, Caption) values (2, 'b');"
           "insert into Places (PlaceID) values (1); insert into Places (PlaceID) values (2);"
           "insert into Bookmarks values (1, 1, 1, NULL, 1); insert into Bookmarks values (2, 2, 2, NULL, 1);"
           "insert into TodoItems (TodoItemID) values (1); insert into TodoItems (TodoItemID) values (2);"
           "insert into ViewIndexes values (1, 1, 1, 1); insert into ViewIndexes values (1, 2, 2, 1);");
  FailWhileStepping(raw, "Flags", "FlagID", "Caption, HideInSelector, \"Index\", Shortcut, Icon, UID, Ver");
  FailWhileStepping(raw, "Places", "PlaceID",
                    "Caption, NoteID, HideFromTodo, HideFromItemProps, OpenHours, UID, Ver, Latitude, Longitude, Radius");
  FailWhileStepping(raw, "Bookmarks", "BookmarkID", "TodoItemID, BookmarkIndex, UID, Ver");
  // Written out by hand because the key here is a pair. The load picks rows by ViewID, so that
  // column has to stay readable and the error sits in ItemIndex of task 2.
  raw.Exec("alter table ViewIndexes rename to RealViewIndexes;"
           "create view ViewIndexes as select ViewID, TodoItemID, "
           "case when TodoItemID = 2 then abs(-9223372036854775807 - 1) else ItemIndex end as ItemIndex, Ver "
           "from RealViewIndexes;");
  const HRESULT failed = CSQLiteDataProvider::SQLiteResultToHResult(SQLITE_ERROR);
  CFlagItems flags;
  EXPECT_EQ(store.GetFlagList(&flags, TRUE), failed);
  // The one flag is the row that was read before the error. A list that isn't empty is therefore
  // no sign of success; the returned code has to be checked.
  EXPECT_EQ(flags.GetCount(), 1);  // what was read stays with the caller
  EXPECT_EQ(TakeText(store.GetLastErrorText()), u"Error reading flag list.");
  CPlaceItems places;
  EXPECT_EQ(store.GetPlaceList(&places), failed);
  EXPECT_EQ(TakeText(store.GetLastErrorText()), u"Error loading context list from the database.");
  CBookmarkList bookmarks;
  EXPECT_EQ(store.GetBookmarkList(&bookmarks), failed);
  EXPECT_EQ(TakeText(store.GetLastErrorText()), u"Error loading bookmarks from the database.");
  CTodoViewIndexItems views;
  EXPECT_EQ(store.GetViewIndexes(1, &views), failed);
  EXPECT_EQ(TakeText(store.GetLastErrorText()), u"Error obtaining to-do view indexes");
}

// A save first looks for the row to choose between update and insert. A lookup that fails must end
// the save, since it says nothing about whether the row is there.
TEST_F(SqliteRecordsTest, ExistenceQueryFailuresAreReportedNotTakenForMissingRows) {
  CNoteItem note;
  note.SetNote(u"x");
  ASSERT_EQ(store.SaveNote(&note), S_OK);
  RawDb raw(HostFile());
  // Lookups of note 1 fail; inserts still reach the table.
  raw.Exec("alter table Notes rename to RealNotes;"
           "create view Notes as select case when NoteID = 1 then abs(-9223372036854775807 - 1) else NoteID end "
           "as NoteID, Note from RealNotes;"
           "create trigger add_note instead of insert on Notes begin insert into RealNotes (Note) values (new.Note); "
           "end;");
  note.SetNote(u"changed");
  // If the failed lookup were taken for a missing row, the insert would go through the add_note
  // trigger and put a second note into RealNotes.
  EXPECT_EQ(store.SaveNote(&note), CSQLiteDataProvider::SQLiteResultToHResult(SQLITE_ERROR));
  EXPECT_EQ(TakeText(store.GetLastErrorText()), u"Error saving a note to the database.");
  EXPECT_EQ(raw.Value("select count(*) from RealNotes"), "1");  // no duplicate under a new ID
  // The item keeps its ID after the failure, so saving it again later still aims at the same row.
  EXPECT_EQ(note.GetID(), 1);
}

}  // namespace
