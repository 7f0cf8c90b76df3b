// Exporting change sets from a SQLite data file of 100,000 to-do items: the
// whole file (stamp 0, the "Export to CSV..." command) and the changes of
// 1,000 items (an internet sync upload), then reading the whole dataset back
// section by section.
//
// The file is generated once per run: a tree of tasks with typical fields,
// every tenth with a note, every twentieth with a reminder and a context
// link, a few flags and contexts.
#include "exchange/CsvDataset.h"
#include "exchange/DiffExtractor.h"
#include "exchange/SyncDataProvider.h"
#include "platform/base/Printf.h"
#include "platform/base/Utf.h"
#include "platform/system/File.h"
#include "platform/system/Path.h"
#include "storage/SQLiteDataProvider.h"
#include "storage/SQLiteStatement.h"
#include "storage/TextFile.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kTasks = 100000;
constexpr int kChanged = 1000;
// Rows are written with kBaseVer; the changed tasks then get stamps above kChangedVer, so an
// export from that stamp can tell them from the rest.
constexpr LONGLONG kBaseVer = 10;
constexpr LONGLONG kChangedVer = 1000000;

// The kind keeps ids of different tables apart: 1 for tasks, 2 for contexts, 3 for flags. Uid(2,
// 17) gives {00000002-0000-4000-8000-000000000011}: 38 characters and the final zero, which fit
// the 40 of the buffer.
std::string Uid(int kind, int id) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-0000-4000-8000-%012X}", kind, id);
  return text;
}

// One data file for the whole run, removed at exit.
class BenchFile {
 public:
  // The process id in the folder's name keeps two runs at the same time apart. VORBEL_HOME points
  // to the same folder, so what is kept there goes with it at exit.
  BenchFile() {
    dir_ = fs::temp_directory_path() / ("vorbel_exchange_bench_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    setenv("VORBEL_HOME", dir_.c_str(), 1);
    data_ = platform::PlatformPath(dir_ / "Bench.vbd");
    output_ = platform::PlatformPath(dir_ / "out.csv");
    Generate();
  }
  // member_ was made from the address of store_, so it goes first; the store is closed before its
  // file is deleted. The error code keeps remove_all from throwing out of a destructor.
  ~BenchFile() {
    member_.reset();
    store_.Close();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  CSyncDataProvider* Member() { return member_.get(); }
  // Output and OutputHost name the same file: this form is for the program's own classes, the
  // other for std::filesystem.
  const std::u16string& Output() const { return output_; }
  fs::path OutputHost() const { return dir_ / "out.csv"; }

 private:
  // A failure is only printed and the generation goes on, so look at stderr when the record
  // counters come out too low.
  void Exec(const char* sql) {
    if (store_.ExecuteNonQuery(sql) != SQLITE_OK) std::fprintf(stderr, "failed: %s\n", sql);
  }

  void Generate() {
    store_.CreateDatabase(data_.c_str(), nullptr, nullptr);
    store_.Open(data_.c_str(), nullptr, nullptr, 0, TRUE);
    // One transaction spans all the inserts; without it SQLite would commit each of the more than
    // 100,000 rows by itself.
    Exec("begin");
    for (int p = 1; p <= 20; ++p) {
      std::string sql;
      platform::FormatAppend(sql,
                             "insert into Places (PlaceID, Caption, NoteID, HideFromTodo, HideFromItemProps, UID, "
                             "Ver, Latitude, Longitude, Radius) values (%i, 'Context %i', -1, 0, 0, '%s', %I64i, "
                             "-999.0, -999.0, -1)",
                             p, p, Uid(2, p).c_str(), kBaseVer);
      Exec(sql.c_str());
    }
    for (int f = 1; f <= 6; ++f) {
      std::string sql;
      // Index is an SQL keyword, hence the quotes. The icon bytes are random, so two runs do not
      // export identical files.
      platform::FormatAppend(sql,
                             "insert into Flags (FlagID, Caption, HideInSelector, \"Index\", Shortcut, Icon, UID, "
                             "Ver) values (%i, 'Flag %i', 0, %i, 0, randomblob(64), '%s', %I64i)",
                             f, f, f, Uid(3, f).c_str(), kBaseVer);
      Exec(sql.c_str());
    }
    CSQLiteStatement task, note, reminder, link;
    // Prepared once and stepped for each task, which saves parsing the SQL every time. The twelve
    // question marks are bound by position in the loop below: a new one here needs its bind at the
    // same place there.
    store_.PrepareStatement(
        "insert into TodoItems (TodoItemID, ParentItemID, ItemIndex, Caption, IsComplete, Importance, Urgency, "
        "HideInToDo, HideInToDoThisTask, GoalFor, ScheduleType, CompletionDateTime, DueDateTime, LeadTime, "
        "EstimateMin, EstimateMax, RecType, Effort, Satisfaction, IsProject, ProjectStatus, NoteID, CreatedDate, "
        "LastModified, IsExpanded, UID, Ver, DependOper, StartDateTime, FlagID, Starred, StarToggleDateTime) "
        "values (?, ?, ?, ?, ?, 100, 100, 0, 0, 0, ?, ?, ?, 0.0, 0.0, 0.0, -1, 50, 0, 0, 0, ?, 40527.5, 40600.25, "
        "1, ?, ?, 0, 0.0, ?, 0, 0.0)",
        &task);
    store_.PrepareStatement("insert into Notes (NoteID, Note) values (?, ?)", &note);
    store_.PrepareStatement(
        "insert into Reminders (TodoItemID, Reminder, NextAlert, AutoAlert, AutoAlertDelta, LimitAutoAlertCount, "
        "MaxAutoAlertCount, AutoAlertIndex, ReminderState, AlertAction, Email, AppPath, AudioFile, PPCAudioFile) "
        "values (?, 40700.5, 40700.5, 0, 0.0, 0, 0, 0, 1, 1, '', '', '', '')",
        &reminder);
    store_.PrepareStatement("insert into TodoItemPlaces (TodoItemID, PlaceID) values (?, ?)", &link);
    int noteID = 0;
    // A parent's id is lower than its child's, so the parent's row is already there. Task 110 gets
    // (110 - 11) / 10 + 1 = 10, task 111 gets 0 + 11 = 11, task 210 gets 99 + 11 = 110, and task
    // 211 starts again at 11.
    for (int id = 1; id <= kTasks; ++id) {
      // Ten top-level projects of ten sub-projects each; tasks below them.
      int parent = id <= 10 ? 0 : (id <= 110 ? (id - 11) / 10 + 1 : (id - 111) % 100 + 11);
      // Notes are numbered by themselves: task 10 gets note 1, task 20 note 2. The note goes in
      // first, and noteID still holds its number when the task's row is bound.
      bool hasNote = id % 10 == 0;
      if (hasNote) {
        note.BeginBind();
        note.BindInt(++noteID).BindText(u"Call the client about the offer, then update the plan.\r\nSecond line.");
        note.Step();
      }
      std::u16string caption = u"Task number " + std::u16string(platform::Utf8ToUtf16(std::to_string(id)));
      task.BeginBind();
      // The order is that of the question marks. Task 28, for example: parent 2, index 28, not
      // complete and so completion date 0.0, schedule type 1 with the due date 40700.75, note -1
      // for none, and flag 28 % 6 + 1 = 5. The ten top-level tasks store a null parent instead of
      // 0.
      task.BindInt(id)
          .BindIntOrNull(parent, parent == 0)
          .BindInt(id % 50)
          .BindText(caption.c_str())
          .BindInt(id % 3 == 0 ? 1 : 0)
          .BindInt(id % 4 == 0 ? 1 : 0)
          .BindDouble(id % 3 == 0 ? 40650.5 : 0.0)
          .BindDouble(id % 4 == 0 ? 40700.75 : 0.0)
          .BindInt(hasNote ? noteID : -1)
          .BindText(platform::Utf8ToUtf16(Uid(1, id)).c_str())
          .BindInt64(kBaseVer)
          .BindInt(id % 7 == 0 ? id % 6 + 1 : 0);
      task.Step();
      if (id % 20 == 0) {
        reminder.BeginBind();
        reminder.BindInt(id);
        reminder.Step();
        link.BeginBind();
        link.BindInt(id).BindInt(id % 20 + 1);
        link.Step();
      }
    }
    Exec("commit");
    Exec("insert or replace into VorbelSys (PropName, PropValue) values ('CFGVER', '5')");
    // Every 100th task changed later.
    std::string changed;
    // The doubled percent sign becomes SQL's modulo operator. Task 100 gets stamp 1000100 and task
    // 100000 gets 1100000, each different and above kChangedVer.
    platform::FormatAppend(changed, "update TodoItems set Ver = %I64i + TodoItemID where TodoItemID %% 100 = 0",
                           kChangedVer);
    Exec(changed.c_str());
    std::string next;
    // 1100001, one more than the highest stamp given above.
    platform::FormatAppend(next, "insert or replace into VorbelSys (PropName, PropValue) values ('NEXTVER', '%I64i')",
                           kChangedVer + kTasks + 1);
    Exec(next.c_str());
    // The rows and NEXTVER went in as plain SQL after Open, so the counters are initialised only
    // now, before the sync provider is made on the store.
    store_.InitCounters();
    member_.reset(CSyncDataProvider::CreateFromDataProvider(&store_, FALSE));
  }

  fs::path dir_;
  std::u16string data_;
  std::u16string output_;
  CSQLiteDataProvider store_;
  std::unique_ptr<CSyncDataProvider> member_;
};

// Made at the first call, which each benchmark does before its timed loop, so generating the file
// is not measured. The benchmarks share it and only read its data.
BenchFile& File() {
  static BenchFile file;
  return file;
}

// The old output is removed with the clock stopped, so each pass writes a new file. The counters
// describe the last pass, not a sum over the passes.
void Export(benchmark::State& state, LONGLONG stamp, BOOL utf8) {
  BenchFile& file = File();
  LONG total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(file.OutputHost());
    state.ResumeTiming();
    CDiffExtractor extractor(file.Member(), file.Output().c_str(), nullptr);
    LONGLONG maxVersion = 0;
    if (!extractor.GetModified(stamp, &maxVersion, nullptr, utf8, 0)) state.SkipWithError("export failed");
    total = extractor.GetTotalItemCount();
  }
  state.counters["records"] = total;
  state.counters["MB"] = static_cast<double>(fs::file_size(file.OutputHost())) / 1e6;
}

void BM_ExportAllTasks(benchmark::State& state) { Export(state, 0, static_cast<BOOL>(state.range(0))); }
// The argument is the utf8 flag, so both encodings are measured; three fixed passes keep the long
// export from being repeated more often.
BENCHMARK(BM_ExportAllTasks)->Arg(1)->Arg(0)->ArgName("utf8")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportChangesOf1000Tasks(benchmark::State& state) { Export(state, kChangedVer, TRUE); }
BENCHMARK(BM_ExportChangesOf1000Tasks)->Unit(benchmark::kMillisecond);

void BM_ReadWholeDataset(benchmark::State& state) {
  BenchFile& file = File();
  fs::remove(file.OutputHost());
  {
    // The extractor has a block of its own so that it is destroyed before the file is opened for
    // reading.
    CDiffExtractor extractor(file.Member(), file.Output().c_str(), nullptr);
    extractor.GetModified(0, nullptr, nullptr, TRUE, 0);
  }
  LONG rows = 0;
  for (auto _ : state) {
    CTextFile text(file.Output().c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    text.SetUTF8(TRUE);
    rows = 0;
    // Each CCsvDataset takes the next section from the same text, and an empty name ends the file.
    // The UID column is looked up anew per section, and its records are read to the end before the
    // next section is started.
    for (;;) {
      CCsvDataset section(&text);
      if (section.GetName().IsEmpty()) break;
      int uid = section.GetColumnIndex(u"UID");
      while (section.ReadRecord()) {
        // Keeps the compiler from dropping the read whose result nobody uses.
        benchmark::DoNotOptimize(section.GetStringAt(uid));
        ++rows;
      }
    }
  }
  state.counters["rows"] = rows;
}
BENCHMARK(BM_ReadWholeDataset)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
