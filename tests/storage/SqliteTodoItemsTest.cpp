// The SQLite store's to-do items: a task saved and read back field by field,
// the NULL rules of its row, the whole-tree load with its orphan repair, the
// lookups, subtree deletion with tombstones, the bulk insert and the links.
#include "model/DeletedItem.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "tests/storage/SqliteTestFile.h"

#include <memory>

namespace {

using vorbel::test::LogCapture;
using vorbel::test::RawDb;
using vorbel::test::SqliteFileTest;
using vorbel::test::TakeText;

// Owns the tasks of a plain list.
struct OwnedList {
  // Holds raw pointers that the destructor deletes, so a task may stand here once and must not be
  // owned elsewhere. A task handed to a parent through AddChild belongs to that parent and must
  // stay out of this list.
  CTodoItemList items;
  ~OwnedList() {
    for (CTodoItem* item : items) delete item;
  }
  // Searches depth first through each listed task and its attached children, so it works both for
  // a flat list and for loaded trees. It returns nullptr when the ID is not reached, which the
  // tests use to show that an orphan was left out.
  CTodoItem* Find(LONG id) const {
    for (CTodoItem* item : items) {
      if (CTodoItem* found = FindIn(item, id)) return found;
    }
    return nullptr;
  }
  // Checks the task itself before its children, so the first match from the top wins. The call
  // depth equals the depth of the tree, which is why the test with the chain of 3000 tasks walks
  // down with a loop instead.
  static CTodoItem* FindIn(CTodoItem* item, LONG id) {
    if (item->GetID() == id) return item;
    for (int i = 0; i < item->GetChildCount(); ++i) {
      if (CTodoItem* found = FindIn(item->GetChild(i), id)) return found;
    }
    return nullptr;
  }
};

// Gives each test a fresh file that is already open in `store`. Many tests open a RawDb on the
// same file beside it, so what they read there is what the store has committed, not what it holds
// in memory.
class SqliteTodoItemsTest : public SqliteFileTest {
 protected:
  void SetUp() override {
    // The base set-up has to run first: it fills in the path that CreateAndOpen passes to the
    // store.
    SqliteFileTest::SetUp();
    CreateAndOpen(store);
  }
  // A task saved under `parent` (0: top level) with the given caption and index.
  CTodoItem* Add(OwnedList& owner, LONG parent, const char16_t* caption, LONG index) {
    // The parent is given by ID alone and the task is not attached to a parent object. That lets
    // `owner` hold children next to their parents without deleting a task twice.
    auto* item = new CTodoItem();
    item->SetParentItemID(parent);
    item->SetCaption(caption);
    item->SetItemIndex(index);
    // The save gives the task its ID, which callers then pass as the parent of further tasks.
    // EXPECT rather than ASSERT lets the function go on after a failure, so the task still reaches
    // `owner` and is freed.
    EXPECT_EQ(store.SaveTodoItem(item, FALSE), S_OK);
    owner.items.push_back(item);
    return item;
  }
  CSQLiteDataProvider store;
};

// Every stored field away from its default.
void FillTask(CTodoItem& t) {
  t.SetParentItemID(0);
  t.SetItemIndex(7);
  // Characters outside ASCII make the caption pass through a real conversion between UTF-16 and
  // the stored text.
  t.SetCaption(u"Write the report – ünïcode ✓");
  t.SetIsComplete(TRUE);
  t.SetImportance(150);
  t.SetUrgency(20);
  t.SetHideInToDo(TRUE);
  t.SetHideInToDoThisTask(TRUE);
  t.SetGoalFor(2);
  t.SetRecType(3);
  // The fractions here and below are sums of powers of two (.5 is noon, .25 is six in the
  // morning), so a double holds them exactly and the reloaded values can be compared with plain
  // equality.
  t.SetDueDateTime(COleDateTime(45200.5));
  t.SetStartDateTime(COleDateTime(45198.25));
  t.SetCompletionDateTime(COleDateTime(45199.75));
  t.SetEstimateMin(0.5);
  t.SetEstimateMax(1.25);
  t.SetRecStartDate(COleDateTime(45000.0));
  t.SetRecEndDate(COleDateTime(46000.0));
  t.SetRecOccurrences(12);
  t.SetRecInterval(2);
  t.SetRecInstance(3);
  // Bits 1, 3 and 5 are set, a pattern that would show a mask cut down to a flag or to its lowest
  // bit.
  t.SetRecDOWMask(0x2A);
  t.SetRecDayOfMonth(15);
  t.SetRecMonthOfYear(6);
  t.SetRecUseCompletionDate(TRUE);
  t.SetRecUncompleteSubtasks(1);
  t.SetRecGeneratedCount(4);
  t.SetCompleteInOrder(TRUE);
  t.SetEffort(80);
  t.SetSatisfaction(3);
  t.SetIsProject(TRUE);
  t.SetProjectStatus(2);
  t.SetNoteID(9);
  t.SetCreatedDate(COleDateTime(44000.125));
  t.SetLastModified(COleDateTime(45100.375));
  t.SetIsExpanded(TRUE);
  t.SetRecUncomplIfCompl(1);
  // An eighth of a day, which is three hours.
  t.SetRecHourDelta(COleDateTimeSpan(0.125));
  t.SetRecDNCCCopy(1);
  t.SetRecRecurWSC(1);
  t.SetUID(u"{12345678-9ABC-DEF0-1234-56789ABCDEF0}");
  // Needs more than 32 bits: a store that cut the version to 32 bits would bring back 0x3456789A.
  t.SetVer(0x123456789ALL);
  t.SetDependOper(1);
  t.SetFlagID(5);
  t.SetStarred(TRUE);
  t.SetStarToggleDateTime(COleDateTime(45150.0));
}

// Compares getter by getter with EXPECT, so one run reports each field that differs instead of
// stopping at the first. The parent ID is not among the fields compared.
void ExpectSameTask(const CTodoItem& a, const CTodoItem& b) {
  EXPECT_EQ(a.GetID(), b.GetID());
  EXPECT_EQ(a.GetItemIndex(), b.GetItemIndex());
  EXPECT_EQ(a.GetCaption(), b.GetCaption());
  EXPECT_EQ(a.GetIsComplete(), b.GetIsComplete());
  EXPECT_EQ(a.GetImportance(), b.GetImportance());
  EXPECT_EQ(a.GetUrgency(), b.GetUrgency());
  EXPECT_EQ(a.GetHideInToDo(FALSE), b.GetHideInToDo(FALSE));
  EXPECT_EQ(a.GetHideInToDoThisTask(), b.GetHideInToDoThisTask());
  EXPECT_EQ(a.GetGoalFor(), b.GetGoalFor());
  EXPECT_EQ(a.GetScheduleType(), b.GetScheduleType());
  EXPECT_EQ(a.GetCompletionDateTime(), b.GetCompletionDateTime());
  EXPECT_EQ(a.GetDueDateTime(FALSE), b.GetDueDateTime(FALSE));
  EXPECT_EQ(a.GetStartDateTime(FALSE), b.GetStartDateTime(FALSE));
  // FillTask sets no lead time of its own, only the two dates, which lie 45200.5 - 45198.25 = 2.25
  // days apart. The loaded task has to arrive at the same lead time as the task that was saved.
  EXPECT_EQ(a.GetLeadTime(FALSE), b.GetLeadTime(FALSE));
  EXPECT_EQ(a.GetEstimateMin(), b.GetEstimateMin());
  EXPECT_EQ(a.GetEstimateMax(), b.GetEstimateMax());
  EXPECT_EQ(a.GetRecType(), b.GetRecType());
  EXPECT_EQ(a.GetRecStartDate(), b.GetRecStartDate());
  EXPECT_EQ(a.GetRecEndDate(), b.GetRecEndDate());
  EXPECT_EQ(a.GetRecOccurrences(), b.GetRecOccurrences());
  EXPECT_EQ(a.GetRecInterval(), b.GetRecInterval());
  EXPECT_EQ(a.GetRecInstance(), b.GetRecInstance());
  EXPECT_EQ(a.GetRecDOWMask(), b.GetRecDOWMask());
  EXPECT_EQ(a.GetRecDayOfMonth(), b.GetRecDayOfMonth());
  EXPECT_EQ(a.GetRecMonthOfYear(), b.GetRecMonthOfYear());
  EXPECT_EQ(a.GetRecUseCompletionDate(), b.GetRecUseCompletionDate());
  EXPECT_EQ(a.GetRecUncompleteSubtasks(), b.GetRecUncompleteSubtasks());
  EXPECT_EQ(a.GetRecGeneratedCount(), b.GetRecGeneratedCount());
  EXPECT_EQ(a.GetCompleteInOrder(), b.GetCompleteInOrder());
  EXPECT_EQ(a.GetEffort(), b.GetEffort());
  EXPECT_EQ(a.GetSatisfaction(), b.GetSatisfaction());
  EXPECT_EQ(a.GetIsProject(FALSE), b.GetIsProject(FALSE));
  EXPECT_EQ(a.GetProjectStatus(), b.GetProjectStatus());
  EXPECT_EQ(a.GetNoteID(), b.GetNoteID());
  EXPECT_EQ(a.GetCreatedDate(), b.GetCreatedDate());
  EXPECT_EQ(a.GetLastModified(), b.GetLastModified());
  EXPECT_EQ(a.GetIsExpanded(), b.GetIsExpanded());
  EXPECT_EQ(a.GetRecUncomplIfCompl(), b.GetRecUncomplIfCompl());
  EXPECT_EQ(a.GetRecHourDelta(), b.GetRecHourDelta());
  EXPECT_EQ(a.GetRecDNCCCopy(), b.GetRecDNCCCopy());
  EXPECT_EQ(a.GetRecRecurWSC(), b.GetRecRecurWSC());
  EXPECT_EQ(a.GetUID(), b.GetUID());
  EXPECT_EQ(a.GetVer(), b.GetVer());
  EXPECT_EQ(a.GetDependOper(), b.GetDependOper());
  EXPECT_EQ(a.GetFlagID(), b.GetFlagID());
  EXPECT_EQ(a.GetStarred(), b.GetStarred());
  EXPECT_EQ(a.GetStarToggleDateTime(), b.GetStarToggleDateTime());
}

// Reads the same task through both ways of loading, the single lookup and the whole-tree load, and
// expects them to agree on the fields and on the four kinds of child rows.
TEST_F(SqliteTodoItemsTest, ATaskWithItsChildRowsReloadsFieldByField) {
  CTodoItem task;
  FillTask(task);
  ASSERT_EQ(store.SaveTodoItem(&task, FALSE), S_OK);
  ASSERT_GT(task.GetID(), 0);
  EXPECT_FALSE(task.IsNew());

  // The child objects are saved by separate calls and carry the task's ID, so the task must be
  // saved first: before that it has no ID to give them.
  CTodoItemPlace place;
  place.SetTodoItemID(task.GetID());
  place.SetPlaceID(3);
  ASSERT_EQ(store.SaveTodoItemPlace(&place), S_OK);
  EXPECT_EQ(place.GetID(), 1);
  CTodoLink link;
  link.SetTodoItemID(task.GetID());
  // No task 44 exists in this file. The link is still stored and loaded, so a predecessor is not
  // checked against the tasks.
  link.SetLinkedItemID(44);
  ASSERT_EQ(store.SaveTodoPredecessor(&link), S_OK);
  CReminderItem reminder;
  reminder.SetTodoItemID(task.GetID());
  reminder.SetReminderDateTime(45200.25);
  ASSERT_EQ(store.SaveReminder(&reminder), S_OK);
  CColorCodingItem coding;
  coding.SetTodoItemID(task.GetID());
  coding.SetBold(1);
  ASSERT_EQ(store.SaveColorCoding(&coding), S_OK);

  CTodoItem loaded;
  ASSERT_EQ(store.GetTodoItem(task.GetID(), &loaded, TRUE, TRUE, TRUE, TRUE), S_OK);
  ExpectSameTask(loaded, task);
  // The count is asserted before the element is used, since GetPlace(0) has nothing to return when
  // the list is empty.
  ASSERT_EQ(loaded.GetPlaceCount(), 1);
  EXPECT_EQ(loaded.GetPlace(0)->GetPlaceID(), 3);
  ASSERT_EQ(loaded.GetPredecessorCount(), 1);
  EXPECT_EQ(loaded.GetPredecessor(0)->GetLinkedItemID(), 44);
  ASSERT_NE(loaded.GetReminder(), nullptr);
  EXPECT_EQ(loaded.GetReminder()->GetReminderDateTime(), 45200.25);
  ASSERT_NE(loaded.GetColorCoding(), nullptr);
  EXPECT_EQ(loaded.GetColorCoding()->GetBold(), 1);

  OwnedList all;
  ASSERT_EQ(store.LoadTodoItems(&all.items), S_OK);
  ASSERT_EQ(all.items.size(), 1u);
  ExpectSameTask(*all.items.front(), task);
  EXPECT_EQ(all.items.front()->GetPlaceCount(), 1);
  EXPECT_EQ(all.items.front()->GetPredecessorCount(), 1);
  EXPECT_NE(all.items.front()->GetReminder(), nullptr);
  EXPECT_NE(all.items.front()->GetColorCoding(), nullptr);

  // Saved again: the same row is updated.
  task.SetCaption(u"Renamed");
  // The task has an ID by now, so this save must change its row; a second insert would make the
  // count below 2.
  ASSERT_EQ(store.SaveTodoItem(&task, FALSE), S_OK);
  RawDb raw(HostFile());
  // SQLite allows a plain column beside count(*). With one row in the table the caption can only
  // come from that row, which gives "1|Renamed".
  EXPECT_EQ(raw.Value("select count(*), Caption from TodoItems"), "1|Renamed");
}

// Looks at the raw row rather than at a reloaded task, because a reload could turn both NULL and a
// stored default into the same value and hide the difference.
TEST_F(SqliteTodoItemsTest, DefaultsAreStoredAsNullWhereTheRowSaysSo) {
  CTodoItem task;  // every field at its default
  ASSERT_EQ(store.SaveTodoItem(&task, FALSE), S_OK);
  RawDb raw(HostFile());
  // The values are the texts SQLite gives for the stored data. "0.0" shows a floating-point zero
  // where "0" shows an integer, and the empty UID is an empty text, not NULL, since RawDb writes
  // NULL out as a word.
  const std::pair<const char*, const char*> columns[] = {
      {"ParentItemID", "NULL"},  {"ItemIndex", "-1"},      {"Caption", "NULL"},        {"IsComplete", "0"},
      {"Importance", "100"},     {"GoalFor", "NULL"},      {"ScheduleType", "0"},      {"CompletionDateTime", "NULL"},
      {"DueDateTime", "NULL"},   {"LeadTime", "NULL"},     {"EstimateMin", "NULL"},    {"RecType", "NULL"},
      {"RecStartDate", "NULL"},  {"RecOccurrences", "NULL"}, {"RecUseCompletionDate", "NULL"},
      {"RecUncompleteSubtasks", "0"}, {"RecGeneratedCount", "NULL"}, {"Effort", "50"},  {"Satisfaction", "NULL"},
      {"NoteID", "NULL"},        {"CreatedDate", "NULL"},  {"RecHourDelta", "0.0"},    {"UID", ""},
      {"Ver", "0"},              {"StartDateTime", "NULL"}, {"FlagID", "NULL"},        {"Starred", "0"},
      {"StarToggleDateTime", "NULL"},
  };
  for (const auto& [column, value] : columns) {
    EXPECT_EQ(raw.Value(std::string("select ") + column + " from TodoItems"), value) << column;
  }
  CTodoItem loaded;
  ASSERT_EQ(store.GetTodoItem(task.GetID(), &loaded, FALSE, FALSE, FALSE, FALSE), S_OK);
  // A NULL parent, satisfaction or recurrence type comes back as -1, while a NULL note comes back
  // as 0. Code that tests these fields must use the right "none" value for each.
  EXPECT_EQ(loaded.GetParentItemID(), -1);
  EXPECT_EQ(loaded.GetSatisfaction(), -1);
  EXPECT_EQ(loaded.GetRecType(), -1);
  EXPECT_EQ(loaded.GetNoteID(), 0);  // NULL reads as 0: still no note
  EXPECT_FALSE(loaded.HasNote());
}

// The rows are written around the store because its own saves would not produce such combinations.
// Each numbered row tests one rule, and the checks below follow the same numbers.
TEST_F(SqliteTodoItemsTest, ReadingRulesOfStoredRows) {
  RawDb raw(HostFile());
  raw.Exec(
      // Due date without a schedule: not taken.
      "insert into TodoItems (TodoItemID, ScheduleType, DueDateTime, StartDateTime) values (1, 0, 45000.5, 44999.0);"
      // Lead time differing from the dates: the dates win.
      "insert into TodoItems (TodoItemID, ScheduleType, DueDateTime, StartDateTime, LeadTime) "
      "values (2, 1, 45010.0, 45007.0, 9.0);"
      // Dates at or below 100.0 are no dates; clamped priorities.
      "insert into TodoItems (TodoItemID, CompletionDateTime, CreatedDate, Importance, Urgency, RecUncompleteSubtasks) "
      "values (3, 100.0, 50.0, 500, -4, 7);"
      // A recurring task keeps its stored schedule type.
      "insert into TodoItems (TodoItemID, ScheduleType, RecType, DueDateTime) values (4, 2, 1, 45000.0);"
      // Numbers stored as text or of the other kind read as the engine converts them.
      "insert into TodoItems (TodoItemID, Importance, Effort, Ver, ScheduleType, DueDateTime, IsProject) "
      "values (5, '120', 7.9, '12345678901', '1', '45001.25', 'yes');");
  CTodoItem a, b, c, d, e;
  ASSERT_EQ(store.GetTodoItem(1, &a, FALSE, FALSE, FALSE, FALSE), S_OK);
  // Schedule type 0 discards both dates of row 1, the start date as well as the due date.
  EXPECT_TRUE(a.IsDueDateTimeEmpty());
  EXPECT_TRUE(a.IsStartDateTimeEmpty());
  ASSERT_EQ(store.GetTodoItem(2, &b, FALSE, FALSE, FALSE, FALSE), S_OK);
  // 45010.0 - 45007.0 = 3.0 replaces the stored 9.0.
  EXPECT_EQ(b.GetLeadTime(FALSE), 3.0);
  ASSERT_EQ(store.GetTodoItem(3, &c, FALSE, FALSE, FALSE, FALSE), S_OK);
  // 100.0 itself is already treated as no date, so the limit belongs to the empty side.
  EXPECT_TRUE(c.IsCompletionDateTimeNull());
  EXPECT_TRUE(c.IsCreatedDateNull());
  // Out-of-range numbers are pulled to the nearest end instead of being refused: 500 becomes 200,
  // -4 becomes 0, and the 7 in the subtask flag becomes 1.
  EXPECT_EQ(c.GetImportance(), 200);
  EXPECT_EQ(c.GetUrgency(), 0);
  EXPECT_EQ(c.GetRecUncompleteSubtasks(), 1);
  ASSERT_EQ(store.GetTodoItem(4, &d, FALSE, FALSE, FALSE, FALSE), S_OK);
  EXPECT_EQ(d.GetScheduleType(), 2);
  EXPECT_EQ(d.GetRecType(), 1);
  ASSERT_EQ(store.GetTodoItem(5, &e, FALSE, FALSE, FALSE, FALSE), S_OK);
  // The text '120' reads as the number 120, 7.9 loses its fraction and becomes 7, and 12345678901
  // keeps its full value although it needs more than 32 bits. The word 'yes' has no leading
  // digits, so it converts to 0 and the project flag is off.
  EXPECT_EQ(e.GetImportance(), 120);
  EXPECT_EQ(e.GetEffort(), 7);
  EXPECT_EQ(e.GetVer(), 12345678901);
  EXPECT_EQ(e.GetScheduleType(), 1);
  EXPECT_EQ(e.GetDueDateTime(), COleDateTime(45001.25));
  EXPECT_FALSE(e.GetIsProject());
  CTodoItem none;
  // A missing task is S_FALSE, not an error. S_FALSE counts as success for the SUCCEEDED macro, so
  // a caller has to compare with S_OK to know that the task was filled.
  EXPECT_EQ(store.GetTodoItem(99, &none, TRUE, TRUE, TRUE, TRUE), S_FALSE);
}

// Mixes a sound tree with damaged rows and checks three results of one load: the tree built, the
// rows left in the file and the lines logged. The single and top-level lookups then run on the
// same file, where their rules differ from those of the load.
TEST_F(SqliteTodoItemsTest, TheWholeTreeLoadsInOrderAndRepairsOrphans) {
  OwnedList saved;
  CTodoItem* root = Add(saved, 0, u"root", 1);
  CTodoItem* second = Add(saved, 0, u"second", 2);
  // "child b" is saved before "child a" but has the larger index (20 against 10), so a load in
  // order of ID would put them the wrong way round.
  Add(saved, root->GetID(), u"child b", 20);
  CTodoItem* childA = Add(saved, root->GetID(), u"child a", 10);
  Add(saved, childA->GetID(), u"grandchild", 1);
  RawDb raw(HostFile());
  // Task 100 names a parent that does not exist and task 102 names itself, so neither can be
  // reached from a top-level task. Task 101 has parent -1, which the load accepts as top level.
  raw.Exec(
      "insert into TodoItems (TodoItemID, ParentItemID, Caption) values (100, 555, 'orphan');"
      "insert into TodoItems (TodoItemID, ParentItemID, Caption, ItemIndex) values (101, -1, 'minus one', 3);"
      "insert into TodoItems (TodoItemID, ParentItemID, Caption) values (102, 102, 'own parent');"
      "insert into Reminders (ReminderID, TodoItemID) values (50, 777);"     // no such task
      "insert into Reminders (ReminderID, TodoItemID) values (51, 100);"     // the orphan's
      "insert into ColorCoding (ColorCodingID, TodoItemID) values (60, 777);"
      "insert into TodoItemPlaces values (777, 1);"
      "insert into TodoPredecessors values (777, 1);");
  // Gives `second` two reminders and inserts 70 before 69, so that "smallest ID" and "inserted
  // first" would pick different rows.
  raw.Exec(("insert into Reminders (ReminderID, TodoItemID, MaxAutoAlertCount) values (70, " +
            std::to_string(second->GetID()) + ", 2); insert into Reminders (ReminderID, TodoItemID, "
            "MaxAutoAlertCount) values (69, " + std::to_string(second->GetID()) + ", 1);")
               .c_str());

  // Set up before the load, so that the lines the load writes fall within the capture.
  LogCapture log;
  OwnedList tree;
  ASSERT_EQ(store.LoadTodoItems(&tree.items), S_OK);
  std::vector<std::u16string> top;
  for (CTodoItem* item : tree.items) top.push_back(item->GetCaption().GetString());
  EXPECT_EQ(top, (std::vector<std::u16string>{u"root", u"second", u"minus one"}));
  CTodoItem* loadedRoot = tree.items.front();
  // Asserted because the next lines take child 0 and child 1 by position.
  ASSERT_EQ(loadedRoot->GetChildCount(), 2);
  EXPECT_EQ(loadedRoot->GetChild(0)->GetCaption(), CString(u"child a"));
  EXPECT_EQ(loadedRoot->GetChild(0)->GetParent(), loadedRoot);
  ASSERT_EQ(loadedRoot->GetChild(0)->GetChildCount(), 1);
  EXPECT_EQ(loadedRoot->GetChild(0)->GetChild(0)->GetCaption(), CString(u"grandchild"));
  EXPECT_EQ(tree.Find(100), nullptr);
  EXPECT_EQ(tree.Find(102), nullptr);
  // Two reminders: the smaller ID stays attached.
  ASSERT_NE((*std::next(tree.items.begin()))->GetReminder(), nullptr);
  EXPECT_EQ((*std::next(tree.items.begin()))->GetReminder()->GetID(), 69);

  // Orphan tasks stay in the file; orphan reminders and colour codings go; links stay.
  EXPECT_EQ(raw.Value("select count(*) from TodoItems where TodoItemID in (100, 102)"), "2");
  // Reminder 50 is gone because no task 777 exists. Reminder 51 stays: its task 100 is still a row
  // in the file although it is missing from the tree. Reminder 70 also stays, since the whole-tree
  // load attaches 69 but does not delete the duplicate.
  EXPECT_EQ(raw.Rows("select ReminderID from Reminders order by ReminderID"),
            (std::vector<std::string>{"51", "69", "70"}));
  EXPECT_EQ(raw.Value("select count(*) from ColorCoding"), "0");
  EXPECT_EQ(raw.Value("select count(*) from TodoItemPlaces"), "1");
  EXPECT_EQ(raw.Value("select count(*) from TodoPredecessors"), "1");
  ASSERT_TRUE(log.Works());
  // The log is searched for each line separately, so neither the order of the messages nor other
  // lines between them matter.
  auto lines = log.Lines();
  for (const char16_t* line : {u"ERROR: Orphan to-do item in the DB: 100", u"ERROR: Orphan to-do item in the DB: 102",
                               u"ERROR: Orphan reminder in the DB: 50", u"ERROR: Orphan color coding in the DB: 60"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << platform::Utf16ToUtf8(line);
  }

  // The single lookup keeps the first reminder and removes the other row.
  CTodoItem single;
  // Among the four flags just the second is set, and it is enough to bring the reminder along.
  // This lookup also writes: it deletes reminder 70, which the whole-tree load above had left
  // alone.
  ASSERT_EQ(store.GetTodoItem(second->GetID(), &single, FALSE, TRUE, FALSE, FALSE), S_OK);
  EXPECT_EQ(single.GetReminder()->GetID(), 69);
  EXPECT_EQ(raw.Rows("select ReminderID from Reminders order by ReminderID"),
            (std::vector<std::string>{"51", "69"}));

  // Top-level lookups: stored NULL or 0 only.
  OwnedList roots;
  ASSERT_EQ(store.GetRootTodoItems(&roots.items), S_OK);
  // The two are root and second. Task 101 with its stored -1 is left out here, although
  // LoadTodoItems returned it among the top-level tasks.
  EXPECT_EQ(roots.items.size(), 2u);
  EXPECT_EQ(roots.Find(101), nullptr);
}

// Texts read as the engine's own UTF-16 reads them, malformed UTF-8, texts
// past a NUL and long texts included.
TEST_F(SqliteTodoItemsTest, TaskTextsLoadAsTheEngineTurnsThemIntoUtf16) {
  // Each entry is an SQL expression, not the bytes themselves. The blob literals let the test
  // store sequences that could not be written as valid text.
  const char* const bytes[] = {
      "'plain'",
      "X'C3A9E282ACF09F9880'",    // two-, three- and four-byte forms
      "X'61C0AF62'",              // overlong slash
      "X'EDA080'",                // a surrogate
      "X'EFBFBE41EFBFBF'",        // U+FFFE, U+FFFF
      "X'8041BF'",                // stray continuation bytes
      "X'E282'",                  // cut short at the end
      "X'F8888080804120FE41FF'",  // five-byte form and bytes never used
      "X'F4908080'",              // beyond U+10FFFF
      "X'610062'",                // a NUL inside
      "X''",
      "X'C3'",
  };
  RawDb raw(HostFile());
  std::string sql;
  int id = 1;
  for (const char* text : bytes) {
    // The cast to text relabels the bytes without checking them, so malformed sequences reach the
    // file unchanged. The UID gets the same bytes followed by 'x', so a sequence that ends the
    // caption is followed by an ordinary character there, the other case a decoder must handle.
    sql += "insert into TodoItems (TodoItemID, Caption, UID) values (" + std::to_string(id++) + ", cast(" + text +
           " as text), cast(" + text + " || 'x' as text));";
  }
  // Longer than the short path: the engine's copy.
  sql += "insert into TodoItems (TodoItemID, Caption) values (" + std::to_string(id) +
         ", cast(replace(hex(zeroblob(700)), '00', X'C3A9') || X'F09F9880' as text));";
  // After the loop `id` is 13, the ID of the long caption: the twelve listed texts have taken 1 to
  // 12. That row leaves its UID NULL.
  raw.Exec(sql);
  OwnedList tree;
  ASSERT_EQ(store.LoadTodoItems(&tree.items), S_OK);
  sqlite3_stmt* stmt = nullptr;
  // The expected texts come from SQLite's own UTF-16 conversion on the raw connection. The test
  // therefore needs no replacement rules of its own and follows whatever the linked engine does.
  ASSERT_EQ(sqlite3_prepare_v2(raw.db(), "select TodoItemID, Caption, UID from TodoItems", -1, &stmt, nullptr),
            SQLITE_OK);
  auto engineText = [&](int column) {
    // The pointer belongs to the statement and may become invalid with the next step, so the text
    // is copied into a string before the function returns. NULL becomes an empty text, as expected
    // of the last row's UID.
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(stmt, column));
    return std::u16string(text != nullptr ? text : u"");  // up to a NUL, as a setter takes it
  };
  int rows = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    ++rows;
    const int taskId = sqlite3_column_int(stmt, 0);
    SCOPED_TRACE(taskId);
    const CTodoItem* task = tree.Find(taskId);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(std::u16string(task->GetCaptionView()), engineText(1));
    EXPECT_EQ(std::u16string(task->GetUID().GetString()), engineText(2));
  }
  sqlite3_finalize(stmt);
  // Guards against a loop that ended early: all 13 rows must have been compared.
  EXPECT_EQ(rows, id);
  // A fixed expectation beside the comparison with the engine: three characters that take four
  // UTF-16 units, because the last one needs a surrogate pair.
  EXPECT_EQ(tree.Find(2)->GetCaptionView(), std::u16string_view(u"\u00e9\u20ac\U0001F600"));
  // The 700 zero bytes turn into 1400 hex digits, and each "00" is replaced by one two-byte
  // character. That makes 700 units, and the four-byte character at the end adds two more.
  EXPECT_EQ(tree.Find(id)->GetCaptionView().size(), 702u);
}

// The links are handed out while the tasks are read: each task takes its own
// rows, in their order, past gaps in the IDs and rows of tasks that do not exist.
TEST_F(SqliteTodoItemsTest, EveryLoadedTaskTakesItsOwnLinkRows) {
  RawDb raw(HostFile());
  // Link rows for tasks 1, 5, 9 and 13 have no task, which puts strays before, between and after
  // the real IDs 2, 3, 7, 8 and 12. The reminders' own IDs do not follow their tasks (40 belongs
  // to 8, 41 to 3), so matching them in order of ReminderID would go wrong.
  raw.Exec(
      "insert into TodoItems (TodoItemID, ParentItemID, Caption) values"
      " (2, NULL, 'two'), (3, NULL, 'three'), (7, 3, 'seven'), (8, NULL, 'eight'), (12, 7, 'twelve');"
      "insert into TodoItemPlaces values (1, 4), (3, 2), (3, 1), (7, 5), (8, 6), (9, 1), (12, 3), (12, 9);"
      "insert into TodoPredecessors values (5, 2), (7, 2), (8, 3), (8, 2), (13, 2);"
      "insert into Reminders (ReminderID, TodoItemID) values (40, 8), (41, 3), (42, 12), (43, 1);"
      "insert into ColorCoding (ColorCodingID, TodoItemID) values (60, 2), (61, 8);");
  OwnedList tree;
  ASSERT_EQ(store.LoadTodoItems(&tree.items), S_OK);
  struct Expected {
    LONG id;
    std::vector<LONG> places;
    std::vector<LONG> predecessors;
    LONG reminder;  // 0 for none
    LONG coloring;  // 0 for none
  };
  // The links are expected in ascending order of the linked ID, not as inserted: task 3 got its
  // places as 2, 1 and must show 1, 2, and task 8 got its predecessors as 3, 2.
  const Expected cases[] = {
      {2, {}, {}, 0, 60},         {3, {1, 2}, {}, 41, 0},    {7, {5}, {2}, 0, 0},
      {8, {6}, {2, 3}, 40, 61},   {12, {3, 9}, {}, 42, 0},
  };
  for (const Expected& c : cases) {
    SCOPED_TRACE(c.id);
    // Tasks 7 and 12 are nested below 3, so this search also proves that links reach tasks deeper
    // in the tree.
    const CTodoItem* task = tree.Find(c.id);
    ASSERT_NE(task, nullptr);
    std::vector<LONG> places, predecessors;
    for (int i = 0; i < task->GetPlaceCount(); ++i) places.push_back(task->GetPlace(i)->GetPlaceID());
    for (int i = 0; i < task->GetPredecessorCount(); ++i) {
      predecessors.push_back(task->GetPredecessor(i)->GetLinkedItemID());
    }
    EXPECT_EQ(places, c.places);
    EXPECT_EQ(predecessors, c.predecessors);
    // Zero stands for "no reminder" and can't be mistaken for one, since the reminders inserted
    // here have the IDs 40 to 43.
    EXPECT_EQ(task->GetReminder() != nullptr ? task->GetReminder()->GetID() : 0, c.reminder);
    EXPECT_EQ(task->GetColorCoding() != nullptr ? task->GetColorCoding()->GetID() : 0, c.coloring);
  }
}

TEST_F(SqliteTodoItemsTest, SiblingsComeInTheEnginesOrderOfIndexCaptionAndCreation) {
  RawDb raw(HostFile());
  // Top-level rows of every kind of parent, and one family of siblings whose
  // order depends on NULLs, text order beyond the basic plane and creation.
  raw.Exec(
      "insert into TodoItems (TodoItemID, ParentItemID, ItemIndex, Caption, CreatedDate) values"
      " (1, NULL, 5, 'n5', NULL), (2, -1, 0, 'm0', NULL), (3, 0, 1, 'z1', NULL), (4, NULL, NULL, 'nn', NULL),"
      " (5, NULL, 5, NULL, NULL), (6, 0, -3, 'z-3', NULL),"
      " (10, 1, 2, 'b', 45001.0), (11, 1, 2, 'b', 45000.0), (12, 1, 2, 'a', NULL), (13, 1, 2, 'B', NULL),"
      " (14, 1, 1, 'zz', NULL), (15, 1, 2, char(57344), NULL), (16, 1, 2, char(65536), NULL),"
      " (17, 1, 2, 'b', NULL), (18, 1, 2.5, 'a', NULL), (19, 1, 2, '', NULL)");
  OwnedList tree;
  ASSERT_EQ(store.LoadTodoItems(&tree.items), S_OK);
  std::vector<std::string> top;
  for (CTodoItem* item : tree.items) top.push_back(std::to_string(item->GetID()));
  // SQLite sorts NULL before any number, so the parents come as NULL, -1, 0. Within NULL, task 4
  // leads with its NULL index, then 5 with its NULL caption, then 1. The result is 4, 5, 1, 2, 6,
  // 3.
  EXPECT_EQ(top, raw.Rows("select TodoItemID from TodoItems where ParentItemID is null or ParentItemID < 1 "
                          "order by ParentItemID, ItemIndex, Caption, CreatedDate"));
  CTodoItem* parent = tree.Find(1);
  ASSERT_NE(parent, nullptr);
  std::vector<std::string> children;
  for (int i = 0; i < parent->GetChildCount(); ++i) children.push_back(std::to_string(parent->GetChild(i)->GetID()));
  // The store must match the engine's own sort. Task 18 with index 2.5 belongs after those with
  // index 2, so cutting the index to a whole number before sorting would misplace it. Tasks 15 and
  // 16 differ between byte order in UTF-8 and unit order in UTF-16: U+10000 starts with a
  // surrogate, which is a smaller unit than U+E000.
  EXPECT_EQ(children, raw.Rows("select TodoItemID from TodoItems where ParentItemID = 1 "
                               "order by ParentItemID, ItemIndex, Caption, CreatedDate"));
}

TEST_F(SqliteTodoItemsTest, SiblingsThatTieOnEveryKeyKeepTheOrderOfTheirRows) {
  RawDb raw(HostFile());
  std::string rows = "insert into TodoItems (TodoItemID, ParentItemID, ItemIndex, Caption) values (1, NULL, 1, 'p')";
  std::vector<std::string> expected;
  // Sixty equal siblings, because common sort routines switch to a stable insertion sort for short
  // ranges. A handful of rows could keep their order by luck even if the sort in use were not
  // stable.
  for (int id = 100; id < 160; ++id) {
    rows += ", (" + std::to_string(id) + ", 1, 4, 'same')";
    expected.push_back(std::to_string(id));
  }
  raw.Exec(rows.c_str());
  OwnedList tree;
  ASSERT_EQ(store.LoadTodoItems(&tree.items), S_OK);
  CTodoItem* parent = tree.Find(1);
  ASSERT_NE(parent, nullptr);
  std::vector<std::string> children;
  for (int i = 0; i < parent->GetChildCount(); ++i) children.push_back(std::to_string(parent->GetChild(i)->GetID()));
  EXPECT_EQ(children, expected);
}

TEST_F(SqliteTodoItemsTest, ALoadThatFailsPartWayReportsItAndDeletesNothing) {
  OwnedList saved;
  Add(saved, 0, u"a", 1);
  Add(saved, 0, u"b", 2);
  RawDb raw(HostFile());
  // The view replaces the table under the same name. Its ID column is fine for task 1, but for a
  // larger ID it takes abs() of the smallest 64-bit integer, which SQLite reports as an integer
  // overflow error. That value is written as a subtraction because its positive part does not fit
  // a 64-bit literal.
  raw.Exec("insert into Reminders (ReminderID, TodoItemID) values (50, 777);"
           "alter table TodoItems rename to RealTodoItems;"
           "create view TodoItems as select case when TodoItemID > 1 then abs(-9223372036854775807 - 1) "
           "else TodoItemID end as TodoItemID, ParentItemID, ItemIndex, Caption, CreatedDate from RealTodoItems;");
  OwnedList tree;
  EXPECT_EQ(store.LoadTodoItems(&tree.items), CSQLiteDataProvider::SQLiteResultToHResult(SQLITE_ERROR));
  // Compared letter by letter, so a change to the store's message has to be made here too.
  EXPECT_EQ(TakeText(store.GetLastErrorText()), u"Error obtaininng the task list.");
  // A load that succeeds would delete reminder 50 as an orphan. After a failure the set of known
  // tasks may be incomplete, and a reminder of an unread task would look just the same, so no
  // clean-up may happen.
  EXPECT_EQ(raw.Value("select count(*) from Reminders"), "1");
}

TEST_F(SqliteTodoItemsTest, ADeepChainLoadsWithoutRecursion) {
  RawDb raw(HostFile());
  // One transaction around the 3000 inserts avoids a commit for each of them. It must be committed
  // before the load, because until then the store's connection does not see the rows.
  raw.Exec("begin; insert into TodoItems (TodoItemID, Caption) values (1, 'top');");
  for (int id = 2; id <= 3000; ++id) {
    raw.Exec("insert into TodoItems (TodoItemID, ParentItemID) values (" + std::to_string(id) + ", " +
             std::to_string(id - 1) + ");");
  }
  raw.Exec("commit;");
  OwnedList tree;
  ASSERT_EQ(store.LoadTodoItems(&tree.items), S_OK);
  ASSERT_EQ(tree.items.size(), 1u);
  int depth = 0;
  // Follows the first child from the top and counts the steps: 3000 tasks in one chain give 2999.
  for (CTodoItem* item = tree.items.front(); item->GetChildCount() > 0; item = item->GetChild(0)) ++depth;
  EXPECT_EQ(depth, 2999);
}

TEST_F(SqliteTodoItemsTest, LookupsByCaptionAndTheLargestIndex) {
  OwnedList saved;
  // "Plan" exists at the top and again below itself with another index, so the parent argument
  // alone decides which of them is found.
  CTodoItem* top = Add(saved, 0, u"Plan", 5);
  Add(saved, 0, u"Other", 9);
  Add(saved, top->GetID(), u"Plan", 3);
  Add(saved, top->GetID(), u"Step", 4);
  RawDb raw(HostFile());
  // Written raw to have a stored parent of exactly 0. It also holds the largest top-level index,
  // 11.
  raw.Exec("insert into TodoItems (TodoItemID, ParentItemID, Caption, ItemIndex) values (90, 0, 'Zero', 11)");

  CTodoItem found;
  ASSERT_EQ(store.FindTodoItemByCaption(u"Plan", 0, &found, TRUE), S_OK);
  EXPECT_EQ(found.GetID(), top->GetID());
  CTodoItem child;
  ASSERT_EQ(store.FindTodoItemByCaption(u"Plan", top->GetID(), &child, FALSE), S_OK);
  EXPECT_EQ(child.GetItemIndex(), 3);
  CTodoItem none;
  EXPECT_EQ(store.FindTodoItemByCaption(u"plan", 0, &none, FALSE), S_FALSE);     // case counts
  EXPECT_EQ(store.FindTodoItemByCaption(u"Step", 0, &none, FALSE), S_FALSE);     // not at the top
  // The quote must be treated as part of the caption. If it ended an SQL literal, the condition
  // would hold for other rows and the lookup would return a task.
  EXPECT_EQ(store.FindTodoItemByCaption(u"' or 1=1 --", -1, &none, FALSE), S_FALSE);
  // The parent -5 finds a task stored under 0, so the lookup takes a negative parent as the top
  // level, too.
  ASSERT_EQ(store.FindTodoItemByCaption(u"Zero", -5, &none, FALSE), S_OK);

  // Top level holds 5, 9 and 11, and both 0 and -1 ask for it. The children of `top` have 3 and 4,
  // and a parent without children gives 0.
  const std::pair<LONG, LONG> maxima[] = {{0, 11}, {-1, 11}, {top->GetID(), 4}, {999, 0}};
  for (const auto& [parent, expected] : maxima) {
    // A start value that is no expected answer shows that the call writes its result even when
    // there are no rows.
    LONG index = -7;
    ASSERT_EQ(store.GetMaxItemIndex(parent, &index), S_OK);
    EXPECT_EQ(index, expected) << parent;
  }
}

TEST_F(SqliteTodoItemsTest, ATaskWhoseRowWasLostIsInsertedAgain) {
  CTodoItem task;
  task.SetCaption(u"kept");
  ASSERT_EQ(store.SaveTodoItem(&task, FALSE), S_OK);
  LONG first = task.GetID();
  RawDb raw(HostFile());
  // Removes the row behind the store's back, while the task object still has its ID. Row 50 raises
  // the largest ID in the table, so an insert that let SQLite pick the next free one would not
  // land on the old ID.
  raw.Exec("delete from TodoItems; insert into TodoItems (TodoItemID) values (50);");
  ASSERT_EQ(store.SaveTodoItem(&task, FALSE), S_OK);
  // Under its own ID, as an undo puts a deleted task back.
  EXPECT_EQ(task.GetID(), first);
  EXPECT_EQ(raw.Value("select Caption from TodoItems where TodoItemID = " + std::to_string(task.GetID())), "kept");
  // Row 50 and the restored task.
  EXPECT_EQ(raw.Value("select count(*) from TodoItems"), "2");
}

TEST_F(SqliteTodoItemsTest, DeletingASubtreeTakesItsRowsAndLeavesATombstonePerTask) {
  OwnedList saved;
  CTodoItem* top = Add(saved, 0, u"top", 1);
  RawDb raw(HostFile());
  // Note 30 will belong to `top`, while no task refers to note 31. The second one shows that the
  // deletion takes the notes of the deleted tasks and not the whole table.
  raw.Exec("insert into Notes values (30, 'note of top'); insert into Notes values (31, 'other');");
  top->SetNoteID(30);
  top->SetUID(u"{00000000-0000-0000-0000-0000000000A1}");
  top->SetVer(11);
  ASSERT_EQ(store.SaveTodoItem(top, FALSE), S_OK);
  auto* child = new CTodoItem(top);
  child->SetParentItemID(top->GetID());
  child->SetUID(u"{00000000-0000-0000-0000-0000000000A2}");
  child->SetVer(12);
  // The child is saved while `child` is still a plain pointer, and AddChild then takes it over.
  // From there `top` frees it, so it must not be added to `saved`. The reminder and the colour
  // coding below follow the same order.
  ASSERT_EQ(store.SaveTodoItem(child, FALSE), S_OK);
  top->AddChild(std::unique_ptr<CTodoItem>(child));
  auto* reminder = new CReminderItem();
  reminder->SetTodoItemID(child->GetID());
  ASSERT_EQ(store.SaveReminder(reminder), S_OK);
  child->SetReminder(std::unique_ptr<CReminderItem>(reminder));
  auto* coding = new CColorCodingItem();
  coding->SetTodoItemID(top->GetID());
  ASSERT_EQ(store.SaveColorCoding(coding), S_OK);
  top->SetColorCoding(std::unique_ptr<CColorCodingItem>(coding));
  CTodoItem* other = Add(saved, 0, u"other", 2);
  // The two links cover both directions: the place belongs to the deleted child, while the
  // predecessor row belongs to the surviving task and merely points at the child. Both have to
  // disappear.
  raw.Exec("insert into TodoItemPlaces values (" + std::to_string(child->GetID()) + ", 4);" +
           "insert into TodoPredecessors values (" + std::to_string(other->GetID()) + ", " +
           std::to_string(child->GetID()) + ");");

  // Deletion goes through the ordinary save: the mark on the task tells SaveTodoItem to remove it.
  // Only `top` is marked, and its attached child goes with it.
  top->SetDeleted(TRUE);
  ASSERT_EQ(store.SaveTodoItem(top, TRUE), S_OK);
  EXPECT_EQ(raw.Rows("select Caption from TodoItems"), std::vector<std::string>{"other"});
  EXPECT_EQ(raw.Rows("select NoteID from Notes"), std::vector<std::string>{"31"});
  EXPECT_EQ(raw.Value("select count(*) from Reminders"), "0");
  EXPECT_EQ(raw.Value("select count(*) from ColorCoding"), "0");
  EXPECT_EQ(raw.Value("select count(*) from TodoItemPlaces"), "0");
  EXPECT_EQ(raw.Value("select count(*) from TodoPredecessors"), "0");
  // One tombstone for each deleted task, with its UID and the version it had, 11 and 12. Ordering
  // by version makes the sequence predictable.
  EXPECT_EQ(raw.Rows("select UID || ':' || ObjectType || ':' || Ver from DeletedItems order by Ver"),
            (std::vector<std::string>{"{00000000-0000-0000-0000-0000000000A1}:1:11",
                                      "{00000000-0000-0000-0000-0000000000A2}:1:12"}));
  // DeleteDate is a day count like the other dates, so a value above 45000 shows that a real time
  // was stored and not zero.
  EXPECT_GT(std::stod(raw.Value("select min(DeleteDate) from DeletedItems")), 45000.0);
}

TEST_F(SqliteTodoItemsTest, ASubtreeDeleteThatFailsHalfWayKeepsEverything) {
  OwnedList saved;
  CTodoItem* top = Add(saved, 0, u"top", 1);
  auto* child = new CTodoItem(top);
  child->SetParentItemID(top->GetID());
  ASSERT_EQ(store.SaveTodoItem(child, FALSE), S_OK);
  top->AddChild(std::unique_ptr<CTodoItem>(child));
  RawDb raw(HostFile());
  // The trigger refuses the row of `top` alone, so the child's row can still be deleted. An abort
  // raised in a trigger undoes just its own statement, which means the store has to roll back the
  // rest itself.
  raw.Exec("create trigger refuse before delete on TodoItems when old.TodoItemID = " + std::to_string(top->GetID()) +
           " begin select raise(abort, 'no'); end;");
  top->SetDeleted(TRUE);
  EXPECT_LT(store.SaveTodoItem(top, TRUE), 0);
  EXPECT_EQ(TakeText(store.GetLastErrorText()), u"Error saving the task item to the database.");
  // Both tasks are still there and no tombstone was left, so the subtree deletion is all or
  // nothing.
  EXPECT_EQ(raw.Value("select count(*) from TodoItems"), "2");
  EXPECT_EQ(raw.Value("select count(*) from DeletedItems"), "0");
}

TEST_F(SqliteTodoItemsTest, TheBulkInsertGivesNewIDsLevelByLevel) {
  OwnedList tree;
  for (int t = 0; t < 2; ++t) {
    auto* top = new CTodoItem();
    top->SetCaption(t == 0 ? u"first" : u"second");
    // The IDs 500 and 501 and the children's parent IDs stand for nothing in this file. The insert
    // has to give new IDs and point the children at those.
    top->SetID(500 + t);  // IDs of another file: replaced
    for (int c = 0; c < 2; ++c) {
      auto* child = new CTodoItem(top);
      child->SetCaption(t == 0 ? (c == 0 ? u"1a" : u"1b") : (c == 0 ? u"2a" : u"2b"));
      child->SetParentItemID(500 + t);
      auto* link = new CTodoItemPlace();
      link->SetPlaceID(8);
      child->AddPlace(link);
      if (c == 0) {
        // The grandchild gets no parent ID at all, so its stored parent must come from its place
        // in the tree.
        auto* grandchild = new CTodoItem(child);
        grandchild->SetCaption(t == 0 ? u"1a-x" : u"2a-x");
        child->AddChild(std::unique_ptr<CTodoItem>(grandchild));
      }
      top->AddChild(std::unique_ptr<CTodoItem>(child));
    }
    auto* reminder = new CReminderItem();
    reminder->SetID(900);
    top->SetReminder(std::unique_ptr<CReminderItem>(reminder));
    auto* coding = new CColorCodingItem();
    top->SetColorCoding(std::unique_ptr<CColorCodingItem>(coding));
    tree.items.push_back(top);
  }
  // The second argument matches the number of tasks in the tree: two tops with two children and
  // one grandchild each, 2 * (1 + 2 + 1) = 8.
  ASSERT_EQ(store.InsertTodoItemList(tree.items, 8), S_OK);
  RawDb raw(HostFile());
  // The new IDs show the order of insertion: first the whole top list, then for each top its
  // children followed by their children. "1a-x" therefore comes before "2a".
  EXPECT_EQ(raw.Rows("select Caption from TodoItems order by TodoItemID"),
            (std::vector<std::string>{"first", "second", "1a", "1b", "1a-x", "2a", "2b", "2a-x"}));
  // Counts the tasks whose stored parent is a row of their own tree. Three below each top make 6;
  // a child left with parent 500 would join to nothing and lower the count.
  EXPECT_EQ(raw.Value("select count(*) from TodoItems t join TodoItems p on t.ParentItemID = p.TodoItemID "
                      "where (t.Caption like '1%' and p.Caption in ('first', '1a')) or "
                      "(t.Caption like '2%' and p.Caption in ('second', '2a'))"),
            "6");
  EXPECT_EQ(raw.Value("select count(*) from TodoItemPlaces tp join TodoItems t on t.TodoItemID = tp.TodoItemID "
                      "where t.Caption in ('1a', '1b', '2a', '2b')"),
            "4");
  EXPECT_EQ(raw.Value("select count(*) from Reminders r join TodoItems t on t.TodoItemID = r.TodoItemID "
                      "where t.Caption in ('first', 'second')"),
            "2");
  EXPECT_EQ(raw.Value("select count(*) from ColorCoding"), "2");
  // The new ID is written back to the object in memory as well, not just to the file.
  EXPECT_NE(tree.items.front()->GetReminder()->GetID(), 900);
}

TEST_F(SqliteTodoItemsTest, TheBulkInsertStopsAtTheFirstFailureAndKeepsWhatCameBefore) {
  RawDb raw(HostFile());
  // Refuses the second of three tasks, so that there is one before and one after the failure.
  raw.Exec("create trigger refuse before insert on TodoItems when new.Caption = 'bad' "
           "begin select raise(abort, 'no'); end;");
  OwnedList tree;
  for (const char16_t* caption : {u"good", u"bad", u"never"}) {
    auto* item = new CTodoItem();
    item->SetCaption(caption);
    tree.items.push_back(item);
  }
  EXPECT_EQ(store.InsertTodoItemList(tree.items, 3), CSQLiteDataProvider::SQLiteResultToHResult(SQLITE_CONSTRAINT));
  // Unlike the deletion of a subtree, the bulk insert does not undo earlier work: "good" stays in
  // the file after the error.
  EXPECT_EQ(raw.Rows("select Caption from TodoItems"), std::vector<std::string>{"good"});
  // The third task has still not been saved, so the insert did not go on past the failure.
  EXPECT_TRUE(tree.items.back()->IsNew());
}

TEST_F(SqliteTodoItemsTest, ExpandedStateAndLinksAreSavedOnTheirOwn) {
  CTodoItem task;
  task.SetVer(5);
  ASSERT_EQ(store.SaveTodoItem(&task, FALSE), S_OK);
  ASSERT_EQ(store.SaveIsExpanded(task.GetID(), TRUE), S_OK);
  RawDb raw(HostFile());
  // The version is still 5: saving the expanded state touches its column without counting as a
  // change of the task.
  EXPECT_EQ(raw.Value("select IsExpanded, Ver from TodoItems"), "1|5");

  CTodoItemPlace place;
  place.SetTodoItemID(task.GetID());
  place.SetPlaceID(2);
  ASSERT_EQ(store.SaveTodoItemPlace(&place), S_OK);
  // Saving the same link twice is accepted and leaves a single row.
  ASSERT_EQ(store.SaveTodoItemPlace(&place), S_OK);
  EXPECT_EQ(raw.Value("select count(*) from TodoItemPlaces"), "1");
  // As with tasks, a link is removed by marking it deleted and saving it again.
  place.SetDeleted(TRUE);
  ASSERT_EQ(store.SaveTodoItemPlace(&place), S_OK);
  EXPECT_EQ(raw.Value("select count(*) from TodoItemPlaces"), "0");

  CTodoLink link;
  link.SetTodoItemID(task.GetID());
  link.SetLinkedItemID(9);
  ASSERT_EQ(store.SaveTodoPredecessor(&link), S_OK);
  EXPECT_EQ(raw.Value("select TodoItemID || '>' || LinkedItemID from TodoPredecessors"),
            std::to_string(task.GetID()) + ">9");
  link.SetDeleted(TRUE);
  ASSERT_EQ(store.SaveTodoPredecessor(&link), S_OK);
  EXPECT_EQ(raw.Value("select count(*) from TodoPredecessors"), "0");
}

}  // namespace

namespace {

// The same set-up as above for the calls that take a whole CTodoTree instead of a plain list.
class SqliteTodoTreeTest : public vorbel::test::SqliteFileTest {
 protected:
  void SetUp() override {
    SqliteFileTest::SetUp();
    CreateAndOpen(store);
  }
  CSQLiteDataProvider store;
};

TEST_F(SqliteTodoTreeTest, ATreeInsertedIntoAFileLoadsBackTheSame) {
  CTodoTree source;
  for (int t = 0; t < 3; ++t) {
    auto* top = new CTodoItem();
    top->SetCaption((u"top " + platform::Utf8ToUtf16(std::to_string(t))).c_str());
    // The indexes rise in the order of adding, so the sorted load returns the tasks at the same
    // positions and they can be compared one to one.
    top->SetItemIndex(t * 500);
    for (int c = 0; c < 3; ++c) {
      // The children get no parent ID here; the insert must take it from the tree.
      auto* child = new CTodoItem(top);
      child->SetCaption((u"child " + platform::Utf8ToUtf16(std::to_string(t * 10 + c))).c_str());
      child->SetItemIndex(c * 500);
      child->SetDueDateTime(COleDateTime(45000.0 + c));
      top->AddChild(std::unique_ptr<CTodoItem>(child));
    }
    source.Add(top);
  }
  ASSERT_EQ(store.InsertTodoItems(&source), S_OK);

  CTodoTree loaded;
  // A task that is not in the file. If the load added to the tree instead of replacing its
  // contents, the count below would be 4.
  loaded.Add(new CTodoItem());  // emptied by the load
  ASSERT_EQ(store.GetTodoItemList(&loaded), S_OK);
  ASSERT_EQ(loaded.GetCount(), 3);
  // Three tops with three children each: 3 + 9 = 12, so the children are counted too.
  EXPECT_EQ(loaded.GetItemCount(nullptr), 12);
  for (int t = 0; t < 3; ++t) {
    CTodoItem* a = source.GetAt(t);
    CTodoItem* b = loaded.GetAt(t);
    // The insert wrote the new IDs into the tasks of `source`, which is why they can be compared
    // with the IDs read from the file.
    EXPECT_EQ(b->GetID(), a->GetID());
    EXPECT_EQ(b->GetCaption(), a->GetCaption());
    ASSERT_EQ(b->GetChildCount(), 3);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(b->GetChild(c)->GetID(), a->GetChild(c)->GetID());
      EXPECT_EQ(b->GetChild(c)->GetCaption(), a->GetChild(c)->GetCaption());
      EXPECT_EQ(b->GetChild(c)->GetDueDateTime(FALSE), a->GetChild(c)->GetDueDateTime(FALSE));
      // The loaded child must point at the parent object in this tree, not just hold the right
      // parent ID.
      EXPECT_EQ(b->GetChild(c)->GetParent(), b);
    }
  }
}

}  // namespace
