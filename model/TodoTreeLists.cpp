// The two list builders: which tasks the to-do list shows, and which the
// starred view shows.
#include "model/TodoTree.h"

#include "model/DateUtils.h"
#include "model/ModelHost.h"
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

void CTodoTree::CountItemPlaces(const CTodoItem* item, CPlaceCountMap* counts) {
  if (!item || !counts) return;
  auto add = [counts](LONG id) {
    auto it = counts->find(id);
    if (it != counts->end()) ++it->second;
  };
  if (!item->HasPlaces()) {
    add(NO_CONTEXT_ID);
    return;
  }
  for (int i = 0; i < item->GetPlaceCount(); ++i)
    if (CTodoItemPlace* place = item->GetPlace(i)) add(place->GetPlaceID());
}

BOOL CTodoTree::PassesContextTest(const CTodoItem* item, const TODOLIST_BUILD_CONTEXT* context) const {
  if (!context->placeSets || context->setCount < 1) return TRUE;
  if (context->placeSets[0] == PLACE_SET_NONE) return item->HasPlaces() ? FALSE : TRUE;
  if (!item->HasPlaces()) return context->noContextPasses;
  return item->MatchesPlaceSets(context->placeSets, context->setCount);
}

namespace {

void AppendSubtree(CTodoItem* item, std::vector<CTodoItem*>* items) {
  items->push_back(item);
  const int count = item->GetChildCount();
  for (int i = 0; i < count; ++i)
    if (CTodoItem* child = item->GetChild(i)) AppendSubtree(child, items);
}

// Tasks by ID, made in one pass over the tree instead of one search per link;
// the first task of an ID in pre-order wins, as a search would find it.
// Stored IDs are mostly dense, so a table is the usual index.
void BuildIndex(const std::vector<CTodoItem*>& topLevel, TODOLIST_BUILD_CONTEXT* context) {
  std::vector<CTodoItem*> items;
  for (CTodoItem* item : topLevel)
    if (item) AppendSubtree(item, &items);
  if (items.empty()) return;
  auto [low, high] = std::minmax_element(items.begin(), items.end(),
                                         [](const CTodoItem* a, const CTodoItem* b) { return a->GetID() < b->GetID(); });
  const LONGLONG base = (*low)->GetID();
  const LONGLONG span = static_cast<LONGLONG>((*high)->GetID()) - base + 1;
  if (span <= 4 * static_cast<LONGLONG>(items.size()) + 1024) {
    context->indexBase = base;
    context->indexTable.assign(static_cast<size_t>(span), nullptr);
    for (CTodoItem* item : items) {
      CTodoItem*& slot = context->indexTable[static_cast<size_t>(item->GetID() - base)];
      if (!slot) slot = item;
    }
  } else {
    context->index.reserve(items.size());
    for (CTodoItem* item : items) context->index.emplace(item->GetID(), item);
  }
}

const CTodoItem* FindIndexed(const TODOLIST_BUILD_CONTEXT* context, LONG id) {
  if (!context->indexTable.empty()) {
    const LONGLONG slot = id - context->indexBase;
    if (slot < 0 || slot >= static_cast<LONGLONG>(context->indexTable.size())) return nullptr;
    return context->indexTable[static_cast<size_t>(slot)];
  }
  auto it = context->index.find(id);
  return it == context->index.end() ? nullptr : it->second;
}

}  // namespace

BOOL CTodoTree::ArePredecessorsComplete(const CTodoItem* item, TODOLIST_BUILD_CONTEXT* context) {
  if (!item->HasPredecessors()) return TRUE;
  if (!context->indexed) {
    BuildIndex(m_items, context);
    context->indexed = true;
  }
  const BOOL anyOne = item->GetDependOper() == 1;
  for (int i = 0; i < item->GetPredecessorCount(); ++i) {
    CTodoLink* link = item->GetPredecessor(i);
    if (!link) continue;
    const CTodoItem* predecessor = FindIndexed(context, link->GetLinkedItemID());
    if (!predecessor) continue;
    if (anyOne && predecessor->GetIsComplete()) return TRUE;
    if (!anyOne && !predecessor->GetIsComplete()) return FALSE;
  }
  return anyOne ? FALSE : TRUE;
}

void CTodoTree::CollectActiveItems(CTodoItem* item, BOOL include, TODOLIST_BUILD_CONTEXT* context) {
  if (!item || !context) return;
  const BOOL all = context->showAll;
  const BOOL useDependencies = !all && !context->ignoreDependencies;
  // Asked at most once per task: in the dependency test and for the descent.
  int unblocked = -1;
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
    double due = 0.0, start = 0.0, lead = 0.0;
    const DWORD status = item->GetDateStatus(&due, &start, &lead);
    if ((status & DATESTATUS_SCHEDULED) && (status & DATESTATUS_START_SET)) {
      const double reference = context->referenceDate;
      const double day = std::floor(reference);
      if (status & DATESTATUS_DUE_SET) {
        const double from = due - lead;
        if (from > (HasTimePart(due) ? reference : day)) candidate = FALSE;
      } else if (start > (HasTimePart(start) ? reference : day)) {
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
    if (PassesContextTest(item, context)) context->items.push_back(item);
  }

  // 8. Descent.
  if (item->GetHideInToDo() || item->GetIsComplete()) return;
  if (useDependencies && !isUnblocked()) return;
  if (item->GetCompleteInOrder() && useDependencies) {
    if (CTodoItem* first = item->GetFirstOpenChild(TRUE)) {
      CollectActiveItems(first, TRUE, context);
      return;
    }
  }
  for (int i = 0; i < item->GetChildCount(); ++i) CollectActiveItems(item->GetChild(i), TRUE, context);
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
  if (start) {
    context.hiddenAbove = start->GetHideInToDo(TRUE);
    CollectActiveItems(start, FALSE, &context);
  } else {
    for (CTodoItem* item : m_items) CollectActiveItems(item, TRUE, &context);
  }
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
