// The task commands as the pages run them, on the application context's
// open file: each builds its undo step before the change and hands it to the
// undo manager only when the change succeeded.
#pragma once

#include "model/CompleteTaskHandler.h"
#include "model/UndoManager.h"
#include "model/UndoStep.h"
#include "tests/app/ScenarioFile.h"

#include <utility>
#include <vector>

namespace vorbel::test {

// Step operations and subjects the pages use.
constexpr int kOpDelete = 3;
constexpr int kOpComplete = 4;
constexpr int kOpReopen = 5;
constexpr int kOpPurge = 8;
constexpr int kSubjectTodoItem = 1;
constexpr int kSubjectTodoItems = 2;

// The dates of the recurring tasks: due 10 December 2026 at 9:00, starting
// a day earlier; the next occurrence a day later.
inline const COleDateTime kDue(2026, 12, 10, 9, 0, 0);
inline const COleDateTime kStart(2026, 12, 9, 9, 0, 0);
inline const COleDateTime kNextDue(2026, 12, 11, 9, 0, 0);
inline const COleDateTime kNextStart(2026, 12, 10, 9, 0, 0);

// A completion long before the purge cut-off, and the cut-off itself.
inline const COleDateTime kLongAgo(2026, 1, 5, 10, 0, 0);
inline const COleDateTime kCutoff(2026, 6, 1, 0, 0, 0);

class TaskCommandTest : public ScenarioTest {
 public:
  // A task that recurs daily from kDue, starting a day before it is due.
  CTodoItem* AddDailyTask(LPCTSTR caption, CTodoItem* parent = nullptr) {
    CTodoItem* item = AddTask(caption, parent);
    item->SetRecType(0);
    item->SetRecInterval(1);
    item->SetRecStartDate(kDue);
    item->SetDueDateTime(kDue);
    item->SetStartDateTime(kStart);
    SaveTask(item);
    return item;
  }

  CUndoManager* Undo() { return Context().GetUndoManager(); }

  // The check-box tap: complete or re-open one task.
  HRESULT SetComplete(CTodoItem* item, BOOL complete) {
    auto* step = new CUndoStep(complete ? kOpComplete : kOpReopen, kSubjectTodoItem);
    HRESULT hr;
    {
      CCompleteTaskHandler handler(step);
      hr = handler.SetComplete(item, complete, TRUE, TRUE, nullptr);
    }
    Keep(step, hr);
    return hr;
  }

  // The Delete command: the subtree is marked and recorded, the task saved
  // deleted (the store deletes its subtree), then taken out of the tree.
  HRESULT DeleteTask(CTodoItem* item) {
    auto* step = new CUndoStep(kOpDelete, kSubjectTodoItem);
    const COleDateTime lastModified = item->GetLastModified();
    // The walk stamps every task of the subtree: a failure gives the
    // stamps back.
    std::vector<std::pair<CTodoItem*, LONGLONG>> versions;
    Tree()->TraversePreOrder(
        [](CTodoTree*, CTodoItem* task, int, void* context) -> DWORD {
          static_cast<std::vector<std::pair<CTodoItem*, LONGLONG>>*>(context)->push_back({task, task->GetVer()});
          return 0;
        },
        item, &versions);
    HRESULT hr = Tree()->DeleteItem(item, FALSE, step);
    LONGLONG version = 0;
    if (SUCCEEDED(hr)) hr = Store().GetNextVersion(&version);
    if (SUCCEEDED(hr)) {
      item->SetLastModified(COleDateTime::GetCurrentTime());
      item->SetDeleted(TRUE);
      item->SetVer(version);
      hr = Store().SaveTodoItem(item, TRUE);
    }
    if (FAILED(hr)) {
      // Nothing went: the task is as it was and every mark of the walk
      // comes off again.
      item->SetLastModified(lastModified);
      for (auto& [task, version] : versions) task->SetVer(version);
      Tree()->ClearDirtyFlags(TRUE);
      delete step;
      return hr;
    }
    Undo()->AddStep(step);
    CTodoItem* parent = item->GetParent();
    if (parent != nullptr) {
      parent->RemoveChild(item);
    } else {
      Tree()->Remove(item);
    }
    item->SetAutoDelete(TRUE);
    delete item;
    return hr;
  }

  // The purge dialog's OK: every completed task before the cutoff.
  HRESULT Purge(DATE cutoff, BOOL keepWithOpen, int* count) {
    auto* step = new CUndoStep(kOpPurge, kSubjectTodoItems);
    HRESULT hr = CTodoTree::PurgeCompletedItems(Tree(), nullptr, &Store(), Tree(), COleDateTime(cutoff),
                                                keepWithOpen, count, step);
    Keep(step, hr == S_OK && *count > 0 ? S_OK : E_FAIL);
    return hr;
  }

  HRESULT UndoStep() { return Undo()->Undo(&Store(), Tree(), Context().GetPlaces()); }
  HRESULT RedoStep() { return Undo()->Redo(&Store(), Tree(), Context().GetPlaces()); }

 private:
  void Keep(CUndoStep* step, HRESULT hr) {
    if (SUCCEEDED(hr) && Undo() != nullptr) {
      Undo()->AddStep(step);
    } else {
      delete step;
    }
  }
};

}  // namespace vorbel::test
