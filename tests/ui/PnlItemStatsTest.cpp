// The Stats page of Task Properties: the dates, the three ordering
// coefficients with computed priority, and nothing of them without it.
#include "ui/dialogs/PnlItemStats.h"

#include "model/TodoPriorityCalculator.h"
#include "resources/include/task_panels.rh"
#include "tests/ui/DialogTestSupport.h"

namespace vorbel::test {
namespace {

class PnlItemStatsTest : public DialogTest {
 protected:
  // Makes a new page on each call. The tests set the sort type and compute any scores before
  // calling it, so that the page finds them when it is given the task.
  CPnlItemStats& Show(CTodoItem* task) {
    panel_ = std::make_unique<CPnlItemStats>(nullptr);
    CPanelHost& host = MakeHost(6);
    EXPECT_TRUE(host.Host(*panel_, IDD_PNL_ITEM_STATS));
    host.SetCaption(u"\"Draft\" task properties", panel_->m_hWnd);
    panel_->SetItem(task);
    PumpMessages();
    return *panel_;
  }
  HWND Item(int id) { return ::GetDlgItem(panel_->m_hWnd, id); }
  // The task has a parent, so it is not at the top level. The fractions are times of day: 0.375 of
  // a day is 9:00 and 0.75 is 18:00. A completion date is stored although the task stays open,
  // which the test of the open task relies on.
  CTodoItem* Dated() {
    CTodoItem* task = tasks_.Add(u"Draft", tasks_.Add(u"Quarterly report"));
    task->SetCreatedDate(COleDateTime(kToday - 30 + 0.375));
    task->SetLastModified(COleDateTime(kToday - 1 + 0.75));
    task->SetCompletionDateTime(COleDateTime(kToday - 2));
    return task;
  }
  void TearDown() override {
    panel_.reset();
    DialogTest::TearDown();
  }

  TaskBuilder tasks_;
  std::unique_ptr<CPnlItemStats> panel_;
};

TEST_F(PnlItemStatsTest, DatesAndCoefficientsAndPicturesAtBothSizes) {
  for (const ScreenSize& screen : kPictureScreens) {
    const int width = screen.width, height = screen.height;
    Screen(width, height);
    Config().SetSortType(1);
    CTodoItem* task = Dated();
    task->SetIsComplete(TRUE);
    task->SetImportance(150);
    CTodoPriorityCalculator calculator(&Config());
    // Must run before Show: it leaves the scores with the task, and without them the page reads
    // "not defined".
    calculator.CalculatePriority(task);
    Show(task);
    EXPECT_EQ(TextOf(Item(IDC_STATS_CREATED)), std::u16string(COleDateTime(kToday - 30 + 0.375).Format()));
    EXPECT_EQ(TextOf(Item(IDC_STATS_COMPLETED)), std::u16string(COleDateTime(kToday - 2).Format()));
    double scores[CTodoPriorityCalculator::kScoreCount];
    // Asserted, not just expected, because the array has no values until GetScores succeeds and
    // the lines below read entries 3 to 5.
    ASSERT_TRUE(CTodoPriorityCalculator::GetScores(task, scores));
    EXPECT_EQ(TextOf(Item(IDC_STATS_IMPORTANCE)), std::u16string(CPnlItemStats::CoefficientText(scores[3])));
    EXPECT_EQ(TextOf(Item(IDC_STATS_URGENCY)), std::u16string(CPnlItemStats::CoefficientText(scores[4])));
    EXPECT_EQ(TextOf(Item(IDC_STATS_BOTH)), std::u16string(CPnlItemStats::CoefficientText(scores[5])));
    EXPECT_TRUE(::IsWindowVisible(Item(IDC_STATS_GROUP)));
    ExpectTextsFit(host_->m_hWnd);
    KeepPicture("stats_panel_" + SizeName(width, height) + ".png", host_->m_hWnd);
  }
}

TEST_F(PnlItemStatsTest, ATopLevelTaskHasOneForEveryCoefficient) {
  Config().SetSortType(1);
  CTodoItem* task = tasks_.Add(u"Top");
  CTodoPriorityCalculator(&Config()).CalculatePriority(task);
  Show(task);
  // The text is spelled out here, which pins down the eight decimals; the picture test compares
  // with the page's own CoefficientText instead.
  for (int id : {IDC_STATS_IMPORTANCE, IDC_STATS_URGENCY, IDC_STATS_BOTH}) EXPECT_EQ(TextOf(Item(id)), u"1.00000000");
}

TEST_F(PnlItemStatsTest, ATaskNeverListedOrListedInTheClassicOrderIsNotDefined) {
  Config().SetSortType(1);
  CTodoItem* unlisted = tasks_.Add(u"Unlisted");
  CTodoItem* classic = tasks_.Add(u"Classic");
  // This task has a sort key but no computed scores, so having a key is not enough for the page to
  // show numbers.
  classic->AllocSortKey(CTodoPriorityCalculator::kSortKeySize);  // left from the other order
  for (CTodoItem* task : {unlisted, classic}) {
    Show(task);
    for (int id : {IDC_STATS_IMPORTANCE, IDC_STATS_URGENCY, IDC_STATS_BOTH}) EXPECT_EQ(TextOf(Item(id)), u"not defined");
  }
}

TEST_F(PnlItemStatsTest, AnOpenTaskHidesItsCompletionDateAndTheClassicOrderHidesTheGroup) {
  Config().SetSortType(0);
  Show(Dated());
  EXPECT_EQ(TextOf(Item(IDC_STATS_COMPLETED)), u"");
  EXPECT_FALSE(TextOf(Item(IDC_STATS_MODIFIED)).empty());
  EXPECT_FALSE(::IsWindowVisible(Item(IDC_STATS_GROUP)));
  // A group box is not the parent of the controls drawn inside it, so hiding the box would leave
  // them visible; a field is therefore checked as well.
  EXPECT_FALSE(::IsWindowVisible(Item(IDC_STATS_BOTH)));
  EXPECT_FALSE(panel_->IsModified());
}

}  // namespace
}  // namespace vorbel::test
