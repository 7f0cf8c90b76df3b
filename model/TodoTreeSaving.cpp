// The tree operations that save changed items through the data provider.
#include "model/TodoTree.h"

#include "model/ReminderItem.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoLink.h"
#include "storage/DataProvider.h"
#include "storage/TextFile.h"

#include <memory>
#include <new>
#include <vector>

namespace {

// A new version stamp on the item, then the item saved.
HRESULT StampAndSave(CDataProvider* provider, CTodoItem* item) {
  LONGLONG version = 0;
  // The stamp is fetched before the item is touched, so a failure here leaves nothing to undo.
  HRESULT hr = provider->GetNextVersion(&version);
  if (FAILED(hr)) return hr;
  const LONGLONG previous = item->GetVer();
  // The new stamp has to be on the item before the save, which is handed the item itself; that is
  // why the former one is kept for a failed save.
  item->SetVer(version);
  hr = provider->SaveTodoItem(item, TRUE);
  if (FAILED(hr)) item->SetVer(previous);  // memory keeps what the file has
  return hr;
}

// The visitors are lambdas without captures, so what they need travels through the walk's void
// pointer. hr stays S_OK until a step fails, and the public method returns it after the walk.
struct SaveContext {
  CDataProvider* provider;
  HRESULT hr;
};

// Visitors return 1 to stop the walk after a failure kept in the context.
DWORD Stop(SaveContext* save, HRESULT hr) {
  // Zero lets the walk go on, so a visitor can test the result directly and fall through on
  // success.
  if (SUCCEEDED(hr)) return 0;
  save->hr = hr;
  return 1;
}

}  // namespace

// Stamps and saves the dirty items in tree order, up to the first failure. Items saved before it
// are already marked unchanged, while the failing one keeps its flag, so a later call takes up the
// work there.
HRESULT CTodoTree::SaveDirtyItems(CDataProvider* provider) {
  SaveContext save{ProviderOrCurrent(provider), S_OK};
  if (!save.provider) return E_POINTER;
  TraversePreOrder(
      [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
        auto* save = static_cast<SaveContext*>(context);
        if (!item->IsDirty()) return 0;
        if (DWORD stop = Stop(save, StampAndSave(save->provider, item))) return stop;
        // The flag is cleared after the save has succeeded; clearing it earlier would lose the
        // change from the next call when the save fails.
        item->SetDirty(FALSE);
        return 0;
      },
      nullptr, &save);
  return save.hr;
}

// Works in memory alone: no item is saved or stamped. alsoDeleted is handed to the visitor by
// address and lifts the deleted marks as well.
void CTodoTree::ClearDirtyFlags(BOOL alsoDeleted) {
  TraversePreOrder(
      [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
        item->SetDirty(FALSE);
        if (*static_cast<BOOL*>(context)) item->SetDeleted(FALSE);
        return 0;
      },
      nullptr, &alsoDeleted);
}

HRESULT CTodoTree::ResetPriorities(CDataProvider* provider) {
  SaveContext save{ProviderOrCurrent(provider), S_OK};
  if (!save.provider) return E_POINTER;
  TraversePreOrder(
      [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
        auto* save = static_cast<SaveContext*>(context);
        // 100 for both values is the reset state. An item already there is passed over, so it gets
        // neither a new version nor a save.
        if (item->GetImportance() == 100 && item->GetUrgency() == 100) return 0;
        LONGLONG version = 0;
        if (DWORD stop = Stop(save, save->provider->GetNextVersion(&version))) return stop;
        item->SetVer(version);
        item->SetImportance(100);
        item->SetUrgency(100);
        return Stop(save, save->provider->SaveTodoItem(item, TRUE));
      },
      nullptr, &save);
  return save.hr;
}

namespace {
// A task that was saved with its UID needs nothing.
bool NeedsUIDSave(const CTodoItem* item) { return item->IsUIDEmpty() || item->GetVer() < 1; }
}  // namespace

// Walks the tree twice: first just to learn whether there is work, then to do it. Without work no
// transaction is opened. Unlike its neighbours, it takes a null provider as nothing to do and does
// not fall back to the current one.
HRESULT CTodoTree::AssignMissingUIDs(CDataProvider* provider) {
  if (!provider) return S_OK;
  bool any = false;
  TraversePreOrder(
      [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
        if (NeedsUIDSave(item)) {
          *static_cast<bool*>(context) = true;
          // One hit is enough, so the walk ends here.
          return 1;
        }
        return 0;
      },
      nullptr, &any);
  if (!any) return S_OK;
  // All in one transaction (a file of an older program may lack every UID:
  // one commit instead of one a task). What was saved before a failure stays,
  // as it would one by one; a commit the file refuses keeps none of it, and
  // the tasks then go back to what the file has. Inside the caller's
  // transaction the saves join it.
  struct Saved {
    // What a task had before its save, kept so that a refused commit can be undone in memory.
    CTodoItem* item;
    LONGLONG version;
    bool hadUID;
  };
  struct UIDSave {
    SaveContext save;
    std::vector<Saved> saved;
  } run{{provider, S_OK}, {}};
  // A transaction that can't be opened is no error: the saves then run without this grouping, and
  // the commit below is skipped.
  const bool grouped = SUCCEEDED(provider->BeginTransaction());
  TraversePreOrder(
      [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
        auto* run = static_cast<UIDSave*>(context);
        if (!NeedsUIDSave(item)) return 0;
        // Taken before the UID and the stamp change. A task may come here with a UID but a version
        // below 1; hadUID keeps that UID from being cleared in the undo.
        const Saved before{item, item->GetVer(), !item->IsUIDEmpty()};
        if (!before.hadUID) {
          if (DWORD stop = Stop(&run->save, item->CreateUID())) return stop;
        }
        const HRESULT hr = StampAndSave(run->save.provider, item);
        // StampAndSave has already put the version back, so what remains to undo is a UID created
        // just above.
        if (FAILED(hr) && !before.hadUID) item->SetUID(u"");
        // Just the tasks whose save succeeded are noted, as a failed one has been put back
        // already.
        if (SUCCEEDED(hr)) run->saved.push_back(before);
        return Stop(&run->save, hr);
      },
      nullptr, &run);
  if (grouped) {
    const HRESULT committed = provider->CommitTransaction();
    if (FAILED(committed)) {
      for (const Saved& saved : run.saved) {
        saved.item->SetVer(saved.version);
        if (!saved.hadUID) saved.item->SetUID(u"");
      }
      // An error from the walk came first and is kept; the commit's error is reported when the
      // walk itself went well.
      if (SUCCEEDED(run.save.hr)) run.save.hr = committed;
    }
  }
  return run.save.hr;
}

namespace {
struct ReplacePlaceContext {
  SaveContext save;
  LONG oldId;
  LONG newId;
};
}  // namespace

// Moves the tasks from one context to another. Replacing 3 by 7, a task with 3 and 7 loses its
// link to 3, a task with 3 alone has that link turned to 7, and a task without 3 is passed over
// with no new version.
HRESULT CTodoTree::ReplacePlace(LONG oldPlaceId, LONG newPlaceId, CDataProvider* provider) {
  ReplacePlaceContext replace{{ProviderOrCurrent(provider), S_OK}, oldPlaceId, newPlaceId};
  if (!replace.save.provider) return E_POINTER;
  TraversePreOrder(
      [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
        auto* replace = static_cast<ReplacePlaceContext*>(context);
        SaveContext* save = &replace->save;
        CTodoItemPlace* link = item->FindPlace(replace->oldId);
        if (!link) return 0;
        if (item->FindPlace(replace->newId)) {
          // The task already links the new context: the old link goes.
          link->SetDeleted(TRUE);
          if (DWORD stop = Stop(save, save->provider->SaveTodoItemPlace(link))) return stop;
          // The link is taken out of the task before it is freed, or the task would keep a
          // dangling pointer.
          item->RemovePlace(link);
          delete link;
        } else {
          link->SetPlaceID(replace->newId);
          if (DWORD stop = Stop(save, save->provider->SaveTodoItemPlace(link))) return stop;
        }
        // A changed link also counts as a change of the task, which therefore gets a new version.
        return Stop(save, StampAndSave(save->provider, item));
      },
      nullptr, &replace);
  return replace.save.hr;
}

// Makes the task's links match placeIds: the first loop removes what is not listed, the second
// adds what is missing. With links 2 and 5 and a list of 5 and 9, link 2 goes, 9 is added and 5 is
// not saved again. The links alone are saved here; stamping the task is left to the caller, who
// learns through changed whether it is due.
HRESULT CTodoTree::SetItemPlaces(CTodoItem* item, const CIntList& placeIds, CDataProvider* provider, BOOL* changed) {
  if (changed) *changed = FALSE;
  if (!item || !provider) return E_POINTER;
  BOOL any = FALSE;
  HRESULT hr = S_OK;
  // Runs from the last link to the first, because removing one shifts those behind it and a
  // forward loop would skip its neighbour.
  for (int i = item->GetPlaceCount() - 1; i >= 0; --i) {
    CTodoItemPlace* link = item->GetPlace(i);
    if (!link || placeIds.Contains(link->GetPlaceID())) continue;
    link->SetDeleted(TRUE);
    hr = provider->SaveTodoItemPlace(link);
    if (FAILED(hr)) {
      // The link stays in the task after a failed save, so its deleted mark is lifted again.
      link->SetDeleted(FALSE);
      break;
    }
    item->RemovePlace(link);
    delete link;
    any = TRUE;
  }
  for (int i = 0; SUCCEEDED(hr) && i < placeIds.GetCount(); ++i) {
    const LONG placeId = placeIds.GetAt(i);
    // This also absorbs duplicates in placeIds: the second occurrence finds the link added for the
    // first.
    if (item->FindPlace(placeId)) continue;
    auto* link = new (std::nothrow) CTodoItemPlace;
    if (!link) {
      hr = E_OUTOFMEMORY;
      break;
    }
    link->SetTodoItemID(item->GetID());
    link->SetPlaceID(placeId);
    hr = provider->SaveTodoItemPlace(link);
    if (FAILED(hr)) {
      // Until AddPlace the new link belongs to this method, which has to free it on failure.
      delete link;
      break;
    }
    item->AddPlace(link);
    any = TRUE;
  }
  // Set on failure too, since links changed before the failing one stay changed.
  if (changed) *changed = any;
  return hr;
}

namespace {
struct SubtreePlacesContext {
  SaveContext save;
  const CIntList* placeIds;
  CPlaceListMap* saved;
  const CPlaceListMap* restore;
};
}  // namespace

// Has two modes. With placeIds, the tasks of the subtree get that list, and saved, if given,
// receives their former lists by task ID. Without placeIds, restore gives the lists back, so a map
// filled by one call can undo it in another. With neither, nothing changes.
HRESULT CTodoTree::SetSubtreePlaces(CTodoItem* start, const CIntList* placeIds, CPlaceListMap* saved,
                                    const CPlaceListMap* restore, CDataProvider* provider) {
  SubtreePlacesContext places{{ProviderOrCurrent(provider), S_OK}, placeIds, saved, restore};
  if (!places.save.provider) return E_POINTER;
  // Must come before the walk: a null start is what the other methods pass to visit the tree
  // without a starting item.
  if (!start) return S_OK;
  TraversePreOrder(
      [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
        auto* places = static_cast<SubtreePlacesContext*>(context);
        SaveContext* save = &places->save;
        const CIntList* target = nullptr;
        if (places->placeIds) {
          if (places->saved) {
            // An item without links is kept with an empty list, which gives
            // it none again; an item left out of the map is not touched.
            const std::unique_ptr<CIntList> previous(item->GetPlaceIDs());
            (*places->saved)[item->GetID()] = previous ? *previous : CIntList();
          }
          target = places->placeIds;
        } else if (places->restore) {
          auto it = places->restore->find(item->GetID());
          if (it == places->restore->end()) return 0;
          target = &it->second;
        } else {
          return 0;
        }
        BOOL changed = FALSE;
        if (DWORD stop = Stop(save, SetItemPlaces(item, *target, save->provider, &changed))) return stop;
        // A task whose links already matched is neither stamped nor saved.
        return changed ? Stop(save, StampAndSave(save->provider, item)) : 0;
      },
      start, &places);
  return places.save.hr;
}

namespace {
struct ReminderInfoContext {
  CTextFile* file;
  LONGLONG version;
  int count;
  HRESULT hr;
};
}  // namespace

// Gives the listed tasks their link to id again, as a context or as a predecessor. Holders not
// found in the tree are passed over, and so is a task that would become its own predecessor. The
// first failure ends the loop, with the links restored so far kept.
HRESULT CTodoTree::RestoreLinks(TodoLinkKind kind, LONG id, const std::vector<TodoItemRef>& holders,
                                CDataProvider* provider) {
  provider = ProviderOrCurrent(provider);
  if (!provider) return E_POINTER;
  const bool toPlace = kind == TodoLinkKind::kPlace;
  for (const TodoItemRef& holder : holders) {
    CTodoItem* task = FindItem(holder);
    if (task == nullptr || (!toPlace && task->GetID() == id)) continue;
    // The cast gives both branches a common type, as the two link classes are reached here through
    // their shared base.
    const CDataItem* held = toPlace ? static_cast<const CDataItem*>(task->FindPlace(id)) : task->FindPredecessor(id);
    // A live link is left alone, so repeating the call adds no second one; a link marked deleted
    // does not count.
    if (held != nullptr && !held->IsDeleted()) continue;
    // The new link is owned here until both it and the task are saved. An early return frees it,
    // and the task in memory does not show a link whose save failed.
    std::unique_ptr<CTodoItemPlace> place;
    std::unique_ptr<CTodoLink> predecessor;
    HRESULT hr = S_OK;
    if (toPlace) {
      place = std::make_unique<CTodoItemPlace>();
      place->SetTodoItemID(task->GetID());
      place->SetPlaceID(id);
      hr = provider->SaveTodoItemPlace(place.get());
    } else {
      predecessor = std::make_unique<CTodoLink>();
      predecessor->SetTodoItemID(task->GetID());
      predecessor->SetLinkedItemID(id);
      hr = provider->SaveTodoPredecessor(predecessor.get());
    }
    if (SUCCEEDED(hr)) hr = StampAndSave(provider, task);
    if (FAILED(hr)) return hr;
    if (place) task->AddPlace(place.release());
    if (predecessor) task->AddPredecessor(predecessor.release());
  }
  return S_OK;
}

// Brings the stamps in memory in line with the file. The row is read into a scratch item and its
// version alone is copied, so the task's other values stay as they are.
void CTodoTree::TakeFileStamps(const std::vector<TodoItemRef>& holders, CDataProvider* provider) {
  provider = ProviderOrCurrent(provider);
  if (!provider) return;
  for (const TodoItemRef& holder : holders) {
    CTodoItem* task = FindItem(holder);
    if (task == nullptr) continue;
    CTodoItem row(nullptr);
    // The test is for S_OK itself, so any other success code also leaves the stamp unchanged.
    if (provider->GetTodoItem(task->GetID(), &row, FALSE, FALSE, FALSE, FALSE) == S_OK) task->SetVer(row.GetVer());
  }
}

// Writes one line for each active reminder whose task is newer than version. count is zeroed first
// and, after a failed write, tells how many lines were written before it.
HRESULT CTodoTree::WriteReminderInfos(CTextFile* file, LONGLONG version, int* count) {
  if (count) *count = 0;
  if (!file) return E_POINTER;
  ReminderInfoContext infos{file, version, 0, S_OK};
  TraversePreOrder(
      [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
        auto* infos = static_cast<ReminderInfoContext*>(context);
        CReminderItem* reminder = item->GetReminder();
        // The comparison leaves out version itself: with 40 given, a task at 40 is skipped and one
        // at 41 is written.
        if (item->GetVer() <= infos->version || !reminder || reminder->GetReminderState() != 1) return 0;
        CString line;
        line.Format(_T("%i,%i,%.9f,%.9f"), static_cast<int>(reminder->GetID()),
                    static_cast<int>(reminder->GetTodoItemID()), reminder->GetReminderDateTime(),
                    reminder->GetNextAlertDateTime());
        if (infos->file->WriteLine(line) <= 0) {
          const DWORD error = infos->file->GetErrorCode();
          // An error code of 0 would turn into S_OK and hide the failure, so E_FAIL stands in for
          // it.
          infos->hr = error ? HRESULT_FROM_WIN32(error) : E_FAIL;
          return 1;
        }
        ++infos->count;
        return 0;
      },
      nullptr, &infos);
  if (count) *count = infos.count;
  return infos.hr;
}
