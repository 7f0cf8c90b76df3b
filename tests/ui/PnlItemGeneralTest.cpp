// The General page of Task Properties: importance and urgency sliders with
// their words, the folder, hidden-branch and in-order ticks, the goal period,
// driven by taps and keys on the offscreen screen; and its pictures.
#include "ui/dialogs/PnlItemGeneral.h"

#include "resources/include/task_panels.rh"
#include "tests/ui/DialogTestSupport.h"

namespace vorbel::test {
namespace {

// Tests build a task with tasks_, put it on the page with Show, then work the controls and check
// both what they display and what the task now holds, since the page writes edits straight into
// the task.
class PnlItemGeneralTest : public DialogTest {
 protected:
  // Makes a new page and host on each call, so flags kept by the page start afresh. SetItem comes
  // after Host because the controls it fills exist only once the dialog's window does.
  CPnlItemGeneral& Show(CTodoItem* task) {
    panel_ = std::make_unique<CPnlItemGeneral>(nullptr);
    CPanelHost& host = MakeHost(0);
    EXPECT_TRUE(host.Host(*panel_, IDD_PNL_ITEM_GENERAL));
    host.SetCaption(u"\"Buy paint\" task properties", panel_->m_hWnd);
    panel_->SetItem(task);
    PumpMessages();
    return *panel_;
  }
  HWND Item(int id) { return ::GetDlgItem(panel_->m_hWnd, id); }
  // Sends the key straight to the control, with a repeat count of 1, so no dialog navigation can
  // take it first.
  static void Key(HWND control, UINT vk) {
    ::SetFocus(control);
    ::SendMessage(control, WM_KEYDOWN, vk, 1);
    ::SendMessage(control, WM_KEYUP, vk, 1);
    PumpMessages();
  }
  BOOL Checked(int id) { return ::SendMessage(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  // The page must go before the base class tears down; left to the member's destructor, it would
  // outlive that step.
  void TearDown() override {
    panel_.reset();
    DialogTest::TearDown();
  }

  TaskBuilder tasks_;
  std::unique_ptr<CPnlItemGeneral> panel_;
};

TEST_F(PnlItemGeneralTest, ShowsTheTaskAndPicturesAtBothSizes) {
  for (const ScreenSize& screen : kPictureScreens) {
    const int width = screen.width, height = screen.height;
    Screen(width, height);
    // Sort type 1 puts the urgency slider and its word on the page; with 0 a hint takes their
    // place.
    Config().SetSortType(1);
    CTodoItem* task = tasks_.Add(u"Buy paint");
    // The sliders run from 0 to 200 with 100 as "normal", so 170 reads "a lot" and 30 reads
    // "little".
    task->SetImportance(170);
    task->SetUrgency(30);
    task->SetCompleteInOrder(TRUE);
    task->SetGoalFor(2);
    Show(task);
    EXPECT_EQ(TextOf(Item(IDC_GENERAL_IMPORTANCE_WORD)), u"a lot");
    EXPECT_EQ(TextOf(Item(IDC_GENERAL_URGENCY_WORD)), u"little");
    EXPECT_TRUE(Checked(IDC_GENERAL_IN_ORDER));
    EXPECT_FALSE(Checked(IDC_GENERAL_FOLDER));
    EXPECT_EQ(TextOf(Item(IDC_GENERAL_GOAL)), u"Month");
    // Filling the controls from the task must not count as an edit.
    EXPECT_FALSE(panel_->IsModified());
    ExpectTextsFit(host_->m_hWnd);
    KeepPicture("general_panel_" + SizeName(width, height) + ".png", host_->m_hWnd);
  }
}

TEST_F(PnlItemGeneralTest, SlidersStoreWhatTheyAreMovedToAndShowItsWord) {
  Config().SetSortType(1);
  CTodoItem* task = tasks_.Add(u"Buy paint");
  SetRecordField(task, kRecordImportance, 250);  // out of range in the file: shown in the middle
  Show(task);
  EXPECT_EQ(::SendMessage(Item(IDC_GENERAL_IMPORTANCE), TBM_GETPOS, 0, 0), 100);
  EXPECT_EQ(TextOf(Item(IDC_GENERAL_IMPORTANCE_WORD)), u"normal");
  EXPECT_FALSE(panel_->IsModified());
  EXPECT_EQ(task->GetImportance(), 250);  // stored only when the slider moves

  // End moves the slider to its maximum, so this first real move replaces the stored 250 with 200.
  Key(Item(IDC_GENERAL_IMPORTANCE), VK_END);
  EXPECT_EQ(task->GetImportance(), 200);
  EXPECT_EQ(TextOf(Item(IDC_GENERAL_IMPORTANCE_WORD)), u"max");
  Key(Item(IDC_GENERAL_URGENCY), VK_HOME);
  EXPECT_EQ(task->GetUrgency(), 0);
  EXPECT_EQ(TextOf(Item(IDC_GENERAL_URGENCY_WORD)), u"min");
  EXPECT_TRUE(panel_->IsModified());
  // The goal has its own flag, which slider moves leave alone.
  EXPECT_FALSE(panel_->IsGoalChanged());

  // A tap on the slider's channel moves it too.
  TapOn(Item(IDC_GENERAL_URGENCY), 2, -1);
  // Compared with the slider's own position, because the value a tap gives depends on the slider's
  // size and paging.
  EXPECT_EQ(task->GetUrgency(), static_cast<LONG>(::SendMessage(Item(IDC_GENERAL_URGENCY), TBM_GETPOS, 0, 0)));
}

TEST_F(PnlItemGeneralTest, WithoutComputedPriorityTheHintStandsInForTheUrgencySlider) {
  for (LONG sortType : {0, 1}) {
    Screen(480, 640);
    Config().SetSortType(sortType);
    Show(tasks_.Add(u"Task"));
    EXPECT_EQ(::IsWindowVisible(Item(IDC_GENERAL_URGENCY)) != 0, sortType == 1);
    EXPECT_EQ(::IsWindowVisible(Item(IDC_GENERAL_URGENCY_WORD)) != 0, sortType == 1);
    EXPECT_EQ(::IsWindowVisible(Item(IDC_GENERAL_URGENCY_HINT)) != 0, sortType == 0);
    if (sortType == 0) {
      ExpectTextsFit(host_->m_hWnd);
      KeepPicture("general_panel_hint_480x640.png", host_->m_hWnd);
    }
  }
}

TEST_F(PnlItemGeneralTest, AFolderIsNeverDoneAndUntickingGivesBackTheLoadedState) {
  CTodoItem* task = tasks_.Add(u"Paint the hall");
  // Set before Show, so that done is the loaded state: the first tap clears it and the second
  // brings it back.
  task->SetIsComplete(TRUE);
  Show(task);
  TapOn(Item(IDC_GENERAL_FOLDER));
  EXPECT_TRUE(task->GetHideInToDoThisTask());
  EXPECT_FALSE(task->GetIsComplete());
  TapOn(Item(IDC_GENERAL_FOLDER));
  EXPECT_FALSE(task->GetHideInToDoThisTask());
  EXPECT_TRUE(task->GetIsComplete());
  // Both fields are back at their loaded values, yet the page still counts as modified: the flag
  // records that edits happened, not a difference.
  EXPECT_TRUE(panel_->IsModified());
}

TEST_F(PnlItemGeneralTest, TicksWriteTheirOwnFieldsOnly) {
  CTodoItem* child = tasks_.Add(u"Sand", tasks_.Add(u"Paint the hall"));
  child->GetParent()->SetHideInToDo(TRUE);  // inherited, not the child's own
  Show(child);
  EXPECT_FALSE(Checked(IDC_GENERAL_HIDE_BRANCH));
  TapOn(Item(IDC_GENERAL_HIDE_BRANCH));
  EXPECT_TRUE(child->GetHideInToDo(FALSE));
  TapOn(Item(IDC_GENERAL_IN_ORDER));
  EXPECT_TRUE(child->GetCompleteInOrder());
  EXPECT_FALSE(child->GetIsComplete());
  EXPECT_EQ(child->GetImportance(), 100);
}

TEST_F(PnlItemGeneralTest, TheGoalChangeStaysKnownAcrossTasks) {
  CTodoItem* first = tasks_.Add(u"Weekly review");
  CTodoItem* second = tasks_.Add(u"Tax return");
  second->SetGoalFor(7);  // not a period: shown as "None"
  Show(first);
  ::SetFocus(Item(IDC_GENERAL_GOAL));
  ::SendMessage(Item(IDC_GENERAL_GOAL), CB_SETCURSEL, 3, 0);
  ::SendMessage(panel_->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_GENERAL_GOAL, CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(Item(IDC_GENERAL_GOAL)));
  // CB_SETCURSEL sends no CBN_SELCHANGE of its own, so the WM_COMMAND sent by hand is what makes
  // the page store index 3.
  EXPECT_EQ(first->GetGoalFor(), 3);
  EXPECT_TRUE(panel_->IsGoalChanged());
  // SetItem on the same page, not Show: a new page would start with the goal flag clear and prove
  // nothing.
  panel_->SetItem(second);
  EXPECT_FALSE(panel_->IsModified());
  EXPECT_TRUE(panel_->IsGoalChanged());
  EXPECT_EQ(TextOf(Item(IDC_GENERAL_GOAL)), u"None");
  // Showing "None" for an unknown period must not overwrite the stored 7.
  EXPECT_EQ(second->GetGoalFor(), 7);
}

}  // namespace
}  // namespace vorbel::test
