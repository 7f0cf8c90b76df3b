// Round trips between two SQLite data files: the changes of one file are
// exported with the difference extractor and applied to the other with the
// database updater; afterwards every record matched by UID agrees in every
// stored field except the file-local ones (IDs, and Ver; parents, notes and
// flags compare by what they point at).
#include "exchange/DBUpdater.h"

#include "exchange/DiffExtractor.h"
#include "model/TodoItem.h"
#include "tests/exchange/DBUpdaterFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using exchange_test::U;

// Tombstones are dated today: older ones would be purged by the next export.
const std::string kToday = "julianday('now') - 2415018.5";

// Every stored field of the file, record by record, keyed by UIDs.
std::vector<std::string> Canonical(CSQLiteDataProvider& store, bool withTombstones = true) {
  // Every query opens with a literal tag and replaces local IDs by UIDs through joins, so two
  // files with different row IDs give equal text. Dates and other reals are printed with six
  // decimals, which hides differences far below a second. "is not" instead of "<>" keeps tasks
  // whose caption is null, while the "<Inbox>" row stays out because each file manages its own.
  static const char* const kQueries[] = {
      "select 'T', t.UID, coalesce(p.UID, '-'), t.ItemIndex, t.Caption, t.IsComplete, t.Importance, t.Urgency, "
      "t.HideInToDo, t.HideInToDoThisTask, t.GoalFor, t.ScheduleType, printf('%.6f', t.CompletionDateTime), "
      "printf('%.6f', t.DueDateTime), printf('%.6f', t.LeadTime), printf('%.6f', t.EstimateMin), "
      "printf('%.6f', t.EstimateMax), t.RecType, printf('%.6f', t.RecStartDate), printf('%.6f', t.RecEndDate), "
      "t.RecOccurrences, t.RecInterval, t.RecInstance, t.RecDOWMask, t.RecDayOfMonth, t.RecMonthOfYear, "
      "t.RecUseCompletionDate, t.RecUncompleteSubtasks, t.RecGeneratedCount, t.CompleteInOrder, t.Effort, "
      "t.Satisfaction, t.IsProject, t.ProjectStatus, n.Note, printf('%.6f', t.CreatedDate), "
      "printf('%.6f', t.LastModified), t.IsExpanded, t.RecUncomplIfCompl, printf('%.6f', t.RecHourDelta), "
      "t.RecDNCCCopy, t.RecRecurWSC, t.DependOper, printf('%.6f', t.StartDateTime), f.UID, t.Starred, "
      "printf('%.6f', t.StarToggleDateTime) from TodoItems t left join TodoItems p on p.TodoItemID = t.ParentItemID "
      "left join Notes n on n.NoteID = t.NoteID left join Flags f on f.FlagID = t.FlagID "
      "where t.Caption is not '<Inbox>'",
      "select 'R', t.UID, printf('%.6f', r.Reminder), printf('%.6f', r.NextAlert), r.AutoAlert, "
      "printf('%.6f', r.AutoAlertDelta), r.LimitAutoAlertCount, r.MaxAutoAlertCount, r.AutoAlertIndex, "
      "r.ReminderState, r.AlertAction, coalesce(r.Email, ''), coalesce(r.AppPath, ''), coalesce(r.AudioFile, ''), "
      "coalesce(r.PPCAudioFile, '') from Reminders r "
      "join TodoItems t on t.TodoItemID = r.TodoItemID",
      "select 'C', t.UID, c.Font, c.Size, c.Bold, c.Italic, c.Underline, c.StrikeThrough, c.FontColor, "
      "c.HighlightColor, c.ChildrenIheritColorCoding, c.UnderlineColor, c.SideBarColor, c.BackgroundColor1_1, "
      "c.BackgroundColor1_2, c.BackgroundColor2_1, c.BackgroundColor2_2, c.UnderlineEntireRowColor, "
      "c.UnderlineEntireRowthickness, c.UnderlineDotted, c.BackgroundGradientToCenter, "
      "c.IndentRowLineAndBackground from ColorCoding c join TodoItems t on t.TodoItemID = c.TodoItemID",
      "select 'L', t.UID, p.UID from TodoItemPlaces l join TodoItems t on t.TodoItemID = l.TodoItemID "
      "join Places p on p.PlaceID = l.PlaceID",
      "select 'D', t.UID, o.UID from TodoPredecessors l join TodoItems t on t.TodoItemID = l.TodoItemID "
      "join TodoItems o on o.TodoItemID = l.LinkedItemID",
      "select 'P', p.UID, p.Caption, p.HideFromTodo, p.HideFromItemProps, hex(p.OpenHours), "
      "printf('%.6f', p.Latitude), printf('%.6f', p.Longitude), p.Radius, n.Note from Places p "
      "left join Notes n on n.NoteID = p.NoteID",
      "select 'PR', c.UID, o.UID from PlaceRelations r join Places c on c.PlaceID = r.PlaceID "
      "join Places o on o.PlaceID = r.ParentPlaceID",
      "select 'F', UID, Caption, HideInSelector, \"Index\", Shortcut, hex(Icon) from Flags",
      "select 'V', v.ViewID, t.UID, v.ItemIndex from ViewIndexes v join TodoItems t on t.TodoItemID = v.TodoItemID",
      "select 'S', PropName, PropValue from VorbelSys where PropName in ('SORT_TYPE', 'COMPUTEDSORTPRIORITY', "
      "'DDW', 'SDW', 'WDW', 'OVERDUEBOOST', 'ENCPROJ', 'EPTOPLEV', 'EPPREFIX', 'EPSUFFIX', 'EPPREFIXNOT')",
      "select 'X', UID, ObjectType from DeletedItems",
  };
  std::vector<std::string> rows;
  for (const char* sql : kQueries) {
    // The eight characters "select '" come before the tag, so index 8 is its first letter. The
    // tombstone query is the one whose tag starts with X.
    if (!withTombstones && sql[8] == 'X') continue;
    CSQLiteStatement s;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns a vector.
    EXPECT_EQ(store.PrepareStatement(sql, &s), SQLITE_OK) << sql;
    while (s.Step() == SQLITE_ROW) {
      std::string row;
      // Columns are joined with '|', and a null is written as NULL so that it differs from an
      // empty text: a note that is missing and a note that is empty do not compare equal.
      for (int i = 0; i < sqlite3_column_count(s.Get()); ++i) {
        if (i > 0) row += '|';
        const unsigned char* text = sqlite3_column_text(s.Get(), i);
        row += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
      }
      rows.push_back(row);
    }
  }
  // Rows come back in whatever order each file stores them, so they are sorted before comparing.
  // Duplicates stay in, which lets a record written twice show up as a difference.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Holds two open data files: A (a_, memberA_) is set up here, B (store_, member_) comes from the
// base fixture. A test changes one side with ChangeA or ChangeB, carries the changes over with
// Transfer and compares both sides with Canonical.
class DBUpdaterRoundTripTest : public exchange_test::UpdaterTest {
 protected:
  // The base fixture goes first. The file of A has to be created before it can be opened, and
  // opened before memberA_ is built on top of it.
  void SetUp() override {
    UpdaterTest::SetUp();  // store_ is file B
    hostA_ = vorbel::test::TempDir() / "A.vbd";
    pathA_ = vorbel::test::PlatformPathOfHost(hostA_);
    ASSERT_EQ(a_.CreateDatabase(pathA_.c_str(), nullptr, nullptr), S_OK);
    ASSERT_EQ(a_.Open(pathA_.c_str(), nullptr, nullptr, 0, TRUE), S_OK);
    memberA_.reset(CSyncDataProvider::CreateFromDataProvider(&a_, TRUE));
    ASSERT_NE(memberA_, nullptr);
  }
  // Reverse of SetUp: memberA_ was built on a pointer to a_, so it is released before a_ is
  // closed.
  void TearDown() override {
    memberA_.reset();
    a_.Close();
    UpdaterTest::TearDown();
  }

  // A failing ASSERT leaves just this helper. The calling test is marked as failed but runs on
  // with its next statement.
  void ExecA(const std::string& sql) { ASSERT_EQ(a_.ExecuteNonQuery(sql.c_str()), SQLITE_OK) << sql; }
  // Runs a change on A with the next version stamp in place of "$V".
  void ChangeA(std::string sql) {
    // One stamp is fetched per call, so several "$V" in one statement share it, as the two
    // tombstones inserted together on B do later on.
    LONGLONG version = 0;
    ASSERT_EQ(a_.GetNextVersion(&version), S_OK);
    // Searching from the start each time still ends, because the replacement is made of digits and
    // cannot bring in another "$V".
    for (size_t at = sql.find("$V"); at != std::string::npos; at = sql.find("$V")) {
      sql.replace(at, 2, std::to_string(version));
    }
    ExecA(sql);
  }
  // Same as ChangeA for file B. The two files count their versions separately, so a stamp from one
  // says nothing about the other.
  void ChangeB(std::string sql) {
    LONGLONG version = 0;
    ASSERT_EQ(store_.GetNextVersion(&version), S_OK);
    for (size_t at = sql.find("$V"); at != std::string::npos; at = sql.find("$V")) {
      sql.replace(at, 2, std::to_string(version));
    }
    Exec(sql);
  }

  // Exports the changes of `from` after `stamp` and applies them to `to`.
  BOOL Transfer(CSyncDataProvider* from, LONGLONG stamp, CSyncDataProvider* to, LONGLONG* maxVersion,
                int rule = 0, LONGLONG lastSync = 0, bool utf8 = true) {
    std::filesystem::path file = exchange_test::HostFile("transfer.csv");
    // Every transfer uses the same file name. Without the removal, a failed export could leave the
    // previous dataset in place, and the updater would apply that one unnoticed.
    std::filesystem::remove(file);
    std::u16string path = platform::PlatformPath(file);
    CDiffExtractor extractor(from, path.c_str(), nullptr);
    // The extractor reports through maxVersion how far it exported, and the tests pass that value
    // as the stamp of the next transfer. A failure here is recorded, and the updater still runs.
    EXPECT_TRUE(extractor.GetModified(stamp, maxVersion, nullptr, utf8 ? TRUE : FALSE, 0));
    // The encoding flag has to be the same as for the export, since both ends work on the same
    // file.
    CDBUpdater updater(to, path.c_str(), 0, rule, lastSync, utf8 ? TRUE : FALSE, nullptr);
    // The counters are handed out one by one: ten before the version output and three after it, so
    // counts_ must have room for at least 13 values.
    LONG* c = counts_.data();
    BOOL ok = updater.ApplyModifications(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8], &c[9], 0,
                                         &version_, &c[10], &c[11], &c[12]);
    // Kept in the fixture because the updater is gone once this function returns.
    runVersion_ = updater.GetRunVersion();
    return ok;
  }

  // A file with a bit of everything; every record stamped 5, NEXTVER 10.
  void PopulateA() {
    // 24 digits F and 144 digits 0 make 168 hex digits, a blob of 84 bytes with the first 12 at
    // FF. Canonical compares it through hex().
    std::string hours = "x'" + std::string(24, 'F') + std::string(144, '0') + "'";
    // The texts carry what a comma separated file has to quote or keep: a comma, double quotes, a
    // line break inside the field and a backslash. Notes 1 and 2 belong to tasks 1 and 2, note 3
    // to the place "Home".
    ExecA("insert into Notes (NoteID, Note) values (1, 'Ring twice, \"then\" wait'), (2, 'line1' || char(13) || "
          "char(10) || 'line2 \\ back'), (3, 'context note')");
    // "Home" fills the optional columns, the other two places leave them null, so both values and
    // nulls have to survive the trip.
    ExecA("insert into Places (PlaceID, Caption, NoteID, HideFromTodo, HideFromItemProps, OpenHours, UID, Ver, "
          "Latitude, Longitude, Radius) values (1, 'Home', 3, 0, 1, " + hours + ", '" + U(101) +
          "', 5, 48.1, 11.5, 200), (2, 'Office, \"HQ\"', null, 1, 0, null, '" + U(102) +
          "', 5, null, null, null), (3, 'Phone', null, 0, 0, null, '" + U(103) + "', 5, null, null, null)");
    ExecA("insert into PlaceRelations (PlaceID, ParentPlaceID) values (3, 1), (3, 2)");
    ExecA("insert into Flags (FlagID, Caption, HideInSelector, \"Index\", Shortcut, Icon, UID, Ver) values "
          "(1, 'Red', 0, 0, 82, x'00FF7F80', '" + U(201) + "', 5), (2, 'Blue', 1, 1, 0, null, '" + U(202) + "', 5)");
    // Tasks 2 and 3 are children of 1, task 4 is a child of 3, and 5 stands alone. Task 1 is a
    // starred project with a due date, 2 is completed, 3 recurs, and 4 and 5 leave most optional
    // fields null. Other tests rely on this tree and on U(n) being the UID of task n.
    ExecA("insert into TodoItems (TodoItemID, ParentItemID, ItemIndex, Caption, IsComplete, Importance, Urgency, "
          "HideInToDo, HideInToDoThisTask, GoalFor, ScheduleType, CompletionDateTime, DueDateTime, EstimateMin, "
          "EstimateMax, RecType, RecStartDate, RecEndDate, RecOccurrences, RecInterval, RecInstance, RecDOWMask, "
          "RecDayOfMonth, RecMonthOfYear, RecUseCompletionDate, RecUncompleteSubtasks, RecGeneratedCount, "
          "CompleteInOrder, Effort, Satisfaction, IsProject, ProjectStatus, NoteID, CreatedDate, LastModified, "
          "IsExpanded, RecUncomplIfCompl, RecHourDelta, RecDNCCCopy, RecRecurWSC, UID, Ver, DependOper, "
          "StartDateTime, FlagID, Starred, StarToggleDateTime) values "
          "(1, null, 0, 'Project, big', 0, 150, 120, 0, 0, 0, 1, null, 40600.75, 0.5, 2.25, null, null, null, null, "
          "null, null, null, null, null, 0, 0, null, 1, 60, 3, 1, 2, 1, 40500.25, 40510.5, 1, 0, null, 0, 0, '" +
          U(1) + "', 5, 1, 40590.5, 1, 1, 40505.0), "
          "(2, 1, 0, 'Child \"one\"', 1, 100, 100, 1, 0, 2, 0, 40520.5, null, 0, 0, null, null, null, null, null, "
          "null, null, null, null, 0, 0, null, 0, 50, 5, 0, 0, 2, 40500.25, 40521.0, 0, 0, null, 0, 0, '" + U(2) +
          "', 5, 0, null, 2, 0, null), "
          "(3, 1, 1, 'Weekly call', 0, 100, 100, 0, 1, 0, 2, null, 40601.375, 0, 0, 1, 40590.0, 40700.0, 10, 1, "
          "2, 62, 3, 4, 1, 1, 2, 0, 50, null, 0, 0, null, 40500.25, 40500.25, 0, 1, 0.041666667, 1, 1, '" + U(3) +
          "', 5, 0, 40601.0, null, 0, null), "
          "(4, 3, 0, 'Grandchild', 0, 100, 100, 0, 0, 0, 0, null, null, 0, 0, null, null, null, null, null, null, "
          "null, null, null, 0, 0, null, 0, 50, null, 0, 0, null, 40500.25, 40500.25, 0, 0, null, 0, 0, '" + U(4) +
          "', 5, 0, null, null, 0, null), "
          "(5, null, 1, 'Alone', 0, 100, 100, 0, 0, 0, 0, null, null, 0, 0, null, null, null, null, null, null, "
          "null, null, null, 0, 0, null, 0, 50, null, 0, 0, null, 40500.25, 40500.25, 0, 0, null, 0, 0, '" + U(5) +
          "', 5, 0, null, null, 0, null)");
    ExecA("insert into Reminders (ReminderID, TodoItemID, Reminder, NextAlert, AutoAlert, AutoAlertDelta, "
          "LimitAutoAlertCount, MaxAutoAlertCount, AutoAlertIndex, ReminderState, AlertAction, Email, AppPath, "
          "AudioFile, PPCAudioFile) values (1, 1, 40600.5, 40600.5, 1, 0.25, 1, 3, 1, 1, 131073, 'me@example.org', "
          "'\\Windows\\calc.exe', 'alarm.wav', '\\Windows\\Alarm1.wav'), (2, 3, 40601.25, 40601.25, 0, 0, 0, 0, 0, "
          "1, 131073, '', '', '', '')");
    // The colour columns hold 12 to 17 in a row, so two columns mixed up on the way would show in
    // the comparison.
    ExecA("insert into ColorCoding (ColorCodingID, TodoItemID, Font, Size, Bold, Italic, Underline, StrikeThrough, "
          "FontColor, HighlightColor, ChildrenIheritColorCoding, UnderlineColor, SideBarColor, BackgroundColor1_1, "
          "BackgroundColor1_2, BackgroundColor2_1, BackgroundColor2_2, UnderlineEntireRowColor, "
          "UnderlineEntireRowthickness, UnderlineDotted, BackgroundGradientToCenter, IndentRowLineAndBackground) "
          "values (1, 1, 'Tahoma, bold', 9, 1, 0, 1, 0, 255, 65280, 1, 16711680, 12, 13, 14, 15, 16, 17, 2, 1, 0, 1)");
    ExecA("insert into TodoItemPlaces (TodoItemID, PlaceID) values (1, 1), (1, 2), (3, 3)");
    // Both links point at task 2. The test that deletes this task has to remove them and stamp
    // tasks 3 and 4, which own them.
    ExecA("insert into TodoPredecessors (TodoItemID, LinkedItemID) values (3, 2), (4, 2)");
    ExecA("insert into ViewIndexes (ViewID, TodoItemID, ItemIndex, Ver) values (1, 1, 3, 5), (1, 3, 1, 5)");
    // Eleven of these rows are settings that Canonical compares. CFGVER and NEXTVER are version
    // bookkeeping and not part of that number.
    ExecA("insert or replace into VorbelSys (PropName, PropValue) values ('SORT_TYPE', '1'), "
          "('COMPUTEDSORTPRIORITY', '1'), ('DDW', '2500'), ('SDW', '1001'), ('WDW', '4000'), ('OVERDUEBOOST', '1'), "
          "('ENCPROJ', '1'), ('EPTOPLEV', '1'), ('EPPREFIX', '[P: \"x\"'), ('EPSUFFIX', '] -'), ('EPPREFIXNOT', '0'), "
          "('CFGVER', '5'), ('NEXTVER', '10')");
    // NEXTVER was written by plain SQL, so the store has to read it again before it hands out
    // stamps.
    a_.LoadNextVersion();
    // Through the store once, so derived columns are what the store writes.
    for (LONG id = 1; id <= 5; ++id) {
      CTodoItem item;
      ASSERT_EQ(a_.GetTodoItem(id, &item, FALSE, FALSE, FALSE, FALSE), S_OK);
      ASSERT_EQ(a_.SaveTodoItem(&item, FALSE), S_OK);
    }
  }

  std::filesystem::path hostA_;
  std::u16string pathA_;
  CSQLiteDataProvider a_;
  // Declared after a_, so it is destroyed first even when TearDown did not release it.
  std::unique_ptr<CSyncDataProvider> memberA_;
};

// Sends the populated file A to an empty B, once per encoding, then sends the same dataset again
// to show that an unchanged record is not rewritten.
TEST_F(DBUpdaterRoundTripTest, AWholeFileArrivesFieldForFieldInEitherEncoding) {
  // The order matters: the first round fills A, the second one reuses it and replaces B.
  for (bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8);
    if (!utf8) {
      // A second, empty receiver.
      member_.reset();
      store_.Close();
      // Deleting the file makes B truly empty again. Otherwise the second round would find its
      // records already there and the counts below would be 0.
      std::filesystem::remove(HostFile());
      CreateAndOpen(store_);
      member_.reset(CSyncDataProvider::CreateFromDataProvider(&store_, TRUE));
    } else {
      PopulateA();
    }
    // B starts at 30, clear of A's stamps, so a Ver of 30 in B must come from B's own counter and
    // cannot be a copied value.
    SetNextVer(30);
    LONGLONG maxA = 0;
    // Stamp 0 lies below every stamp in A, so the whole file is exported.
    ASSERT_TRUE(Transfer(memberA_.get(), 0, member_.get(), &maxA, 0, 0, utf8));
    EXPECT_EQ(Canonical(store_), Canonical(a_));
    // The expected counts are the numbers of rows inserted by PopulateA, for example five tasks,
    // and three context links: two on task 1 and one on task 3.
    EXPECT_EQ(Count(CDBUpdater::kTodoItemsSaved), 5);
    EXPECT_EQ(Count(CDBUpdater::kPlacesSaved), 3);
    EXPECT_EQ(Count(CDBUpdater::kPlaceRelations), 2);
    EXPECT_EQ(Count(CDBUpdater::kFlagsSaved), 2);
    EXPECT_EQ(Count(CDBUpdater::kTodoItemPlaces), 3);
    EXPECT_EQ(Count(CDBUpdater::kTodoDependencies), 2);
    EXPECT_EQ(Count(CDBUpdater::kReminders), 2);
    EXPECT_EQ(Count(CDBUpdater::kColorCodings), 1);
    EXPECT_EQ(Count(CDBUpdater::kViewIndexes), 2);
    EXPECT_EQ(Count(CDBUpdater::kConfigItems), 11);
    // One stamp for the whole run, above what the file had.
    EXPECT_EQ(Rows("select distinct Ver from TodoItems union select distinct Ver from Places union select distinct "
                   "Ver from Flags union select distinct Ver from ViewIndexes"),
              std::vector<std::string>{"30"});
    // The run took exactly one stamp although it wrote many tables: 30 was used, 31 is next.
    EXPECT_EQ(NextVer(), 31);
    // Nothing changed since: the same dataset again writes nothing.
    ASSERT_TRUE(Transfer(memberA_.get(), 0, member_.get(), &maxA, 0, 0, utf8));
    // The second transfer starts from stamp 0 again, so the full dataset is sent; the zero comes
    // from comparing records and not from an empty export.
    EXPECT_EQ(Total(), 0);
    EXPECT_EQ(Canonical(store_), Canonical(a_));
  }
}

// A setting that the sender does not have must not overwrite the receiver's with a default.
TEST_F(DBUpdaterRoundTripTest, AProjectTextTheSenderNeverStoredLeavesTheReceiversOwn) {
  // The blank at the end of the suffix is part of the value and is checked again below.
  Exec("insert or replace into VorbelSys (PropName, PropValue) values ('EPPREFIX', '<<'), ('EPSUFFIX', '>> ')");
  // The sender saved its settings (a stamp) but never a project text.
  ExecA("insert or replace into VorbelSys (PropName, PropValue) values ('ENCPROJ', '1'), ('CFGVER', '5'), "
        "('NEXTVER', '10')");
  a_.LoadNextVersion();
  SetNextVer(30);
  LONGLONG maxA = 0;
  ASSERT_TRUE(Transfer(memberA_.get(), 0, member_.get(), &maxA));
  // This setting did arrive, which shows that the section was applied and that the texts below
  // were left alone on purpose.
  EXPECT_EQ(Value("select PropValue from VorbelSys where PropName = 'ENCPROJ'"), "1");
  EXPECT_EQ(Value("select PropValue from VorbelSys where PropName = 'EPPREFIX'"), "<<");
  EXPECT_EQ(Value("select PropValue from VorbelSys where PropName = 'EPSUFFIX'"), ">> ");

  // Once stored, even as an empty text, it travels.
  ExecA("insert or replace into VorbelSys (PropName, PropValue) values ('EPPREFIX', ''), ('CFGVER', '11')");
  // CFGVER was raised to 11, past the counter value of 10 that A had at the first export, so the
  // settings count as changed after maxA.
  ASSERT_TRUE(Transfer(memberA_.get(), maxA, member_.get(), &maxA));
  // An empty result instead of "none" tells a stored empty text from a property that is not there.
  EXPECT_EQ(std::u16string(CBstr(store_.GetPropertyString(u"EPPREFIX", u"none")).Text()), u"");
  EXPECT_EQ(Value("select PropValue from VorbelSys where PropName = 'EPSUFFIX'"), ">> ");
}

// Exports A, cuts the text into its sections and applies them in reverse, so that sections which
// refer to tasks or places can come before the ones that create them.
TEST_F(DBUpdaterRoundTripTest, SectionsInAnyOrderApplyTheSame) {
  PopulateA();
  std::filesystem::path file = exchange_test::HostFile("ordered.csv");
  std::u16string path = platform::PlatformPath(file);
  CDiffExtractor extractor(memberA_.get(), path.c_str(), nullptr);
  ASSERT_TRUE(extractor.GetModified(0, nullptr, nullptr, TRUE, 0));
  // The same sections, last first.
  std::string text = exchange_test::LoadBytes(file);
  std::vector<std::string> sections;
  for (size_t at = 0; at < text.size();) {
    // A section ends where a line starts with '['. In "[A]\r\nx\r\n[B]" the match is at 6, plus 2
    // gives 8, the position of "[B]", so each piece keeps its closing line break. A quoted field
    // with a line starting with '[' would be cut here too; PopulateA has none.
    size_t next = text.find("\r\n[", at + 1);
    next = next == std::string::npos ? text.size() : next + 2;
    sections.push_back(text.substr(at, next - at));
    at = next;
  }
  // Guards the splitting: with a single piece the reversed text would equal the original and the
  // test would prove nothing.
  ASSERT_GT(sections.size(), 8u);
  std::string reversed;
  for (auto it = sections.rbegin(); it != sections.rend(); ++it) reversed += *it;
  ASSERT_TRUE(Apply(reversed));
  EXPECT_EQ(Canonical(store_), Canonical(a_));
}

// First brings B level with A, then carries a batch of changes from A to B and another one back
// from B to A. Each direction exports from the sender's last synced version and gives the updater
// the receiver's.
TEST_F(DBUpdaterRoundTripTest, EditsMovesAndDeletionsTravelBothWays) {
  PopulateA();
  SetNextVer(30);
  LONGLONG maxA = 0;
  ASSERT_TRUE(Transfer(memberA_.get(), 0, member_.get(), &maxA));
  // Each side keeps its own mark: syncA is the highest version exported from A, syncB the version
  // B reached by applying it.
  LONGLONG syncA = maxA;
  LONGLONG syncB = store_.GetCurrentVersion();

  // On A: rename, move the grandchild to the top, drop a context link and a
  // reminder, add one the other way, change the colour coding and a note,
  // delete a context and a flag, delete the child with its predecessor links.
  ChangeA("update TodoItems set Caption = 'Project, renamed', Ver = $V where TodoItemID = 1");
  ChangeA("update TodoItems set ParentItemID = null, ItemIndex = 7, Ver = $V where TodoItemID = 4");
  // Deleting the link changes no stamp by itself. The next statement stamps task 1, which is what
  // puts the task and its remaining contexts into the export.
  ChangeA("delete from TodoItemPlaces where TodoItemID = 1 and PlaceID = 2");
  ChangeA("update TodoItems set Ver = $V where TodoItemID = 1");
  ChangeA("delete from Reminders where TodoItemID = 3");
  ChangeA("insert into Reminders (TodoItemID, Reminder, NextAlert, AutoAlert, AutoAlertDelta, LimitAutoAlertCount, "
          "MaxAutoAlertCount, AutoAlertIndex, ReminderState, AlertAction, Email, AppPath, AudioFile, PPCAudioFile) "
          "values (5, 40700.5, 40700.5, 0, 0, 0, 0, 0, 1, 131073, '', '', '', '')");
  // Stamps the two tasks whose reminders were removed and added above, for the same reason.
  ChangeA("update TodoItems set Ver = $V where TodoItemID in (3, 5)");
  // Needs no stamp of its own, and neither does the note below: task 1 already lies above syncA,
  // and the export reads its data as it stands when Transfer runs.
  ChangeA("update ColorCoding set Bold = 0, Font = 'Courier' where TodoItemID = 1");
  ChangeA("update Notes set Note = 'Ring once' where NoteID = 1");
  // Relations and links go before the place they point at, so that no row is left referring to a
  // missing place.
  ChangeA("delete from PlaceRelations where PlaceID = 2 or ParentPlaceID = 2");
  ChangeA("delete from TodoItemPlaces where PlaceID = 2");
  ChangeA("delete from Places where PlaceID = 2");
  // The tombstone is what tells the other file about a deletion. Here ObjectType is 2 for a place,
  // 3 for a flag and 1 for a task.
  ChangeA("insert into DeletedItems (UID, ObjectType, DeleteDate, Ver) values ('" + U(102) + "', 2, " + kToday + ", $V)");
  // The task has to let go of the flag before the flag row is deleted, and its new stamp sends
  // that change along.
  ChangeA("update TodoItems set FlagID = null, Ver = $V where FlagID = 2");
  ChangeA("delete from Flags where FlagID = 2");
  ChangeA("insert into DeletedItems (UID, ObjectType, DeleteDate, Ver) values ('" + U(202) + "', 3, " + kToday + ", $V)");
  ChangeA("delete from TodoPredecessors where LinkedItemID = 2");
  // Tasks 3 and 4 lost their predecessor, so they need a new stamp to be exported without it.
  ChangeA("update TodoItems set Ver = $V where TodoItemID in (3, 4)");
  ChangeA("delete from TodoItems where TodoItemID = 2");
  ChangeA("delete from Notes where NoteID = 2");
  ChangeA("insert into DeletedItems (UID, ObjectType, DeleteDate, Ver) values ('" + U(2) + "', 1, " + kToday + ", $V)");
  ASSERT_TRUE(Transfer(memberA_.get(), syncA, member_.get(), &maxA, 0, syncB));
  syncA = maxA;
  EXPECT_EQ(Canonical(store_), Canonical(a_));
  EXPECT_EQ(Count(CDBUpdater::kDeletedTodoItems), 1);
  EXPECT_EQ(Count(CDBUpdater::kDeletedPlaces), 1);
  EXPECT_EQ(Count(CDBUpdater::kDeletedFlags), 1);
  // The changed project note and the context note remain; the note of the deleted child has to be
  // gone.
  EXPECT_EQ(Value("select count(*) from Notes"), "2");  // no orphan rows

  // On B: delete the project, whose children then wait in "<Inbox>" on B
  // and arrive deleted on A only if B deleted them too: B deletes them.
  syncB = store_.GetCurrentVersion();
  ChangeB("delete from TodoItemPlaces where TodoItemID in (1, 3)");
  ChangeB("delete from TodoPredecessors where TodoItemID in (1, 3) or LinkedItemID in (1, 3)");
  // IDs are local to a file, so B's rows for the two tasks are looked up by UID.
  std::string project = Value("select TodoItemID from TodoItems where UID = '" + U(1) + "'");
  std::string weekly = Value("select TodoItemID from TodoItems where UID = '" + U(3) + "'");
  ChangeB("delete from Reminders where TodoItemID in (" + project + ", " + weekly + ")");
  ChangeB("delete from ColorCoding where TodoItemID = " + project);
  ChangeB("delete from ViewIndexes where TodoItemID in (" + project + ", " + weekly + ")");
  // Has to run before the tasks are deleted, because it reads the note's ID from the project's
  // row.
  ChangeB("delete from Notes where NoteID = (select NoteID from TodoItems where TodoItemID = " + project + ")");
  // Task 4 was moved to the top level earlier, so deleting 1 and 3 leaves no child without a
  // parent.
  ChangeB("delete from TodoItems where TodoItemID in (" + project + ", " + weekly + ")");
  ChangeB("insert into DeletedItems (UID, ObjectType, DeleteDate, Ver) values ('" + U(1) + "', 1, " + kToday + ", $V), ('" +
          U(3) + "', 1, " + kToday + ", $V)");
  ChangeB("update TodoItems set Caption = 'Alone, edited on B', Ver = $V where UID = '" + U(5) + "'");
  LONGLONG maxB = 0;
  // The same transfer with the roles swapped: changes after syncB are exported, and syncA is the
  // last sync from A's point of view.
  ASSERT_TRUE(Transfer(member_.get(), syncB, memberA_.get(), &maxB, 0, syncA));
  EXPECT_EQ(Count(CDBUpdater::kDeletedTodoItems), 2);
  EXPECT_EQ(Canonical(a_), Canonical(store_));
  // The project note went with its task, which leaves the context note.
  EXPECT_EQ(Value("select count(*) from Notes"), "1");
}

// Edits the same task, flag and place on both sides and repeats the transfer under different rules
// and last sync versions.
TEST_F(DBUpdaterRoundTripTest, EditsOnBothSidesAreDecidedByTheConflictRule) {
  PopulateA();
  SetNextVer(30);
  LONGLONG maxA = 0;
  ASSERT_TRUE(Transfer(memberA_.get(), 0, member_.get(), &maxA));
  // Both marks stay at the first sync. Every later transfer exports from syncA again, so A's three
  // edits are sent each time although maxA moves on.
  const LONGLONG syncA = maxA;
  const LONGLONG syncB = store_.GetCurrentVersion();
  ChangeA("update TodoItems set Caption = 'From A', Ver = $V where UID = '" + U(5) + "'");
  ChangeA("update Flags set Caption = 'Red from A', Ver = $V where UID = '" + U(201) + "'");
  ChangeA("update Places set Caption = 'Home from A', Ver = $V where UID = '" + U(101) + "'");
  ChangeB("update TodoItems set Caption = 'From B', Ver = $V where UID = '" + U(5) + "'");
  ChangeB("update Flags set Caption = 'Red from B', Ver = $V where UID = '" + U(201) + "'");
  ChangeB("update Places set Caption = 'Home from B', Ver = $V where UID = '" + U(101) + "'");
  // Puts the three captions into one text, task/flag/place, so a single comparison shows which
  // side won for each type.
  const std::string sql =
      "select (select Caption from TodoItems where UID = '" + U(5) + "') || '/' || (select Caption from Flags where "
      "UID = '" + U(201) + "') || '/' || (select Caption from Places where UID = '" + U(101) + "')";
  // B's edits are stamped after syncB. Rule 1 keeps B's version, and rule 2 does so here because B
  // changed the records since the last sync.
  for (int rule : {1, 2}) {
    ASSERT_TRUE(Transfer(memberA_.get(), syncA, member_.get(), &maxA, rule, syncB));
    EXPECT_EQ(Value(sql), "From B/Red from B/Home from B");
    EXPECT_EQ(Count(CDBUpdater::kTodoItemsSaved) + Count(CDBUpdater::kFlagsSaved) + Count(CDBUpdater::kPlacesSaved),
              0);
  }
  // Changed on B before the last sync only: A's edit is newer and wins.
  ASSERT_TRUE(Transfer(memberA_.get(), syncA, member_.get(), &maxA, 2, store_.GetCurrentVersion()));
  // The last sync was given as B's current version, so B's edits no longer count as made since
  // then and rule 2 lets A's through.
  EXPECT_EQ(Value(sql), "From A/Red from A/Home from A");
  ChangeB("update TodoItems set Caption = 'From B again', Ver = $V where UID = '" + U(5) + "'");
  // Under rule 0 the dataset wins even though B changed the task after the last sync.
  ASSERT_TRUE(Transfer(memberA_.get(), syncA, member_.get(), &maxA, 0, syncB));
  EXPECT_EQ(Value("select Caption from TodoItems where UID = '" + U(5) + "'"), "From A");
}

}  // namespace
