// The SQLite store on files of 1,000, 10,000 and 100,000 generated tasks:
// opening a file and loading every task into memory, saving one changed
// task, and the bulk insert of a whole tree.
#include "bench/StoreTreeGenerator.h"
#include "platform/system/Path.h"
#include "storage/SQLiteDataProvider.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>

namespace {

// The folder has a fixed name and is not removed at the end, so files of an earlier run can still
// be there; RemoveFile clears them before a new one is made.
std::filesystem::path BenchFolder() {
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "vorbel-bench-sqlite";
  std::filesystem::create_directories(folder);
  return folder;
}

std::u16string PlatformPath(const std::filesystem::path& host) { return platform::PlatformPath(host); }

// The lists hold bare pointers, so their tasks have to be deleted by hand; clearing the list
// leaves no dangling ones behind.
void DeleteTree(std::list<CTodoItem*>& items) {
  for (CTodoItem* item : items) delete item;
  items.clear();
}

// SQLite's log and shared-memory files go too, since an old log must not meet a new database of
// the same name. A missing file is no error for remove.
void RemoveFile(const std::filesystem::path& file) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
}

// A data file holding `count` generated tasks, made once per size.
std::u16string FileWithTasks(int count) {
  // The library may call a benchmark several times while it settles the number of iterations, and
  // two benchmarks use these files; the map spares making them again.
  static std::map<int, std::u16string> made;
  auto it = made.find(count);
  if (it != made.end()) return it->second;
  std::filesystem::path file = BenchFolder() / ("tasks-" + std::to_string(count) + ".vbd");
  RemoveFile(file);
  std::u16string path = PlatformPath(file);
  CSQLiteDataProvider store;
  store.CreateDatabase(path.c_str(), nullptr, nullptr);
  store.Open(path.c_str(), nullptr, nullptr, 0, TRUE);
  std::list<CTodoItem*> tree = CTreeGenerator().Generate(count);
  store.InsertTodoItemList(tree, count);
  DeleteTree(tree);
  store.Close();
  made[count] = path;
  return path;
}

void BM_OpenAndLoadAllTasks(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  std::u16string path = FileWithTasks(count);
  for (auto _ : state) {
    CSQLiteDataProvider store;
    if (store.Open(path.c_str(), nullptr, nullptr, 0, TRUE) != S_OK) state.SkipWithError("open failed");
    std::list<CTodoItem*> tasks;
    if (store.LoadTodoItems(&tasks) != S_OK) state.SkipWithError("load failed");
    state.PauseTiming();  // freeing the tree is not part of the load
    DeleteTree(tasks);
    // Closed by hand while the clock stands, because the destructor runs only after timing has
    // resumed.
    store.Close();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_OpenAndLoadAllTasks)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SaveOneChangedTask(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  std::u16string path = FileWithTasks(count);
  CSQLiteDataProvider store;
  store.Open(path.c_str(), nullptr, nullptr, 0, TRUE);
  CTodoItem task;
  // Loaded once, outside the timing: a task from the middle, such as 5,000 of 10,000.
  store.GetTodoItem(count / 2, &task, FALSE, FALSE, FALSE, FALSE);
  int n = 0;
  for (auto _ : state) {
    // Runs through 1 to 199, then 0, so each save differs from the one before. Fetching the new
    // stamp is measured as part of the save.
    task.SetImportance(++n % 200);
    LONGLONG stamp = 0;
    store.GetNextVersion(&stamp);
    task.SetVer(stamp);
    if (store.SaveTodoItem(&task, FALSE) != S_OK) state.SkipWithError("save failed");
  }
  store.Close();
}
BENCHMARK(BM_SaveOneChangedTask)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_InsertTree(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  std::filesystem::path file = BenchFolder() / "insert.vbd";
  std::u16string path = PlatformPath(file);
  for (auto _ : state) {
    // Only the insert is timed. Every pass needs an empty database, and the store is closed at its
    // end so that the next pass removes a closed file.
    state.PauseTiming();
    RemoveFile(file);
    CSQLiteDataProvider store;
    store.CreateDatabase(path.c_str(), nullptr, nullptr);
    store.Open(path.c_str(), nullptr, nullptr, 0, TRUE);
    std::list<CTodoItem*> tree = CTreeGenerator().Generate(count);
    state.ResumeTiming();
    if (store.InsertTodoItemList(tree, count) != S_OK) state.SkipWithError("insert failed");
    state.PauseTiming();
    DeleteTree(tree);
    store.Close();
    state.ResumeTiming();
  }
  // Gives tasks per second, which can be compared across the three sizes.
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_InsertTree)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
