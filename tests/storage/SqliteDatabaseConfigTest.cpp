// The per-file settings on a real SQLite data file: defaults of a new file,
// the reading rules of stored rows, a full round trip through the file, and
// the configuration stamp.
#include "storage/DatabaseConfig.h"
#include "tests/storage/SqliteTestFile.h"

#include <functional>

namespace {

using vorbel::test::RawDb;
using vorbel::test::SqliteFileTest;
using vorbel::test::TakeText;

// Checks the per-file settings object against the VorbelSys rows of a real data file. Settings
// travel from the setters through SaveSettings into the table, and a new CDatabaseConfig on the
// same store reads them back. The tests plant or inspect rows through a separate connection, which
// separates the stored form, often a scaled integer, from the value the getters return. They use a
// new config object wherever a value must be shown to come from the file.
class SqliteDatabaseConfigTest : public SqliteFileTest {
 protected:
  void SetUp() override {
    SqliteFileTest::SetUp();
    CreateAndOpen(store);
  }
  // The key is pasted into the SQL, so it must be a plain literal without quotes.
  std::string Stored(const char* key) {
    RawDb raw(HostFile());
    return raw.Value(std::string("select PropValue from VorbelSys where PropName = '") + key + "'");
  }
  CSQLiteDataProvider store;
};

TEST_F(SqliteDatabaseConfigTest, ANewFileGivesEveryDefault) {
  CDatabaseConfig config(&store);
  EXPECT_EQ(config.GetTodoAutoUpdate(), 1);
  EXPECT_EQ(config.GetComputedSortPriority(), 2);
  EXPECT_EQ(config.GetPrefixNotation(), 1);
  EXPECT_EQ(config.GetSortType(), 0);
  EXPECT_EQ(config.GetHideCompletedInterval(), 0.0);
  EXPECT_DOUBLE_EQ(config.GetDueDateWeight(), 3.0);
  EXPECT_DOUBLE_EQ(config.GetStartDateWeight(), 2.0);
  EXPECT_DOUBLE_EQ(config.GetWeeklyGoalWeight(), 5.0);
  EXPECT_EQ(TakeText(config.GetProjectPrefix()), u"[Prj:");
  EXPECT_EQ(TakeText(config.GetProjectSuffix()), u"] - ");
  // With nothing stored the list is empty but not null, so callers may use it without a check.
  ASSERT_NE(config.GetTodoSelPlaces(), nullptr);
  EXPECT_EQ(config.GetTodoSelPlaces()->GetCount(), 0);
  RawDb raw(HostFile());
  EXPECT_EQ(raw.Value("select count(*) from VorbelSys"), "0");  // reading writes nothing
}

TEST_F(SqliteDatabaseConfigTest, StoredRowsFollowTheReadingRules) {
  // Weights are stored in thousandths and the interval in ten-millionths: "4500" reads as 4.5 and
  // "70000000" as 7.0. A weight of "7000" or "-200" is refused and gives the default, 3.0 or 2.0,
  // and is not clamped to a limit. Flags read any nonzero number as 1, so "5" gives 1, while a
  // selected place may be negative.
  const struct {
    const char* key;
    const char* stored;
    std::function<double(CDatabaseConfig&)> get;
    double expected;
  } cases[] = {
      {"DDW", "7000", [](CDatabaseConfig& c) { return c.GetDueDateWeight(); }, 3.0},
      {"DDW", "4500", [](CDatabaseConfig& c) { return c.GetDueDateWeight(); }, 4.5},
      {"SDW", "-200", [](CDatabaseConfig& c) { return c.GetStartDateWeight(); }, 2.0},
      {"SORT_TYPE", "5", [](CDatabaseConfig& c) { return c.GetSortType(); }, 0},
      {"SORT_TYPE", "1", [](CDatabaseConfig& c) { return c.GetSortType(); }, 1},
      {"COMPUTEDSORTPRIORITY", "-3", [](CDatabaseConfig& c) { return c.GetComputedSortPriority(); }, 2},
      {"HIDECOMPLETEDINTVL", "70000000", [](CDatabaseConfig& c) { return c.GetHideCompletedInterval(); }, 7.0},
      {"SHOWDUEDATES", "5", [](CDatabaseConfig& c) { return c.GetShowDueDates(); }, 1},
      {"SHOWDUEDATES", "0", [](CDatabaseConfig& c) { return c.GetShowDueDates(); }, 0},
      {"todo_selectedplaceid", "-5", [](CDatabaseConfig& c) { return c.GetTodoSelectedPlaceID(); }, -5},
  };
  RawDb raw(HostFile());
  for (const auto& c : cases) {
    // Clearing the table first leaves one row for each case, so a key used twice, such as DDW,
    // cannot meet its earlier value.
    raw.Exec("delete from VorbelSys; insert into VorbelSys values ('" + std::string(c.key) + "', '" + c.stored + "')");
    // A new object for each case, so no value held from the case before can answer.
    CDatabaseConfig config(&store);
    EXPECT_DOUBLE_EQ(c.get(config), c.expected) << c.key << " = " << c.stored;
  }
}

TEST_F(SqliteDatabaseConfigTest, SettingsRoundTripThroughTheFile) {
  {
    // The scope ends this object before the store is reopened. What the second one returns must
    // therefore have come through the file.
    CDatabaseConfig config(&store);
    config.SetMainWndActivePageIndex(2);
    config.SetOutlineSelectedItemID(77);
    // Negative IDs are valid here and must survive, both as the selected place and inside the
    // list.
    config.SetTodoSelectedPlaceID(-111);
    config.GetTodoSelPlaces()->Add(-111);
    config.GetTodoSelPlaces()->Add(4);
    config.SetTodoSelPlacesOper(0);
    config.SetHideCompleted(TRUE);
    config.SetHideCompletedInterval(1.5);
    config.SetShowDueDates(FALSE);
    config.SetSortType(1);
    config.SetDueDateWeight(2.5);
    config.SetStartDateWeight(0.75);
    TakeText(config.GetProjectPrefix());
    config.SetProjectPrefix(SysAllocString(u"<<"));
    config.SetLockInterval(TRUE);
    // FALSE saves the settings without taking a new configuration version.
    config.SaveSettings(FALSE);
  }
  ASSERT_EQ(store.Reopen(FALSE), S_OK);
  CDatabaseConfig config(&store);
  EXPECT_EQ(config.GetMainWndActivePageIndex(), 2);
  EXPECT_EQ(config.GetOutlineSelectedItemID(), 77);
  EXPECT_EQ(config.GetTodoSelectedPlaceID(), -111);
  ASSERT_EQ(config.GetTodoSelPlaces()->GetCount(), 2);
  EXPECT_EQ(config.GetTodoSelPlaces()->GetAt(0), -111);
  EXPECT_EQ(config.GetTodoSelPlaces()->GetAt(1), 4);
  EXPECT_EQ(config.GetTodoSelPlacesOper(), 0);
  EXPECT_EQ(config.GetHideCompleted(), 1);
  EXPECT_DOUBLE_EQ(config.GetHideCompletedInterval(), 1.5);
  EXPECT_EQ(config.GetShowDueDates(), 0);
  EXPECT_EQ(config.GetSortType(), 1);
  EXPECT_DOUBLE_EQ(config.GetDueDateWeight(), 2.5);
  EXPECT_DOUBLE_EQ(config.GetStartDateWeight(), 0.75);
  EXPECT_EQ(TakeText(config.GetProjectPrefix()), u"<<");
  EXPECT_EQ(config.GetLockInterval(), 1);
  // 1.5 times 10,000,000 gives 15000000, and the weight 2.5 times 1000 gives 2500 below.
  EXPECT_EQ(Stored("HIDECOMPLETEDINTVL"), "15000000");
  // Each ID is followed by a space, the last one included.
  EXPECT_EQ(Stored("TODO_SELPLACES"), "-111 4 ");
  EXPECT_EQ(Stored("DDW"), "2500");
}

TEST_F(SqliteDatabaseConfigTest, SavingWithANewTimestampWritesTheConfigurationVersion) {
  RawDb raw(HostFile());
  raw.Exec("insert into VorbelSys values ('NEXTVER', '50')");
  // The counter was planted behind the store's back, so the store is reopened before it hands out
  // a stamp.
  ASSERT_EQ(store.Reopen(FALSE), S_OK);
  CDatabaseConfig config(&store);
  // Takes the stamp 50 for CFGVER and moves the counter on to 51.
  config.SaveSettings(TRUE);
  EXPECT_EQ(Stored("CFGVER"), "50");
  EXPECT_EQ(Stored("NEXTVER"), "51");
  // Had this save taken a stamp as well, CFGVER would now be 51.
  config.SaveSettings(FALSE);
  EXPECT_EQ(Stored("CFGVER"), "50");
}

}  // namespace
