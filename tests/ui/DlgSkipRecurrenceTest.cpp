// Skip Recurrence: the current occurrence, every occurrence up to today or a
// number of them skipped and saved at once (the task before its reminder),
// the reminder moved with the dates, undo bringing everything back, the end
// of the pattern, a failed save that changes nothing, a damaged pattern; and
// its pictures.
#include "ui/dialogs/DlgSkipRecurrence.h"

#include "model/DateUtils.h"
#include "model/RecurrencePattern.h"
#include "model/ReminderItem.h"
#include "model/TodoTree.h"
#include "app/AppContext.h"
#include "model/UndoManager.h"
#include "platform/gui/HookGuards.h"
#include "resources/include/recurrence_dialogs.rh"
#include "tests/ui/DialogTestSupport.h"

#include <optional>

namespace vorbel::test {
namespace {

// A store that takes version stamps and records what is saved, in order.
class CRecordingProvider : public CSettingsOnlyProvider {
 public:
  HRESULT SetSysProperty(LPCTSTR, BSTR value) override {
    ::SysFreeString(value);  // ours to free, as a store does
    return S_OK;
  }
  HRESULT SaveTodoItem(CTodoItem* item, BOOL) override {
    saved.push_back("task");
    if (failTask) return E_FAIL;
    savedDue = item->GetDueDateTime().m_dt;
    return S_OK;
  }
  HRESULT SaveReminder(CReminderItem*) override {
    saved.push_back("reminder");
    return S_OK;
  }
  std::vector<std::string> saved;
  BOOL failTask = FALSE;
  DATE savedDue = 0.0;
};

class CSkipSteps : public ui_test::CSteppedDialog<CSkipSteps, CDlgSkipRecurrence> {
 public:
  using CSteppedDialog::CSteppedDialog;
  HWND Child(int id) const { return ::GetDlgItem(m_hWnd, id); }
};

class DlgSkipRecurrenceTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    GetAppContext().LendDataProvider(&store_);
    GetAppContext().LendTodoTree(&tree_);
    tree_.SetAutoDelete(FALSE);
    answers_.emplace([this](const platform::DialogQuestion& q) -> std::optional<platform::DialogAnswer> {
      messages_.push_back(q.text);
      captions_.push_back(q.caption);
      return platform::DialogAnswer{};
    });
  }
  void TearDown() override {
    answers_.reset();
    GetAppContext().SetTodoTree(nullptr);
    tree_.RemoveAll();
    DialogTest::TearDown();
  }

  // A task recurring by `setUp`, due at 9:00 on `due` with an hour's lead
  // time and a reminder a day before in state `reminderState`.
  CTodoItem* Recurring(DATE due, const std::function<void(CRecurrencePattern&)>& setUp, LONG reminderState = 1) {
    CTodoItem* task = tasks_.Add(u"Water the plants");
    TaskBuilder::Due(task, due + kNine);
    TaskBuilder::Start(task, due + kNine - 1.0 / 24.0);
    CRecurrencePattern pattern;
    pattern.LoadFromTodoItem(task);
    pattern.SetPatternStartDate(due + kNine);
    setUp(pattern);
    pattern.SaveToTodoItem(task);
    auto* reminder = new CReminderItem();
    reminder->SetID(7);
    reminder->SetReminderDateTime(due + kNine - 1.0);
    reminder->SetNextAlertDateTime(due + kNine - 1.0);
    reminder->SetReminderState(reminderState);
    task->SetReminder(std::unique_ptr<CReminderItem>(reminder));
    tree_.Add(task);
    return task;
  }
  INT_PTR Run(CTodoItem* task, std::vector<std::function<void(CSkipSteps&)>> steps) {
    CSkipSteps dlg(task, nullptr);
    dlg.m_steps = std::move(steps);
    dlg.m_steps.push_back([](CSkipSteps& d) { Tap(d.Child(IDCANCEL)); });
    return dlg.DoModal();
  }
  static void Ok(CSkipSteps& d) { Tap(d.Child(IDOK)); }

  CRecordingProvider store_;
  CTodoTree tree_;
  TaskBuilder tasks_;
  std::vector<std::u16string> messages_;
  std::vector<std::u16string> captions_;
  std::optional<platform::ScopedDialogAutoAnswer> answers_;
};

TEST_F(DlgSkipRecurrenceTest, SkippingOneWeeklyOccurrenceMovesDueStartAndReminderAndUndoPutsThemBack) {
  CTodoItem* task = Recurring(kMon13May, [](CRecurrencePattern& p) {
    p.SetRecurrenceType(RecurrenceWeekly);
    p.SetDayOfWeekMask(4);  // Monday
  }, 2 /* done */);
  EXPECT_EQ(Run(task, {Ok}), IDOK);
  EXPECT_DOUBLE_EQ(task->GetDueDateTime().m_dt, kMon13May + 7 + kNine);
  EXPECT_NEAR(task->GetStartDateTime().m_dt, kMon13May + 7 + kNine - 1.0 / 24.0, 1e-9);
  const CReminderItem* reminder = task->GetReminder();
  EXPECT_DOUBLE_EQ(reminder->GetReminderDateTime(), kMon13May + 6 + kNine);
  EXPECT_DOUBLE_EQ(reminder->GetNextAlertDateTime(), reminder->GetReminderDateTime());
  EXPECT_EQ(reminder->GetReminderState(), 1);  // done for the skipped one, on for the next
  EXPECT_EQ(store_.saved, (std::vector<std::string>{"task", "reminder"}));
  EXPECT_EQ(task->GetRecGeneratedCount(), 2);
  EXPECT_TRUE(GetAppContext().IsOutlineViewFlagSet(OUTLINE_FLAG_DATE_VIEWS));

  CUndoManager* undo = GetAppContext().GetUndoManager();
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(undo->Undo(&store_, &tree_, nullptr), S_OK);
  EXPECT_DOUBLE_EQ(task->GetDueDateTime().m_dt, kMon13May + kNine);
  EXPECT_NEAR(task->GetStartDateTime().m_dt, kMon13May + kNine - 1.0 / 24.0, 1e-9);
  EXPECT_DOUBLE_EQ(task->GetReminder()->GetReminderDateTime(), kMon13May - 1 + kNine);
}

// Without a start date the due date alone moves: no start date appears
// (the due date is no lead time).
TEST_F(DlgSkipRecurrenceTest, ATaskWithOnlyADueDateGetsNoStartDate) {
  CTodoItem* task = Recurring(kMon13May, [](CRecurrencePattern& p) {
    p.SetRecurrenceType(RecurrenceWeekly);
    p.SetDayOfWeekMask(4);  // Monday
  });
  task->SetStartDateTimeNull();
  EXPECT_EQ(Run(task, {Ok}), IDOK);
  EXPECT_DOUBLE_EQ(task->GetDueDateTime().m_dt, kMon13May + 7 + kNine);
  EXPECT_TRUE(task->IsStartDateTimeNull()) << task->GetStartDateTime().m_dt;
  EXPECT_DOUBLE_EQ(store_.savedDue, kMon13May + 7 + kNine);
}

// A task without a due date of its own moves from its pattern's start: the
// reminder moves as far as the occurrence does (not by the whole date), and
// the skip runs under the wait cursor.
TEST_F(DlgSkipRecurrenceTest, ATaskWithoutADueDateShiftsFromThePatternStartUnderTheWaitCursor) {
  class CCursorUi : public IAppContextUi {
   public:
    explicit CCursorUi(std::vector<std::string>& events) : m_events(events) {}
    void ShowInformation(LPCTSTR) override {}
    int ShowPurgeList(const std::function<void(IPurgeListFill&)>&) override { return IDCANCEL; }
    void BeginWaitCursor() override { m_events.push_back("wait"); }
    void EndWaitCursor() override { m_events.push_back("arrow"); }
    void SendToDescendants(UINT, WPARAM, LPARAM) override {}
    void PostToMainFrame(UINT, WPARAM, LPARAM) override {}

   private:
    std::vector<std::string>& m_events;
  } cursor(store_.saved);
  CTodoItem* task = Recurring(kMon13May, [](CRecurrencePattern& p) {
    p.SetRecurrenceType(RecurrenceWeekly);
    p.SetDayOfWeekMask(4);  // Monday
  });
  task->SetDueDateTimeNull();
  task->SetStartDateTimeNull();
  const DATE reminderBefore = task->GetReminder()->GetReminderDateTime();
  IAppContextUi* previous = GetAppContext().GetUi();
  GetAppContext().SetUi(&cursor);
  const INT_PTR result = Run(task, {Ok});
  GetAppContext().SetUi(previous);
  EXPECT_EQ(result, IDOK);
  const DATE next = task->GetDueDateTime().m_dt;
  ASSERT_GE(next, kMon13May + kNine);
  EXPECT_DOUBLE_EQ(task->GetReminder()->GetReminderDateTime(), reminderBefore + (next - (kMon13May + kNine)));
  EXPECT_EQ(store_.saved, (std::vector<std::string>{"wait", "task", "reminder", "arrow"}));
}

TEST_F(DlgSkipRecurrenceTest, SkippingUpToTodayMovesAnOverdueDailyTaskToToday) {
  CTodoItem* task = Recurring(kToday - 5, [](CRecurrencePattern& p) { p.SetRecurrenceType(RecurrenceDaily); });
  BOOL countEnabled = TRUE, keepEnabled = TRUE;
  EXPECT_EQ(Run(task, {[&](CSkipSteps& d) {
                         Choose(d.Child(IDC_SKIP_ACTION), CDlgSkipRecurrence::kSkipUpToToday);
                         countEnabled = ::IsWindowEnabled(d.Child(IDC_SKIP_COUNT));
                         keepEnabled = ::IsWindowEnabled(d.Child(IDC_SKIP_KEEP_COUNTERS));
                       },
                       Ok}),
            IDOK);
  EXPECT_FALSE(countEnabled);
  EXPECT_FALSE(keepEnabled);
  EXPECT_DOUBLE_EQ(task->GetDueDateTime().m_dt, kToday + kNine);
}

TEST_F(DlgSkipRecurrenceTest, SkippingSeveralAdvancesTheCounterUnlessAskedNotTo) {
  for (BOOL keep : {FALSE, TRUE}) {
    SCOPED_TRACE(keep);
    CTodoItem* task = Recurring(kMon13May, [](CRecurrencePattern& p) { p.SetRecurrenceType(RecurrenceDaily); });
    EXPECT_EQ(Run(task, {[&](CSkipSteps& d) {
                           Choose(d.Child(IDC_SKIP_ACTION), CDlgSkipRecurrence::kSkipSeveral);
                           Choose(d.Child(IDC_SKIP_COUNT), 1);  // 3
                           if (keep) Tap(d.Child(IDC_SKIP_KEEP_COUNTERS));
                         },
                         Ok}),
              IDOK);
    EXPECT_DOUBLE_EQ(task->GetDueDateTime().m_dt, kMon13May + 3 + kNine);
    EXPECT_EQ(task->GetRecGeneratedCount(), keep ? 1 : 4);
  }
}

TEST_F(DlgSkipRecurrenceTest, ANumberBelowOneTurnsOkOff) {
  CTodoItem* task = Recurring(kMon13May, [](CRecurrencePattern& p) { p.SetRecurrenceType(RecurrenceDaily); });
  std::vector<BOOL> ok;
  EXPECT_EQ(Run(task, {[&](CSkipSteps& d) {
                         ok.push_back(::IsWindowEnabled(d.Child(IDOK)));
                         Choose(d.Child(IDC_SKIP_ACTION), CDlgSkipRecurrence::kSkipSeveral);
                         ::SetWindowText(d.Child(IDC_SKIP_COUNT), u"0");
                         ::SendMessage(d.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_SKIP_COUNT, CBN_EDITCHANGE),
                                       reinterpret_cast<LPARAM>(d.Child(IDC_SKIP_COUNT)));
                         ok.push_back(::IsWindowEnabled(d.Child(IDOK)));
                       }}),
            IDCANCEL);
  EXPECT_EQ(ok, (std::vector<BOOL>{TRUE, FALSE}));
  EXPECT_DOUBLE_EQ(task->GetDueDateTime().m_dt, kMon13May + kNine);
  EXPECT_TRUE(store_.saved.empty());
}

TEST_F(DlgSkipRecurrenceTest, SkippingTheLastOccurrenceEndsTheRecurrenceAsOneUndoStep) {
  CTodoItem* task = Recurring(kMon13May, [](CRecurrencePattern& p) {
    p.SetRecurrenceType(RecurrenceDaily);
    p.SetPatternEndDate(kMon13May);
  });
  EXPECT_EQ(Run(task, {Ok}), IDOK);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], u"The last occurrence of this task has been skipped.");
  EXPECT_EQ(captions_[0], u"Quendrix");  // the product's name, as on every box
  EXPECT_EQ(task->GetRecType(), RecurrenceNone);
  EXPECT_TRUE(task->IsDueDateTimeEmpty());
  EXPECT_EQ(task->GetReminder()->GetReminderState(), 0);
  EXPECT_EQ(store_.saved, (std::vector<std::string>{"task", "reminder"}));
  EXPECT_EQ(GetAppContext().GetUndoManager()->Undo(&store_, &tree_, nullptr), S_OK);
  EXPECT_EQ(task->GetRecType(), RecurrenceDaily);
  EXPECT_DOUBLE_EQ(task->GetDueDateTime().m_dt, kMon13May + kNine);
}

TEST_F(DlgSkipRecurrenceTest, AFailedSaveKeepsTheDialogOpenAndTheTaskAsItWas) {
  CTodoItem* task = Recurring(kMon13May, [](CRecurrencePattern& p) { p.SetRecurrenceType(RecurrenceDaily); }, 2);
  store_.failTask = TRUE;
  BOOL stillOpen = FALSE;
  EXPECT_EQ(Run(task, {Ok, [&](CSkipSteps& d) { stillOpen = ::IsWindowVisible(d.m_hWnd); }}), IDCANCEL);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(store_.saved, (std::vector<std::string>{"task"}));  // no reminder for an unsaved task
  EXPECT_DOUBLE_EQ(task->GetDueDateTime().m_dt, kMon13May + kNine);
  EXPECT_EQ(task->GetRecGeneratedCount(), 1);
  EXPECT_DOUBLE_EQ(task->GetReminder()->GetReminderDateTime(), kMon13May - 1 + kNine);
  EXPECT_EQ(task->GetReminder()->GetReminderState(), 2);
}

TEST_F(DlgSkipRecurrenceTest, ADamagedPatternIsReportedAndNothingChanges) {
  CTodoItem* task = Recurring(kMon13May, [](CRecurrencePattern& p) {
    p.SetRecurrenceType(RecurrenceWeekly);
    p.SetDayOfWeekMask(0);
  });
  EXPECT_EQ(Run(task, {Ok}), IDCANCEL);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find(u"cannot be used"), std::u16string::npos);
  EXPECT_DOUBLE_EQ(task->GetDueDateTime().m_dt, kMon13May + kNine);
  EXPECT_TRUE(store_.saved.empty());
}

// On the landscape screen every control of the dialog can be reached.
TEST_F(DlgSkipRecurrenceTest, OnALandscapeScreenEveryControlCanBeReached) {
  Screen(320, 240);
  GetAppContext().LendDataProvider(&store_);
  CTodoItem* task = Recurring(kMon13May, [](CRecurrencePattern& p) { p.SetRecurrenceType(RecurrenceDaily); });
  EXPECT_EQ(Run(task, {[&](CSkipSteps& d) {
                         Choose(d.Child(IDC_SKIP_ACTION), CDlgSkipRecurrence::kSkipSeveral);
                         ExpectEveryControlReachable(d.m_hWnd, "skip recurrence");
                       }}),
            IDCANCEL);
}

TEST_F(DlgSkipRecurrenceTest, PicturesAtBothSizes) {
  for (const ScreenSize& screen : kPictureScreens) {
    const int width = screen.width, height = screen.height;
    Screen(width, height);
    GetAppContext().LendDataProvider(&store_);
    CTodoItem* task = Recurring(kMon13May, [](CRecurrencePattern& p) { p.SetRecurrenceType(RecurrenceDaily); });
    EXPECT_EQ(Run(task, {[&](CSkipSteps& d) {
                           Choose(d.Child(IDC_SKIP_ACTION), CDlgSkipRecurrence::kSkipSeveral);
                           ExpectTextsFit(d.m_hWnd);
                           KeepPicture("skip_recurrence_" + SizeName(width, height) + ".png", d.m_hWnd);
                         }}),
              IDCANCEL);
  }
}

}  // namespace
}  // namespace vorbel::test
