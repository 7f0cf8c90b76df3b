// CCeDataProvider: writing to-do items. One item by the keyed save, or its
// deletion with its subtree; a tree of new items in batches on four open
// recordsets; the expanded flag; the context and predecessor links; and the
// transactions.
//
// A transaction is the engine's: a rollback takes back every change made
// since the begin, rows changed as well as rows added, and the next-ID
// counters go back to where they stood. Deleting an item with its subtree is
// one change too, with their notes, links, reminders, colour codings and
// places in the manual orders: it happens whole or not at all.
#include "model/ColorCodingItem.h"
#include "model/ReminderItem.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoLink.h"
#include "model/TodoTree.h"
#include "platform/base/Bstr.h"
#include "storage/StoreStrings.h"
#include "stores/CeDataProvider.h"
#include "stores/CeRows.h"

namespace {

// New to-do rows wait in their recordset until this many are pending.
constexpr LONG kInsertBatch = 200;

HRESULT UpdateOrNothing(ADORecordset* recordset) {
  HRESULT hr = recordset->Update();
  return FAILED(hr) && HRESULT_CODE(hr) == (ADO_E_NOCURRENTRECORD & 0xFFFF) ? S_OK : hr;
}

}  // namespace

// The four updatable recordsets of an insertion, each on its "< 0" query,
// with their rows and the numbers of rows added since their last flush.
struct CCeDataProvider::InsertRecordsets {
  struct Set {
    AdoPtr<ADORecordset> recordset;
    CeRow row;
    LONG pending = 0;
  };
  Set items, places, reminders, colorCodings;
  LONG progress = 0;

  // Saves what is pending and empties the recordsets again.
  HRESULT Flush() {
    for (Set* set : {&items, &places, &reminders, &colorCodings}) {
      if (set != &items && set->pending == 0) continue;
      HRESULT hr = UpdateOrNothing(set->recordset.get());
      if (SUCCEEDED(hr)) hr = set->recordset->Requery(0);
      if (SUCCEEDED(hr)) hr = set->row.Attach(set->recordset.get());
      if (FAILED(hr)) return hr;
      set->pending = 0;
    }
    return S_OK;
  }
};

HRESULT CCeDataProvider::SaveTodoItem(CTodoItem* item, BOOL bWriteDeletedItem) {
  return SaveKeyed(item, {u"select * from TodoItems where TodoItemID ", kTodoItemCounter,
                          [item](CeRow& row) { return CeRows::WriteTodoItemRow(row, item); },
                          [this, item, bWriteDeletedItem] {
                            return RunAtomically([&] { return DeleteTodoItemRows(item, bWriteDeletedItem); });
                          },
                          IDS_STORE_SAVE_TASK_ERROR, u"Error saving the to-do item, hr = 0x%.8x"});
}

HRESULT CCeDataProvider::DeleteTodoItemRows(CTodoItem* item, BOOL bWriteDeletedItem) {
  // Every item goes after all its descendants.
  for (int i = 0; i < item->GetChildCount(); ++i) {
    HRESULT hr = DeleteTodoItemRows(item->GetChild(i), bWriteDeletedItem);
    if (FAILED(hr)) return hr;
  }
  LONG id = item->GetID();
  HRESULT hr = S_OK;
  if (item->GetNoteID() > 0) hr = ExecuteNonQuery(CeStatement(u"delete from Notes where NoteID = ") << item->GetNoteID());
  if (SUCCEEDED(hr)) hr = ExecuteNonQuery(CeStatement(u"delete from TodoItemPlaces where TodoItemID = ") << id);
  if (SUCCEEDED(hr)) {
    // Its own predecessors, and the links in which it is another item's predecessor.
    hr = ExecuteNonQuery(CeStatement(u"delete from TodoPredecessors where TodoItemID = ") << id << u" OR LinkedItemID = "
                                                                                         << id);
  }
  if (SUCCEEDED(hr) && item->GetReminder() != nullptr) {
    hr = ExecuteNonQuery(CeStatement(u"delete from Reminders where ReminderID = ") << item->GetReminder()->GetID());
  }
  if (SUCCEEDED(hr) && item->GetColorCoding() != nullptr) {
    hr = ExecuteNonQuery(CeStatement(u"delete from ColorCoding where ColorCodingID = ")
                         << item->GetColorCoding()->GetID());
  }
  // Its places in the manual orders go too: a later task may be given its ID
  // and must not find them.
  if (SUCCEEDED(hr)) hr = ExecuteNonQuery(CeStatement(u"delete from ViewIndexes where TodoItemID = ") << id);
  if (SUCCEEDED(hr)) hr = ExecuteNonQuery(CeStatement(u"delete from TodoItems where TodoItemID = ") << id);
  if (SUCCEEDED(hr) && bWriteDeletedItem) {
    hr = SaveDeletedItem(SysAllocString(item->GetUID().GetString()), 1, COleDateTime::GetCurrentTime(),
                         item->GetVer());
  }
  return hr;
}

HRESULT CCeDataProvider::InsertItemRows(CTodoItem* item, InsertRecordsets& sets) {
  LONG id = 0;
  HRESULT hr = TakeNextID(kTodoItemCounter, &id);
  if (FAILED(hr)) return hr;
  item->SetID(id);
  hr = sets.items.recordset->AddNew();
  if (SUCCEEDED(hr)) hr = CeRows::WriteTodoItemRow(sets.items.row, item);
  if (SUCCEEDED(hr)) ++sets.items.pending;
  for (int i = 0; SUCCEEDED(hr) && i < item->GetPlaceCount(); ++i) {
    CTodoItemPlace* link = item->GetPlace(i);
    if (link == nullptr) continue;
    link->SetTodoItemID(id);
    hr = sets.places.recordset->AddNew();
    if (SUCCEEDED(hr)) hr = CeRows::WriteTodoItemPlaceRow(sets.places.row, link);
    if (SUCCEEDED(hr)) ++sets.places.pending;
  }
  if (SUCCEEDED(hr) && item->GetReminder() != nullptr) {
    CReminderItem* reminder = item->GetReminder();
    LONG reminderID = 0;
    hr = TakeNextID(kReminderCounter, &reminderID);
    if (SUCCEEDED(hr)) {
      reminder->SetID(reminderID);
      reminder->SetTodoItemID(id);
      hr = sets.reminders.recordset->AddNew();
    }
    if (SUCCEEDED(hr)) hr = CeRows::WriteReminderRow(sets.reminders.row, reminder);
    if (SUCCEEDED(hr)) ++sets.reminders.pending;
  }
  if (SUCCEEDED(hr) && item->GetColorCoding() != nullptr) {
    CColorCodingItem* colorCoding = item->GetColorCoding();
    LONG colorCodingID = 0;
    hr = TakeNextID(kColorCodingCounter, &colorCodingID);
    if (SUCCEEDED(hr)) {
      colorCoding->SetID(colorCodingID);
      colorCoding->SetTodoItemID(id);
      hr = sets.colorCodings.recordset->AddNew();
    }
    if (SUCCEEDED(hr)) hr = CeRows::WriteColorCodingRow(sets.colorCodings.row, colorCoding);
    if (SUCCEEDED(hr)) ++sets.colorCodings.pending;
  }
  if (SUCCEEDED(hr) && sets.items.pending >= kInsertBatch) hr = sets.Flush();
  if (FAILED(hr)) {
    item->SetID(-1);
    GiveBackID(kTodoItemCounter, id);
  }
  PostProgressPos(++sets.progress);
  return hr;
}

HRESULT CCeDataProvider::InsertChildTodoItems(CTodoItem* item, InsertRecordsets& sets) {
  bool added = false;
  HRESULT hr = S_OK;
  for (int i = 0; SUCCEEDED(hr) && i < item->GetChildCount(); ++i) {
    CTodoItem* child = item->GetChild(i);
    child->SetParentItemID(item->GetID());
    hr = InsertItemRows(child, sets);
    added = true;
  }
  // One sibling group goes in before the insertion goes a level deeper.
  if (SUCCEEDED(hr) && added) hr = sets.Flush();
  for (int i = 0; SUCCEEDED(hr) && i < item->GetChildCount(); ++i) hr = InsertChildTodoItems(item->GetChild(i), sets);
  return hr;
}

HRESULT CCeDataProvider::InsertTodoItems(CTodoTree* tree) {
  ClearLastErrorText();
  PostProgressRange(0, tree->GetItemCount(nullptr));
  InsertRecordsets sets;
  HRESULT hr = OpenRecordset(sets.items.recordset, Connection(), CeStatement(u"select * from TodoItems where TodoItemID < 0"));
  if (SUCCEEDED(hr)) {
    hr = OpenRecordset(sets.places.recordset, Connection(),
                       CeStatement(u"select * from TodoItemPlaces where TodoItemID < 0"));
  }
  if (SUCCEEDED(hr)) {
    hr = OpenRecordset(sets.reminders.recordset, Connection(), CeStatement(u"select * from Reminders where ReminderID < 0"));
  }
  if (SUCCEEDED(hr)) {
    hr = OpenRecordset(sets.colorCodings.recordset, Connection(),
                       CeStatement(u"select * from ColorCoding where ColorCodingID < 0"));
  }
  if (SUCCEEDED(hr)) {
    const Counter moved[] = {kTodoItemCounter, kReminderCounter, kColorCodingCounter};
    LONG remembered[3] = {m_nextIDs[kTodoItemCounter], m_nextIDs[kReminderCounter], m_nextIDs[kColorCodingCounter]};
    for (auto* set : {&sets.items, &sets.places, &sets.reminders, &sets.colorCodings}) {
      if (SUCCEEDED(hr)) hr = set->row.Attach(set->recordset.get());
    }
    // The top-level items keep the parent the caller gave them.
    for (int i = 0; SUCCEEDED(hr) && i < tree->GetCount(); ++i) hr = InsertItemRows(tree->GetAt(i), sets);
    if (SUCCEEDED(hr) && sets.items.pending > 0) hr = sets.Flush();
    for (int i = 0; SUCCEEDED(hr) && i < tree->GetCount(); ++i) hr = InsertChildTodoItems(tree->GetAt(i), sets);
    // Also after a failure: the properties follow the counters.
    for (int k = 0; k < 3; ++k) {
      if (m_nextIDs[moved[k]] == remembered[k]) continue;
      const HRESULT counted = WriteCounterProperty(moved[k]);
      if (SUCCEEDED(hr)) hr = counted;
    }
  }
  for (auto* set : {&sets.items, &sets.places, &sets.reminders, &sets.colorCodings}) {
    LONG state = adStateClosed;
    if (set->recordset && SUCCEEDED(set->recordset->get_State(&state)) && state == adStateOpen) set->recordset->Close();
  }
  if (FAILED(hr)) SetErrorText(IDS_STORE_SAVE_TASK_ERROR, u"Error saving the to-do item, hr = 0x%.8x", hr);
  return hr;
}

HRESULT CCeDataProvider::SaveIsExpanded(LONG todoItemID, BOOL bExpanded) {
  AdoPtr<ADORecordset> recordset;
  HRESULT hr = OpenRecordset(recordset, Connection(),
                             CeStatement(u"select TodoItemID, IsExpanded from TodoItems where TodoItemID = ") << todoItemID);
  if (FAILED(hr)) return hr;
  LONG rows = 0;
  hr = recordset->get_RecordCount(&rows);
  if (SUCCEEDED(hr) && rows >= 1) {
    CeRow row;
    hr = row.Attach(recordset.get());
    if (SUCCEEDED(hr)) hr = row.Set(u"IsExpanded", AdoVariant::Bool(static_cast<SHORT>(bExpanded) != 0).get());
    if (SUCCEEDED(hr)) hr = recordset->Update();
  }
  recordset->Close();
  return hr;
}

HRESULT CCeDataProvider::SaveTodoItemPlace(CTodoItemPlace* place) {
  ClearLastErrorText();
  HRESULT hr = S_OK;
  if (place->IsDeleted()) {
    hr = ExecuteNonQuery(CeStatement(u"delete from TodoItemPlaces where TodoItemID = ")
                         << place->GetTodoItemID() << u" and PlaceID = " << place->GetPlaceID());
  } else {
    hr = SaveRowWhere(CeStatement(u"select * from TodoItemPlaces where TodoItemID = ")
                          << place->GetTodoItemID() << u" AND PlaceID = " << place->GetPlaceID(),
                      [place](CeRow& row, bool) { return CeRows::WriteTodoItemPlaceRow(row, place); });
  }
  if (FAILED(hr)) SetErrorText(IDS_STORE_SAVE_TASK_PLACE_ERROR, u"Error saving the to-do item place, hr = 0x%.8x", hr);
  return hr;
}

HRESULT CCeDataProvider::SaveTodoPredecessor(CTodoLink* link) {
  ClearLastErrorText();
  HRESULT hr = S_OK;
  if (link->IsDeleted()) {
    hr = ExecuteNonQuery(CeStatement(u"delete from TodoPredecessors where TodoItemID = ")
                         << link->GetTodoItemID() << u" and LinkedItemID = " << link->GetLinkedItemID());
  } else {
    hr = SaveRowWhere(CeStatement(u"select * from TodoPredecessors where TodoItemID = ")
                          << link->GetTodoItemID() << u" AND LinkedItemID = " << link->GetLinkedItemID(),
                      [link](CeRow& row, bool) { return CeRows::WriteTodoLinkRow(row, link); });
  }
  if (FAILED(hr)) SetErrorText(IDS_STORE_SAVE_PREDECESSOR_ERROR, u"Error saving the to-do predecessor, hr = 0x%.8x", hr);
  return hr;
}

// --- transactions ---

HRESULT CCeDataProvider::BeginTransaction() {
  if (Connection() == nullptr) return ADO_E_OBJECTCLOSED;
  LONG level = 0;
  HRESULT hr = Connection()->BeginTrans(&level);
  if (FAILED(hr)) return hr;
  KeepCountersAtBegin();
  m_inTransaction = true;
  return S_OK;
}

HRESULT CCeDataProvider::CommitTransaction() {
  if (!m_inTransaction) return S_OK;
  m_inTransaction = false;
  const HRESULT hr = Connection()->CommitTrans();
  if (FAILED(hr)) {
    // A refused commit ends the transaction all the same (the engine may
    // have ended it itself): no later write joins it, no close commits it,
    // and the counters go back with it.
    Connection()->RollbackTrans();
    RestoreCountersAtBegin();
  }
  return hr;
}

HRESULT CCeDataProvider::RollbackTransaction() {
  bool added = false;
  for (int k = 0; k < kCounterCount; ++k) added |= m_nextIDs[k] > m_savedNextIDs[k];
  HRESULT hr = S_OK;
  if (m_inTransaction) {
    m_inTransaction = false;
    hr = Connection()->RollbackTrans();
    // The counters' properties went back with the engine's transaction.
    if (SUCCEEDED(hr)) RestoreCountersAtBegin();
  }
  if (FAILED(hr)) return hr;
  return added ? S_OK : S_FALSE;
}
