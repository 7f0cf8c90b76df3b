// The database updater's to-do step, second part: each dataset item is
// compared with its stored item, its context and predecessor links are
// reduced to additions and removals, and the conflict and tombstone rules
// decide whether it is written at all.
#include "exchange/CsvDataset.h"
#include "exchange/DBUpdater.h"
#include "model/ColorCodingItem.h"
#include "model/NoteItem.h"
#include "model/PlaceItems.h"
#include "model/ReminderItem.h"
#include "model/TodoFields.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoLink.h"
#include "model/UIDMap.h"
#include "storage/Log.h"
#include "storage/MainLog.h"

#include <algorithm>
#include <cmath>

namespace {

// OLE dates count in days, so one second is 1/86400 of a day, about 0.0000116. The same tolerance
// serves for time spans held in days.
constexpr double kOneSecond = 1.0 / 86400.0;

// An unset date becomes 0.0, so two unset dates compare as equal whatever their m_dt holds.
double DateValue(const COleDateTime& date) { return CTodoItem::IsDateSet(date) ? date.m_dt : 0.0; }

// The test is strict: values up to one second apart count as equal. Half a second (about
// 0.0000058) is no difference, two seconds (about 0.0000231) are.
bool DiffersBySecond(double a, double b) { return std::fabs(a - b) > kOneSecond; }

// The rule of the field picks the comparison. FromV3 compares like Exact here; whether the file
// version admits such a field is decided beforehand in IsTodoItemModified.
bool FieldDiffers(TodoChangeRule rule, const TodoValue& a, const TodoValue& b) {
  switch (rule) {
    case TodoChangeRule::No:
      return false;
    case TodoChangeRule::Second:
      return DiffersBySecond(a.AsDouble(), b.AsDouble());
    case TodoChangeRule::Parent: {
      // Top level is any parent not above 0.
      const LONGLONG x = a.AsInt64() > 0 ? a.AsInt64() : 0;
      const LONGLONG y = b.AsInt64() > 0 ? b.AsInt64() : 0;
      // Parents -1 and 0 both come out as 0 and are equal; 0 and 5 differ.
      return x != y;
    }
    case TodoChangeRule::Exact:
    case TodoChangeRule::FromV3:
      break;
  }
  // Text on either side forces a text comparison. Otherwise the type of a alone picks the member
  // that is read, so both values must come from the same field.
  if (a.type == TodoValue::Text || b.type == TodoValue::Text) return a.text != b.text;
  return a.type == TodoValue::Double ? a.real != b.real : a.number != b.number;
}

}  // namespace

BOOL CDBUpdater::ReadStoredTodoUIDs(CSyncDataProvider* provider, UIDIndex* index) {
  CUIDMap map;
  HRESULT hr = provider->GetTodoItemUIDs(&map);
  if (FAILED(hr)) {
    GetLog()->Error(u"Error reading existing to-do UID list, code: 0x%.8X.", hr);
    return FALSE;
  }
  index->Fill(map);
  return TRUE;
}

// Empties the slot instead of erasing it, so the indexes of a loop over the list stay valid. The
// caller runs CompactTodoInfos once its loop is done.
void CDBUpdater::RemoveTodoInfo(size_t index, TodoInfoList* list) {
  TodoInfo* info = (*list)[index].get();
  if (info == nullptr) return;
  auto it = m_todoInfoIndex.find(UIDKey(info->uid));
  // The index holds raw pointers, so the entry has to go before the record is freed. It is erased
  // only if it points to this very record: a deletion is not indexed and must not take away
  // another record's entry.
  if (it != m_todoInfoIndex.end() && it->second == info) m_todoInfoIndex.erase(it);
  (*list)[index].reset();
}

void CDBUpdater::CompactTodoInfos(TodoInfoList* list) {
  list->erase(std::remove(list->begin(), list->end(), nullptr), list->end());
}

// On return the list holds just the records left for UpdateTodos. Those with a stored item are
// updates or deletions of it. TRUE does not mean that each item was accepted: one that cannot be
// loaded or read is dropped and noted in m_bIncomplete.
BOOL CDBUpdater::PrepareCSVTodosForUpdate(TodoInfoList* list, CPlaceItems* dbPlaces, CSyncDataProvider* provider,
                                          CCsvDataset* dataset, CFlagItems* dbFlags) {
  CLog* log = GetLog();
  if (list == nullptr || dbPlaces == nullptr || provider == nullptr) {
    log->Error(u"Either Csv(%p) to-do items, Db(%p) places or data provider (%p) are undefined.",
               static_cast<void*>(list), static_cast<void*>(dbPlaces), static_cast<void*>(provider));
    return FALSE;
  }
  log->Write(u"%i to-do items defined.", static_cast<int>(list->size()));
  UIDIndex fresh;
  // The UIDs already read by DoApplyTodos are used again if they are still current; a null pointer
  // asks for a new reading. The local index must live as long as the reference to it below.
  if (m_pStoredTodos == nullptr && !ReadStoredTodoUIDs(provider, &fresh)) return FALSE;
  const UIDIndex& stored = m_pStoredTodos != nullptr ? *m_pStoredTodos : fresh;
  const BOOL withColorCoding = m_nFileVersion > 2 && m_bColorCodingColumns ? TRUE : FALSE;
  // The test comes before the decrement, so the unsigned index runs from size - 1 down to 0 and an
  // empty list is not entered.
  for (size_t i = list->size(); i-- > 0;) {
    TodoInfo* info = (*list)[i].get();
    // Examining a record twice would be wrong: the first merge erases the links found on both
    // sides, and a second one would take them for removals.
    if (info == nullptr || (info->state & kExamined)) continue;
    info->state |= kExamined;
    log->Write(u"Processing to-do %s...", info->uid.GetString());

    if (stored.Contains(info->uid)) {
      auto item = std::make_unique<CTodoItem>();
      // A deletion takes the colour coding with it whatever the dataset's version.
      HRESULT hr = info->id >= 1 ? provider->GetTodoItem(info->id, item.get(), TRUE, TRUE, TRUE,
                                                         withColorCoding || info->deleted ? TRUE : FALSE)
                                 : S_FALSE;
      // S_FALSE is a success code, so FAILED() would let it through. Comparing with S_OK also
      // stops a record whose ID is still below 1.
      if (hr != S_OK) {
        log->Error(u"Unable to load the stored to-do item %i (code = 0x%.8X); it is not applied.", info->id, hr);
        m_bIncomplete = true;
        RemoveTodoInfo(i, list);
        continue;
      }
      // The IDs of the attached note, reminder and colour coding are kept with the record; 0
      // stands for none.
      info->storedNoteID = item->GetNoteID() > 0 ? item->GetNoteID() : 0;
      info->storedReminderID = item->GetReminder() != nullptr ? item->GetReminder()->GetID() : 0;
      info->storedColorCodingID = item->GetColorCoding() != nullptr ? item->GetColorCoding()->GetID() : 0;
      // A deletion needs the stored item but no comparison, so it skips the merges and the version
      // check.
      if (info->deleted) {
        log->Write(u"The to-do item is to be deleted from the DB.");
        info->stored = std::move(item);
        continue;
      }
      BOOL placesDiffer = FALSE;
      BOOL dependenciesDiffer = FALSE;
      // Both merges must run even if the first finds a difference, because they also turn the
      // record's links into the additions and removals to be written.
      MergeTodoItemPlaces(info, item.get(), &placesDiffer);
      MergeTodoDependencies(info, item.get(), &dependenciesDiffer);
      BOOL fieldsDiffer = FALSE;
      // One difference is enough to keep the record, so the row is read again only when the links
      // agree. After a link difference fieldsDiffer stays FALSE without saying anything about the
      // fields.
      if (placesDiffer || dependenciesDiffer) {
        log->Write(u"The place relations (%i) or deps (%i) modified .", placesDiffer, dependenciesDiffer);
      } else {
        CSVTodoItemPtr incoming(ReadCSVTodoItem(dataset, info, provider, dbFlags, item.get()));
        if (!incoming) {
          log->Error(u"The row of the to-do item %s cannot be read again; it is not applied.",
                     info->uid.GetString());
          m_bIncomplete = true;
          RemoveTodoInfo(i, list);
          continue;
        }
        fieldsDiffer = IsTodoItemModified(incoming.get(), item.get(), provider);
        if (fieldsDiffer) log->Write(u"The to-do item data had been modified.");
      }
      if (!placesDiffer && !dependenciesDiffer && !fieldsDiffer) {
        log->Write(u"The to-do item was not modified, remove it from the update list.");
        RemoveTodoInfo(i, list);
        continue;
      }
      // The conflict rule is asked after a real difference is known, so an unchanged item does not
      // get this far. A losing item is dropped without marking the run incomplete.
      if (!IncomingWins(item->GetVer(), u"to-do item")) {
        RemoveTodoInfo(i, list);
        continue;
      }
      // The stored item stays with the record: the writer copies the values
      // that the dataset does not carry from it.
      info->stored = std::move(item);
      continue;
    }

    // The deletion of an item that is not stored is dropped if a tombstone already records it.
    // Without a tombstone the record stays in the list, with no stored item.
    if (info->deleted) {
      if (HasTombstone(provider, info->uid)) {
        log->Write(u"The deleted to-do item IS NOT in the DB and IS in deleted items table - ignore it.");
        RemoveTodoInfo(i, list);
      }
      continue;
    }
    if (HasTombstone(provider, info->uid)) {
      // A tombstone means the item was deleted here before. From desktop to device the dataset
      // prevails, so the tombstone has to go before the item is added; in other directions the
      // tombstone keeps the item out.
      if (syncDirection == kDesktopToDevice) {
        if (FAILED(RemoveTombstone(provider, info->uid))) {
          m_bIncomplete = true;
          RemoveTodoInfo(i, list);
          continue;
        }
      } else {
        log->Write(u"The to-do item shall not be added to the DB.");
        RemoveTodoInfo(i, list);
        continue;
      }
    }
    log->Write(u"The to-do is to be added to the DB.");
    // Without a stored item the merges leave the links as they are, all of them additions. The
    // item is written in either case, so the flag decides nothing here.
    BOOL differs = FALSE;
    MergeTodoItemPlaces(info, nullptr, &differs);
    MergeTodoDependencies(info, nullptr, &differs);
  }
  CompactTodoInfos(list);
  log->Write(u"%i to-do items to be updated.", static_cast<int>(list->size()));
  log->Write(u"PrepareCSVTodosForUpdate() = %i", TRUE);
  return TRUE;
}

BOOL CDBUpdater::PrepareDeletedCSVTodosForUpdate(TodoInfoList* list, CSyncDataProvider* provider) {
  CLog* log = GetLog();
  if (list == nullptr || provider == nullptr) {
    log->Error(u"Either Csv(%p) to-do items or data provider (%p) are undefined.", static_cast<void*>(list),
               static_cast<void*>(provider));
    return FALSE;
  }
  log->Write(u"%i to-do items defined.", static_cast<int>(list->size()));
  UIDIndex stored;
  if (!ReadStoredTodoUIDs(provider, &stored)) return FALSE;
  for (size_t i = list->size(); i-- > 0;) {
    TodoInfo* info = (*list)[i].get();
    if (info == nullptr || (info->state & kExamined)) continue;
    info->state |= kExamined;
    log->Write(u"Processing to-do %s...", info->uid.GetString());
    if (!stored.Contains(info->uid)) {
      if (HasTombstone(provider, info->uid)) {
        log->Write(u"The deleted to-do item IS NOT in the DB and IS in deleted items table - ignore it.");
        RemoveTodoInfo(i, list);
      }
      continue;
    }
    // The stored item's note, reminder and colour coding go with it.
    auto item = std::make_unique<CTodoItem>();
    // The ID is tested first, so the provider is not asked for a record that has no stored ID. A
    // failure drops this one deletion and the loop goes on.
    if (info->id < 1 || provider->GetTodoItem(info->id, item.get(), FALSE, TRUE, FALSE, TRUE) != S_OK) {
      log->Error(u"Unable to load the stored to-do item %i; it is not deleted.", info->id);
      m_bIncomplete = true;
      RemoveTodoInfo(i, list);
      continue;
    }
    info->storedNoteID = item->GetNoteID() > 0 ? item->GetNoteID() : 0;
    info->storedReminderID = item->GetReminder() != nullptr ? item->GetReminder()->GetID() : 0;
    info->storedColorCodingID = item->GetColorCoding() != nullptr ? item->GetColorCoding()->GetID() : 0;
    info->stored = std::move(item);
  }
  CompactTodoInfos(list);
  log->Write(u"%i to-do items to be updated.", static_cast<int>(list->size()));
  return TRUE;
}

// Reduces the record's places to the changes. With places 3 and 5 in the dataset and 5 and 7
// stored, 5 is erased, 3 stays as an addition and 7 is taken over as a removal. The flag is set
// but not cleared here, so the caller must start it at FALSE.
void CDBUpdater::MergeTodoItemPlaces(TodoInfo* info, CTodoItem* stored, BOOL* pDiffers) {
  for (const auto& link : info->places) {
    if (stored == nullptr || stored->FindPlace(link->GetPlaceID()) == nullptr) *pDiffers = TRUE;
  }
  if (stored == nullptr) return;
  // Counting down keeps the lower indexes valid while links are taken out of the stored item.
  for (int i = stored->GetPlaceCount() - 1; i >= 0; --i) {
    CTodoItemPlace* link = stored->GetPlace(i);
    if (link == nullptr) continue;
    auto same = std::find_if(info->places.begin(), info->places.end(),
                             [link](const auto& mine) { return mine->GetPlaceID() == link->GetPlaceID(); });
    if (same != info->places.end()) {
      info->places.erase(same);  // on both sides: nothing to do
    } else {
      // The link leaves the stored item before the record's list takes ownership of it; otherwise
      // both would hold the same pointer.
      stored->RemovePlace(link);
      link->SetDeleted(TRUE);
      info->places.emplace_back(link);
      *pDiffers = TRUE;
    }
  }
}

// Works like MergeTodoItemPlaces, matching by linked item ID, so the IDs must have been resolved
// first. A predecessor that is new in this dataset still has a negative ID, matches no stored link
// and stays as an addition.
void CDBUpdater::MergeTodoDependencies(TodoInfo* info, CTodoItem* stored, BOOL* pDiffers) {
  for (const auto& link : info->predecessors) {
    if (stored == nullptr || stored->FindPredecessor(link->GetLinkedItemID()) == nullptr) *pDiffers = TRUE;
  }
  if (stored == nullptr) return;
  for (int i = stored->GetPredecessorCount() - 1; i >= 0; --i) {
    CTodoLink* link = stored->GetPredecessor(i);
    if (link == nullptr) continue;
    auto same = std::find_if(info->predecessors.begin(), info->predecessors.end(), [link](const auto& mine) {
      return mine->GetLinkedItemID() == link->GetLinkedItemID();
    });
    if (same != info->predecessors.end()) {
      info->predecessors.erase(same);
    } else {
      // As with places, the link is detached first and then owned by the record, marked as a
      // removal.
      stored->RemovePredecessor(link);
      link->SetDeleted(TRUE);
      info->predecessors.emplace_back(link);
      *pDiffers = TRUE;
    }
  }
}

// Goes through fields, reminder, colour coding and note, and stops at the first difference. The
// note comes last because comparing it may need another read from the provider.
BOOL CDBUpdater::IsTodoItemModified(CTodoItem* csvItem, CTodoItem* dbItem, CSyncDataProvider* provider) {
  const CTodoItem& a = *csvItem;
  const CTodoItem& b = *dbItem;
  // The task's own fields, each by its rule in the field table.
  bool differs = false;
  for (int i = 0; i < kTodoFieldCount && !differs; ++i) {
    auto field = static_cast<TodoField>(i);
    TodoChangeRule rule = GetTodoFieldInfo(field).change;
    // Fields known from version 3 on are skipped for older datasets, where a value the file does
    // not carry would look like a change.
    if (rule == TodoChangeRule::No || (rule == TodoChangeRule::FromV3 && m_nFileVersion <= 2)) continue;
    differs = FieldDiffers(rule, GetTodoFieldValue(a, field), GetTodoFieldValue(b, field));
  }
  if (!differs) {
    const CReminderItem* ra = a.GetReminder();
    const CReminderItem* rb = b.GetReminder();
    if ((ra != nullptr) != (rb != nullptr)) {
      differs = true;
    } else if (ra != nullptr) {
      // Times and the alert delta may be off by a second, flags are compared as set or not set (1
      // and -1 are equal), and the rest must match exactly.
      differs = DiffersBySecond(ra->GetReminderDateTime(), rb->GetReminderDateTime()) ||
                DiffersBySecond(ra->GetNextAlertDateTime(), rb->GetNextAlertDateTime()) ||
                (ra->GetIsAutoAlertEnabled() != 0) != (rb->GetIsAutoAlertEnabled() != 0) ||
                DiffersBySecond(ra->GetAutoAlertDelta(), rb->GetAutoAlertDelta()) ||
                (ra->GetLimitAutoAlertCount() != 0) != (rb->GetLimitAutoAlertCount() != 0) ||
                ra->GetMaxAutoAlertCount() != rb->GetMaxAutoAlertCount() ||
                ra->GetAutoAlertIndex() != rb->GetAutoAlertIndex() ||
                ra->GetReminderState() != rb->GetReminderState() || ra->GetAlertAction() != rb->GetAlertAction() ||
                ra->GetEmail() != rb->GetEmail() || ra->GetAppPath() != rb->GetAppPath() ||
                ra->GetAudioFile() != rb->GetAudioFile() || ra->GetPPCAudioFile() != rb->GetPPCAudioFile();
    }
  }
  if (!differs && m_nFileVersion > 2 && m_bColorCodingColumns) {
    const CColorCodingItem* ca = a.GetColorCoding();
    const CColorCodingItem* cb = b.GetColorCoding();
    if ((ca != nullptr) != (cb != nullptr)) {
      differs = true;
    } else if (ca != nullptr) {
      differs = ca->GetFont() != cb->GetFont();
      for (int i = 0; !differs && i < CColorCodingItem::kValueCount; ++i) {
        auto which = static_cast<CColorCodingItem::Value>(i);
        differs = ca->GetValue(which) != cb->GetValue(which);
      }
    }
  }
  bool noteDiffers = false;
  if (!differs) {
    // The dataset's note text hangs on the item as its tag, put there by ReadCSVTodoItem, while
    // the stored item refers to its note by ID.
    const CString* text = GetTag(csvItem);
    bool csvHasNote = text != nullptr && !text->IsEmpty();
    bool dbHasNote = b.GetNoteID() > 0;
    if (csvHasNote != dbHasNote) {
      noteDiffers = true;
    } else if (csvHasNote) {
      CNoteItem note;
      if (provider->GetNote(b.GetNoteID(), &note) == S_OK) {
        csvItem->SetNoteID(b.GetNoteID());
        noteDiffers = note.GetNote() != *text;
      } else {
        // A stored note that cannot be read counts as different, so the record is kept and not
        // taken for unchanged.
        noteDiffers = true;
      }
    }
    differs = noteDiffers;
  }
  if (differs) {
    LogTodoItemDifferences(csvItem, dbItem);
    if (noteDiffers) GetLog()->Write(u"Note:\tNOTE DIFFERS");
  }
  return differs ? TRUE : FALSE;
}

// Serves the log alone and decides nothing. It covers a selection of the values, so a heading with
// no lines below it means that the difference lies elsewhere, for instance in the reminder's
// e-mail text.
void CDBUpdater::LogTodoItemDifferences(CTodoItem* csvItem, CTodoItem* dbItem) {
  CLog* log = GetLog();
  if (!log->IsEnabled()) return;
  const CTodoItem& a = *csvItem;
  const CTodoItem& b = *dbItem;
  log->Write(u"Item %s differs!\tCSV\tDB", a.GetUID().GetString());
  auto ints = [log](LPCTSTR name, LONG x, LONG y) {
    if (x != y) log->Write(u"%s:\t%i\t%i", name, x, y);
  };
  auto dates = [log](LPCTSTR name, double x, double y) {
    if (DiffersBySecond(x, y)) log->Write(u"%s:\t%.20f\t%.20f", name, x, y);
  };
  // Parents are compared as they stand, so -1 against 0 is logged although the Parent rule holds
  // them equal.
  ints(u"ParentID", a.GetParentItemID(), b.GetParentItemID());
  ints(u"ItemIndex", a.GetItemIndex(), b.GetItemIndex());
  ints(u"IsComplete", a.GetIsComplete(), b.GetIsComplete());
  ints(u"Importance", a.GetImportance(), b.GetImportance());
  ints(u"Urgency", a.GetUrgency(), b.GetUrgency());
  ints(u"ScheduleType", a.GetScheduleType(), b.GetScheduleType());
  dates(u"CreatedDate", DateValue(a.GetCreatedDate()), DateValue(b.GetCreatedDate()));
  dates(u"DueDateTime", a.GetDueDateTime().m_dt, b.GetDueDateTime().m_dt);
  dates(u"StartDateTime", a.GetStartDateTime().m_dt, b.GetStartDateTime().m_dt);
  ints(u"RecurrenceType", a.GetRecType(), b.GetRecType());
  dates(u"HourlyDelta", static_cast<double>(a.GetRecHourDelta()), static_cast<double>(b.GetRecHourDelta()));
  ints(u"DoNotCreateCompletedCopy", a.GetRecDNCCCopy(), b.GetRecDNCCCopy());
  ints(u"RecurWhenSubtaskCompleted", a.GetRecRecurWSC(), b.GetRecRecurWSC());
  ints(u"FlagID", a.GetFlagID(), b.GetFlagID());
  ints(u"IsStarred", a.GetStarred(), b.GetStarred());
  if (a.GetCaption() != b.GetCaption()) {
    log->Write(u"Caption:\t`%s`\t`%s`", a.GetCaption().GetString(), b.GetCaption().GetString());
  }
  ints(u"Reminder presence", a.GetReminder() != nullptr, b.GetReminder() != nullptr);
  if (a.GetReminder() != nullptr && b.GetReminder() != nullptr &&
      a.GetReminder()->GetAlertAction() != b.GetReminder()->GetAlertAction()) {
    log->Write(u"AlertAction:\t0x%.8x\t0x%.8x", a.GetReminder()->GetAlertAction(), b.GetReminder()->GetAlertAction());
  }
  ints(u"ColorCoding presence", a.GetColorCoding() != nullptr, b.GetColorCoding() != nullptr);
}
