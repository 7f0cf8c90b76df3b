// Applying a change set to a SQLite data file of 100,000 to-do items: a
// dataset of 10,000 changed tasks (captions and due dates edited, each with
// its note, every second one with a reminder and a context link), exported
// from a copy of the file with the difference extractor, is applied with the
// database updater to a fresh copy of the original in every iteration.
#include "exchange/DBUpdater.h"
#include "exchange/DiffExtractor.h"
#include "exchange/SyncDataProvider.h"
#include "platform/base/Printf.h"
#include "platform/system/Path.h"
#include "storage/SQLiteDataProvider.h"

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
// The note, reminder and link selections in Generate rest on the same multiples: i % 10 picks
// tasks with a note, % 20 those with a reminder and a link. With 10 here, each edited task has a
// note and every second one the rest; another value breaks that match.
constexpr int kEvery = 10;  // every tenth task is changed: 10,000
// Generated contexts and tasks carry this version, and NEXTVER is seeded one above it, at 11. The
// export is asked for changes from 10, so an edit has to be stamped higher to count as one.
constexpr LONGLONG kBaseVer = 10;

// The store's own SQL, run on an open file.
void Run(CSQLiteDataProvider& store, const std::string& sql) {
  // A failing statement is only printed and the run goes on, so a message here means that the
  // figures come from incomplete data.
  if (store.ExecuteNonQuery(sql.c_str()) != SQLITE_OK) std::fprintf(stderr, "failed: %s\n", sql.c_str());
}

// The original file, the dataset, and a work copy per iteration; removed at exit.
class UpdaterBench {
 public:
  UpdaterBench() {
    dir_ = fs::temp_directory_path() / ("vorbel_updater_bench_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    setenv("VORBEL_HOME", dir_.c_str(), 1);
    // Generate closes its store before it returns, so the copy on the next line is taken from a
    // finished file. The edits go to that copy alone: the original keeps the old captions and
    // versions, and the dataset is still news to every work file.
    Generate(dir_ / "Original.vbd");
    fs::copy_file(dir_ / "Original.vbd", dir_ / "Edited.vbd");
    ExportChanges(dir_ / "Edited.vbd", dir_ / "changes.csv");
  }
  ~UpdaterBench() {
    std::error_code ignored;
    // The overload with an error code is used so that a failed removal does not throw out of the
    // destructor.
    fs::remove_all(dir_, ignored);
  }

  fs::path Original() const { return dir_ / "Original.vbd"; }
  fs::path Work() const { return dir_ / "Work.vbd"; }
  std::u16string Dataset() const { return platform::PlatformPath(dir_ / "changes.csv"); }

 private:
  static void Generate(const fs::path& file) {
    std::u16string path = platform::PlatformPath(file);
    CSQLiteDataProvider store;
    store.CreateDatabase(path.c_str(), nullptr, nullptr);
    store.Open(path.c_str(), nullptr, nullptr, 0, TRUE);
    // One transaction spans all the bulk inserts; otherwise SQLite would commit each statement on
    // its own.
    Run(store, "begin");
    // UIDs "{kkkkkkkk-0000-4000-8000-nnnnnnnnnnnn}" by kind and number.
    const std::string uid = "printf('{%08X-0000-4000-8000-%012X}', ";
    // The uid fragment is an unfinished printf call: each user appends the kind, the number and
    // the closing bracket. Here "2, i)" completes it, and the number is written in hexadecimal, so
    // context 20 gets {00000002-0000-4000-8000-000000000014}. Tasks use kind 1, which keeps their
    // UIDs apart from those of contexts with the same number.
    Run(store, "with recursive n(i) as (select 1 union all select i + 1 from n where i < 20) "
               "insert into Places (PlaceID, Caption, NoteID, HideFromTodo, HideFromItemProps, UID, Ver) "
               "select i, 'Context ' || i, -1, 0, 0, " + uid + "2, i), " + std::to_string(kBaseVer) + " from n");
    // Integer division numbers the notes 1 to 10,000 without gaps. The task insert below uses the
    // same i / 10 under the same condition, so task 250 refers to note 25.
    Run(store, "with recursive n(i) as (select 1 union all select i + 1 from n where i < " + std::to_string(kTasks) +
                   ") insert into Notes (NoteID, Note) select i / 10, 'Call the client about the offer, then update "
                   "the plan.' || char(13) || char(10) || 'Second line.' from n where i % 10 = 0");
    // Ten projects of ten sub-projects each; the tasks spread below them.
    Run(store, "with recursive n(i) as (select 1 union all select i + 1 from n where i < " + std::to_string(kTasks) +
                   ") insert into TodoItems (TodoItemID, ParentItemID, ItemIndex, Caption, IsComplete, Importance, "
                   "Urgency, HideInToDo, HideInToDoThisTask, GoalFor, ScheduleType, CompletionDateTime, DueDateTime, "
                   "EstimateMin, EstimateMax, Effort, IsProject, ProjectStatus, NoteID, CreatedDate, LastModified, "
                   "IsExpanded, RecUncomplIfCompl, RecDNCCCopy, RecRecurWSC, UID, Ver, DependOper, FlagID, Starred) "
                   "select i, case when i <= 10 then null when i <= 110 then (i - 11) / 10 + 1 else (i - 111) % 100 "
                   "+ 11 end, i % 50, 'Task number ' || i, 0, 100 + i % 3, 100, 0, 0, 0, case when i % 4 = 0 then 1 "
                   "else 0 end, null, case when i % 4 = 0 then 40700.75 else null end, 0.0, 0.0, 50, "
                   "case when i <= 110 then 1 else 0 end, 0, case when i % 10 = 0 then i / 10 else null end, "
                   "40527.5, 40600.25, 1, 0, 0, 0, " + uid + "1, i), " + std::to_string(kBaseVer) +
                   ", 0, null, 0 from n");
    // Multiples of 20 are also multiples of 4, so each of these 5,000 tasks already has the due
    // value 40700.75, and its reminder at 40700.5 falls before it.
    Run(store, "insert into Reminders (TodoItemID, Reminder, NextAlert, AutoAlert, AutoAlertDelta, "
               "LimitAutoAlertCount, MaxAutoAlertCount, AutoAlertIndex, ReminderState, AlertAction, Email, AppPath, "
               "AudioFile, PPCAudioFile) select TodoItemID, 40700.5, 40700.5, 0, 0.0, 0, 0, 0, 1, 131073, '', '', "
               "'', '' from TodoItems where TodoItemID % 20 = 0");
    // The filter leaves only multiples of 20, for which the expression gives 0 + 1: all 5,000
    // links go to context 1.
    Run(store, "insert into TodoItemPlaces (TodoItemID, PlaceID) select TodoItemID, TodoItemID % 20 + 1 from "
               "TodoItems where TodoItemID % 20 = 0");
    Run(store, "commit");
    std::string next;
    // Written as 11, so that versions handed out later lie above those of the generated rows.
    // "Insert or replace" also covers a row that is already there.
    platform::FormatAppend(next, "insert or replace into VorbelSys (PropName, PropValue) values ('NEXTVER', '%I64i')",
                           kBaseVer + 1);
    Run(store, next);
    store.Close();
  }

  // Edits every tenth task of the copy and exports what changed.
  static void ExportChanges(const fs::path& file, const fs::path& dataset) {
    std::u16string path = platform::PlatformPath(file);
    CSQLiteDataProvider store;
    store.Open(path.c_str(), nullptr, nullptr, 0, TRUE);
    LONGLONG version = 0;
    // The version comes from the file's own counter, not from a constant, so the edited rows are
    // stamped the way the store numbers its changes.
    store.GetNextVersion(&version);
    std::string edit;
    // The doubled percent sign comes out of the formatter as SQL's modulo operator. Only task rows
    // are updated; their notes, reminders and links keep their values.
    platform::FormatAppend(edit,
                           "update TodoItems set Caption = Caption || ' (edited)', ScheduleType = 1, DueDateTime = "
                           "40800.5, Ver = %I64i where TodoItemID %% %i = 0",
                           version, kEvery);
    Run(store, edit);
    std::unique_ptr<CSyncDataProvider> member(CSyncDataProvider::CreateFromDataProvider(&store, FALSE));
    std::u16string output = platform::PlatformPath(dataset);
    CDiffExtractor extractor(member.get(), output.c_str(), nullptr);
    LONGLONG maxVersion = 0;
    extractor.GetModified(kBaseVer, &maxVersion, nullptr, TRUE, 0);
    member.reset();
    store.Close();
  }

  fs::path dir_;
};

UpdaterBench& Bench() {
  // Built on the first call and kept until exit, so the costly generation and export happen once,
  // however often the library calls the benchmark function.
  static UpdaterBench bench;
  return bench;
}

void BM_Apply10000ChangedTasksTo100000(benchmark::State& state) {
  UpdaterBench& bench = Bench();
  LONG saved = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Applying the dataset changes the file, so each iteration needs an unmodified copy; a second
    // pass over the same file would meet changes already applied. The previous iteration's work
    // file is still there, hence the overwrite.
    fs::copy_file(bench.Original(), bench.Work(), fs::copy_options::overwrite_existing);
    std::u16string path = platform::PlatformPath(bench.Work());
    CSQLiteDataProvider store;
    store.Open(path.c_str(), nullptr, nullptr, 0, TRUE);
    std::unique_ptr<CSyncDataProvider> member(CSyncDataProvider::CreateFromDataProvider(&store, FALSE));
    std::u16string dataset = bench.Dataset();
    state.ResumeTiming();

    CDBUpdater updater(member.get(), dataset.c_str(), 0, 0, 0, TRUE, nullptr);
    // The counters are passed by position, and kTodoItemsSaved indexes the same array below. The
    // argument order must therefore stay in step with the updater's counter numbering, and the
    // array must hold at least 13.
    LONG c[CDBUpdater::kCounterCount] = {};
    if (!updater.ApplyModifications(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8], &c[9], 0, nullptr,
                                    &c[10], &c[11], &c[12])) {
      state.SkipWithError("apply failed");
    }
    saved = c[CDBUpdater::kTodoItemsSaved];

    state.PauseTiming();
    // The provider was made over the store, so it is released before the store closes.
    member.reset();
    store.Close();
    // The updater and the closed store are destroyed at the end of the loop body, after this line,
    // so their destructors still count towards the measured time.
    state.ResumeTiming();
  }
  state.counters["tasks"] = saved;
}
BENCHMARK(BM_Apply10000ChangedTasksTo100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
