// The set-up of the completion and undo tests: a tree and a context list
// with their in-memory data file, the fake model host serving them, a
// recording reminder notifier, an undo manager and a frozen clock. Commands
// run as the pages run them: a step made first and added to the manager
// only when the command succeeded.
#pragma once

#include "model/CompleteTaskHandler.h"
#include "model/PlaceItems.h"
#include "model/RecurrencePattern.h"
#include "model/TodoViewIndexItems.h"
#include "model/UndoActionMove.h"
#include "model/UndoActionPlace.h"
#include "model/UndoManager.h"
#include "platform/base/Clock.h"
#include "tests/model/FakeModelHost.h"
#include "tests/model/TreeBuilder.h"
#include "tests/model/UndoTestStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

// One tree, file, host and undo history; several may be made one after the
// other (each installs its host and notifier while it lives).
class CompletionWorld {
 public:
  static constexpr DATE kNow = 46091.375;  // 10 March 2026, 9:00

  CompletionWorld() {
    host.provider = &store;
    host.tree = &tree;
    host.places = &places;
    host.viewIndexes = &viewIndexes;
    host.undoManager = &undo;
  }

  static CReminderItem* AddReminder(CTodoItem* item, DATE date, LONG state = REMINDER_STATE_ACTIVE) {
    auto* reminder = new CReminderItem;
    reminder->SetReminderDateTime(date);
    reminder->SetNextAlertDateTime(date);
    reminder->SetReminderState(state);
    item->SetReminder(std::unique_ptr<CReminderItem>(reminder));
    return reminder;
  }
  static CColorCodingItem* AddColorCoding(CTodoItem* item) {
    auto* coding = new CColorCodingItem;
    coding->SetBold(1);
    item->SetColorCoding(std::unique_ptr<CColorCodingItem>(coding));
    return coding;
  }
  // Daily from its due date; lead time = due - start when a start is given.
  static void MakeDaily(CTodoItem* item, DATE due, DATE start = 0.0) {
    item->SetDueDateTime(COleDateTime(due));
    if (start > 0.0) item->SetStartDateTime(COleDateTime(start));
    CRecurrencePattern pattern;
    pattern.Reset(due);
    pattern.SetRecurrenceType(RecurrenceDaily);
    pattern.SetInterval(1);
    pattern.SetPatternStartDate(due);
    pattern.SaveToTodoItem(item);
  }

  HRESULT SetComplete(CTodoItem* item, BOOL complete = TRUE) {
    auto step = std::make_unique<CUndoStep>(complete ? UndoComplete : UndoReopen, UndoSubjectTodoItem);
    CCompleteTaskHandler handler(step.get());
    const HRESULT hr = handler.SetComplete(item, complete, TRUE, TRUE, nullptr);
    lastCopy = handler.GetCompletedCopy();
    if (SUCCEEDED(hr) && step->GetActionCount() > 0) undo.AddStep(step.release());
    return hr;
  }
  // The task starred at `index` (a new stamp), in the file and in memory.
  void Star(const CTodoItem* task, LONG index) {
    CTodoViewIndexItem entry;
    entry.SetViewID(1);
    entry.SetTodoItemID(task->GetID());
    entry.SetUID(task->GetUID());
    entry.SetItemIndex(index);
    LONGLONG version = 0;
    EXPECT_EQ(store.GetNextVersion(&version), S_OK);
    entry.SetVer(version);
    EXPECT_EQ(store.SaveViewIndex(&entry), S_OK);
    viewIndexes.Add(entry);
    viewIndexes.Sort();
  }
  // Every task of the tree gets a UID.
  void GiveUIDs() {
    tree.TraversePreOrder(
        [](CTodoTree*, CTodoItem* item, int, void*) -> DWORD {
          item->CreateUID();
          return 0;
        },
        nullptr, nullptr);
  }
  // Moves the task to the front of `parent`'s children with ItemIndex
  // `index`, its subtree's contexts made `placeId`, as the move command does
  // (the file follows); answers the move's undo action.
  std::unique_ptr<CUndoActionMove> MoveToFront(CTodoItem* item, CTodoItem* parent, LONG index, LONG placeId) {
    CTodoItem* from = item->GetParent();
    const int oldPosition = from->GetChildIndex(item);
    const LONG oldIndex = item->GetItemIndex();
    auto* saved = new CPlaceListMap;
    auto* applied = new CIntList;
    applied->Add(placeId);
    from->RemoveChild(item);
    item->SetParent(parent);
    parent->InsertChildAt(0, item);
    item->SetParentItemID(parent->GetID());
    item->SetItemIndex(index);
    EXPECT_EQ(tree.SetSubtreePlaces(item, applied, saved, nullptr, &store), S_OK);
    store.ImportItem(item);
    return std::make_unique<CUndoActionMove>(item->GetID(), from->GetID(), parent->GetID(), oldPosition, 0, oldIndex,
                                             index, applied, saved);
  }
  // Deletes the task with its subtree as the pages do (the step added when
  // the deletion worked).
  HRESULT Delete(CTodoItem* item) {
    auto step = std::make_unique<CUndoStep>(UndoDelete, UndoSubjectTodoItem);
    const HRESULT hr = tree.DeleteItem(item, TRUE, step.get());
    tree.TraversePostOrder(CTodoTree::DeleteIfMarked, nullptr, nullptr);
    if (SUCCEEDED(hr)) undo.AddStep(step.release());
    return hr;
  }
  // A context in the list (not in the file).
  CPlaceItem* AddContext(LONG id, const char16_t* caption) {
    auto* place = new CPlaceItem;
    place->SetID(id);
    place->SetCaption(caption);
    EXPECT_EQ(place->GenerateUID(), S_OK);
    places.Add(place);
    return place;
  }
  // Deletes the context as the contexts page does: the file first (the
  // store takes the tasks' links along), then the step made from memory as
  // it stood, then memory.
  void DeleteContext(CPlaceItem* place) {
    std::unique_ptr<CPlaceItem> before(static_cast<CPlaceItem*>(place->Clone()));
    place->SetDeleted(TRUE);
    ASSERT_EQ(store.SavePlace(place), S_OK);
    auto step = std::make_unique<CUndoStep>(UndoDelete, UndoSubjectContext);
    step->AddAction(new CUndoActionPlace(&tree, &places, before.get(), nullptr, nullptr));
    tree.RemovePlaceLinks(place->GetID());
    places.RemoveRelationsTo(place);
    places.RemoveByID(place->GetID(), TRUE);
    undo.AddStep(step.release());
  }
  // A top-level task that another program wrote, under `id` (one that a
  // deletion freed), in memory and in the file.
  CTodoItem* AddWrittenElsewhere(LONG id, const char16_t* caption) {
    CTodoItem* task = build.Add(caption);
    task->SetID(id);
    task->CreateUID();
    store.ImportItem(task);
    return task;
  }
  // Each task's links of `kind` as "task>record" by caption, "?" for a
  // record that memory (or the file) does not hold.
  std::set<std::string> LinksInMemory(TodoLinkKind kind) {
    std::set<std::string> links;
    std::vector<CTodoItem*> walk;
    for (int i = 0; i < tree.GetCount(); ++i) walk.push_back(tree.GetAt(i));
    while (!walk.empty()) {
      CTodoItem* task = walk.back();
      walk.pop_back();
      for (int i = 0; i < task->GetChildCount(); ++i) walk.push_back(task->GetChild(i));
      const int count = kind == TodoLinkKind::kPlace ? task->GetPlaceCount() : task->GetPredecessorCount();
      for (int i = 0; i < count; ++i) {
        const std::string target =
            kind == TodoLinkKind::kPlace
                ? NameOf(places.FindByID(task->GetPlace(i)->GetPlaceID()))
                : NameOf(tree.FindItem(nullptr, task->GetPredecessor(i)->GetLinkedItemID()));
        links.insert(task->GetCaption().ToUtf8() + ">" + target);
      }
    }
    return links;
  }
  std::set<std::string> LinksInFile(TodoLinkKind kind) const {
    std::set<std::string> links;
    for (const auto& [task, target] : kind == TodoLinkKind::kPlace ? store.taskPlaces : store.predecessors) {
      auto row = store.tasks.find(task);
      const std::string holder = NameOf(row != store.tasks.end() ? row->second.get() : nullptr);
      if (kind == TodoLinkKind::kPlace) {
        auto context = store.contexts.find(target);
        links.insert(holder + ">" + NameOf(context != store.contexts.end() ? context->second.get() : nullptr));
      } else {
        auto linked = store.tasks.find(target);
        links.insert(holder + ">" + NameOf(linked != store.tasks.end() ? linked->second.get() : nullptr));
      }
    }
    return links;
  }
  // Both hold `expected`, and memory is the file.
  void ExpectLinks(TodoLinkKind kind, const std::set<std::string>& expected, const std::string& where) {
    EXPECT_EQ(LinksInMemory(kind), expected) << where << ": memory";
    EXPECT_EQ(LinksInFile(kind), expected) << where << ": the file";
    EXPECT_THAT(Differences(), ::testing::IsEmpty()) << where;
  }
  template <class Record>
  static std::string NameOf(const Record* record) {
    return record != nullptr ? record->GetCaption().ToUtf8() : "?";
  }

  HRESULT Undo() { return undo.Undo(&store, &tree, &places); }
  HRESULT Redo() { return undo.Redo(&store, &tree, &places); }
  std::vector<std::string> Differences() { return store.Differences(tree, &places, &viewIndexes); }
  CTodoItem* Find(LONG id) { return tree.FindItem(nullptr, id); }

  platform::ScopedTestClock clock{kNow};
  CTodoTree tree;
  CTreeBuilder build{tree};
  CPlaceItems places;
  CTodoViewIndexItems viewIndexes;
  CUndoTestStore store;
  CFakeModelHost host;
  CRecordingReminderNotifier notifier;
  CUndoManager undo;
  CTodoItem* lastCopy = nullptr;
};

class CompletionFixture : public ::testing::Test, public CompletionWorld {};
