// The list builders' rows: each listed task becomes an item row.
#include "model/TodoListRow.h"
#include "model/TodoTree.h"

#include <new>

namespace {
// Rows keep the order of the collected items. The array is allocated here and passes to the
// caller; null means that the array itself could not be allocated, while an empty array means that
// no task was collected.
CTodoListRowArray* MakeRows(const std::vector<CTodoItem*>& items) {
  auto* rows = new (std::nothrow) CTodoListRowArray;
  if (!rows) return nullptr;
  rows->reserve(items.size());
  for (CTodoItem* item : items) {
    auto* row = new (std::nothrow) CTodoListRow(item, 0, -1, _T(""), -1);
    // A row that could not be allocated is left out, so the array may be shorter than the item
    // list but holds no null rows.
    if (row) rows->push_back(row);
  }
  return rows;
}
}  // namespace

CTodoListRowArray* CTodoTree::BuildTodoList(CIntList* const* placeSets, BOOL noContextPasses,
                                            COleDateTime referenceDate, BOOL useNow, CTodoItem* start,
                                            double availableTime, LONG filter, int setCount, CPlaceItems* places,
                                            CPlaceCountMap* counts) {
  // Selection and order are settled by the collector; the conversion to rows drops no task on
  // purpose.
  return MakeRows(CollectTodoItems(placeSets, noContextPasses, referenceDate, useNow, start, availableTime, filter,
                                   setCount, places, counts));
}

CTodoListRowArray* CTodoTree::BuildStarredList(CIntList* const* placeSets, BOOL noContextPasses, CTodoItem* start,
                                               double availableTime, int setCount, CPlaceItems* places,
                                               CPlaceCountMap* counts) {
  return MakeRows(CollectStarredTodoItems(placeSets, noContextPasses, start, availableTime, setCount, places, counts));
}
