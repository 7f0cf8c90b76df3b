// The database updater's to-do step on real SQLite data files: parents
// written before children, "<Inbox>", deletions, links, reminders, notes,
// change detection, conflicts, older dataset versions, write failures and
// hostile datasets.
#include "exchange/DBUpdater.h"

#include "tests/exchange/DBUpdaterFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using exchange_test::kHeader;
using exchange_test::U;

// Row and Section both walk this list, so column line and values stay in step. A field given to
// Row under a name that is not listed here is left out without an error.
const std::vector<std::string> kColumns = {
    "UID", "ParentUID", "Caption", "ItemIndex", "ScheduleType", "DueDateTime", "StartDateTime", "LeadTime",
    "CompletionDateTime", "Satisfaction", "Starred", "StarToggleDateTime", "Note", "FlagUID", "Reminder", "NextAlert",
    "AlertAction", "AppPath", "ccUseCustomColorCoding", "ccFont", "ccBold"};

// One [TodoItems] row; fields not given are empty.
std::string Row(int uid, std::initializer_list<std::pair<const char*, std::string>> fields) {
  std::map<std::string, std::string> values(fields.begin(), fields.end());
  // Set after the copy, so the uid argument wins over a "UID" among the fields.
  values["UID"] = U(uid);
  std::string line;
  for (size_t i = 0; i < kColumns.size(); ++i) {
    // The comma is written even when the field is empty, which keeps later values in their
    // columns. Values go in as they are: a caption with a comma or quotes has to be quoted by the
    // caller.
    if (i > 0) line += ',';
    auto it = values.find(kColumns[i]);
    if (it != values.end()) line += it->second;
  }
  return line + "\r\n";
}

// Builds a complete dataset around the rows. Tests for older dataset versions pass their own
// [SysVersions] text as the header.
std::string Section(const std::string& rows, const std::string& header = kHeader) {
  std::string columns;
  for (size_t i = 0; i < kColumns.size(); ++i) columns += (i > 0 ? "," : "") + kColumns[i];
  return header + "[TodoItems]\r\n" + columns + "\r\n" + rows;
}

// Gives just the section, so it has to follow kHeader or the result of Section.
std::string Deleted(std::initializer_list<int> uids) {
  std::string text = "[TodoItems.Deleted]\r\nTodoItemUID\r\n";
  for (int uid : uids) text += U(uid) + "\r\n";
  return text;
}

class DBUpdaterTodosTest : public exchange_test::UpdaterTest {
 protected:
  void SetUp() override {
    UpdaterTest::SetUp();
    // The run's stamp is therefore 100, easy to tell from the 5 or 50 that the tests give to
    // stored tasks.
    SetNextVer(100);
  }
  // Task `id` with UID U(id), stamped `ver`.
  void PutTask(int id, const std::string& caption, int parent = 0, LONGLONG ver = 5) {
    // ID and UID share the same number, so tests can use either. A parent of 0 means top level.
    // The caption goes straight into the SQL and must not contain an apostrophe.
    Exec("insert into TodoItems (TodoItemID, ParentItemID, ItemIndex, Caption, IsComplete, Importance, Urgency, "
         "ScheduleType, CreatedDate, UID, Ver, Satisfaction, Effort) values (" + std::to_string(id) + ", " +
         (parent > 0 ? std::to_string(parent) : "null") + ", 0, '" + caption + "', 0, 100, 100, 0, 40500.25, '" +
         U(id) + "', " + std::to_string(ver) + ", null, 50)");
  }
  std::string Caption(int uid) { return Value("select Caption from TodoItems where UID = '" + U(uid) + "'"); }
  std::string ParentCaption(int uid) {
    return Value("select coalesce(p.Caption, '-') from TodoItems t left join TodoItems p on p.TodoItemID = "
                 "t.ParentItemID where t.UID = '" + U(uid) + "'");
  }
};

// The rows come as grandchild, child, parent. Just the parent can be written at first; the child
// follows once its parent has an ID, then the grandchild.
TEST_F(DBUpdaterTodosTest, ChildrenBeforeTheirParentsAreWrittenInALaterPass) {
  std::string text = Section(Row(3, {{"ParentUID", U(2)}, {"Caption", "Grandchild"}}) +
                             Row(2, {{"ParentUID", U(1)}, {"Caption", "Child"}}) + Row(1, {{"Caption", "Parent"}})) +
                     "[TodoItems.Dependency]\r\nTaskUID,DependencyUID\r\n" + U(3) + "," + U(1) + "\r\n";
  ASSERT_TRUE(Apply(text));
  // Each task counts once, however many passes went over its row.
  EXPECT_EQ(Count(CDBUpdater::kTodoItemsSaved), 3);
  EXPECT_EQ(ParentCaption(3), "Child");
  EXPECT_EQ(ParentCaption(2), "Parent");
  EXPECT_EQ(ParentCaption(1), "-");
  EXPECT_EQ(Count(CDBUpdater::kTodoDependencies), 1);
  // The link names tasks by UID and can be stored only after both have an ID in this file.
  EXPECT_EQ(Value("select o.Caption from TodoPredecessors l join TodoItems o on o.TodoItemID = l.LinkedItemID"),
            "Parent");
  // The later passes use the same stamp as the first one.
  EXPECT_EQ(Rows("select distinct Ver from TodoItems"), std::vector<std::string>{"100"});
  EXPECT_EQ(NextVer(), 101);
}

// With 300 levels listed from the bottom up, a pass in file order can place just one more level. A
// fixed limit on passes or one that gives up early would leave tasks out.
TEST_F(DBUpdaterTodosTest, ALongChainInReverseOrderIsWrittenWhole) {
  constexpr int kDepth = 300;
  std::string rows;
  for (int n = kDepth; n >= 1; --n) {
    rows += n > 1 ? Row(n, {{"ParentUID", U(n - 1)}, {"Caption", "Level " + std::to_string(n)}})
                  : Row(n, {{"Caption", "Level 1"}});
  }
  ASSERT_TRUE(Apply(Section(rows)));
  EXPECT_EQ(Count(CDBUpdater::kTodoItemsSaved), kDepth);
  EXPECT_EQ(ParentCaption(kDepth), "Level " + std::to_string(kDepth - 1));
  // Level 1 is the one task without a parent. A leftover "<Inbox>" would also sit at the top level
  // and make this 2.
  EXPECT_EQ(Value("select count(*) from TodoItems where ParentItemID is null"), "1");
}

TEST_F(DBUpdaterTodosTest, AnItemWithAnUnknownParentGoesToTheInbox) {
  ASSERT_TRUE(Apply(Section(Row(1, {{"ParentUID", U(9)}, {"Caption", "Orphan"}}))));
  EXPECT_EQ(ParentCaption(1), "<Inbox>");
  // There is a single inbox, it sits at the top level, and it stays because it now has a child.
  EXPECT_EQ(Value("select count(*) from TodoItems where Caption = '<Inbox>' and ParentItemID is null"), "1");
}

TEST_F(DBUpdaterTodosTest, DeletingAnItemMovesItsChildrenToTheInbox) {
  PutTask(1, "Parent");
  PutTask(2, "Child", 1);
  // Gives the task a reminder, a colour coding and a note, which have to disappear together with
  // it.
  Exec("insert into Reminders (ReminderID, TodoItemID, Reminder, NextAlert) values (1, 1, 40600.5, 40600.5)");
  Exec("insert into ColorCoding (ColorCodingID, TodoItemID, Font) values (3, 1, 'Tahoma')");
  Exec("insert into Notes (NoteID, Note) values (4, 'n')");
  Exec("update TodoItems set NoteID = 4 where TodoItemID = 1");
  ASSERT_TRUE(Apply(std::string(kHeader) + Deleted({1, 7})));
  // U(7) is not in the file but still counts, because its tombstone is new here.
  EXPECT_EQ(Count(CDBUpdater::kDeletedTodoItems), 2);
  EXPECT_EQ(Count(CDBUpdater::kReminders), 1);
  EXPECT_EQ(Count(CDBUpdater::kColorCodings), 1);
  EXPECT_EQ(Value("select count(*) from ColorCoding"), "0");
  // The child is kept although its parent was deleted, since the dataset did not delete the child.
  EXPECT_EQ(ParentCaption(2), "<Inbox>");
  EXPECT_EQ(Caption(1), "<none>");
  EXPECT_EQ(Value("select count(*) from Reminders"), "0");
  EXPECT_EQ(Value("select count(*) from Notes"), "0");
  EXPECT_EQ(Rows("select UID, ObjectType from DeletedItems order by UID"),
            (std::vector<std::string>{U(1) + "|1", U(7) + "|1"}));
  // A deletion already known as a tombstone is not counted again.
  ASSERT_TRUE(Apply(std::string(kHeader) + Deleted({7})));
  EXPECT_EQ(Total(), 0);
}

// A task deleted by the dataset takes its places in the manual orders
// along: the store may give its ID to the next new task.
TEST_F(DBUpdaterTodosTest, DeletingAnItemTakesItsStarredPlaceAlong) {
  PutTask(1, "Gone");
  PutTask(2, "Kept");
  // Both tasks have a place in the same view, so the check below shows that the deletion removes
  // one row and leaves the other.
  Exec("insert into ViewIndexes (ViewID, TodoItemID, ItemIndex, Ver) values (1, 1, 500, 5), (1, 2, 1000, 5)");
  ASSERT_TRUE(Apply(std::string(kHeader) + Deleted({1})));
  EXPECT_EQ(Caption(1), "<none>");
  EXPECT_EQ(Rows("select TodoItemID, ItemIndex from ViewIndexes"), (std::vector<std::string>{"2|1000"}));
}

// Whether the inbox may go is known only when the rest of the dataset has been applied, because
// earlier steps can empty it or add to it.
TEST_F(DBUpdaterTodosTest, AnInboxDeletionWaitsForTheEndOfTheRun) {
  PutTask(1, "<Inbox>");
  PutTask(2, "In the inbox", 1);
  std::string inboxUid = U(1);
  // With a child: kept, and no tombstone that would delete it elsewhere.
  ASSERT_TRUE(Apply(std::string(kHeader) + Deleted({1})));
  EXPECT_EQ(Caption(1), "<Inbox>");
  EXPECT_EQ(Value("select count(*) from DeletedItems"), "0");
  EXPECT_EQ(Count(CDBUpdater::kDeletedTodoItems), 0);
  // Emptied by the same dataset: deleted at the end.
  ASSERT_TRUE(Apply(std::string(kHeader) + Deleted({2, 1})));
  EXPECT_EQ(Value("select count(*) from TodoItems"), "0");
  // Now that the inbox is really gone it gets its tombstone, next to that of its child.
  EXPECT_EQ(Rows("select UID from DeletedItems order by UID"), (std::vector<std::string>{U(1), U(2)}));
  EXPECT_EQ(Count(CDBUpdater::kTodoItemsSaved), 1);
}

TEST_F(DBUpdaterTodosTest, ChangesAreDetectedFieldByFieldWithTolerances) {
  PutTask(1, "Task");
  // 40601.5 is noon on 2011-02-27, the same moment that the rows below give as text.
  Exec("update TodoItems set ScheduleType = 1, DueDateTime = 40601.5, Satisfaction = 3, CreatedDate = null where "
       "TodoItemID = 1");
  // A different satisfaction alone is no reason to write a task. A due date two seconds later,
  // about 0.00002 days, is beyond the tolerance and is written.
  struct Case {
    const char* what;
    std::string row;
    bool written;
  } cases[] = {
      {"identical", Row(1, {{"Caption", "Task"}, {"ItemIndex", "0"}, {"ScheduleType", "1"}, {"DueDateTime", "2011-02-27T12:00:00"}}),
       false},
      {"satisfaction only",
       Row(1, {{"Caption", "Task"}, {"ItemIndex", "0"}, {"ScheduleType", "1"}, {"DueDateTime", "2011-02-27T12:00:00"}, {"Satisfaction", "5"}}),
       false},
      {"two seconds later", Row(1, {{"Caption", "Task"}, {"ItemIndex", "0"}, {"ScheduleType", "1"}, {"DueDateTime", "2011-02-27T12:00:02"}}),
       true},
  };
  // The case that writes comes last, so the first two are compared with the task as it was stored
  // at the start.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Apply(Section(c.row)));
    EXPECT_EQ(Count(CDBUpdater::kTodoItemsSaved), c.written ? 1 : 0);
  }
}

TEST_F(DBUpdaterTodosTest, ContextLinksAreMergedAndRemindersNotesAndColoursFollowTheRow) {
  for (int p = 1; p <= 3; ++p) {
    Exec("insert into Places (PlaceID, Caption, UID, Ver) values (" + std::to_string(p) + ", 'P', '" + U(100 + p) +
         "', 5)");
  }
  PutTask(1, "Task");
  // The dataset names contexts 102, 103 and the unknown 199 for this task. So the link to 1 goes,
  // the one to 2 stays, the one to 3 is new, and 199 is skipped.
  Exec("insert into TodoItemPlaces (TodoItemID, PlaceID) values (1, 1), (1, 2)");
  Exec("insert into Reminders (ReminderID, TodoItemID, Reminder, NextAlert) values (1, 1, 40600.5, 40600.5)");
  Exec("insert into Notes (NoteID, Note) values (4, 'old')");
  Exec("update TodoItems set NoteID = 4 where TodoItemID = 1");
  PutTask(2, "Other");
  // The row of task 1 has an empty note and no reminder fields, and that means they are to be
  // removed, not left as they are.
  std::string text =
      Section(Row(1, {{"Caption", "Task"}, {"Note", ""}}) +
              Row(2, {{"Caption", "Other"}, {"Note", "\"new, note\""}, {"Reminder", "40700.5"},
                      {"NextAlert", "40700.5"}, {"AlertAction", "1"}, {"AppPath", "\\Windows\\evil.exe"},
                      {"ccUseCustomColorCoding", "1"}, {"ccFont", "Tahoma"}, {"ccBold", "1"}})) +
      "[TodoItemPlaces]\r\nTodoItemUID,PlaceUID\r\n" + U(1) + "," + U(102) + "\r\n" + U(1) + "," + U(103) + "\r\n" +
      U(1) + "," + U(199) + "\r\n";
  ASSERT_TRUE(Apply(text));
  EXPECT_EQ(Rows("select PlaceID from TodoItemPlaces where TodoItemID = 1 order by PlaceID"),
            (std::vector<std::string>{"2", "3"}));
  EXPECT_EQ(Count(CDBUpdater::kTodoItemPlaces), 2);  // 1 removed, 3 added
  // Task 1 lost its reminder and its note; task 2 got both and a colour coding.
  EXPECT_EQ(Rows("select TodoItemID, AppPath, AlertAction from Reminders"),
            (std::vector<std::string>{"2|\\Windows\\evil.exe|131073"}));
  // One reminder removed from task 1 and one written for task 2.
  EXPECT_EQ(Count(CDBUpdater::kReminders), 2);
  EXPECT_EQ(Rows("select t.TodoItemID, n.Note from TodoItems t join Notes n on n.NoteID = t.NoteID"),
            (std::vector<std::string>{"2|new, note"}));
  // The old note's row was deleted and not just detached from the task.
  EXPECT_EQ(Value("select count(*) from Notes"), "1");
  EXPECT_EQ(Rows("select TodoItemID, Font, Bold from ColorCoding"), (std::vector<std::string>{"2|Tahoma|1"}));
}

TEST_F(DBUpdaterTodosTest, ConflictsAndTombstonesFollowTheRules) {
  // Stamp 50 lies after the last sync version 10 used below, so both tasks count as changed here
  // since then.
  PutTask(1, "Local edit", 0, 50);
  PutTask(2, "Local edit too", 0, 50);
  Exec("insert into DeletedItems (UID, ObjectType, DeleteDate, Ver) values ('" + U(3) + "', 1, 40600, 7)");
  std::string text = Section(Row(1, {{"Caption", "Remote"}}) + Row(3, {{"Caption", "Deleted here"}})) + Deleted({2});
  // Rule 2 with last sync 10: the update of task 1 is refused, and the tombstone keeps task 3 from
  // coming back.
  ASSERT_TRUE(Apply(text, 0, 2, 10));
  EXPECT_EQ(Caption(1), "Local edit");
  EXPECT_EQ(Caption(2), "<none>");  // a deletion wins over a local change
  EXPECT_EQ(Caption(3), "<none>");
  // The second argument is now 1 and the rule 0, and the same dataset overwrites the local edit
  // and brings task 3 back.
  ASSERT_TRUE(Apply(text, 1, 0, 10));
  EXPECT_EQ(Caption(1), "Remote");
  EXPECT_EQ(Caption(3), "Deleted here");
  // The tombstone has to go once the task exists again, or the next export would report it as
  // deleted.
  EXPECT_EQ(Value("select count(*) from DeletedItems where UID = '" + U(3) + "'"), "0");
}

// An "<Inbox>" made for an item that then stays as the desktop has it is
// deleted again and its stamp given back; when the counter cannot be read
// after that, the run fails rather than counting as done with a counter
// that is not the file's.
TEST_F(DBUpdaterTodosTest, ARunWhoseCounterCannotBeReadAgainFails) {
  PutTask(1, "Local edit", 0, 50);
  // The unknown parent makes the run create an "<Inbox>", but rule 2 refuses the row, so the inbox
  // stays empty and is removed again.
  const std::string text = Section(Row(1, {{"ParentUID", U(9)}, {"Caption", "Remote"}}));
  for (bool unreadable : {false, true}) {
    SCOPED_TRACE(unreadable ? "the counter cannot be read" : "the counter is read");
    // Makes the fixture's store fail when it reads the counter again. It is switched off right
    // after the run, so the checks work with a normal store.
    store_.failReload = unreadable;
    EXPECT_EQ(Apply(text, 0, 2, 10), unreadable ? FALSE : TRUE);
    store_.failReload = false;
    EXPECT_EQ(Caption(1), "Local edit");
    EXPECT_EQ(Value("select count(*) from TodoItems where Caption = '<Inbox>'"), "0");
    // Holds for both cases: even when the run fails, the counter in the file is back at 100.
    EXPECT_EQ(NextVer(), 100) << "the stamp of the inbox was not given back";
  }
}

// A column in the dataset is used only if the dataset's version is known to fill it. Otherwise the
// stored value stays or the field is worked out from others.
TEST_F(DBUpdaterTodosTest, OlderDatasetVersionsKeepWhatTheyDoNotCarry) {
  PutTask(1, "Starred");
  Exec("update TodoItems set Starred = 1, StarToggleDateTime = 40500.5 where TodoItemID = 1");
  std::string v2 = "[SysVersions]\r\nFileVersion\r\n2\r\n";
  ASSERT_TRUE(Apply(Section(Row(1, {{"Caption", "Renamed"}, {"Starred", "0"}, {"ScheduleType", "1"},
                                    {"DueDateTime", "2011-02-27T12:00:00"}, {"StartDateTime", "2011-02-25T12:00:00"}}),
                            v2)));
  // For version 2 the star of the row is ignored and the stored 1 stays, while the start date is
  // taken: noon on 2011-02-25 is 40599.5.
  EXPECT_EQ(Value("select Caption || '|' || Starred || '|' || StartDateTime from TodoItems"), "Renamed|1|40599.5");
  std::string v1 = "[SysVersions]\r\nFileVersion\r\n1\r\n";
  ASSERT_TRUE(Apply(Section(Row(2, {{"Caption", "Lead"}, {"ScheduleType", "1"}, {"DueDateTime", "2011-02-27T12:00:00"},
                                    {"StartDateTime", "2011-01-01T00:00:00"}, {"LeadTime", "1.5"}}),
                            v1)));
  // For version 1 the start comes from due date and lead time, 40601.5 - 1.5 = 40600.0, and the
  // start date in the row is ignored.
  EXPECT_EQ(Value("select StartDateTime from TodoItems where UID = '" + U(2) + "'"), "40600.0");
  // Unscheduled: whatever dates the row holds stay unset.
  ASSERT_TRUE(Apply(Section(Row(3, {{"Caption", "No dates"}, {"ScheduleType", "0"},
                                    {"DueDateTime", "2011-02-27T12:00:00"}}))));
  EXPECT_EQ(Value("select coalesce(DueDateTime, 0) from TodoItems where UID = '" + U(3) + "'"), "0");
}

TEST_F(DBUpdaterTodosTest, AnItemThatCannotBeWrittenFailsTheRunButKeepsWhatWasApplied) {
  // The trigger refuses one caption, which gives a write failure for a single task while the rest
  // of the file stays writable.
  Exec("create trigger refuse before insert on TodoItems when new.Caption = 'boom' begin select raise(abort, 'no'); "
       "end");
  std::string text = Section(Row(1, {{"Caption", "boom"}}) + Row(2, {{"ParentUID", U(1)}, {"Caption", "Child"}}) +
                             Row(3, {{"Caption", "Fine"}})) +
                     "[Config]\r\nName,Value\r\nSORT_TYPE,1\r\n";
  EXPECT_FALSE(Apply(text));
  EXPECT_EQ(Count(CDBUpdater::kTodoItemsSaved), 1);
  // The child is not written either: its parent is in the dataset but could not be stored, and
  // that is no reason to move the child to the inbox.
  EXPECT_EQ(Rows("select Caption from TodoItems"), std::vector<std::string>{"Fine"});
  // The steps after the failed one did not run.
  EXPECT_EQ(Value("select PropValue from VorbelSys where PropName = 'SORT_TYPE'"), "<none>");
  // A failed run leaves no sync time, so it does not pass for a finished one.
  EXPECT_EQ(Value("select PropValue from VorbelSys where PropName = 'LASTSYNCW'"), "<none>");
  // Once the cause is gone, the same dataset applies the rest.
  Exec("drop trigger refuse");
  ASSERT_TRUE(Apply(text));
  // "Fine" is already stored and unchanged, so just the parent and its child are counted.
  EXPECT_EQ(Count(CDBUpdater::kTodoItemsSaved), 2);
  EXPECT_EQ(ParentCaption(2), "boom");
}

// Three kinds of loop: 2 and 3 name each other, 4 names itself, and 1 and 5 form a loop between a
// stored task and a new one.
TEST_F(DBUpdaterTodosTest, ParentCyclesNeverReachTheFile) {
  PutTask(1, "Stored");
  // New items that are each other's parent, one that is its own parent, and
  // a stored item moved under a new item that is its own child.
  std::string text = Section(Row(2, {{"ParentUID", U(3)}, {"Caption", "A"}}) +
                             Row(3, {{"ParentUID", U(2)}, {"Caption", "B"}}) +
                             Row(4, {{"ParentUID", U(4)}, {"Caption", "Self"}}) +
                             Row(5, {{"ParentUID", U(1)}, {"Caption", "Under stored"}}) +
                             Row(1, {{"ParentUID", U(5)}, {"Caption", "Stored"}}));
  ASSERT_TRUE(Apply(text));
  // No task is dropped because of a loop: all five are written, with the loop broken somewhere.
  EXPECT_EQ(Count(CDBUpdater::kTodoItemsSaved), 5);
  // Following the parents from every item ends at the top.
  auto rows = Rows("with recursive up(id, parent, depth) as (select TodoItemID, ParentItemID, 0 from TodoItems "
                   "union all select up.id, t.ParentItemID, up.depth + 1 from up join TodoItems t on t.TodoItemID = "
                   "up.parent where up.depth < 50) select max(depth) from up");
  ASSERT_EQ(rows.size(), 1u);
  // The query stops climbing at depth 50, so a loop would give 50, while a proper tree of these
  // few tasks stays far below 10.
  EXPECT_LT(std::stoi(rows[0]), 10);
}

TEST_F(DBUpdaterTodosTest, HostileRowsAreSkippedAndNeverReachTheSql) {
  PutTask(1, "Kept");
  // A caption of 300000 characters has to arrive whole, as the check below compares its full text.
  std::string huge(300000, 'y');
  // Rows without a well-formed UID are skipped, and so is one with a malformed parent, which does
  // not go to the inbox. The apostrophe and the doubled quotes are ordinary caption text and must
  // be kept. The deletion of U(1) lacks its opening brace, so it does not count.
  std::string text = Section(std::string("x' or ''=',,Evil\r\n") + "'); drop table TodoItems; --,,Evil\r\n" +
                             Row(2, {{"ParentUID", "{bad}"}, {"Caption", "Bad parent"}}) +
                             Row(3, {{"Caption", "\"It's \"\"quoted\"\", O'Hara; --\""}}) +
                             Row(4, {{"Caption", huge}}) + Row(3, {{"Caption", "Duplicate"}}) +
                             "garbage without commas\r\n\"unbalanced, quote\r\n,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,\r\n") +
                     "[TodoItems.Deleted]\r\nTodoItemUID\r\n' or 1=1 --\r\n" + U(1).substr(1) + "\r\n" +
                     "[TodoItemPlaces]\r\nTodoItemUID,PlaceUID\r\n" + U(3) + ",x'--\r\n" +
                     "[TodoItems.Dependency]\r\nTaskUID,DependencyUID\r\n" + U(3) + ",'); delete from TodoItems;--\r\n";
  ASSERT_TRUE(Apply(text));
  // "Kept" was not deleted, the first row for U(3) wins over the later duplicate, and U(2) with
  // its bad parent is missing.
  EXPECT_EQ(Rows("select Caption from TodoItems order by TodoItemID"),
            (std::vector<std::string>{"Kept", "It's \"quoted\", O'Hara; --", huge}));
  EXPECT_EQ(Value("select count(*) from DeletedItems"), "0");
  EXPECT_EQ(Value("select count(*) from TodoPredecessors"), "0");
}

TEST_F(DBUpdaterTodosTest, NumbersOutOfEveryRangeAreStoredOrDroppedButNeverCrash) {
  // The values leave their types in different ways: more than 64 bits, one below the smallest
  // 32-bit number, an impossible date, a double near its limit, one beyond it, "nan" and
  // hexadecimal notation.
  std::string text = Section(Row(1, {{"Caption", "Big"}, {"ItemIndex", "99999999999999999999"},
                                     {"ScheduleType", "1"}, {"DueDateTime", "9999-99-99T99:99:99"},
                                     {"Satisfaction", "-2147483649"}, {"Reminder", "1e308"}, {"NextAlert", "nan"},
                                     {"AlertAction", "0xFFFFFFFF"}, {"ccUseCustomColorCoding", "1"},
                                     {"ccBold", "-1e400"}}));
  ASSERT_TRUE(Apply(text));
  // The test asks just that the task and its reminder exist, not which numbers they ended up with.
  EXPECT_EQ(Caption(1), "Big");
  EXPECT_EQ(Value("select count(*) from Reminders"), "1");
}

TEST_F(DBUpdaterTodosTest, WithoutAnInboxOrphansGoToTheTopLevel) {
  // This trigger refuses the inbox alone. Unlike a failed task, a missing inbox does not fail the
  // run: the orphan is stored without a parent.
  Exec("create trigger refuse before insert on TodoItems when new.Caption = '<Inbox>' begin select raise(abort, "
       "'no'); end");
  ASSERT_TRUE(Apply(Section(Row(1, {{"ParentUID", U(9)}, {"Caption", "Orphan"}}))));
  EXPECT_EQ(ParentCaption(1), "-");
}

TEST_F(DBUpdaterTodosTest, ARunInsideTheCallersTransactionWritesWithoutGroupsOfItsOwn) {
  // SQLite does not nest transactions, so the run has to notice the open one and must not begin,
  // commit or roll back on its own.
  ASSERT_EQ(store_.BeginTransaction(), S_OK);
  ASSERT_TRUE(Apply(Section(Row(1, {{"Caption", "Inside"}}))));
  // Succeeds only if the transaction is still open, which shows that the run did not end it.
  ASSERT_EQ(store_.CommitTransaction(), S_OK);
  EXPECT_EQ(Caption(1), "Inside");
}

// The engine gives a group up at its commit (a full disk, say): the run
// fails, none of the group's records stay, and the transaction that the
// refusal ended is not rolled back a second time.
TEST_F(DBUpdaterTodosTest, AGroupWhoseCommitIsRefusedFailsTheRunAndIsNotRolledBackAgain) {
  // Handed to the trace callback below, which counts each rollback sent while no transaction is
  // open.
  struct Watch {
    sqlite3* db = nullptr;
    int strayRollbacks = 0;
  } watch;
  {
    // Prepared just to get at the connection through sqlite3_db_handle. The handle belongs to the
    // store and is not closed here.
    CSQLiteStatement s;
    ASSERT_EQ(store_.PrepareStatement("select 1", &s), SQLITE_OK);
    watch.db = sqlite3_db_handle(s.Get());
  }
  // A commit hook that returns nonzero makes SQLite turn the commit into a rollback, so the
  // transaction is already over when the error is reported.
  sqlite3_commit_hook(watch.db, [](void*) { return 1; }, nullptr);
  sqlite3_trace_v2(
      watch.db, SQLITE_TRACE_STMT,
      [](unsigned, void* context, void* statement, void*) {
        auto* watch = static_cast<Watch*>(context);
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        // A nonzero autocommit state means that no transaction is open, so a rollback starting at
        // that moment has nothing to undo.
        if (sql != nullptr && std::string(sql) == "rollback" && sqlite3_get_autocommit(watch->db) != 0)
          ++watch->strayRollbacks;
        return 0;
      },
      &watch);
  EXPECT_FALSE(Apply(Section(Row(1, {{"Caption", "Refused"}}))));
  // Both callbacks are removed before the checks, because the connection outlives the local watch
  // that the trace points at.
  sqlite3_commit_hook(watch.db, nullptr, nullptr);
  sqlite3_trace_v2(watch.db, 0, nullptr, nullptr);
  EXPECT_EQ(Value("select count(*) from TodoItems"), "0");
  EXPECT_EQ(watch.strayRollbacks, 0);
}

TEST_F(DBUpdaterTodosTest, ADatasetOfDeletionsOnlyDeletes) {
  PutTask(1, "One");
  PutTask(2, "Two");
  // Task 1 is not mentioned in the dataset at all, and that does not delete it: a deletion has to
  // be listed.
  ASSERT_TRUE(Apply(std::string(kHeader) + Deleted({2})));
  EXPECT_EQ(Rows("select Caption from TodoItems"), std::vector<std::string>{"One"});
  EXPECT_EQ(Count(CDBUpdater::kDeletedTodoItems), 1);
}

}  // namespace
