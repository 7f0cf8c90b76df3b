// The to-do list for a context selection: building the list from the tree
// (open hours, contexts, dates, dependencies, hidden branches), computing
// every row's priority and sorting the rows, at 1,000, 10,000 and 100,000
// tasks of a realistic tree, in both orders; the same on deep outlines, and
// without a context filter (a longer list to compute and sort).
#include "TreeGenerator.h"

#include "model/PlaceItems.h"
#include "model/TodoItem.h"
#include "model/TodoListRow.h"
#include "model/TodoPriorityCalculator.h"
#include "model/TodoTree.h"
#include "platform/base/Clock.h"
#include "storage/DatabaseConfig.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Tuesday 2010-01-05, 10:30: the office contexts are open.
constexpr DATE kNow = 40183.4375;
constexpr int kPlaceCount = 20;

struct Fixture {
  Fixture(int count, int maxDepth) {
    places.SetAutoDelete(TRUE);
    bench::GeneratePlaces(&places, kPlaceCount);
    for (CTodoItem* top : bench::GenerateTasks(count, 7, kNow, kPlaceCount, maxDepth).topLevel) tree.Add(top);
    // The selection "office": context 1 and what it includes, open now.
    CIntList selected;
    selected.Add(1);
    CIntList unionSet;
    setCount = places.BuildIncludedPlaceSets(sets, &unionSet, selected, FALSE, -1);
  }
  ~Fixture() {
    for (int i = 0; i < setCount; ++i)
      if (sets[i] != PLACE_SET_NONE) delete sets[i];
  }
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;

  CPlaceItems places;
  CTodoTree tree;
  CIntList* sets[1] = {nullptr};
  int setCount = 0;
};

// What the to-do page does on every refresh: build, compute, sort, for the
// selection "office" or with no context filter. Releasing the rows is not
// timed.
void BuildAndSort(benchmark::State& state, LONG sortType, int maxDepth, bool office = true) {
  platform::ScopedTestClock clock(kNow);
  Fixture fixture(static_cast<int>(state.range(0)), maxDepth);
  CDatabaseConfig config(nullptr);
  config.SetSortType(sortType);
  CPlaceCountMap counts;
  size_t listed = 0;
  for (auto _ : state) {
    std::unique_ptr<CTodoListRowArray> rows(fixture.tree.BuildTodoList(
        office ? fixture.sets : nullptr, TRUE, COleDateTime(kNow), FALSE, nullptr, 0.0, 0,
        office ? fixture.setCount : 0, &fixture.places, &counts));
    CTodoPriorityCalculator calculator(&config);
    calculator.CalculateRows(*rows);
    CTodoPriorityCalculator::SortRows(*rows, sortType);
    benchmark::DoNotOptimize(rows->data());

    state.PauseTiming();
    listed = rows->size();
    for (CTodoListRow* row : *rows) {
      row->GetTodoItem()->FreeSortKey(FALSE);
      delete row;
    }
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(listed);
  state.SetComplexityN(state.range(0));
}

void BM_TodoListClassic(benchmark::State& state) { BuildAndSort(state, 0, 7); }
void BM_TodoListComputed(benchmark::State& state) { BuildAndSort(state, 1, 7); }
// Outlines up to 60 levels deep: nothing may walk a subtree per task.
void BM_TodoListDeepClassic(benchmark::State& state) { BuildAndSort(state, 0, 60); }
void BM_TodoListAnyContextClassic(benchmark::State& state) { BuildAndSort(state, 0, 7, false); }
void BM_TodoListAnyContextComputed(benchmark::State& state) { BuildAndSort(state, 1, 7, false); }

// For reading the numbers above: one plain walk over every task (counting
// them), what any whole-tree work costs once the tree leaves the caches.
void BM_TreeWalkBaseline(benchmark::State& state) {
  Fixture fixture(static_cast<int>(state.range(0)), 7);
  for (auto _ : state) benchmark::DoNotOptimize(fixture.tree.GetItemCount(nullptr));
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_TodoListClassic)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_TodoListComputed)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_TodoListDeepClassic)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_TodoListAnyContextClassic)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_TodoListAnyContextComputed)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

BENCHMARK(BM_TreeWalkBaseline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
