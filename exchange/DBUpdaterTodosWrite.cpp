// The database updater's to-do step, last part: the records left after the
// examination are written parents first (in passes), each with its note,
// tombstone, context links, reminder and colour coding; then the
// predecessor links of every record that was written.
#include "exchange/CsvDataset.h"
#include "exchange/DBUpdater.h"
#include "exchange/DatasetFormat.h"
#include "model/ColorCodingItem.h"
#include "model/NoteItem.h"
#include "model/ReminderItem.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoLink.h"
#include "platform/base/OleDateTime.h"
#include "storage/Log.h"
#include "storage/MainLog.h"

#include <unordered_map>
#include <unordered_set>

namespace {

const char16_t kInboxCaption[] = u"<Inbox>";

// Parent chains longer than this are taken as broken.
constexpr int kMaxDepth = 100000;

// The caption alone is not enough: the stored record must also be top-level, so a nested item
// captioned "<Inbox>" is treated as an ordinary one. A null record does not count as the inbox.
bool IsInbox(const CTodoItem* stored) {
  return stored != nullptr && stored->GetParentItemID() <= 0 && stored->GetCaption() == kInboxCaption;
}

}  // namespace

// Climbs the stored parent chain from parentID until it meets id, a top-level item or an item the
// provider cannot return. With item 9 stored under 5, asking to put 5 under 9 visits 9, then 5,
// and answers TRUE. A chain that outruns kMaxDepth also answers TRUE.
BOOL CDBUpdater::WouldMakeCycle(CSyncDataProvider* provider, LONG id, LONG parentID) {
  LONG current = parentID;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    if (current == id) return TRUE;
    if (current < 1) return FALSE;
    CTodoItem ancestor;
    if (provider->GetTodoItem(current, &ancestor, FALSE, FALSE, FALSE, FALSE) != S_OK) return FALSE;
    current = ancestor.GetParentItemID();
  }
  return TRUE;
}

// Looks for circles among the records still to be written, where each waits for the next one's
// temporary (negative) ID. Say -3 has parent -4 and -4 has parent -3: the walk comes back to the
// record it began with, which is moved under the inbox, so the next pass of UpdateTodos can write
// it and then the other. TRUE tells the caller that another pass is worthwhile.
BOOL CDBUpdater::BreakPendingCycles(TodoInfoList* list, CSyncDataProvider* provider) {
  std::unordered_map<LONG, TodoInfo*> waiting;
  for (auto& info : *list) {
    if (!(info->state & (kWritten | kWriteFailed)) && !info->deleted) waiting.emplace(info->id, info.get());
  }
  // Every record is walked once: a walk stops at a record seen before, and
  // one that comes back to its own path has found a cycle, which it breaks.
  BOOL broken = FALSE;
  std::unordered_set<TodoInfo*> done;
  for (auto& [id, start] : waiting) {
    std::unordered_set<TodoInfo*> path;
    TodoInfo* at = start;
    while (at != nullptr && done.count(at) == 0) {
      if (!path.insert(at).second) {
        GetLog()->Error(u"The to-do item %s is part of a cycle of parents; it goes to %s.", at->uid.GetString(),
                        kInboxCaption);
        LONG inbox = GetInboxID(provider);
        at->parentID = inbox;
        // Without an inbox the record becomes top-level: WriteTodoRecord turns an empty parentUID
        // into parent -1.
        if (inbox == 0) at->parentUID.Empty();
        broken = TRUE;
        break;
      }
      LONG parent = ResolveTodoID(at->parentID);
      // Only a negative parent can still be pending. One that failed or is being deleted was not
      // put in the map, so the walk ends there without a cycle.
      auto next = parent < 0 ? waiting.find(parent) : waiting.end();
      at = next != waiting.end() ? next->second : nullptr;
    }
    done.insert(path.begin(), path.end());
  }
  return broken;
}

// One record: its note, the item (or its deletion), tombstone, context
// links, reminder and colour coding. TRUE when the record counts as handled.
bool CDBUpdater::WriteTodoRecord(TodoInfo* info, CCsvDataset* dataset, TodoInfoList* list,
                                 CSyncDataProvider* provider, CFlagItems* dbFlags, DATE now, bool* pFailed) {
  CLog* log = GetLog();
  bool& failed = *pFailed;
  // A false result has two meanings. If the parent still has a temporary ID, the state is left
  // alone and a later pass picks the record up again; if a step fails, this marks the record so
  // that it is not retried. Once the item itself is saved, errors in its tombstone, links,
  // reminder or colour coding set only the caller's flag and the result stays true.
  auto fail = [&](TodoInfo* record) {
    record->state |= kWriteFailed;
    failed = true;
  };
  info->parentID = ResolveTodoID(info->parentID);
  if (info->parentID < 0) return false;  // its parent is new and not written yet
  info->id = ResolveTodoID(info->id);
  log->Write(u"%s UID: %s, id: %i", info->deleted ? u"Deleting" : info->id < 1 ? u"Adding" : u"Updating",
             info->uid.GetString(), info->id);

  CSVTodoItemPtr item;
  if (info->deleted) {
    item.reset(new CTodoItem());
    item->SetUID(info->uid);
  } else {
    item.reset(ReadCSVTodoItem(dataset, info, provider, dbFlags, info->stored.get()));
    if (!item) {
      log->Error(u"The row of the to-do item %s cannot be read again.", info->uid.GetString());
      fail(info);
      return false;
    }
  }
  // UpdateTodoNote reads this flag to decide whether the note is removed, so it has to be set
  // before that call.
  item->SetDeleted(info->deleted);

  HRESULT hr = TakeRunVersion(provider);
  if (FAILED(hr)) {
    fail(info);
    return false;
  }
  // The note goes first because the item carries its ID: UpdateTodoNote puts the note ID on the
  // item before SaveTodoItem runs.
  hr = UpdateTodoNote(info, item.get(), provider);
  if (FAILED(hr)) {
    log->Error(u"Unable to save the to-do item note (code = 0x%.8X)", hr);
    fail(info);
    return false;
  }
  item->SetID(info->id);
  LONG parent = info->parentUID.IsEmpty() ? -1 : info->parentID;
  // A move must not make an item its own ancestor; such an item goes to "<Inbox>".
  if (!info->deleted && info->id >= 1 && parent >= 1 &&
      (info->stored == nullptr || info->stored->GetParentItemID() != parent) &&
      WouldMakeCycle(provider, info->id, parent)) {
    log->Error(u"Moving the to-do item %s there would make a cycle of parents; it goes to %s.",
               info->uid.GetString(), kInboxCaption);
    LONG inbox = GetInboxID(provider);
    // The inbox cannot go under itself, so it ends up without a parent (-1), as does the item when
    // there is no inbox.
    parent = inbox >= 1 && inbox != info->id ? inbox : -1;
  }
  item->SetParentItemID(parent);
  item->SetVer(m_nRunVersion);

  bool save = true;
  bool deletion = false;  // a deletion carried out now
  if (info->deleted) {
    if (info->id >= 1 && IsInbox(info->stored.get())) {
      // Carried out (or not) at the end of the run, when it is known to be empty.
      log->Write(u"The inbound data requests to delete %s, setting bShallDeleteInbox to be TRUE.", kInboxCaption);
      bShallDeleteInbox = TRUE;
      save = false;
    } else if (info->id >= 1) {
      // The children are moved out before the item is deleted, to the inbox or, without one, to
      // parent 0. If the move fails, hr keeps the error, so the deletion is not saved and the
      // record is marked as failed below.
      if (provider->IsTodoItemEmpty(info->id) == 0) {
        LONG inbox = GetInboxID(provider);
        hr = provider->MoveChildTodoItems(info->id, inbox >= 1 ? inbox : 0);
        if (FAILED(hr)) log->Error(u"Unable to move the children of %i (code = 0x%.8X)", info->id, hr);
      }
      deletion = true;
    } else {
      log->Write(u"The item %s is deleted and it is not in the DB, ignore it.", info->uid.GetString());
      save = false;
      // Nothing is stored for this item, yet the flag is set so that a tombstone is still written
      // for its UID and the deletion is counted.
      deletion = true;
    }
  }
  if (SUCCEEDED(hr) && save) {
    const LONG oldID = item->GetID();
    hr = provider->SaveTodoItem(item.get(), TRUE);
    log->Write(u"SaveTodoItem(deleted: %i) = 0x%.8x", info->deleted, hr);
    if (SUCCEEDED(hr)) {
      if (!info->deleted) {
        ++m_counters[kTodoItemsSaved];
        // A new item enters the save with a temporary ID and leaves it with a real one, for
        // example -7 becoming 120. The change has to be passed on through the list, because
        // children and predecessor links may still refer to -7.
        if (item->GetID() != oldID) {
          ReplaceTodoInfoID(list, oldID, item->GetID());
          info->id = item->GetID();
        }
      } else {
        // For a deleted item the removals are counted here, because the reminder and colour coding
        // steps below count only when the item is kept.
        if (info->storedReminderID > 0) ++m_counters[kReminders];
        if (info->storedColorCodingID > 0) ++m_counters[kColorCodings];
      }
    }
  }
  if (FAILED(hr)) {
    log->Error(u"Unable to save the to-do item (code = 0x%.8X)", hr);
    fail(info);
    return false;
  }
  TickBatch();
  // From here on no later pass takes the record up again, even if one of its attached records
  // fails to save.
  info->state |= kWritten;

  if (info->deleted) {
    if (deletion) {
      ++m_counters[kDeletedTodoItems];
      HRESULT tomb = WriteTombstone(provider, info->uid, DeletedTodoItem, now);
      if (FAILED(tomb)) {
        log->Error(u"Unable to add a deleted to-do record (code = 0x%.8X)", tomb);
        failed = true;
      }
    }
    if (!save && !deletion) return true;  // "<Inbox>": nothing of it is touched now
  } else if (!SaveTodoItemPlaces(info, provider)) {
    failed = true;
  }

  // Reminder.
  CReminderItem* reminder = item->GetReminder();
  log->Write(u"Checking reminder: 0x%.8x, nID: %i", reminder != nullptr, info->storedReminderID);
  if (reminder != nullptr || info->storedReminderID > 0) {
    // The row brings no reminder but the database has one: an empty reminder marked deleted and
    // given the stored ID carries the removal through SaveReminder.
    if (reminder == nullptr) {
      item->SetReminder(std::make_unique<CReminderItem>());
      reminder = item->GetReminder();
      reminder->SetDeleted(TRUE);
    }
    if (info->storedReminderID > 0) reminder->SetID(info->storedReminderID);
    reminder->SetTodoItemID(item->GetID());
    if (info->deleted) {
      reminder->SetDeleted(TRUE);
    } else if (reminder->GetID() < 1) {
      // Meant for a reminder that has no ID yet. The stored ID must therefore be set first, as
      // above, or an existing reminder could be given the defaults too.
      reminder->LoadSystemAlertDefaults();
    }
    if (info->deleted && info->storedReminderID <= 0) {
      // nothing stored, nothing to remove
    } else {
      hr = provider->SaveReminder(reminder);
      log->Write(u"SaveReminder(deleted: %i) = 0x%.8x", reminder->IsDeleted(), hr);
      if (FAILED(hr)) {
        failed = true;
      } else if (!info->deleted) {
        ++m_counters[kReminders];
      }
    }
  }

  // Colour coding.
  if ((m_nFileVersion > 2 && m_bColorCodingColumns) || info->deleted) {
    CColorCodingItem* coding = item->GetColorCoding();
    log->Write(u"Checking ColorCoding: 0x%.8x, nID: %i", coding != nullptr, info->storedColorCodingID);
    if (coding != nullptr || info->storedColorCodingID > 0) {
      if (coding == nullptr) {
        item->SetColorCoding(std::make_unique<CColorCodingItem>());
        coding = item->GetColorCoding();
        coding->SetDeleted(TRUE);
      }
      if (info->storedColorCodingID > 0) coding->SetID(info->storedColorCodingID);
      coding->SetTodoItemID(item->GetID());
      if (info->deleted) coding->SetDeleted(TRUE);
      if (!(info->deleted && info->storedColorCodingID <= 0)) {
        hr = provider->SaveColorCoding(coding);
        log->Write(u"SaveColorCoding(deleted: %i) = 0x%.8x", coding->IsDeleted(), hr);
        if (FAILED(hr)) {
          failed = true;
        } else if (!info->deleted) {
          ++m_counters[kColorCodings];
        }
      }
    }
  }
  return true;
}

// Each pass writes the records whose parent is known and works down from them; the loop ends when
// nothing is ready and no cycle could be broken. Records below a new one that failed keep waiting
// and stay unwritten: with 10 records, where a new one fails and two others hang below it, handled
// ends at 7 and 3 are reported.
BOOL CDBUpdater::UpdateTodos(CCsvDataset* dataset, TodoInfoList* list, CSyncDataProvider* provider,
                             CFlagItems* dbFlags) {
  CLog* log = GetLog();
  log->Enter(u"UpdateTodos()");
  const DATE now = COleDateTime::GetCurrentTime();
  bool failed = false;
  size_t handled = 0;

  for (;;) {
    // Records whose parent is new and not written yet wait for it, by the
    // parent's temporary ID; each is written right after its parent.
    std::unordered_map<LONG, std::vector<TodoInfo*>> waiting;
    std::vector<TodoInfo*> ready;
    for (auto& owned : *list) {
      TodoInfo* info = owned.get();
      if (info->state & (kWritten | kWriteFailed)) continue;
      info->parentID = ResolveTodoID(info->parentID);
      if (info->parentID < 0) {
        waiting[info->parentID].push_back(info);
      } else {
        ready.push_back(info);
      }
    }
    if (ready.empty()) {
      // Items that wait for each other in a circle would wait forever.
      if (!BreakPendingCycles(list, provider)) break;
      continue;
    }
    std::vector<TodoInfo*> next;
    for (TodoInfo* first : ready) {
      next.push_back(first);
      while (!next.empty()) {
        TodoInfo* info = next.back();
        next.pop_back();
        // Taken before the write, since WriteTodoRecord replaces info->id with the real ID while
        // the waiting map is keyed by the temporary one.
        const LONG before = ResolveTodoID(info->id);
        if (!WriteTodoRecord(info, dataset, list, provider, dbFlags, now, &failed)) continue;
        ++handled;
        auto children = waiting.find(before);
        if (before < 0 && children != waiting.end()) {
          // Pushed in reverse because the last entry is taken first: children A and B go in as B,
          // A, so A and what waits below it are written before B.
          next.insert(next.end(), children->second.rbegin(), children->second.rend());
          waiting.erase(children);
        }
      }
    }
  }

  // Predecessor links of every record that was written.
  for (auto& info : *list) {
    // This has to wait until the passes are over, because a predecessor may be written later than
    // the record that names it and gets its real ID only then.
    if (info->deleted || !(info->state & kWritten) || info->predecessors.empty()) continue;
    if (!SaveTodoDependencies(info.get(), provider)) failed = true;
  }
  if (handled < list->size()) {
    log->Error(u"Unable to apply mods for %i items.", static_cast<int>(list->size() - handled));
    failed = true;
  }
  log->Leave(u"UpdateTodos(), hr = 0x%.8X", failed ? E_FAIL : S_OK);
  return failed ? FALSE : TRUE;
}

// The note text travels on the item as its tag. Text with a stored ID replaces that note, text
// without one creates a note, and missing text or a deleted item turns a stored note into a
// deletion. With storedNoteID 12 and an empty text, note 12 is saved as deleted and the item's
// note ID becomes 0.
HRESULT CDBUpdater::UpdateTodoNote(TodoInfo* info, CTodoItem* item, CSyncDataProvider* provider) {
  const CString* text = GetTag(item);
  const bool hasText = text != nullptr && !text->IsEmpty();
  GetLog()->Write(u"Update note: NoteID: %i, has note: %i", info->storedNoteID, hasText);
  if (!hasText && info->storedNoteID <= 0) {
    item->SetNoteID(0);
    return S_OK;
  }
  CNoteItem note;
  if (info->storedNoteID > 0) note.SetID(info->storedNoteID);
  if (hasText && !item->IsDeleted()) {
    note.SetNote(*text);
  } else {
    note.SetDeleted(TRUE);
  }
  HRESULT hr = provider->SaveNote(&note);
  GetLog()->Write(u"SaveNote() returned 0x%.8x, del: %i", hr, note.IsDeleted());
  if (SUCCEEDED(hr)) {
    if (note.IsDeleted()) {
      item->SetNoteID(0);
      info->storedNoteID = 0;
    } else {
      item->SetNoteID(note.GetID());
      info->storedNoteID = note.GetID();
    }
  }
  // Comes after the save because text points to the tag.
  FreeTag(item);
  return hr;
}

// Must run after the item is saved, since the links take info->id, which is temporary for a new
// item until then. A link without a valid place ID is skipped without counting as an error, and
// one failed link does not stop the rest. The list is cleared at the end, so failed links are not
// tried again.
BOOL CDBUpdater::SaveTodoItemPlaces(TodoInfo* info, CSyncDataProvider* provider) {
  if (info->deleted || info->id < 1 || info->places.empty()) return TRUE;
  bool failed = false;
  for (auto& link : info->places) {
    link->SetTodoItemID(info->id);
    if (link->GetPlaceID() < 1) continue;
    HRESULT hr = provider->SaveTodoItemPlace(link.get());
    if (SUCCEEDED(hr)) {
      ++m_counters[kTodoItemPlaces];
    } else {
      GetLog()->Error(u"Unable to save a to-do (id: %i) place assignment (place id: %i, code = 0x%.8X)", info->id,
                      link->GetPlaceID(), hr);
      failed = true;
    }
  }
  info->places.clear();
  return failed ? FALSE : TRUE;
}

// Works like SaveTodoItemPlaces, but here the other end may be temporary too: a link to -4 is
// saved as a link to 131 once that record has been stored as 131. Links whose target has no real
// ID, or is the item itself, are dropped without an error.
BOOL CDBUpdater::SaveTodoDependencies(TodoInfo* info, CSyncDataProvider* provider) {
  if (info->deleted || info->id < 1 || info->predecessors.empty()) return TRUE;
  bool failed = false;
  for (auto& link : info->predecessors) {
    link->SetTodoItemID(info->id);
    link->SetLinkedItemID(ResolveTodoID(link->GetLinkedItemID()));
    // A link to an item that was not written would point nowhere.
    if (link->GetLinkedItemID() < 1 || link->GetLinkedItemID() == info->id) continue;
    HRESULT hr = provider->SaveTodoPredecessor(link.get());
    if (SUCCEEDED(hr)) {
      ++m_counters[kTodoDependencies];
    } else {
      GetLog()->Error(u"Unable to save a to-do (id: %i) link (link id: %i, code = 0x%.8X)", info->id,
                      link->GetLinkedItemID(), hr);
      failed = true;
    }
  }
  info->predecessors.clear();
  return failed ? FALSE : TRUE;
}
