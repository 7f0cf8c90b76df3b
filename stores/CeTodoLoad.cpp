// CCeDataProvider: reading to-do items. The whole-tree load runs one query
// per table (items, context links, reminders, colour codings, predecessor
// links), hands each item its rows from ordered working lists, and then
// builds the hierarchy; single lookups read one item with what it asks for.
#include "model/ColorCodingItem.h"
#include "model/ReminderItem.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoLink.h"
#include "model/TodoTree.h"
#include "storage/MainLog.h"
#include "storage/StoreStrings.h"
#include "stores/CeDataProvider.h"
#include "stores/CeRows.h"
#include "stores/CeValues.h"
#include "stores/TodoTreeAssembly.h"

#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// Reads every row of a query into new records appended to `records`; the
// record being read when a failure ends the walk is discarded.
template <class Record>
HRESULT LoadRows(CCeDataProvider& store, LPCTSTR query, HRESULT (*read)(CeRow&, Record*),
                 std::list<Record*>* records) {
  // `records` holds owning raw pointers. Rows read before a failure stay in it, so the caller has
  // to take over or delete them on failure too.
  AdoPtr<ADORecordset> recordset;
  HRESULT hr = store.OpenReadOnlyRecordset(recordset, store.Connection(), CeStatement(query));
  if (FAILED(hr)) return hr;
  CeRow row;
  hr = store.ForEachRow(recordset.get(), row, [&] {
    auto record = std::make_unique<Record>();
    HRESULT read_hr = read(row, record.get());
    // Ownership passes to the list only after a good read; until then the unique_ptr discards the
    // record.
    if (SUCCEEDED(read_hr)) records->push_back(record.release());
    return read_hr;
  });
  recordset->Close();
  return hr;
}

// The first row of an item's reminders or colour codings (the lowest ID);
// the item's other rows of that kind are deleted (DeleteStrayRows).
template <class Record>
HRESULT LoadFirstOfItem(CCeDataProvider& store, LPCTSTR select, LONG id, LPCTSTR order,
                        HRESULT (*read)(CeRow&, Record*), LPCTSTR idColumn, LPCTSTR deleteStatement,
                        std::unique_ptr<Record>* first) {
  // With reminders 3 and 5 for one item, ordered by ID, 3 is read into `first` and the row of 5 is
  // deleted from the file. No row at all is a success that leaves `first` empty.
  AdoPtr<ADORecordset> recordset;
  HRESULT hr = store.OpenReadOnlyRecordset(recordset, store.Connection(), CeStatement(select) << id << order);
  if (FAILED(hr)) return hr;
  LONG rows = 0;
  hr = recordset->get_RecordCount(&rows);
  if (SUCCEEDED(hr) && rows > 0) {
    CeRow row;
    *first = std::make_unique<Record>();
    hr = row.Attach(recordset.get());
    if (SUCCEEDED(hr)) hr = read(row, first->get());
    AdoVariant other;
    VARIANT_BOOL eof = VARIANT_FALSE;
    // The clean-up runs only after the first row was read well. A failing step here just ends it:
    // `hr` is not changed, so the item still loads.
    while (SUCCEEDED(hr) && rows > 1 && SUCCEEDED(recordset->MoveNext()) && SUCCEEDED(recordset->get_EOF(&eof)) &&
           eof == VARIANT_FALSE) {
      LONG otherID = 0;
      // A row whose ID cannot be read as a positive number is left in the file, since the delete
      // statement would have nothing to match.
      if (SUCCEEDED(row.Get(idColumn, other.Out())) && CeValues::ToLong(other.get(), &otherID) && otherID > 0) {
        store.DeleteStrayRows(CeStatement(deleteStatement) << otherID);
      }
    }
  }
  recordset->Close();
  return hr;
}

// Frees the records and empties the list, so no pointer to a deleted record remains.
template <class Record>
void DeleteAll(std::list<Record*>* records) {
  for (Record* record : *records) delete record;
  records->clear();
}

}  // namespace

// Reads the top-level items alone, without their places, reminders, colours or links. Items read
// before a failure stay in the caller's list.
HRESULT CCeDataProvider::GetRootTodoItems(CTodoItemList* list) {
  ClearLastErrorText();
  AdoPtr<ADORecordset> recordset;
  HRESULT hr = OpenRecordsetAs(recordset, Connection(),
                               u"select * from TodoItems where ParentItemID = 0 or ParentItemID IS NULL "
                               u"order by ItemIndex, Caption, CreatedDate",
                               adOpenKeyset, adLockReadOnly, adCmdText);
  if (SUCCEEDED(hr)) {
    CeRow row;
    hr = ForEachRow(recordset.get(), row, [&] {
      auto item = std::make_unique<CTodoItem>();
      // Columns are taken by position, so the reader must know how many legacy columns follow UID.
      // With two of them, Ver stands at position 44 instead of 42.
      HRESULT read_hr = CeRows::ReadTodoItemRow(row, item.get(), m_legacyColumns);
      if (SUCCEEDED(read_hr)) list->push_back(item.release());
      return read_hr;
    });
    recordset->Close();
  }
  if (FAILED(hr)) SetErrorText(IDS_STORE_TASK_LIST_ERROR, u"Error obtaining a to-do item, hr = 0x%.8x", hr);
  return hr;
}

// Loads the side tables first, then walks the items once and gives each its rows, and last joins
// children to parents. On failure the tree keeps the top-level items already added, and the error
// is returned.
HRESULT CCeDataProvider::GetTodoItemList(CTodoTree* tree) {
  CLog* log = GetLog();
  PostProgressText(IDS_STORE_LOADING_TASKS);
  PostProgressRange(0, m_notedTodoItems);
  PostProgressPos(0);
  ClearLastErrorText();
  tree->RemoveAll();

  // Working lists of raw pointers. What the items do not take is freed at the end, on success and
  // failure alike.
  CTodoItemPlaceList places;
  CReminderItemList reminders;
  CColorCodingItemList colorCodings;
  CTodoLinkList links;
  std::vector<CTodoItem*> pending;  // items with a parent, in row order

  AdoPtr<ADORecordset> recordset;
  // The order puts siblings in sequence but not parents before children: item 5 under parent 3 is
  // read before item 3 under parent 8. That is why items with a parent wait in `pending`.
  HRESULT hr = OpenRecordsetAs(recordset, Connection(),
                               u"select * from TodoItems order by ParentItemID, ItemIndex, Caption, CreatedDate",
                               adOpenKeyset, adLockReadOnly, adCmdText);
  if (SUCCEEDED(hr)) {
    hr = LoadRows(*this, u"select * from TodoItemPlaces order by TodoItemID", &CeRows::ReadTodoItemPlaceRow, &places);
    if (SUCCEEDED(hr)) {
      hr = LoadRows(*this, u"select * from Reminders order by TodoItemID DESC, ReminderID DESC",
                    &CeRows::ReadReminderRow, &reminders);
    }
    if (SUCCEEDED(hr)) {
      hr = LoadRows(*this, u"select * from ColorCoding order by TodoItemID DESC, ColorCodingID DESC",
                    &CeRows::ReadColorCodingRow, &colorCodings);
    }
    if (SUCCEEDED(hr)) {
      hr = LoadRows(*this, u"select * from TodoPredecessors order by TodoItemID", &CeRows::ReadTodoLinkRow, &links);
    }
    // Counted only when no number was noted earlier; the range posted at the start was then 0 to 0
    // and is sent again.
    if (SUCCEEDED(hr) && m_notedTodoItems == 0) {
      hr = recordset->get_RecordCount(&m_notedTodoItems);
      if (SUCCEEDED(hr)) PostProgressRange(0, m_notedTodoItems);
    }
    // Lookup by item ID over the loaded lists. The walk below goes by parent, so IDs do not arrive
    // in the order of these lists.
    RowsOfItems<CTodoItemPlace> placesOf(&places);
    RowsOfItems<CReminderItem> remindersOf(&reminders);
    RowsOfItems<CColorCodingItem> colorCodingsOf(&colorCodings);
    RowsOfItems<CTodoLink> linksOf(&links);
    if (SUCCEEDED(hr)) {
      pending.reserve(static_cast<size_t>(m_notedTodoItems > 0 ? m_notedTodoItems : 10));
      CeRow row;
      // Attached once; the row follows the recordset as MoveNext advances it.
      hr = row.Attach(recordset.get());
      LONG rowNumber = 0;
      VARIANT_BOOL eof = VARIANT_FALSE;
      while (SUCCEEDED(hr)) {
        PostProgressPos(++rowNumber);
        hr = recordset->get_EOF(&eof);
        if (FAILED(hr) || eof != VARIANT_FALSE) break;
        auto item = std::make_unique<CTodoItem>();
        hr = CeRows::ReadTodoItemRow(row, item.get(), m_legacyColumns);
        // Leaving the loop here discards the half-read item through its unique_ptr.
        if (FAILED(hr)) break;
        LONG id = item->GetID();
        AttachTodoItemPlaces(item.get(), placesOf.Of(id));
        AttachReminder(item.get(), remindersOf.Of(id));
        AttachColorCoding(item.get(), colorCodingsOf.Of(id));
        AttachTodoPredecessors(item.get(), linksOf.Of(id));
        RaiseCounter(kTodoItemCounter, item->GetID());
        RaiseCounter(kNoteCounter, item->GetNoteID());
        // An item without a reminder or colour coding has a null pointer there, so its counter is
        // skipped.
        if (item->GetReminder() != nullptr) RaiseCounter(kReminderCounter, item->GetReminder()->GetID());
        if (item->GetColorCoding() != nullptr) RaiseCounter(kColorCodingCounter, item->GetColorCoding()->GetID());
        // A parent ID of 0 or less, NULL rows included if the item's default is 0, marks a
        // top-level item. Those enter the tree at once in row order; the rest wait until all
        // possible parents are known.
        if (item->GetParentItemID() > 0) {
          pending.push_back(item.release());
        } else {
          tree->Add(item.release());
        }
        hr = recordset->MoveNext();
      }
    }
    // Rows that no item took return to their lists, where the orphan loops and DeleteAll below
    // expect them. This has to come before both.
    remindersOf.GiveBack(&reminders);
    colorCodingsOf.GiveBack(&colorCodings);
    recordset->Close();
  }

  if (SUCCEEDED(hr)) {
    PostProgressText(IDS_STORE_BUILDING_HIERARCHY);
    PostProgressPos(0);
    // Runs only after a complete load, since a missing parent means something only when every item
    // has been read.
    AttachPendingChildren(tree, pending, [this](LONG attached) { PostProgressPos(attached); });
  }
  // What is left has no way to the top level.
  for (CTodoItem* orphan : pending) {
    // A null entry is an item that found its place and now belongs to the tree. Two items that
    // name each other as parent would remain here. After a failed load the step above is skipped,
    // and this loop frees the waiting items.
    if (orphan == nullptr) continue;
    log->Error(u"Orphan to-do item in the DB: %i", orphan->GetID());
    delete orphan;
  }

  // Leftover reminders and colour codings count as orphans only after the whole walk succeeded.
  // After a failure they may belong to items not reached yet, so their rows must not be deleted
  // from the file.
  if (FAILED(hr)) {
    SetErrorText(IDS_STORE_TASK_LIST_ERROR, u"Error obtaining the to-do item, hr = 0x%.8x", hr);
  } else {
    for (CReminderItem* reminder : reminders) {
      log->Error(u"Orphan reminder in the DB: %i", reminder->GetID());
      DeleteStrayRows(CeStatement(u"delete from Reminders where ReminderID = ") << reminder->GetID());
    }
    for (CColorCodingItem* colorCoding : colorCodings) {
      log->Error(u"Orphan color coding in the DB: %i", colorCoding->GetID());
      DeleteStrayRows(CeStatement(u"delete from ColorCoding where ColorCodingID=") << colorCoding->GetID());
    }
  }
  // Frees the records still in the working lists, including the orphans whose rows were just
  // deleted.
  DeleteAll(&places);
  DeleteAll(&reminders);
  DeleteAll(&colorCodings);
  DeleteAll(&links);
  return hr;
}

// Reads the requested kinds in turn: places, reminder, colour coding, predecessors. Each later
// step needs an exact S_OK from the one before, so the first other result ends the work and is
// returned.
HRESULT CCeDataProvider::LoadTodoItemRows(CTodoItem* item, BOOL bPlaces, BOOL bReminder, BOOL bPredecessors,
                                          BOOL bColorCoding) {
  LONG id = item->GetID();
  HRESULT hr = S_OK;
  if (bPlaces) {
    CTodoItemPlaceList places;
    // The statement is a temporary that lives until the end of this call; its c_str() must not be
    // kept in a variable beyond it.
    hr = LoadRows(*this, (CeStatement(u"select * from TodoItemPlaces where TodoItemID = ") << id).c_str(),
                  &CeRows::ReadTodoItemPlaceRow, &places);
    // Done even when the load failed: the list does not free its records, so the ones already read
    // have to go to the item.
    for (CTodoItemPlace* link : places) item->AddPlace(link);
  }
  if (hr == S_OK && bReminder) {
    std::unique_ptr<CReminderItem> reminder;
    hr = LoadFirstOfItem(*this, u"select * from Reminders where TodoItemID = ", id, u" order by ReminderID",
                         &CeRows::ReadReminderRow, u"ReminderID", u"delete from Reminders where ReminderID = ",
                         &reminder);
    // Stays null when the item has no reminder, and the item is then left alone.
    if (reminder) item->SetReminder(std::move(reminder));
  }
  if (hr == S_OK && bColorCoding) {
    std::unique_ptr<CColorCodingItem> colorCoding;
    hr = LoadFirstOfItem(*this, u"select * from ColorCoding where TodoItemID = ", id, u" order by ColorCodingID",
                         &CeRows::ReadColorCodingRow, u"ColorCodingID",
                         u"delete from ColorCoding where ColorCodingID = ", &colorCoding);
    if (colorCoding) item->SetColorCoding(std::move(colorCoding));
  }
  if (hr == S_OK && bPredecessors) {
    CTodoLinkList links;
    hr = LoadRows(*this, (CeStatement(u"select * from TodoPredecessors where TodoItemID = ") << id).c_str(),
                  &CeRows::ReadTodoLinkRow, &links);
    for (CTodoLink* link : links) item->AddPredecessor(link);
  }
  return hr;
}

// Fills the caller's item and then the kinds of rows asked for. It clears the last error text but
// sets none itself, so a failure shows in the result.
HRESULT CCeDataProvider::GetTodoItem(LONG id, CTodoItem* item, BOOL bPlaces, BOOL bReminders, BOOL bPredecessors,
                                     BOOL bColorCodings) {
  ClearLastErrorText();
  HRESULT hr = ReadFirstRow(CeStatement(u"select * from TodoItems where TodoItemID = ") << id,
                            [&](CeRow& row) { return CeRows::ReadTodoItemRow(row, item, m_legacyColumns); });
  // Any result but S_OK, other success codes included, is returned without reading further rows
  // for the item.
  if (hr == S_OK) hr = LoadTodoItemRows(item, bPlaces, bReminders, bPredecessors, bColorCodings);
  return hr;
}

// Finds an item by its exact caption under one parent, or at the top level when `parentID` is
// below 1. A null caption is searched as empty text.
HRESULT CCeDataProvider::FindTodoItemByCaption(LPCTSTR caption, LONG parentID, CTodoItem* item, BOOL bWithPlaces) {
  ClearLastErrorText();
  CeStatement query(u"select * from TodoItems where Caption = ");
  query.Quoted(caption != nullptr ? caption : u"");
  if (parentID >= 1) {
    query << u" and ParentItemID =" << parentID;
  } else {
    // NULL needs its own test, because a comparison with NULL is not true in SQL.
    query << u" and (ParentItemID IS NULL or ParentItemID <= 0)";
  }
  HRESULT hr = ReadFirstRow(query, [&](CeRow& row) { return CeRows::ReadTodoItemRow(row, item, m_legacyColumns); });
  // Places are the only extra rows this lookup offers, so the other three are switched off.
  if (hr == S_OK && bWithPlaces) hr = LoadTodoItemRows(item, TRUE, FALSE, FALSE, FALSE);
  return hr;
}

// Gives the highest ItemIndex among the children of one parent, or 0 when there is none to read.
// Siblings with 1, 4 and 2 give 4.
HRESULT CCeDataProvider::GetMaxItemIndex(LONG parentID, LONG* index) {
  *index = 0;
  CeStatement query(u"select ItemIndex from TodoItems where ");
  // Top-level items are stored without a parent.
  if (parentID > 0) {
    query << u"ParentItemID = " << parentID;
  } else {
    query << u"(ParentItemID IS NULL or ParentItemID <= 0)";
  }
  // Sorted downwards, so the single value that ExecuteScalar fetches is the highest.
  query << u" order by ItemIndex DESC";
  AdoVariant value;
  HRESULT hr = ExecuteScalar(query, value.Out());
  LONG highest = 0;
  // A NULL or missing value does not convert and leaves the 0 set at the start; the result code is
  // passed on unchanged.
  if (SUCCEEDED(hr) && CeValues::ToLong(value.get(), &highest)) *index = highest;
  return hr;
}
