// The Project page of Task Properties: the project tick and status, the
// done shares of time and effort over the task's subtree and the totals,
// computed again when the page is shown; and its pictures.
#include "ui/dialogs/PnlItemProject.h"

#include "model/DateUtils.h"
#include "model/TodoTree.h"
#include "resources/include/task_panels.rh"
#include "tests/ui/DialogTestSupport.h"

namespace vorbel::test {
namespace {

// The panel holds a pointer to tree_, so it is declared last and also reset in TearDown before
// anything else goes. It is null until Show has run, so Item and BarPos need that call first.
class PnlItemProjectTest : public DialogTest {
 protected:
  // Each call replaces the panel, so its controls and flags start afresh. The task is set after
  // the page is hosted, because the controls it fills exist only from then on.
  CPnlItemProject& Show(CTodoItem* task) {
    panel_ = std::make_unique<CPnlItemProject>(&tree_, nullptr);
    CPanelHost& host = MakeHost(4);
    EXPECT_TRUE(host.Host(*panel_, IDD_PNL_ITEM_PROJECT));
    host.SetCaption(u"\"Quarterly report\" task properties", panel_->m_hWnd);
    panel_->SetItem(task);
    PumpMessages();
    return *panel_;
  }
  HWND Item(int id) { return ::GetDlgItem(panel_->m_hWnd, id); }
  int BarPos(int id) { return static_cast<int>(::SendMessage(Item(id), PBM_GETPOS, 0, 0)); }
  // A project of three tasks, one of them done.
  CTodoItem* MakeProject() {
    CTodoItem* project = tasks_.Add(u"Quarterly report");
    project->SetIsProject(TRUE);
    project->SetProjectStatus(1);
    // The project's own effort counts too: 20 + 60 + 20 makes 100, of which the finished Draft
    // gives 60. It gets no estimates here, so the time figures come from the two children.
    project->SetEffort(20);
    CTodoItem* draft = tasks_.Add(u"Draft", project);
    draft->SetEstimateMin(1.0);
    draft->SetEstimateMax(3.0);
    draft->SetEffort(60);
    draft->SetIsComplete(TRUE);
    CTodoItem* figures = tasks_.Add(u"Figures", project);
    figures->SetEstimateMin(2.0);
    figures->SetEstimateMax(2.0);
    figures->SetEffort(20);
    return project;
  }
  void TearDown() override {
    panel_.reset();
    DialogTest::TearDown();
  }

  TaskBuilder tasks_;
  CTodoTree tree_;
  std::unique_ptr<CPnlItemProject> panel_;
};

TEST_F(PnlItemProjectTest, ShowsTheFiguresAndPicturesAtBothSizes) {
  for (const ScreenSize& screen : kPictureScreens) {
    const int width = screen.width, height = screen.height;
    Screen(width, height);
    Show(MakeProject());
    // Time: (1 + 3) / 2 of (3 + 5) / 2 done; effort: 60 of 100.
    EXPECT_EQ(BarPos(IDC_PROJECT_TIME_BAR), 50);
    EXPECT_EQ(TextOf(Item(IDC_PROJECT_TIME_TEXT)), u"50 %   (time)");
    EXPECT_EQ(BarPos(IDC_PROJECT_EFFORT_BAR), 60);
    EXPECT_EQ(TextOf(Item(IDC_PROJECT_EFFORT_TEXT)), u"60 % (effort)");
    // Both totals include open and finished tasks: 1 + 2 gives 3 for the minimum, 3 + 2 gives 5
    // for the maximum.
    EXPECT_EQ(TextOf(Item(IDC_PROJECT_MIN)), std::u16string(FormatTimeSpan(3.0)));
    EXPECT_EQ(TextOf(Item(IDC_PROJECT_MAX)), std::u16string(FormatTimeSpan(5.0)));
    EXPECT_EQ(TextOf(Item(IDC_PROJECT_STATUS)), u"In progress");
    ExpectTextsFit(host_->m_hWnd);
    KeepPicture("project_panel_" + SizeName(width, height) + ".png", host_->m_hWnd);
  }
}

TEST_F(PnlItemProjectTest, TheFiguresFollowChangesMadeElsewhereWhenThePageIsShownAgain) {
  CTodoItem* project = MakeProject();
  Show(project);
  // The second child is Figures. With it done all estimated time is done, but effort stops at 60 +
  // 20 of 100, because the project's own 20 stay open.
  project->GetChild(1)->SetIsComplete(TRUE);
  // The focus message makes the page compute its figures again. That must not count as an edit, so
  // the page stays unmodified.
  panel_->SendMessage(WM_SETFOCUS);
  EXPECT_EQ(BarPos(IDC_PROJECT_TIME_BAR), 100);
  EXPECT_EQ(BarPos(IDC_PROJECT_EFFORT_BAR), 80);
  EXPECT_FALSE(panel_->IsModified());
}

TEST_F(PnlItemProjectTest, ProjectsWithoutEstimatesOrEffortShowNothingDone) {
  CTodoItem* project = tasks_.Add(u"Move house");
  project->SetIsProject(TRUE);
  // Both efforts are set to 0 so that the total is 0 as well; the share must then read 0 %
  // although there is nothing to divide by.
  project->SetEffort(0);
  tasks_.Add(u"Boxes", project)->SetEffort(0);
  Show(project);
  EXPECT_EQ(TextOf(Item(IDC_PROJECT_TIME_TEXT)), u"0 %   (time)");
  EXPECT_EQ(TextOf(Item(IDC_PROJECT_EFFORT_TEXT)), u"0 % (effort)");
  EXPECT_EQ(TextOf(Item(IDC_PROJECT_MIN)), u"");
}

TEST_F(PnlItemProjectTest, UntickingDisablesTheRestAndKeepsTheStatus) {
  CTodoItem* project = MakeProject();
  Show(project);
  TapOn(Item(IDC_PROJECT_CHECK));
  EXPECT_FALSE(project->GetIsProject(FALSE));
  EXPECT_EQ(project->GetProjectStatus(), 1);
  EXPECT_TRUE(panel_->IsModified());
  EXPECT_TRUE(panel_->IsProjectChanged());
  EXPECT_FALSE(::IsWindowEnabled(Item(IDC_PROJECT_STATUS)));
  // Draft is still complete, yet the bar falls to 0, because the task is no longer a project.
  EXPECT_EQ(BarPos(IDC_PROJECT_TIME_BAR), 0);
  EXPECT_EQ(TextOf(Item(IDC_PROJECT_TIME_TEXT)), u"0 %   (time)");
  EXPECT_EQ(TextOf(Item(IDC_PROJECT_MAX)), u"");
  // The status cannot change while the task is no project.
  ::SendMessage(Item(IDC_PROJECT_STATUS), CB_SETCURSEL, 2, 0);
  // CB_SETCURSEL sends no CBN_SELCHANGE to the parent, so the test sends the notification itself.
  panel_->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROJECT_STATUS, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Item(IDC_PROJECT_STATUS)));
  EXPECT_EQ(project->GetProjectStatus(), 1);
  // The changed flag outlives the next task.
  panel_->SetItem(tasks_.Add(u"Other"));
  EXPECT_FALSE(panel_->IsModified());
  EXPECT_TRUE(panel_->IsProjectChanged());
}

TEST_F(PnlItemProjectTest, AStatusBeyondTheListShowsNotStartedAndIsStoredOnlyWhenPicked) {
  CTodoItem* project = MakeProject();
  // Stores a status the list has no entry for. Showing the page must leave the 4 in the task until
  // the user picks another.
  SetRecordField(project, kRecordProjectStatus, 4);
  Show(project);
  EXPECT_EQ(TextOf(Item(IDC_PROJECT_STATUS)), u"Not started");
  EXPECT_EQ(project->GetProjectStatus(), 4);
  ::SendMessage(Item(IDC_PROJECT_STATUS), CB_SETCURSEL, 3, 0);
  panel_->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROJECT_STATUS, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Item(IDC_PROJECT_STATUS)));
  EXPECT_EQ(project->GetProjectStatus(), 3);
  EXPECT_TRUE(panel_->IsProjectChanged());
}

}  // namespace
}  // namespace vorbel::test
