// Filling the outline page: the whole tree of a generated file (bench/
// TreeGenerator.h, with texts) is rebuilt by CDlgPageOutline::RebindOutline
// on the offscreen screen (480 x 640), at 10,000 and 100,000 tasks:
//   BM_FillAllTasks   the hierarchy, every level sorted by the file's order
//   BM_FillDueDates   the due-date view: headers, date classes, sorting
// Counter: tasks/s, so that growth beyond linear shows as a falling rate.
//
// The same program writes such a file for a person to try the program with:
//   OutlineFill_bench --write-file=/path/to/Tasks.vbd --tasks=10000
#include "TreeGenerator.h"

#include "app/AppContext.h"
#include "model/TodoTree.h"
#include "platform/base/Clock.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/system/Path.h"
#include "storage/ScreenMetrics.h"
#include "ui/pages/DlgPageOutline.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr DATE kNow = 45427.4375;  // Wednesday 15 May 2024, 10:30
constexpr int kPlaceCount = 20;

class CScreen : public IScreenMetrics {
 public:
  int GetScreenWidth() override { return 480; }
  int GetScreenHeight() override { return 640; }
};

void Fill(benchmark::State& state, int view) {
  std::string home = (std::filesystem::temp_directory_path() / "vorbel-bench-XXXXXX").string();
  if (!::mkdtemp(home.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  ::setenv("VORBEL_HOME", home.c_str(), 1);
  ::setenv("VORBEL_SCREEN_SIZE", "480x640", 1);
  CScreen screen;
  SetScreenMetrics(&screen);
  platform::gdi::OffscreenScreen::Start();
  platform::ScopedTestClock clock(kNow);
  {
    const int count = static_cast<int>(state.range(0));
    CAppContext context;
    auto* tree = new CTodoTree();
    bench::GeneratedTree generated = bench::GenerateTasks(count, 7, kNow, kPlaceCount);
    bench::GiveTexts(generated, 7, kNow);
    for (CTodoItem* top : generated.topLevel) tree->Add(top);
    context.SetTodoTree(std::unique_ptr<CTodoTree>(tree));
    CWnd host;
    host.CreateEx(0, AfxRegisterWndClass(0), u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 480, 588, nullptr, nullptr);
    {
      CDlgPageOutline page(&host, context);
      page.Create(&host);
      page.MoveWindow(0, 0, 480, 588);
      page.ShowWindow(SW_SHOW);
      page.SetOutlineViewType(view);
      for (auto _ : state) page.RebindOutline();
      state.counters["tasks/s"] =
          benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                             benchmark::Counter::kIsRate);
      page.DestroyWindow();
    }
    host.DestroyWindow();
  }
  SetScreenMetrics(nullptr);
  std::filesystem::remove_all(home);
}

void BM_FillAllTasks(benchmark::State& state) { Fill(state, OUTLINE_VIEW_ALL); }
void BM_FillDueDates(benchmark::State& state) { Fill(state, OUTLINE_VIEW_DUE_DATE); }

BENCHMARK(BM_FillAllTasks)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillDueDates)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The value of "--name=value" in argv, or null.
const char* Option(int argc, char** argv, const char* name) {
  const size_t length = std::strlen(name);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=') return argv[i] + length + 1;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* file = Option(argc, argv, "--write-file")) {
    const char* tasks = Option(argc, argv, "--tasks");
    const int count = tasks != nullptr ? std::atoi(tasks) : 10000;
    if (count < 1 || std::filesystem::exists(file)) {
      std::fprintf(stderr, "usage: %s --write-file=NEW_FILE.vbd [--tasks=N] (N >= 1; the file must not exist)\n",
                   argv[0]);
      return 2;
    }
    bench::WriteTaskFile(platform::PlatformPath(std::filesystem::absolute(file)), count, 7, kNow, kPlaceCount);
    return std::filesystem::exists(file) ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
