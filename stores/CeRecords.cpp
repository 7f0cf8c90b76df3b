// CCeDataProvider: contexts and their relations, notes, reminders, colour
// codings, flags and view indexes, with the two save routines they share
// with the to-do items (the keyed save and the chunked save).
#include "model/BookmarkList.h"
#include "model/ColorCodingItem.h"
#include "model/FlagItems.h"
#include "model/IntList.h"
#include "model/NoteItem.h"
#include "model/PlaceItems.h"
#include "model/PlaceRelationItem.h"
#include "model/ReminderItem.h"
#include "model/TodoViewIndexItems.h"
#include "platform/base/Bstr.h"
#include "storage/MainLog.h"
#include "storage/StoreStrings.h"
#include "stores/CeDataProvider.h"
#include "stores/CeRows.h"
#include "stores/CeValues.h"

#include <memory>
#include <unordered_set>
#include <vector>

namespace {

// Update without a current record (after the last row was deleted, or with
// none added) counts as saved.
HRESULT UpdateOrNothing(ADORecordset* recordset) {
  // Only the low 16 bits are compared, so the code is recognised whatever facility it comes with;
  // the FAILED test keeps a success code with the same low bits out. Other failures pass through
  // unchanged.
  HRESULT hr = recordset->Update();
  return HRESULT_CODE(hr) == (ADO_E_NOCURRENTRECORD & 0xFFFF) && FAILED(hr) ? S_OK : hr;
}

// Completes a select that ends in a space: "... where NoteID " becomes "... where NoteID = 17", or
// "... where NoteID < 0" for a new record. Stored IDs start at 1, so the second form normally
// finds no row and just gives an updatable recordset for AddNew.
CeStatement KeyedSelect(LPCTSTR select, const CDataItem* record) {
  CeStatement statement(select);
  if (record->IsNew()) {
    statement << u"< 0";
  } else {
    statement << u"= " << record->GetID();
  }
  return statement;
}

}  // namespace

// --- shared routines ---

HRESULT CCeDataProvider::TakeNextID(Counter counter, LONG* id) {
  std::lock_guard<std::mutex> lock(m_counterLock);
  const LONG next = m_nextIDs[counter];
  // ClearIDCounters leaves 0, so no ID is handed out until the counters are loaded. With a counter
  // of 8 the caller gets 8 and the counter becomes 9.
  if (next < 1) return E_UNEXPECTED;
  *id = next;
  m_nextIDs[counter] = next + 1;
  return S_OK;
}

void CCeDataProvider::GiveBackID(Counter counter, LONG id) {
  std::lock_guard<std::mutex> lock(m_counterLock);
  // If 8 was taken and the counter is still 9, it goes back to 8. If it has reached 10, ID 9 is
  // out as well and stepping back would hand it out twice, so 8 is left as a gap.
  if (m_nextIDs[counter] == id + 1) m_nextIDs[counter] = id;
}

void CCeDataProvider::RaiseCounter(Counter counter, LONG seenID) {
  std::lock_guard<std::mutex> lock(m_counterLock);
  // With a counter of 10, seeing ID 12 moves it to 13, while seeing 5 changes nothing. The loads
  // call this for the IDs they read, so a property that lags behind its table cannot lead to an ID
  // already in use.
  if (seenID >= m_nextIDs[counter]) m_nextIDs[counter] = seenID + 1;
}

void CCeDataProvider::KeepCountersAtBegin() {
  // Both arrays are copied under one lock, so the saved counters and the saved property values
  // belong to the same moment.
  std::lock_guard<std::mutex> lock(m_counterLock);
  for (int k = 0; k < kCounterCount; ++k) {
    m_savedNextIDs[k] = m_nextIDs[k];
    m_savedStoredNextIDs[k] = m_storedNextIDs[k];
  }
}

void CCeDataProvider::RestoreCountersAtBegin() {
  std::lock_guard<std::mutex> lock(m_counterLock);
  for (int k = 0; k < kCounterCount; ++k) {
    m_nextIDs[k] = m_savedNextIDs[k];
    m_storedNextIDs[k] = m_savedStoredNextIDs[k];
  }
}

void CCeDataProvider::ClearIDCounters() {
  std::lock_guard<std::mutex> lock(m_counterLock);
  // 0 means "not loaded" in both arrays: TakeNextID refuses it, and no property value counts as
  // known.
  for (int k = 0; k < kCounterCount; ++k) m_nextIDs[k] = m_storedNextIDs[k] = 0;
}

// The property holds the highest ID handed out, so a counter of 42 is stored as "41". This runs
// with the counter lock already held by WriteCounterProperty. The lock is a plain std::mutex, so
// neither this method nor the SetSysProperty path under it may lock it again. SetSysProperty frees
// the string.
HRESULT CCeDataProvider::WriteCounterText(Counter counter, LONG next) {
  CeStatement text;
  text << static_cast<LONG>(next - 1);
  const HRESULT hr = SetSysProperty(CounterProperty(counter), SysAllocString(text.c_str()));
  if (FAILED(hr))
    GetLog()->Error(u"Unable to store the counter %s, hr = 0x%.8x", CounterProperty(counter), static_cast<unsigned>(hr));
  return hr;
}

HRESULT CCeDataProvider::WriteCounterProperty(Counter counter) {
  // Under the lock: a reload reads the property either before the write
  // (and keeps the counter, which is above it) or after.
  std::lock_guard<std::mutex> lock(m_counterLock);
  const LONG next = m_nextIDs[counter];
  const HRESULT hr = WriteCounterText(counter, next);
  // Recorded only after the write succeeded; otherwise m_storedNextIDs would claim a value that
  // the file does not hold.
  if (SUCCEEDED(hr)) m_storedNextIDs[counter] = next;
  return hr;
}

HRESULT CCeDataProvider::RunAtomically(const std::function<HRESULT()>& work) {
  // Inside a caller's transaction the work simply joins it: a failure is returned, and undoing it
  // is left to whoever began the transaction.
  if (m_inTransaction || Connection() == nullptr) return work();
  LONG level = 0;
  // m_inTransaction is not set for this transaction, so a RunAtomically called from within work
  // would begin another one. Work that needs several steps should do them directly.
  HRESULT hr = Connection()->BeginTrans(&level);
  if (FAILED(hr)) return hr;
  hr = work();
  if (SUCCEEDED(hr)) {
    HRESULT committed = Connection()->CommitTrans();
    if (SUCCEEDED(committed)) return hr;
    hr = committed;
  }
  // Reached when the work failed and also when the commit failed; hr already holds the result to
  // report, so the rollback's own result is not used.
  Connection()->RollbackTrans();
  return hr;
}

// Starts at the recordset's current row and does not rewind. The callbacks read through the same
// CeRow that is attached here, so it has to be the one the caller captured. A failing callback
// stops the walk on its row, and closing the recordset stays with the caller.
HRESULT CCeDataProvider::ForEachRow(ADORecordset* recordset, CeRow& row, const std::function<HRESULT()>& each) {
  HRESULT hr = row.Attach(recordset);
  VARIANT_BOOL eof = VARIANT_FALSE;
  while (SUCCEEDED(hr) && SUCCEEDED(hr = recordset->get_EOF(&eof)) && eof == VARIANT_FALSE) {
    hr = each();
    if (SUCCEEDED(hr)) hr = recordset->MoveNext();
  }
  return hr;
}

HRESULT CCeDataProvider::SaveRowWhere(const CeStatement& query,
                                      const std::function<HRESULT(CeRow&, bool added)>& write) {
  AdoPtr<ADORecordset> recordset;
  HRESULT hr = OpenRecordset(recordset, Connection(), query);
  if (FAILED(hr)) return hr;
  LONG rows = 0;
  CeRow row;
  hr = recordset->get_RecordCount(&rows);
  // No match means a new row. When several rows match, only the first is written, so the query
  // should name the row's full key.
  if (SUCCEEDED(hr) && rows == 0) hr = recordset->AddNew();
  if (SUCCEEDED(hr)) hr = row.Attach(recordset.get());
  if (SUCCEEDED(hr)) hr = write(row, rows == 0);
  // Reached only after every write succeeded, so a half-filled row is not posted. The recordset is
  // closed on both outcomes.
  if (SUCCEEDED(hr)) hr = recordset->Update();
  recordset->Close();
  return hr;
}

HRESULT CCeDataProvider::ReadFirstRow(const CeStatement& query, const std::function<HRESULT(CeRow&)>& read) {
  AdoPtr<ADORecordset> recordset;
  HRESULT hr = OpenReadOnlyRecordset(recordset, Connection(), query);
  if (FAILED(hr)) return hr;
  LONG rows = 0;
  hr = recordset->get_RecordCount(&rows);
  if (SUCCEEDED(hr) && rows < 1) {
    // read is not called in this case, so the caller's object keeps its content.
    hr = S_FALSE;
  } else if (SUCCEEDED(hr)) {
    CeRow row;
    hr = row.Attach(recordset.get());
    if (SUCCEEDED(hr)) hr = read(row);
  }
  recordset->Close();
  return hr;
}

HRESULT CCeDataProvider::SaveRecord(CDataItem* record, const std::function<HRESULT()>& remove, UINT errorID,
                                   LPCTSTR fallback, const std::function<HRESULT()>& write) {
  ClearLastErrorText();
  // remove is not wrapped in a transaction: one that runs several statements has to open its own,
  // as SavePlace does. The error text is set only after a rollback has finished.
  const HRESULT hr = record->IsDeleted() ? remove() : RunAtomically(write);
  if (FAILED(hr)) SetErrorText(errorID, fallback, hr);
  return hr;
}

HRESULT CCeDataProvider::OpenRecordRows(CDataItem* record, LPCTSTR select, AdoPtr<ADORecordset>& recordset,
                                        LONG* rows) {
  HRESULT hr = OpenRecordset(recordset, Connection(), KeyedSelect(select, record));
  if (SUCCEEDED(hr)) hr = recordset->get_RecordCount(rows);
  return hr;
}

HRESULT CCeDataProvider::SettleID(CDataItem* record, LONG previousID, bool tookID, Counter counter, HRESULT hr) {
  // A record with ID -1 that took 42 and then failed gives 42 back and returns to -1. GiveBackID
  // must run first, because it reads the taken ID from the record.
  if (FAILED(hr)) {
    if (tookID) GiveBackID(counter, record->GetID());
    record->SetID(previousID);
    return hr;
  }
  // A record saved under an ID it already had moves no counter, so the property is left alone.
  if (!tookID) return hr;
  // Outside a caller's transaction the row goes back with the failure; the
  // ID stays handed out, so that it is never given twice.
  hr = WriteCounterProperty(counter);
  if (FAILED(hr)) record->SetID(previousID);
  return hr;
}

HRESULT CCeDataProvider::SaveKeyed(CDataItem* record, const KeyedSave& save) {
  return SaveRecord(record, save.remove, save.errorID, save.fallback, [&] { return WriteKeyedRow(record, save); });
}

// Chooses between three cases. With a counter of 42, ID 17 with a row is rewritten, ID 17 without
// a row is added again as 17, and ID 50 without a row or ID -1 gets 42 as a new ID. An ID at or
// above the counter is not kept, since the counter would reach it later and hand it out again.
HRESULT CCeDataProvider::WriteKeyedRow(CDataItem* record, const KeyedSave& save) {
  AdoPtr<ADORecordset> recordset;
  LONG rows = 0;
  HRESULT hr = OpenRecordRows(record, save.select, recordset, &rows);
  if (SUCCEEDED(hr)) {
    // Kept from before SetID below, because SettleID needs it to restore the record.
    LONG id = record->GetID();
    bool add = false;
    bool tookID = false;
    if (id > 0 && rows != 0) {
      // The row is there: rewritten in place.
    } else if (id > 0 && id < m_nextIDs[save.counter]) {
      add = true;  // a row that went missing comes back under its ID
    } else {
      LONG newID = 0;
      hr = TakeNextID(save.counter, &newID);
      if (SUCCEEDED(hr)) {
        // Set only when an ID was really received, so that SettleID does not give back one that
        // was never taken.
        tookID = true;
        record->SetID(newID);
        add = rows == 0;  // else the first stray row with a negative ID is reused
      }
    }
    CeRow row;
    if (SUCCEEDED(hr) && add) hr = recordset->AddNew();
    if (SUCCEEDED(hr)) hr = row.Attach(recordset.get());
    if (SUCCEEDED(hr)) hr = save.write(row);
    if (SUCCEEDED(hr)) hr = recordset->Update();
    // Runs whether or not the write succeeded. The counter's property is written here, inside the
    // transaction RunAtomically opened, so the row and the property are committed together.
    hr = SettleID(record, id, tookID, save.counter, hr);
    recordset->Close();
  }
  return hr;
}

HRESULT CCeDataProvider::SaveChunked(CDataItem* record, const ChunkedSave& save) {
  return SaveRecord(record, save.remove, save.errorID, save.fallback, [&] { return WriteChunkedRows(record, save); });
}

// Spreads the data over rows of at most save.piece units. With a piece of 1000, 2500 units and two
// existing rows, both rows are rewritten and a third is added; with 900 units and three rows, the
// first is rewritten and the other two are deleted. For a new record the existing rows are strays
// with negative IDs, which are used up or deleted in the same way.
HRESULT CCeDataProvider::WriteChunkedRows(CDataItem* record, const ChunkedSave& save) {
  AdoPtr<ADORecordset> recordset;
  LONG rows = 0;
  HRESULT hr = OpenRecordRows(record, save.select, recordset, &rows);
  if (SUCCEEDED(hr)) {
    LONG id = record->GetID();
    bool tookID = false;
    // The negated form of the test in WriteKeyedRow: a positive ID is kept if it has rows or lies
    // below the counter, and anything else takes a new ID.
    if (!(id > 0 && (rows != 0 || id < m_nextIDs[save.counter]))) {
      LONG newID = 0;
      hr = TakeNextID(save.counter, &newID);
      if (SUCCEEDED(hr)) {
        tookID = true;
        record->SetID(newID);
      }
    }
    // The existing rows take the pieces in their order, further pieces get
    // rows of their own, and rows left over are deleted.
    CeRow row;
    // Attached once for the whole walk; the same CeRow then writes to whichever row is current
    // after AddNew or MoveNext.
    if (SUCCEEDED(hr)) hr = row.Attach(recordset.get());
    size_t position = 0;
    LONG sequence = 0;
    // minimumRows makes an empty record write a row: a flag without an icon (1) still gets its
    // row, while an empty note (0) skips the loop and loses any rows it had. A new empty note
    // still takes an ID.
    while (SUCCEEDED(hr) && (position < save.length || static_cast<size_t>(sequence) < save.minimumRows)) {
      // Update is called only once, after both loops. By ADO's rules, AddNew and moving to another
      // row save the edit in progress, so only the last row is still pending then.
      if (sequence >= rows) hr = recordset->AddNew();
      if (SUCCEEDED(hr)) hr = save.write(row, position, sequence);
      ++sequence;
      position += save.piece;
      // Moves on only while an existing row is left to visit; past the last one, the next pass
      // adds a row instead.
      if (SUCCEEDED(hr) && sequence < rows) hr = recordset->MoveNext();
    }
    while (SUCCEEDED(hr) && sequence < rows) {
      hr = recordset->Delete(adAffectCurrent);
      if (SUCCEEDED(hr)) hr = recordset->MoveNext();
      ++sequence;
    }
    // After the last row was deleted, or when nothing was written, there is no current record to
    // update. That is a normal outcome here, so the tolerant form is used.
    if (SUCCEEDED(hr)) hr = UpdateOrNothing(recordset.get());
    hr = SettleID(record, id, tookID, save.counter, hr);
    recordset->Close();
  }
  return hr;
}

// --- contexts and relations ---

HRESULT CCeDataProvider::GetPlaceList(CPlaceItems* places) {
  PostProgressText(IDS_STORE_LOADING_CONTEXTS);
  PostProgressPos(0);
  PostProgressRange(0, m_notedPlaces);
  ClearLastErrorText();
  places->RemoveAll();
  AdoPtr<ADORecordset> recordset;
  CeRow row;
  LONG read = 0;
  HRESULT hr = OpenReadOnlyRecordset(recordset, Connection(), CeStatement(u"select * from Places"));
  if (SUCCEEDED(hr)) {
    // The list gets the raw pointer only after the row was read without failure; until then the
    // unique_ptr frees the context if reading fails.
    hr = ForEachRow(recordset.get(), row, [&] {
      auto place = std::make_unique<CPlaceItem>();
      HRESULT read_hr = CeRows::ReadPlaceRow(row, place.get());
      if (FAILED(read_hr)) return read_hr;
      RaiseCounter(kPlaceCounter, place->GetID());
      // The context row names its note, so the note counter is lifted too, even though no note is
      // loaded here.
      RaiseCounter(kNoteCounter, place->GetNoteID());
      places->Add(place.release());
      PostProgressPos(++read);
      return S_OK;
    });
    recordset->Close();
  }
  // Each context's relations: the rows in which it is the including one.
  for (int i = 0; SUCCEEDED(hr) && i < places->GetCount(); ++i) {
    CPlaceItem* place = places->GetAt(i);
    CeStatement query(u"select * from PlaceRelations where ParentPlaceID = ");
    query << place->GetID();
    // Uses the recordset the first query closed, or the one closed at the end of the previous
    // pass. A failure leaves the contexts loaded so far in the list, some of them without
    // relations.
    hr = OpenReadOnlyRecordset(recordset, Connection(), query);
    if (FAILED(hr)) break;
    hr = ForEachRow(recordset.get(), row, [&] {
      auto relation = std::make_unique<CPlaceRelationItem>();
      HRESULT read_hr = CeRows::ReadPlaceRelationRow(row, relation.get());
      if (SUCCEEDED(read_hr)) place->AddRelation(relation.release());
      return read_hr;
    });
    recordset->Close();
  }
  if (FAILED(hr)) SetErrorText(IDS_STORE_PLACE_LIST_ERROR, u"Error while loading places, hr = 0x%.8x", hr);
  return hr;
}

HRESULT CCeDataProvider::SavePlace(CPlaceItem* place) {
  // Saving goes through the keyed save. Deleting takes several statements and SaveRecord does not
  // wrap them, hence the RunAtomically inside: either the context goes with its dependent rows, or
  // none of them go.
  return SaveKeyed(place, {u"select * from Places where PlaceID ", kPlaceCounter,
                           [place](CeRow& row) { return CeRows::WritePlaceRow(row, place); },
                           [this, place] {
                             // Relations on both sides, assignments, the note, the row.
                             return RunAtomically([this, place] {
                               LONG id = place->GetID();
                               CeStatement relations(u"delete from PlaceRelations where PlaceID = ");
                               relations << id << u" or ParentPlaceID = " << id;
                               HRESULT hr = ExecuteNonQuery(relations);
                               if (SUCCEEDED(hr)) {
                                 hr = ExecuteNonQuery(CeStatement(u"delete from TodoItemPlaces where PlaceID = ") << id);
                               }
                               // Only a positive ID names a stored note. The delete goes by NoteID
                               // alone, so it takes all the rows of a note split into pieces.
                               if (SUCCEEDED(hr) && place->GetNoteID() > 0) {
                                 hr = ExecuteNonQuery(CeStatement(u"delete from Notes where NoteID = ")
                                                      << place->GetNoteID());
                               }
                               if (SUCCEEDED(hr)) hr = ExecuteNonQuery(CeStatement(u"delete from Places where PlaceID = ") << id);
                               return hr;
                             });
                           },
                           IDS_STORE_SAVE_PLACE_ERROR, u"Error saving the place, hr = 0x%.8x"});
}

// A relation has no ID of its own: the pair of PlaceID and ParentPlaceID is its key. So no counter
// is involved, and SaveRowWhere decides between rewriting and adding.
HRESULT CCeDataProvider::SavePlaceRelation(CPlaceRelationItem* relation) {
  ClearLastErrorText();
  HRESULT hr = S_OK;
  if (relation->IsDeleted()) {
    CeStatement statement(u"delete from PlaceRelations where PlaceID = ");
    statement << relation->GetPlaceID() << u" and ParentPlaceID = " << relation->GetParentPlaceID();
    hr = ExecuteNonQuery(statement);
  } else {
    CeStatement query(u"select * from PlaceRelations where PlaceID = ");
    query << relation->GetPlaceID() << u" AND ParentPlaceID = " << relation->GetParentPlaceID();
    hr = SaveRowWhere(query, [relation](CeRow& row, bool) { return CeRows::WritePlaceRelationRow(row, relation); });
  }
  if (FAILED(hr)) SetErrorText(IDS_STORE_SAVE_PLACE_RELATION_ERROR, u"Error saving the place relation, hr = 0x%.8x", hr);
  return hr;
}

// --- notes ---

HRESULT CCeDataProvider::GetNote(LONG noteID, CNoteItem* note) {
  ClearLastErrorText();
  CeStatement query(u"select * from Notes where NoteID = ");
  // The order matters, because the pieces are joined as they arrive.
  query << noteID << u" order by SequenceNo";
  AdoPtr<ADORecordset> recordset;
  HRESULT hr = OpenReadOnlyRecordset(recordset, Connection(), query);
  if (SUCCEEDED(hr)) {
    LONG rows = 0;
    hr = recordset->get_RecordCount(&rows);
    if (SUCCEEDED(hr) && rows < 1) {
      // A note without rows is not an error: note stays unchanged and no error text is set.
      hr = S_FALSE;
    } else if (SUCCEEDED(hr)) {
      std::u16string text;
      CeRow row;
      hr = ForEachRow(recordset.get(), row, [&] {
        CNoteItem piece;
        HRESULT read_hr = CeRows::ReadNoteRow(row, &piece);
        if (SUCCEEDED(read_hr)) text += piece.GetNote().GetString();
        return read_hr;
      });
      // The caller's note is filled only after all the pieces were read, so a failure halfway does
      // not leave it with a shortened text.
      if (SUCCEEDED(hr)) {
        note->SetID(noteID);
        note->SetNote(text.c_str());
      }
    }
    recordset->Close();
  }
  if (FAILED(hr)) SetErrorText(IDS_STORE_READ_NOTE_ERROR, u"Error reading the note, hr = 0x%.8x", hr);
  return hr;
}

// The length is taken in the string's own units when the save starts. minimumRows is 0, so
// clearing the text of a stored note removes its rows, and GetNote then returns S_FALSE for that
// ID.
HRESULT CCeDataProvider::SaveNote(CNoteItem* note) {
  return SaveChunked(note, {u"select * from Notes where NoteID ", kNoteCounter,
                            static_cast<size_t>(note->GetNote().GetLength()), CeRows::kNotePiece, 0,
                            [note](CeRow& row, size_t first, LONG sequence) {
                              return CeRows::WriteNoteRow(row, note, first, sequence);
                            },
                            [this, note] {
                              return ExecuteNonQuery(CeStatement(u"delete from Notes where NoteID = ") << note->GetID());
                            },
                            IDS_TASK_NOTE_SAVE_ERROR, u"Error saving the note, hr = 0x%.8x"});
}

// Writes many new notes through one open recordset instead of one query for each. It opens no
// transaction of its own: batches already written stay in the file if a later note fails, unless
// the caller has begun one.
HRESULT CCeDataProvider::InsertNote(CNoteItemList* notes) {
  ClearLastErrorText();
  PostProgressRange(0, static_cast<LONG>(notes->size()));
  AdoPtr<ADORecordset> recordset;
  HRESULT hr = OpenRecordset(recordset, Connection(), CeStatement(u"select * from Notes where NoteID < 0"));
  // Compared at the end to learn whether any ID was kept, and so whether the counter's property
  // has to be written.
  LONG remembered = m_nextIDs[kNoteCounter];
  CeRow row;
  if (SUCCEEDED(hr)) hr = row.Attach(recordset.get());
  LONG pending = 0;
  LONG done = 0;
  for (auto it = notes->begin(); SUCCEEDED(hr) && it != notes->end(); ++it) {
    CNoteItem* note = *it;
    LONG id = 0;
    hr = TakeNextID(kNoteCounter, &id);
    if (FAILED(hr)) break;
    note->SetID(id);
    size_t length = static_cast<size_t>(note->GetNote().GetLength());
    LONG sequence = 0;
    for (size_t first = 0; SUCCEEDED(hr) && first < length; first += CeRows::kNotePiece) {
      hr = recordset->AddNew();
      if (SUCCEEDED(hr)) hr = CeRows::WriteNoteRow(row, note, first, sequence++);
      // Counts rows, not notes. The test below runs only between notes, so the limit can be
      // passed: 98 pending rows and a note of five pieces make 103 before they are written.
      ++pending;
    }
    // At most about a hundred rows are pending at once.
    if (SUCCEEDED(hr) && pending > 99) {
      hr = UpdateOrNothing(recordset.get());
      // The query asks for NoteID < 0 and the rows just written have positive IDs, so running it
      // again drops them from the recordset. The row is then attached anew.
      if (SUCCEEDED(hr)) hr = recordset->Requery(0);
      if (SUCCEEDED(hr)) hr = row.Attach(recordset.get());
      pending = 0;
    }
    // Only the note at hand loses its ID. Notes before it keep theirs, since their rows may
    // already be written.
    if (FAILED(hr)) {
      note->SetID(-1);
      GiveBackID(kNoteCounter, id);
    }
    PostProgressPos(++done);
  }
  if (SUCCEEDED(hr) && pending > 0) hr = UpdateOrNothing(recordset.get());
  if (m_nextIDs[kNoteCounter] != remembered) {
    // Written even after a failure, because earlier notes may be stored under the IDs they took.
    // The first failure stays the result.
    const HRESULT counted = WriteCounterProperty(kNoteCounter);
    if (SUCCEEDED(hr)) hr = counted;
  }
  if (recordset) {
    // The open itself may have failed, so the state is asked before closing.
    LONG state = adStateClosed;
    if (SUCCEEDED(recordset->get_State(&state)) && state == adStateOpen) recordset->Close();
  }
  if (FAILED(hr)) SetErrorText(IDS_TASK_NOTE_SAVE_ERROR, u"Error saving the note, hr = 0x%.8x", hr);
  return hr;
}

// --- reminders and colour codings ---

HRESULT CCeDataProvider::GetReminder(LONG reminderID, CReminderItem* reminder) {
  ClearLastErrorText();
  // An ID without a row gives S_FALSE, which sets no error text and leaves the reminder as it was.
  HRESULT hr = ReadFirstRow(CeStatement(u"select * from Reminders where ReminderID = ") << reminderID,
                            [reminder](CeRow& row) { return CeRows::ReadReminderRow(row, reminder); });
  if (FAILED(hr)) SetErrorText(IDS_STORE_READ_REMINDER_ERROR, u"Error reading the reminder, hr = 0x%.8x", hr);
  return hr;
}

HRESULT CCeDataProvider::SaveReminder(CReminderItem* reminder) {
  return SaveKeyed(reminder, {u"select * from Reminders where ReminderID ", kReminderCounter,
                              [reminder](CeRow& row) { return CeRows::WriteReminderRow(row, reminder); },
                              [this, reminder] {
                                return ExecuteNonQuery(CeStatement(u"delete from Reminders where ReminderID = ")
                                                       << reminder->GetID());
                              },
                              IDS_STORE_SAVE_REMINDER_ERROR, u"Error saving the reminder, hr = 0x%.8x"});
}

HRESULT CCeDataProvider::GetColorCoding(LONG colorCodingID, CColorCodingItem* colorCoding) {
  ClearLastErrorText();
  HRESULT hr = ReadFirstRow(CeStatement(u"select * from ColorCoding where ColorCodingID = ") << colorCodingID,
                            [colorCoding](CeRow& row) { return CeRows::ReadColorCodingRow(row, colorCoding); });
  if (FAILED(hr)) SetErrorText(IDS_STORE_READ_COLOR_CODING_ERROR, u"Error reading the color coding, hr = 0x%.8x", hr);
  return hr;
}

HRESULT CCeDataProvider::SaveColorCoding(CColorCodingItem* colorCoding) {
  return SaveKeyed(colorCoding, {u"select * from ColorCoding where ColorCodingID ", kColorCodingCounter,
                                 [colorCoding](CeRow& row) { return CeRows::WriteColorCodingRow(row, colorCoding); },
                                 [this, colorCoding] {
                                   return ExecuteNonQuery(CeStatement(u"delete from ColorCoding where ColorCodingID = ")
                                                          << colorCoding->GetID());
                                 },
                                 IDS_STORE_SAVE_COLOR_CODING_ERROR, u"Error saving the color coding, hr = 0x%.8x"});
}

// --- flags ---

HRESULT CCeDataProvider::GetFlagList(CFlagItems* flags, BOOL bAllColumns) {
  // Reads rows rather than flags: a flag whose icon was split has several, which are folded into
  // one item. Progress therefore counts rows as well.
  PostProgressText(IDS_STORE_LOADING_FLAGS);
  PostProgressPos(0);
  PostProgressRange(0, m_notedFlags);
  ClearLastErrorText();
  flags->RemoveAll();
  AdoPtr<ADORecordset> recordset;
  // Both selects sort by FlagID and then SequenceNo; the folding below needs a flag's rows side by
  // side and its icon pieces in order. The short form leaves the icon out but still returns every
  // row of a flag.
  HRESULT hr = OpenReadOnlyRecordset(
      recordset, Connection(),
      CeStatement(bAllColumns ? u"select * from Flags order by FlagID, SequenceNo"
                              : u"select FlagID, Caption, HideInSelector, [Index], Shortcut, UID, Ver, VerHi from Flags "
                                u"order by FlagID, SequenceNo"));
  if (SUCCEEDED(hr)) {
    // A flag's further rows carry the rest of its icon.
    auto spare = std::make_unique<CFlagItem>();
    CFlagItem* current = nullptr;
    LONG lastID = -1;
    LONG read = 0;
    CeRow row;
    hr = ForEachRow(recordset.get(), row, [&] {
      // The spare is used again for each further row of a flag, so it is reset lest it keep values
      // from the row before.
      spare->Reset();
      HRESULT read_hr = CeRows::ReadFlagRow(row, spare.get());
      if (FAILED(read_hr)) return read_hr;
      RaiseCounter(kFlagCounter, spare->GetID());
      // The first row of an ID becomes the listed flag, and later ones only add their icon bytes.
      // With rows (5,0), (5,1), (6,0) the list gets two flags. The test on current keeps the
      // starting lastID of -1 from matching a row.
      if (current != nullptr && spare->GetID() == lastID) {
        if (bAllColumns && spare->GetIconLength() > 0) {
          // The joined bytes are built in a separate buffer, because SetIcon must not be given
          // memory of the icon it replaces.
          std::vector<BYTE> icon(current->GetIcon(), current->GetIcon() + current->GetIconLength());
          icon.insert(icon.end(), spare->GetIcon(), spare->GetIcon() + spare->GetIconLength());
          current->SetIcon(icon.data(), static_cast<DWORD>(icon.size()));
        }
      } else {
        // The list now holds this object while current still points to it for the following rows,
        // so a new spare is made.
        current = spare.release();
        lastID = current->GetID();
        flags->Add(current);
        spare = std::make_unique<CFlagItem>();
      }
      PostProgressPos(++read);
      return S_OK;
    });
    recordset->Close();
  }
  if (FAILED(hr)) SetErrorText(IDS_STORE_READ_FLAGS_ERROR, u"Error while loading flags, hr = 0x%.8x", hr);
  return hr;
}

// The icon is what gets split. minimumRows is 1 because the row also carries the caption and the
// other columns, which have to be stored when there is no icon.
HRESULT CCeDataProvider::SaveFlag(CFlagItem* flag) {
  return SaveChunked(flag, {u"select * from Flags where FlagID ", kFlagCounter, flag->GetIconLength(),
                            CeRows::kIconPiece, 1,
                            [flag](CeRow& row, size_t first, LONG sequence) {
                              return CeRows::WriteFlagRow(row, flag, first, sequence);
                            },
                            [this, flag] {
                              return ExecuteNonQuery(CeStatement(u"delete from Flags where FlagID = ") << flag->GetID());
                            },
                            IDS_STORE_SAVE_FLAG_ERROR, u"Error saving the flag, hr = 0x%.8x"});
}

// --- bookmarks: the CE database keeps none ---

HRESULT CCeDataProvider::GetBookmarkList(CBookmarkList*) { return S_OK; }
HRESULT CCeDataProvider::SaveBookmark(CBookmarkItem*) { return S_OK; }

// --- view indexes ---

HRESULT CCeDataProvider::ReadViewIndexes(LONG viewID, CTodoViewIndexItems* items) {
  ClearLastErrorText();
  items->RemoveAll();
  // The inner join leaves out entries whose to-do item no longer exists; PurgeViewIndexes is what
  // deletes them from the table.
  CeStatement query(u"select ViewIndexes.ViewID, ViewIndexes.TodoItemID, ViewIndexes.ItemIndex, ViewIndexes.Ver, "
                    u"ViewIndexes.VerHi FROM ViewIndexes INNER JOIN TodoItems ON TodoItems.TodoItemID = "
                    u"ViewIndexes.TodoItemID WHERE ViewIndexes.ViewID = ");
  query << viewID << u" order by ViewIndexes.ItemIndex";
  AdoPtr<ADORecordset> recordset;
  HRESULT hr = OpenReadOnlyRecordset(recordset, Connection(), query);
  if (SUCCEEDED(hr)) {
    CeRow row;
    hr = ForEachRow(recordset.get(), row, [&] {
      // A fresh record per row: a NULL column must not keep the row before's value.
      CTodoViewIndexItem entry;
      HRESULT read_hr = CeRows::ReadViewIndexRow(row, &entry);
      if (SUCCEEDED(read_hr)) items->Add(entry);
      return read_hr;
    });
    recordset->Close();
  }
  return hr;
}

// An entry is identified by its view and item together, so it needs no counter, and SaveRowWhere
// rewrites the existing row or adds one.
HRESULT CCeDataProvider::SaveViewIndex(CTodoViewIndexItem* entry) {
  ClearLastErrorText();
  HRESULT hr = S_OK;
  if (entry->IsDeleted()) {
    CeStatement statement(u"delete from ViewIndexes where ViewID=");
    statement << entry->GetViewID() << u" and TodoItemID=" << entry->GetTodoItemID();
    hr = ExecuteNonQuery(statement);
  } else {
    CeStatement query(u"select * from ViewIndexes where ViewID=");
    query << entry->GetViewID() << u" and TodoItemID=" << entry->GetTodoItemID();
    hr = SaveRowWhere(query, [entry](CeRow& row, bool) { return CeRows::WriteViewIndexRow(row, entry); });
  }
  if (FAILED(hr)) {
    SetErrorText(IDS_STORE_SAVE_VIEW_INDEX_ERROR, u"Error saving the to-do item view index, hr = 0x%.8x", hr);
  }
  return hr;
}

namespace {

// The first column of every row, when it is not NULL and not yet in the list
// (`seen` holds the same numbers, for looking them up).
HRESULT GetIDList(CCeDataProvider& store, LPCTSTR query, CIntList* list, std::unordered_set<LONG>* seen) {
  list->RemoveAll();
  seen->clear();
  AdoPtr<ADORecordset> recordset;
  HRESULT hr = store.OpenReadOnlyRecordset(recordset, store.Connection(), CeStatement(query));
  if (FAILED(hr)) return hr;
  CeRow row;
  AdoVariant value;
  hr = row.Attach(recordset.get());
  VARIANT_BOOL eof = VARIANT_FALSE;
  while (SUCCEEDED(hr) && SUCCEEDED(hr = recordset->get_EOF(&eof)) && eof == VARIANT_FALSE) {
    hr = row.Get(LONG{0}, value.Out());
    LONG id = 0;
    // A NULL column or a repeated ID is passed over and the walk goes on. insert reports whether
    // the number was new, so the list keeps the order of first appearance without duplicates.
    if (SUCCEEDED(hr) && CeValues::ToLong(value.get(), &id) && seen->insert(id).second) list->Add(id);
    if (SUCCEEDED(hr)) hr = recordset->MoveNext();
  }
  recordset->Close();
  return hr;
}

}  // namespace

// Deletes index entries of items that are gone. With entries for items 3 and 7 and existing items
// 3 and 5, only those for 7 are deleted, in all views at once.
HRESULT CCeDataProvider::PurgeViewIndexes() {
  CIntList indexed, existing;
  std::unordered_set<LONG> indexedSet, existingSet;
  // Both lists must be complete. A partly read list of items would make existing ones look deleted
  // and cost them their entries, so a failed read purges nothing and reports success.
  if (FAILED(GetIDList(*this, u"select TodoItemID from ViewIndexes", &indexed, &indexedSet)) ||
      FAILED(GetIDList(*this, u"select TodoItemID from TodoItems", &existing, &existingSet))) {
    return S_OK;
  }
  HRESULT hr = S_OK;
  for (int i = 0; i < indexed.GetCount() && SUCCEEDED(hr); ++i) {
    LONG id = indexed.GetAt(i);
    if (existingSet.count(id) > 0) continue;
    hr = ExecuteNonQuery(CeStatement(u"delete from ViewIndexes where TodoItemID=") << id);
  }
  return hr;
}
