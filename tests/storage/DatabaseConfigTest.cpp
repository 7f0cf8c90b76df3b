// Per-file settings over an in-memory provider: defaults for absent and
// unreadable rows, the reading rules, the write-back and the cache resets.
#include "platform/base/Bstr.h"
#include "platform/base/Utf.h"
#include "storage/DatabaseConfig.h"
#include "tests/storage/LogCapture.h"
#include "tests/storage/MemoryDataProvider.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Takes over the BSTR a getter returned: its text is copied into a string before the free, because
// the pointer is dead afterwards. A null BSTR gives an empty string, and SysFreeString accepts
// null, so both cases take the same path. A text with an embedded NUL would be cut there, since
// the copy goes by the terminator.
std::u16string Take(BSTR text) {
  std::u16string value = text != nullptr ? text : u"";
  SysFreeString(text);
  return value;
}

// One row of the defaults table. The getter takes the config as an argument, so the same table can
// be run against any config a test builds.
struct IntDefault {
  // Used only in the failure message, to tell which getter of the loop went wrong.
  const char* name;
  std::function<LONG(CDatabaseConfig&)> get;
  LONG expected;
};

// Every getter of a 32-bit or 0/1 value with its default.
std::vector<IntDefault> IntDefaults() {
  // The order here is not the order in which settings are saved: ShowDisRemSign comes before
  // ShowFixedLabels in this table but is written after ShowFixedDueLabels, and LockInterval is
  // last here but is written before the project encoding. A new getter can therefore go anywhere
  // in the list, as long as its default is right.
  return {
      {"MainWndActivePageIndex", [](CDatabaseConfig& c) { return c.GetMainWndActivePageIndex(); }, 0},
      {"OutlineActiveView", [](CDatabaseConfig& c) { return c.GetOutlineActiveView(); }, 0},
      {"OutlineSelectedItemID", [](CDatabaseConfig& c) { return c.GetOutlineSelectedItemID(); }, 0},
      {"TodoSelectedItemID", [](CDatabaseConfig& c) { return c.GetTodoSelectedItemID(); }, 0},
      {"TodoAutoUpdate", [](CDatabaseConfig& c) { return c.GetTodoAutoUpdate(); }, 1},
      {"TodoInclClosed", [](CDatabaseConfig& c) { return c.GetTodoInclClosed(); }, 1},
      {"TodoSelectedPlaceID", [](CDatabaseConfig& c) { return c.GetTodoSelectedPlaceID(); }, 0},
      {"TodoSelPlacesOper", [](CDatabaseConfig& c) { return c.GetTodoSelPlacesOper(); }, 1},
      {"TodoActiveView", [](CDatabaseConfig& c) { return c.GetTodoActiveView(); }, 0},
      {"TodoActiveFilter", [](CDatabaseConfig& c) { return c.GetTodoActiveFilter(); }, 0},
      {"HideCompleted", [](CDatabaseConfig& c) { return c.GetHideCompleted(); }, 0},
      {"ShowDueDates", [](CDatabaseConfig& c) { return c.GetShowDueDates(); }, 1},
      {"ShowNoteSign", [](CDatabaseConfig& c) { return c.GetShowNoteSign(); }, 1},
      {"ShowRecurSign", [](CDatabaseConfig& c) { return c.GetShowRecurSign(); }, 1},
      {"ShowReminderSign", [](CDatabaseConfig& c) { return c.GetShowReminderSign(); }, 1},
      {"ShowStarSign", [](CDatabaseConfig& c) { return c.GetShowStarSign(); }, 1},
      {"ShowDisRemSign", [](CDatabaseConfig& c) { return c.GetShowDisRemSign(); }, 0},
      {"ShowFixedLabels", [](CDatabaseConfig& c) { return c.GetShowFixedLabels(); }, 0},
      {"ShowFixedDueLabels", [](CDatabaseConfig& c) { return c.GetShowFixedDueLabels(); }, 0},
      {"ShowClosedSign", [](CDatabaseConfig& c) { return c.GetShowClosedSign(); }, 1},
      {"ShowPlaceInclusions", [](CDatabaseConfig& c) { return c.GetShowPlaceInclusions(); }, 1},
      {"ShowInclPlaces", [](CDatabaseConfig& c) { return c.GetShowInclPlaces(); }, 0},
      {"PlacesSelectedItemID", [](CDatabaseConfig& c) { return c.GetPlacesSelectedItemID(); }, 0},
      {"ItemPropsPageIndex", [](CDatabaseConfig& c) { return c.GetItemPropsPageIndex(); }, 0},
      {"PlacePropsPageIndex", [](CDatabaseConfig& c) { return c.GetPlacePropsPageIndex(); }, 0},
      {"SortType", [](CDatabaseConfig& c) { return c.GetSortType(); }, 0},
      {"ComputedSortPriority", [](CDatabaseConfig& c) { return c.GetComputedSortPriority(); }, 2},
      {"OverdueBoost", [](CDatabaseConfig& c) { return c.GetOverdueBoost(); }, 0},
      {"EncodeProjectName", [](CDatabaseConfig& c) { return c.GetEncodeProjectName(); }, 0},
      {"EncodeTopLevelProject", [](CDatabaseConfig& c) { return c.GetEncodeTopLevelProject(); }, 0},
      {"PrefixNotation", [](CDatabaseConfig& c) { return c.GetPrefixNotation(); }, 1},
      {"IgnoreDependencies", [](CDatabaseConfig& c) { return c.GetIgnoreDependencies(); }, 0},
      {"LockInterval", [](CDatabaseConfig& c) { return c.GetLockInterval(); }, 0},
  };
}

// Calling this also changes the config: every getter that runs loads its value into the cache, so
// a later SaveSettings writes those settings too. Tests that need unread settings must not call it
// first.
void ExpectDefaults(CDatabaseConfig& config) {
  for (const IntDefault& d : IntDefaults()) EXPECT_EQ(d.get(config), d.expected) << d.name;
  // Compared exactly, as no arithmetic with rounding can lie behind a zero; the weights below
  // allow for the last bits of a double.
  EXPECT_EQ(config.GetHideCompletedInterval(), 0.0);
  EXPECT_DOUBLE_EQ(config.GetDueDateWeight(), 3.0);
  EXPECT_DOUBLE_EQ(config.GetStartDateWeight(), 2.0);
  EXPECT_DOUBLE_EQ(config.GetWeeklyGoalWeight(), 5.0);
  EXPECT_EQ(Take(config.GetProjectPrefix()), u"[Prj:");
  EXPECT_EQ(Take(config.GetProjectSuffix()), u"] - ");
  // Guards the dereference on the next line. A fatal assertion in a helper leaves only the helper,
  // so the calling test goes on after a failure here.
  ASSERT_NE(config.GetTodoSelPlaces(), nullptr);
  EXPECT_EQ(config.GetTodoSelPlaces()->GetCount(), 0);
}

TEST(DatabaseConfigTest, AFileWithoutRowsGivesEveryDefault) {
  CMemoryDataProvider provider;
  CDatabaseConfig config(&provider);
  ExpectDefaults(config);
  // Falling back to a default is not a change of the file: reading everything must not store a
  // single row.
  EXPECT_TRUE(provider.writtenKeys.empty());
}

TEST(DatabaseConfigTest, UnreadableRowsGiveEveryDefault) {
  CMemoryDataProvider provider;
  // The rows exist and hold values that differ from the defaults, so a default can only come from
  // the failing read. SORT_TYPE "1", for one, would otherwise be read as 1 and not as 0.
  for (const char16_t* key : {u"SORT_TYPE", u"DDW", u"EPPREFIX", u"TODO_SELPLACES", u"HIDECOMPLETEDINTVL"}) {
    provider.SetRow(key, u"1");
  }
  // Set after the rows are in place and before the config asks for anything, so that no value is
  // cached from a read that worked.
  provider.failReads = true;
  CDatabaseConfig config(&provider);
  ExpectDefaults(config);
}

TEST(DatabaseConfigTest, UnconvertibleTextsGiveTheDefault) {
  CMemoryDataProvider provider;
  provider.SetRow(u"SHOWDUEDATES", u"yes");
  // The whole text has to be a number. Taking the leading digits would give a weight of 0.003
  // here, not the default 3.0.
  provider.SetRow(u"DDW", u"3.5kg");
  provider.SetRow(u"MAINWND_ACTIVEPAGEINDEX", u"");
  provider.SetRow(u"HIDECOMPLETEDINTVL", u"soon");
  CDatabaseConfig config(&provider);
  EXPECT_EQ(config.GetShowDueDates(), 1);
  EXPECT_DOUBLE_EQ(config.GetDueDateWeight(), 3.0);
  EXPECT_EQ(config.GetMainWndActivePageIndex(), 0);
  EXPECT_EQ(config.GetHideCompletedInterval(), 0.0);
}

TEST(DatabaseConfigTest, StoredValuesFollowTheReadingRules) {
  const struct {
    const char16_t* key;
    const char16_t* stored;
    // Returns double so that one table holds both weights and integers; a 32-bit integer converts
    // to double without loss.
    std::function<double(CDatabaseConfig&)> get;
    double expected;
  } cases[] = {
      {u"DDW", u"7000", [](CDatabaseConfig& c) { return c.GetDueDateWeight(); }, 3.0},
      {u"DDW", u"0", [](CDatabaseConfig& c) { return c.GetDueDateWeight(); }, 0.0},
      {u"DDW", u"4500", [](CDatabaseConfig& c) { return c.GetDueDateWeight(); }, 4.5},
      {u"SDW", u"-200", [](CDatabaseConfig& c) { return c.GetStartDateWeight(); }, 2.0},
      {u"WDW", u"6000", [](CDatabaseConfig& c) { return c.GetWeeklyGoalWeight(); }, 6.0},
      {u"SORT_TYPE", u"5", [](CDatabaseConfig& c) { return c.GetSortType(); }, 0},
      {u"SORT_TYPE", u"1", [](CDatabaseConfig& c) { return c.GetSortType(); }, 1},
      {u"COMPUTEDSORTPRIORITY", u"-3", [](CDatabaseConfig& c) { return c.GetComputedSortPriority(); }, 2},
      {u"COMPUTEDSORTPRIORITY", u"0", [](CDatabaseConfig& c) { return c.GetComputedSortPriority(); }, 0},
      {u"HIDECOMPLETEDINTVL", u"70000000", [](CDatabaseConfig& c) { return c.GetHideCompletedInterval(); }, 7.0},
      {u"SHOWDUEDATES", u"5", [](CDatabaseConfig& c) { return c.GetShowDueDates(); }, 1},
      {u"SHOWDUEDATES", u"0", [](CDatabaseConfig& c) { return c.GetShowDueDates(); }, 0},
      {u"SHOWINCLPLACES", u"1", [](CDatabaseConfig& c) { return c.GetShowInclPlaces(); }, 1},
      {u"SHOWINCLPLACES", u"5", [](CDatabaseConfig& c) { return c.GetShowInclPlaces(); }, 5},
      {u"TODO_SELECTEDPLACEID", u"-5", [](CDatabaseConfig& c) { return c.GetTodoSelectedPlaceID(); }, -5},
      {u"LOCKINTERVAL", u"-7", [](CDatabaseConfig& c) { return c.GetLockInterval(); }, 1},
  };
  for (const auto& c : cases) {
    // A new provider and config for each case: several cases use the same key, and a config that
    // had already cached DDW would not look at the next stored text.
    CMemoryDataProvider provider;
    provider.SetRow(c.key, c.stored);
    CDatabaseConfig config(&provider);
    EXPECT_DOUBLE_EQ(c.get(config), c.expected)
        << platform::Utf16ToUtf8(c.key) << " = " << platform::Utf16ToUtf8(c.stored);
  }
}

TEST(DatabaseConfigTest, ValuesAreReadOnceAndThenCached) {
  CMemoryDataProvider provider;
  provider.SetRow(u"SORT_TYPE", u"1");
  CDatabaseConfig config(&provider);
  EXPECT_EQ(config.GetSortType(), 1);
  // Changes the file behind the config's back. The getter must still answer 1, which shows that
  // the value comes from memory.
  provider.SetRow(u"SORT_TYPE", u"0");
  // Taken after the first read, so the comparison below counts only what the second call does.
  int reads = provider.reads;
  EXPECT_EQ(config.GetSortType(), 1);
  EXPECT_EQ(provider.reads, reads);
  // Only dropping the cache makes the changed row visible: the next getter goes to the provider
  // again and finds 0.
  config.ClearSortCache();
  EXPECT_EQ(config.GetSortType(), 0);
  EXPECT_GT(provider.reads, reads);
}

TEST(DatabaseConfigTest, ADisabledRecurrenceSignAnswersZeroWithoutReading) {
  CMemoryDataProvider provider;
  provider.SetRow(u"SHOWRECURSIGN", u"1");
  CDatabaseConfig config(&provider);
  // The switch overrides the stored "1" but does not replace it, either in the file or in the
  // cache.
  config.SetShowRecurSignEnabled(FALSE);
  int reads = provider.reads;
  EXPECT_EQ(config.GetShowRecurSign(), 0);
  EXPECT_EQ(provider.reads, reads);
  // The zero answered while disabled must not have been cached as the setting, or this would still
  // give 0 and not the row's 1.
  config.SetShowRecurSignEnabled(TRUE);
  EXPECT_EQ(config.GetShowRecurSign(), 1);
}

// Setters and stored rows treat a weight out of range differently: a setter moves 9.5 to the bound
// 6.0 and -2.0 to 0.0, whereas a row beyond the range is dropped for the default.
TEST(DatabaseConfigTest, WeightSettersClampToTheRange) {
  CMemoryDataProvider provider;
  CDatabaseConfig config(&provider);
  config.SetDueDateWeight(9.5);
  EXPECT_DOUBLE_EQ(config.GetDueDateWeight(), 6.0);
  config.SetStartDateWeight(-2.0);
  EXPECT_DOUBLE_EQ(config.GetStartDateWeight(), 0.0);
  config.SetWeeklyGoalWeight(1.25);
  EXPECT_DOUBLE_EQ(config.GetWeeklyGoalWeight(), 1.25);
  config.SaveSettings(FALSE);
  // Each weight is written as its value times 1000, after clamping: 6.0 becomes "6000" and 1.25
  // becomes "1250".
  EXPECT_EQ(provider.Row(u"DDW"), u"6000");
  EXPECT_EQ(provider.Row(u"SDW"), u"0");
  EXPECT_EQ(provider.Row(u"WDW"), u"1250");
}

TEST(DatabaseConfigTest, TwoSwitchesAreStoredAsZeroOrOne) {
  CMemoryDataProvider provider;
  CDatabaseConfig config(&provider);
  // A 5 becomes 1 already in the setter's effect on memory, since the getter is asked before
  // anything is saved.
  config.SetTodoAutoUpdate(5);
  config.SetTodoInclClosed(0);
  config.SetHideCompleted(5);  // stored unchanged
  EXPECT_EQ(config.GetTodoAutoUpdate(), 1);
  EXPECT_EQ(config.GetTodoInclClosed(), 0);
  config.SaveSettings(FALSE);
  EXPECT_EQ(provider.Row(u"TODO_AUTOUPDATE"), u"1");
  EXPECT_EQ(provider.Row(u"TODO_INCLCLOSED"), u"0");
  EXPECT_EQ(provider.Row(u"HIDECOMPLETED"), u"5");
}

TEST(DatabaseConfigTest, SavingUnreadSettingsWritesOnlyTheMarkersThatMayBeNegative) {
  CMemoryDataProvider provider;
  CDatabaseConfig config(&provider);
  config.SaveSettings(FALSE);
  // A setting nobody read or set is left out of the save, so the file keeps whatever it had. These
  // five are written regardless, because a negative number is a legal value for the selections and
  // cannot serve to tell that they are unread.
  EXPECT_EQ(provider.writtenKeys, (std::vector<std::u16string>{u"OUTLINE_SELECTEDITEMID", u"TODO_SELECTEDPLACEID",
                                                                u"TODO_SELPLACES", u"TODO_SELPLACESOPER",
                                                                u"PLACES_SELECTEDITEMID"}));
  EXPECT_EQ(provider.Row(u"OUTLINE_SELECTEDITEMID"), u"-1001");
  EXPECT_EQ(provider.Row(u"TODO_SELECTEDPLACEID"), u"-1");
  // An empty selection is a row with an empty text, not an absent row.
  EXPECT_EQ(provider.Row(u"TODO_SELPLACES"), u"");
  EXPECT_EQ(provider.Row(u"TODO_SELPLACESOPER"), u"1");
  EXPECT_EQ(provider.Row(u"PLACES_SELECTEDITEMID"), u"-1");
  // One save dumps the properties once, however many rows it wrote.
  EXPECT_EQ(provider.dumps, 1);

  // A marker read back is a marker again: no selection.
  CDatabaseConfig reread(&provider);
  // After such a save the answers differ from those for a file without rows: -1001 and -1 are now
  // stored values and are returned as they are, where an absent row gives 0.
  EXPECT_EQ(reread.GetOutlineSelectedItemID(), -1001);
  EXPECT_EQ(reread.GetTodoSelectedPlaceID(), -1);
  EXPECT_EQ(reread.GetPlacesSelectedItemID(), -1);
}

TEST(DatabaseConfigTest, ReadSettingsAreWrittenBackInTheirOrder) {
  CMemoryDataProvider provider;
  CDatabaseConfig config(&provider);
  ExpectDefaults(config);  // the pages have read everything
  config.SaveSettings(FALSE);
  // The comparison covers order as well as content, and each key appears once. CFGVER is not in
  // the list, because the save was asked not to raise the timestamp.
  EXPECT_EQ(provider.writtenKeys,
            (std::vector<std::u16string>{
                u"MAINWND_ACTIVEPAGEINDEX", u"OUTLINE_ACTIVEVIEW", u"OUTLINE_SELECTEDITEMID", u"TODO_SELECTEDITEMID",
                u"TODO_AUTOUPDATE", u"TODO_INCLCLOSED", u"TODO_SELECTEDPLACEID", u"TODO_ACTIVEVIEW",
                u"TODO_ACTIVEFILTER", u"TODO_SELPLACES", u"TODO_SELPLACESOPER", u"HIDECOMPLETED",
                u"HIDECOMPLETEDINTVL", u"SHOWDUEDATES", u"SHOWNOTESIGN", u"SHOWRECURSIGN", u"SHOWREMINDERSIGN",
                u"SHOWSTARSIGN", u"SHOWFIXEDLABELS", u"SHOWFIXEDDUELABELS", u"SHOWDISREMSIGN", u"SHOWCLOSEDSIGN",
                u"SHOWPLACEINCL", u"SHOWINCLPLACES", u"PLACES_SELECTEDITEMID", u"ITEMPROPS_PAGEINDEX",
                u"PLACEPROPS_PAGEINDEX", u"SORT_TYPE", u"COMPUTEDSORTPRIORITY", u"DDW", u"SDW", u"WDW",
                u"OVERDUEBOOST", u"IGNOREDEPS", u"LOCKINTERVAL", u"ENCPROJ", u"EPTOPLEV", u"EPPREFIX", u"EPSUFFIX",
                u"EPPREFIXNOT"}));
  // Defaults are written out like any other value once they were read: 3.0 goes to the file as
  // "3000", though no row existed before.
  EXPECT_EQ(provider.Row(u"DDW"), u"3000");
  EXPECT_EQ(provider.Row(u"HIDECOMPLETEDINTVL"), u"0");
  EXPECT_EQ(provider.Row(u"EPPREFIX"), u"[Prj:");
}

TEST(DatabaseConfigTest, SettingsRoundTripThroughTheFile) {
  CMemoryDataProvider provider;
  {
    // The inner block destroys this config before the second one is built, so what is read below
    // can only come from the provider's rows. Every value set differs from its default; a setting
    // that was not saved would show up as its default.
    CDatabaseConfig config(&provider);
    config.SetMainWndActivePageIndex(2);
    config.SetOutlineActiveView(3);
    config.SetOutlineSelectedItemID(77);
    config.SetTodoSelectedItemID(78);
    config.SetTodoAutoUpdate(FALSE);
    config.SetTodoInclClosed(FALSE);
    config.SetTodoSelectedPlaceID(-111);
    // The getter hands out the config's own list, not a copy, so adding to it changes what
    // SaveSettings writes. There is no setter call for the places.
    config.GetTodoSelPlaces()->Add(-111);
    config.GetTodoSelPlaces()->Add(4);
    config.GetTodoSelPlaces()->Add(9);
    config.SetTodoSelPlacesOper(0);
    config.SetTodoActiveView(1);
    config.SetTodoActiveFilter(6);
    config.SetHideCompleted(TRUE);
    config.SetHideCompletedInterval(1.5);
    config.SetShowDueDates(FALSE);
    config.SetShowNoteSign(FALSE);
    config.SetShowRecurSign(FALSE);
    config.SetShowReminderSign(FALSE);
    config.SetShowStarSign(FALSE);
    config.SetShowFixedLabels(TRUE);
    config.SetShowFixedDueLabels(TRUE);
    config.SetShowClosedSign(FALSE);
    config.SetShowPlaceInclusions(FALSE);
    config.SetShowInclPlaces(1);
    config.SetPlacesSelectedItemID(12);
    config.SetItemPropsPageIndex(4);
    config.SetPlacePropsPageIndex(5);
    config.SetSortType(1);
    config.SetComputedSortPriority(1);
    config.SetDueDateWeight(2.5);
    config.SetStartDateWeight(0.75);
    config.SetWeeklyGoalWeight(6.0);
    config.SetOverdueBoost(TRUE);
    config.SetEncodeProjectName(TRUE);
    config.SetEncodeTopLevelProject(TRUE);
    // The returned texts are of no interest, but Take still has to free them. Without these two
    // reads SaveSettings would treat the prefix and suffix as unread and leave both rows out.
    Take(config.GetProjectPrefix());  // the options page reads before it changes
    Take(config.GetProjectSuffix());
    // The test does not free the two new strings after passing them on.
    config.SetProjectPrefix(SysAllocString(u"<<"));
    config.SetProjectSuffix(SysAllocString(u">> "));
    config.SetPrefixNotation(FALSE);
    config.SetIgnoreDependencies(TRUE);
    config.SetLockInterval(TRUE);
    config.SaveSettings(FALSE);
  }
  CDatabaseConfig config(&provider);
  EXPECT_EQ(config.GetMainWndActivePageIndex(), 2);
  EXPECT_EQ(config.GetOutlineActiveView(), 3);
  EXPECT_EQ(config.GetOutlineSelectedItemID(), 77);
  EXPECT_EQ(config.GetTodoSelectedItemID(), 78);
  EXPECT_EQ(config.GetTodoAutoUpdate(), 0);
  EXPECT_EQ(config.GetTodoInclClosed(), 0);
  EXPECT_EQ(config.GetTodoSelectedPlaceID(), -111);
  ASSERT_EQ(config.GetTodoSelPlaces()->GetCount(), 3);
  EXPECT_EQ(config.GetTodoSelPlaces()->GetAt(0), -111);
  EXPECT_EQ(config.GetTodoSelPlaces()->GetAt(2), 9);
  EXPECT_EQ(config.GetTodoSelPlacesOper(), 0);
  EXPECT_EQ(config.GetTodoActiveView(), 1);
  EXPECT_EQ(config.GetTodoActiveFilter(), 6);
  EXPECT_EQ(config.GetHideCompleted(), 1);
  EXPECT_DOUBLE_EQ(config.GetHideCompletedInterval(), 1.5);
  EXPECT_EQ(config.GetShowDueDates(), 0);
  EXPECT_EQ(config.GetShowNoteSign(), 0);
  EXPECT_EQ(config.GetShowRecurSign(), 0);
  EXPECT_EQ(config.GetShowReminderSign(), 0);
  EXPECT_EQ(config.GetShowStarSign(), 0);
  EXPECT_EQ(config.GetShowFixedLabels(), 1);
  EXPECT_EQ(config.GetShowFixedDueLabels(), 1);
  EXPECT_EQ(config.GetShowClosedSign(), 0);
  EXPECT_EQ(config.GetShowPlaceInclusions(), 0);
  EXPECT_EQ(config.GetShowInclPlaces(), 1);
  EXPECT_EQ(config.GetPlacesSelectedItemID(), 12);
  EXPECT_EQ(config.GetItemPropsPageIndex(), 4);
  EXPECT_EQ(config.GetPlacePropsPageIndex(), 5);
  EXPECT_EQ(config.GetSortType(), 1);
  EXPECT_EQ(config.GetComputedSortPriority(), 1);
  EXPECT_DOUBLE_EQ(config.GetDueDateWeight(), 2.5);
  EXPECT_DOUBLE_EQ(config.GetStartDateWeight(), 0.75);
  EXPECT_DOUBLE_EQ(config.GetWeeklyGoalWeight(), 6.0);
  EXPECT_EQ(config.GetOverdueBoost(), 1);
  EXPECT_EQ(config.GetEncodeProjectName(), 1);
  EXPECT_EQ(config.GetEncodeTopLevelProject(), 1);
  EXPECT_EQ(Take(config.GetProjectPrefix()), u"<<");
  EXPECT_EQ(Take(config.GetProjectSuffix()), u">> ");
  EXPECT_EQ(config.GetPrefixNotation(), 0);
  EXPECT_EQ(config.GetIgnoreDependencies(), 1);
  EXPECT_EQ(config.GetLockInterval(), 1);
  // 1.5 times 10000000.
  EXPECT_EQ(provider.Row(u"HIDECOMPLETEDINTVL"), u"15000000");
  // Each number is followed by a space, the last one too, and the order is that of the Add calls.
  EXPECT_EQ(provider.Row(u"TODO_SELPLACES"), u"-111 4 9 ");
}

TEST(DatabaseConfigTest, PrefixAndSuffixAreWrittenOnlyAfterTheyWereRead) {
  CMemoryDataProvider provider;
  provider.SetRow(u"EPPREFIX", u"(");
  CDatabaseConfig config(&provider);
  config.SaveSettings(FALSE);
  EXPECT_EQ(provider.Row(u"EPPREFIX"), u"(");
  // The suffix was never asked for, so the save must not create a row holding its default.
  EXPECT_FALSE(provider.Row(u"EPSUFFIX").has_value());
  EXPECT_EQ(Take(config.GetProjectPrefix()), u"(");
  config.SaveSettings(FALSE);
  EXPECT_EQ(provider.Row(u"EPPREFIX"), u"(");
  EXPECT_FALSE(provider.Row(u"EPSUFFIX").has_value());
  // Reading is enough to make the suffix count for the next save: the default returned here
  // becomes a stored row, although nobody set it.
  EXPECT_EQ(Take(config.GetProjectSuffix()), u"] - ");
  config.SaveSettings(FALSE);
  EXPECT_EQ(provider.Row(u"EPSUFFIX"), u"] - ");
}

TEST(DatabaseConfigTest, SavingWithANewTimestampWritesTheConfigurationVersion) {
  CMemoryDataProvider provider;
  provider.SetRow(u"NEXTVER", u"50");
  // Opened after the row is set, so that the version counter starts from 50.
  ASSERT_EQ(provider.Open(u"\\a.vbd", nullptr, nullptr, -1, FALSE), S_OK);
  CDatabaseConfig config(&provider);
  config.SaveSettings(TRUE);
  // The configuration takes the stamp 50 and the stored counter moves on to 51, so the same number
  // is not handed out again.
  EXPECT_EQ(provider.Row(u"CFGVER"), u"50");
  EXPECT_EQ(provider.Row(u"NEXTVER"), u"51");
  config.SaveSettings(FALSE);
  // A save without a new timestamp leaves the earlier version standing.
  EXPECT_EQ(provider.Row(u"CFGVER"), u"50");
}

TEST(DatabaseConfigTest, SavingIsLoggedWithThePropertiesBetweenEntryAndExit) {
  // Created before the save, so that its entry line is caught.
  vorbel::test::LogCapture log;
  ASSERT_TRUE(log.Works());
  CMemoryDataProvider provider;
  CDatabaseConfig config(&provider);
  config.SaveSettings(TRUE);
  std::vector<std::u16string> lines = vorbel::test::LinesFrom(log.Lines(), u"ENTER: CDatabaseConfig::");
  // Fatal, because front() and back() on an empty list are undefined.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.front(), u"ENTER: CDatabaseConfig::SaveSettings(bIncreaseTimestamp: 1)");
  EXPECT_EQ(lines.back(), u"LEAVE: CDatabaseConfig::SaveSettings()");
  // The two extra lines are the entry and the exit. The rows are counted after the save, so the
  // sum is right only if the dump comes after the last write.
  EXPECT_EQ(lines.size(), 2 + provider.rows.size());  // one dump line per property
}

TEST(DatabaseConfigTest, AFailedWriteKeepsTheValueInMemory) {
  CMemoryDataProvider provider;
  CDatabaseConfig config(&provider);
  config.SetSortType(1);
  // Switched on after the setter, so that the new sort type exists in memory only and the save is
  // the first thing to fail.
  provider.failWrites = true;
  EXPECT_TRUE(FAILED(config.SaveSettings(TRUE)));
  EXPECT_EQ(config.GetSortType(), 1);
  EXPECT_FALSE(provider.Row(u"SORT_TYPE").has_value());
  // The version row must be missing as well: a failed save may not leave a new configuration
  // version in the file.
  EXPECT_FALSE(provider.Row(u"CFGVER").has_value());
}

TEST(DatabaseConfigTest, SavingAnswersSuccessWhenEveryWriteWent) {
  CMemoryDataProvider provider;
  CDatabaseConfig config(&provider);
  config.SetSortType(1);
  // Compares with S_OK itself, which is stricter than SUCCEEDED: another success code would fail
  // here.
  EXPECT_EQ(config.SaveSettings(TRUE), S_OK);
  EXPECT_TRUE(provider.Row(u"SORT_TYPE").has_value());
}

TEST(DatabaseConfigTest, ClearCacheRereadsThePagesValuesOnly) {
  CMemoryDataProvider provider;
  CDatabaseConfig config(&provider);
  config.SetMainWndActivePageIndex(3);
  config.SetOutlineSelectedItemID(40);
  config.SetTodoSelectedPlaceID(-5);
  config.SetShowNoteSign(FALSE);
  config.SetComputedSortPriority(0);
  // Written straight to the provider after the setters, so that memory and file disagree on all
  // five settings. Which of the two a getter returns then shows whether ClearCache dropped its
  // value.
  provider.SetRow(u"MAINWND_ACTIVEPAGEINDEX", u"1");
  provider.SetRow(u"OUTLINE_SELECTEDITEMID", u"41");
  provider.SetRow(u"TODO_SELECTEDPLACEID", u"6");
  provider.SetRow(u"SHOWNOTESIGN", u"1");
  provider.SetRow(u"COMPUTEDSORTPRIORITY", u"1");
  config.ClearCache();
  EXPECT_EQ(config.GetMainWndActivePageIndex(), 1);
  EXPECT_EQ(config.GetOutlineSelectedItemID(), 41);
  EXPECT_EQ(config.GetTodoSelectedPlaceID(), 6);
  EXPECT_EQ(config.GetShowNoteSign(), 0);          // not one of the page values
  EXPECT_EQ(config.GetComputedSortPriority(), 0);  // nor a sort value
}

TEST(DatabaseConfigTest, ClearSortCacheRereadsTheSortSettings) {
  CMemoryDataProvider provider;
  CDatabaseConfig config(&provider);
  config.SetComputedSortPriority(0);
  config.SetDueDateWeight(1.0);
  config.SetStartDateWeight(1.0);
  config.SetWeeklyGoalWeight(1.0);
  config.SetOverdueBoost(TRUE);
  config.SetIgnoreDependencies(TRUE);
  // Values set but not saved are lost here. The provider has no rows, so the getters below come
  // back with the defaults.
  config.ClearSortCache();
  EXPECT_EQ(config.GetComputedSortPriority(), 2);
  EXPECT_DOUBLE_EQ(config.GetDueDateWeight(), 3.0);
  EXPECT_DOUBLE_EQ(config.GetStartDateWeight(), 2.0);
  EXPECT_DOUBLE_EQ(config.GetWeeklyGoalWeight(), 5.0);
  EXPECT_EQ(config.GetOverdueBoost(), 0);
  // Not cleared with the sort values: the unsaved 1 survives, while the overdue boost set beside
  // it is gone.
  EXPECT_EQ(config.GetIgnoreDependencies(), 1);
}

// What a sync run's [Config] may have written is read from the file again,
// and nothing else.
TEST(DatabaseConfigTest, ClearSyncedCacheRereadsEverySettingAChangeSetCarries) {
  CMemoryDataProvider provider;
  CDatabaseConfig config(&provider);
  config.SetSortType(0);
  config.SetComputedSortPriority(0);
  config.SetDueDateWeight(1.0);
  config.SetStartDateWeight(1.0);
  config.SetWeeklyGoalWeight(1.0);
  config.SetOverdueBoost(FALSE);
  config.SetEncodeProjectName(FALSE);
  config.SetEncodeTopLevelProject(FALSE);
  // The texts count as read once asked for.
  CBstr(config.GetProjectPrefix());
  // The temporary CBstr owns the returned text and frees it at the end of the statement.
  CBstr(config.GetProjectSuffix());
  config.SetProjectPrefix(SysAllocString(u"<"));
  config.SetProjectSuffix(SysAllocString(u">"));
  config.SetPrefixNotation(FALSE);
  config.SetShowNoteSign(FALSE);
  config.SetIgnoreDependencies(FALSE);
  // Each row differs from what the config holds in memory, so every getter tells where its answer
  // came from. The last two settings have rows as well, "1" against 0 in memory, to prove that
  // they are not read again.
  const std::pair<LPCTSTR, LPCTSTR> rows[] = {
      {u"SORT_TYPE", u"1"},   {u"COMPUTEDSORTPRIORITY", u"1"}, {u"DDW", u"4000"},         {u"SDW", u"4500"},
      {u"WDW", u"5500"},      {u"OVERDUEBOOST", u"1"},         {u"ENCPROJ", u"1"},        {u"EPTOPLEV", u"1"},
      {u"EPPREFIX", u"("},    {u"EPSUFFIX", u")"},             {u"EPPREFIXNOT", u"1"},    {u"SHOWNOTESIGN", u"1"},
      {u"IGNOREDEPS", u"1"},
  };
  for (const auto& [name, value] : rows) provider.SetRow(name, value);
  config.ClearSyncedCache();
  EXPECT_EQ(config.GetSortType(), 1);
  EXPECT_EQ(config.GetComputedSortPriority(), 1);
  EXPECT_DOUBLE_EQ(config.GetDueDateWeight(), 4.0);
  EXPECT_DOUBLE_EQ(config.GetStartDateWeight(), 4.5);
  EXPECT_DOUBLE_EQ(config.GetWeeklyGoalWeight(), 5.5);
  EXPECT_EQ(config.GetOverdueBoost(), 1);
  EXPECT_EQ(config.GetEncodeProjectName(), 1);
  EXPECT_EQ(config.GetEncodeTopLevelProject(), 1);
  EXPECT_EQ(std::u16string(CBstr(config.GetProjectPrefix()).Text()), u"(");
  EXPECT_EQ(std::u16string(CBstr(config.GetProjectSuffix()).Text()), u")");
  EXPECT_EQ(config.GetPrefixNotation(), 1);
  EXPECT_EQ(config.GetShowNoteSign(), 0);         // no [Config] setting
  EXPECT_EQ(config.GetIgnoreDependencies(), 0);  // nor this
}

TEST(DatabaseConfigTest, RestoringDefaultSortWeightsLeavesTheRestAlone) {
  CMemoryDataProvider provider;
  CDatabaseConfig config(&provider);
  config.SetSortType(1);
  config.SetComputedSortPriority(0);
  config.SetDueDateWeight(1.0);
  config.SetStartDateWeight(1.0);
  config.SetWeeklyGoalWeight(1.0);
  config.SetOverdueBoost(TRUE);
  config.SetIgnoreDependencies(TRUE);
  // Unlike ClearSortCache, this puts back the priority and the three weights only; the overdue
  // boost keeps its unsaved 1.
  config.RestoreDefaultSortWeights();
  EXPECT_EQ(config.GetComputedSortPriority(), 2);
  EXPECT_DOUBLE_EQ(config.GetDueDateWeight(), 3.0);
  EXPECT_DOUBLE_EQ(config.GetStartDateWeight(), 2.0);
  EXPECT_DOUBLE_EQ(config.GetWeeklyGoalWeight(), 5.0);
  EXPECT_EQ(config.GetOverdueBoost(), 1);
  EXPECT_EQ(config.GetSortType(), 1);
  EXPECT_EQ(config.GetIgnoreDependencies(), 1);
}

TEST(DatabaseConfigTest, RestoringTheProjectEncodingKeepsTheLoadedFlags) {
  CMemoryDataProvider provider;
  CDatabaseConfig config(&provider);
  config.SetEncodeProjectName(TRUE);
  config.SetEncodeTopLevelProject(TRUE);
  config.SetProjectPrefix(SysAllocString(u"<"));
  config.SetPrefixNotation(FALSE);
  config.RestoreDefaultProjectEncoding();
  // The main switch stays as the user set it; only the details of the encoding go back to their
  // defaults.
  EXPECT_EQ(config.GetEncodeProjectName(), 1);
  EXPECT_EQ(config.GetEncodeTopLevelProject(), 0);
  EXPECT_EQ(config.GetPrefixNotation(), 1);
  config.SaveSettings(FALSE);  // the texts were never read: not written
  EXPECT_FALSE(provider.Row(u"EPPREFIX").has_value());
  // The restored flag counts as loaded and is saved as "0", in contrast to the prefix, which still
  // counts as unread.
  EXPECT_EQ(provider.Row(u"EPTOPLEV"), u"0");
  EXPECT_EQ(Take(config.GetProjectPrefix()), u"[Prj:");
}

TEST(DatabaseConfigTest, WithoutAProviderEverythingIsADefaultAndNothingIsWritten) {
  // A null provider is a legal state: getters answer defaults, setters work in memory, and
  // SaveSettings has to return without touching the provider.
  CDatabaseConfig config(nullptr);
  ExpectDefaults(config);
  config.SetSortType(1);
  config.SaveSettings(TRUE);
  // The value set without a provider stays in the cache and outlives the save that had nowhere to
  // write it.
  EXPECT_EQ(config.GetSortType(), 1);
}

}  // namespace
