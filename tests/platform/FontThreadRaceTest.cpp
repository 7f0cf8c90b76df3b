// Race checking beside Pango's fontconfig threads, under ThreadSanitizer
// (make tsan). What those threads do is left out of the checks, as their frame
// in platform/gui/gdi/Fonts.cpp says; everything our own threads do is still
// checked, also on memory such a thread wrote first (ThreadSanitizer checks a
// cell no further once it has met a race there, so a race of a font thread
// that was only left out of the report would hide every later one on that
// cell). Each case runs a peer, this program again, and reads its report.
// Other builds have no report to read. In every build one case holds the
// table of font threads to the thread names in the host's Pango.
#include "platform/gui/gdi/FontThreads.h"
#include "tests/platform/GdiTestSupport.h"
#include "tests/support/Sanitizer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeer.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// A namespace of its own: the suite's files are compiled in batches.
namespace vorbel::test::font_race {
namespace {

constexpr std::string_view kThreadSanitizer = "ThreadSanitizer";
// ThreadSanitizer's exit code for a program that reported a race.
constexpr int kReportedExitCode = 66;
constexpr char kCellVariable[] = "VORBEL_FONT_RACE_CELL";
constexpr char kCleanVariable[] = "VORBEL_FONT_RACE_CLEAN";

bool UnderThreadSanitizer() { return kSanitizer.name == kThreadSanitizer; }

// ---- the peers ----

// Each drawer draws its text on a canvas of its own, then copies the picture
// onto the screen it shares with the other, without the lock: the race.
constexpr int kWidth = 24;
constexpr int kHeight = 16;
constexpr int kPixels = kWidth * kHeight;
COLORREF g_screen[kPixels];

// The steps of a peer, in their order. Relaxed on purpose: ThreadSanitizer
// sees no order in them, as it sees none in glib's locks, by which Pango hands
// what its font threads made to the drawing threads.
std::atomic<int> g_step{0};
void EndStep(int step) { g_step.store(step, std::memory_order_relaxed); }
void WaitForStep(int step) {
  while (g_step.load(std::memory_order_relaxed) < step) std::this_thread::yield();
}

// The picture of `text`, read under the drawing lock. Nothing after it takes
// a lock: a lock the other drawer took next would order the two copies.
std::vector<COLORREF> Picture(const char16_t* text) {
  MemoryCanvas canvas(kWidth, kHeight);
  RECT all{0, 0, kWidth, kHeight};
  DrawText(canvas.dc(), text, -1, &all, DT_SINGLELINE | DT_NOPREFIX);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) pixels.push_back(canvas.At(x, y));
  }
  return pixels;
}

[[gnu::noinline]] void CopyOnto(COLORREF* screen, const std::vector<COLORREF>& picture) {
  for (int i = 0; i < kPixels; ++i) screen[i] = picture[i];
}

[[gnu::noinline]] void FirstDrawer(COLORREF* screen) {
  const std::vector<COLORREF> picture = Picture(u"ab");
  WaitForStep(1);
  CopyOnto(screen, picture);
  EndStep(2);
}

[[gnu::noinline]] void SecondDrawer(COLORREF* screen) {
  const std::vector<COLORREF> picture = Picture(u"cd");
  WaitForStep(2);
  CopyOnto(screen, picture);
}

// Started as Pango starts its matcher, so it runs in that thread's frame: it
// clears the screen before either drawer copies onto it, as fontconfig's
// threads write the memory that drawing threads use afterwards.
void* ClearAsAFontThread(void* screen) {
  std::fill_n(static_cast<COLORREF*>(screen), kPixels, COLORREF{0});
  EndStep(1);
  return nullptr;
}

TEST(FontThreadRacePeer, TwoDrawersShareAScreenAFontThreadClearedFirst) {
  const char* cell = std::getenv(kCellVariable);
  if (cell == nullptr) GTEST_SKIP() << "the peer of a font thread race test";
  std::unique_ptr<COLORREF[]> heap(new COLORREF[kPixels]);
  COLORREF* screen = std::string_view(cell) == "heap" ? heap.get() : g_screen;

  // The program's g_thread_new, through which Pango starts its threads.
  using ThreadNew = void* (*)(const char*, void* (*)(void*), void*);
  using ThreadJoin = void* (*)(void*);
  const auto threadNew = reinterpret_cast<ThreadNew>(dlsym(RTLD_DEFAULT, "g_thread_new"));
  const auto threadJoin = reinterpret_cast<ThreadJoin>(dlsym(RTLD_DEFAULT, "g_thread_join"));
  ASSERT_NE(threadNew, nullptr);
  ASSERT_NE(threadJoin, nullptr);

  std::thread first(FirstDrawer, screen);
  std::thread second(SecondDrawer, screen);
  void* fontThread = threadNew("[pango] FcFontSetMatch", ClearAsAFontThread, screen);
  ASSERT_NE(fontThread, nullptr);
  first.join();
  second.join();
  threadJoin(fontThread);
}

// Text in several faces and sizes drawn on several threads at once, as the
// program's threads draw; each face a thread asks for first is matched on
// Pango's threads.
TEST(FontThreadRacePeer, TextDrawnOnSeveralThreads) {
  if (std::getenv(kCleanVariable) == nullptr) GTEST_SKIP() << "the peer of a font thread race test";
  const char16_t* const faces[] = {u"DejaVu Sans", u"DejaVu Serif", u"Nimbus Mono PS", u"No Such Face"};
  std::vector<std::thread> drawers;
  for (int i = 0; i < 4; ++i) {
    drawers.emplace_back([&faces, i] {
      for (int size = 10; size <= 16; size += 3) {
        MemoryCanvas canvas(80, 24);
        LOGFONT lf{};
        lf.lfHeight = -size;
        std::copy_n(faces[i], std::char_traits<char16_t>::length(faces[i]), lf.lfFaceName);
        HFONT font = CreateFontIndirect(&lf);
        HGDIOBJ old = SelectObject(canvas.dc(), font);
        RECT all{0, 0, 80, 24};
        DrawText(canvas.dc(), u"Quick brown", -1, &all, DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(canvas.dc(), old);
        DeleteObject(font);
      }
    });
  }
  for (std::thread& drawer : drawers) drawer.join();
  // Each font thread of the table started, left out of the checks, and no
  // other Pango thread, which would run checked.
  const std::vector<std::string> table = platform::gdi::PangoFontThreadNames();
  const std::vector<std::string> started = platform::gdi::PangoThreadsStarted();
  EXPECT_EQ(std::set<std::string>(started.begin(), started.end()), std::set<std::string>(table.begin(), table.end()));
}

// ---- the tests ----

struct PeerRun {
  int exitCode;
  std::string said;     // its standard error
  std::string printed;  // its standard output (the test's failures)
};

// The peer's report goes to its standard error even where the caller's
// TSAN_OPTIONS send reports to files (later options win). glib's slice
// allocator hands its blocks from thread to thread under its own futex locks,
// which ThreadSanitizer does not see; the peer's slices are plain allocations.
PeerRun RunPeer(const std::string& test, const std::string& variable) {
  const char* options = std::getenv("TSAN_OPTIONS");
  ProcessSpec spec;
  spec.argv = {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=FontThreadRacePeer." + test};
  spec.env = {variable, "TSAN_OPTIONS=" + std::string(options ? options : "") + ":log_path=stderr",
              "G_SLICE=always-malloc"};
  spec.stderrFile = TempDir() / "peer-stderr.txt";
  spec.stdoutFile = TempDir() / "peer-stdout.txt";
  const pid_t peer = StartProcess(spec);
  EXPECT_GT(peer, 0);
  PeerRun run{WaitProcess(peer), "", ""};
  std::ifstream said(spec.stderrFile);
  run.said.assign(std::istreambuf_iterator<char>(said), std::istreambuf_iterator<char>());
  std::ifstream printed(spec.stdoutFile);
  run.printed.assign(std::istreambuf_iterator<char>(printed), std::istreambuf_iterator<char>());
  return run;
}

// The reports in what a program wrote, each from its WARNING line to the
// line of '=' that closes it.
std::vector<std::string> ReportsIn(const std::string& said) {
  std::vector<std::string> reports;
  for (size_t at = said.find("WARNING: ThreadSanitizer:"); at != std::string::npos;
       at = said.find("WARNING: ThreadSanitizer:", at + 1)) {
    const size_t end = said.find("==================", at);
    reports.push_back(said.substr(at, end == std::string::npos ? std::string::npos : end - at));
  }
  return reports;
}

bool Has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

struct SharedCell {
  const char* kind;
  const char* location;  // how the report names it
};
void PrintTo(const SharedCell& cell, std::ostream* out) { *out << cell.kind; }

class FontThreadRaceTest : public testing::TestWithParam<SharedCell> {};

TEST_P(FontThreadRaceTest, TwoDrawersRacingOnWhatAFontThreadWroteFirstAreReported) {
  if (!UnderThreadSanitizer()) GTEST_SKIP() << "reads ThreadSanitizer's reports";
  const PeerRun run =
      RunPeer("TwoDrawersShareAScreenAFontThreadClearedFirst", std::string(kCellVariable) + "=" + GetParam().kind);
  EXPECT_EQ(run.exitCode, kReportedExitCode) << run.said;
  const std::vector<std::string> reports = ReportsIn(run.said);
  ASSERT_EQ(reports.size(), 1u) << run.said;
  const std::string& report = reports.front();
  EXPECT_TRUE(Has(report, "data race")) << report;
  EXPECT_TRUE(Has(report, "SecondDrawer")) << report;
  EXPECT_TRUE(Has(report, "FirstDrawer")) << report;
  EXPECT_TRUE(Has(report, GetParam().location)) << report;
  EXPECT_FALSE(Has(report, "PangoFontconfigThread")) << report;
}

INSTANTIATE_TEST_SUITE_P(Cells, FontThreadRaceTest,
                         testing::Values(SharedCell{"global", "Location is global"},
                                         SharedCell{"heap", "Location is heap block"}),
                         [](const testing::TestParamInfo<SharedCell>& info) { return std::string(info.param.kind); });

// Pango's font threads hand what they made over by locks that ThreadSanitizer
// does not see; left out of the checks, they leave no report behind, with no
// suppression to read. Each of them started in the peer, and no other Pango
// thread.
TEST(FontThreadCheckTest, TextDrawnOnSeveralThreadsLeavesNoReport) {
  if (!UnderThreadSanitizer()) GTEST_SKIP() << "reads ThreadSanitizer's reports";
  const PeerRun run = RunPeer("TextDrawnOnSeveralThreads", std::string(kCleanVariable) + "=1");
  EXPECT_EQ(run.exitCode, 0) << run.printed << run.said;
  EXPECT_FALSE(Has(run.said, kThreadSanitizer)) << run.said;
  EXPECT_FALSE(Has(run.said, "Pango thread")) << run.said;
}

// The names of the threads the Pango of this process can start: the
// "[pango] ..." texts of its fontconfig font map's library, which are the
// names it gives its threads.
std::set<std::string> ThreadNamesInPango(std::string* library) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const size_t path = line.find('/');
    if (path != std::string::npos && Has(line, "/libpangoft2-1.0.so")) {
      *library = line.substr(path);
      break;
    }
  }
  std::ifstream in(*library, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<std::string> names;
  for (size_t at = bytes.find("[pango] "); at != std::string::npos; at = bytes.find("[pango] ", at + 1))
    names.insert(bytes.substr(at, bytes.find('\0', at) - at));
  return names;
}

// Every thread the host's Pango can start is named in the table of font
// threads that the ThreadSanitizer build leaves out, and the table names no
// other.
TEST(FontThreadCheckTest, TheTableNamesEveryThreadPangoCanStart) {
  MemoryCanvas canvas(kWidth, kHeight);
  RECT all{0, 0, kWidth, kHeight};
  DrawText(canvas.dc(), u"ab", -1, &all, DT_SINGLELINE | DT_NOPREFIX);
  std::string library;
  const std::set<std::string> inPango = ThreadNamesInPango(&library);
  ASSERT_FALSE(library.empty()) << "no fontconfig font map of Pango's loaded";
  ASSERT_FALSE(inPango.empty()) << library << " names no thread";
  const std::vector<std::string> table = platform::gdi::PangoFontThreadNames();
  EXPECT_EQ(std::set<std::string>(table.begin(), table.end()), inPango) << library;
}

}  // namespace
}  // namespace vorbel::test::font_race
