// The Task Recurrence wizard: walking its three pages for every kind of
// recurrence and checking the pattern it ends with and the next occurrence
// that pattern gives; Back, Next and Finish; the due date moved to fit the
// pattern; intervals that cannot step refused; the end of the pattern worked
// out from a count; the advanced options; patterns damaged in the file; and
// a picture of every page and pattern panel.
#include "ui/dialogs/DlgRecurrence.h"

#include "model/DateUtils.h"
#include "model/RecurrencePattern.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/Input.h"
#include "platform/gui/VirtualKeys.h"
#include "resources/include/recurrence_dialogs.rh"
#include "tests/ui/DialogTestSupport.h"
#include "ui/dialogs/DatePickerPair.h"

#include <cmath>
#include <optional>

namespace vorbel::test {
namespace {

// Dates around the test clock (Wednesday 15 May 2024).
constexpr DATE kWed15May = 45427.0;
// An OLE automation date counts days, with the time of day as its fraction. These whole numbers
// are midnights, and adding to them moves by days: 45427 + 2 = 45429 is Friday the 17th, 45427 +
// 16 = 45443 is the 31st. The expected dates below are worked out the same way.
constexpr DATE kFri17May = 45429.0;
constexpr DATE kFri31May = 45443.0;
constexpr DATE kThu29Feb2024 = 45351.0;

// The real wizard, driven from inside its own modal loop by the functions in m_steps. The lookups
// below return live window handles, so they are of use only inside a step, while the wizard and
// its pages exist.
class CWizardSteps : public ui_test::CSteppedDialog<CWizardSteps, CDlgRecurrence> {
 public:
  using CSteppedDialog::CSteppedDialog;

  // GetDlgItem finds direct children only. Back, Next and Cancel belong to the wizard and are
  // found here, the tab buttons belong to the pattern page and are found with InPattern, and the
  // options of a panel have to be looked up on that panel's own window, such as m_daily.m_hWnd.
  HWND Child(int id) const { return ::GetDlgItem(m_hWnd, id); }
  HWND InPattern(int id) const { return ::GetDlgItem(PatternPage().m_hWnd, id); }
  HWND InStartEnd(int id) const { return ::GetDlgItem(StartEndPage().m_hWnd, id); }
  HWND InAdvanced(int id) const { return ::GetDlgItem(AdvancedPage().m_hWnd, id); }
  // The base accessors are not const, so these hide them under the same names and cast the
  // constness away. That lets the const lookups above call them; the qualified CDlgRecurrence::
  // call keeps each one from calling itself.
  CRecPropPagePattern& PatternPage() const { return const_cast<CWizardSteps*>(this)->CDlgRecurrence::PatternPage(); }
  CRecPropPageStartEnd& StartEndPage() const { return const_cast<CWizardSteps*>(this)->CDlgRecurrence::StartEndPage(); }
  CRecPropPageAdvanced& AdvancedPage() const { return const_cast<CWizardSteps*>(this)->CDlgRecurrence::AdvancedPage(); }
};

// Types into a field as a person does, replacing what it held.
void TypeText(HWND field, const std::u16string& text) {
  ::SetFocus(field);
  ::SendMessage(field, EM_SETSEL, 0, -1);
  // The whole text was selected first, so the first character replaces it and the rest are
  // appended. An empty text would send nothing and leave the old contents in the field.
  for (char16_t c : text) ::SendMessage(field, WM_CHAR, c, 1);
  PumpMessages();
}

// Types into the edit field of an editable combo box.
void TypeIntoBox(HWND box, const std::u16string& text) {
  // GetComboBoxInfo fails unless cbSize holds the size of the structure beforehand.
  COMBOBOXINFO info{};
  info.cbSize = sizeof(COMBOBOXINFO);
  ASSERT_TRUE(::GetComboBoxInfo(box, &info));
  HWND edit = info.hwndItem;
  // A box without an edit field reports no separate item window, and characters sent to it would
  // pick list entries instead of being typed. The ASSERT leaves this helper only; the step that
  // called it goes on.
  ASSERT_NE(edit, box);
  TypeText(edit, text);
}

// A button in the indeterminate state counts as not checked.
BOOL IsChecked(HWND button) { return ::SendMessage(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Asks the page for the date on display rather than the task, so a step can see a moved due date
// while the wizard is still open.
DATE DueShown(CWizardSteps& d) {
  DATE due = 0.0;
  d.StartEndPage().GetDueDate(&due);
  return due;
}

// The picker's time of day is cut off, so 45427.75 (18:00 on 15 May) becomes 45427.0 and can be
// compared exactly with the date constants.
DATE PickerDate(HWND picker) {
  SYSTEMTIME st{};
  ::SendMessage(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
  COleDateTime date(st);
  return std::floor(date.m_dt);
}

class DlgRecurrenceTest : public DialogTest {
 protected:
  // The auto-answer goes in after the base set-up and comes out before the base tear-down, so it
  // is in force only while the dialog fixture is up.
  void SetUp() override {
    DialogTest::SetUp();
    // Every question is recorded and answered at once with a default answer. Without this a
    // message shown by the wizard would wait for a person, and the steps after it would not run.
    // The texts add up over several runs in one test, so tests that count them per case clear
    // messages_ first.
    answers_.emplace([this](const platform::DialogQuestion& q) -> std::optional<platform::DialogAnswer> {
      messages_.push_back(q.text);
      return platform::DialogAnswer{};
    });
  }
  void TearDown() override {
    answers_.reset();
    DialogTest::TearDown();
  }

  // Runs the wizard on the task with the given steps; the pattern is loaded
  // from the task first, as the callers do.
  INT_PTR Run(CTodoItem* task, std::vector<std::function<void(CWizardSteps&)>> steps) {
    // The load overwrites pattern_, so whatever a test wants the wizard to open with must already
    // be saved on the task. After the run pattern_ holds what the wizard collected.
    pattern_.LoadFromTodoItem(task);
    CWizardSteps dlg(task, &pattern_, nullptr);
    // The steps have to be in place before DoModal, because nothing else gets to run until the
    // wizard closes.
    dlg.m_steps = std::move(steps);
    // A wizard still open after the test's steps is cancelled, not waited for.
    dlg.m_steps.push_back([](CWizardSteps& d) { Tap(d.Child(IDCANCEL)); });
    // IDOK means the test's own steps finished the wizard. If they leave it open, the added cancel
    // step ends it and the result is IDCANCEL, so checking the result also checks that Finish was
    // really reached.
    return dlg.DoModal();
  }
  static void Next(CWizardSteps& d) { Tap(d.Child(IDC_WIZARD_NEXT)); }
  // Next to the last page (again where Next stays to show a moved due date) and Finish.
  static void Finish(CWizardSteps& d) {
    // The shortest way through is three presses, one for each page, and a moved due date costs one
    // more. The limit of six keeps a page that refuses Next from looping forever; the wizard is
    // then still open and ends as cancelled.
    for (int guard = 0; guard < 6; ++guard) {
      // The page is read before the press, because the press on the last page closes the wizard
      // and there is no current page to ask for afterwards.
      const int page = d.GetCurrentPage();
      Next(d);
      if (page == CDlgRecurrence::kAdvancedPage) break;
    }
  }

  TaskBuilder tasks_;
  CRecurrencePattern pattern_;
  std::vector<std::u16string> messages_;
  // Optional so that the guard's life can begin in SetUp and end in TearDown instead of following
  // that of the fixture object.
  std::optional<platform::ScopedDialogAutoAnswer> answers_;
};

// --- walking the wizard for every kind of recurrence ---

struct KindCase {
  // One row of the table: the starting due date, what is picked, and the pattern and dates
  // expected. The name goes into the failure trace.
  const char* name;
  DATE due;                                  // the task's due date before
  std::function<void(CWizardSteps&)> choose;  // what the person picks on the pattern page
  int type;
  int interval;
  int mask;                 // -1: not checked
  BOOL fromCompletion;
  DATE firstDue;            // PatternStartDate after Finish
  // 0.0 where the pattern counts from completion: the next date then depends on when the task is
  // completed, so the test skips the check.
  DATE next;                // the occurrence after the first
};

TEST_F(DlgRecurrenceTest, EveryKindOfRecurrenceEndsInItsPatternAndNextOccurrence) {
  const KindCase cases[] = {
      {"every 3 days", kWed15May,
       [](CWizardSteps& d) {
         Tap(d.InPattern(IDC_TAB_DAILY));
         // Typing in the interval is enough to give a plain daily pattern of 3, without a tap on
         // its option. The next date is 45427 + 3 = 45430, Saturday 18 May.
         TypeIntoBox(::GetDlgItem(d.PatternPage().m_daily.m_hWnd, IDC_DAILY_INTERVAL), u"3");
       },
       RecurrenceDaily, 3, -1, FALSE, kWed15May, kWed15May + 3},
      {"every weekday", kFri17May,
       [](CWizardSteps& d) {
         Tap(d.InPattern(IDC_TAB_DAILY));
         // This option sits on the daily panel but is stored as a weekly pattern with the five
         // weekday bits. From Friday the 17th the next occurrence skips the weekend and lands on
         // Monday the 20th.
         Tap(::GetDlgItem(d.PatternPage().m_daily.m_hWnd, IDC_DAILY_WEEKDAY));
       },
       RecurrenceWeekly, 1, DAYMASK_WEEKDAYS, FALSE, kFri17May, kMon20May},
      {"2 days after completion", kWed15May,
       [](CWizardSteps& d) {
         Tap(d.InPattern(IDC_TAB_DAILY));
         // List positions count from zero, so position 1 is an interval of 2. Choosing from this
         // list also has to select the regenerate option, as the expected use of the completion
         // date shows.
         Choose(::GetDlgItem(d.PatternPage().m_daily.m_hWnd, IDC_DAILY_REGEN_INTERVAL), 1);
       },
       RecurrenceDaily, 2, -1, TRUE, kWed15May, 0.0},
      {"every 2 weeks on Monday and Friday", kWed15May,
       [](CWizardSteps& d) {
         Tap(d.InPattern(IDC_TAB_WEEKLY));
         HWND panel = d.PatternPage().m_weekly.m_hWnd;
         // The ids of the day boxes run on from Sunday, and the bit of a day in the mask is 2
         // shifted left by the same offset: Monday is 2 << 1 = 4 and Friday is 2 << 5 = 64, which
         // gives the expected 4 | 64.
         Tap(::GetDlgItem(panel, IDC_WEEKLY_SUNDAY + 1));  // Monday
         Tap(::GetDlgItem(panel, IDC_WEEKLY_SUNDAY + 5));  // Friday
         // The panel opens with the due date's day checked, so this tap clears it. It comes after
         // the other two, so there is no moment without a checked day.
         Tap(::GetDlgItem(panel, IDC_WEEKLY_SUNDAY + 3));  // Wednesday, the due date's day, off again
         // Position 1 is every 2 weeks. Wednesday the 15th is not in the pattern, so the first due
         // date moves to Friday the 17th. The following week is skipped, and the next occurrence
         // is Monday 27 May, 10 days after that Friday.
         Choose(::GetDlgItem(panel, IDC_WEEKLY_INTERVAL), 1);
       },
       RecurrenceWeekly, 2, 4 | 64, FALSE, kFri17May, kFri17May + 10},
      {"day 31 of every month", kFri31May,
       [](CWizardSteps& d) { Tap(d.InPattern(IDC_TAB_MONTHLY)); },
       RecurrenceMonthly, 1, -1, FALSE, kFri31May, kFri31May + 30},  // June has 30 days: its last day
      {"the last weekend day of every month", kWed15May,
       [](CWizardSteps& d) {
         Tap(d.InPattern(IDC_TAB_MONTHLY));
         HWND panel = d.PatternPage().m_monthly.m_hWnd;
         // Position 4 is "last" and position 2 in the kind list is the weekend day. The last
         // weekend in May 2024 is the 25th and 26th, so the last such day is Sunday the 26th, and
         // the due date moves there from the 15th.
         Choose(::GetDlgItem(panel, IDC_MONTHLY_INSTANCE), 4);
         Choose(::GetDlgItem(panel, IDC_MONTHLY_KIND), 2);
       },
       RecurrenceMonthNth, 1, DAYMASK_WEEKEND, FALSE, 45438.0 /* Sun 26 May */, 45473.0 /* Sun 30 June */},
      {"29 February every year", kThu29Feb2024,
       [](CWizardSteps& d) { Tap(d.InPattern(IDC_TAB_YEARLY)); },
       RecurrenceYearly, 1, -1, FALSE, kThu29Feb2024, 45716.0 /* 28 February 2025 */},
      {"the second Monday of June", kWed15May,
       [](CWizardSteps& d) {
         Tap(d.InPattern(IDC_TAB_YEARLY));
         HWND panel = d.PatternPage().m_yearly.m_hWnd;
         // Positions again: 1 is the second, 4 in the kind list is Monday, and 5 in the month list
         // is June. The 4 in the expected mask is something else, namely Monday's bit. The Mondays
         // of June 2024 begin on the 3rd, so the second is the 10th; in 2025 they begin on the
         // 2nd, so it is the 9th.
         Choose(::GetDlgItem(panel, IDC_YEARLY_INSTANCE), 1);
         Choose(::GetDlgItem(panel, IDC_YEARLY_KIND), 4);
         Choose(::GetDlgItem(panel, IDC_YEARLY_THE_MONTH), 5);
       },
       RecurrenceYearNth, 1, 4, FALSE, 45453.0 /* Mon 10 June 2024 */, 45817.0 /* Mon 9 June 2025 */},
      {"an hour and a half after completion", kWed15May,
       [](CWizardSteps& d) {
         Tap(d.InPattern(IDC_TAB_HOURLY));
         // One and a half hours are 1.5 / 24 = 0.0625 of a day, checked below through the hourly
         // delta. The interval stays 1 because the length is kept in the delta, not in the
         // interval.
         TypeIntoBox(::GetDlgItem(d.PatternPage().m_hourly.m_hWnd, IDC_HOURLY_DELTA), u"1 hour 30 min");
       },
       RecurrenceHourly, 1, -1, TRUE, kWed15May, 0.0},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    CTodoItem* task = tasks_.Add(u"Water the plants");
    TaskBuilder::Due(task, c.due);
    TaskBuilder::Start(task, c.due);
    messages_.clear();
    // Three presses finish the wizard when the due date fits. Where it has to move, Next stays
    // once on the start and end page, which takes the fourth; in the other cases that step is left
    // over after the wizard has closed.
    EXPECT_EQ(Run(task, {c.choose, Next, Next, Next, Next}), IDOK);
    EXPECT_EQ(pattern_.GetRecurrenceType(), c.type);
    EXPECT_EQ(pattern_.GetInterval(), c.interval);
    if (c.mask >= 0) {
      EXPECT_EQ(pattern_.GetDayOfWeekMask(), c.mask);
    }
    EXPECT_EQ(pattern_.GetUseCompletionDate(), c.fromCompletion);
    EXPECT_EQ(pattern_.GetGeneratedCount(), 1);
    EXPECT_TRUE(pattern_.HasNoEnd());
    EXPECT_DOUBLE_EQ(pattern_.GetPatternStartDate(), c.firstDue);
    if (c.next > 0.0) {
      EXPECT_DOUBLE_EQ(pattern_.GetNextOccurrence(pattern_.GetPatternStartDate(), 0.0, FALSE, TRUE, 1), c.next);
    }
    // Finish has to leave the task and the pattern agreeing: a moved first date is written to the
    // task's due date too.
    EXPECT_DOUBLE_EQ(task->GetDueDateTime().m_dt, pattern_.GetPatternStartDate());
    if (c.type == RecurrenceHourly) {
      EXPECT_NEAR(pattern_.GetHourlyDelta(), 1.5 / 24.0, 1e-9);
    }
    // Both dates are whole numbers, so comparing them exactly is sound. Three rows move their date
    // and expect one message: Monday and Friday, the last weekend day, and the second Monday. The
    // others must show none, which also rules out an unexpected refusal.
    EXPECT_EQ(messages_.size(), c.firstDue != c.due ? 1u : 0u);  // the due date moved to fit
  }
}

// --- moving between the pages ---

TEST_F(DlgRecurrenceTest, BackIsOffOnTheFirstPageAndNextReadsFinishOnTheLast) {
  CTodoItem* task = tasks_.Add(u"Report");
  TaskBuilder::Due(task, kWed15May);
  std::vector<std::pair<BOOL, std::u16string>> seen;
  // The steps capture locals by reference. That holds because Run does not return until the wizard
  // has closed.
  auto note = [&](CWizardSteps& d) {
    seen.emplace_back(::IsWindowEnabled(d.Child(IDC_WIZARD_BACK)), TextOf(d.Child(IDC_WIZARD_NEXT)));
  };
  std::vector<int> pages;
  auto page = [&](CWizardSteps& d) { pages.push_back(d.GetCurrentPage()); };
  // note runs on each of the three pages going forward, and page also after Back, which gives 0,
  // 1, 2 and then 1 again. From page 1 two more presses reach Finish.
  EXPECT_EQ(Run(task, {note, page, Next, note, page, Next, note, page,
                       [](CWizardSteps& d) { Tap(d.Child(IDC_WIZARD_BACK)); }, page, Next, Next}),
            IDOK);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], std::make_pair(FALSE, std::u16string(u"Next")));
  EXPECT_EQ(seen[1], std::make_pair(TRUE, std::u16string(u"Next")));
  EXPECT_EQ(seen[2], std::make_pair(TRUE, std::u16string(u"Finish")));
  EXPECT_EQ(pages, (std::vector<int>{0, 1, 2, 1}));
}

// A tap on an option's radio button clears the other options of its panel,
// whatever labels and fields lie between them.
TEST_F(DlgRecurrenceTest, ATappedOptionClearsTheOtherOptionsOfItsPanel) {
  struct Panel {
    const char* name;
    int tab;
    // A function rather than a handle, because the panel windows do not exist until the wizard
    // runs.
    std::function<HWND(CWizardSteps&)> panel;
    std::vector<int> options;
  };
  const Panel panels[] = {
      {"daily", IDC_TAB_DAILY, [](CWizardSteps& d) { return d.PatternPage().m_daily.m_hWnd; },
       {IDC_DAILY_EVERY, IDC_DAILY_WEEKDAY, IDC_DAILY_REGENERATE}},
      {"weekly", IDC_TAB_WEEKLY, [](CWizardSteps& d) { return d.PatternPage().m_weekly.m_hWnd; },
       {IDC_WEEKLY_EVERY, IDC_WEEKLY_REGENERATE}},
      {"monthly", IDC_TAB_MONTHLY, [](CWizardSteps& d) { return d.PatternPage().m_monthly.m_hWnd; },
       {IDC_MONTHLY_DAY, IDC_MONTHLY_THE, IDC_MONTHLY_REGENERATE}},
      {"yearly", IDC_TAB_YEARLY, [](CWizardSteps& d) { return d.PatternPage().m_yearly.m_hWnd; },
       {IDC_YEARLY_EVERY, IDC_YEARLY_THE, IDC_YEARLY_REGENERATE}},
  };
  // Which options are checked after each tap, the tapped one first.
  std::vector<std::pair<std::string, std::vector<int>>> seen;
  // Each entry begins with the tapped id, followed by the ids found checked. A correct tap
  // therefore records the same id twice. An option that was not cleared makes the entry longer,
  // and a tap that checked nothing makes it shorter.
  auto tapEach = [&](const std::string& name, HWND parent, const std::vector<int>& options) {
    for (int tapped : options) {
      Tap(::GetDlgItem(parent, tapped));
      std::vector<int> checked{tapped};
      for (int id : options) {
        if (IsChecked(::GetDlgItem(parent, id))) checked.push_back(id);
      }
      seen.emplace_back(name, checked);
    }
  };
  CTodoItem* task = tasks_.Add(u"Water the plants");
  TaskBuilder::Due(task, kWed15May);
  std::vector<std::function<void(CWizardSteps&)>> steps;
  for (const Panel& p : panels) {
    // p is captured by reference and used after the loop has ended. It refers to an element of
    // panels, which outlives the run, so the table must not be replaced by a temporary.
    steps.push_back([&](CWizardSteps& d) {
      Tap(d.InPattern(p.tab));
      tapEach(p.name, p.panel(d), p.options);
    });
  }
  // The rounds above leave regenerate selected on the panels, and with it the "end by" option on
  // the next page is disabled. Going back to the plain daily interval makes the three end options
  // available for tapping.
  steps.push_back([](CWizardSteps& d) {
    Tap(d.InPattern(IDC_TAB_DAILY));
    Tap(::GetDlgItem(d.PatternPage().m_daily.m_hWnd, IDC_DAILY_EVERY));
  });
  steps.push_back(Next);
  steps.push_back([&](CWizardSteps& d) {
    tapEach("end", d.StartEndPage().m_hWnd, {IDC_STARTEND_END_BY, IDC_STARTEND_END_AFTER, IDC_STARTEND_NO_END});
  });
  // The steps stop on the start and end page, so the cancel step added by Run closes the wizard.
  EXPECT_EQ(Run(task, steps), IDCANCEL);
  // Three daily, two weekly, three monthly, three yearly and three end options make 14 taps. A
  // step that did not run would otherwise pass unnoticed, since the loop below checks only what
  // was recorded.
  ASSERT_EQ(seen.size(), 14u);
  for (const auto& [name, checked] : seen) {
    SCOPED_TRACE(name);
    EXPECT_EQ(checked, std::vector<int>(2, checked.front()));  // the tapped option, and only it
  }
}

// Keys on the start and due days go to the field the person selected.
TEST_F(DlgRecurrenceTest, KeysEditTheSelectedFieldOfTheStartAndDueDays) {
  // Right moves from the first field to the day. Up twice then gives the 17th, and typing 1 and 6
  // gives the 16th. Keys that landed in another field would change the month or the year instead.
  const PickerKeysCase cases[] = {
      {"start: Right, Up, Up", IDC_STARTEND_START, {VK_RIGHT, VK_UP, VK_UP}, u"", kFri17May},
      {"start: Right, 1, 6", IDC_STARTEND_START, {VK_RIGHT}, u"16", kWed15May + 1.0},
      {"due: Right, Up, Up", IDC_STARTEND_DUE, {VK_RIGHT, VK_UP, VK_UP}, u"", kFri17May},
      {"due: Right, 1, 6", IDC_STARTEND_DUE, {VK_RIGHT}, u"16", kWed15May + 1.0},
  };
  for (const PickerKeysCase& c : cases) {
    SCOPED_TRACE(c.what);
    CTodoItem* task = tasks_.Add(u"Water the plants");
    TaskBuilder::Due(task, kWed15May);
    TaskBuilder::Start(task, kWed15May);
    DATE shown = 0.0;
    // The picker has to be read within the step that presses the keys, as it is gone once the
    // wizard closes. The result of the run is not checked because it ends by cancelling.
    Run(task, {Next, [&](CWizardSteps& d) {
                 PressAndType(d.InStartEnd(c.picker), c.keys, c.typed);
                 shown = PickerDate(d.InStartEnd(c.picker));
               }});
    EXPECT_DOUBLE_EQ(shown, c.shown);
  }
}

TEST_F(DlgRecurrenceTest, ADueDateOffThePatternIsMovedToItsFirstDayAndTheWizardStays) {
  CTodoItem* task = tasks_.Add(u"Team meeting");
  TaskBuilder::Due(task, kWed15May);
  // One day before the due date, so the start still precedes the due date after the move and has
  // no reason to change with it.
  TaskBuilder::Start(task, kWed15May - 1);
  int pageAfterFirstNext = -1;
  DATE dueShown = 0.0;
  EXPECT_EQ(Run(task, {[](CWizardSteps& d) {
                         Tap(d.InPattern(IDC_TAB_WEEKLY));
                         HWND panel = d.PatternPage().m_weekly.m_hWnd;
                         Tap(::GetDlgItem(panel, IDC_WEEKLY_SUNDAY + 1));  // Monday on
                         Tap(::GetDlgItem(panel, IDC_WEEKLY_SUNDAY + 3));  // Wednesday off
                       },
                       Next, Next,
                       [&](CWizardSteps& d) {
                         // Two presses have been made by now: the first leaves the pattern page,
                         // and the second finds Wednesday outside a Monday-only pattern, moves the
                         // due date to 20 May and stays on the page to show it.
                         pageAfterFirstNext = d.GetCurrentPage();
                         dueShown = DueShown(d);
                       },
                       Next, Next}),
            IDOK);
  EXPECT_EQ(pageAfterFirstNext, CDlgRecurrence::kStartEndPage);
  EXPECT_DOUBLE_EQ(dueShown, kMon20May);
  // The third press finds a due date that fits, so it goes on without a second message.
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find(u"automatically changed to meet the recurrence pattern"), std::u16string::npos);
  EXPECT_DOUBLE_EQ(task->GetDueDateTime().m_dt, kMon20May);
  EXPECT_DOUBLE_EQ(task->GetStartDateTime().m_dt, kWed15May - 1);  // before the due: stays
  EXPECT_DOUBLE_EQ(pattern_.GetPatternStartDate(), kMon20May);
}

// Does not use Run, because the wizard object is needed after DoModal to ask whether it changed
// the task's dates.
TEST_F(DlgRecurrenceTest, CancelLeavesThePatternAsLoadedAndReportsTheDatesItWrote) {
  CTodoItem* task = tasks_.Add(u"Undated");
  BOOL changed = FALSE;
  CRecurrencePattern loaded;
  loaded.LoadFromTodoItem(task);
  CWizardSteps dlg(task, &pattern_, nullptr);
  // The wizard was given a pointer to pattern_, so the pattern has to be filled before DoModal
  // opens the pages.
  pattern_ = loaded;
  dlg.m_steps.push_back([&](CWizardSteps& d) { Tap(d.Child(IDCANCEL)); });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  changed = dlg.IsTaskDatesChanged();
  // The page gave the undated task today as its dates; the caller puts them back.
  EXPECT_TRUE(changed);
  EXPECT_DOUBLE_EQ(task->GetDueDateTime().m_dt, kToday);
  EXPECT_EQ(pattern_.GetRecurrenceType(), loaded.GetRecurrenceType());
  EXPECT_EQ(pattern_.GetDayOfWeekMask(), loaded.GetDayOfWeekMask());
}

// The spoiled field is on the pattern page, so the refusal has to come at the first Next. Zero,
// several zeros, words that are no duration and a duration of zero all count as intervals that
// cannot step.
TEST_F(DlgRecurrenceTest, AnIntervalThatCannotStepIsRefusedBeforeNextAndFinish) {
  struct Case {
    const char* name;
    std::function<void(CWizardSteps&)> spoil;
    std::u16string says;
  } cases[] = {
      {"daily 0", [](CWizardSteps& d) {
         Tap(d.InPattern(IDC_TAB_DAILY));
         TypeIntoBox(::GetDlgItem(d.PatternPage().m_daily.m_hWnd, IDC_DAILY_INTERVAL), u"0");
       }, u"1 or more"},
      {"monthly zeros", [](CWizardSteps& d) {
         Tap(d.InPattern(IDC_TAB_MONTHLY));
         // Several zeros are the same value as one, so the check has to look at the number and not
         // at the text "0".
         TypeIntoBox(::GetDlgItem(d.PatternPage().m_monthly.m_hWnd, IDC_MONTHLY_INTERVAL), u"000");
       }, u"1 or more"},
      {"hourly words", [](CWizardSteps& d) {
         Tap(d.InPattern(IDC_TAB_HOURLY));
         TypeIntoBox(::GetDlgItem(d.PatternPage().m_hourly.m_hWnd, IDC_HOURLY_DELTA), u"soon");
       }, u"at least one minute"},
      {"hourly nothing", [](CWizardSteps& d) {
         Tap(d.InPattern(IDC_TAB_HOURLY));
         TypeIntoBox(::GetDlgItem(d.PatternPage().m_hourly.m_hWnd, IDC_HOURLY_DELTA), u"0 min");
       }, u"at least one minute"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTodoItem* task = tasks_.Add(u"Stretch");
    TaskBuilder::Due(task, kWed15May);
    messages_.clear();
    int page = -1;
    // Next is pressed once and the page is noted before the wizard is cancelled. One message in
    // total shows that the refusal spoke once and that cancelling with a spoiled field asks
    // nothing.
    EXPECT_EQ(Run(task, {c.spoil, Next, [&](CWizardSteps& d) { page = d.GetCurrentPage(); },
                         [](CWizardSteps& d) { Tap(d.Child(IDCANCEL)); }}),
              IDCANCEL);
    EXPECT_EQ(page, CDlgRecurrence::kPatternPage);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find(c.says), std::u16string::npos);
  }
}

// --- the end of the pattern ---

TEST_F(DlgRecurrenceTest, EndAfterACountShowsTheDateOfTheLastOccurrence) {
  struct Case {
    const char* count;
    DATE end;
    // The count stored in the pattern, which differs from the typed one where that is zero.
    int saved;
  } cases[] = {
      {"3", kMon13May + 4, 3},   // Monday, Wednesday, Friday
      {"1", kMon13May, 1},       // the first occurrence itself
      {"0", kMon13May + 18, 10}, // nothing sensible: ten
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    CTodoItem* task = tasks_.Add(u"Run");
    TaskBuilder::Due(task, kMon13May);
    TaskBuilder::Start(task, kMon13May);
    DATE shown = 0.0;
    // The interval is 2 days and the first occurrence counts, so n occurrences end (n - 1) * 2
    // days after the start: for 3 that is 13 May + 4, Friday the 17th, and for 1 it is the 13th
    // itself.
    EXPECT_EQ(Run(task, {[](CWizardSteps& d) {
                           Tap(d.InPattern(IDC_TAB_DAILY));
                           TypeIntoBox(::GetDlgItem(d.PatternPage().m_daily.m_hWnd, IDC_DAILY_INTERVAL), u"2");
                         },
                         Next,
                         [&](CWizardSteps& d) {
                           // The range constructor widens the characters one by one, which is
                           // right for plain digits.
                           TypeIntoBox(d.InStartEnd(IDC_STARTEND_COUNT), std::u16string(c.count, c.count + strlen(c.count)));
                         },
                         [&](CWizardSteps& d) {
                           // Nobody tapped this option: typing a count has to select it.
                           EXPECT_TRUE(IsChecked(d.InStartEnd(IDC_STARTEND_END_AFTER)));
                           shown = PickerDate(d.InStartEnd(IDC_STARTEND_END_DATE));
                         },
                         Next, Next}),
              IDOK);
    // Where the count falls back to ten, the saved count is compared but not the date on display.
    if (c.saved != 10) {
      EXPECT_DOUBLE_EQ(shown, c.end);
    }
    EXPECT_EQ(pattern_.GetOccurrences(), c.saved);
    // The date shown is worked out for display only. The pattern stores either a count or an end
    // date, so with a count the end date stays 0.0.
    EXPECT_DOUBLE_EQ(pattern_.GetPatternEndDate(), 0.0);
  }
}

TEST_F(DlgRecurrenceTest, EndByKeepsItsDateAndGivesWayToRegenerate) {
  CTodoItem* task = tasks_.Add(u"Inspect");
  TaskBuilder::Due(task, kWed15May);
  pattern_.LoadFromTodoItem(task);
  // Both flags begin with the opposite of what is expected, so the test fails if the step that
  // reads them does not run.
  BOOL endByEnabled = TRUE;
  BOOL noEnd = FALSE;
  EXPECT_EQ(Run(task, {Next,
                       [](CWizardSteps& d) {
                         ::SendMessage(d.InStartEnd(IDC_STARTEND_END_DATE), DTM_SETSYSTEMTIME, GDT_VALID,
                                       reinterpret_cast<LPARAM>(nullptr));
                         Tap(d.InStartEnd(IDC_STARTEND_END_BY));
                       },
                       [](CWizardSteps& d) { Tap(d.Child(IDC_WIZARD_BACK)); },
                       [](CWizardSteps& d) {
                         // Changing to regenerate after an end date was chosen is the point here:
                         // occurrences that count from completion take no fixed end, so on the way
                         // forward the page has to drop the choice and select "no end".
                         Tap(d.InPattern(IDC_TAB_DAILY));
                         Tap(::GetDlgItem(d.PatternPage().m_daily.m_hWnd, IDC_DAILY_REGENERATE));
                       },
                       Next,
                       [&](CWizardSteps& d) {
                         endByEnabled = ::IsWindowEnabled(d.InStartEnd(IDC_STARTEND_END_BY));
                         noEnd = IsChecked(d.InStartEnd(IDC_STARTEND_NO_END));
                       },
                       Next, Next}),
            IDOK);
  EXPECT_FALSE(endByEnabled);
  EXPECT_TRUE(noEnd);
  EXPECT_TRUE(pattern_.HasNoEnd());
  EXPECT_TRUE(pattern_.GetUseCompletionDate());
}

TEST_F(DlgRecurrenceTest, AStoredEndDateIsShownAndKept) {
  CTodoItem* task = tasks_.Add(u"Course");
  TaskBuilder::Due(task, kWed15May);
  CRecurrencePattern stored;
  // Loading first fills the fields this test does not set. The save further down is needed because
  // Run loads the pattern from the task again.
  stored.LoadFromTodoItem(task);
  stored.SetRecurrenceType(RecurrenceDaily);
  stored.SetPatternStartDate(kWed15May);
  stored.SetPatternEndDate(kFri31May);
  stored.SaveToTodoItem(task);
  BOOL endBy = FALSE;
  EXPECT_EQ(Run(task, {Next, [&](CWizardSteps& d) { endBy = IsChecked(d.InStartEnd(IDC_STARTEND_END_BY)); }, Next,
                       Next}),
            IDOK);
  EXPECT_TRUE(endBy);
  EXPECT_DOUBLE_EQ(pattern_.GetPatternEndDate(), kFri31May);
  // -1 stands for no count, the counterpart of the 0.0 end date when a count is stored.
  EXPECT_EQ(pattern_.GetOccurrences(), -1);
}

// --- the advanced page ---

TEST_F(DlgRecurrenceTest, TheAdvancedOptionsLoadSaveAndGoBackToTheirDefaults) {
  CTodoItem* task = tasks_.Add(u"Project");
  TaskBuilder::Due(task, kWed15May);
  CRecurrencePattern stored;
  stored.LoadFromTodoItem(task);
  stored.SetRecurrenceType(RecurrenceDaily);
  stored.SetPatternStartDate(kWed15May);
  stored.SetUncompleteSubtasks(TRUE);
  stored.SetUncompleteSubtasksIfChecked(TRUE);
  stored.SetRecurWhenSubtaskCompleted(RecurWSCAllSubtasks);
  stored.SetDoNotCreateCompletedCopy(TRUE);
  stored.SaveToTodoItem(task);
  int uncheck = -1, recur = -1;
  BOOL noCopy = FALSE;
  // The stored pattern has both subtask flags on, while the list can show one choice. Finish saves
  // that choice, so the first flag stays on and the second comes back off.
  EXPECT_EQ(Run(task, {Next, Next,
                       [&](CWizardSteps& d) {
                         uncheck = static_cast<int>(::SendMessage(d.InAdvanced(IDC_ADVANCED_UNCHECK), CB_GETCURSEL, 0, 0));
                         recur = static_cast<int>(::SendMessage(d.InAdvanced(IDC_ADVANCED_AUTO), CB_GETCURSEL, 0, 0));
                         noCopy = IsChecked(d.InAdvanced(IDC_ADVANCED_NO_COPY));
                       },
                       Next}),
            IDOK);
  EXPECT_EQ(uncheck, 1);  // both set shows "Yes"
  // Position 2 in the list is the choice for all subtasks, which must come back as
  // RecurWSCAllSubtasks.
  EXPECT_EQ(recur, 2);
  EXPECT_TRUE(noCopy);
  EXPECT_TRUE(pattern_.GetUncompleteSubtasks());
  EXPECT_FALSE(pattern_.GetUncompleteSubtasksIfChecked());
  EXPECT_EQ(pattern_.GetRecurWhenSubtaskCompleted(), RecurWSCAllSubtasks);
  EXPECT_TRUE(pattern_.GetDoNotCreateCompletedCopy());

  // "Default", then Finish: all four off.
  pattern_.SaveToTodoItem(task);
  // Run reloads pattern_ from the task, so the save above decides what this run starts with. The
  // Default button only resets the controls; the values reach the pattern through Finish.
  EXPECT_EQ(Run(task, {Next, Next, [](CWizardSteps& d) { Tap(d.InAdvanced(IDC_ADVANCED_DEFAULT)); }, Next}), IDOK);
  EXPECT_FALSE(pattern_.GetUncompleteSubtasks());
  EXPECT_FALSE(pattern_.GetUncompleteSubtasksIfChecked());
  EXPECT_EQ(pattern_.GetRecurWhenSubtaskCompleted(), RecurWSCDisabled);
  EXPECT_FALSE(pattern_.GetDoNotCreateCompletedCopy());
}

// --- loading ---

TEST_F(DlgRecurrenceTest, AWeeklyMondayToFridayPatternOpensAsEveryWeekdayAndSavesUnchanged) {
  CTodoItem* task = tasks_.Add(u"Commute");
  TaskBuilder::Due(task, kWed15May);
  CRecurrencePattern stored;
  stored.LoadFromTodoItem(task);
  stored.SetRecurrenceType(RecurrenceWeekly);
  stored.SetDayOfWeekMask(DAYMASK_WEEKDAYS);
  stored.SetPatternStartDate(kWed15May);
  stored.SaveToTodoItem(task);
  int panel = -1;
  BOOL weekday = FALSE;
  EXPECT_EQ(Run(task, {[&](CWizardSteps& d) {
                         // The stored type is weekly, yet the daily panel opens, since that is
                         // where the weekday option lives.
                         panel = d.PatternPage().GetCurrentPanel();
                         weekday = IsChecked(::GetDlgItem(d.PatternPage().m_daily.m_hWnd, IDC_DAILY_WEEKDAY));
                       },
                       Next, Next, Next}),
            IDOK);
  EXPECT_EQ(panel, CRecPropPagePattern::kDaily);
  EXPECT_TRUE(weekday);
  // Showing the pattern on another panel must not rewrite it. If Finish stored it as a daily
  // pattern, the task would appear changed although nobody edited anything.
  EXPECT_FALSE(pattern_.IsDifferentFrom(task));
}

TEST_F(DlgRecurrenceTest, EachKindOpensOnItsPanelWithItsValuesAndCollectsAsStored) {
  struct Case {
    int type;
    BOOL fromCompletion;
    int panel;
    int radio;  // the option checked on that panel
  } cases[] = {
      {RecurrenceDaily, FALSE, CRecPropPagePattern::kDaily, IDC_DAILY_EVERY},
      {RecurrenceDaily, TRUE, CRecPropPagePattern::kDaily, IDC_DAILY_REGENERATE},
      {RecurrenceWeekly, FALSE, CRecPropPagePattern::kWeekly, IDC_WEEKLY_EVERY},
      {RecurrenceWeekly, TRUE, CRecPropPagePattern::kWeekly, IDC_WEEKLY_REGENERATE},
      {RecurrenceMonthly, FALSE, CRecPropPagePattern::kMonthly, IDC_MONTHLY_DAY},
      {RecurrenceMonthly, TRUE, CRecPropPagePattern::kMonthly, IDC_MONTHLY_REGENERATE},
      {RecurrenceMonthNth, FALSE, CRecPropPagePattern::kMonthly, IDC_MONTHLY_THE},
      {RecurrenceYearly, FALSE, CRecPropPagePattern::kYearly, IDC_YEARLY_EVERY},
      {RecurrenceYearly, TRUE, CRecPropPagePattern::kYearly, IDC_YEARLY_REGENERATE},
      {RecurrenceYearNth, FALSE, CRecPropPagePattern::kYearly, IDC_YEARLY_THE},
      {RecurrenceHourly, TRUE, CRecPropPagePattern::kHourly, 0},
  };
  // One wizard (they are slow to make) loads each stored pattern in turn.
  CTodoItem* task = tasks_.Add(u"Kind");
  TaskBuilder::Due(task, kWed15May);
  TaskBuilder::Start(task, kWed15May);
  pattern_.LoadFromTodoItem(task);
  CDlgRecurrence dlg(task, &pattern_, nullptr);
  // Created without a modal loop, so the test calls the loading and collecting itself. The ASSERT
  // stops the test before it uses pages that have no windows.
  ASSERT_TRUE(dlg.Create(IDD_RECURRENCE, nullptr));
  for (const Case& c : cases) {
    // The last digit of the traced number tells whether the pattern counts from completion, and
    // the digits before it are the type.
    SCOPED_TRACE(c.type * 10 + c.fromCompletion);
    CRecurrencePattern stored;
    stored.LoadFromTodoItem(task);
    stored.SetRecurrenceType(c.type);
    stored.SetUseCompletionDate(c.fromCompletion);
    // The yearly "Every" and "The" options recur every year: they have no interval.
    const bool everyYear = (c.type == RecurrenceYearly && !c.fromCompletion) || c.type == RecurrenceYearNth;
    // 4 differs from the interval of a new pattern, so an interval that was not loaded or
    // collected shows up in the dates below.
    stored.SetInterval(everyYear ? 1 : 4);
    stored.SetPatternInstance(2);
    // 8 | 32 is Tuesday and Thursday, and 16 is Wednesday, the day of 15 May. Day 31 on the next
    // line makes the monthly pattern meet months that are too short for it.
    stored.SetDayOfWeekMask(c.type == RecurrenceWeekly ? 8 | 32 : 16);
    stored.SetDayOfMonth(c.type == RecurrenceMonthly ? 31 : 15);
    stored.SetMonthOfYear(5);
    stored.SetHourlyDelta(0.25);
    stored.SetPatternStartDate(kWed15May);
    // Assigned by value: the wizard works on pattern_, while stored stays untouched as the measure
    // for the comparison.
    pattern_ = stored;
    dlg.PatternPage().LoadFromPattern();
    PumpMessages();
    EXPECT_EQ(dlg.PatternPage().GetCurrentPanel(), c.panel);
    // Indexed by c.panel, so the order here must follow the panel constants: hourly, daily,
    // weekly, monthly, yearly.
    CMyDialog* panels[] = {&dlg.PatternPage().m_hourly, &dlg.PatternPage().m_daily, &dlg.PatternPage().m_weekly,
                           &dlg.PatternPage().m_monthly, &dlg.PatternPage().m_yearly};
    if (c.radio != 0) {
      EXPECT_TRUE(IsChecked(::GetDlgItem(panels[c.panel]->m_hWnd, c.radio)));
    }
    // Collected untouched, the pattern steps as the one stored.
    dlg.CollectPattern();
    EXPECT_EQ(pattern_.GetRecurrenceType(), c.type);
    EXPECT_EQ(pattern_.GetUseCompletionDate(), c.fromCompletion);
    // Compares dates, not fields, so fields that a kind does not use may differ. Three steps also
    // bring out an interval or a short month that the first step alone might hide.
    for (int n = 1; n <= 3; ++n) {
      EXPECT_DOUBLE_EQ(pattern_.GetNextOccurrence(kWed15May, kWed15May, FALSE, TRUE, n),
                       stored.GetNextOccurrence(kWed15May, kWed15May, FALSE, TRUE, n))
          << "step " << n;
    }
  }
  // The window must be gone before dlg and the objects it points to are.
  dlg.DestroyWindow();
}

TEST_F(DlgRecurrenceTest, APatternDamagedInTheFileOpensAndFinishesAsAPatternThatSteps) {
  struct Case {
    const char* name;
    int type;
    // With 0 there is no day a weekly or nth pattern could step to.
    int mask;
  } cases[] = {{"unknown type", RecurrenceReserved, 16}, {"weekly without days", RecurrenceWeekly, 0},
               {"monthly nth without days", RecurrenceMonthNth, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTodoItem* task = tasks_.Add(u"From sync");
    TaskBuilder::Due(task, kWed15May);
    CRecurrencePattern stored;
    stored.LoadFromTodoItem(task);
    stored.SetRecurrenceType(c.type);
    stored.SetDayOfWeekMask(c.mask);
    stored.SetPatternStartDate(kWed15May);
    stored.SaveToTodoItem(task);
    // Finish is used instead of a fixed number of presses, because the repaired rule may move the
    // due date and so need one more.
    EXPECT_EQ(Run(task, {Finish}), IDOK);
    EXPECT_EQ(pattern_.ValidateRule(), S_OK);
    // Any later date will do: the test asks that the pattern moves forward, not which rule it was
    // turned into.
    EXPECT_GT(pattern_.GetNextOccurrence(pattern_.GetPatternStartDate(), 0.0, FALSE, TRUE, 1), kWed15May);
  }
}

// On the landscape screen the pages are lower than their controls reach:
// they scroll, so every control can be brought into view (none stays behind
// Back, Next and Cancel), Tab brings each control it moves to into view, and
// the desktop's wheel scrolls them.
TEST_F(DlgRecurrenceTest, OnALandscapeScreenEveryControlOfEveryPageCanBeReached) {
  Screen(320, 240);
  CTodoItem* task = tasks_.Add(u"Water the plants");
  TaskBuilder::Due(task, kWed15May + 18.0 / 24.0);
  // The name is captured by value. The returned step runs long after this call, when the string it
  // was given no longer exists.
  const auto reach = [](const std::string& where) {
    return [where](CWizardSteps& d) { ExpectEveryControlReachable(d.m_hWnd, where); };
  };
  const auto tabThrough = [](const std::string& where) {
    return [where](CWizardSteps& d) {
      // Thirty presses, with the focus checked after each one, so a control that scrolls out of
      // view is reported by its id.
      for (int i = 0; i < 30; ++i) {
        platform::gui::PostKeyInput(VK_TAB, true);
        platform::gui::PostKeyInput(VK_TAB, false);
        // Tab has to pass through the dialog's own message loop, where it becomes a move of the
        // focus. Sent straight to the control it would move nothing.
        ui_test::PumpDialogLoop(d.m_hWnd, 0);
        HWND focus = ::GetFocus();
        EXPECT_TRUE(IsInView(focus, d.m_hWnd)) << where << ": Tab left control " << ::GetDlgCtrlID(focus) << " out of view";
      }
    };
  };
  auto tab = [](int id) { return [id](CWizardSteps& d) { Tap(d.InPattern(id)); }; };
  // The desktop's wheel over the page scrolls it down and back up.
  const auto wheel = [](CWizardSteps& d) {
    HWND page = d.StartEndPage().m_hWnd;
    ::SendMessage(page, WM_VSCROLL, SB_TOP, 0);
    RECT rc{};
    ::GetWindowRect(page, &rc);
    const POINT over{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    // A negative delta turns the wheel towards the user and scrolls down. The point lies in the
    // middle of the page so that the page is what gets scrolled.
    platform::gui::PostWheelInput(over, -WHEEL_DELTA);
    ui_test::PumpDialogLoop(d.m_hWnd, 0);
    EXPECT_GT(::GetScrollPos(page, SB_VERT), 0) << "the wheel did not scroll the page";
    // Two notches up after one down go past the top on purpose: the position must stop at 0.
    platform::gui::PostWheelInput(over, 2 * WHEEL_DELTA);
    ui_test::PumpDialogLoop(d.m_hWnd, 0);
    EXPECT_EQ(::GetScrollPos(page, SB_VERT), 0);
  };
  // Weekly is tapped last, so that is the pattern the wizard goes on with. Its day is already the
  // due date's own, the due date does not move, and three presses finish the wizard.
  EXPECT_EQ(Run(task, {tab(IDC_TAB_MONTHLY), reach("monthly"), tabThrough("monthly"), tab(IDC_TAB_YEARLY),
                       reach("yearly"), tab(IDC_TAB_WEEKLY), reach("weekly"), Next, reach("start and end"),
                       tabThrough("start and end"), wheel, Next, reach("advanced"), tabThrough("advanced"), Next}),
            IDOK);
}

// --- pictures ---

TEST_F(DlgRecurrenceTest, PicturesOfEveryPageAndPanel) {
  for (const ScreenSize& screen : kPictureScreens) {
    const int width = screen.width, height = screen.height;
    // The screen has to be set before the wizard is made, so that its pages are laid out for this
    // size.
    Screen(width, height);
    CTodoItem* task = tasks_.Add(u"Water the plants");
    TaskBuilder::Due(task, kWed15May + 18.0 / 24.0);
    // The start is at 16:00 and the due date at 18:00 on the same day (16 / 24 and 18 / 24 of a
    // day).
    TaskBuilder::Start(task, kWed15May + 16.0 / 24.0);
    const std::string size = SizeName(width, height);
    auto picture = [&](const std::string& name) {
      // Copies of the name and the size go into the step, as name is gone by the time it runs.
      return [name, size](CWizardSteps& d) {
        // Checked before the picture is kept, so text that is cut off fails by itself and does not
        // depend on someone noticing it in the image.
        ExpectTextsFit(d.m_hWnd);
        KeepPicture("recurrence_" + name + "_" + size + ".png", d.m_hWnd);
      };
    };
    auto tab = [](int id) { return [id](CWizardSteps& d) { Tap(d.InPattern(id)); }; };
    // Weekly comes last here too, which lets three presses finish. The count of 5 typed on the way
    // selects "end after", so the picture shows that page with a worked-out end date.
    EXPECT_EQ(Run(task, {tab(IDC_TAB_HOURLY), picture("hourly"), tab(IDC_TAB_DAILY), picture("daily"),
                         tab(IDC_TAB_MONTHLY), picture("monthly"), tab(IDC_TAB_YEARLY), picture("yearly"),
                         tab(IDC_TAB_WEEKLY), picture("weekly"), Next,
                         [](CWizardSteps& d) { TypeIntoBox(d.InStartEnd(IDC_STARTEND_COUNT), u"5"); },
                         picture("start_end"), Next, picture("advanced"), Next}),
              IDOK);
  }
}

}  // namespace
}  // namespace vorbel::test
