// The two list builders: which tasks the to-do list shows, and which the
// starred view shows.
#include "model/TodoTree.h"

#include "model/DateUtils.h"
#include "model/LargeBlocks.h"
#include "model/ModelHost.h"
#include "model/ScheduledDates.h"
#include "model/TodoItem.h"
#include "storage/DatabaseConfig.h"

#include <algorithm>
#include <cmath>

void CTodoTree::ResetPlaceCounts(CPlaceItems* places, CPlaceCountMap* counts) {
  if (!counts) return;
  counts->clear();
  for (int i = 0; places && i < places->GetCount(); ++i)
    if (CPlaceItem* place = places->GetAt(i)) (*counts)[place->GetID()] = 0;
  (*counts)[NO_CONTEXT_ID] = 0;
}

namespace {

// Adds `delta` to the count of each of the task's contexts that the map
// holds, or to that of "no context".
void AddItemPlaces(const CTodoItem* item, CPlaceCountMap* counts, LONG delta) {
  auto add = [counts, delta](LONG id) {
    auto it = counts->find(id);
    if (it != counts->end()) it->second += delta;
  };
  if (!item->HasPlaces()) {
    add(NO_CONTEXT_ID);
    return;
  }
  for (int i = 0; i < item->GetPlaceCount(); ++i)
    if (CTodoItemPlace* place = item->GetPlace(i)) add(place->GetPlaceID());
}

}  // namespace

void CTodoTree::CountItemPlaces(const CTodoItem* item, CPlaceCountMap* counts) {
  if (item && counts) AddItemPlaces(item, counts, 1);
}

BOOL CTodoTree::PassesContextTest(const CTodoItem* item, const TODOLIST_BUILD_CONTEXT* context) const {
  if (!context->placeSets || context->setCount < 1) return TRUE;
  if (context->placeSets[0] == PLACE_SET_NONE) return item->HasPlaces() ? FALSE : TRUE;
  if (!item->HasPlaces()) return context->noContextPasses;
  return item->MatchesPlaceSets(context->placeSets, context->setCount);
}

namespace {

using Noted = TODOLIST_BUILD_CONTEXT::Noted;

Noted NoteOf(CTodoItem* item) { return {item, item->GetID(), item->GetIsComplete() != FALSE}; }

void AppendSubtree(CTodoItem* item, std::vector<Noted>* items) {
  items->push_back(NoteOf(item));
  const int count = item->GetChildCount();
  for (int i = 0; i < count; ++i)
    if (CTodoItem* child = item->GetChild(i)) AppendSubtree(child, items);
}

// Tasks by ID for the predecessor tests; the first task of an ID in pre-order
// wins, as a search would find it. Stored IDs are mostly dense, so a table
// of states is the usual index and the tests touch no task.
void BuildIndex(TODOLIST_BUILD_CONTEXT* context) {
  const std::vector<Noted>& items = context->all;
  if (items.empty()) return;
  auto [low, high] =
      std::minmax_element(items.begin(), items.end(), [](const Noted& a, const Noted& b) { return a.id < b.id; });
  const LONGLONG base = low->id;
  const LONGLONG span = static_cast<LONGLONG>(high->id) - base + 1;
  if (span <= 4 * static_cast<LONGLONG>(items.size()) + 1024) {
    context->indexBase = base;
    context->indexTable.assign(static_cast<size_t>(span), 0);
    for (const Noted& noted : items) {
      BYTE& slot = context->indexTable[static_cast<size_t>(noted.id - base)];
      if (slot == 0) slot = noted.complete ? 2 : 1;
    }
  } else {
    context->index.reserve(items.size());
    for (const Noted& noted : items) context->index.emplace(noted.id, noted.item);
  }
}

// -1 when no task has the ID, else whether the task is complete.
int FindIndexedState(const TODOLIST_BUILD_CONTEXT* context, LONG id) {
  if (!context->indexTable.empty()) {
    const LONGLONG slot = id - context->indexBase;
    if (slot < 0 || slot >= static_cast<LONGLONG>(context->indexTable.size())) return -1;
    const BYTE state = context->indexTable[static_cast<size_t>(slot)];
    return state == 0 ? -1 : state == 2 ? 1 : 0;
  }
  auto it = context->index.find(id);
  if (it == context->index.end()) return -1;
  return it->second->GetIsComplete() ? 1 : 0;
}

// The buffers of the last one-pass build on this thread, kept so that the
// next build of a large tree neither regrows them nor faults their pages in
// again, and the order in which that build met the tasks.
struct OnePassBuffers {
  std::vector<Noted> previous;
  std::vector<Noted> all;
  std::vector<BYTE> indexTable;
  std::vector<TODOLIST_BUILD_CONTEXT::Passed> passed;

  void Lend(TODOLIST_BUILD_CONTEXT* context) {
    all.clear();
    indexTable.clear();
    passed.clear();
    all.swap(context->all);
    indexTable.swap(context->indexTable);
    passed.swap(context->passed);
  }
  void TakeBack(TODOLIST_BUILD_CONTEXT* context) {
    previous.swap(context->all);
    all.swap(context->all);
    indexTable.swap(context->indexTable);
    passed.swap(context->passed);
  }
};
thread_local OnePassBuffers t_buffers;

// A large tree does not fit the caches and the walk would wait on memory for
// every task. The tree is mostly as the last build met it, so the tasks that
// build met a little later are asked for now (a stale pointer is harmless:
// a prefetch never faults).
constexpr size_t kPrefetchDistance = 8;

void Note(CTodoItem* item, TODOLIST_BUILD_CONTEXT* context) {
  large_blocks::ReserveOneMore(context->all);
  context->all.push_back(NoteOf(item));
  const size_t ahead = context->all.size() + kPrefetchDistance;
  if (ahead < t_buffers.previous.size()) {
    const char* next = reinterpret_cast<const char*>(t_buffers.previous[ahead].item);
    for (size_t offset = 0; offset < sizeof(CTodoItem); offset += 64) __builtin_prefetch(next + offset);
  }
}

// The one-pass walk outside the examined subtrees: the tasks are only noted
// for the index, until the start item comes.
void NoteSubtree(CTodoTree* tree, CTodoItem* item, TODOLIST_BUILD_CONTEXT* context) {
  if (item == context->start) {
    tree->CollectActiveItems(item, FALSE, context);
    return;
  }
  Note(item, context);
  const int count = item->GetChildCount();
  for (int i = 0; i < count; ++i)
    if (CTodoItem* child = item->GetChild(i)) NoteSubtree(tree, child, context);
}

// Whether the start item's root is one of the top-level items.
bool IsInTree(const CTodoTree* tree, const CTodoItem* item) {
  while (item->GetParent()) item = item->GetParent();
  return tree->GetIndex(item) >= 0;
}

}  // namespace

BOOL CTodoTree::ArePredecessorsComplete(const CTodoItem* item, TODOLIST_BUILD_CONTEXT* context) {
  if (!item->HasPredecessors()) return TRUE;
  if (!context->indexed) {
    // One pass over the tree instead of one search per link.
    if (!context->onePass)
      for (CTodoItem* top : m_items)
        if (top) AppendSubtree(top, &context->all);
    BuildIndex(context);
    context->indexed = true;
  }
  const BOOL anyOne = item->GetDependOper() == 1;
  for (int i = 0; i < item->GetPredecessorCount(); ++i) {
    CTodoLink* link = item->GetPredecessor(i);
    if (!link) continue;
    const int complete = FindIndexedState(context, link->GetLinkedItemID());
    if (complete < 0) continue;
    if (anyOne && complete) return TRUE;
    if (!anyOne && !complete) return FALSE;
  }
  return anyOne ? FALSE : TRUE;
}

void CTodoTree::CollectActiveItems(CTodoItem* item, BOOL include, TODOLIST_BUILD_CONTEXT* context) {
  if (!item || !context) return;
  if (context->onePass) Note(item, context);
  const BOOL all = context->showAll;
  const BOOL useDependencies = !all && !context->ignoreDependencies;
  // In one pass a task with predecessors counts as unblocked during the
  // walk; what it and its subtree add stands behind a gate decided after it.
  const bool gated = context->onePass && useDependencies && item->HasPredecessors();
  const size_t gateBegin = context->passed.size();
  int unblocked = gated ? 1 : -1;
  auto isUnblocked = [&] {
    if (unblocked < 0) unblocked = ArePredecessorsComplete(item, context) ? 1 : 0;
    return unblocked == 1;
  };

  // 1. Listing test.
  BOOL candidate = !item->GetIsComplete() && !item->GetHideInToDo() && !item->GetHideInToDoThisTask() && include;
  if (candidate && !all && item->HasOpenChild(FALSE)) {
    // The parent stands in for open children only when their hiding comes
    // from an ancestor. Every task on the way down from the start item has
    // HideInToDo clear (the descent stops at one that has it), so that is
    // the case exactly when an ancestor of the start item hides the branch:
    // then no descendant is visible, and with an open child not all
    // children are hidden. Deciding it here spares a subtree walk per task.
    candidate = context->hiddenAbove;
  }
  // 2. Date test.
  if (candidate && !all) {
    const CScheduledDates dates(item);
    if (dates.IsScheduled() && dates.IsStartSet()) {
      const double reference = context->referenceDate;
      const double day = std::floor(reference);
      if (dates.IsDueSet()) {
        const double from = dates.GetDue() - dates.GetLead();
        if (from > (HasTimePart(dates.GetDue()) ? reference : day)) candidate = FALSE;
      } else if (dates.GetStart() > (HasTimePart(dates.GetStart()) ? reference : day)) {
        candidate = FALSE;
      }
    }
  }
  // 3. Available time, in days.
  if (candidate && context->availableTime > 0.0) {
    const double estimate = item->GetEstimateMin();
    if (!(estimate > 0.0 && estimate <= context->availableTime)) candidate = FALSE;
  }
  // 4. Dependencies.
  if (candidate && useDependencies && !isUnblocked()) candidate = FALSE;
  if (candidate) {
    // 5. The counts hold every task that passes all but the context test.
    CountItemPlaces(item, context->counts);
    // 6., 7.
    const bool listed = PassesContextTest(item, context) != FALSE;
    if (context->onePass)
      context->passed.push_back({item, listed});
    else if (listed)
      context->items.push_back(item);
  }

  // 8. Descent.
  const bool stop = item->GetHideInToDo() || item->GetIsComplete() || (useDependencies && !isUnblocked());
  CTodoItem* only = nullptr;
  if (!stop && item->GetCompleteInOrder() && useDependencies) only = item->GetFirstOpenChild(TRUE);
  for (int i = 0; i < item->GetChildCount(); ++i) {
    CTodoItem* child = item->GetChild(i);
    if (!stop && (!only || child == only))
      CollectActiveItems(child, TRUE, context);
    else if (context->onePass && child)
      NoteSubtree(this, child, context);
  }
  if (gated) context->gates.push_back({item, gateBegin, context->passed.size()});
}

// After the one-pass walk: drops what blocked tasks stand in front of (and
// takes it out of the counts again) and lists the rest in order.
void CTodoTree::FinishOnePass(TODOLIST_BUILD_CONTEXT* context) {
  std::vector<int> blockedFrom;  // +1 where a blocked range starts, -1 after it ends
  for (const TODOLIST_BUILD_CONTEXT::Gate& gate : context->gates) {
    if (ArePredecessorsComplete(gate.item, context)) continue;
    if (blockedFrom.empty()) blockedFrom.assign(context->passed.size() + 1, 0);
    ++blockedFrom[gate.begin];
    --blockedFrom[gate.end];
  }
  context->items.reserve(context->passed.size());
  int blocked = 0;
  for (size_t i = 0; i < context->passed.size(); ++i) {
    if (!blockedFrom.empty()) blocked += blockedFrom[i];
    const TODOLIST_BUILD_CONTEXT::Passed& passed = context->passed[i];
    if (blocked > 0) {
      if (context->counts) AddItemPlaces(passed.item, context->counts, -1);
    } else if (passed.listed) {
      context->items.push_back(passed.item);
    }
  }
}

void CTodoTree::CollectStarredItems(CTodoItem* item, BOOL include, TODOLIST_BUILD_CONTEXT* context) {
  if (!item || !context) return;
  if (include && item->GetStarred()) {
    const double estimate = item->GetEstimateMin();
    if (context->availableTime <= 0.0 || (estimate > 0.0 && estimate <= context->availableTime)) {
      CountItemPlaces(item, context->counts);
      if (PassesContextTest(item, context)) context->items.push_back(item);
    }
  }
  for (int i = 0; i < item->GetChildCount(); ++i) CollectStarredItems(item->GetChild(i), TRUE, context);
}

namespace {
BOOL ReadIgnoreDependencies() {
  IModelHost* host = GetModelHost();
  CDatabaseConfig* config = host ? host->GetDatabaseConfig() : nullptr;
  return config ? config->GetIgnoreDependencies() : FALSE;
}
}  // namespace

std::vector<CTodoItem*> CTodoTree::CollectTodoItems(CIntList* const* placeSets, BOOL noContextPasses,
                                                    COleDateTime referenceDate, BOOL useNow, CTodoItem* start,
                                                    double availableTime, LONG filter, int setCount,
                                                    CPlaceItems* places, CPlaceCountMap* counts) {
  CModelWaitCursor wait;
  TODOLIST_BUILD_CONTEXT context;
  context.placeSets = placeSets;
  context.setCount = setCount;
  context.noContextPasses = noContextPasses;
  context.referenceDate = useNow ? COleDateTime::GetCurrentTime().m_dt : referenceDate.m_dt;
  context.showAll = filter == TODOFILTER_ALL;
  context.availableTime = availableTime;
  context.ignoreDependencies = ReadIgnoreDependencies();
  context.counts = counts;
  if (counts) ResetPlaceCounts(places, counts);
  // A start item outside the tree is examined on its own, with every
  // predecessor looked up in the tree.
  context.onePass = !start || IsInTree(this, start);
  context.start = start;
  if (start) context.hiddenAbove = start->GetHideInToDo(TRUE);
  if (!context.onePass) {
    CollectActiveItems(start, FALSE, &context);
    return std::move(context.items);
  }
  t_buffers.Lend(&context);
  for (CTodoItem* item : m_items) {
    if (!item) continue;
    if (start)
      NoteSubtree(this, item, &context);
    else
      CollectActiveItems(item, TRUE, &context);
  }
  FinishOnePass(&context);
  t_buffers.TakeBack(&context);
  return std::move(context.items);
}

std::vector<CTodoItem*> CTodoTree::CollectStarredTodoItems(CIntList* const* placeSets, BOOL noContextPasses,
                                                           CTodoItem* start, double availableTime, int setCount,
                                                           CPlaceItems* places, CPlaceCountMap* counts) {
  CModelWaitCursor wait;
  TODOLIST_BUILD_CONTEXT context;
  context.placeSets = placeSets;
  context.setCount = setCount;
  context.noContextPasses = noContextPasses;
  context.availableTime = availableTime;
  context.counts = counts;
  if (counts) ResetPlaceCounts(places, counts);
  if (start) {
    CollectStarredItems(start, FALSE, &context);
  } else {
    for (CTodoItem* item : m_items) CollectStarredItems(item, TRUE, &context);
  }
  return std::move(context.items);
}
