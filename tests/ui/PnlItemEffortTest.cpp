// The Effort page of Task Properties: the effort slider and its word, the
// estimates typed as durations and taken when the field is left or the
// dialog leaves the page, the minimum kept at or below the maximum; and its
// pictures.
#include "ui/dialogs/PnlItemEffort.h"

#include "model/DateUtils.h"
#include "resources/include/task_panels.rh"
#include "tests/ui/DialogTestSupport.h"

namespace vorbel::test {
namespace {

constexpr double kWeek2d3h4m = 9.0 + 3.0 / 24.0 + 4.0 / 1440.0;

class PnlItemEffortTest : public DialogTest {
 protected:
  CPnlItemEffort& Show(CTodoItem* task) {
    panel_ = std::make_unique<CPnlItemEffort>(nullptr);
    CPanelHost& host = MakeHost(3);
    EXPECT_TRUE(host.Host(*panel_, IDD_PNL_ITEM_EFFORT));
    host.SetCaption(u"\"Buy paint\" task properties", panel_->m_hWnd);
    panel_->SetItem(task);
    PumpMessages();
    return *panel_;
  }
  HWND Item(int id) { return ::GetDlgItem(panel_->m_hWnd, id); }
  // Types into a field and taps the other one, as a person leaves a field.
  void TypeAndLeave(int field, const std::u16string& text) {
    TypeInto(Item(field), text);
    ::SetFocus(Item(field == IDC_EFFORT_MIN ? IDC_EFFORT_MAX : IDC_EFFORT_MIN));
    PumpMessages();
  }
  void TearDown() override {
    panel_.reset();
    DialogTest::TearDown();
  }

  TaskBuilder tasks_;
  std::unique_ptr<CPnlItemEffort> panel_;
};

TEST_F(PnlItemEffortTest, ShowsTheTaskAndPicturesAtBothSizes) {
  for (const ScreenSize& screen : kPictureScreens) {
    const int width = screen.width, height = screen.height;
    Screen(width, height);
    CTodoItem* task = tasks_.Add(u"Buy paint");
    task->SetEffort(85);
    task->SetEstimateMin(2.0 / 24.0);
    task->SetEstimateMax(1.5);
    Show(task);
    EXPECT_EQ(TextOf(Item(IDC_EFFORT_WORD)), u"a lot");
    EXPECT_EQ(TextOf(Item(IDC_EFFORT_MIN)), std::u16string(FormatTimeSpan(2.0 / 24.0)));
    EXPECT_EQ(TextOf(Item(IDC_EFFORT_MAX)), std::u16string(FormatTimeSpan(1.5)));
    EXPECT_FALSE(panel_->IsModified());
    ExpectTextsFit(host_->m_hWnd);
    KeepPicture("effort_panel_" + SizeName(width, height) + ".png", host_->m_hWnd);
  }
}

TEST_F(PnlItemEffortTest, ATypedDurationIsTakenWhenTheFieldIsLeftAndWrittenInNormalForm) {
  CTodoItem* task = tasks_.Add(u"Paint the hall");
  Show(task);
  TypeInto(Item(IDC_EFFORT_MIN), u"1w2d3h4m");
  EXPECT_TRUE(panel_->IsModified());  // typed, not yet taken
  EXPECT_EQ(task->GetEstimateMin(), 0.0);
  ::SetFocus(Item(IDC_EFFORT_MAX));
  PumpMessages();
  EXPECT_NEAR(task->GetEstimateMin(), kWeek2d3h4m, 1e-9);
  EXPECT_EQ(TextOf(Item(IDC_EFFORT_MIN)), std::u16string(FormatTimeSpan(kWeek2d3h4m)));
  // The empty maximum read as 0 was below: it follows.
  EXPECT_NEAR(task->GetEstimateMax(), kWeek2d3h4m, 1e-9);
  EXPECT_EQ(TextOf(Item(IDC_EFFORT_MAX)), TextOf(Item(IDC_EFFORT_MIN)));
}

TEST_F(PnlItemEffortTest, TheEstimatesNeverCross) {
  struct Case {
    int field;
    std::u16string text;
    double min;
    double max;
  } cases[] = {
      {IDC_EFFORT_MIN, u"3d", 3.0, 3.0},          // above the maximum of 2 days: raises it
      {IDC_EFFORT_MAX, u"1d", 1.0, 1.0},          // below the minimum of 1.5 days: lowers it
      {IDC_EFFORT_MIN, u"1d", 1.0, 2.0},          // within: the other stays
      {IDC_EFFORT_MAX, u"blue", 0.0, 0.0},        // unreadable: 0, and the minimum follows
  };
  for (const Case& c : cases) {
    CTodoItem* task = tasks_.Add(u"Paint");
    task->SetEstimateMin(1.5);
    task->SetEstimateMax(2.0);
    Show(task);
    TypeAndLeave(c.field, c.text);
    EXPECT_DOUBLE_EQ(task->GetEstimateMin(), c.min) << std::string(c.text.begin(), c.text.end());
    EXPECT_DOUBLE_EQ(task->GetEstimateMax(), c.max) << std::string(c.text.begin(), c.text.end());
    EXPECT_TRUE(panel_->IsModified());
  }
  EXPECT_EQ(TextOf(Item(IDC_EFFORT_MAX)), u"");  // a zero span has no words
}

TEST_F(PnlItemEffortTest, CancelModeTakesWhatIsStillBeingTyped) {
  CTodoItem* task = tasks_.Add(u"Paint");
  Show(task);
  TypeInto(Item(IDC_EFFORT_MAX), u"4h");
  panel_->SendMessage(WM_CANCELMODE);  // the dialog saves while the caret is in the field
  EXPECT_NEAR(task->GetEstimateMax(), 4.0 / 24.0, 1e-12);
  EXPECT_EQ(task->GetEstimateMin(), 0.0);
  EXPECT_TRUE(panel_->IsModified());
}

TEST_F(PnlItemEffortTest, AnEffortOutOfRangeShowsTheMiddleAndIsStoredOnlyWhenMoved) {
  CTodoItem* task = tasks_.Add(u"Paint");
  SetRecordField(task, kRecordEffort, 150);
  Show(task);
  EXPECT_EQ(::SendMessage(Item(IDC_EFFORT_SLIDER), TBM_GETPOS, 0, 0), 50);
  EXPECT_EQ(TextOf(Item(IDC_EFFORT_WORD)), u"normal");
  panel_->SendMessage(WM_CANCELMODE);
  EXPECT_FALSE(panel_->IsModified());
  EXPECT_EQ(task->GetEffort(), 150);
  ::SetFocus(Item(IDC_EFFORT_SLIDER));
  ::SendMessage(Item(IDC_EFFORT_SLIDER), WM_KEYDOWN, VK_HOME, 1);
  PumpMessages();
  EXPECT_EQ(task->GetEffort(), 0);
  EXPECT_EQ(TextOf(Item(IDC_EFFORT_WORD)), u"min");
  EXPECT_TRUE(panel_->IsModified());
}

}  // namespace
}  // namespace vorbel::test
