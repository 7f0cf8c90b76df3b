// The requests that change tasks: a task added by another process (quick
// entry) and the reminder service's dismiss and snooze.
#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "app/ReminderNotifications.h"
#include "model/DeletedItem.h"
#include "model/NoteItem.h"
#include "model/ReminderItem.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoTree.h"
#include "model/UndoAction.h"
#include "model/UndoActionNote.h"
#include "model/UndoActionTodoItem.h"
#include "model/UndoManager.h"
#include "model/UndoStep.h"
#include "storage/DataProvider.h"
#include "storage/MainLog.h"
#include "vorbel/NotifyWIndow.h"

#include <memory>
#include <set>

namespace {

std::set<LONG> PlaceIDs(const CTodoItem* item) {
  std::set<LONG> ids;
  for (int i = 0; i < item->GetPlaceCount(); ++i) ids.insert(item->GetPlace(i)->GetPlaceID());
  return ids;
}

void SendToDescendants(UINT message, WPARAM wParam, LPARAM lParam) {
  if (IAppContextUi* ui = GetAppContext().GetUi()) ui->SendToDescendants(message, wParam, lParam);
}

// The parent of a task added from outside: the named task, else "<Inbox>"
// (created, added to the tree and announced when the file has none).
CTodoItem* ResolveParent(CDataProvider* provider, CTodoTree* tree, LONG parentId) {
  CTodoItem* parent = nullptr;
  if (parentId >= 1) {
    GetLog()->Write(u"Locating the parent item...");
    parent = tree->FindItem(nullptr, parentId);
  }
  if (parent != nullptr) return parent;
  GetLog()->Write(u"Parent is Inbox.");
  CAppContext& context = GetAppContext();
  std::unique_ptr<CTodoItem> inbox(context.FindInboxItem(provider));
  if (inbox) return tree->FindItem(nullptr, inbox->GetID());
  CTodoItem* created = context.GetInboxItem(provider);
  if (created == nullptr) return nullptr;
  created->SetParent(nullptr);
  tree->Add(created);
  SendToDescendants(WM_TASK_ADDED, (WPARAM)created, 0);
  return created;
}

// Saves the new task with its note, reminder and context links in one
// transaction: either all of them are stored or none.
HRESULT StoreNewTask(CDataProvider* provider, CTodoItem* item, CNoteItem* note, CReminderItem* reminder) {
  HRESULT hr = provider->BeginTransaction();
  if (FAILED(hr)) return hr;
  if (note != nullptr) {
    GetLog()->Write(u"Saving the note...");
    hr = provider->SaveNote(note);
    GetLog()->Write(u"SaveNote() = 0x%.8X.", (unsigned)hr);
    if (SUCCEEDED(hr)) item->SetNoteID(note->GetID());
  }
  LONGLONG version = 0;
  if (SUCCEEDED(hr)) hr = provider->GetNextVersion(&version);
  if (SUCCEEDED(hr)) {
    item->SetVer(version);
    GetLog()->Write(u"Item timestamp: %I64i", version);
    GetLog()->Write(u"Saving the item...");
    hr = provider->SaveTodoItem(item, TRUE);
  }
  if (SUCCEEDED(hr) && reminder != nullptr) {
    GetLog()->Write(u"Saving the item reminder...");
    reminder->SetTodoItemID(item->GetID());
    hr = provider->SaveReminder(reminder);
  }
  if (SUCCEEDED(hr)) {
    GetLog()->Write(u"Saving the item places...");
    for (int i = 0; SUCCEEDED(hr) && i < item->GetPlaceCount(); ++i) {
      item->GetPlace(i)->SetTodoItemID(item->GetID());
      hr = provider->SaveTodoItemPlace(item->GetPlace(i));
    }
  }
  hr = provider->EndTransaction(hr);
  if (FAILED(hr)) GetLog()->Error(u"The new item was not stored (0x%.8X)", (unsigned)hr);
  return hr;
}

struct UID_SEARCH {
  const CString* uid;
  CTodoItem* found;
};

DWORD MatchUID(CTodoTree*, CTodoItem* item, int, void* context) {
  auto* search = static_cast<UID_SEARCH*>(context);
  if (item->GetUID().CompareNoCase(*search->uid) != 0) return 0;
  search->found = item;
  return 1;  // stop
}

// Whether the file has (or had: it was deleted since) a task of this UID:
// S_OK yes, S_FALSE no, else the failure of the reading. The tree in memory
// holds every task of the file the program has open.
HRESULT FindTaskByUID(CDataProvider* provider, CTodoTree* tree, const CString& uid) {
  UID_SEARCH search{&uid, nullptr};
  tree->TraversePreOrder(&MatchUID, nullptr, &search);
  if (search.found != nullptr) return S_OK;
  CDeletedItem deleted;
  return provider->GetDeletedItem(uid, &deleted);
}

// The task's reminder after a failed save: the state before the request.
void RestoreReminder(CTodoItem* item, const CReminderItem* before) {
  if (before == nullptr) {
    item->SetReminder(nullptr);
  } else if (CReminderItem* reminder = item->GetReminder()) {
    before->CopyTo(reminder);
  }
}

// Records the undo step of a reminder change (before-state, task).
void RecordReminderUndo(CTodoTree* tree, const CTodoItem* before, const CTodoItem* after, int operation) {
  CUndoManager* undo = GetAppContext().GetUndoManager();
  if (undo == nullptr) return;
  int index = undo->AddAction(new CUndoActionTodoItem(tree, before, after));
  if (CUndoStep* step = undo->GetStepAt(index)) {
    step->SetOperation(operation);
    step->SetSubject(UndoSubjectReminder);
  }
}

// A new version stamp for the task, saved.
HRESULT SaveTaskVersion(CDataProvider* provider, CTodoItem* item) {
  LONGLONG version = 0;
  HRESULT hr = provider->GetNextVersion(&version);
  if (FAILED(hr)) return hr;
  item->SetVer(version);
  return provider->SaveTodoItem(item, TRUE);
}

// The changed reminder and the task's new stamp, in one transaction: the
// answer "not stored" then means that the file holds neither, so that a
// sender that asks again stores it once. After a failure the task keeps its
// stamp; the caller puts the reminder back.
HRESULT SaveReminderChange(CDataProvider* provider, CTodoItem* item, CReminderItem* reminder) {
  const LONGLONG version = item->GetVer();
  HRESULT hr = provider->BeginTransaction();
  if (FAILED(hr)) return hr;
  hr = provider->SaveReminder(reminder);
  if (SUCCEEDED(hr)) hr = SaveTaskVersion(provider, item);
  hr = provider->EndTransaction(hr);
  if (FAILED(hr)) item->SetVer(version);
  return hr;
}

}  // namespace

HRESULT CNotifyWIndow::SafeAddTask(const CNotifyBlock& block) {
  try {
    return AddTask(block);
  } catch (...) {
    GetLog()->Error(u"Unknown exception while adding a task.");
    return E_UNEXPECTED;
  }
}

HRESULT CNotifyWIndow::AddTask(const CNotifyBlock& block) {
  GetLog()->Enter(u"CNotifyWIndow::AddTask()");
  CAppContext& context = GetAppContext();
  CDataProvider* provider = context.GetProvider();
  CTodoTree* tree = context.GetTodoTree();

  // Every record is read (and checked against the block's end) before
  // anything changes.
  ADDTASK_REQUEST request;
  HRESULT hr = ReadAddTaskBlock(block, &request);
  if (hr == E_INVALIDARG) {
    GetLog()->Error(u"The item's records do not fit the request.");
  } else if (provider == nullptr || tree == nullptr) {
    GetLog()->Write(u"There is no active data provider to save the item to.");
    hr = E_UNEXPECTED;
  }
  if (FAILED(hr)) {
    GetLog()->Leave(u"CNotifyWIndow::AddTask() = 0x%.8x", (unsigned)hr);
    return hr;
  }
  std::unique_ptr<CTodoItem>& item = request.item;
  std::unique_ptr<CNoteItem>& note = request.note;
  std::unique_ptr<CReminderItem>& reminder = request.reminder;
  const LONG parentId = request.parentId;
  const DWORD inheritPlaces = request.inheritPlaces;
  // A sender that did not hear the answer to a request repeats it: a task
  // that request stored is not stored again.
  const HRESULT found = item->IsUIDEmpty() ? S_FALSE : FindTaskByUID(provider, tree, item->GetUID());
  if (found != S_FALSE) {
    if (found == S_OK) GetLog()->Write(u"The item %s is stored already, not storing it again.", item->GetUID().GetString());
    hr = found == S_OK ? S_FALSE : found;
    GetLog()->Leave(u"CNotifyWIndow::AddTask() = 0x%.8x", (unsigned)hr);
    return hr;
  }

  CTodoItem* parent = ResolveParent(provider, tree, parentId);
  if (parent == nullptr) GetLog()->Write(u"Parent is undefined.");
  if (parent != nullptr) {
    GetLog()->Write(u"Parent item found.");
    item->SetParentItemID(parent->GetID());
    if (item->GetItemIndex() == 0) {
      GetLog()->Write(u"Determining a new item index...");
      LONG maxIndex = 0;
      if (SUCCEEDED(provider->GetMaxItemIndex(parent->GetID(), &maxIndex))) item->SetItemIndex(maxIndex + 100);
    }
    if (inheritPlaces != 0) {
      if (PlaceIDs(item.get()) == PlaceIDs(parent)) {
        GetLog()->Write(u"The item is supplied with the proper set of places.");
      } else {
        GetLog()->Write(u"Releasing old item place associations...");
        while (item->GetPlaceCount() > 0) {
          CTodoItemPlace* link = item->GetPlace(0);
          item->RemovePlace(link);
          delete link;
        }
        GetLog()->Write(u"Assigning place associations from the parent...");
        for (int i = 0; i < parent->GetPlaceCount(); ++i) {
          auto* link = new CTodoItemPlace();
          link->SetPlaceID(parent->GetPlace(i)->GetPlaceID());
          item->AddPlace(link);
        }
      }
    }
  }
  GetLog()->Write(u"Item Caption: %s", item->GetCaption().GetString());
  if (item->IsUIDEmpty()) item->CreateUID();
  GetLog()->Write(u"Item UID: %s", item->GetUID().GetString());
  item->SetParent(parent);
  item->SetParentItemID(parent != nullptr ? parent->GetID() : 0);

  hr = StoreNewTask(provider, item.get(), note.get(), reminder.get());
  if (FAILED(hr)) {
    GetLog()->Leave(u"CNotifyWIndow::AddTask() = 0x%.8x", (unsigned)hr);
    return hr;
  }
  if (reminder) item->SetReminder(std::move(reminder));

  if (CUndoManager* undo = context.GetUndoManager()) {
    CUndoActionNote* noteAction = note ? new CUndoActionNote(nullptr, note.get(), item->GetID(), 0) : nullptr;
    undo->AddAction(new CUndoActionTodoItem(tree, nullptr, item.get(), noteAction));
  }

  CTodoItem* added = item.get();
  if (parent != nullptr)
    parent->AddChild(std::move(item));
  else
    tree->Add(item.release());
  SendToDescendants(WM_TASK_ADDED, (WPARAM)added, 0);
  if (CReminderItem* saved = added->GetReminder())
    NotifyReminderServiceItemChange(provider->GetFilePath(), 2, saved->GetID(), added);
  GetLog()->Leave(u"CNotifyWIndow::AddTask() = 0x%.8x", (unsigned)hr);
  return hr;
}

HRESULT CNotifyWIndow::DismissReminder(LONG nReminderID, LONG nTodoItemID) {
  GetLog()->Enter(u"CNotifyWIndow::DismissReminder(nReminderID: %i, nTodoItemID: %i)", nReminderID, nTodoItemID);
  HRESULT hr = S_OK;
  CAppContext& context = GetAppContext();
  CTodoTree* tree = context.GetTodoTree();
  CDataProvider* provider = context.GetProvider();
  CTodoItem* item = tree != nullptr ? tree->FindItem(nullptr, nTodoItemID) : nullptr;
  CReminderItem* reminder = item != nullptr ? item->GetReminder() : nullptr;
  if (reminder != nullptr && reminder->GetID() != nReminderID) {
    // A stale request must not dismiss the reminder that replaced it.
    GetLog()->Write(u"The task's reminder is %i, not %i: ignored.", reminder->GetID(), nReminderID);
    hr = E_INVALIDARG;
  } else if (reminder != nullptr && provider == nullptr) {
    hr = E_UNEXPECTED;
  } else if (reminder != nullptr) {
    std::unique_ptr<CTodoItem> before(item->CloneEx(TRUE, TRUE, TRUE));
    std::unique_ptr<CReminderItem> reminderBefore(static_cast<CReminderItem*>(reminder->Clone()));
    reminder->SetReminderState(2);
    hr = SaveReminderChange(provider, item, reminder);
    if (FAILED(hr)) {
      RestoreReminder(item, reminderBefore.get());
    } else {
      if (reminder->IsDeleted()) item->SetReminder(nullptr);
      context.SetOutlineViewFlag(OUTLINE_FLAG_REMINDER_VIEW, TRUE);
      RecordReminderUndo(tree, before.get(), item, UndoDismiss);
    }
    if (SUCCEEDED(hr)) SendToDescendants(WM_REMINDER_DISMISSED, (WPARAM)nReminderID, (LPARAM)nTodoItemID);
  }
  GetLog()->Leave(u"CNotifyWIndow::DismissReminder() = 0x%.8X", (unsigned)hr);
  return hr;
}

HRESULT CNotifyWIndow::UpdateReminder(const CNotifyBlock& block) {
  GetLog()->Enter(u"CNotifyWIndow::UpdateReminder(pRemData: 0x%.8x)", (unsigned)(UINT_PTR)block.At(0));
  CAppContext& context = GetAppContext();
  CTodoTree* tree = context.GetTodoTree();
  CDataProvider* provider = context.GetProvider();
  CReminderItem incoming;
  HRESULT hr = ReadReminderUpdateBlock(block, &incoming);
  if (hr == S_FALSE || (hr == S_OK && tree == nullptr)) {
    hr = S_OK;  // an empty record, or no tree: nothing to update
  } else if (hr == S_OK) {
    GetLog()->Write(u"The incoming ReminderID = %i, TodoItemID = %i", incoming.GetID(), incoming.GetTodoItemID());
    CTodoItem* item = tree->FindItem(nullptr, incoming.GetTodoItemID());
    if (item == nullptr) {
      GetLog()->Leave(u"CNotifyWIndow::UpdateReminder() = 0x%.8X", 0u);
      return S_OK;
    }
    if (provider == nullptr) {
      hr = E_UNEXPECTED;  // nothing could be saved: nothing changes
    } else {
      std::unique_ptr<CTodoItem> before(item->CloneEx(TRUE, TRUE, TRUE));
      std::unique_ptr<CReminderItem> reminderBefore;
      if (item->GetReminder() != nullptr)
        reminderBefore.reset(static_cast<CReminderItem*>(item->GetReminder()->Clone()));
      else
        item->SetReminder(std::make_unique<CReminderItem>());
      CReminderItem* reminder = item->GetReminder();
      const LONG ownId = reminder->GetID();
      incoming.CopyTo(reminder);
      reminder->SetID(ownId);
      reminder->SetTodoItemID(item->GetID());
      GetLog()->Write(u"The new ReminderID = %i, TodoItemID = %i", reminder->GetID(), reminder->GetTodoItemID());
      hr = SaveReminderChange(provider, item, reminder);
      if (FAILED(hr)) {
        RestoreReminder(item, reminderBefore.get());
      } else {
        context.SetOutlineViewFlag(OUTLINE_FLAG_REMINDER_VIEW, TRUE);
        RecordReminderUndo(tree, before.get(), item, UndoSnooze);
      }
      if (SUCCEEDED(hr))
        SendToDescendants(WM_REMINDER_UPDATED, (WPARAM)reminder->GetID(), (LPARAM)item->GetID());
    }
  }
  GetLog()->Leave(u"CNotifyWIndow::UpdateReminder() = 0x%.8X", (unsigned)hr);
  return hr;
}
