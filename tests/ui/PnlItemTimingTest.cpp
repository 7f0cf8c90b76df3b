// The Timing page of Task Properties: what it shows for inheriting, dated,
// recurring and completed tasks; the rules that tie due, start, lead time and
// reminder together (lock period, quick dates, typed lead times, the
// reminder following its date); the recurrence wizard's OK and Cancel,
// skipping an occurrence, the last one and a pattern damaged in the file;
// removing a recurrence; the reminder and its alert options; the longest
// recurrence descriptions shown whole on every screen; and pictures.
#include "ui/dialogs/PnlItemTiming.h"

#include "model/DateUtils.h"
#include "model/RecurrencePattern.h"
#include "model/ReminderItem.h"
#include "platform/gui/HookGuards.h"
#include "resources/include/recurrence_dialogs.rh"
#include "storage/DatabaseConfig.h"
#include "tests/ui/DialogTestSupport.h"
#include "ui/dialogs/DialogLayout.h"

#include <cmath>
#include <functional>
#include <optional>

namespace vorbel::test {
namespace {

// Dates around the test clock (Wednesday 15 May 2024, 10:00).
constexpr DATE kHour = 1.0 / 24.0;

// The page with the recurrence wizard and the alert options played by the test.
class CTimingPanel : public CPnlItemTiming {
 public:
  using CPnlItemTiming::CPnlItemTiming;
  std::function<INT_PTR(CRecurrencePattern&, BOOL*)> wizard;
  std::function<INT_PTR(CReminderItem*, BOOL*)> alerts;
  int wizardRuns = 0;

 protected:
  INT_PTR RunRecurrenceWizard(CRecurrencePattern& pattern, BOOL* datesChanged) override {
    ++wizardRuns;
    *datesChanged = FALSE;
    return wizard ? wizard(pattern, datesChanged) : IDCANCEL;
  }
  INT_PTR RunAlertOptions(CReminderItem* reminder, BOOL* changed) override {
    *changed = FALSE;
    return alerts ? alerts(reminder, changed) : IDCANCEL;
  }
};

std::vector<BYTE> Bytes(const CTodoItem* task) {
  std::vector<BYTE> bytes(task->GetByteSize());
  task->ToByteArray(bytes.data());
  return bytes;
}

class PnlItemTimingTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    answers_.emplace([this](const platform::DialogQuestion& q) -> std::optional<platform::DialogAnswer> {
      messages_.push_back(q.text);
      return platform::DialogAnswer{(q.type & MB_YESNO) == MB_YESNO ? answer_ : IDOK, {}, 0};
    });
  }
  void TearDown() override {
    answers_.reset();
    panel_.reset();
    DialogTest::TearDown();
  }

  CTimingPanel& Show(CTodoItem* task) {
    if (panel_ == nullptr) {
      panel_ = std::make_unique<CTimingPanel>(nullptr);
      CPanelHost& host = MakeHost(2);
      EXPECT_TRUE(host.Host(*panel_, IDD_PNL_ITEM_TIMING));
      host.SetCaption(u"\"Water the plants\" task properties", panel_->m_hWnd);
    }
    panel_->SetItem(task);
    PumpMessages();
    return *panel_;
  }
  HWND Item(int id) { return ::GetDlgItem(panel_->m_hWnd, id); }
  BOOL Checked(int id) { return ::SendMessage(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  BOOL Shown(int id) { return ::IsWindowVisible(Item(id)); }
  void Click(int id) {
    ::SendMessage(Item(id), BM_CLICK, 0, 0);
    PumpMessages();
  }
  void TapLink(int id) { TapOn(Item(id), 3); }
  // The date a picker holds (0 for none), with its time picker's time of day.
  DATE Shows(int dateId, int timeId) {
    SYSTEMTIME st{};
    if (::SendMessage(Item(dateId), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) != GDT_VALID) return 0.0;
    const DATE day = std::floor(COleDateTime(st).m_dt);
    ::SendMessage(Item(timeId), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
    return day + (st.wHour * 60 + st.wMinute) / 1440.0;
  }
  // The user sets a picker to the date (or time of day) as a person does with
  // its fields: the picker changes and tells its page.
  void Pick(int id, DATE value) {
    SYSTEMTIME st{};
    ASSERT_TRUE(COleDateTime(value).GetAsSystemTime(st));
    ::SendMessage(Item(id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
    NMDATETIMECHANGE nm{};
    nm.nmhdr.hwndFrom = Item(id);
    nm.nmhdr.idFrom = static_cast<UINT_PTR>(id);
    nm.nmhdr.code = DTN_DATETIMECHANGE;
    nm.dwFlags = GDT_VALID;
    nm.st = st;
    ::SendMessage(panel_->m_hWnd, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&nm));
    PumpMessages();
  }
  // How far below the recurrence description the reminder row begins.
  int ReminderBelowDescription() {
    return dialog_layout::ChildRect(*panel_, IDC_TIMING_REMINDER).top -
           dialog_layout::ChildRect(*panel_, IDC_TIMING_DESCRIPTION).bottom;
  }
  // Where the reminder row begins on the page scrolled to its top.
  int ReminderTop() {
    return dialog_layout::ChildRect(*panel_, IDC_TIMING_REMINDER).top + ::GetScrollPos(panel_->m_hWnd, SB_VERT);
  }
  // No two controls shown on the page lie over each other.
  void ExpectNoOverlaps(const std::string& where) {
    for (HWND a = ::GetWindow(panel_->m_hWnd, GW_CHILD); a; a = ::GetWindow(a, GW_HWNDNEXT)) {
      for (HWND b = ::GetWindow(a, GW_HWNDNEXT); b; b = ::GetWindow(b, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(a) || !::IsWindowVisible(b)) continue;
        RECT ra{}, rb{}, both{};
        ::GetWindowRect(a, &ra);
        ::GetWindowRect(b, &rb);
        EXPECT_FALSE(::IntersectRect(&both, &ra, &rb))
            << where << ": controls " << ::GetDlgCtrlID(a) << " and " << ::GetDlgCtrlID(b) << " overlap";
      }
    }
  }
  // The multi-line field shows every line of its text: none scrolled away
  // above, none below the area it draws text in.
  static void ExpectShowsEveryLine(HWND field, const std::string& where) {
    EXPECT_EQ(::SendMessage(field, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << where;
    RECT area{};
    ::SendMessage(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    HDC dc = ::GetDC(field);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessage(field, WM_GETFONT, 0, 0)));
    TEXTMETRIC tm{};
    ::GetTextMetrics(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(field, dc);
    const LRESULT lines = ::SendMessage(field, EM_GETLINECOUNT, 0, 0);
    EXPECT_LE(lines * tm.tmHeight, area.bottom - area.top) << where << ": " << lines << " lines";
  }
  void TypeLead(const std::u16string& text) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof(COMBOBOXINFO);
    ASSERT_TRUE(::GetComboBoxInfo(Item(IDC_TIMING_LEAD), &info));
    TypeInto(info.hwndItem, text);
    panel_->SendMessage(WM_CANCELMODE);  // the dialog does so before it saves
    PumpMessages();
  }
  // A task due at `due` with a start `lead` days before (none for a negative lead).
  CTodoItem* Dated(DATE due, double lead) {
    CTodoItem* task = tasks_.Add(u"Water the plants");
    TaskBuilder::Due(task, due);
    if (lead >= 0.0) TaskBuilder::Start(task, due - lead);
    return task;
  }
  static CReminderItem* Remind(CTodoItem* task, DATE when, LONG state = REMINDER_STATE_ACTIVE) {
    auto* reminder = new CReminderItem();
    reminder->SetID(7);
    reminder->SetReminderDateTime(when);
    reminder->SetNextAlertDateTime(when);
    reminder->SetReminderState(state);
    task->SetReminder(std::unique_ptr<CReminderItem>(reminder));
    return reminder;
  }
  // Weekly on Mondays from `first` (13 May) at 9:00, an hour's lead time, reminded a day before.
  CTodoItem* Weekly(const std::function<void(CRecurrencePattern&)>& more = {}, DATE first = kMon13May) {
    CTodoItem* task = Dated(first + kNine, kHour);
    CRecurrencePattern pattern;
    pattern.LoadFromTodoItem(task);
    pattern.SetRecurrenceType(RecurrenceWeekly);
    pattern.SetDayOfWeekMask(4);
    pattern.SetPatternStartDate(first + kNine);
    if (more) more(pattern);
    pattern.SaveToTodoItem(task);
    Remind(task, first - 1.0 + kNine);
    return task;
  }

  TaskBuilder tasks_;
  std::unique_ptr<CTimingPanel> panel_;
  std::vector<std::u16string> messages_;
  std::optional<platform::ScopedDialogAutoAnswer> answers_;
  int answer_ = IDYES;
};

TEST_F(PnlItemTimingTest, PicturesOfADatedAndARecurringTaskAtBothSizes) {
  for (const ScreenSize& screen : kPictureScreens) {
    const int width = screen.width, height = screen.height;
    Screen(width, height);
    Config().SetLockInterval(TRUE);
    CTodoItem* dated = Dated(kMon20May + kNine, 2.0);
    Remind(dated, kMon20May - 1.0 + kNine);
    Show(dated);
    EXPECT_TRUE(Shown(IDC_TIMING_TODAY));
    EXPECT_FALSE(Shown(IDC_TIMING_SKIP));
    ExpectTextsFit(host_->m_hWnd);
    KeepPicture("timing_panel_" + SizeName(width, height) + ".png", host_->m_hWnd);

    Show(Weekly());
    EXPECT_FALSE(Shown(IDC_TIMING_TODAY));
    EXPECT_TRUE(Shown(IDC_TIMING_SKIP));
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_TIMING_DUE))) << "the pattern drives a recurring task's dates";
    EXPECT_NE(TextOf(Item(IDC_TIMING_DESCRIPTION)), u"");
    ExpectTextsFit(host_->m_hWnd);
    KeepPicture("timing_panel_recurring_" + SizeName(width, height) + ".png", host_->m_hWnd);
    panel_.reset();
  }
}

// The longest descriptions the patterns make (many days, an nth weekday, a
// span after completion, a count of occurrences left or an end date) show
// every line on each screen: the field is as tall as its wrapped text, the
// reminder rows (or the completed task's note) move below it, and the page
// scrolls to whatever no longer fits. A shorter text, or none, moves them
// back up.
TEST_F(PnlItemTimingTest, TheWholeRecurrenceDescriptionShowsOnEveryScreen) {
  const DATE start = COleDateTime(2026, 12, 15, 0, 0, 0).m_dt;  // a Tuesday
  const auto withCount = [](CRecurrencePattern& p) {
    p.SetOccurrences(10);
    p.SetGeneratedCount(1);
  };
  const std::pair<const char*, std::function<void(CRecurrencePattern&)>> cases[] = {
      {"weekly on two days", [&](CRecurrencePattern& p) {
         p.SetDayOfWeekMask(8 | 32);
         withCount(p);
       }},
      {"every 20 weeks on six days", [&](CRecurrencePattern& p) {
         p.SetInterval(20);
         p.SetDayOfWeekMask(2 | 4 | 8 | 16 | 32 | 64);
         withCount(p);
       }},
      {"the last weekend day of every 18 months", [&](CRecurrencePattern& p) {
         p.SetRecurrenceType(RecurrenceMonthNth);
         p.SetInterval(18);
         p.SetPatternInstance(5);
         p.SetDayOfWeekMask(DAYMASK_WEEKEND);
         withCount(p);
       }},
      {"the fourth weekend day of September until a date", [&](CRecurrencePattern& p) {
         p.SetRecurrenceType(RecurrenceYearNth);
         p.SetPatternInstance(4);
         p.SetDayOfWeekMask(DAYMASK_WEEKEND);
         p.SetMonthOfYear(9);
         p.SetPatternEndDate(COleDateTime(2027, 12, 31, 0, 0, 0).m_dt);
       }},
      {"20 weeks after completion", [&](CRecurrencePattern& p) {
         p.SetInterval(20);
         p.SetUseCompletionDate(TRUE);
         withCount(p);
       }},
      {"a day and 23 hours 59 minutes after completion", [&](CRecurrencePattern& p) {
         p.SetRecurrenceType(RecurrenceHourly);
         p.SetHourlyDelta(1.0 + 23 * kHour + kHour / 60 * 59);
         withCount(p);
       }},
  };
  const auto& longest = std::end(cases)[-1].second;  // four lines on the small screen
  for (const ScreenSize& screen : {ScreenSize{480, 640}, ScreenSize{240, 320}, ScreenSize{320, 240}}) {
    const std::string size = SizeName(screen.width, screen.height);
    Screen(screen.width, screen.height);
    Show(Weekly());
    const int gap = ReminderBelowDescription();
    const int shortTop = ReminderTop();
    for (const auto& [what, shape] : cases) {
      const std::string where = size + ", " + what;
      Show(Weekly(shape, start));
      ExpectShowsEveryLine(Item(IDC_TIMING_DESCRIPTION), where);
      EXPECT_EQ(ReminderBelowDescription(), gap) << where;
      ExpectNoOverlaps(where);
      ExpectTextsFit(host_->m_hWnd);
      ExpectEveryControlReachable(host_->m_hWnd, where);
    }
    // A completed task: its note takes the reminder row's place below the description.
    CTodoItem* done = Weekly(longest, start);
    done->SetIsComplete(TRUE);
    Show(done);
    EXPECT_TRUE(Shown(IDC_TIMING_COMPLETED_NOTE));
    EXPECT_GE(dialog_layout::ChildRect(*panel_, IDC_TIMING_COMPLETED_NOTE).top,
              dialog_layout::ChildRect(*panel_, IDC_TIMING_DESCRIPTION).bottom + gap)
        << size;
    ExpectNoOverlaps(size + ", completed");
    ExpectTextsFit(host_->m_hWnd);

    // A short description after the long ones: the rows move back up.
    Show(Weekly());
    EXPECT_EQ(ReminderTop(), shortTop) << size;
    // The wizard makes the pattern long: the page lays itself out for it;
    // without a pattern the rows go back up again.
    panel_->wizard = [&](CRecurrencePattern& p, BOOL*) {
      longest(p);
      return static_cast<INT_PTR>(IDOK);
    };
    Click(IDC_TIMING_RECURRENCE);
    ExpectShowsEveryLine(Item(IDC_TIMING_DESCRIPTION), size + ", after the wizard");
    EXPECT_EQ(ReminderBelowDescription(), gap) << size;
    panel_->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TIMING_REMOVE, STN_CLICKED),
                        reinterpret_cast<LPARAM>(Item(IDC_TIMING_REMOVE)));
    PumpMessages();
    EXPECT_EQ(TextOf(Item(IDC_TIMING_DESCRIPTION)), u"");
    EXPECT_EQ(ReminderTop(), shortTop) << size << ", without a pattern";

    // The longest, the page scrolled to its end: the description and the reminder rows below it.
    Show(Weekly(longest, start));
    panel_->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    ::SetFocus(nullptr);  // no control selected in the picture
    KeepPicture("timing_panel_long_description_" + size + ".png", host_->m_hWnd);
    panel_.reset();
  }
}

// Two-digit months, days and hours typed into the pickers show whole on
// both screens: each picker is as wide as its widest value asks.
TEST_F(PnlItemTimingTest, TheWidestDatesAndTimesShowWholeAtBothSizes) {
  for (const ScreenSize& screen : kPictureScreens) {
    const int width = screen.width, height = screen.height;
    Screen(width, height);
    CTodoItem* task = Dated(kMon20May + kNine, 2.0);
    Remind(task, kMon20May - 1.0 + kNine);
    Show(task);
    PressAndType(Item(IDC_TIMING_DUE), {}, u"12" u"28" u"2026");
    PressAndType(Item(IDC_TIMING_DUE_TIME), {}, u"12" u"59" u"p");
    PressAndType(Item(IDC_TIMING_START), {}, u"12" u"14" u"2026");
    PressAndType(Item(IDC_TIMING_START_TIME), {}, u"10" u"04" u"a");
    PressAndType(Item(IDC_TIMING_REMINDER_TIME), {}, u"12" u"58" u"p");
    EXPECT_DOUBLE_EQ(Shows(IDC_TIMING_DUE, IDC_TIMING_DUE_TIME), COleDateTime(2026, 12, 28, 12, 59, 0).m_dt);
    EXPECT_DOUBLE_EQ(Shows(IDC_TIMING_START, IDC_TIMING_START_TIME), COleDateTime(2026, 12, 14, 10, 4, 0).m_dt);
    ::SetFocus(nullptr);  // no field selected in the picture
    ExpectTextsFit(host_->m_hWnd);
    KeepPicture("timing_panel_widest_" + SizeName(width, height) + ".png", host_->m_hWnd);
    panel_.reset();
  }
}

TEST_F(PnlItemTimingTest, LoadingShowsInheritedOwnAndMissingDatesAndACompletedTaskWithoutReminder) {
  // Under a dated parent: inheriting, the parent's dates greyed (no own date).
  CTodoItem* parent = Dated(kMon20May + kNine, 1.0);
  CTodoItem* child = tasks_.Add(u"Buy seeds", parent);
  Show(child);
  EXPECT_TRUE(Checked(IDC_TIMING_INHERIT));
  EXPECT_TRUE(Checked(IDC_TIMING_USE_TIME));
  EXPECT_EQ(Shows(IDC_TIMING_DUE, IDC_TIMING_DUE_TIME), 0.0);
  EXPECT_EQ(TextOf(Item(IDC_TIMING_LEAD)), u"1 day");
  EXPECT_NE(child->GetReminder(), nullptr) << "every task shown gets a reminder object";
  EXPECT_EQ(child->GetReminder()->GetReminderState(), REMINDER_STATE_OFF);
  EXPECT_FALSE(panel_->IsModified());
  EXPECT_TRUE(child->IsUnscheduled()) << "showing changes nothing";

  // Top level without dates: "None" and a lead time of "0".
  CTodoItem* bare = tasks_.Add(u"Someday");
  Show(bare);
  EXPECT_TRUE(Checked(IDC_TIMING_INHERIT));
  EXPECT_EQ(TextOf(Item(IDC_TIMING_LEAD)), u"0");
  EXPECT_EQ(Shows(IDC_TIMING_START, IDC_TIMING_START_TIME), 0.0);

  // Own dates with a time of day.
  CTodoItem* dated = Dated(kMon20May + kNine, 2.0);
  Show(dated);
  EXPECT_FALSE(Checked(IDC_TIMING_INHERIT));
  EXPECT_TRUE(Checked(IDC_TIMING_USE_TIME));
  EXPECT_DOUBLE_EQ(Shows(IDC_TIMING_DUE, IDC_TIMING_DUE_TIME), kMon20May + kNine);
  EXPECT_EQ(TextOf(Item(IDC_TIMING_LEAD)), u"2 days");
  EXPECT_FALSE(Checked(IDC_TIMING_REMINDER));
  EXPECT_FALSE(::IsWindowEnabled(Item(IDC_TIMING_REMINDER_DATE)));

  // Completed: the note instead of the reminder's pickers.
  CTodoItem* done = Dated(kMon20May, -1.0);
  done->SetIsComplete(TRUE);
  Remind(done, kMon20May - 1.0);
  Show(done);
  EXPECT_TRUE(Shown(IDC_TIMING_COMPLETED_NOTE));
  EXPECT_FALSE(Shown(IDC_TIMING_REMINDER_DATE));
  EXPECT_FALSE(Checked(IDC_TIMING_REMINDER));
  EXPECT_FALSE(::IsWindowEnabled(Item(IDC_TIMING_REMINDER)));
  ExpectTextsFit(host_->m_hWnd);
}

TEST_F(PnlItemTimingTest, MovingADateKeepsStartAndDueInOrderAndTheLockKeepsTheLeadTime) {
  struct Case {
    const char* what;
    BOOL lock;
    double lead;  // days before the due; negative: start only (no due)
    int picker;
    DATE value;
    DATE due, start;
  };
  const DATE due = kMon20May;
  const Case cases[] = {
      {"due before the start pulls the start back", FALSE, 2.0, IDC_TIMING_DUE, due - 3.0, due - 3.0, due - 3.0},
      {"with the lock the start moves along", TRUE, 2.0, IDC_TIMING_DUE, due - 3.0, due - 3.0, due - 5.0},
      {"start after the due pushes the due", FALSE, 2.0, IDC_TIMING_START, due + 1.0, due + 1.0, due + 1.0},
      {"with the lock the due moves along", TRUE, 2.0, IDC_TIMING_START, due + 1.0, due + 3.0, due + 1.0},
      {"a first due before the start goes to the start", FALSE, -1.0, IDC_TIMING_DUE, due - 9.0, due - 2.0, due - 2.0},
  };
  for (const Case& c : cases) {
    Config().SetLockInterval(c.lock);
    panel_.reset();  // the lock is read when the page is made
    CTodoItem* task = tasks_.Add(u"Water the plants");
    if (c.lead >= 0.0) {
      TaskBuilder::Due(task, due);
      TaskBuilder::Start(task, due - c.lead);
    } else {
      TaskBuilder::Start(task, due - 2.0);
    }
    Show(task);
    Pick(c.picker, c.value);
    EXPECT_DOUBLE_EQ(task->GetDueDateTime().m_dt, c.due) << c.what;
    EXPECT_DOUBLE_EQ(task->GetStartDateTime().m_dt, c.start) << c.what;
    EXPECT_DOUBLE_EQ(Shows(IDC_TIMING_START, IDC_TIMING_START_TIME), c.start) << c.what;
    EXPECT_TRUE(panel_->IsModified()) << c.what;
  }
}

// Keys and digits on the due and start pickers go to the field the person
// selected, though the page sets each picker's picture again after a change.
TEST_F(PnlItemTimingTest, KeysEditTheSelectedFieldOfTheDueAndStartDates) {
  const DATE feb17 = COleDateTime(2026, 2, 17, 0, 0, 0).m_dt;
  const PickerKeysCase cases[] = {
      {"due: Right, Up, Up", IDC_TIMING_DUE, {VK_RIGHT, VK_UP, VK_UP}, u"", feb17 + 2.0},
      {"due: Right, 1, 8", IDC_TIMING_DUE, {VK_RIGHT}, u"18", feb17 + 1.0},
      {"start: Right, Up, Up", IDC_TIMING_START, {VK_RIGHT, VK_UP, VK_UP}, u"", feb17 + 2.0},
      {"start: Right, 1, 8", IDC_TIMING_START, {VK_RIGHT}, u"18", feb17 + 1.0},
  };
  for (const PickerKeysCase& c : cases) {
    SCOPED_TRACE(c.what);
    panel_.reset();  // a new dialog: the month is selected
    Show(Dated(feb17, 0.0));
    PressAndType(Item(c.picker), c.keys, c.typed);
    const int time = c.picker == IDC_TIMING_DUE ? IDC_TIMING_DUE_TIME : IDC_TIMING_START_TIME;
    EXPECT_DOUBLE_EQ(Shows(c.picker, time), c.shown);
  }
}

TEST_F(PnlItemTimingTest, QuickDatesWithTheLockAndTheReminderFollowingItsDate) {
  Config().SetLockInterval(TRUE);
  // "next week" keeps the lead time and takes the reminder along: two days
  // before the due, at its own time of day.
  CTodoItem* task = Dated(kMon20May + kNine, 3 * kHour);
  Remind(task, kMon20May - 2.0 + 8 * kHour);
  Show(task);
  TapLink(IDC_TIMING_NEXT_WEEK);
  EXPECT_DOUBLE_EQ(task->GetDueDateTime().m_dt, kMon20May + 7.0 + kNine);
  EXPECT_NEAR(task->GetStartDateTime().m_dt, kMon20May + 7.0 + 6 * kHour, 1e-9);
  EXPECT_NEAR(task->GetReminder()->GetReminderDateTime(), kMon20May + 5.0 + 8 * kHour, 1e-9);
  EXPECT_NEAR(Shows(IDC_TIMING_REMINDER_DATE, IDC_TIMING_REMINDER_TIME), kMon20May + 5.0 + 8 * kHour, 1e-6);
  EXPECT_TRUE(panel_->IsModified());

  // "today" with the lock puts both dates on today (now, with "Use time").
  TapLink(IDC_TIMING_TODAY);
  EXPECT_NEAR(task->GetDueDateTime().m_dt, kTestNow, 1e-6);
  EXPECT_NEAR(task->GetStartDateTime().m_dt, kTestNow, 1e-6);
  EXPECT_EQ(TextOf(Item(IDC_TIMING_LEAD)), u"0");

  // An inheriting task given "next day" has its own dates from then on.
  CTodoItem* parent = Dated(kMon20May, 1.0);
  CTodoItem* child = tasks_.Add(u"Buy seeds", parent);
  Show(child);
  TapLink(IDC_TIMING_NEXT_DAY);
  EXPECT_FALSE(Checked(IDC_TIMING_INHERIT));
  EXPECT_FALSE(child->IsUnscheduled());
  EXPECT_DOUBLE_EQ(child->GetStartDateTime().m_dt, kToday + 1.0);
}

TEST_F(PnlItemTimingTest, ATypedLeadTimeDatesAnUndatedTaskAndAFractionTurnsUseTimeOn) {
  CTodoItem* task = tasks_.Add(u"Call the plumber");
  Show(task);
  EXPECT_FALSE(Checked(IDC_TIMING_USE_TIME));
  TypeLead(u"90 min");
  EXPECT_TRUE(Checked(IDC_TIMING_USE_TIME));
  EXPECT_FALSE(Checked(IDC_TIMING_INHERIT));
  EXPECT_NEAR(task->GetStartDateTime().m_dt, kTestNow, 1e-6);
  EXPECT_NEAR(task->GetDueDateTime().m_dt, kTestNow + 1.5 * kHour, 1e-6);
  EXPECT_TRUE(::IsWindowEnabled(Item(IDC_TIMING_DUE_TIME)));
  EXPECT_EQ(TextOf(Item(IDC_TIMING_LEAD)), u"1 hr, 30 min") << "rewritten in its normal form";

  // A dated task: the start moves back from the due.
  CTodoItem* dated = Dated(kMon20May, 1.0);
  Show(dated);
  TypeLead(u"1 week");
  EXPECT_DOUBLE_EQ(dated->GetDueDateTime().m_dt, kMon20May);
  EXPECT_DOUBLE_EQ(dated->GetStartDateTime().m_dt, kMon13May);
}

TEST_F(PnlItemTimingTest, InheritingClearsTheOwnDatesAndLeavingItKeepsTheTaskScheduled) {
  CTodoItem* parent = Dated(kMon20May, 1.0);
  CTodoItem* child = tasks_.Add(u"Buy seeds", parent);
  TaskBuilder::Due(child, kMon13May);
  Show(child);
  Click(IDC_TIMING_INHERIT);
  EXPECT_TRUE(child->IsUnscheduled());
  EXPECT_TRUE(child->IsDueDateTimeNull());
  EXPECT_TRUE(panel_->IsModified());
  Click(IDC_TIMING_INHERIT);
  EXPECT_EQ(child->GetScheduleType(), 1) << "its own (empty) schedule, not its parent's";
  EXPECT_EQ(Shows(IDC_TIMING_DUE, IDC_TIMING_DUE_TIME), 0.0);
}

TEST_F(PnlItemTimingTest, TheRecurrenceWizardFinishedSetsThePatternAndCancelledPutsTheDatesBack) {
  CTodoItem* task = Dated(kMon20May + kNine, kHour);
  task->SetIsComplete(TRUE);
  task->SetCompletionDateTime(COleDateTime(kMon13May));
  Show(task);
  // Cancelled after the start and end page moved the due date.
  panel_->wizard = [&](CRecurrencePattern&, BOOL* datesChanged) {
    task->SetDueDateTime(COleDateTime(kMon13May));
    *datesChanged = TRUE;
    return static_cast<INT_PTR>(IDCANCEL);
  };
  Click(IDC_TIMING_RECURRENCE);
  EXPECT_EQ(panel_->wizardRuns, 1);
  EXPECT_DOUBLE_EQ(task->GetDueDateTime().m_dt, kMon20May + kNine);
  EXPECT_EQ(task->GetRecType(), -1);
  EXPECT_FALSE(panel_->IsModified());

  // Finished: every day, from the task's due date.
  panel_->wizard = [](CRecurrencePattern& pattern, BOOL*) {
    pattern.SetRecurrenceType(RecurrenceDaily);
    pattern.SetInterval(1);
    pattern.SetPatternStartDate(kMon20May + kNine);
    return static_cast<INT_PTR>(IDOK);
  };
  Click(IDC_TIMING_RECURRENCE);
  EXPECT_EQ(task->GetRecType(), RecurrenceDaily);
  EXPECT_EQ(task->GetScheduleType(), 2);
  EXPECT_FALSE(task->GetIsComplete()) << "a task given a recurrence is open again";
  EXPECT_TRUE(task->IsCompletionDateTimeNull());
  EXPECT_NE(TextOf(Item(IDC_TIMING_DESCRIPTION)), u"");
  EXPECT_TRUE(Shown(IDC_TIMING_REMINDER_DATE));
  EXPECT_TRUE(Shown(IDC_TIMING_SKIP));
  EXPECT_TRUE(panel_->IsModified());
}

TEST_F(PnlItemTimingTest, SkippingMovesDueStartAndReminderByOneOccurrence) {
  CTodoItem* task = Weekly();
  task->GetReminder()->SetReminderState(REMINDER_STATE_DONE);
  Show(task);
  EXPECT_FALSE(Checked(IDC_TIMING_REMINDER));
  answer_ = IDNO;
  TapLink(IDC_TIMING_SKIP);
  EXPECT_DOUBLE_EQ(task->GetDueDateTime().m_dt, kMon13May + kNine) << "No skips nothing";
  answer_ = IDYES;
  TapLink(IDC_TIMING_SKIP);
  EXPECT_DOUBLE_EQ(task->GetDueDateTime().m_dt, kMon20May + kNine);
  EXPECT_NEAR(task->GetStartDateTime().m_dt, kMon20May + kNine - kHour, 1e-9);
  EXPECT_NEAR(task->GetReminder()->GetReminderDateTime(), kMon20May - 1.0 + kNine, 1e-9);
  EXPECT_EQ(task->GetReminder()->GetReminderState(), REMINDER_STATE_ACTIVE) << "a done reminder is armed again";
  EXPECT_TRUE(Checked(IDC_TIMING_REMINDER));
  EXPECT_EQ(task->GetRecGeneratedCount(), 2);
  EXPECT_TRUE(panel_->IsModified());
}

TEST_F(PnlItemTimingTest, SkippingTheLastOccurrenceChangesNothingButSaysSo) {
  CTodoItem* task = Weekly([](CRecurrencePattern& p) { p.SetOccurrences(1); });
  Show(task);
  const std::vector<BYTE> before = Bytes(task);
  messages_.clear();
  TapLink(IDC_TIMING_SKIP);
  ASSERT_EQ(messages_.size(), 2u);  // the question, then the news
  EXPECT_NE(messages_[1].find(u"last occurrence"), std::u16string::npos);
  EXPECT_EQ(Bytes(task), before);
}

TEST_F(PnlItemTimingTest, APatternDamagedInTheFileOpensAndASkipReportsItAndChangesNothing) {
  const std::pair<const char*, std::function<void(CRecurrencePattern&)>> cases[] = {
      {"unknown type", [](CRecurrencePattern& p) { p.SetRecurrenceType(RecurrenceReserved); }},
      {"weekly without days", [](CRecurrencePattern& p) { p.SetDayOfWeekMask(0); }},
  };
  for (const auto& [what, damage] : cases) {
    CTodoItem* task = Weekly(damage);
    Show(task);
    EXPECT_TRUE(Shown(IDC_TIMING_SKIP)) << what;
    const std::vector<BYTE> before = Bytes(task);
    messages_.clear();
    TapLink(IDC_TIMING_SKIP);
    ASSERT_EQ(messages_.size(), 2u) << what;
    EXPECT_NE(messages_[1].find(u"cannot be used"), std::u16string::npos) << what;
    EXPECT_EQ(Bytes(task), before) << what;
    EXPECT_FALSE(panel_->IsModified()) << what;
  }
}

TEST_F(PnlItemTimingTest, RemovingTheRecurrenceKeepsTheTaskOnItsOwnDates) {
  CTodoItem* task = Weekly();
  Show(task);
  TapLink(IDC_TIMING_REMOVE);
  EXPECT_EQ(task->GetRecType(), -1);
  EXPECT_EQ(task->GetScheduleType(), 1) << "dated, not following its parent";
  EXPECT_DOUBLE_EQ(task->GetDueDateTime().m_dt, kMon13May + kNine);
  EXPECT_FALSE(Checked(IDC_TIMING_INHERIT));
  EXPECT_EQ(TextOf(Item(IDC_TIMING_DESCRIPTION)), u"");
  EXPECT_TRUE(Shown(IDC_TIMING_TODAY));
  EXPECT_TRUE(::IsWindowEnabled(Item(IDC_TIMING_DUE)));
  EXPECT_TRUE(panel_->IsModified());
}

TEST_F(PnlItemTimingTest, TheReminderSwitchesItsPickersAndAlertOptionsOnlyForAnActiveOne) {
  CTodoItem* task = Dated(kMon20May + kNine, -1.0);
  Show(task);
  CReminderItem* reminder = task->GetReminder();
  ASSERT_NE(reminder, nullptr);
  EXPECT_DOUBLE_EQ(reminder->GetReminderDateTime(), kMon20May + kNine) << "a new reminder starts at the due date";
  int alertRuns = 0;
  panel_->alerts = [&](CReminderItem*, BOOL* changed) {
    ++alertRuns;
    *changed = TRUE;
    return static_cast<INT_PTR>(IDOK);
  };
  panel_->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TIMING_ALERT_OPTIONS, BN_CLICKED),
                      reinterpret_cast<LPARAM>(Item(IDC_TIMING_ALERT_OPTIONS)));
  EXPECT_EQ(alertRuns, 0) << "no alert options for a reminder that is off";

  Click(IDC_TIMING_REMINDER);
  EXPECT_EQ(reminder->GetReminderState(), REMINDER_STATE_ACTIVE);
  EXPECT_TRUE(::IsWindowEnabled(Item(IDC_TIMING_REMINDER_DATE)));
  Pick(IDC_TIMING_REMINDER_DATE, kMon13May);
  EXPECT_DOUBLE_EQ(reminder->GetReminderDateTime(), kMon13May + kNine);
  EXPECT_DOUBLE_EQ(reminder->GetNextAlertDateTime(), kMon13May + kNine);
  Click(IDC_TIMING_ALERT_OPTIONS);
  EXPECT_EQ(alertRuns, 1);
  EXPECT_TRUE(panel_->IsModified());
  Click(IDC_TIMING_REMINDER);
  EXPECT_EQ(reminder->GetReminderState(), REMINDER_STATE_OFF);
  EXPECT_FALSE(::IsWindowEnabled(Item(IDC_TIMING_REMINDER_DATE)));
}

}  // namespace
}  // namespace vorbel::test
