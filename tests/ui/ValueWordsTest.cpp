// The pure rules of the property panels, as tables: the slider words and
// their colours, the project's done percentages and the Stats page's texts.
#include "ui/dialogs/ValueWords.h"

#include "model/TodoItem.h"
#include "ui/dialogs/PnlItemProject.h"
#include "ui/dialogs/PnlItemStats.h"

#include "platform/base/Locale.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// Importance runs over 0 to 200 and effort over 0 to 100, so one value can give two different
// words: 100 is the middle importance (3) but the top effort (6). The rows stand on both sides of
// each band edge, such as 40 and 41, and a value outside the range gets the middle word, 3.
TEST(ValueWordsTest, ImportanceAndEffortBands) {
  struct Case {
    int value;
    int importance;
    int effort;
  } cases[] = {
      {-1, 3, 3}, {0, 0, 0},   {1, 1, 1},   {20, 1, 1},  {21, 1, 2},  {40, 1, 2},  {41, 2, 3},   {60, 2, 3},
      {61, 2, 4}, {80, 2, 4},  {81, 3, 5},  {99, 3, 5},  {100, 3, 6}, {101, 3, 3}, {120, 3, 3},  {121, 4, 3},
      {160, 4, 3}, {161, 5, 3}, {199, 5, 3}, {200, 6, 3}, {201, 3, 3}, {250, 3, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetImportanceWordIndex(c.value), c.importance) << c.value;
    EXPECT_EQ(GetEffortWordIndex(c.value), c.effort) << c.value;
  }
}

TEST(ValueWordsTest, LowWordsAreBlueTheMiddleBlackHighRed) {
  // If kValueWordCount grew, the added entries here would be zero, which equals black.
  const COLORREF expected[kValueWordCount] = {RGB(0, 0, 255), RGB(0, 0, 255), RGB(0, 0, 255), RGB(0, 0, 0),
                                              RGB(255, 0, 0), RGB(255, 0, 0), RGB(255, 0, 0)};
  for (int i = 0; i < kValueWordCount; ++i) EXPECT_EQ(GetValueWordColor(i), expected[i]) << i;
}

// The percentage is cut, not rounded (2 of 3 is 66), and held within 0 to 100; a total that is
// zero, negative or not a number gives 0.
TEST(ValueWordsTest, ProjectPercentages) {
  struct Case {
    double done;
    double total;
    int percent;
  } cases[] = {{0, 0, 0},     {1, 0, 0},   {1, 4, 25},  {2, 3, 66},   {3, 3, 100},
               {5, 3, 100},   {-1, 3, 0},  {1, -2, 0},  {0.999, 1000, 0},
               {1, std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const Case& c : cases) EXPECT_EQ(CPnlItemProject::DonePercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

TEST(ValueWordsTest, StatsTexts) {
  EXPECT_EQ(CPnlItemStats::CoefficientText(1.0), CString(u"1.00000000"));
  EXPECT_EQ(CPnlItemStats::CoefficientText(0.5), CString(u"0.50000000"));
  // Eight decimals are kept; the ninth, a 2, drops out whether rounded or cut.
  EXPECT_EQ(CPnlItemStats::CoefficientText(12.345678912), CString(u"12.34567891"));
  EXPECT_EQ(CPnlItemStats::CoefficientText(-0.25), CString(u"-0.25000000"));
  EXPECT_TRUE(CPnlItemStats::DateText(CTodoItem::NullDate()).IsEmpty());
  EXPECT_TRUE(CPnlItemStats::DateText(COleDateTime(50.0)).IsEmpty());  // not above 100.0: not set
  platform::ScopedTestLocale english(LCID_EN_US);
  // Day 45427 counted from 30 December 1899 is 15 May 2024, and .5 is noon; the English locale set
  // above fixes the order and the PM.
  EXPECT_EQ(std::u16string(CPnlItemStats::DateText(COleDateTime(45427.5)).GetString()), u"5/15/2024 12:00:00 PM");
}

}  // namespace
