// Completing and re-opening a subtree, deleting a subtree and purging old
// completed tasks, each recording its undo actions in the caller's step.
// A failure leaves memory as the file has it.
#include "model/TodoTree.h"

#include "model/CompleteTaskHandler.h"
#include "model/ModelHost.h"
#include "model/NoteItem.h"
#include "model/RecurrencePattern.h"
#include "model/ReminderItem.h"
#include "model/ReminderNotifier.h"
#include "model/TodoItem.h"
#include "model/TodoViewIndexItems.h"
#include "model/UndoActionNote.h"
#include "model/UndoActionTodoItem.h"
#include "model/UndoActionViewIndex.h"
#include "model/UndoStep.h"
#include "storage/DataProvider.h"
#include "storage/MainLog.h"

#include <memory>
#include <vector>

namespace {

constexpr LPCTSTR kNothingToPurge = u"There are no tasks completed prior to the date specified.\n\nNothing to delete.";

struct CompleteContext {
  CTodoTree* tree;
  CDataProvider* provider;
  BOOL complete;
  BOOL save;
  CUndoStep* undoStep;
  double shift;
  CCompleteTaskHandler* handler;
  COleDateTime now;
  HRESULT hr;
};

void AddAction(CUndoStep* step, CUndoAction* action) {
  if (step == nullptr || step->AddAction(action) < 0) delete action;
}

// The note of a task about to leave the file (read before the file loses
// it with the task), or null.
std::unique_ptr<CNoteItem> ReadNote(CDataProvider* provider, const CTodoItem* item) {
  if (item->GetNoteID() <= 0 || provider == nullptr) return nullptr;
  auto note = std::make_unique<CNoteItem>();
  if (provider->GetNote(item->GetNoteID(), note.get()) != S_OK) return nullptr;
  return note;
}

// The undo actions of a task leaving the file: its own, with its note, and
// its place in the starred order, which goes with it (first of the step:
// the undo puts the place back once every task is there again).
void RecordDeletion(CUndoStep* step, CTodoTree* tree, const CTodoItem* item, const CNoteItem* note) {
  if (step == nullptr) return;
  CUndoActionNote* noteAction = note ? new CUndoActionNote(note, nullptr, item->GetID(), 0) : nullptr;
  AddAction(step, new CUndoActionTodoItem(tree, item, nullptr, noteAction));
  IModelHost* host = GetModelHost();
  CTodoViewIndexItems* entries = host && host->GetTodoTree() == tree ? host->GetViewIndexItems() : nullptr;
  if (const CTodoViewIndexItem* entry = entries ? entries->Find(item->GetID()) : nullptr) {
    auto* action = new CUndoActionViewIndex(*entry, CUndoActionViewIndex::Change::kTakenOut);
    if (step->InsertAction(0, action) < 0) delete action;
  }
}

HRESULT ReopenItem(CompleteContext* c, CTodoItem* item, int depth) {
  bool shiftDates = false;
  bool resetReminder = false;
  if (depth == 1) {
    shiftDates = !IsValidRecurrenceType(item->GetRecType()) &&
                 (!item->IsStartDateTimeNull() || !item->IsDueDateTimeNull()) && c->shift != 0.0;
    resetReminder = item->GetReminder() != nullptr;
  }
  if (!shiftDates && !resetReminder && !item->GetIsComplete()) return S_OK;

  std::unique_ptr<CTodoItem> snapshot(item->CloneEx(FALSE, TRUE, TRUE));
  const BOOL wasComplete = item->GetIsComplete();
  item->SetCompletionDateTimeNull();
  if (shiftDates) {
    if (!item->IsStartDateTimeNull()) item->SetStartDateTime(COleDateTime(item->GetStartDateTime().m_dt + c->shift));
    if (!item->IsDueDateTimeNull()) item->SetDueDateTime(COleDateTime(item->GetDueDateTime().m_dt + c->shift));
  }
  CReminderItem* reminder = item->GetReminder();
  bool reminderReset = false;
  if (resetReminder && reminder) {
    const LONG state = reminder->GetReminderState();
    const bool keep = (wasComplete || state == REMINDER_STATE_OFF || state == REMINDER_STATE_DONE) &&
                      item->HasEmptySchedule();
    if (!keep) {
      if (!item->HasEmptySchedule()) reminder->SetReminderDateTime(reminder->GetReminderDateTime() + c->shift);
      reminder->SetNextAlertDateTime(reminder->GetReminderDateTime());
      reminder->SetAutoAlertIndex(0);
      reminder->SetReminderState(REMINDER_STATE_ACTIVE);
      reminderReset = true;
    }
  }
  RaiseOutlineViewFlag(OUTLINE_FLAG_RECENTLY_MODIFIED);
  RaiseOutlineViewFlag(OUTLINE_FLAG_RECENTLY_COMPLETED);
  if (item->GetIsProject(TRUE)) RaiseOutlineViewFlag(OUTLINE_FLAG_PROJECT_VIEWS);
  if (reminderReset) RaiseOutlineViewFlag(OUTLINE_FLAG_REMINDER_VIEW);
  item->SetLastModified(c->now);
  item->SetIsComplete(FALSE);

  HRESULT hr = S_OK;
  if (c->save) {
    LONGLONG version = 0;
    hr = c->provider->GetNextVersion(&version);
    if (SUCCEEDED(hr)) {
      item->SetVer(version);
      hr = c->provider->SaveTodoItem(item, TRUE);
    }
  } else {
    item->SetDirty(TRUE);
  }
  // The task first, then its reminder: a failed task save writes nothing.
  if (SUCCEEDED(hr) && reminderReset) {
    hr = c->provider->SaveReminder(reminder);
    if (FAILED(hr)) {
      // The task stays re-opened in the file and here; the reminder as it was.
      if (snapshot->GetReminder()) snapshot->GetReminder()->CopyTo(reminder);
      GetLog()->Write(u"Unable to save a reminder item, hr = 0x%.8X", static_cast<unsigned>(hr));
    } else if (c->save) {
      NotifyReminderServiceItemChange(REM_CHANGE_CHANGED, reminder->GetID(), item);
    }
  } else if (FAILED(hr)) {
    const BOOL dirty = item->IsDirty();
    snapshot->CopyToEx(item, FALSE, TRUE, TRUE);
    item->SetDirty(dirty);
    return hr;
  }
  if (c->undoStep) AddAction(c->undoStep, new CUndoActionTodoItem(c->tree, snapshot.get(), item));
  return hr;
}

DWORD CompleteVisitor(CTodoTree*, CTodoItem* item, int depth, void* context) {
  auto* c = static_cast<CompleteContext*>(context);
  HRESULT hr = S_OK;
  if (c->complete) {
    if (item->GetIsComplete() || item->GetHideInToDoThisTask()) return 0;
    hr = c->handler->SetComplete(item, TRUE, c->save, FALSE, nullptr);
  } else {
    hr = ReopenItem(c, item, depth);
  }
  if (FAILED(hr)) {
    c->hr = hr;
    return 1;
  }
  return 0;
}

struct DeleteContext {
  CTodoTree* tree;
  CDataProvider* provider;
  BOOL save;
  CUndoStep* undoStep;
  LONGLONG version;
  bool stamped;
  HRESULT hr;
};

DWORD DeleteVisitor(CTodoTree* tree, CTodoItem* item, int, void* context) {
  auto* d = static_cast<DeleteContext*>(context);
  if (!d->stamped) {
    d->hr = d->provider->GetNextVersion(&d->version);
    if (FAILED(d->hr)) return 1;
    d->stamped = true;
  }
  std::unique_ptr<CNoteItem> note = d->undoStep ? ReadNote(d->provider, item) : nullptr;
  const LONGLONG previousVersion = item->GetVer();
  item->SetDeleted(TRUE);
  item->SetVer(d->version);
  HRESULT hr = S_OK;
  if (d->save)
    hr = d->provider->SaveTodoItem(item, TRUE);
  else
    item->SetDirty(TRUE);
  if (FAILED(hr)) {
    item->SetDeleted(FALSE);
    item->SetDirty(FALSE);
    item->SetVer(previousVersion);
    d->hr = hr;
    return 1;
  }
  RecordDeletion(d->undoStep, tree, item, note.get());
  if (CReminderItem* reminder = item->GetReminder())
    NotifyReminderServiceItemChange(REM_CHANGE_REMOVED, reminder->GetID(), nullptr);
  tree->RemovePredecessorLinks(item);
  return 0;
}

}  // namespace

HRESULT CTodoTree::CompleteItem(CTodoItem* start, BOOL complete, BOOL save, CUndoStep* undoStep, double shiftDays) {
  if (start == nullptr) return E_POINTER;
  CDataProvider* provider = ProviderOrCurrent(nullptr);
  if (provider == nullptr) return E_POINTER;
  CCompleteTaskHandler handler(undoStep);
  CompleteContext context{this,      provider, complete, save, undoStep, shiftDays, &handler,
                          COleDateTime::GetCurrentTime(), S_OK};
  TraversePreOrder(CompleteVisitor, start, &context);
  return context.hr;
}

HRESULT CTodoTree::DeleteItem(CTodoItem* item, BOOL save, CUndoStep* undoStep) {
  if (item == nullptr) return E_POINTER;
  CDataProvider* provider = ProviderOrCurrent(nullptr);
  if (provider == nullptr) return E_POINTER;
  DeleteContext context{this, provider, save, undoStep, 0, false, S_OK};
  TraversePostOrder(DeleteVisitor, item, &context);
  return context.hr;
}

namespace {

struct PurgeContext {
  COleDateTime cutoff;
  BOOL keepWithOpen;
  int count;
};

// Every task the file loses with the purge: marked itself or through an
// ancestor (the store deletes a task with its subtree).
bool WillBeDeleted(const CTodoItem* item) { return item->IsAnyDirty() && item->IsAnyDeleted(); }

// Takes the tasks marked deleted out of the tree with their subtrees; the
// other tasks' predecessor links to any of them go in one walk, as the
// store deleted those rows with them.
void DiscardMarked(CTodoTree* tree, CTodoItem* start) {
  std::set<LONG> gone;
  tree->TraversePreOrder(
      [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
        if (item->IsAnyDeleted()) static_cast<std::set<LONG>*>(context)->insert(item->GetID());
        return 0;
      },
      start, &gone);
  tree->RemovePredecessorLinksTo(gone);
  tree->TraversePostOrder(
      [](CTodoTree* walked, CTodoItem* item, int, void*) -> DWORD {
        if (item->IsDeleted()) walked->Discard(item, FALSE);
        return 0;
      },
      start, nullptr);
}

}  // namespace

HRESULT CTodoTree::PurgeCompletedItems(CTodoTree* tree, CTodoItem* start, CDataProvider* provider,
                                       CTodoTree* undoTree, COleDateTime cutoff, BOOL keepWithOpen, int* count,
                                       CUndoStep* undoStep) {
  if (tree == nullptr) return E_POINTER;
  provider = ProviderOrCurrent(provider);
  if (provider == nullptr) return E_POINTER;
  if (undoTree == nullptr) undoTree = tree;
  CModelWaitCursor wait;
  PurgeContext purge{cutoff, keepWithOpen, 0};
  tree->TraversePreOrder(
      [](CTodoTree* walked, CTodoItem* item, int, void* context) -> DWORD {
        auto* p = static_cast<PurgeContext*>(context);
        if (item->IsDeleted() || !item->GetIsComplete() || item->IsCompletionDateTimeNull()) return 0;
        if (!(item->GetCompletionDateTime().m_dt < p->cutoff.m_dt)) return 0;
        if (p->keepWithOpen && walked->HasOpenDescendant(item, FALSE, FALSE)) return 0;
        item->SetDeleted(TRUE);
        item->SetDirty(TRUE);
        ++p->count;
        return 0;
      },
      start, &purge);
  if (purge.count == 0) {
    if (IModelHost* host = GetModelHost()) host->ShowInformation(kNothingToPurge);
    return S_OK;
  }
  IModelHost* host = GetModelHost();
  const int answer = host ? host->ShowPurgeList([tree, start](IPurgeListFill& list) {
    tree->TraversePreOrder(
        [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
          if (WillBeDeleted(item)) static_cast<IPurgeListFill*>(context)->AddItem(item);
          return 0;
        },
        start, &list);
  })
                          : 0;
  if (answer != 1) {
    tree->ClearDirtyFlags(TRUE);
    return S_FALSE;
  }
  // The marks as the user left them; every task the save takes out of the
  // file gets its undo action, children before parents.
  struct RecordContext {
    CTodoTree* undoTree;
    CDataProvider* provider;
    CUndoStep* undoStep;
    int marked;
  } record{undoTree, provider, undoStep, 0};
  tree->TraversePostOrder(
      [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
        auto* r = static_cast<RecordContext*>(context);
        if (!WillBeDeleted(item)) return 0;
        if (item->IsDeleted() && item->IsDirty()) ++r->marked;
        if (r->undoStep) {
          std::unique_ptr<CNoteItem> note = ReadNote(r->provider, item);
          RecordDeletion(r->undoStep, r->undoTree, item, note.get());
        }
        return 0;
      },
      start, &record);
  if (count) *count = record.marked;
  HRESULT hr = tree->SaveDirtyItems(provider);
  if (FAILED(hr)) {
    // Tasks saved before the failure are gone from the file (with their
    // subtrees): they leave the tree too; the others keep their place.
    tree->TraversePreOrder(
        [](CTodoTree*, CTodoItem* item, int, void*) -> DWORD {
          if (item->IsDirty()) {
            item->SetDeleted(FALSE);
            item->SetDirty(FALSE);
          }
          return 0;
        },
        start, nullptr);
    DiscardMarked(tree, start);
    return hr;
  }
  if (record.marked > 0) DiscardMarked(tree, start);
  return hr;
}
