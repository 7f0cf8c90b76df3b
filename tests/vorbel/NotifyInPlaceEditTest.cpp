// A dialog that edits a task, a context or the options in place (the records
// the program's lists hold) puts them back on Cancel, in memory only. While
// it is up, another program's request that would save what memory holds
// (the quick entry's new task, the reminder service's snooze and dismiss)
// and the service's list, which reads it, are refused as busy even inside
// the dialog's own loop: a snooze saved there would store an edit that the
// person then cancels. Each real dialog runs modally over the main window
// while a client process sends every such request; after Cancel the file
// holds nothing of the cancelled edit and agrees with memory, and the same
// requests sent again land, once.
#include "model/RecurrencePattern.h"
#include "tests/vorbel/client/NotifyTestSupport.h"
#include "ui/dialogs/DlgAlertOptions.h"
#include "ui/dialogs/DlgContextProps.h"
#include "ui/dialogs/DlgDependencies.h"
#include "ui/dialogs/DlgItemProps.h"
#include "ui/dialogs/DlgOptions.h"
#include "ui/dialogs/DlgPurgeList.h"
#include "ui/dialogs/DlgRecurrence.h"
#include "ui/dialogs/InPlaceEdit.h"

#include <sstream>

using namespace notify_test;

// Named, as the unity build puts this file beside others with helpers of the same names.
namespace in_place_edit {

const std::string kRefused = std::to_string((LONG)NOTIFY_E_JOB_RUNNING);

template <class Dialog>
class CStepped : public ui_test::CSteppedDialog<CStepped<Dialog>, Dialog> {
 public:
  using ui_test::CSteppedDialog<CStepped<Dialog>, Dialog>::CSteppedDialog;
};

class InPlaceEditFixture;

// A dialog that edits in place, opened as the program opens it, on the task
// Alpha (or on its context, or on the options).
struct EditingDialog {
  const char* name;
  // Runs it modally; its first step makes an edit that Cancel throws away.
  std::function<INT_PTR(InPlaceEditFixture&)> run;
};

// One line per task (preorder): caption, importance, due date, deleted mark
// and reminder; then one per context. Memory and the file read alike.
std::string Describe(CTodoTree& tree, const CPlaceItems& places) {
  std::string text;
  tree.TraversePreOrder(
      [](CTodoTree*, CTodoItem* item, int depth, void* context) -> DWORD {
        std::ostringstream line;
        line << std::string(depth * 2, ' ') << platform::Utf16ToUtf8(item->GetCaption().GetString()) << " imp"
             << item->GetImportance() << " due" << item->GetDueDateTime().m_dt << (item->IsDeleted() ? " deleted" : "");
        if (const CReminderItem* reminder = item->GetReminder())
          line << " rem" << reminder->GetReminderState() << "@" << reminder->GetReminderDateTime();
        *static_cast<std::string*>(context) += line.str() + "\n";
        return 0;
      },
      nullptr, &text);
  for (int i = 0; i < places.GetCount(); ++i)
    text += "context " + platform::Utf16ToUtf8(places.GetAt(i)->GetCaption().GetString()) + "\n";
  return text;
}

class InPlaceEditFixture : public NotifyTest {
 public:
  using NotifyTest::m_main;
  using NotifyTest::Tree;

  void SetUp() override {
    NotifyTest::SetUp();
    m_home = AddContext(u"Home");
    m_alpha = AddTask(u"Alpha");
    Link(m_alpha, m_home);
    m_alphaReminder = AddReminder(m_alpha, 46000.5)->GetID();
    m_beta = AddTask(u"Beta");
    m_betaReminder = AddReminder(m_beta, 46000.75)->GetID();
    m_sent.SetCaption(u"Sent");
    m_sent.CreateUID();
    ASSERT_TRUE(m_looks.CreateEx(0, AfxRegisterWndClass(0), u"Looks", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
  }
  void TearDown() override {
    m_looks.DestroyWindow();
    NotifyTest::TearDown();
  }

  // The quick entry's task into Alpha, the service's list, its snooze of
  // Alpha's reminder and its dismiss of Beta's.
  std::vector<Step> Requests() {
    return {Request(MSG_ADD_TASK, AddTaskBlock(m_alpha->GetID(), 1, m_sent, nullptr, nullptr)),
            Request(LP_REM_GETLIST_MESSAGE_DATA, ReminderListBlock(m_path, AnswerPath("reminders.txt"), -1)),
            Request(REM_UPDATE_REMINDER, SnoozeBlock(m_path, m_alpha->GetID(), 47000.25)),
            Request(REM_DISMISS_REMINDER, DismissBlock(m_path, m_betaReminder, m_beta->GetID()))};
  }

  std::string Memory() { return Describe(*Tree(), *GetAppContext().GetPlaces()); }
  std::string File() {
    CSQLiteDataProvider reader;
    EXPECT_EQ(reader.Open(m_path.c_str(), nullptr, nullptr, 0, FALSE), S_OK);
    CTodoTree tree;
    CPlaceItems places;
    EXPECT_EQ(reader.GetTodoItemList(&tree), S_OK);
    EXPECT_EQ(reader.GetPlaceList(&places), S_OK);
    return Describe(tree, places);
  }

  // The dialog runs modally over the main window: `edit` in its first step,
  // then a client sends the requests, served by the dialog's own loop; once
  // the client has ended, the person cancels. The dialog's result; the
  // replies in m_replies.
  template <class Dialog, class... Args>
  INT_PTR RunUp(std::function<void(Dialog&)> edit, Args&&... args) {
    CStepped<Dialog> dialog(std::forward<Args>(args)...);
    StartedClient client;
    std::function<void()> look = [&] {
      int status = 0;
      if (!ClientEnded(client, &status)) {
        Sleep(5);
        m_looks.Post(look);
        return;
      }
      dialog.SendMessage(WM_COMMAND, IDCANCEL);
    };
    dialog.m_steps = {
        [&](CStepped<Dialog>& d) {
          m_markedWhileUp = CInPlaceEdit::IsAnyHeld();
          if (edit) edit(d);
        },
        [&](CStepped<Dialog>&) {
          client = StartClient(m_upRequests.empty() ? Requests() : m_upRequests, vorbel::test::kSameUser, {},
                               "in-place-" + std::to_string(++m_runs));
          m_looks.Post(look);
        },
    };
    const INT_PTR result = dialog.DoModal();
    int status = 0;
    EXPECT_TRUE(vorbel::test::WaitUntil("the client's end", [&] { return ClientEnded(client, &status); }));
    m_looks.steps.clear();
    m_replies = ReadReplies(client.dir);
    return result;
  }

  LONG m_home = 0;
  CTodoItem* m_alpha = nullptr;
  LONG m_alphaReminder = 0;
  CTodoItem* m_beta = nullptr;
  LONG m_betaReminder = 0;
  CTodoItem m_sent;  // the quick entry's task: one UID, so that it is stored once
  ui_test::CStepWindow m_looks;
  bool m_markedWhileUp = false;
  std::vector<std::string> m_replies;
  std::vector<Step> m_upRequests;  // sent while the dialog is up; none: Requests()
  int m_runs = 0;
  CRecurrencePattern m_pattern;
};

class NotifyInPlaceEditTest : public InPlaceEditFixture, public ::testing::WithParamInterface<EditingDialog> {};

// The record of the page that opened a properties dialog.
ADJACENT_ITEM_DATA* Record(CDataItem* item) {
  static ADJACENT_ITEM_DATA record;
  record = ADJACENT_ITEM_DATA{};
  record.pItem = item;
  return &record;
}

const EditingDialog kDialogs[] = {
    // The issue's probe: Importance moved from 100 to 150, not saved.
    {"TaskProperties",
     [](InPlaceEditFixture& t) {
       CAppContext& context = GetAppContext();
       return t.RunUp<CDlgItemProps>([](CDlgItemProps& d) { d.GetItem()->SetImportance(150); }, Record(t.m_alpha),
                                     context.GetProvider(), t.Tree(), context.GetPlaces(), &t.m_main);
     }},
    // The wizard writes the task's dates as the person edits them; its
    // opener puts them back after Cancel.
    {"TaskRecurrence",
     [](InPlaceEditFixture& t) {
       const bool hadDue = !t.m_alpha->IsDueDateTimeNull();
       const COleDateTime due = t.m_alpha->GetDueDateTime();
       t.m_pattern.LoadFromTodoItem(t.m_alpha);
       const INT_PTR result = t.RunUp<CDlgRecurrence>(
           [&](CDlgRecurrence&) { t.m_alpha->SetDueDateTime(COleDateTime(46100.0)); }, t.m_alpha, &t.m_pattern,
           &t.m_main);
       if (hadDue)
         t.m_alpha->SetDueDateTime(due);
       else
         t.m_alpha->SetDueDateTimeNull();
       return result;
     }},
    {"AlertOptions",
     [](InPlaceEditFixture& t) {
       return t.RunUp<CDlgAlertOptions>(nullptr, t.m_alpha->GetReminder(), &t.m_main);
     }},
    {"Dependencies",
     [](InPlaceEditFixture& t) { return t.RunUp<CDlgDependencies>(nullptr, t.m_alpha, &t.m_main); }},
    {"ContextProperties",
     [](InPlaceEditFixture& t) {
       CAppContext& context = GetAppContext();
       CPlaceItem* home = context.GetPlaces()->GetAt(0);
       return t.RunUp<CDlgContextProps>([home](CDlgContextProps&) { home->SetCaption(u"Office"); }, Record(home),
                                        context.GetProvider(), t.Tree(), context.GetPlaces(), &t.m_main);
     }},
    {"Options", [](InPlaceEditFixture& t) { return t.RunUp<CDlgOptions>(nullptr, nullptr, &t.m_main); }},
    // The purge's list marks its tasks deleted as it shows them; Cancel
    // abandons the purge, which takes the marks off again.
    {"PurgeList",
     [](InPlaceEditFixture& t) {
       CTodoItem* alpha = t.m_alpha;
       const INT_PTR result =
           t.RunUp<CDlgPurgeList>(nullptr, [alpha](CDlgPurgeList& list) { list.AddItem(alpha); }, &t.m_main);
       alpha->SetDeleted(FALSE);
       alpha->SetDirty(FALSE);
       return result;
     }},
};

INSTANTIATE_TEST_SUITE_P(Dialogs, NotifyInPlaceEditTest, ::testing::ValuesIn(kDialogs),
                         [](const ::testing::TestParamInfo<EditingDialog>& info) { return info.param.name; });

TEST_P(NotifyInPlaceEditTest, WhatCancelThrowsAwayNeverReachesTheFileAndTheRetriedRequestsLandOnce) {
  const std::string before = File();
  ASSERT_EQ(Memory(), before);
  EXPECT_EQ(GetParam().run(*this), IDCANCEL);
  EXPECT_TRUE(m_markedWhileUp) << "the dialog edits in place";
  EXPECT_FALSE(CInPlaceEdit::IsAnyHeld()) << "its mark goes with its window";
  // Refused while it was up: the task, the list, the snooze, the dismiss.
  EXPECT_EQ(m_replies, (std::vector<std::string>{kRefused, kRefused, kRefused, kRefused}));
  EXPECT_EQ(File(), before) << "nothing reached the file";
  EXPECT_EQ(Memory(), before) << "memory agrees with the file";
  EXPECT_EQ(m_alpha->GetChildCount(), 0);

  // The requests asked again once the dialog is gone: each lands, once.
  EXPECT_EQ(RunClient(Requests()), (std::vector<std::string>{"0", "1", "1", "1"}));
  EXPECT_EQ(RunClient({Requests()[0]}), (std::vector<std::string>{"1"})) << "the task is there already";
  const std::string after = File();
  EXPECT_EQ(Memory(), after);
  ASSERT_EQ(m_alpha->GetChildCount(), 1);
  EXPECT_EQ(m_alpha->GetChild(0)->GetCaption(), u"Sent");
  EXPECT_EQ(m_alpha->GetImportance(), 100);
  ASSERT_NE(m_alpha->GetReminder(), nullptr);
  EXPECT_EQ(m_alpha->GetReminder()->GetReminderDateTime(), 47000.25);
  EXPECT_EQ(m_alpha->GetReminder()->GetReminderState(), 1);
  ASSERT_NE(m_beta->GetReminder(), nullptr);
  EXPECT_EQ(m_beta->GetReminder()->GetReminderState(), 2);
  EXPECT_EQ(after.find("deleted"), std::string::npos) << after;
  EXPECT_NE(after.find("context Home"), std::string::npos) << after;
}

// The probe as a person meets it: Task Properties open on Alpha, its
// Importance moved from 100 to 150 (not saved), the service's snooze, then
// Cancel. The snooze waits; once the dialog is gone it lands, and memory
// and the file hold importance 100 and the new reminder time.
using NotifyInPlaceEditProbeTest = InPlaceEditFixture;

TEST_F(NotifyInPlaceEditProbeTest, ASnoozeBesideTaskPropertiesDoesNotStoreTheCancelledImportance) {
  const std::vector<Step> snooze = {Requests()[2]};
  m_upRequests = snooze;
  CAppContext& context = GetAppContext();
  EXPECT_EQ(RunUp<CDlgItemProps>([](CDlgItemProps& d) { d.GetItem()->SetImportance(150); }, Record(m_alpha),
                                 context.GetProvider(), Tree(), context.GetPlaces(), &m_main),
            IDCANCEL);
  EXPECT_EQ(m_replies, (std::vector<std::string>{kRefused})) << "the snooze waits for the dialog";
  EXPECT_EQ(m_alpha->GetImportance(), 100);
  EXPECT_EQ(Memory(), File());
  EXPECT_EQ(RunClient(snooze), (std::vector<std::string>{"1"}));
  EXPECT_EQ(m_alpha->GetImportance(), 100);
  EXPECT_EQ(m_alpha->GetReminder()->GetReminderDateTime(), 47000.25);
  EXPECT_EQ(FileReminder(u"Alpha"), "1@" + std::to_string(47000.25));
  EXPECT_EQ(Memory(), File());
  EXPECT_EQ(File().find("imp150"), std::string::npos) << File();
}

}  // namespace in_place_edit
