// CMSSQLDataProvider: contexts and their relations, notes, reminders, colour
// codings, flags, view indexes, tombstones and internet-sync rows.
//
// UIDs, servers and file UIDs come from outside (datasets, the sync
// server): they go into statements only quoted, their quotes doubled, and
// the provider binds every quoted text as a value.
#include "model/ColorCodingItem.h"
#include "model/DeletedItem.h"
#include "model/FlagItem.h"
#include "model/FlagItems.h"
#include "model/InetSyncItem.h"
#include "model/InetSyncItems.h"
#include "model/NoteItem.h"
#include "model/PlaceItem.h"
#include "model/PlaceItems.h"
#include "model/PlaceRelationItem.h"
#include "model/ReminderItem.h"
#include "model/TodoViewIndexItem.h"
#include "model/TodoViewIndexItems.h"
#include "platform/base/Bstr.h"
#include "platform/base/Printf.h"
#include "platform/base/SystemTime.h"
#include "storage/StoreStrings.h"
#include "stores/MSSQLDataProvider.h"
#include "stores/MSSQLRows.h"

#include <list>

namespace {

// Size in bytes for a text parameter, terminating NUL included: "abc" gives (3 + 1) * 2 = 8, and
// an empty text gives 2, so a text entry is never 0.
DBLENGTH TextSize(const CString& text) { return static_cast<DBLENGTH>((text.GetLength() + 1) * sizeof(char16_t)); }

// Frees what is still in the list. Records that have passed to another holder must be taken out of
// the list first, or they would be freed under that holder; GetPlaceList relies on this.
template <class Record>
void DeleteAll(std::list<Record*>* records) {
  for (Record* record : *records) delete record;
  records->clear();
}

}  // namespace

// The save path for tables whose key the engine numbers. Callers pass an insert and an update that
// name the columns in the same order, the update with the key as one more parameter at the end, so
// a single writer can serve both. A column added to one statement has to go to the same place in
// the other and in the writer.
HRESULT CMSSQLDataProvider::SaveWithIdentity(CDataItem* record, LPCTSTR insert, LPCTSTR update,
                                             const ParamWriter& writer, LPCTSTR errorFormat, UINT errorID,
                                             const SizeList* sizes, const KeyedInsert* keyed) {
  // With no existence query the choice between insert and update rests on the record itself, and
  // `true` makes a newly inserted record take the number of its row as its ID.
  return SaveDataItem(nullptr, insert, update, record, writer, errorFormat, errorID, true, sizes, keyed);
}

// --- contexts ---

HRESULT CMSSQLDataProvider::GetPlaceList(CPlaceItems* places) {
  PostProgressText(IDS_STORE_LOADING_CONTEXTS);
  PostProgressPos(0);
  ClearLastErrorText();
  // Emptied before the load, and filled only after both queries have succeeded: on failure the
  // caller gets an empty list, never contexts without their relations.
  places->RemoveAll();
  std::list<CPlaceItem*> loaded;
  HRESULT hr = LoadList(u"select * from Places", &loaded, &MSSQLRows::ReadPlace,
                        u"Error while loading places, hr = 0x%.8x", IDS_STORE_PLACE_LIST_ERROR);
  std::list<CPlaceRelationItem*> relations;
  if (SUCCEEDED(hr)) {
    hr = LoadList(u"select * from PlaceRelations", &relations, &MSSQLRows::ReadPlaceRelation,
                  u"Error while loading place relations, hr = 0x%.8x", IDS_STORE_PLACE_LIST_ERROR);
  }
  // Joins the two lists in memory: each context takes the relations that name it as parent. With
  // relations (PlaceID 5, parent 2), (7, 2) and (5, 3), context 2 takes the first two and context
  // 3 the last. Every match leaves the list, so later contexts search fewer entries.
  if (SUCCEEDED(hr)) {
    for (CPlaceItem* place : loaded) {
      for (auto it = relations.begin(); it != relations.end();) {
        if ((*it)->GetParentPlaceID() == place->GetID()) {
          place->AddRelation(*it);
          // The relation now hangs on its context, so it must leave the list without being
          // deleted, or the cleanup at the end would free it. erase returns the next position,
          // which is why only the other branch advances the iterator.
          it = relations.erase(it);
        } else {
          ++it;
        }
      }
      places->Add(place);
    }
    // Drops the pointers without deleting them, as the contexts are in the caller's list now;
    // otherwise the next line would free them there.
    loaded.clear();
  }
  // Has work to do only when the relations failed to load after the contexts had been read; on
  // success the list is already empty.
  DeleteAll(&loaded);
  // After a success, this frees the relations whose parent is not among the loaded contexts.
  DeleteAll(&relations);
  return hr;
}

// Deleting a context also removes its relations, its links to tasks and its note, while the tasks
// stay. Any other state is an insert or an update of the Places row alone; relations are saved one
// by one through SavePlaceRelation.
HRESULT CMSSQLDataProvider::SavePlace(CPlaceItem* place) {
  ClearLastErrorText();
  if (place->IsDeleted()) {
    // Each step runs only if the one before succeeded, and the first failure is the result of the
    // whole, which lets RunAtomically tell that the change must not stand. The Places row goes
    // last, after the rows that refer to it.
    return RunAtomically([&] {
      LONG id = place->GetID();
      // Both columns are tested because a context can stand on either side of a relation: deleting
      // 4 removes (PlaceID 4, parent 1) as well as (PlaceID 9, parent 4).
      HRESULT hr = ExecuteNonQuery(
          (MSSQLStatement(u"delete from PlaceRelations where PlaceID=") << id << u" or ParentPlaceID=" << id).c_str());
      if (SUCCEEDED(hr)) hr = ExecuteNonQuery((MSSQLStatement(u"delete from TodoItemPlaces where PlaceID=") << id).c_str());
      // The note's number comes from the record in memory, not from the table; zero or less means
      // there is no note to delete.
      if (SUCCEEDED(hr) && place->GetNoteID() > 0) {
        hr = ExecuteNonQuery((MSSQLStatement(u"delete from Notes where NoteID=") << place->GetNoteID()).c_str());
      }
      if (SUCCEEDED(hr)) hr = ExecuteNonQuery((MSSQLStatement(u"delete from Places where PlaceID=") << id).c_str());
      return hr;
    });
  }
  // One entry for each text or binary parameter, in the order of the statement: Caption,
  // OpenHours, UID. Numeric columns have no entry, so a new text column needs its entry at the
  // matching position.
  SizeList sizes = {TextSize(place->GetCaption()), OPEN_HOURS_BYTES, TextSize(place->GetUID())};
  // A context whose row went (an undo puts it back) comes back under its ID.
  const KeyedInsert keyed{u"Places",
                          u"insert into Places (Caption, NoteID, HideFromTodo, HideFromItemProps, OpenHours, UID, Ver, "
                          u"Latitude, Longitude, Radius, PlaceID) values (?,?,?,?,?,?,?,?,?,?,?)"};
  // The plain insert has ten parameters; the update and the keyed insert have eleven, both with
  // PlaceID last, so the values written for an update that found no row also fit the keyed insert.
  return SaveWithIdentity(place,
                          u"insert into Places (Caption, NoteID, HideFromTodo, HideFromItemProps, OpenHours, UID, Ver, "
                          u"Latitude, Longitude, Radius) values (?,?,?,?,?,?,?,?,?,?)",
                          u"update Places set Caption=?, NoteID=?, HideFromTodo=?, HideFromItemProps=?, OpenHours=?, "
                          u"UID=?, Ver=?, Latitude=?, Longitude=?, Radius=? where PlaceID=?",
                          &MSSQLRows::WritePlace, u"Error saving the place, hr = 0x%.8x", IDS_STORE_SAVE_PLACE_ERROR,
                          &sizes, &keyed);
}

// A relation has no number of its own: the pair of IDs identifies it, for deletion as well as for
// the existence test.
HRESULT CMSSQLDataProvider::SavePlaceRelation(CPlaceRelationItem* relation) {
  ClearLastErrorText();
  if (relation->IsDeleted()) {
    return ExecuteNonQuery((MSSQLStatement(u"delete from PlaceRelations where PlaceID=")
                            << relation->GetPlaceID() << u" and ParentPlaceID=" << relation->GetParentPlaceID())
                               .c_str());
  }
  MSSQLStatement existence(u"select count(1) from PlaceRelations where PlaceID=");
  existence << relation->GetPlaceID() << u" AND ParentPlaceID=" << relation->GetParentPlaceID();
  // There is no update statement, since the pair is all that is written and an existing row has
  // nothing to change. No identity is read back either.
  return SaveDataItem(existence.c_str(), u"insert into PlaceRelations (PlaceID,ParentPlaceID) values (?, ?)", nullptr,
                      relation, &MSSQLRows::WritePlaceRelation, u"Error saving the place relation, hr = 0x%.8x",
                      IDS_STORE_SAVE_PLACE_RELATION_ERROR, false, nullptr);
}

// --- notes ---

HRESULT CMSSQLDataProvider::GetNote(LONG noteID, CNoteItem* note) {
  // A number without a row gives S_FALSE, which SUCCEEDED accepts; a caller that needs the note
  // has to test for S_OK.
  return LoadDataItems((MSSQLStatement(u"select * from Notes where NoteID=") << noteID).c_str(), note, nullptr,
                       &MSSQLRows::ReadNote, u"Error reading the note, hr = 0x%.8x", IDS_STORE_READ_NOTE_ERROR);
}

// Deleting removes the Notes row only. A NoteID held by another record, such as a context, is not
// cleared here.
HRESULT CMSSQLDataProvider::SaveNote(CNoteItem* note) {
  ClearLastErrorText();
  if (note->IsDeleted()) {
    return ExecuteNonQuery((MSSQLStatement(u"delete from Notes where NoteID=") << note->GetID()).c_str());
  }
  SizeList sizes = {TextSize(note->GetNote())};
  // No keyed insert is given, so a note whose row has gone is inserted under a new number. The
  // record that refers to the note should therefore take its ID after this call, not before.
  return SaveWithIdentity(note, u"insert into Notes (Note) values (?)", u"update Notes set Note = ? where NoteID = ?",
                          &MSSQLRows::WriteNote, u"Error saving the note, hr = 0x%.8x", IDS_TASK_NOTE_SAVE_ERROR,
                          &sizes);
}

// Saves the notes one at a time and stops at the first failure, whose result it returns. It opens
// no transaction: if the third of five fails, the first two stay written unless the caller has a
// transaction to roll back. An empty list gives S_OK.
HRESULT CMSSQLDataProvider::InsertNote(CNoteItemList* notes) {
  ClearLastErrorText();
  PostProgressRange(0, static_cast<LONG>(notes->size()));
  HRESULT hr = S_OK;
  LONG counter = 0;
  for (CNoteItem* note : *notes) {
    hr = SaveNote(note);
    // Counts before the result is tested, so the position includes the note that failed.
    PostProgressPos(++counter);
    if (FAILED(hr)) break;
  }
  return hr;
}

// --- reminders and colour codings ---

HRESULT CMSSQLDataProvider::GetReminder(LONG reminderID, CReminderItem* reminder) {
  return LoadDataItems((MSSQLStatement(u"select * from Reminders where ReminderID=") << reminderID).c_str(), reminder,
                       nullptr, &MSSQLRows::ReadReminder, u"Error reading the reminder, hr = 0x%.8x",
                       IDS_STORE_READ_REMINDER_ERROR);
}

// Needs only the number, so a reminder can be deleted without being loaded first.
HRESULT CMSSQLDataProvider::DeleteReminder(LONG reminderID) {
  return ExecuteNonQuery((MSSQLStatement(u"delete from Reminders where ReminderID=") << reminderID).c_str());
}

HRESULT CMSSQLDataProvider::SaveReminder(CReminderItem* reminder) {
  ClearLastErrorText();
  if (reminder->IsDeleted()) return DeleteReminder(reminder->GetID());
  // Four entries for fourteen columns: only the last four are texts, and the entries follow their
  // order in the statement.
  SizeList sizes = {TextSize(reminder->GetEmail()), TextSize(reminder->GetAppPath()),
                    TextSize(reminder->GetAudioFile()), TextSize(reminder->GetPPCAudioFile())};
  // The tabs in the statements are plain white space to SQL. The update repeats the insert's
  // fourteen columns in order and adds ReminderID as the fifteenth parameter.
  return SaveWithIdentity(
      reminder,
      u"insert into Reminders (\tTodoItemID,\tReminder,\tNextAlert,\tAutoAlert,\tAutoAlertDelta,\tLimitAutoAlertCount,"
      u"\tMaxAutoAlertCount,\tAutoAlertIndex,\tReminderState,\tAlertAction,\tEmail,\tAppPath,\tAudioFile,"
      u"\tPPCAudioFile) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
      u"update Reminders set\tTodoItemID=?,\tReminder=?,\tNextAlert=?,\tAutoAlert=?,\tAutoAlertDelta=?,"
      u"\tLimitAutoAlertCount=?,\tMaxAutoAlertCount=?,\tAutoAlertIndex=?,\tReminderState=?,\tAlertAction=?,\tEmail=?,"
      u"\tAppPath=?,\tAudioFile=?,\tPPCAudioFile=?where ReminderID = ?",
      &MSSQLRows::WriteReminder, u"Error saving the reminder, hr = 0x%.8x", IDS_STORE_SAVE_REMINDER_ERROR, &sizes);
}

HRESULT CMSSQLDataProvider::GetColorCoding(LONG colorCodingID, CColorCodingItem* colorCoding) {
  return LoadDataItems((MSSQLStatement(u"select * from ColorCoding where ColorCodingID=") << colorCodingID).c_str(),
                       colorCoding, nullptr, &MSSQLRows::ReadColorCoding,
                       u"Error reading the color coding, hr = 0x%.8x", IDS_STORE_READ_COLOR_CODING_ERROR);
}

HRESULT CMSSQLDataProvider::DeleteColorCoding(LONG colorCodingID) {
  return ExecuteNonQuery((MSSQLStatement(u"delete from ColorCoding where ColorCodingID=") << colorCodingID).c_str());
}

HRESULT CMSSQLDataProvider::SaveColorCoding(CColorCodingItem* colorCoding) {
  ClearLastErrorText();
  if (colorCoding->IsDeleted()) return DeleteColorCoding(colorCoding->GetID());
  // Twenty-one columns in the same order in both statements, with ColorCodingID as the update's
  // last parameter. The names must match those of the table exactly, ChildrenIheritColorCoding
  // included, so a name can change only together with the schema.
  return SaveWithIdentity(
      colorCoding,
      u"insert into ColorCoding ( TodoItemID, Font, Size, Bold, Italic, Underline, StrikeThrough, FontColor, "
      u"HighlightColor, ChildrenIheritColorCoding, UnderlineColor, SideBarColor, BackgroundColor1_1, "
      u"BackgroundColor1_2, BackgroundColor2_1, BackgroundColor2_2, UnderlineEntireRowColor, "
      u"UnderlineEntireRowthickness, UnderlineDotted, BackgroundGradientToCenter, IndentRowLineAndBackground) values "
      u"(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
      u"update ColorCoding set TodoItemID=?, Font=?, Size=?, Bold=?, Italic=?, Underline=?, StrikeThrough=?, "
      u"FontColor=?, HighlightColor=?, ChildrenIheritColorCoding=?, UnderlineColor=?, SideBarColor=?, "
      u"BackgroundColor1_1=?, BackgroundColor1_2=?, BackgroundColor2_1=?, BackgroundColor2_2=?, "
      u"UnderlineEntireRowColor=?, UnderlineEntireRowthickness=?, UnderlineDotted=?, BackgroundGradientToCenter=?, "
      u"IndentRowLineAndBackground=?where ColorCodingID = ?",
      &MSSQLRows::WriteColorCoding, u"Error saving the color coding, hr = 0x%.8x", IDS_STORE_SAVE_COLOR_CODING_ERROR,
      nullptr);
}

// --- flags and bookmarks ---

HRESULT CMSSQLDataProvider::GetFlagList(CFlagItems* flags, BOOL bAllColumns) {
  PostProgressText(IDS_STORE_LOADING_FLAGS);
  PostProgressPos(0);
  ClearLastErrorText();
  flags->RemoveAll();
  bool withIcons = bAllColumns != FALSE;
  std::list<CFlagItem*> loaded;
  // The short query leaves out Icon, which spares reading a binary column per flag when only names
  // and settings are needed. Index stands in brackets because it is a reserved word in SQL.
  HRESULT hr = LoadList(withIcons ? u"select * from Flags order by FlagID"
                                  : u"select FlagID, Caption, HideInSelector, [Index], Shortcut, UID, Ver from Flags "
                                    u"order by FlagID",
                        &loaded,
                        [withIcons](const MSSQLRow& row, CDataItem* record) {
                          // The two queries return different sets of columns and rows are read by
                          // position, so the reader must be told which layout it has. A change to
                          // the short column list has to be matched there.
                          return MSSQLRows::ReadFlag(row, record, withIcons);
                        },
                        u"Error while loading flags, hr = 0x%.8x", IDS_STORE_READ_FLAGS_ERROR);
  // Needs no test of the result: LoadList leaves the list empty when the load fails. The flags
  // pass to the caller's list as pointers and are not freed here.
  for (CFlagItem* flag : loaded) flags->Add(flag);
  return hr;
}

HRESULT CMSSQLDataProvider::SaveFlag(CFlagItem* flag) {
  ClearLastErrorText();
  if (flag->IsDeleted()) {
    return ExecuteNonQuery((MSSQLStatement(u"delete from Flags where FlagID=") << flag->GetID()).c_str());
  }
  // The icon's entry is its plain byte count, without the NUL that the texts include. Both
  // statements write Icon with the other columns, so the record must hold its icon when it is
  // saved; GetFlagList without all columns does not read it.
  SizeList sizes = {TextSize(flag->GetCaption()), flag->GetIconLength(), TextSize(flag->GetUID())};
  return SaveWithIdentity(flag,
                          u"insert into Flags (Caption, HideInSelector, [Index], Shortcut, Icon, UID, Ver) values "
                          u"(?,?,?,?,?,?,?)",
                          u"update Flags set Caption=?, HideInSelector=?, [Index]=?, Shortcut=?, Icon=?, UID=?, Ver=? "
                          u"where FlagID=?",
                          &MSSQLRows::WriteFlag, u"Error saving the flag, hr = 0x%.8x", IDS_STORE_SAVE_FLAG_ERROR,
                          &sizes);
}

HRESULT CMSSQLDataProvider::GetBookmarkList(CBookmarkList*) { return S_OK; }

HRESULT CMSSQLDataProvider::SaveBookmark(CBookmarkItem*) { return S_OK; }

// --- view indexes ---

HRESULT CMSSQLDataProvider::ReadViewIndexes(LONG viewID, CTodoViewIndexItems* items) {
  ClearLastErrorText();
  std::list<CTodoViewIndexItem*> loaded;
  // The join leaves out entries whose task no longer exists, so stale rows stay unseen until
  // PurgeViewIndexes deletes them. Entries arrive in the view's display order.
  HRESULT hr = LoadList(
      (MSSQLStatement(u"select v.ViewID, v.TodoItemID, v.ItemIndex, v.Ver from ViewIndexes v join TodoItems t on "
                      u"t.TodoItemID = v.TodoItemID where v.ViewID=")
       << viewID << u" order by v.ItemIndex")
          .c_str(),
      &loaded,
      &MSSQLRows::ReadViewIndex, u"Error while loading to-do view item indexes, hr = 0x%.8x",
      IDS_STORE_READ_VIEW_INDEXES_ERROR);
  for (CTodoViewIndexItem* entry : loaded) {
    // Add receives the object rather than the pointer, so the loaded record remains with this
    // method and is freed at once. The caller's list is not emptied first: new entries join those
    // already in it.
    items->Add(*entry);
    delete entry;
  }
  return hr;
}

// The view and the task together identify an entry, so a task has at most one position per view
// saved through here.
HRESULT CMSSQLDataProvider::SaveViewIndex(CTodoViewIndexItem* entry) {
  ClearLastErrorText();
  if (entry->IsDeleted()) {
    return ExecuteNonQuery((MSSQLStatement(u"delete from ViewIndexes where ViewID=")
                            << entry->GetViewID() << u" and TodoItemID=" << entry->GetTodoItemID())
                               .c_str());
  }
  MSSQLStatement existence(u"select count(1) from ViewIndexes where ViewID=");
  existence << entry->GetViewID() << u" AND TodoItemID=" << entry->GetTodoItemID();
  return SaveDataItem(existence.c_str(), u"insert into ViewIndexes (ItemIndex, Ver, ViewID, TodoItemID) values (?,?,?,?)",
                      u"update ViewIndexes set ItemIndex=?, Ver=? where ViewID=? and TodoItemID=?", entry,
                      &MSSQLRows::WriteViewIndex, u"Error saving the to-do item view index, hr = 0x%.8x",
                      IDS_STORE_SAVE_VIEW_INDEX_ERROR, false, nullptr);
}

// Works across all views at once: if task 12 is gone, its entries in every view are deleted.
HRESULT CMSSQLDataProvider::PurgeViewIndexes() {
  return ExecuteNonQuery(u"delete from ViewIndexes where TodoItemID not in (select TodoItemID from TodoItems)");
}

// --- tombstones ---

HRESULT CMSSQLDataProvider::GetDeletedItem(LPCTSTR uid, CDeletedItem* item) {
  // Looks up by UID alone, while SaveDeletedItem keeps one row per UID and object type. If a UID
  // has rows of several types, the first one returned is read, in no set order.
  MSSQLStatement query(u"select * from DeletedItems where UID = ");
  query.Quoted(uid != nullptr ? uid : u"");
  return LoadDataItems(query.c_str(), item, nullptr, &MSSQLRows::ReadDeletedItem,
                       u"Error reading the deleted item, hr = 0x%.8x", IDS_STORE_READ_DELETED_ITEM_ERROR);
}

HRESULT CMSSQLDataProvider::SaveDeletedItem(BSTR uid, SHORT objectType, DATE deleteDate, LONGLONG version) {
  CBstr owned;
  // Done before the first return, so that the BSTR is in the wrapper's hands on every path, the
  // early one included.
  owned.Reset(uid);
  ClearLastErrorText();
  // A tombstone is found by its UID, so one without a UID would be of no use. Nothing is written,
  // and S_FALSE still counts as success.
  if (owned.IsEmpty()) return S_FALSE;
  CDeletedItem item;
  item.SetUID(owned.Get());
  item.SetObjectType(objectType);
  item.SetDeleteDate(deleteDate);
  item.SetVer(version);
  // UID and object type form the key: deleting the same object again refreshes the date and
  // version of its row instead of adding a second one.
  MSSQLStatement existence(u"select count(1) from DeletedItems where UID=");
  existence.Quoted(owned.Get()) << u" and ObjectType=" << static_cast<LONG>(objectType);
  SizeList sizes = {TextSize(item.GetUID())};
  return SaveDataItem(existence.c_str(), u"insert into DeletedItems (DeleteDate,Ver,UID,ObjectType) values (?,?,?,?)",
                      u"update DeletedItems set DeleteDate=?,Ver=? where UID=? and ObjectType=?", &item,
                      &MSSQLRows::WriteDeletedItem, u"Error saving the deleted item, hr = 0x%.8x",
                      IDS_STORE_SAVE_DELETED_ITEM_ERROR, false, &sizes);
}

// Removes the UID's tombstones of every object type. A null UID is turned into an empty text, so
// that Quoted always gets a string.
HRESULT CMSSQLDataProvider::RemoveDeletedItem(BSTR uid) {
  CBstr owned;
  owned.Reset(uid);
  MSSQLStatement statement(u"delete from DeletedItems where UID = ");
  statement.Quoted(owned.Get() != nullptr ? owned.Get() : u"");
  return ExecuteNonQuery(statement.c_str());
}

HRESULT CMSSQLDataProvider::PurgeDeletedItems(DATE date) {
  platform::DateParts day{};
  // A date that cannot be split into parts stops here, before a statement with a meaningless limit
  // could delete rows.
  if (!platform::OleDateToParts(date, &day)) return E_INVALIDARG;
  std::u16string statement = u"delete from DeletedItems where DeleteDate < ";
  // Only the day is kept, so the limit is its midnight: for 5 March, 14:30, a row from 4 March,
  // 23:00 is deleted and one from 5 March, 08:00 stays. The zero padding keeps the text in fixed
  // year-month-day form, 7 becoming 07.
  platform::FormatAppend(statement, u"'%.4i-%.2i-%.2i'", day.year, day.month, day.day);
  return ExecuteNonQuery(statement.c_str());
}

// --- internet-sync rows ---

HRESULT CMSSQLDataProvider::GetInetSyncList(CInetSyncItems* items) {
  ClearLastErrorText();
  std::list<CInetSyncItem*> loaded;
  HRESULT hr = LoadList(u"select * from InetSync", &loaded, &MSSQLRows::ReadInetSyncItem,
                        u"Error while loading internet sync data, hr = 0x%.8x", IDS_STORE_READ_INET_SYNC_ERROR);
  // Hands the pointers over, adding to whatever the list already holds; after a failed load there
  // is nothing to add.
  for (CInetSyncItem* item : loaded) items->Add(item);
  return hr;
}

HRESULT CMSSQLDataProvider::SaveInetSyncItem(CInetSyncItem* item) {
  ClearLastErrorText();
  if (item->IsDeleted()) return S_OK;
  // The key is the server together with the file's UID, so a file synchronised with two servers
  // has a row for each.
  MSSQLStatement existence(u"select count(1) from InetSync where Server=");
  existence.Quoted(item->Server().GetString()) << u" AND FileUID=";
  existence.Quoted(item->FileUID().GetString());
  SizeList sizes = {TextSize(item->FileName()), TextSize(item->FileDescription()), TextSize(item->Server()),
                    TextSize(item->FileUID())};
  // Server and FileUID come last in the insert because the update needs them last, in its WHERE
  // clause; the nine parameters then have the same order in both. The sizes above follow that
  // order too.
  return SaveDataItem(existence.c_str(),
                      u"insert into InetSync ( FileName, FileDescription, LastSentTS, LastRecvTS, LastSyncDate, "
                      u"LastDirection, LastConflRes, Server, FileUID) values (?,?,?,?,?,?,?,?,?)",
                      u"update InetSync set FileName=?, FileDescription=?, LastSentTS=?, LastRecvTS=?, "
                      u"LastSyncDate=?, LastDirection=?, LastConflRes=? where Server=? and FileUID=?",
                      item, &MSSQLRows::WriteInetSyncItem, u"Error saving the internet sync information, hr = 0x%.8x",
                      IDS_STORE_SAVE_INET_SYNC_ERROR, false, &sizes);
}
