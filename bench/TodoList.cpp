// The to-do list for a context selection: computing every row's priority
// (both orderings) and sorting the rows, at 1,000, 10,000 and 100,000 tasks.
#include "TreeGenerator.h"

#include "model/PlaceItems.h"
#include "model/TodoItem.h"
#include "model/TodoListRow.h"
#include "model/TodoPriorityCalculator.h"
#include "platform/system/Clock.h"
#include "storage/DatabaseConfig.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Tuesday 2010-01-05, 10:30: office contexts are open.
constexpr DATE kNow = 40183.4375;

struct Fixture {
  explicit Fixture(int count) {
    places.SetAutoDelete(TRUE);
    bench::GeneratePlaces(&places, 20);
    tasks = bench::GenerateTasks(count, 7, kNow, 20);
    // The selection "office" (context 1 and what it includes, open now).
    CIntList selected;
    selected.Add(1);
    CIntList unionSet;
    setCount = places.BuildIncludedPlaceSets(sets, &unionSet, selected, FALSE, -1);
  }
  ~Fixture() {
    for (CTodoItem* top : tasks.topLevel) delete top;
    for (int i = 0; i < setCount; ++i)
      if (sets[i] != PLACE_SET_NONE) delete sets[i];
  }
  // The open tasks without open children that match the selection.
  std::vector<std::unique_ptr<CTodoListRow>> Rows() const {
    std::vector<std::unique_ptr<CTodoListRow>> rows;
    for (CTodoItem* task : tasks.all) {
      if (task->GetIsComplete() || task->HasOpenChild(FALSE)) continue;
      if (task->HasPlaces() && !task->MatchesPlaceSets(sets, setCount)) continue;
      rows.push_back(std::make_unique<CTodoListRow>(task, TODOLIST_ROW_ITEM, -1, u"", -1));
    }
    return rows;
  }

  CPlaceItems places;
  bench::GeneratedTree tasks;
  CIntList* sets[1] = {nullptr};
  int setCount = 0;
};

void CalculateAndSort(benchmark::State& state, LONG sortType) {
  platform::ScopedTestClock clock(kNow);
  Fixture fixture(static_cast<int>(state.range(0)));
  const auto rows = fixture.Rows();
  CDatabaseConfig config(nullptr);
  config.SetSortType(sortType);
  std::vector<CTodoListRow*> list;
  for (const auto& row : rows) list.push_back(row.get());
  for (auto _ : state) {
    for (CTodoListRow* row : list) row->GetTodoItem()->FreeSortKey(TRUE);
    CTodoPriorityCalculator calculator(&config);
    calculator.CalculateRows(list);
    CTodoPriorityCalculator::SortRows(list, sortType);
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["rows"] = static_cast<double>(list.size());
  state.SetComplexityN(state.range(0));
}

void BM_PriorityClassic(benchmark::State& state) { CalculateAndSort(state, 0); }
void BM_PriorityComputed(benchmark::State& state) { CalculateAndSort(state, 1); }

BENCHMARK(BM_PriorityClassic)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_PriorityComputed)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
