// A person's start at 10,000 and 100,000 tasks, each measured in a fresh
// process of its own, beside the SQLite floor of the same file in the same
// run:
//   BM_Start             the start as the main program does it: take the
//                        data-file lock, open the file, load the contexts,
//                        the tasks and the starred order on a worker that
//                        posts its progress to a window of the
//                        user-interface thread, then fill the to-do page
//                        (offscreen, 480 x 640) with its rows as a person
//                        first sees it: the tree builds, computes and sorts
//                        them, the page enters them under their headers and
//                        paints. Counters: the floor's time, the start's time
//                        over the floor's, the start's peak memory (the
//                        whole process).
//   BM_VorbelUntilLoaded the real `vorbel` on the offscreen screen, from its
//                        start until its notify window answers for the
//                        loaded file; the floor and the program's peak
//                        memory beside it.
// The floor is a loop over the engine's C interface that opens the file and
// reads every column of every TodoItems row. Each iteration runs the floor
// and the measured start one right after the other, so that the shared
// machine's load weighs on both alike; run with repetitions and read the
// medians:
//   Start_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only
// The files are made once per run (bench/TreeGenerator.h, with texts).
#include "TreeGenerator.h"

#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "model/PlaceItems.h"
#include "model/TodoTree.h"
#include "model/TodoViewIndexItems.h"
#include "platform/base/Clock.h"
#include "platform/gui/Message.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/system/Path.h"
#include "storage/ProgressMessages.h"
#include "storage/SQLiteDataProvider.h"
#include "storage/ScreenMetrics.h"
#include "ui/pages/DlgPageTodo.h"
#include "vorbel/NotifyProtocol.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr DATE kNow = 45427.4375;  // Wednesday 15 May 2024, 10:30
constexpr int kPlaceCount = 20;

fs::path BenchFolder() {
  fs::path folder = fs::temp_directory_path() / ("vorbel-bench-start-" + std::to_string(getpid()));
  fs::create_directories(folder);
  return folder;
}

// --- the data file ---

// A file of `count` generated tasks with texts, contexts, context and
// predecessor links, reminders, colour codings and a starred order; made
// once per size and run.
fs::path FileWithTasks(int count) {
  static std::map<int, fs::path> made;
  if (auto it = made.find(count); it != made.end()) return it->second;
  fs::path file = BenchFolder() / ("tasks-" + std::to_string(count) + ".vbd");
  bench::WriteTaskFile(platform::PlatformPath(file), count, 7, kNow, kPlaceCount);
  made[count] = file;
  return file;
}

// --- the measured processes (this program started again) ---

long PeakKiB(pid_t pid) {
  std::ifstream status("/proc/" + (pid == 0 ? std::string("self") : std::to_string(pid)) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The floor: every column of every task row through the C interface.
int RunFloor(const char* file) {
  const auto start = Clock::now();
  sqlite3* db = nullptr;
  sqlite3_stmt* stmt = nullptr;
  unsigned long long sum = 0;
  if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "select * from TodoItems", -1, &stmt, nullptr) != SQLITE_OK) {
    return 2;
  }
  const int columns = sqlite3_column_count(stmt);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    for (int c = 0; c < columns; ++c) {
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER: sum += static_cast<unsigned long long>(sqlite3_column_int64(stmt, c)); break;
        case SQLITE_FLOAT: sum += static_cast<unsigned long long>(sqlite3_column_double(stmt, c)); break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
          const unsigned char* text = sqlite3_column_text(stmt, c);
          sum += text != nullptr ? text[0] + static_cast<unsigned>(sqlite3_column_bytes(stmt, c)) : 0;
          break;
        }
        default: break;
      }
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  std::printf("%.9f %ld %llu\n", Seconds(start), PeakKiB(0), sum);
  return 0;
}

// The progress window's stand-in: it takes the progress messages as the
// window does (a text buffer is accepted and freed) and ends the modal loop
// when the worker says it is done.
LRESULT ProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PROGRESS_SETTEXT:
      if (wParam != 0) AcceptProgressText(wParam);
      return 0;
    case WM_PROGRESS_SETPOS:
    case WM_PROGRESS_SETRANGE:
    case WM_PROGRESS_SHOWBAR:
      return 0;
    case WM_COMMAND:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

// The screen the pages lay themselves out for: the default portrait one.
class CScreen : public IScreenMetrics {
 public:
  int GetScreenWidth() override { return 480; }
  int GetScreenHeight() override { return 640; }
};

// The start as the main program does it; its time and peak memory. The
// to-do page is made before the load, as the main window's pages are, and
// fills its rows when the loaded file is handed to it; the start ends when
// the rows are painted.
int RunStart(const char* file) {
  const auto start = Clock::now();
  platform::ScopedTestClock clock(kNow);
  CScreen screen;
  SetScreenMetrics(&screen);
  platform::gdi::OffscreenScreen::Start();
  const std::u16string path = platform::PlatformPath(fs::path(file));
  HANDLE lock = nullptr;
  if (!CDataProvider::TryAcquireLock(1, path.c_str(), &lock)) return 2;
  CSQLiteDataProvider store;
  if (store.Open(path.c_str(), u"", u"", -1, TRUE) != S_OK) return 2;
  store.GetCurrentVersion();
  CAppContext& context = GetAppContext();
  context.LendDataProvider(&store);

  CWnd host;
  host.CreateEx(0, AfxRegisterWndClass(0), u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 480, 588, nullptr, nullptr);
  CDlgPageTodo page(&host, context);
  if (!page.Create(&host)) return 2;
  page.MoveWindow(0, 0, 480, 588);
  page.ShowWindow(SW_SHOW);

  WNDCLASS wc{};
  wc.lpfnWndProc = ProgressProc;
  wc.lpszClassName = u"StartBenchProgress";
  RegisterClass(&wc);
  HWND progress = CreateWindow(wc.lpszClassName, u"Load data", WS_CAPTION, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                               nullptr);
  auto* tree = new CTodoTree();
  auto* places = new CPlaceItems();
  places->SetAutoDelete(TRUE);
  auto* starred = new CTodoViewIndexItems();
  HRESULT hr = E_FAIL;
  context.SetDataBeingLoaded(TRUE);
  std::thread worker([&] {
    store.SetProgressWindow(progress);
    hr = store.GetPlaceList(places);
    if (SUCCEEDED(hr)) hr = places->AssignMissingUIDs(&store);
    if (SUCCEEDED(hr)) hr = store.GetTodoItemList(tree);
    if (SUCCEEDED(hr)) hr = tree->AssignMissingUIDs(&store);
    if (SUCCEEDED(hr)) hr = store.GetViewIndexes(1, starred);
    if (SUCCEEDED(hr)) tree->FillViewIndexUIDs(starred);
    store.SetProgressWindow(nullptr);
    PostMessage(progress, WM_COMMAND, 2, 0);
  });
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
  worker.join();
  if (FAILED(hr)) return 3;

  // The loaded file goes to the page: its contexts, then the rows of the
  // to-do list (every context, the active tasks), computed, sorted, entered
  // and painted.
  context.SetTodoTree(std::unique_ptr<CTodoTree>(tree));
  context.SetPlaceItems(std::unique_ptr<CPlaceItems>(places));
  context.SetViewIndexes(std::unique_ptr<CTodoViewIndexItems>(starred));
  context.SetTodoContextsChanged(TRUE);
  context.SetDataBeingLoaded(FALSE);
  page.SendMessage(WM_DATA_RELOADED);
  page.UpdateWindow();
  const double seconds = Seconds(start);
  const int entries = static_cast<int>(page.GetTree().GetCount());
  std::printf("%.9f %ld %d\n", seconds, PeakKiB(0), entries);
  std::fflush(stdout);
  // What the program frees later is no part of its start.
  _exit(entries > 0 ? 0 : 4);
}

struct Measured {
  double seconds = 0.0;
  long peakKiB = 0;
};

// Runs this program again as `mode` on `file`; false when it failed.
bool RunChild(const char* mode, const fs::path& file, Measured* result) {
  int out[2];
  if (pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string modeArg = std::string("--start-child=") + mode;
  std::string fileArg = file.string();
  char* argv[] = {self.data(), modeArg.data(), fileArg.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  return std::sscanf(text.c_str(), "%lf %ld", &result->seconds, &result->peakKiB) == 2;
}

void BM_Start(benchmark::State& state) {
  const fs::path file = FileWithTasks(static_cast<int>(state.range(0)));
  double floorSum = 0.0, ratioSum = 0.0;
  long peak = 0;
  for (auto _ : state) {
    Measured floor, start;
    if (!RunChild("floor", file, &floor) || !RunChild("start", file, &start)) {
      state.SkipWithError("a measured process failed");
      return;
    }
    state.SetIterationTime(start.seconds);
    floorSum += floor.seconds;
    ratioSum += start.seconds / floor.seconds;
    peak = std::max(peak, start.peakKiB);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["floor_ms"] = floorSum / n * 1000.0;
  state.counters["x_floor"] = ratioSum / n;
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(BM_Start)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

#ifdef VORBEL_PROGRAM
// The real program: started on the file (the only one in its documents
// folder) until its notify window answers for it, which it does only once
// the file is loaded.
bool RunVorbel(const fs::path& file, Measured* result) {
  const fs::path root = BenchFolder() / "vorbel";
  fs::remove_all(root);
  fs::create_directories(root / "home");
  fs::create_directories(root / "documents");
  const fs::path data = root / "documents" / "Tasks.vbd";
  fs::copy_file(file, data);
  setenv("VORBEL_HOME", (root / "home").c_str(), 1);
  setenv("VORBEL_DOCUMENTS", (root / "documents").c_str(), 1);
  setenv("VORBEL_SCREEN", "offscreen", 1);

  std::vector<BYTE> block(GETPLACES_MESSAGE_DATA_SIZE, 0);
  const std::u16string dataPath = platform::PlatformPath(data);
  const std::u16string answerPath = platform::PlatformPath(root / "places.txt");
  std::memcpy(block.data() + NOTIFY_FILE_OFFSET, dataPath.c_str(), (dataPath.size() + 1) * 2);
  std::memcpy(block.data() + GETPLACES_ANSWER_OFFSET, answerPath.c_str(), (answerPath.size() + 1) * 2);
  COPYDATASTRUCT request{LP_GETPLACES_MESSAGE_DATA, static_cast<DWORD>(block.size()), block.data()};

  std::string program = VORBEL_PROGRAM;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = 0;
  const auto start = Clock::now();
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  bool loaded = false;
  while (!loaded && Seconds(start) < 120.0) {
    HWND notify = FindWindow(u"VBQ_Notify_Class", nullptr);
    DWORD_PTR answer = 0;
    if (notify != nullptr &&
        SendMessageTimeout(notify, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&request), SMTO_NORMAL, 120000, &answer) &&
        answer == 1) {
      loaded = true;
      break;
    }
    if (waitpid(pid, nullptr, WNOHANG) == pid) break;
    usleep(1000);
  }
  result->seconds = Seconds(start);
  result->peakKiB = PeakKiB(pid);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  unsetenv("VORBEL_SCREEN");
  return loaded;
}

void BM_VorbelUntilLoaded(benchmark::State& state) {
  const fs::path file = FileWithTasks(static_cast<int>(state.range(0)));
  double floorSum = 0.0, ratioSum = 0.0;
  long peak = 0;
  for (auto _ : state) {
    Measured floor, program;
    if (!RunChild("floor", file, &floor) || !RunVorbel(file, &program)) {
      state.SkipWithError("the program did not load its file");
      return;
    }
    state.SetIterationTime(program.seconds);
    floorSum += floor.seconds;
    ratioSum += program.seconds / floor.seconds;
    peak = std::max(peak, program.peakKiB);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["floor_ms"] = floorSum / n * 1000.0;
  state.counters["x_floor"] = ratioSum / n;
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(BM_VorbelUntilLoaded)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--start-child=floor") == 0) return RunFloor(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--start-child=start") == 0) return RunStart(argv[2]);
  // The platform's own state of this run stays in the run's folder.
  setenv("VORBEL_HOME", (BenchFolder() / "home").c_str(), 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(BenchFolder(), ignored);
  return 0;
}
