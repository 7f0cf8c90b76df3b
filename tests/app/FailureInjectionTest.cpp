// Every command of the task model on a store whose next save fails: for each
// save the command makes, a run where exactly that save fails. After every
// failed run the command reports the very failure it met, the tasks in memory
// are exactly those the file holds, and the file is as it was before the
// command: whatever save fails for the commands that undo their writes, and
// when the first save fails for those that apply their changes one by one.
#include "tests/app/TaskCommands.h"

#include <cctype>
#include <filesystem>
#include <functional>

namespace {

using vorbel::test::CFaultyStore;
using vorbel::test::TaskCommandTest;

using vorbel::test::kCutoff;
using vorbel::test::kDue;
using vorbel::test::kLongAgo;

struct Command {
  const char* name;
  // Fills the new file (through the fixture) and may run commands before.
  std::function<void(class FailureInjectionTest&)> build;
  std::function<HRESULT(class FailureInjectionTest&)> run;
  // The build ran commands on the loaded file (and so loaded it itself).
  bool loaded = false;
  // A failure at any save leaves the file as it was (the command undoes
  // what it wrote before); otherwise only a failure at the first does.
  bool wholeOrNothing = false;
};

void PrintTo(const Command& command, std::ostream* out) { *out << command.name; }

class FailureInjectionTest : public TaskCommandTest, public ::testing::WithParamInterface<Command> {
 public:
  // A daily task due kDue, starting a day earlier, with reminder, note,
  // context and star, followed by a sibling.
  CTodoItem* AddRichDailyTask(LPCTSTR caption, CTodoItem* parent = nullptr) {
    CTodoItem* item = AddDailyTask(caption, parent);
    AddReminder(item, DATE(kDue) - 0.1);
    AddNote(item, u"A note");
    AddContext(item, u"Office");
    Star(item);
    return item;
  }
  void MarkComplete(CTodoItem* item) {
    item->SetIsComplete(TRUE);
    item->SetCompletionDateTime(kLongAgo);
    SaveTask(item);
  }
  // A recurring task with two completed subtasks (one dated, one with a
  // reminder) that it re-opens.
  void BuildReopeningTask() {
    CTodoItem* task = AddRichDailyTask(u"Review");
    task->SetRecUncompleteSubtasks(1);
    SaveTask(task);
    CTodoItem* dated = AddTask(u"Dated", task);
    dated->SetDueDateTime(kDue);
    MarkComplete(dated);
    CTodoItem* reminded = AddTask(u"Reminded", task);
    AddReminder(reminded, kDue);
    MarkComplete(reminded);
  }
  void BuildSubtree() {
    AddTask(u"Before");
    CTodoItem* top = AddTask(u"Top");
    AddTask(u"After");
    CTodoItem* a = AddTask(u"A", top);
    CTodoItem* b = AddTask(u"B", top);
    AddTask(u"B1", b);
    AddReminder(a, kDue);
    AddContext(a, u"Home");
    AddNote(b, u"Note of B");
  }
  void BuildPurge() {
    CTodoItem* old = AddTask(u"Old");
    MarkComplete(old);
    AddTask(u"Open child", old);
    MarkComplete(AddTask(u"Done child", old));
    MarkComplete(AddTask(u"Old single"));
    AddTask(u"Kept");
  }
  HRESULT PurgeAll() {
    int count = 0;
    return Purge(kCutoff, FALSE, &count);
  }

 protected:
  // A new empty file in place of the old one, opened through the context.
  void NewFile() {
    Context().ReleaseData(TRUE);
    m_store = nullptr;
    std::filesystem::remove(vorbel::test::TempDir() / "Work.vbd");
    {
      CSQLiteDataProvider creator;
      ASSERT_EQ(creator.CreateDatabase(Path(), nullptr, nullptr), S_OK);
    }
    m_store = new CFaultyStore();
    ASSERT_EQ(m_store->Open(Path(), nullptr, nullptr, 0, TRUE), S_OK);
    Context().SetDataProvider(std::unique_ptr<CDataProvider>(m_store));
    Context().SetTodoTree(std::make_unique<CTodoTree>());
    Context().SetPlaceItems(std::make_unique<CPlaceItems>());
    Context().SetViewIndexes(std::make_unique<CTodoViewIndexItems>());
  }
};

TEST_P(FailureInjectionTest, MemoryAndFileAgreeAfterEveryFailedSave) {
  const Command& command = GetParam();
  for (int k = 0; k < 200; ++k) {
    SCOPED_TRACE(std::string(command.name) + ", save " + std::to_string(k) + " fails");
    NewFile();
    command.build(*this);
    if (!command.loaded) LoadFromFile();
    Store().FailSave(k);
    m_notifier.changes.clear();
    const std::string fileBefore = FileSnapshot();
    const std::string orderBefore = FileViewOrder();
    HRESULT hr = command.run(*this);
    if (!Store().Failed()) {
      EXPECT_EQ(hr, S_OK);
      ExpectMemoryMatchesFile("without a failure");
      EXPECT_GT(k, 0) << "the command saved nothing";
      return;
    }
    EXPECT_EQ(hr, CFaultyStore::kInjected) << "the command reports the failure it met";
    if (k == 0 || command.wholeOrNothing) {
      EXPECT_TRUE(FileSnapshot() == fileBefore) << "the file changed: the command left part of its change behind";
      EXPECT_EQ(FileViewOrder(), orderBefore) << "the starred order in the file changed";
    }
    ExpectMemoryMatchesFile("after the failure");
  }
  ADD_FAILURE() << "the command never ran through";
}

const Command kCommands[] = {
    {"complete a task with a reminder",
     [](FailureInjectionTest& t) { t.AddReminder(t.AddTask(u"Plain"), kDue); },
     [](FailureInjectionTest& t) { return t.SetComplete(t.Find(u"Plain"), TRUE); },
     false, true},
    {"complete a recurring task with a completed copy",
     [](FailureInjectionTest& t) {
       t.AddRichDailyTask(u"Daily");
       t.AddTask(u"Sibling");
     },
     [](FailureInjectionTest& t) { return t.SetComplete(t.Find(u"Daily"), TRUE); },
     false, true},
    {"complete a recurring task that re-opens its subtasks",
     [](FailureInjectionTest& t) { t.BuildReopeningTask(); },
     [](FailureInjectionTest& t) { return t.SetComplete(t.Find(u"Review"), TRUE); },
     false, true},
    {"complete the subtask that makes its parent recur",
     [](FailureInjectionTest& t) {
       CTodoItem* parent = t.AddRichDailyTask(u"Parent");
       parent->SetRecRecurWSC(1);
       parent->SetRecUncompleteSubtasks(1);
       t.SaveTask(parent);
       t.AddTask(u"Child", parent);
     },
     [](FailureInjectionTest& t) { return t.SetComplete(t.Find(u"Child"), TRUE); },
     false, true},
    {"complete a subtask with a reminder, whose parent recurs when any subtask is completed",
     [](FailureInjectionTest& t) {
       CTodoItem* parent = t.AddRichDailyTask(u"Parent");
       parent->SetRecRecurWSC(1);
       t.SaveTask(parent);
       t.AddReminder(t.AddTask(u"Child", parent), kDue);
     },
     [](FailureInjectionTest& t) { return t.SetComplete(t.Find(u"Child"), TRUE); },
     false, true},
    {"complete a recurring task whose completed copy renumbers the siblings after it",
     [](FailureInjectionTest& t) {
       t.AddRichDailyTask(u"Daily");
       CTodoItem* next = t.AddTask(u"Next");
       next->SetItemIndex(t.Find(u"Daily")->GetItemIndex() + 1);  // no room between the two
       t.SaveTask(next);
       t.AddTask(u"Last");
     },
     [](FailureInjectionTest& t) { return t.SetComplete(t.Find(u"Daily"), TRUE); },
     false, true},
    {"delete a subtree",
     [](FailureInjectionTest& t) { t.BuildSubtree(); },
     [](FailureInjectionTest& t) { return t.DeleteTask(t.Find(u"Top")); },
     false, true},
    {"purge completed tasks",
     [](FailureInjectionTest& t) { t.BuildPurge(); },
     [](FailureInjectionTest& t) { return t.PurgeAll(); }},
    {"undo the completion of a task with a reminder and a context",
     [](FailureInjectionTest& t) {
       CTodoItem* task = t.AddTask(u"Plain");
       t.AddReminder(task, kDue);
       t.AddContext(task, u"Desk");
       t.LoadFromFile();
       ASSERT_EQ(t.SetComplete(t.Find(u"Plain"), TRUE), S_OK);
     },
     [](FailureInjectionTest& t) { return t.UndoStep(); },
     true},
    {"undo a recurring completion",
     [](FailureInjectionTest& t) {
       t.BuildReopeningTask();
       t.LoadFromFile();
       ASSERT_EQ(t.SetComplete(t.Find(u"Review"), TRUE), S_OK);
     },
     [](FailureInjectionTest& t) { return t.UndoStep(); },
     true},
    {"redo a recurring completion",
     [](FailureInjectionTest& t) {
       t.BuildReopeningTask();
       t.LoadFromFile();
       ASSERT_EQ(t.SetComplete(t.Find(u"Review"), TRUE), S_OK);
       ASSERT_EQ(t.UndoStep(), S_OK);
     },
     [](FailureInjectionTest& t) { return t.RedoStep(); },
     true},
    {"undo the deletion of a subtree",
     [](FailureInjectionTest& t) {
       t.BuildSubtree();
       t.LoadFromFile();
       ASSERT_EQ(t.DeleteTask(t.Find(u"Top")), S_OK);
     },
     [](FailureInjectionTest& t) { return t.UndoStep(); },
     true},
    {"undo a purge",
     [](FailureInjectionTest& t) {
       t.BuildPurge();
       t.LoadFromFile();
       ASSERT_EQ(t.PurgeAll(), S_OK);
     },
     [](FailureInjectionTest& t) { return t.UndoStep(); },
     true},
};

std::string CommandName(const ::testing::TestParamInfo<Command>& info) {
  std::string name;
  for (const char* c = info.param.name; *c != 0; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Commands, FailureInjectionTest, ::testing::ValuesIn(kCommands), CommandName);

}  // namespace
