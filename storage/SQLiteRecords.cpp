// CSQLiteDataProvider: contexts with their relations, notes, reminders,
// colour codings, flags, bookmarks and view indexes.
//
// Two save patterns: update-or-insert for records with an ID column (a
// record that is not new is looked for by ID; found means update, otherwise
// an insert gives it its ID), and replace for records keyed by two IDs.
// Every list load fails when stepping through its rows fails.
#include "model/BookmarkList.h"
#include "model/ColorCodingItem.h"
#include "model/FlagItems.h"
#include "model/NoteItem.h"
#include "model/PlaceItems.h"
#include "model/PlaceRelationItem.h"
#include "model/ReminderItem.h"
#include "model/TodoViewIndexItems.h"
#include "platform/base/Printf.h"
#include "storage/SQLiteDataProvider.h"
#include "storage/SQLiteStatement.h"
#include "storage/StoreStrings.h"

#include <sqlite3.h>

#include <functional>
#include <string>


// --- statements shared with the task operations ---

const char* const CSQLiteDataProvider::kInsertReminder =
    "insert into Reminders (\tTodoItemID,\tReminder,\tNextAlert,\tAutoAlert,\tAutoAlertDelta,\tLimitAutoAlertCount,"
    "\tMaxAutoAlertCount,\tAutoAlertIndex,\tReminderState,\tAlertAction,\tEmail,\tAppPath,\tAudioFile,"
    "\tPPCAudioFile) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

// The parameters stand in the same order as in kInsertReminder, so BindReminder can fill either
// statement. The ID is no parameter: UpdateOrInsert formats it into the text in place of %i. The
// missing space before "where" does no harm, since a parameter mark ends at the first character
// that is not a digit.
static const char kUpdateReminder[] =
    "update Reminders set\tTodoItemID=?,\tReminder=?,\tNextAlert=?,\tAutoAlert=?,\tAutoAlertDelta=?,"
    "\tLimitAutoAlertCount=?,\tMaxAutoAlertCount=?,\tAutoAlertIndex=?,\tReminderState=?,\tAlertAction=?,"
    "\tEmail=?,\tAppPath=?,\tAudioFile=?,\tPPCAudioFile=?where ReminderID = %i";

const char* const CSQLiteDataProvider::kInsertColorCoding =
    "insert into ColorCoding (TodoItemID, Font, Size, Bold, Italic, Underline, StrikeThrough, FontColor, "
    "HighlightColor, ChildrenIheritColorCoding, UnderlineColor, SideBarColor, BackgroundColor1_1, "
    "BackgroundColor1_2, BackgroundColor2_1, BackgroundColor2_2, UnderlineEntireRowColor, "
    "UnderlineEntireRowthickness, UnderlineDotted, BackgroundGradientToCenter, IndentRowLineAndBackground) "
    "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

// This takes the same twenty-one parameters in the same order as kInsertColorCoding, with the
// record's ID formatted in at %i. A change to one column list has to be made in both.
static const char kUpdateColorCoding[] =
    "update ColorCoding set TodoItemID=?, Font=?, Size=?, Bold=?, Italic=?, Underline=?, StrikeThrough=?, "
    "FontColor=?, HighlightColor=?, ChildrenIheritColorCoding=?, UnderlineColor=?, SideBarColor=?, "
    "BackgroundColor1_1=?, BackgroundColor1_2=?, BackgroundColor2_1=?, BackgroundColor2_2=?, "
    "UnderlineEntireRowColor=?, UnderlineEntireRowthickness=?, UnderlineDotted=?, BackgroundGradientToCenter=?, "
    "IndentRowLineAndBackground=?where ColorCodingID = %i";

// --- readers and binders ---

namespace {

void ReadPlace(const CSQLiteStatement& s, CPlaceItem* place) {
  // The positions are those of "select * from Places", so they depend on the column order of the
  // table. Text, blob and coordinate columns that are null are skipped, which leaves the new
  // item's own defaults in place.
  place->SetID(s.ColumnInt(0));
  if (!s.IsNull(1)) place->SetCaption(s.ColumnText(1));
  place->SetNoteID(s.ColumnInt(2));
  place->SetHideFromTodo(s.ColumnInt(3));
  place->SetHideFromItemProps(s.ColumnInt(4));
  // SetOpenHours gets a pointer without a length, so only a blob of exactly OPEN_HOURS_BYTES may
  // reach it; a shorter one would be read past its end. The memory belongs to the statement and
  // lasts only until the next step, so the setter has to copy it.
  if (!s.IsNull(5) && s.ColumnBytes(5) == OPEN_HOURS_BYTES) {
    place->SetOpenHours(static_cast<const BYTE*>(s.ColumnBlob(5)));
  }
  if (!s.IsNull(6)) place->SetUID(s.ColumnText(6));
  place->SetVer(s.ColumnInt64(7));
  if (!s.IsNull(8)) {
    double latitude = s.ColumnDouble(8);
    // A latitude outside the range is dropped and the item stays without one. The limits match
    // those in BindPlace, so what one writes the other accepts.
    if (latitude >= -90.0 && latitude <= 90.0) place->SetLatitude(latitude);
  }
  if (!s.IsNull(9)) {
    double longitude = s.ColumnDouble(9);
    if (longitude >= -180.0 && longitude <= 180.0) place->SetLongitude(longitude);
  }
  if (!s.IsNull(10)) place->SetRadius(s.ColumnInt(10));
}

int BindPlace(const CPlaceItem* place, CSQLiteStatement& s) {
  // The coordinates are tested below as "not within the range" instead of "below or above it".
  // That also catches NaN, for which both comparisons are false. So 91.0 and NaN are stored as
  // null, while 90.0 is stored as it is.
  double latitude = place->GetLatitude();
  double longitude = place->GetLongitude();
  s.BeginBind();
  // The ten binds follow the column order of the insert and the update in SavePlace. A note ID
  // below 1 is stored as null and read back as 0, so "no note" survives the round trip.
  s.BindTextOrNull(place->GetCaption())
      .BindIntOrNull(place->GetNoteID(), place->GetNoteID() < 1)
      .BindInt(place->GetHideFromTodo())
      .BindInt(place->GetHideFromItemProps())
      .BindBlob(place->GetOpenHours(), OPEN_HOURS_BYTES)
      .BindText(place->GetUID())
      .BindInt64(place->GetVer())
      .BindDoubleOrNull(latitude, !(latitude >= -90.0 && latitude <= 90.0))
      .BindDoubleOrNull(longitude, !(longitude >= -180.0 && longitude <= 180.0))
      .BindIntOrNull(place->GetRadius(), place->GetRadius() < 0);
  return s.BindResult();
}

void ReadNote(const CSQLiteStatement& s, CNoteItem* note) {
  note->SetID(s.ColumnInt(0));
  if (!s.IsNull(1)) note->SetNote(s.ColumnText(1));
}

int BindNote(const CNoteItem* note, CSQLiteStatement& s) {
  s.BeginBind();
  s.BindTextOrNull(note->GetNote());
  return s.BindResult();
}

void ReadFlag(const CSQLiteStatement& s, CFlagItem* flag) {
  flag->SetID(s.ColumnInt(0));
  if (!s.IsNull(1)) flag->SetCaption(s.ColumnText(1));
  flag->SetHideInSelector(s.ColumnInt(2));
  flag->SetIndex(s.ColumnInt(3));
  flag->SetShortcut(s.ColumnInt(4));
  int bytes = s.ColumnBytes(5);
  // The icon column is null when GetFlagList was asked to leave icons out, and an empty blob is
  // treated the same way. In both cases the flag's icon is not touched.
  if (!s.IsNull(5) && bytes >= 1) flag->SetIcon(static_cast<const BYTE*>(s.ColumnBlob(5)), static_cast<DWORD>(bytes));
  if (!s.IsNull(6)) flag->SetUID(s.ColumnText(6));
  flag->SetVer(s.ColumnInt64(7));
}

int BindFlag(const CFlagItem* flag, CSQLiteStatement& s) {
  s.BeginBind();
  // The order matches the insert and the update in SaveFlag. The icon is written on every save, so
  // the flag must hold its real icon when it is saved.
  s.BindTextOrNull(flag->GetCaption())
      .BindInt(flag->GetHideInSelector())
      .BindInt(flag->GetIndex())
      .BindInt(flag->GetShortcut())
      .BindBlob(flag->GetIcon(), static_cast<int>(flag->GetIconLength()))
      .BindText(flag->GetUID())
      .BindInt64(flag->GetVer());
  return s.BindResult();
}

void ReadBookmark(const CSQLiteStatement& s, CBookmarkItem* bookmark) {
  bookmark->SetID(s.ColumnInt(0));
  bookmark->SetTodoItemID(s.ColumnInt(1));
  bookmark->SetBookmarkIndex(s.ColumnInt(2));
  if (!s.IsNull(3)) bookmark->SetUID(s.ColumnText(3));
  bookmark->SetVer(s.ColumnInt64(4));
}

int BindBookmark(const CBookmarkItem* bookmark, CSQLiteStatement& s) {
  s.BeginBind();
  s.BindInt(bookmark->GetTodoItemID())
      .BindInt(bookmark->GetBookmarkIndex())
      .BindText(bookmark->GetUID())
      .BindInt64(bookmark->GetVer());
  return s.BindResult();
}

void ReadViewIndex(const CSQLiteStatement& s, CTodoViewIndexItem* entry) {
  // The row has no ID column, being keyed by view and task. The entry gets the same fixed ID 1
  // that SaveViewIndex gives it after a successful save.
  entry->SetID(1);
  entry->SetViewID(s.ColumnInt(0));
  entry->SetTodoItemID(s.ColumnInt(1));
  entry->SetItemIndex(s.ColumnInt(2));
  entry->SetVer(s.ColumnInt64(3));
}

void ReadPlaceRelation(const CSQLiteStatement& s, CPlaceRelationItem* relation) {
  // As with view indexes, the fixed ID 1 matches what SavePlaceRelation sets once the pair is
  // stored.
  relation->SetID(1);
  relation->SetPlaceID(s.ColumnInt(0));
  relation->SetParentPlaceID(s.ColumnInt(1));
}

}  // namespace

void CSQLiteDataProvider::ReadReminder(const CSQLiteStatement& s, CReminderItem* reminder) {
  // Column 0 is the ID, so each later column stands one place after its index in the bind chain of
  // BindReminder. Numbers are read without a null check because the engine returns 0 for null;
  // texts that are null leave the item's own value.
  reminder->SetID(s.ColumnInt(0));
  reminder->SetTodoItemID(s.ColumnInt(1));
  reminder->SetReminderDateTime(s.ColumnDouble(2));
  reminder->SetNextAlertDateTime(s.ColumnDouble(3));
  reminder->SetIsAutoAlertEnabled(s.ColumnInt(4));
  reminder->SetAutoAlertDelta(s.ColumnDouble(5));
  reminder->SetLimitAutoAlertCount(s.ColumnInt(6));
  reminder->SetMaxAutoAlertCount(s.ColumnInt(7));
  reminder->SetAutoAlertIndex(s.ColumnInt(8));
  reminder->SetReminderState(s.ColumnInt(9));
  // The action is stored as a signed number and cast back here. The bits survive both ways:
  // 0x80000000 is written as -2147483648 and reads as 0x80000000 again.
  reminder->SetAlertAction(static_cast<DWORD>(s.ColumnInt(10)));
  if (!s.IsNull(11)) reminder->SetEmail(s.ColumnText(11));
  if (!s.IsNull(12)) reminder->SetAppPath(s.ColumnText(12));
  if (!s.IsNull(13)) reminder->SetAudioFile(s.ColumnText(13));
  if (!s.IsNull(14)) reminder->SetPPCAudioFile(s.ColumnText(14));
}

int CSQLiteDataProvider::BindReminder(const CReminderItem* r, CSQLiteStatement& s) {
  s.BeginBind();
  // The fourteen binds serve both kInsertReminder and kUpdateReminder, so their order is fixed by
  // the column lists of those two statements.
  s.BindInt(r->GetTodoItemID())
      .BindDouble(r->GetReminderDateTime())
      .BindDouble(r->GetNextAlertDateTime())
      .BindInt(r->GetIsAutoAlertEnabled())
      .BindDouble(r->GetAutoAlertDelta())
      .BindInt(r->GetLimitAutoAlertCount())
      .BindInt(r->GetMaxAutoAlertCount())
      .BindInt(r->GetAutoAlertIndex())
      .BindInt(r->GetReminderState())
      .BindInt(static_cast<LONG>(r->GetAlertAction()))
      .BindTextOrNull(r->GetEmail())
      .BindTextOrNull(r->GetAppPath())
      .BindTextOrNull(r->GetAudioFile())
      .BindTextOrNull(r->GetPPCAudioFile());
  return s.BindResult();
}

namespace {

// The colour values whose "not set" is -1; the others are not set below 0.
bool IsColorValue(int which) {
  // A new colour in CColorCodingItem::Value must be added to this list. Otherwise BindColorCoding
  // treats its negative values as not set and stores null for them.
  switch (which) {
    case CColorCodingItem::kFontColor:
    case CColorCodingItem::kHighlightColor:
    case CColorCodingItem::kUnderlineColor:
    case CColorCodingItem::kSideBarColor:
    case CColorCodingItem::kBackgroundColor1_1:
    case CColorCodingItem::kBackgroundColor1_2:
    case CColorCodingItem::kBackgroundColor2_1:
    case CColorCodingItem::kBackgroundColor2_2:
    case CColorCodingItem::kUnderlineEntireRowColor:
      return true;
    default:
      return false;
  }
}

}  // namespace

void CSQLiteDataProvider::ReadColorCoding(const CSQLiteStatement& s, CColorCodingItem* c) {
  c->SetID(s.ColumnInt(0));
  c->SetTodoItemID(s.ColumnInt(1));
  if (!s.IsNull(2)) c->SetFont(s.ColumnText(2));
  // Value i lives in column 3 + i, after the ID, the task ID and the font: value 0 is read from
  // column 3 and value 18 from column 21. The enumeration, the table and the two statements have
  // to agree on this order.
  for (int i = 0; i < CColorCodingItem::kValueCount; ++i) {
    // A null column is what BindColorCoding writes for a value that is not set, so it is skipped
    // and the item keeps its own default.
    if (!s.IsNull(3 + i)) c->SetValue(static_cast<CColorCodingItem::Value>(i), s.ColumnInt(3 + i));
  }
}

int CSQLiteDataProvider::BindColorCoding(const CColorCodingItem* c, CSQLiteStatement& s) {
  s.BeginBind();
  s.BindInt(c->GetTodoItemID()).BindTextOrNull(c->GetFont());
  for (int i = 0; i < CColorCodingItem::kValueCount; ++i) {
    LONG value = c->GetValue(static_cast<CColorCodingItem::Value>(i));
    // The test depends on the kind of value: -2 as a font colour is stored as -2, while -2 as a
    // size becomes null. Only -1 makes a colour null.
    s.BindIntOrNull(value, IsColorValue(i) ? value == -1 : value < 0);
  }
  return s.BindResult();
}

// --- the update-or-insert pattern ---

namespace {

// Steps 3 to 6 of an update-or-insert save (the caller handles deleted
// records and the error text). Returns an engine code.
int UpdateOrInsert(CSQLiteDataProvider* store, CDataItem* record, const char* existsQuery, const char* insert,
                   const char* update, const std::function<int(CSQLiteStatement&)>& bind,
                   const char* keyedInsert = nullptr) {
  sqlite3* db = static_cast<sqlite3*>(store->GetConnection());
  bool found = false;
  // A new record goes straight to the insert. For the others the row is looked up, because a
  // record can carry an ID whose row has since been deleted, and an update would then change
  // nothing and still succeed.
  if (!record->IsNew()) {
    LONGLONG id = 0;
    int rc = store->ExecuteScalar(Sql(existsQuery, record->GetID()).c_str(), &id);
    if (rc != SQLITE_OK) return rc;
    // The variable starts at 0 and the query selects the ID itself, so 0 means there is no such
    // row. An ID of 0 can therefore never count as found.
    found = id != 0;
  }
  // A record whose row went (an undo puts it back) comes back under its own
  // ID where the caller gives an insert that takes it as its last parameter.
  const bool keyed = !found && keyedInsert != nullptr && !record->IsNew() && record->GetID() > 0;
  // Only the update is formatted with the ID. The inserts are used as they stand and must not
  // contain a %i.
  std::string sql = found ? Sql(update, record->GetID()) : std::string(keyed ? keyedInsert : insert);
  CSQLiteStatement statement;
  int rc = store->PrepareStatement(sql.c_str(), &statement);
  if (rc != SQLITE_OK) return rc;
  rc = bind(statement);
  // The caller's bind has filled its parameters and this call adds the next one, so the ID must be
  // the last parameter of the keyed insert. Starting a new bind here would put the ID into the
  // first parameter.
  if (rc == SQLITE_OK && keyed) rc = statement.BindInt(record->GetID()).BindResult();
  if (rc != SQLITE_OK) return rc;
  rc = Finished(statement.Step());
  if (rc != SQLITE_OK) return rc;
  if (!found) {
    // The engine keeps only the last row ID per connection, so it is read right after the step,
    // before another insert can replace it. An update skips this and the record keeps its ID.
    LONG id = static_cast<LONG>(sqlite3_last_insert_rowid(db) & 0xFFFFFFFF);
    if (id > 0) record->SetID(id);
  }
  return SQLITE_OK;
}

}  // namespace

// --- contexts ---

HRESULT CSQLiteDataProvider::GetPlaceList(CPlaceItems* places) {
  // Loading takes two passes: first all places, then for each of them the relations in which it is
  // the parent. The list is emptied beforehand, so after a failure it may hold places without all
  // their relations.
  PostProgressText(IDS_STORE_LOADING_CONTEXTS);
  PostProgressPos(0);
  PostProgressRange(0, 0);
  ClearLastErrorText();
  places->RemoveAll();
  int rc = SQLITE_OK;
  {
    CSQLiteStatement statement;
    rc = statement.Prepare(m_db, "select * from Places");
    LONG counter = 0;
    // The code is set back to SQLITE_OK at the end of each turn, because the loop condition tests
    // it before the next step. The loop thus leaves either SQLITE_DONE, which is turned into
    // SQLITE_OK below, or the code of the failure.
    while (rc == SQLITE_OK && (rc = statement.Step()) == SQLITE_ROW) {
      auto* place = new CPlaceItem();
      ReadPlace(statement, place);
      places->Add(place);
      PostProgressPos(++counter);
      rc = SQLITE_OK;
    }
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  // This runs one query per place, after the statement over Places has gone out of scope. The
  // check of rc in the condition stops at the first place whose relations cannot be read.
  for (int i = 0; rc == SQLITE_OK && i < places->GetCount(); ++i) {
    CPlaceItem* place = places->GetAt(i);
    CSQLiteStatement statement;
    rc = statement.Prepare(m_db, Sql("select * from PlaceRelations where ParentPlaceID = %i", place->GetID()).c_str());
    while (rc == SQLITE_OK && (rc = statement.Step()) == SQLITE_ROW) {
      auto* relation = new CPlaceRelationItem();
      ReadPlaceRelation(statement, relation);
      // The relation is handed to its parent place and not deleted here, so the place has to keep
      // and free it.
      place->AddRelation(relation);
      rc = SQLITE_OK;
    }
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  if (rc != SQLITE_OK) {
    SetErrorText(IDS_STORE_PLACE_LIST_ERROR, u"Error while loading places, error = %i", rc);
  }
  return SQLiteResultToHResult(rc);
}

HRESULT CSQLiteDataProvider::SavePlace(CPlaceItem* place) {
  ClearLastErrorText();
  int rc = SQLITE_OK;
  if (place->IsDeleted()) {
    LONG id = place->GetID();
    LONG noteID = place->GetNoteID();
    // The deletes belong together and run as one unit. The first that fails ends the chain, since
    // each later one tests r, and its code is what RunAtomically gets back. The place's own row
    // goes last, after the rows that refer to it.
    rc = RunAtomically([&] {
      // A place can stand on either side of a relation, as child or as parent, so both columns are
      // checked and the ID is passed twice.
      int r = ExecuteNonQuery(Sql("delete from PlaceRelations where PlaceID = %i or ParentPlaceID = %i", id, id).c_str());
      if (r == SQLITE_OK) r = ExecuteNonQuery(Sql("delete from TodoItemPlaces where PlaceID = %i", id).c_str());
      // The note belongs to the place and goes with it. An ID of 0 or less means there is none, in
      // line with BindPlace, which stores such IDs as null.
      if (r == SQLITE_OK && noteID > 0) r = ExecuteNonQuery(Sql("delete from Notes where NoteID = %i", noteID).c_str());
      if (r == SQLITE_OK) r = ExecuteNonQuery(Sql("delete from Places where PlaceID = %i", id).c_str());
      return r;
    });
  } else {
    // The last argument is the keyed insert. It repeats the ten columns of BindPlace and adds
    // PlaceID as the eleventh, so a restored place keeps the ID under which relations and task
    // links name it.
    rc = UpdateOrInsert(this, place, "select PlaceID from Places where PlaceID = %i",
                        "insert into Places ( Caption, NoteID, HideFromTodo, HideFromItemProps, OpenHours, UID, Ver, "
                        "Latitude, Longitude, Radius) values (?,?,?,?,?,?,?,?,?,?)",
                        "update Places set Caption=?, NoteID=?, HideFromTodo=?, HideFromItemProps=?, OpenHours=?, "
                        "UID=?, Ver=?, Latitude=?, Longitude=?, Radius=? where PlaceID = %i",
                        [place](CSQLiteStatement& s) { return BindPlace(place, s); },
                        "insert into Places ( Caption, NoteID, HideFromTodo, HideFromItemProps, OpenHours, UID, Ver, "
                        "Latitude, Longitude, Radius, PlaceID) values (?,?,?,?,?,?,?,?,?,?,?)");
  }
  if (rc != SQLITE_OK) SetErrorText(IDS_STORE_SAVE_PLACE_ERROR, u"Error saving the place, error = %i", rc);
  return SQLiteResultToHResult(rc);
}

HRESULT CSQLiteDataProvider::SavePlaceRelation(CPlaceRelationItem* relation) {
  ClearLastErrorText();
  int rc = SQLITE_OK;
  if (relation->IsDeleted()) {
    // A relation has no ID of its own in the table, so the row is found by both place IDs
    // together.
    rc = ExecuteNonQuery(Sql("delete from PlaceRelations where PlaceID = %i and ParentPlaceID = %i",
                             relation->GetPlaceID(), relation->GetParentPlaceID())
                             .c_str());
  } else {
    CSQLiteStatement statement;
    // The replace makes saving the same pair twice harmless where the two columns form the unique
    // key, so no lookup is needed first.
    rc = PrepareStatement("replace into PlaceRelations (PlaceID,\tParentPlaceID) values (?, ?)", &statement);
    if (rc == SQLITE_OK) {
      statement.BeginBind();
      statement.BindInt(relation->GetPlaceID()).BindInt(relation->GetParentPlaceID());
      rc = statement.BindResult();
    }
    if (rc == SQLITE_OK) rc = Finished(statement.Step());
    if (rc == SQLITE_OK) relation->SetID(1);
  }
  if (rc != SQLITE_OK) {
    SetErrorText(IDS_STORE_SAVE_PLACE_RELATION_ERROR, u"Error saving the place relation, error = %i", rc);
  }
  return SQLiteResultToHResult(rc);
}

// --- single-row readers ---

namespace {

// Reads the row of a one-row query into the record; *found tells whether
// there was one. Returns the engine code of a failure, else SQLITE_OK.
template <class Record, class Reader>
int ReadOne(sqlite3* db, const std::string& sql, Record* record, Reader read, bool* found) {
  *found = false;
  CSQLiteStatement statement;
  int rc = statement.Prepare(db, sql.c_str());
  if (rc != SQLITE_OK) return rc;
  // One step is enough because the callers select by ID; further rows would be ignored. Without a
  // row the record is not touched, and SQLITE_DONE is returned as SQLITE_OK so that only *found
  // tells the difference.
  rc = statement.Step();
  if (rc == SQLITE_ROW) {
    read(statement, record);
    *found = true;
    return SQLITE_OK;
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

HRESULT CSQLiteDataProvider::GetNote(LONG noteID, CNoteItem* note) {
  ClearLastErrorText();
  bool found = false;
  int rc = ReadOne(m_db, Sql("select * from Notes where NoteID = %i", noteID), note, ReadNote, &found);
  if (rc != SQLITE_OK) {
    SetErrorText(IDS_STORE_READ_NOTE_ERROR, u"Error reading the note, error = %i", rc);
    return SQLiteResultToHResult(rc);
  }
  // S_FALSE means the query ran and there is no such note. It sets no error text and passes a
  // SUCCEEDED test, so callers that need the note have to compare with S_OK.
  return found ? S_OK : S_FALSE;
}

HRESULT CSQLiteDataProvider::GetReminder(LONG reminderID, CReminderItem* reminder) {
  ClearLastErrorText();
  bool found = false;
  int rc = ReadOne(m_db, Sql("select * from Reminders where ReminderID = %i", reminderID), reminder, ReadReminder,
                   &found);
  if (rc != SQLITE_OK) {
    SetErrorText(IDS_STORE_READ_REMINDER_ERROR, u"Error reading the reminder, error = %i", rc);
    return SQLiteResultToHResult(rc);
  }
  return found ? S_OK : S_FALSE;
}

HRESULT CSQLiteDataProvider::GetColorCoding(LONG colorCodingID, CColorCodingItem* colorCoding) {
  ClearLastErrorText();
  bool found = false;
  int rc = ReadOne(m_db, Sql("select * from ColorCoding where ColorCodingID = %i", colorCodingID), colorCoding,
                   ReadColorCoding, &found);
  if (rc != SQLITE_OK) {
    SetErrorText(IDS_STORE_READ_COLOR_CODING_ERROR, u"Error reading the color coding, error = %i", rc);
    return SQLiteResultToHResult(rc);
  }
  return found ? S_OK : S_FALSE;
}

// --- notes, reminders, colour codings ---

HRESULT CSQLiteDataProvider::SaveNote(CNoteItem* note) {
  ClearLastErrorText();
  int rc = SQLITE_OK;
  if (note->IsDeleted()) {
    rc = ExecuteNonQuery(Sql("delete from Notes where NoteID = %i", note->GetID()).c_str());
  } else {
    // A new note has its ID only after this call. A place that refers to it must be saved
    // afterwards, because BindPlace writes the note ID the place holds at that moment.
    rc = UpdateOrInsert(this, note, "select NoteID from Notes where NoteID = %i", "insert into Notes (Note) values (?)",
                        "update Notes set Note = ? where NoteID = %i",
                        [note](CSQLiteStatement& s) { return BindNote(note, s); });
  }
  if (rc != SQLITE_OK) SetErrorText(IDS_TASK_NOTE_SAVE_ERROR, u"Error saving the note, error = %i", rc);
  return SQLiteResultToHResult(rc);
}

HRESULT CSQLiteDataProvider::InsertNote(CNoteItemList* notes) {
  ClearLastErrorText();
  PostProgressRange(0, static_cast<LONG>(notes->size()));
  CSQLiteStatement statement;
  // The statement is prepared once and run for each note, which saves parsing the same text again
  // for every row. Unlike SaveNote, this does not look for existing rows: each entry in the list
  // becomes a new one.
  int rc = PrepareStatement("insert into Notes (Note) values (?)", &statement);
  LONG counter = 0;
  for (CNoteItem* note : *notes) {
    // The first failure ends the run. The notes before it have their IDs, the failing one is
    // marked with -1 and those after it are left as they were. No transaction is opened here, so
    // undoing the earlier inserts is up to the caller.
    if (rc != SQLITE_OK) break;
    // Null entries are skipped and not counted, so the progress position can end below the range
    // announced above.
    if (note == nullptr) continue;
    // BindNote begins with BeginBind, which readies the same statement for another run; binding
    // without it would not work on the second note.
    rc = BindNote(note, statement);
    if (rc == SQLITE_OK) rc = Finished(statement.Step());
    if (rc == SQLITE_OK) {
      LONG id = static_cast<LONG>(sqlite3_last_insert_rowid(m_db) & 0xFFFFFFFF);
      if (id > 0) note->SetID(id);
    } else {
      note->SetID(-1);
    }
    PostProgressPos(++counter);
  }
  if (rc != SQLITE_OK) SetErrorText(IDS_TASK_NOTE_SAVE_ERROR, u"Error saving the note, error = %i", rc);
  return SQLiteResultToHResult(rc);
}

HRESULT CSQLiteDataProvider::SaveReminder(CReminderItem* reminder) {
  ClearLastErrorText();
  int rc = SQLITE_OK;
  if (reminder->IsDeleted()) {
    rc = ExecuteNonQuery(Sql("delete from Reminders where ReminderID = %i", reminder->GetID()).c_str());
  } else {
    // Without a keyed insert, a reminder whose row has gone is stored under a new ID, which
    // replaces the old one in the record.
    rc = UpdateOrInsert(this, reminder, "select ReminderID from Reminders where ReminderID = %i", kInsertReminder,
                        kUpdateReminder, [reminder](CSQLiteStatement& s) { return BindReminder(reminder, s); });
  }
  if (rc != SQLITE_OK) SetErrorText(IDS_STORE_SAVE_REMINDER_ERROR, u"Error saving the reminder, error = %i", rc);
  return SQLiteResultToHResult(rc);
}

HRESULT CSQLiteDataProvider::SaveColorCoding(CColorCodingItem* colorCoding) {
  ClearLastErrorText();
  int rc = SQLITE_OK;
  if (colorCoding->IsDeleted()) {
    // The delete goes by ID alone and succeeds even when no such row exists, so deleting the same
    // record twice does no harm.
    rc = ExecuteNonQuery(Sql("delete from ColorCoding where ColorCodingID = %i", colorCoding->GetID()).c_str());
  } else {
    rc = UpdateOrInsert(this, colorCoding, "select ColorCodingID from ColorCoding where ColorCodingID = %i",
                        kInsertColorCoding, kUpdateColorCoding,
                        [colorCoding](CSQLiteStatement& s) { return BindColorCoding(colorCoding, s); });
  }
  if (rc != SQLITE_OK) {
    SetErrorText(IDS_STORE_SAVE_COLOR_CODING_ERROR, u"Error saving the color coding, error = %i", rc);
  }
  return SQLiteResultToHResult(rc);
}

// --- flags ---

HRESULT CSQLiteDataProvider::GetFlagList(CFlagItems* flags, BOOL bAllColumns) {
  PostProgressText(IDS_STORE_LOADING_FLAGS);
  PostProgressPos(0);
  PostProgressRange(0, 0);
  ClearLastErrorText();
  flags->RemoveAll();
  CSQLiteStatement statement;
  // The short form saves reading the icons but keeps a null in their place, because ReadFlag
  // expects the UID in column 6 and the version in column 7. A flag loaded this way carries no
  // stored icon, and saving it would write over the one in the table.
  int rc = statement.Prepare(m_db, bAllColumns ? "select * from Flags"
                                               : "select FlagID, Caption, HideInSelector, \"Index\", Shortcut, "
                                                 "NULL as Icon, UID, Ver from Flags");
  LONG counter = 0;
  // The flags are read in whatever order the engine returns them; the query sets none. As in the
  // other list loads, a failed step leaves its code in rc and the flags read so far in the list.
  while (rc == SQLITE_OK && (rc = statement.Step()) == SQLITE_ROW) {
    auto* flag = new CFlagItem();
    ReadFlag(statement, flag);
    flags->Add(flag);
    PostProgressPos(++counter);
    rc = SQLITE_OK;
  }
  if (rc == SQLITE_DONE) rc = SQLITE_OK;
  if (rc != SQLITE_OK) SetErrorText(IDS_STORE_READ_FLAGS_ERROR, u"Error while loading flags, error = %i", rc);
  return SQLiteResultToHResult(rc);
}

HRESULT CSQLiteDataProvider::SaveFlag(CFlagItem* flag) {
  ClearLastErrorText();
  int rc = SQLITE_OK;
  if (flag->IsDeleted()) {
    rc = ExecuteNonQuery(Sql("delete from Flags where FlagID = %i", flag->GetID()).c_str());
  } else {
    // Index is a keyword in SQL and has to stay in quotes as a column name, here as in
    // GetFlagList; without them the statement does not parse.
    rc = UpdateOrInsert(this, flag, "select FlagID from Flags where FlagID = %i",
                        "insert into Flags ( Caption, HideInSelector, \"Index\", Shortcut, Icon, UID, Ver) "
                        "values (?,?,?,?,?,?,?)",
                        "update Flags set Caption=?, HideInSelector=?, \"Index\"=?, Shortcut=?, Icon=?, UID=?, "
                        "Ver=? where FlagID = %i",
                        [flag](CSQLiteStatement& s) { return BindFlag(flag, s); });
  }
  if (rc != SQLITE_OK) SetErrorText(IDS_STORE_SAVE_FLAG_ERROR, u"Error saving the flag, error = %i", rc);
  return SQLiteResultToHResult(rc);
}

// --- bookmarks ---

HRESULT CSQLiteDataProvider::GetBookmarkList(CBookmarkList* bookmarks) {
  PostProgressText(IDS_STORE_LOADING_BOOKMARKS);
  PostProgressPos(0);
  PostProgressRange(0, 0);
  ClearLastErrorText();
  bookmarks->RemoveAll();
  CSQLiteStatement statement;
  // The order comes from the query, so the list is in bookmark order without sorting afterwards.
  // ReadBookmark takes the columns by position, as the table defines them.
  int rc = statement.Prepare(m_db, "select * from Bookmarks order by BookmarkIndex");
  LONG counter = 0;
  while (rc == SQLITE_OK && (rc = statement.Step()) == SQLITE_ROW) {
    auto* bookmark = new CBookmarkItem();
    ReadBookmark(statement, bookmark);
    bookmarks->Add(bookmark);
    PostProgressPos(++counter);
    rc = SQLITE_OK;
  }
  if (rc == SQLITE_DONE) rc = SQLITE_OK;
  if (rc != SQLITE_OK) {
    SetErrorText(IDS_STORE_READ_BOOKMARKS_ERROR, u"Error while loading bookmarks, error = %i", rc);
  }
  return SQLiteResultToHResult(rc);
}

HRESULT CSQLiteDataProvider::SaveBookmark(CBookmarkItem* bookmark) {
  ClearLastErrorText();
  int rc = SQLITE_OK;
  if (bookmark->IsDeleted()) {
    rc = ExecuteNonQuery(Sql("delete from Bookmarks where BookmarkID = %i", bookmark->GetID()).c_str());
  } else {
    rc = UpdateOrInsert(this, bookmark, "select BookmarkID from Bookmarks where BookmarkID = %i",
                        "insert into Bookmarks ( TodoItemID, BookmarkIndex, UID, Ver) values (?,?,?,?)",
                        "update Bookmarks set TodoItemID=?, BookmarkIndex=?, UID=?, Ver=? where BookmarkID = %i",
                        [bookmark](CSQLiteStatement& s) { return BindBookmark(bookmark, s); });
  }
  if (rc != SQLITE_OK) SetErrorText(IDS_STORE_SAVE_BOOKMARK_ERROR, u"Error saving the bookmark, error = %i", rc);
  return SQLiteResultToHResult(rc);
}

// --- view indexes ---

HRESULT CSQLiteDataProvider::ReadViewIndexes(LONG viewID, CTodoViewIndexItems* items) {
  ClearLastErrorText();
  items->RemoveAll();
  CSQLiteStatement statement;
  int rc = statement.Prepare(m_db, Sql("select v.ViewID, v.TodoItemID, v.ItemIndex, v.Ver from ViewIndexes v join "
                                       "TodoItems t on t.TodoItemID = v.TodoItemID where v.ViewID=%i order by "
                                       "v.ItemIndex",
                                       viewID)
                                       .c_str());
  while (rc == SQLITE_OK && (rc = statement.Step()) == SQLITE_ROW) {
    // The entry lives on the stack for one turn only, so the list has to store a copy. The other
    // list loads here create their items with new and hand over the pointer.
    CTodoViewIndexItem entry;
    ReadViewIndex(statement, &entry);
    items->Add(entry);
    rc = SQLITE_OK;
  }
  if (rc == SQLITE_DONE) rc = SQLITE_OK;
  if (rc != SQLITE_OK) {
    SetErrorText(IDS_STORE_READ_VIEW_INDEXES_ERROR, u"Error while loading to-do view item indexes, error = %i", rc);
  }
  return SQLiteResultToHResult(rc);
}

HRESULT CSQLiteDataProvider::SaveViewIndex(CTodoViewIndexItem* entry) {
  ClearLastErrorText();
  int rc = SQLITE_OK;
  if (entry->IsDeleted()) {
    rc = ExecuteNonQuery(Sql("delete from ViewIndexes where ViewID=%i and TodoItemID=%i", entry->GetViewID(),
                             entry->GetTodoItemID())
                             .c_str());
  } else {
    CSQLiteStatement statement;
    // An entry is identified by view and task. With that pair as the unique key, moving a task
    // within a view replaces its row with the new ItemIndex and needs no lookup.
    rc = PrepareStatement("replace into ViewIndexes (ViewID, TodoItemID, ItemIndex, Ver) values (?,?,?,?)", &statement);
    if (rc == SQLITE_OK) {
      statement.BeginBind();
      statement.BindInt(entry->GetViewID())
          .BindInt(entry->GetTodoItemID())
          .BindInt(entry->GetItemIndex())
          .BindInt64(entry->GetVer());
      rc = statement.BindResult();
    }
    if (rc == SQLITE_OK) rc = Finished(statement.Step());
    // The ID is set only once the row is written, so a failed save leaves the entry as it was and
    // it can be saved again.
    if (rc == SQLITE_OK) entry->SetID(1);
  }
  if (rc != SQLITE_OK) {
    SetErrorText(IDS_STORE_SAVE_VIEW_INDEX_ERROR, u"Error saving the to-do item view index, error = %i", rc);
  }
  return SQLiteResultToHResult(rc);
}

HRESULT CSQLiteDataProvider::PurgeViewIndexes() {
  return SQLiteResultToHResult(
      ExecuteNonQuery("delete from ViewIndexes where TodoItemID not in (select TodoItemID from TodoItems)"));
}
