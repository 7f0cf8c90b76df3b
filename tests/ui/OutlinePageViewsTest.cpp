// The outline's ten views: what each shows, under which headers and in
// which order; the hide-completed filter; switching views; and the refresh
// of a reload (Wednesday 15 May 2024, 10:00, throughout).
#include "model/ReminderItem.h"
#include "platform/base/OleDateTime.h"
#include "storage/DatabaseConfig.h"
#include "tests/ui/OutlinePageTestSupport.h"

#include <gtest/gtest.h>

using namespace vorbel::test;

namespace {

using RowList = std::vector<std::u16string>;

// Every date in the suite is in 2024 and, with the default hour, falls at 09:00, an hour before
// the frozen 10:00. A DATE counts in days, so the tests can shift one by plain arithmetic: 23.0 /
// 24.0 is 23 hours.
DATE At(int month, int day, int hour = 9) { return static_cast<DATE>(COleDateTime(2024, month, day, hour, 0, 0)); }

class OutlinePageViewsTest : public OutlinePageTest {
 protected:
  // Hides the base fixture's Complete of the same signature, so the tests of this suite run this
  // one. It sets both the flag and the moment, because hiding and the completed views depend on
  // when a task was done as well as on whether it was.
  static void Complete(CTodoItem* task, DATE when) {
    task->SetIsComplete(TRUE);
    task->SetCompletionDateTime(COleDateTime(when));
  }
  // The page posts its selection and toolbar updates, so the queue is emptied before a test reads
  // the rows.
  void ShowView(int view) {
    page_->SetOutlineViewType(view);
    Pump();
  }
  // Fetched from the context at each call instead of being kept, since StartScreen replaces the
  // context.
  CDatabaseConfig& Config() { return *context_->GetDatabaseConfig(); }
};

}  // namespace

// The tasks are added in an order that differs from the expected one on each level, so rows left
// in the order of adding would fail.
TEST_F(OutlinePageViewsTest, TheHierarchyIsSortedByTheFilesOrderOnEveryLevel) {
  CTodoItem* garden = Add(u"Garden");
  CTodoItem* house = Add(u"House");
  // The first child gets 300 and the second 100, so the seeds must come out above the fence.
  Add(u"Paint the fence", garden)->SetItemIndex(300);
  Add(u"Buy seeds", garden)->SetItemIndex(100);
  CTodoItem* kitchen = Add(u"Kitchen", house);
  Add(u"Tiles", kitchen)->SetItemIndex(500);
  Add(u"Sink", kitchen)->SetItemIndex(200);
  garden->SetItemIndex(900);  // after the house
  // Equal indexes fall back to the caption, ignoring case.
  Add(u"beta", house)->SetItemIndex(7000);
  // Added after "beta" with the same index 7000, yet expected above it: the caption breaks the
  // tie, not the order of adding.
  Add(u"Alpha", house)->SetItemIndex(7000);
  // The page is made after the tasks because it builds its rows from the tree as it then stands; a
  // task added later gets a row through a message or a rebuild.
  MakePage();
  EXPECT_EQ(Rows(), (RowList{u"House", u"  Kitchen", u"    Sink", u"    Tiles", u"  Alpha", u"  beta", u"Garden",
                          u"  Buy seeds", u"  Paint the fence"}));
  EXPECT_EQ(page_->GetOutlineViewType(), OUTLINE_VIEW_ALL);
}

TEST_F(OutlinePageViewsTest, ACollapsedTaskKeepsItsRowsClosedAndAFolderShowsItsImage) {
  CTodoItem* folder = Add(u"Someday");
  // This flag is what makes the task a folder for the page: the row then carries the folder image
  // in place of an ordinary check box state.
  folder->SetHideInToDoThisTask(TRUE);
  folder->SetIsExpanded(FALSE);
  Add(u"Learn Italian", folder);
  Add(u"Call mum");
  MakePage();
  EXPECT_EQ(VisibleRows(), (RowList{u"Someday", u"Call mum"}));
  // The folder counts as checked although nothing completed it.
  EXPECT_TRUE(page_->IsTreeItemChecked(RowOf(u"Someday")));
  // A tree control keeps the number of the state image in bits 12 to 15 of the item state, so the
  // masked value is shifted down by 12 before it is compared.
  EXPECT_EQ(page_->GetTree().GetItemState(RowOf(u"Someday"), TVIS_STATEIMAGEMASK) >> 12,
            static_cast<UINT>(CTodoItemPainter::kStateFolder));
}

// A goal has a row under its own period's header and another inside the subtree of the goal above
// it. In this view a task can therefore have several rows, and code that looks for "the" row of a
// task must allow for that.
TEST_F(OutlinePageViewsTest, GoalsAreListedUnderTheirPeriodsAndAGoalInAGoalTwice) {
  CTodoItem* plan = Add(u"Plan the move");
  plan->SetGoalFor(2);
  CTodoItem* weekly = Add(u"Pack a box a day", plan);
  weekly->SetGoalFor(1);
  // Has no period of its own; it is listed because it lies below a goal, and so it appears twice,
  // once with each row of its parent.
  Add(u"Kitchen box", weekly);
  Add(u"Run a marathon")->SetGoalFor(3);
  Add(u"Water the plants");
  MakePage();
  ShowView(OUTLINE_VIEW_GOALS);
  EXPECT_EQ(Rows(), (RowList{u"#Weekly goals", u"  Pack a box a day", u"    Kitchen box", u"#Monthly goals",
                          u"  Plan the move", u"    Pack a box a day", u"      Kitchen box", u"#Yearly goals",
                          u"  Run a marathon"}));
  // Switching the view also stores it in the file's settings, which is where a reload takes the
  // view from.
  EXPECT_EQ(Config().GetOutlineActiveView(), OUTLINE_VIEW_GOALS);
}

// The statuses run from 0 to 3 in the order of the headers: not started, in progress, suspended,
// completed. The 7 of "Shed" matches none of them and falls back to the first, beside the 0 of
// "Kayak".
TEST_F(OutlinePageViewsTest, ProjectsAreListedUnderTheirStatusAndAnUnknownStatusIsNotStarted) {
  struct {
    const char16_t* caption;
    LONG status;
  } projects[] = {{u"Website", 1}, {u"Book", 2}, {u"Garage", 3}, {u"Kayak", 0}, {u"Shed", 7}};
  for (const auto& p : projects) {
    CTodoItem* project = Add(p.caption);
    project->SetIsProject(TRUE);
    project->SetProjectStatus(p.status);
  }
  // The first task of the tree is "Website", the first entry of the table. "Design" is no project
  // itself and appears because its parent is one.
  Add(u"Design", tree_->GetAt(0));
  Add(u"Not a project");
  MakePage();
  ShowView(OUTLINE_VIEW_PROJECTS);
  EXPECT_EQ(Rows(), (RowList{u"#Not started", u"  Kayak", u"  Shed", u"#In progress", u"  Website", u"    Design",
                          u"#Suspended", u"  Book", u"#Completed", u"  Garage"}));
}

// Each completed task is listed under the first project found on the way up from it, and the tasks
// between the two are left out. Projects stand side by side even when one lies inside another, as
// "Bathroom" does in "Renovation".
TEST_F(OutlinePageViewsTest, CompletedTasksGoUnderTheirNearestProjectNewestFirst) {
  CTodoItem* renovation = Add(u"Renovation");
  renovation->SetIsProject(TRUE);
  Complete(Add(u"Buy paint", renovation), At(5, 10));
  Add(u"Paint walls", renovation);
  CTodoItem* floor = Add(u"Floor", renovation);
  // Its parent "Floor" is not a project, so the task goes up one more level to "Renovation". Done
  // on 14 May, it comes before the paint of 10 May.
  Complete(Add(u"Sand the floor", floor), At(5, 14));
  CTodoItem* inner = Add(u"Bathroom", renovation);
  inner->SetIsProject(TRUE);
  // "Bathroom" is nearer than "Renovation", so the tap is listed there and not repeated under the
  // outer project.
  Complete(Add(u"Fix the tap", inner), At(5, 1));
  CTodoItem* trip = Add(u"Alps trip");
  trip->SetIsProject(TRUE);
  // The project itself is completed too. It still heads its own tasks and is not listed as one of
  // them, until hiding completed tasks removes it.
  Complete(trip, At(5, 2));
  Complete(Add(u"Book the hut", trip), At(4, 20));
  Complete(Add(u"Loose end"), At(5, 3));  // in no project: not listed
  MakePage();
  ShowView(OUTLINE_VIEW_COMPLETED_BY_PROJECTS);
  EXPECT_EQ(Rows(), (RowList{u"Alps trip", u"  Book the hut", u"Bathroom", u"  Fix the tap", u"Renovation",
                          u"  Sand the floor", u"  Buy paint"}));

  // With completed tasks hidden a completed project goes with all below it;
  // the others keep their completed tasks.
  page_->SendMessage(WM_COMMAND, ID_OUTLINE_HIDE_ALL);  // the switch was off: on now
  Pump();
  EXPECT_TRUE(page_->GetHideCompleted());
  EXPECT_EQ(Rows(), (RowList{u"Bathroom", u"  Fix the tap", u"Renovation", u"  Sand the floor", u"  Buy paint"}));
}

// The frozen today is a Wednesday, which settles the classes: the 17th is still this week and is
// named by its weekday, the 22nd is in the next week, 20 June in the next month, and 1 September
// is beyond them.
TEST_F(OutlinePageViewsTest, TheDueDateViewListsEachTaskUnderItsDateClassAndInheritsTheDueDate) {
  CTodoItem* report = Add(u"Quarterly report");
  // Due at 17:00 tomorrow. The draft below it has no due date and takes this one, so both land
  // under "Tomorrow", where equal times leave the caption to decide: the draft comes before the
  // report.
  TaskBuilder::Due(report, At(5, 16, 17));
  Add(u"Draft the outline", report);                 // due with its parent
  TaskBuilder::Due(Add(u"Pay the rent"), At(5, 10));  // overdue
  TaskBuilder::Due(Add(u"Call the bank"), At(5, 15, 14));
  TaskBuilder::Due(Add(u"Dentist"), At(5, 17));        // Friday of this week
  TaskBuilder::Due(Add(u"Renew passport"), At(5, 22));  // next week
  TaskBuilder::Due(Add(u"Plan the holiday"), At(6, 20));
  TaskBuilder::Due(Add(u"Tax return"), At(9, 1));
  Add(u"Someday");  // no date: no row
  MakePage();
  ShowView(OUTLINE_VIEW_DUE_DATE);
  EXPECT_EQ(Rows(), (RowList{u"#Overdue", u"  Pay the rent", u"#Today", u"  Call the bank", u"#Tomorrow",
                          u"  Draft the outline", u"  Quarterly report", u"#Friday", u"  Dentist", u"#Next Week",
                          u"  Renew passport", u"#Next Month", u"  Plan the holiday", u"#Future", u"  Tax return"}));
  // The first classes start open, the later ones closed.
  EXPECT_EQ(VisibleRows(), (RowList{u"#Overdue", u"  Pay the rent", u"#Today", u"  Call the bank", u"#Tomorrow",
                                 u"  Draft the outline", u"  Quarterly report", u"#Friday", u"#Next Week",
                                 u"#Next Month", u"#Future"}));
  // Headers carry no check box.
  EXPECT_EQ(page_->GetTree().GetItemState(page_->GetDateHeader(0), TVIS_STATEIMAGEMASK), 0u);
}

// Tasks due at the same moment are listed by caption without regard to case,
// also where captions agree on their first eight letters or one is the
// start of another.
TEST_F(OutlinePageViewsTest, TasksDueAtOneMomentAreInCaptionOrder) {
  for (const char16_t* caption : {u"call the plumber", u"Call the", u"CALL THE BANK", u"Call", u"call the Bank",
                                  u"Book", u"Call the bank today", u"\u00c9t\u00e9 plan", u"call"}) {
    // One shared moment, noon on Friday, leaves nothing but the caption to order the rows by.
    TaskBuilder::Due(Add(caption), At(5, 17, 12));
  }
  MakePage();
  ShowView(OUTLINE_VIEW_DUE_DATE);
  // Captions that differ in case alone come out in the order they were added: "Call" before
  // "call", "CALL THE BANK" before "call the Bank". A caption that is the start of another comes
  // first, and the accented one follows the plain letters.
  EXPECT_EQ(Rows(), (RowList{u"#Friday", u"  Book", u"  Call", u"  call", u"  Call the", u"  CALL THE BANK",
                          u"  call the Bank", u"  Call the bank today", u"  call the plumber", u"  \u00c9t\u00e9 plan"}));
}

// Unlike the due date, a start date is not passed down to subtasks. The class goes by the day and
// not the hour: 08:00 has already passed at the frozen 10:00, and the task is still under "Today".
TEST_F(OutlinePageViewsTest, TheStartDateViewUsesTheTasksOwnStartDateOnly) {
  CTodoItem* parent = Add(u"Move house");
  TaskBuilder::Start(parent, At(5, 15, 8));
  Add(u"Hire a van", parent);  // no start date of its own: no row
  TaskBuilder::Start(Add(u"Pack books"), At(5, 16));
  MakePage();
  ShowView(OUTLINE_VIEW_START_DATE);
  EXPECT_EQ(Rows(), (RowList{u"#Today", u"  Move house", u"#Tomorrow", u"  Pack books"}));
}

// The week starts on Monday here: Monday the 13th has its own header, while Sunday the 12th is
// already last week. The 2nd lies before last week and goes under "This Month". Within a day the
// later time is first, 09:00 before 08:00.
TEST_F(OutlinePageViewsTest, PastViewsCountBackwardsNewestFirst) {
  struct {
    const char16_t* caption;
    DATE created;
  } tasks[] = {
      {u"This morning", At(5, 15, 8)}, {u"Just now", At(5, 15, 9)},     {u"Yesterday's", At(5, 14)},
      {u"Monday's", At(5, 13)},        {u"Sunday's", At(5, 12)},        {u"Early May", At(5, 2)},
      {u"April", At(4, 3)},            {u"Last year", At(1, 5) - 365.0},
  };
  // Last year's entry is 5 January 2024 less 365 days, which gives 5 January 2023.
  for (const auto& t : tasks) Add(t.caption)->SetCreatedDate(COleDateTime(t.created));
  Add(u"Undated");
  MakePage();
  ShowView(OUTLINE_VIEW_CREATED);
  EXPECT_EQ(Rows(), (RowList{u"#Today", u"  Just now", u"  This morning", u"#Yesterday", u"  Yesterday's", u"#Monday",
                          u"  Monday's", u"#Last Week", u"  Sunday's", u"#This Month", u"  Early May",
                          u"#Last Month", u"  April", u"#Older", u"  Last year"}));
  // Differs from the full list in the last two classes: "Last Month" and "Older" start closed, so
  // "April" and "Last year" are missing from what is seen.
  EXPECT_EQ(VisibleRows(), (RowList{u"#Today", u"  Just now", u"  This morning", u"#Yesterday", u"  Yesterday's",
                                 u"#Monday", u"  Monday's", u"#Last Week", u"  Sunday's", u"#This Month",
                                 u"  Early May", u"#Last Month", u"#Older"}));
}

TEST_F(OutlinePageViewsTest, ModifiedAndCompletedViewsUseTheirOwnDates) {
  CTodoItem* a = Add(u"Edited today");
  a->SetLastModified(COleDateTime(At(5, 15, 8)));
  CTodoItem* b = Add(u"Edited in the future");  // a clock that ran ahead: no row
  b->SetLastModified(COleDateTime(At(5, 20)));
  // Gets a completion date and no modification date from the test, so it must appear in the
  // completed view and stay out of the modified one.
  Complete(Add(u"Done yesterday"), At(5, 14));
  MakePage();
  ShowView(OUTLINE_VIEW_MODIFIED);
  EXPECT_EQ(Rows(), (RowList{u"#Today", u"  Edited today"}));
  ShowView(OUTLINE_VIEW_COMPLETED);
  EXPECT_EQ(Rows(), (RowList{u"#Yesterday", u"  Done yesterday"}));
}

// A reminder is placed by its next alert when it has one and by its own date when that is 0. The
// snoozed one, set for the 15th with a next alert on the 16th, therefore goes under "Tomorrow".
// One that is switched off gets no row, whatever its date.
TEST_F(OutlinePageViewsTest, TheAlertViewListsArmedRemindersByTheirNextAlert) {
  auto remind = [](CTodoItem* task, LONG state, DATE at, DATE next) {
    auto* reminder = new CReminderItem();
    reminder->SetReminderState(state);
    reminder->SetReminderDateTime(at);
    reminder->SetNextAlertDateTime(next);
    // The task takes ownership of the reminder here, so the lambda must not touch or delete the
    // pointer afterwards.
    task->SetReminder(std::unique_ptr<CReminderItem>(reminder));
  };
  remind(Add(u"Snoozed until tomorrow"), REMINDER_STATE_ACTIVE, At(5, 15, 8), At(5, 16, 9));
  remind(Add(u"Missed this morning"), REMINDER_STATE_ACTIVE, At(5, 15, 8), 0);  // due now: today
  remind(Add(u"Next month"), REMINDER_STATE_ACTIVE, At(6, 3), 0);
  remind(Add(u"Switched off"), REMINDER_STATE_OFF, At(5, 16), 0);
  MakePage();
  ShowView(OUTLINE_VIEW_NEXT_ALERT);
  EXPECT_EQ(Rows(), (RowList{u"#Today", u"  Missed this morning", u"#Tomorrow", u"  Snoozed until tomorrow",
                          u"#Next Month", u"  Next month"}));
}

// The interval is counted in days back from now. With 1.0 a task done 23/24 of a day ago stays and
// one done 25/24 ago goes.
TEST_F(OutlinePageViewsTest, HidingCompletedTasksKeepsThoseWithinTheInterval) {
  CTodoItem* list = Add(u"List");
  Complete(Add(u"Done 23 hours ago", list), kTestNow - 23.0 / 24.0);
  Complete(Add(u"Done 25 hours ago", list), kTestNow - 25.0 / 24.0);
  CTodoItem* old = Add(u"Old branch", list);
  // Three days old, so it is hidden, and the open task below it goes with it because a row cannot
  // be shown without its parent's.
  Complete(old, kTestNow - 3.0);
  Add(u"Open child of a hidden task", old);
  Add(u"Open task", list);
  MakePage();
  page_->SendMessage(WM_COMMAND, ID_OUTLINE_HIDE_1_DAY);
  Pump();
  EXPECT_TRUE(Config().GetHideCompleted());
  EXPECT_DOUBLE_EQ(Config().GetHideCompletedInterval(), 1.0);
  EXPECT_EQ(Rows(), (RowList{u"List", u"  Done 23 hours ago", u"  Open task"}));

  // "Hide All" turns the switch off again, and on: nothing completed stays.
  page_->SendMessage(WM_COMMAND, ID_OUTLINE_HIDE_ALL);
  Pump();
  // The command acts as a switch: hiding was on with the one-day interval, so the first "Hide All"
  // turns it off instead of changing the interval. That brings back the six tasks; the second one
  // turns hiding on with an interval of 0.
  EXPECT_FALSE(Config().GetHideCompleted());
  EXPECT_EQ(Rows().size(), 6u);
  page_->SendMessage(WM_COMMAND, ID_OUTLINE_HIDE_ALL);
  Pump();
  EXPECT_EQ(Rows(), (RowList{u"List", u"  Open task"}));
  EXPECT_DOUBLE_EQ(Config().GetHideCompletedInterval(), 0.0);

  // The completed view shows them all the same.
  ShowView(OUTLINE_VIEW_COMPLETED);
  // Counted from Wednesday 10:00, 23 hours back is Tuesday 11:00 and 25 hours back is Tuesday
  // 09:00, both yesterday. Three days back is Sunday, which belongs to last week.
  EXPECT_EQ(Rows(), (RowList{u"#Yesterday", u"  Done 23 hours ago", u"  Done 25 hours ago", u"#Last Week",
                          u"  Old branch"}));
}

TEST_F(OutlinePageViewsTest, TheCustomPeriodIsTakenOnlyWhenTheDialogSaysOk) {
  Complete(Add(u"Done an hour ago"), kTestNow - 1.0 / 24.0);
  Complete(Add(u"Done yesterday"), kTestNow - 1.0);
  MakePage();
  // The scripted dialog answers with a cancel unless told otherwise, so this first round must
  // leave the switch off and both rows in place.
  page_->SendMessage(WM_COMMAND, ID_OUTLINE_HIDE_CUSTOM);
  Pump();
  EXPECT_FALSE(page_->GetHideCompleted());
  EXPECT_EQ(Rows().size(), 2u);
  pageDialogs_.customPeriodAnswer = IDOK;
  // Two hours, written as a part of a day: the task done an hour ago stays, the one done a day ago
  // goes.
  pageDialogs_.customPeriod = 2.0 / 24.0;
  page_->SendMessage(WM_COMMAND, ID_OUTLINE_HIDE_CUSTOM);
  Pump();
  EXPECT_TRUE(page_->GetHideCompleted());
  EXPECT_TRUE(Config().GetHideCompleted());
  EXPECT_EQ(Rows(), (RowList{u"Done an hour ago"}));
}

// "Step" is open itself but lies below the completed "Done", so both rows disappear and the
// selection has to climb two levels to "List".
TEST_F(OutlinePageViewsTest, HidingKeepsTheSelectionOnTheTaskOrItsNearestShownAncestor) {
  CTodoItem* list = Add(u"List");
  CTodoItem* done = Add(u"Done", list);
  Complete(done, kTestNow - 2.0);
  Add(u"Step", done);
  MakePage();
  Select(u"Step");
  page_->SendMessage(WM_COMMAND, ID_OUTLINE_HIDE_ALL);
  Pump();
  // An assertion that ends the test, since the next line reads the caption through this pointer.
  ASSERT_NE(page_->GetSelectedItem(), nullptr);
  EXPECT_EQ(page_->GetSelectedItem()->GetCaption(), u"List");
}

TEST_F(OutlinePageViewsTest, AZoomedOutlineShowsTheSubtreeOfTheZoomedTask) {
  CTodoItem* work = Add(u"Work");
  Add(u"Report", work);
  TaskBuilder::Due(Add(u"Slides", work), At(5, 16));
  // Due on the same day as "Slides" but outside "Work", so its absence from the due date view
  // shows that the zoom limits the dated views as well.
  TaskBuilder::Due(Add(u"Groceries"), At(5, 16));
  Add(u"Other");
  MakePage();
  Select(u"Work");
  page_->SendMessage(WM_COMMAND, ID_OUTLINE_ZOOM_IN);
  Pump();
  EXPECT_EQ(context_->GetZoomItem(), work);
  // The zoomed task has no row of its own; its children become the top level.
  EXPECT_EQ(Rows(), (RowList{u"Report", u"Slides"}));
  ShowView(OUTLINE_VIEW_DUE_DATE);
  EXPECT_EQ(Rows(), (RowList{u"#Tomorrow", u"  Slides"}));
  ShowView(OUTLINE_VIEW_ALL);
  page_->SendMessage(WM_COMMAND, ID_OUTLINE_ZOOM_OUT);
  Pump();
  EXPECT_EQ(context_->GetZoomItem(), nullptr);
  // All five tasks are back, including "Work" itself.
  EXPECT_EQ(Rows().size(), 5u);
}

// SetOutlineViewType returns the view that was shown before the call, not the one it switched to.
// Asking for the view already shown does nothing, while an unknown number falls back to all tasks
// and rebuilds even when that view is showing.
TEST_F(OutlinePageViewsTest, SwitchingToAnUnknownViewShowsAllTasksAndAlwaysRebuilds) {
  Add(u"First");
  MakePage();
  Add(u"Added behind the page's back");
  EXPECT_EQ(page_->SetOutlineViewType(OUTLINE_VIEW_ALL), OUTLINE_VIEW_ALL);
  Pump();
  EXPECT_EQ(Rows(), (RowList{u"First"})) << "the view shown already: no rebuild";
  EXPECT_EQ(page_->SetOutlineViewType(42), OUTLINE_VIEW_ALL);
  Pump();
  EXPECT_EQ(Rows(), (RowList{u"First", u"Added behind the page's back"}));
  EXPECT_EQ(page_->GetOutlineViewType(), OUTLINE_VIEW_ALL);
  page_->SetOutlineViewType(OUTLINE_VIEW_GOALS);
  // The returned value is the goals view being left; the stored view checked next is the fallback,
  // not -3.
  EXPECT_EQ(page_->SetOutlineViewType(-3), OUTLINE_VIEW_GOALS);
  EXPECT_EQ(Config().GetOutlineActiveView(), OUTLINE_VIEW_ALL);
}

TEST_F(OutlinePageViewsTest, AReloadRebuildsTheStoredViewAndAnUnknownStoredViewIsAllTasks) {
  Add(u"Task");
  MakePage();
  // Clearing removes the rows and leaves the tasks in memory, so the reload message can build them
  // again from the same tree.
  page_->SendMessage(WM_CLEAR_LIST);
  EXPECT_TRUE(Rows().empty());
  Config().SetOutlineActiveView(12);  // a view this program does not know
  page_->SendMessage(WM_DATA_RELOADED);
  Pump();
  EXPECT_EQ(Rows(), (RowList{u"Task"}));
  EXPECT_EQ(page_->GetOutlineViewType(), OUTLINE_VIEW_ALL);

  page_->SendMessage(WM_CLEAR_LIST);
  Config().SetOutlineActiveView(OUTLINE_VIEW_PROJECTS);
  page_->SendMessage(WM_DATA_RELOADED);
  Pump();
  EXPECT_EQ(page_->GetOutlineViewType(), OUTLINE_VIEW_PROJECTS);
  // The file has no project at all, so the status headers are shown even with nothing under them.
  // The dated views differ: there a class without tasks has no header.
  EXPECT_EQ(Rows().front(), u"#Not started");
}

TEST_F(OutlinePageViewsTest, AGroupHeaderSelectionIsRestoredAfterAReloadInItsViewOnly) {
  Add(u"Goal")->SetGoalFor(2);
  MakePage();
  ShowView(OUTLINE_VIEW_GOALS);
  page_->GetTree().SelectItem(page_->GetGroupHeader(-2));
  Pump();
  // The setting that otherwise holds a task's ID holds the header's negative key. The context's
  // remembered item stays at -1, as a header is not a task.
  EXPECT_EQ(Config().GetOutlineSelectedItemID(), -2);
  EXPECT_EQ(context_->GetRememberedOutlineItemID(), -1);

  page_->SendMessage(WM_CLEAR_LIST);
  EXPECT_EQ(Config().GetOutlineSelectedItemID(), -2) << "emptying the tree keeps the stored selection";
  page_->SendMessage(WM_DATA_RELOADED);
  Pump();
  EXPECT_EQ(page_->GetTree().GetSelectedItem(), page_->GetGroupHeader(-2));

  // The same key in the projects view names nothing there.
  page_->SendMessage(WM_CLEAR_LIST);
  Config().SetOutlineActiveView(OUTLINE_VIEW_PROJECTS);
  Config().SetOutlineSelectedItemID(-2);
  page_->SendMessage(WM_DATA_RELOADED);
  Pump();
  EXPECT_EQ(page_->GetTree().GetSelectedItem(), nullptr);
}

// The ID travels in wParam, and lParam says whether the page may leave its view to show the task.
// The parent has no goal of its own, so with 0 nothing is selected, and with 1 the page changes to
// all tasks first.
TEST_F(OutlinePageViewsTest, ATaskSelectedByIdSwitchesToAllTasksWhenAskedTo) {
  CTodoItem* parent = Add(u"Parent");
  Add(u"Child", parent)->SetGoalFor(1);
  MakePage();
  ShowView(OUTLINE_VIEW_GOALS);
  page_->SendMessage(WM_SELECT_ITEM, parent->GetID(), 0);
  EXPECT_EQ(page_->GetSelectedItem(), nullptr) << "not shown in the goals view";
  page_->SendMessage(WM_SELECT_ITEM, parent->GetID(), 1);
  EXPECT_EQ(page_->GetOutlineViewType(), OUTLINE_VIEW_ALL);
  EXPECT_EQ(page_->GetSelectedItem(), parent);
}

TEST_F(OutlinePageViewsTest, TasksAddedOrDeletedElsewhereGetOrLoseTheirRows) {
  CTodoItem* parent = Add(u"Parent");
  Add(u"B child", parent)->SetItemIndex(200);
  MakePage();

  CTodoItem* added = Add(u"A child", parent);  // in memory, then told
  added->SetItemIndex(100);
  // The message carries the task's pointer. The page adds a row at the place its index gives, here
  // 100 before the sibling's 200, without a rebuild.
  page_->SendMessage(WM_TASK_ADDED, reinterpret_cast<WPARAM>(added));
  CTodoItem* top = Add(u"Another top");
  page_->SendMessage(WM_TASK_ADDED, reinterpret_cast<WPARAM>(top));
  EXPECT_EQ(Rows(), (RowList{u"Parent", u"  A child", u"  B child", u"Another top"}));

  // A deletion this page made itself is not repeated.
  page_->SendMessage(WM_ITEM_DELETED, reinterpret_cast<WPARAM>(added), reinterpret_cast<LPARAM>(page_->m_hWnd));
  // lParam names the window that made the deletion. The page's own handle makes it ignore the
  // message, so the four rows remain; the host's handle further down makes it remove the row.
  EXPECT_EQ(Rows().size(), 4u);
  // TRUE marks the task as cut, not copied. The page must clear it when the row goes, or the
  // clipboard would still point to a deleted task.
  context_->SetClipboardItem(added, TRUE);
  Select(u"A child");
  page_->SendMessage(WM_ITEM_DELETED, reinterpret_cast<WPARAM>(added), reinterpret_cast<LPARAM>(host_.m_hWnd));
  EXPECT_EQ(Rows(), (RowList{u"Parent", u"  B child", u"Another top"}));
  EXPECT_EQ(context_->GetClipboardItem(), nullptr) << "the cut source went with its row";
}

// The children of a collapsed row are entered when they are wanted; what a
// person sees and reaches is the same as with every row entered.
TEST_F(OutlinePageViewsTest, ACollapsedRowGetsItsChildrenWhenAPersonExpandsIt) {
  CTodoItem* house = Add(u"House");
  house->SetIsExpanded(FALSE);
  CTodoItem* kitchen = Add(u"Kitchen", house);
  Add(u"Tiles", kitchen)->SetItemIndex(500);
  Add(u"Sink", kitchen)->SetItemIndex(200);
  CTodoItem* garage = Add(u"Garage", house);
  garage->SetIsExpanded(FALSE);
  Add(u"Oil", garage);
  Add(u"Call mum");
  MakePage();
  CMyTreeCtrl& tree = page_->GetTree();
  HTREEITEM houseRow = tree.GetRootItem();
  // The two top-level tasks. The four tasks below the collapsed house are not in the control yet,
  // so its item count is not the number of tasks.
  EXPECT_EQ(tree.GetCount(), 2u) << "only the rows shown are entered";
  EXPECT_EQ(VisibleRows(), (RowList{u"House", u"Call mum"}));
  // The row must report children before they are entered, or there would be no button to expand it
  // with. The next check is the counterpart: a task without subtasks reports none.
  EXPECT_TRUE(tree.ItemHasChildren(houseRow));
  EXPECT_FALSE(tree.ItemHasChildren(tree.GetNextSiblingItem(houseRow)));
  tree.SelectItem(houseRow);
  page_->UpdateToolbars();
  // The rule for this command must hold for children that exist as tasks but have no rows yet.
  EXPECT_TRUE(Enabled(ID_OUTLINE_EXPAND_SUBTASKS));

  // Expanded by a person: the children come, sorted, an expanded child with
  // its own; the expansion is kept in the task.
  tree.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
  Pump();
  EXPECT_EQ(VisibleRows(), (RowList{u"House", u"  Kitchen", u"    Sink", u"    Tiles", u"  Garage", u"Call mum"}));
  EXPECT_TRUE(house->GetIsExpanded());
  // The garage came in collapsed, so it is in the state the house was in at the start: children
  // reported, rows entered later.
  EXPECT_TRUE(tree.ItemHasChildren(RowOf(u"Garage")));
  // Collapsed and expanded again: no row twice.
  tree.SendMessage(WM_KEYDOWN, VK_SUBTRACT, 0);
  tree.SendMessage(WM_KEYDOWN, VK_ADD, 0);
  Pump();
  EXPECT_EQ(Rows(), (RowList{u"House", u"  Kitchen", u"    Sink", u"    Tiles", u"  Garage", u"    Oil", u"Call mum"}));
}

// Two collapsed levels lie above the sink and one above the Sunday task, so each way of reaching a
// task has to enter the rows on the path to it first.
TEST_F(OutlinePageViewsTest, FindSelectionAndNewRowsReachTasksUnderCollapsedRows) {
  CTodoItem* house = Add(u"House");
  house->SetIsExpanded(FALSE);
  CTodoItem* kitchen = Add(u"Kitchen", house);
  kitchen->SetIsExpanded(FALSE);
  CTodoItem* sink = Add(u"Fix the sink", kitchen);
  CTodoItem* mum = Add(u"Call mum");
  mum->SetIsExpanded(FALSE);
  Add(u"Ask about Sunday", mum);
  MakePage();
  CMyTreeCtrl& tree = page_->GetTree();
  ASSERT_EQ(tree.GetCount(), 2u);

  // Find goes below collapsed rows and shows what it found.
  tree.SelectItem(tree.GetRootItem());
  EXPECT_TRUE(page_->FindNext(u"sink", FALSE, FALSE, FALSE));
  EXPECT_EQ(page_->GetSelectedItem(), sink);
  EXPECT_EQ(VisibleRows(), (RowList{u"House", u"  Kitchen", u"    Fix the sink", u"Call mum"}));

  // Selecting by id reaches a task whose parent's children were not entered.
  CTodoItem* sunday = mum->GetChild(0);
  // The result is TRUE only if the page enters the row under "Call mum", which nothing has
  // expanded so far.
  EXPECT_TRUE(page_->SelectItemById(sunday->GetID()));
  EXPECT_EQ(page_->GetSelectedItem(), sunday);

  // A rebuild shows the selected task again, entering what it takes.
  page_->RebindOutline();
  Pump();
  EXPECT_EQ(page_->GetSelectedItem(), sunday);
  // "House", "Call mum" and the selected task. The rows that Find opened below the house are not
  // entered again by the rebuild.
  EXPECT_EQ(tree.GetCount(), 3u);

  // A task added elsewhere under a collapsed row gets one row, in its place.
  tree.SelectItem(tree.GetRootItem());
  // With a top-level row selected nothing below needs to be shown, so the rebuild returns to two
  // rows and the house is unfilled again for the next step.
  page_->RebindOutline();
  Pump();
  ASSERT_EQ(tree.GetCount(), 2u);
  CTodoItem* added = Add(u"Boil the kettle", house);
  // Index 50 places the new task above the kitchen, although it was added last.
  added->SetItemIndex(50);
  page_->SendMessage(WM_TASK_ADDED, reinterpret_cast<WPARAM>(added));
  // The new task is already in the tree when its message arrives, so filling the house's row and
  // adding the new row could each enter it. It must be there once.
  EXPECT_EQ(Rows(), (RowList{u"House", u"  Boil the kettle", u"  Kitchen", u"    Fix the sink", u"Call mum",
                             u"  Ask about Sunday"}));
}
