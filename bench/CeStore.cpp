// The Windows CE database store (ADO CE 3.1) beside the SQLite store, on
// files of 10,000 and 100,000 generated tasks (bench/TreeGenerator.h):
// opening a file and loading every task into the to-do tree.
#include "bench/TreeGenerator.h"
#include "model/TodoTree.h"
#include "platform/system/Path.h"
#include "storage/SQLiteDataProvider.h"
#include "stores/ADOCE31DataProvider.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>

namespace {

std::filesystem::path BenchFolder() {
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "vorbel-bench-ce";
  std::filesystem::create_directories(folder);
  return folder;
}

template <class Store>
const char* Kind();
template <>
const char* Kind<CADOCE31DataProvider>() { return "cdb"; }
template <>
const char* Kind<CSQLiteDataProvider>() { return "sqlite"; }

// A data file of the store's kind holding `count` generated tasks, made once
// per kind and size, in one transaction.
template <class Store>
std::u16string FileWithTasks(int count) {
  static std::map<int, std::u16string> made;
  auto it = made.find(count);
  if (it != made.end()) return it->second;
  std::filesystem::path file = BenchFolder() / (std::string(Kind<Store>()) + "-" + std::to_string(count) + ".vbd");
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(file.string() + suffix);
  std::u16string path = platform::PlatformPath(file);
  Store store;
  store.CreateDatabase(path.c_str(), u"", u"");
  store.Open(path.c_str(), u"", u"", 0, TRUE);
  bench::GeneratedTree generated = bench::GenerateTasks(count, 7, 45500.0, 12);
  CTodoTree tree;
  for (CTodoItem* item : generated.topLevel) tree.Add(item);
  store.BeginTransaction();
  bench::Written(store.InsertTodoItems(&tree));
  bench::Written(store.CommitTransaction());
  store.Close();
  made[count] = path;
  return path;
}

template <class Store>
void BM_OpenAndLoadAllTasks(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  std::u16string path = FileWithTasks<Store>(count);
  for (auto _ : state) {
    auto store = std::make_unique<Store>();
    if (store->Open(path.c_str(), u"", u"", 0, TRUE) != S_OK) state.SkipWithError("open failed");
    CTodoTree tree;
    if (store->GetTodoItemList(&tree) != S_OK) state.SkipWithError("load failed");
    if (tree.GetItemCount(nullptr) != count) state.SkipWithError("not every task loaded");
    state.PauseTiming();  // freeing the tree is not part of the load
    tree.RemoveAll();
    store.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK_TEMPLATE(BM_OpenAndLoadAllTasks, CADOCE31DataProvider)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_OpenAndLoadAllTasks, CSQLiteDataProvider)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
