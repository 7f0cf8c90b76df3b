// Tasks and reminders changed from outside: the quick-entry extension adds a
// task, the reminder service dismisses and snoozes. A save that fails leaves
// the file and the lists in memory as they were and is reported as failure.
#include "model/NoteItem.h"
#include "model/ReminderItem.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/dialogs/DlgItemProps.h"
#include "ui/dialogs/DlgProgress.h"
#include "ui/pages/AdjacentItemData.h"
#include "model/UndoManager.h"
#include "tests/vorbel/client/NotifyTestSupport.h"

using namespace notify_test;

namespace {

class NotifyTasksTest : public NotifyTest {
 protected:
  LRESULT Send(ULONG_PTR code, Bytes block) {
    COPYDATASTRUCT cds{code, (DWORD)block.size(), block.data()};
    return SendMessage(CNotifyWIndow::Get()->GetWindowHandle(), WM_COPYDATA, 0, (LPARAM)&cds);
  }
  static std::unique_ptr<CTodoItem> NewTask(LPCTSTR caption) {
    auto item = std::make_unique<CTodoItem>();
    item->SetCaption(caption);
    item->SetItemIndex(0);
    return item;
  }
};

}  // namespace

TEST_F(NotifyTasksTest, ATaskWithoutParentGoesIntoANewInboxAnnouncedFirst) {
  AddTask(u"Existing");
  auto first = NewTask(u"Buy milk");
  auto second = NewTask(u"Buy bread");
  EXPECT_EQ(Send(MSG_ADD_TASK, AddTaskBlock(-1, 1, *first, nullptr, nullptr)), S_OK);
  EXPECT_EQ(Send(MSG_ADD_TASK, AddTaskBlock(9999, 0, *second, nullptr, nullptr)), S_OK);  // unknown parent
  // "<Inbox>" is made with item index 0: first in the file, last in memory until the next load.
  EXPECT_EQ(FileTasks(), "<Inbox>\n  Buy milk\n  Buy bread\nExisting\n");
  ASSERT_EQ(Tree()->GetCount(), 2);
  CTodoItem* inbox = Tree()->GetAt(1);
  EXPECT_EQ(inbox->GetCaption(), u"<Inbox>");
  ASSERT_EQ(inbox->GetChildCount(), 2);
  EXPECT_EQ(inbox->GetChild(0)->GetParent(), inbox);
  EXPECT_EQ(inbox->GetChild(0)->GetParentItemID(), inbox->GetID());
  EXPECT_LT(inbox->GetChild(0)->GetItemIndex(), inbox->GetChild(1)->GetItemIndex());
  ASSERT_EQ(m_ui.messages.size(), 3u);
  EXPECT_EQ(m_ui.messages[0].caption, u"<Inbox>");
  EXPECT_EQ(m_ui.messages[1].caption, u"Buy milk");
  EXPECT_EQ(m_ui.messages[2].caption, u"Buy bread");
}

TEST_F(NotifyTasksTest, ATaskComesWithItsNoteAndReminderAndCanBeUndone) {
  CTodoItem* parent = AddTask(u"Project");
  auto item = NewTask(u"With extras");
  CNoteItem note;
  note.SetNote(u"Remember the details");
  CReminderItem reminder;
  reminder.SetReminderDateTime(46100.5);
  reminder.SetNextAlertDateTime(46100.5);
  reminder.SetReminderState(1);
  const int steps = GetAppContext().GetUndoManager()->GetStepCount();
  EXPECT_EQ(Send(MSG_ADD_TASK, AddTaskBlock(parent->GetID(), 0, *item, &note, &reminder)), S_OK);
  ASSERT_EQ(parent->GetChildCount(), 1);
  CTodoItem* added = parent->GetChild(0);
  ASSERT_NE(added->GetReminder(), nullptr);
  EXPECT_EQ(added->GetReminder()->GetTodoItemID(), added->GetID());
  CNoteItem stored;
  ASSERT_EQ(m_store->GetNote(added->GetNoteID(), &stored), S_OK);
  EXPECT_EQ(stored.GetNote(), u"Remember the details");
  EXPECT_EQ(FileTasks(), "Project\n  With extras rem1\n");
  EXPECT_EQ(GetAppContext().GetUndoManager()->GetStepCount(), steps + 1);
}

TEST_F(NotifyTasksTest, ContextsAreInheritedByIdentityNotByCount) {
  LONG home = AddContext(u"Home");
  LONG office = AddContext(u"Office");
  CTodoItem* parent = AddTask(u"Parent");
  Link(parent, home);
  struct Case {
    LONG own;  // the context the request gives the task
    DWORD inherit;
    std::string expected;
  } cases[] = {
      {office, 1, " @" + std::to_string(home)},   // same count, other context: replaced
      {home, 1, " @" + std::to_string(home)},     // already the parent's: kept once
      {office, 0, " @" + std::to_string(office)}, // not asked: its own
  };
  std::string expected = "Parent @" + std::to_string(home) + "\n";
  int n = 0;
  for (const Case& c : cases) {
    std::u16string caption = u"Task " + std::u16string(1, (char16_t)(u'A' + n++));
    auto item = NewTask(caption.c_str());
    auto* link = new CTodoItemPlace();
    link->SetPlaceID(c.own);
    item->AddPlace(link);
    EXPECT_EQ(Send(MSG_ADD_TASK, AddTaskBlock(parent->GetID(), c.inherit, *item, nullptr, nullptr)), S_OK);
    expected += "  " + platform::Utf16ToUtf8(caption) + c.expected + "\n";
  }
  EXPECT_EQ(FileTasks(), expected);
  EXPECT_EQ(parent->GetChild(0)->GetPlaceCount(), 1);
  EXPECT_EQ(parent->GetChild(0)->GetPlace(0)->GetPlaceID(), home);
}

TEST_F(NotifyTasksTest, AFailedSaveOfAnyPartStoresNothingAndReportsFailure) {
  LONG home = AddContext(u"Home");
  CTodoItem* parent = AddTask(u"Parent");
  Link(parent, home);
  const std::string before = FileTasks();
  for (const char* part : {"task", "note", "reminder", "place"}) {
    m_store->failing = {part};
    auto item = NewTask(u"Lost");
    CNoteItem note;
    note.SetNote(u"text");
    CReminderItem reminder;
    reminder.SetReminderDateTime(46100.5);
    reminder.SetReminderState(1);
    LRESULT reply = Send(MSG_ADD_TASK, AddTaskBlock(parent->GetID(), 1, *item, &note, &reminder));
    EXPECT_EQ((LONG)reply, (LONG)E_FAIL) << part;
    EXPECT_EQ(FileTasks(), before) << part;
    EXPECT_EQ(parent->GetChildCount(), 0) << part;
  }
  m_store->failing.clear();
  EXPECT_TRUE(m_ui.messages.empty());
  // The store still works after the rollbacks.
  EXPECT_EQ(Send(MSG_ADD_TASK, AddTaskBlock(parent->GetID(), 1, *NewTask(u"Kept"), nullptr, nullptr)), S_OK);
  EXPECT_EQ(parent->GetChildCount(), 1);
}

// While a job runs behind the progress window it holds the file and the
// tree: a task sent then is not stored, and its sender hears so and keeps it.
TEST_F(NotifyTasksTest, ATaskSentWhileAJobRunsIsRefusedAndStoredWhenSentAgainAfterIt) {
  CTodoItem* parent = AddTask(u"Parent");
  const std::string before = FileTasks();
  {
    CDlgProgress job(nullptr, &m_main, u"Import XML");
    EXPECT_EQ((LONG)Send(MSG_ADD_TASK, AddTaskBlock(parent->GetID(), 0, *NewTask(u"Sent"), nullptr, nullptr)),
              (LONG)HRESULT_FROM_WIN32(ERROR_LOCK_VIOLATION));
    EXPECT_EQ(FileTasks(), before);
    EXPECT_EQ(parent->GetChildCount(), 0);
  }
  EXPECT_EQ(Send(MSG_ADD_TASK, AddTaskBlock(parent->GetID(), 0, *NewTask(u"Sent"), nullptr, nullptr)), S_OK);
  EXPECT_EQ(parent->GetChildCount(), 1);
}

// A failed add leaves the store's reason for it: the rollback after a failed
// save keeps the text, and a commit that the store refused (which ended the
// transaction) is not rolled back once more.
TEST_F(NotifyTasksTest, AFailedAddKeepsTheStoresReasonAndRollsBackOnlyWhatIsOpen) {
  CTodoItem* parent = AddTask(u"Parent");
  const std::string before = FileTasks();
  struct Case {
    const char* part;
    HRESULT hr;
    std::u16string reason;
    int rollbacks;
  } cases[] = {
      {"task", E_FAIL, CFailingStore::kTaskFailure, 1},
      {"commit", HRESULT_FROM_SQLITE(5), CFailingStore::kCommitRefusal, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    m_store->failing = {c.part};
    m_store->rollbacks = 0;
    EXPECT_EQ((LONG)Send(MSG_ADD_TASK, AddTaskBlock(parent->GetID(), 0, *NewTask(u"Lost"), nullptr, nullptr)),
              (LONG)c.hr);
    EXPECT_EQ(std::u16string(m_store->GetLastErrorText().Text()), c.reason);
    EXPECT_EQ(m_store->rollbacks, c.rollbacks);
    EXPECT_EQ(FileTasks(), before);
    EXPECT_EQ(parent->GetChildCount(), 0);
  }
  m_store->failing.clear();
  EXPECT_EQ(Send(MSG_ADD_TASK, AddTaskBlock(parent->GetID(), 0, *NewTask(u"Kept"), nullptr, nullptr)), S_OK);
  EXPECT_EQ(parent->GetChildCount(), 1);
}

// A sender that did not hear the answer to its request (its time ran out
// while the task was being stored) sends the task again with its UID: the
// file holds it once, and the repeat is answered as stored, S_FALSE. So is a
// repeat of a task that was stored and has been deleted since.
TEST_F(NotifyTasksTest, ARequestRepeatedWithItsUIDStoresTheTaskOnce) {
  CTodoItem* parent = AddTask(u"Parent");
  auto item = NewTask(u"Once");
  ASSERT_EQ(item->CreateUID(), S_OK);
  CNoteItem note;
  note.SetNote(u"text");
  const Bytes block = AddTaskBlock(parent->GetID(), 0, *item, &note, nullptr);
  EXPECT_EQ(Send(MSG_ADD_TASK, block), S_OK);
  EXPECT_EQ(Send(MSG_ADD_TASK, block), S_FALSE);
  item->SetCaption(u"Once, changed");
  EXPECT_EQ(Send(MSG_ADD_TASK, AddTaskBlock(-1, 0, *item, nullptr, nullptr)), S_FALSE);  // the UID decides
  EXPECT_EQ(FileTasks(), "Parent\n  Once\n");
  EXPECT_EQ(parent->GetChildCount(), 1);
  EXPECT_EQ(Tree()->GetCount(), 1) << "no inbox made for the repeat";
  EXPECT_EQ(m_ui.Count(WM_TASK_ADDED), 1);

  auto deleted = NewTask(u"Deleted since");
  ASSERT_EQ(deleted->CreateUID(), S_OK);
  ASSERT_EQ(m_store->SaveDeletedItem(SysAllocString(deleted->GetUID().GetString()), 1, 46000.0, 1), S_OK);
  EXPECT_EQ(Send(MSG_ADD_TASK, AddTaskBlock(parent->GetID(), 0, *deleted, nullptr, nullptr)), S_FALSE);
  EXPECT_EQ(FileTasks(), "Parent\n  Once\n");

  // A task without UID, or with one of its own, is a new task.
  EXPECT_EQ(Send(MSG_ADD_TASK, AddTaskBlock(parent->GetID(), 0, *NewTask(u"Once"), nullptr, nullptr)), S_OK);
  EXPECT_EQ(parent->GetChildCount(), 2);
}

TEST_F(NotifyTasksTest, WithoutAnOpenFileAddingATaskFails) {
  std::unique_ptr<CTodoTree> tree = GetAppContext().TakeTodoTree();
  auto item = NewTask(u"Nowhere");
  Bytes block = AddTaskBlock(-1, 0, *item, nullptr, nullptr);
  HRESULT hr = CNotifyWIndow::SafeAddTask(CNotifyBlock(block.data(), (DWORD)block.size()));
  GetAppContext().SetTodoTree(std::move(tree));
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(FileTasks(), "");
}

// Whichever write fails (the reminder, the task's new stamp after it, or the
// commit of both), the dismiss or snooze answers "not stored" and stores
// nothing: the file, the reminder, the task's stamp and the undo history are
// as they were, so that the service's next send stores it once.
TEST_F(NotifyTasksTest, DismissAndSnoozeKeepTheReminderWhenTheSaveFails) {
  CTodoItem* task = AddTask(u"Reminded");
  CReminderItem* reminder = AddReminder(task, 46000.5);
  CTodoItem* bare = AddTask(u"No reminder");
  const std::string before = FileTasks();
  const std::string fileReminder = FileReminder(u"Reminded");
  const LONGLONG version = task->GetVer();
  CUndoManager* undo = GetAppContext().GetUndoManager();
  const int steps = undo != nullptr ? undo->GetStepCount() : 0;
  CReminderItem snooze;
  snooze.SetTodoItemID(task->GetID());
  snooze.SetReminderDateTime(47000.0);
  snooze.SetNextAlertDateTime(47000.0);
  snooze.SetReminderState(1);
  for (const char* part : {"reminder", "task", "commit"}) {
    SCOPED_TRACE(part);
    m_store->failing = {part};
    EXPECT_EQ(Send(REM_DISMISS_REMINDER, DismissBlock(m_path, reminder->GetID(), task->GetID())), 0);
    EXPECT_EQ(reminder->GetReminderState(), 1);
    snooze.SetTodoItemID(task->GetID());
    EXPECT_EQ(Send(REM_UPDATE_REMINDER, UpdateBlock(m_path, &snooze)), 0);
    ASSERT_EQ(task->GetReminder(), reminder);
    EXPECT_EQ(reminder->GetReminderDateTime(), 46000.5);
    EXPECT_EQ(task->GetVer(), version);
    snooze.SetTodoItemID(bare->GetID());
    EXPECT_EQ(Send(REM_UPDATE_REMINDER, UpdateBlock(m_path, &snooze)), 0);
    EXPECT_EQ(bare->GetReminder(), nullptr);
    m_store->failing.clear();
    EXPECT_EQ(FileTasks(), before);
    EXPECT_EQ(FileReminder(u"Reminded"), fileReminder);
    EXPECT_TRUE(m_ui.messages.empty());
    if (undo != nullptr) EXPECT_EQ(undo->GetStepCount(), steps);
  }

  // Saved: the snooze moves the alert, keeps the reminder's own ID.
  EXPECT_EQ(Send(REM_UPDATE_REMINDER, UpdateBlock(m_path, &snooze)), 1);
  ASSERT_NE(bare->GetReminder(), nullptr);
  EXPECT_EQ(bare->GetReminder()->GetReminderDateTime(), 47000.0);
  EXPECT_GT(bare->GetReminder()->GetID(), 0);
  EXPECT_EQ(m_ui.Count(WM_REMINDER_UPDATED), 1);
}

TEST_F(NotifyTasksTest, AStaleDismissForAnotherReminderIsIgnored) {
  CTodoItem* task = AddTask(u"Reminded");
  CReminderItem* reminder = AddReminder(task, 46000.5);
  EXPECT_EQ(Send(REM_DISMISS_REMINDER, DismissBlock(m_path, reminder->GetID() + 1, task->GetID())), 0);
  EXPECT_EQ(reminder->GetReminderState(), 1);
  EXPECT_EQ(FileTasks(), "Reminded rem1\n");
  EXPECT_TRUE(m_ui.messages.empty());
  EXPECT_EQ(Send(REM_DISMISS_REMINDER, DismissBlock(m_path, reminder->GetID(), task->GetID())), 1);
  EXPECT_EQ(m_ui.Count(WM_REMINDER_DISMISSED), 1);
}

// The reminder service snoozes and dismisses the reminder of the task whose
// Task Properties stand open, as another program's requests come, taken in
// by the dialog's own loop. The dialog edits the task in place: both wait as
// busy (its handlers of the notices are not reached), and once its Cancel
// has put the task back, both land, in memory and in the file.
TEST_F(NotifyTasksTest, DismissAndSnoozeWaitForAnOpenTaskPropertiesDialog) {
  class CPropsSteps : public ui_test::CSteppedDialog<CPropsSteps, CDlgItemProps> {
   public:
    using CSteppedDialog::CSteppedDialog;
    std::vector<UINT> heard;

   protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_REMINDER_DISMISSED || message == WM_REMINDER_UPDATED) heard.push_back(message);
      return CSteppedDialog::WindowProc(message, wParam, lParam);
    }
  };
  CTodoItem* task = AddTask(u"Reminded");
  CReminderItem* reminder = AddReminder(task, 46000.5);
  const LONG reminderId = reminder->GetID();
  ASSERT_EQ(FileTasks(), "Reminded rem1\n");
  CAppContext& context = GetAppContext();
  context.SetUi(nullptr);  // the program's own: the main window and the pop-ups it owns

  ADJACENT_ITEM_DATA record;
  record.pItem = task;
  CPropsSteps dialog(&record, context.GetProvider(), Tree(), context.GetPlaces(), &m_main);
  CReminderItem snooze;
  snooze.SetTodoItemID(task->GetID());
  snooze.SetReminderDateTime(47000.0);
  snooze.SetNextAlertDateTime(47000.0);
  snooze.SetReminderState(1);
  ui_test::CStepWindow looks;
  ASSERT_TRUE(looks.CreateEx(0, AfxRegisterWndClass(0), u"Looks", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
  StartedClient client;
  std::function<void()> look = [&] {
    int status = 0;
    if (!ClientEnded(client, &status)) {
      Sleep(5);
      looks.Post(look);
      return;
    }
    dialog.SendMessage(WM_COMMAND, IDCANCEL);
  };
  dialog.m_steps = {
      [&](CPropsSteps& d) { EXPECT_EQ(GetAncestor(d.m_hWnd, GA_ROOTOWNER), m_main.m_hWnd); },
      [&](CPropsSteps&) {
        client = StartClient({Request(REM_UPDATE_REMINDER, UpdateBlock(m_path, &snooze)),
                              Request(REM_DISMISS_REMINDER, DismissBlock(m_path, reminderId, task->GetID()))});
        looks.Post(look);
      },
  };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  looks.DestroyWindow();
  context.SetUi(&m_ui);
  const std::string busy = std::to_string((LONG)NOTIFY_E_JOB_RUNNING);
  EXPECT_EQ(ReadReplies(client.dir), (std::vector<std::string>{busy, busy})) << "the snooze and the dismiss";
  EXPECT_TRUE(dialog.heard.empty());
  EXPECT_EQ(FileTasks(), "Reminded rem1\n");
  EXPECT_EQ(RunClient({Request(REM_UPDATE_REMINDER, UpdateBlock(m_path, &snooze)),
                       Request(REM_DISMISS_REMINDER, DismissBlock(m_path, reminderId, task->GetID()))}),
            (std::vector<std::string>{"1", "1"}))
      << "asked again once the dialog is gone";
  const CReminderItem* kept = task->GetReminder();
  EXPECT_TRUE(kept == nullptr || kept->GetReminderState() == 2) << "the dismiss landed";
  CSQLiteDataProvider reader;
  ASSERT_EQ(reader.Open(m_path.c_str(), nullptr, nullptr, 0, FALSE), S_OK);
  CTodoTree stored;
  ASSERT_EQ(reader.GetTodoItemList(&stored), S_OK);
  ASSERT_EQ(stored.GetCount(), 1);
  const CReminderItem* inFile = stored.GetAt(0)->GetReminder();
  EXPECT_TRUE(inFile == nullptr || inFile->GetReminderState() == 2);
}
