// XML export and import of outlines of 10,000 and 100,000 tasks (the view's
// "Export XML..." and "Import data..." commands without their dialogs).
//
// Each size gets one data file (for the notes the export reads and the
// stamp the import takes) and one generated outline: nested projects with
// dates, recurrences, context links, every tenth task with a note and every
// twentieth with a reminder, 20 contexts with open hours.
#include "bench/TreeGenerator.h"
#include "inetsync/ImporterVorbel.h"
#include "model/FlagItems.h"
#include "model/NoteItem.h"
#include "model/TodoTree.h"
#include "platform/system/Path.h"
#include "storage/SQLiteDataProvider.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// Holds one generated outline in memory together with the data file its notes live in, and the XML
// file that Export writes and the import benchmark reads.
class Outline {
 public:
  explicit Outline(int count) {
    // Process id and task count are both in the name, because outlines of two sizes exist side by
    // side in one run.
    dir_ = fs::temp_directory_path() / ("vorbel_xml_bench_" + std::to_string(getpid()) + "_" + std::to_string(count));
    fs::create_directories(dir_);
    setenv("VORBEL_HOME", dir_.c_str(), 1);
    const std::u16string data = platform::PlatformPath(dir_ / "Bench.vbd");
    store_.CreateDatabase(data.c_str(), nullptr, nullptr);
    store_.Open(data.c_str(), nullptr, nullptr, 0, TRUE);
    file_ = platform::PlatformPath(dir_ / "outline.xml");

    bench::GeneratePlaces(&places_, 20);
    bench::GeneratedTree generated = bench::GenerateTasks(count, 7, 40600.0, 20);
    for (CTodoItem* task : generated.topLevel) tree_.Add(task);
    // The notes are saved in one transaction: 1,000 of them for 10,000 tasks.
    store_.BeginTransaction();
    for (size_t i = 0; i < generated.all.size(); ++i) {
      CTodoItem* task = generated.all[i];
      if (i % 10 == 0) {
        CNoteItem note;
        note.SetNote(u"A note of a few words,\r\nover two lines.");
        bench::Written(store_.SaveNote(&note));
        // The task keeps only the note's number, which is read after the save; the note object
        // itself ends with this block, and its text stays in the store.
        task->SetNoteID(note.GetID());
      }
      if (i % 20 == 0) {
        auto reminder = std::make_unique<CReminderItem>();
        reminder->SetReminderDateTime(40700.5);
        reminder->SetNextAlertDateTime(40700.5);
        task->SetReminder(std::move(reminder));
      }
    }
    bench::Written(store_.CommitTransaction());
  }
  ~Outline() {
    store_.Close();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  HRESULT Export() {
    CImporterVorbel exporter;
    return exporter.ExportToFile(file_.c_str(), &store_, &tree_, nullptr, &places_, &flags_);
  }
  CSQLiteDataProvider* Store() { return &store_; }
  const std::u16string& File() const { return file_; }
  // Needs an earlier Export, since fs::file_size throws when the file does not exist.
  std::uintmax_t FileSize() const { return fs::file_size(dir_ / "outline.xml"); }

 private:
  fs::path dir_;
  std::u16string file_;
  CSQLiteDataProvider store_;
  CTodoTree tree_;
  CPlaceItems places_;
  CFlagItems flags_;
};

Outline& OutlineOf(int count) {
  // Export and import of the same size share one outline, built on first use and kept until exit.
  static std::map<int, std::unique_ptr<Outline>> outlines;
  auto& outline = outlines[count];
  if (!outline) outline = std::make_unique<Outline>(count);
  return *outline;
}

void BM_ExportXml(benchmark::State& state) {
  // Fetched before the loop, so that building the outline is not measured.
  Outline& outline = OutlineOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (FAILED(outline.Export())) state.SkipWithError("export failed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["file_MB"] = static_cast<double>(outline.FileSize()) / (1024.0 * 1024.0);
}

void BM_ImportXml(benchmark::State& state) {
  Outline& outline = OutlineOf(static_cast<int>(state.range(0)));
  // The import writes its own input first, so it also works when the export benchmark was filtered
  // out of the run.
  if (FAILED(outline.Export())) state.SkipWithError("export failed");
  for (auto _ : state) {
    // Tree and lists are new in each iteration, so every import starts from empty targets.
    auto tree = std::make_unique<CTodoTree>();
    CNoteItemList notes;
    CPlaceItems places;
    CFlagItems flags;
    CImporterVorbel importer;
    if (FAILED(importer.ImportFromFile(outline.File().c_str(), tree.get(), &notes, &places, outline.Store(), &flags))) {
      state.SkipWithError("import failed");
    }
    state.PauseTiming();
    // Freed by hand while the clock is stopped; left to the end of the scope, the tree's
    // destruction would be timed.
    tree.reset();
    // The list holds plain pointers, and this loop is what frees the imported notes.
    for (CNoteItem* note : notes) delete note;
    state.ResumeTiming();
  }
  // Counts tasks, not files: three iterations over 10,000 tasks make 30,000 items.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The argument is the task count, which both functions read as range(0) and which selects the
// outline.
BENCHMARK(BM_ExportXml)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportXml)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
