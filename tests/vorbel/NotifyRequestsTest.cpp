// Every request of the notify window, sent from another real process to a
// test process that has a SQLite data file loaded: the replies, the answer
// files, the file afterwards and what the windows of the program were told.
#include "tests/storage/SqliteTestFile.h"
#include "tests/vorbel/client/NotifyTestSupport.h"

#include <algorithm>
#include <cwctype>

using namespace notify_test;

namespace {

std::u16string Upper(std::u16string text) {
  for (auto& c : text)
    if (c >= u'a' && c <= u'z') c = (char16_t)(c - u'a' + u'A');
  return text;
}

std::u16string Num(long long value) {
  std::string s = std::to_string(value);
  return std::u16string(s.begin(), s.end());
}

class NotifyRequestsTest : public NotifyTest {};

}  // namespace

TEST_F(NotifyRequestsTest, EveryRequestFromAnotherProcessGetsItsReplyAndItsAnswerFile) {
  CTodoItem* call = AddTask(u"Call Bob");
  CTodoItem* plan = AddTask(u"Plan, trip");
  CTodoItem* hotel = AddTask(u"Book hotel", plan);
  LONG home = AddContext(u"Home");
  LONG hidden = AddContext(u"Someday \"later\"", TRUE);
  Link(plan, home);
  CReminderItem* reminder = AddReminder(call, 46000.5);
  const LONG reminderId = reminder->GetID();
  const LONGLONG current = m_store->GetCurrentVersion();
  const std::u16string other = u"\\tmp\\Other.vbd";
  const std::u16string places = AnswerPath("places.txt"), allPlaces = AnswerPath("all-places.txt"),
                       roots = AnswerPath("roots.txt"), reminders = AnswerPath("reminders.txt"),
                       noReminders = AnswerPath("no-reminders.txt"), todo = AnswerPath("todo.txt"),
                       missing = AnswerPath("missing.txt");

  CReminderItem snooze;
  snooze.SetTodoItemID(hotel->GetID());
  snooze.SetReminderDateTime(46010.25);
  snooze.SetNextAlertDateTime(46010.25);
  snooze.SetReminderState(1);
  CTodoItem added;
  added.SetCaption(u"From quick entry");
  added.SetItemIndex(0);  // the program chooses the place among the siblings
  Bytes hotelRecord(hotel->GetByteSize());

  std::vector<Step> steps = {
      Request(MSG_FILE_IN_USE, FileBlock(m_path)),
      Request(MSG_FILE_IN_USE, FileBlock(Upper(m_path))),
      Request(MSG_FILE_IN_USE, FileBlock(other)),
      Request(MSG_FILE_HAS_MODS, StampBlock(m_path, current - 1)),
      Request(MSG_FILE_HAS_MODS, StampBlock(m_path, current)),
      Request(MSG_GET_TIMESTAMP, StampBlock(m_path, 0)),
      Request(MSG_GET_TIMESTAMP_HI, StampBlock(m_path, 0)),
      Request(MSG_GET_TIMESTAMP, StampBlock(other, 0)),
      Request(MSG_SET_TIMESTAMP, StampBlock(m_path, current)),
      Request(LP_GETPLACES_MESSAGE_DATA, PlacesBlock(m_path, places, 0)),
      Request(LP_GETPLACES_MESSAGE_DATA, PlacesBlock(m_path, allPlaces, 1)),
      Request(LP_GETROOTITEMS_MESSAGE_DATA, RootItemsBlock(m_path, roots)),
      Request(MSG_GET_OPENFILETYPE, FileBlock(other)),
      Request(LP_REM_GETLIST_MESSAGE_DATA, ReminderListBlock(m_path, reminders, 0)),
      Request(LP_REM_GETLIST_MESSAGE_DATA, ReminderListBlock(m_path, noReminders, current)),
      Request(REM_GET_TODO_ITEM, TodoBlock(m_path, hotel->GetID(), todo)),
      Request(REM_GET_TODO_ITEM, TodoBlock(m_path, 9999, missing)),
      Request(REM_DISMISS_REMINDER, DismissBlock(m_path, reminderId, call->GetID())),
      Request(REM_UPDATE_REMINDER, UpdateBlock(m_path, &snooze)),
      Request(MSG_ADD_TASK, AddTaskBlock(plan->GetID(), 1, added, nullptr, nullptr)),
      Request(MSG_OPEN_FILE, TextBlock(u"\"" + other + u"\" /gototaskid=16 -Other=1")),
      Request(MSG_OPEN_FILE, TextBlock(u"\"" + m_path + u"\" /gototaskid=" + Num(hotel->GetID()))),
      Request(MSG_SYNC_START, FileBlock(other, SYNC_GET)),
      Request(MSG_SYNC_END, FileBlock(other, SYNC_APPLY)),
      Request(999, FileBlock(m_path)),
      Sent(WM_IS_DATA_LOADED),
      Posted(WM_ACTIVESYNC_TIMER),
      Posted(WM_BRING_TO_FRONT),
      Sent(WM_SETFOCUS),
      Sent(WM_CLOSE_POPUPS),
      Sent(WM_POPUP_CLOSED, 0),
  };
  hotel->ToByteArray(hotelRecord.data());  // before the snooze changes it
  std::vector<std::string> replies = RunClient(steps);
  std::vector<std::string> expected = {
      "1", "1", "0", "1", "0", std::to_string((LONG)(current & 0xFFFFFFFF)), "0", "0", "1", "1", "1", "1", "2",
      "1", "-1", "1", "0", "1", "1", "0", "0", "0", "1", "1", "0", "0", "0", "0", "1", "0", "0"};
  EXPECT_EQ(replies, expected);

  const std::u16string crlf = u"\r\n";
  EXPECT_EQ(ReadAnswer(platform::HostPath(places)),
            u"[Places]\r\nPlaceID,Caption\r\n" + Num(home) + u",Home\r\n");
  EXPECT_EQ(ReadAnswer(platform::HostPath(allPlaces)), u"[Places]\r\nPlaceID,Caption\r\n" + Num(home) +
                                                           u",Home\r\n" + Num(hidden) +
                                                           u",\"Someday \"\"later\"\"\"\r\n");
  EXPECT_EQ(ReadAnswer(platform::HostPath(roots)), u"[TodoItems]\r\nTodoItemID,Caption\r\n" + Num(call->GetID()) +
                                                       u",Call Bob\r\n" + Num(plan->GetID()) +
                                                       u",\"Plan, trip\"\r\n");
  EXPECT_EQ(ReadAnswer(platform::HostPath(reminders)),
            u"[System]\r\nCurTimeStamp\r\n" + Num(current) +
                u"\r\n[ReminderInfos]\r\nReminderID,TodoItemID,ReminderDateTime,NextAlert\r\n" + Num(reminderId) +
                u"," + Num(call->GetID()) + u",46000.500000000,46000.500000000\r\n");
  EXPECT_EQ(ReadAnswer(platform::HostPath(noReminders)), u"<missing>");
  std::u16string hex;
  for (BYTE b : hotelRecord) {
    const char16_t* digits = u"0123456789ABCDEF";
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  EXPECT_EQ(ReadAnswer(platform::HostPath(todo)), u"[Todo]\r\nTodoItem\r\n" + hex + crlf);
  EXPECT_EQ(ReadAnswer(platform::HostPath(missing)), u"<missing>");

  // Dismissed, snoozed and added, in memory and in the file.
  EXPECT_EQ(call->GetReminder() == nullptr || call->GetReminder()->GetReminderState() == 2, true);
  ASSERT_NE(hotel->GetReminder(), nullptr);
  EXPECT_EQ(hotel->GetReminder()->GetReminderDateTime(), 46010.25);
  ASSERT_EQ(plan->GetChildCount(), 2);
  EXPECT_EQ(plan->GetChild(1)->GetCaption(), u"From quick entry");
  std::string homeText = std::to_string(home);
  EXPECT_EQ(FileTasks(), "Call Bob" + std::string(call->GetReminder() ? " rem2" : "") + "\nPlan, trip @" +
                             homeText + "\n  Book hotel rem1\n  From quick entry @" + homeText + "\n");
  EXPECT_EQ(m_ui.Count(WM_REMINDER_DISMISSED), 1);
  EXPECT_EQ(m_ui.Count(WM_REMINDER_UPDATED), 1);
  ASSERT_EQ(m_ui.Count(WM_TASK_ADDED), 1);
  EXPECT_EQ(m_ui.messages.back().caption, u"From quick entry");

  // The command lines of the open-file requests are queued and carried out
  // from the loop: the main window is asked to open the other file; the
  // switches of a file that did not open (the stand-in opens nothing) are not
  // applied to the one open, those of the open file are.
  EXPECT_TRUE(m_lines->CarryOut());
  EXPECT_EQ(m_lines->Line(1).hrResult, HRESULT_FROM_WIN32(ERROR_OPEN_FAILED));
  EXPECT_EQ(m_lines->Line(2).state, LineState::kDone);
  auto opened = m_main.Take(WM_OPEN_FILE);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].text, other);
  auto post = m_main.Take(WM_POST_FILE_OPEN);
  ASSERT_EQ(post.size(), 1u);
  EXPECT_EQ(post[0].ids.nGotoTaskID, hotel->GetID());
  EXPECT_EQ(post[0].ids.nCompleteTaskID, 0);
  EXPECT_EQ(m_main.Take(WM_SYNC_IN_PROGRESS).size(), 0u);  // the sync was for another file
  EXPECT_EQ(m_main.Count(WM_COMMAND, ID_FILE_REFRESH), 0);
  EXPECT_TRUE(m_store->IsOpen());  // reopened by the timer
}

// The counters cannot be read when the device sync hands over its new stamp
// or asks for the file's: each request is answered with the refusal of its
// own (the sync ends rather than waits), never as taken nor from the stamp in
// memory, also for a stamp at or below that one, which may lie below the
// file's; no stamp is handed out until the counter can be read, and then
// every answer is the file's, not one below a stamp another connection
// handed out.
TEST_F(NotifyRequestsTest, ACounterThatCannotBeReadIsAnsweredAsSuchAndNoStampGoesBack) {
  AddTask(u"Call Bob");
  const LONGLONG current = m_store->GetCurrentVersion();
  const LONGLONG elsewhere = 1000;  // what another connection stores: the file's stamp is 999
  {
    vorbel::test::RawDb db(platform::HostPath(m_path));
    db.Exec("update VorbelSys set PropValue = '" + std::to_string(elsewhere) + "' where PropName = 'NEXTVER'");
  }
  const struct {
    const char* what;
    ULONG_PTR code;
    LONGLONG stamp;
    std::string readable;  // the answer once the counter reads
  } requests[] = {
      {"the new stamp", MSG_SET_TIMESTAMP, elsewhere - 1, "1"},
      {"the new stamp, the one in memory", MSG_SET_TIMESTAMP, current, "1"},
      {"newer than above memory", MSG_FILE_HAS_MODS, current + 5, "1"},
      {"newer than memory's", MSG_FILE_HAS_MODS, current, "1"},
      {"newer than below memory", MSG_FILE_HAS_MODS, current - 1, "1"},
      {"newer than the file's", MSG_FILE_HAS_MODS, elsewhere - 1, "0"},
      {"the low half, above memory", MSG_GET_TIMESTAMP, current + 5, std::to_string(elsewhere - 1)},
      {"the low half", MSG_GET_TIMESTAMP, 0, std::to_string(elsewhere - 1)},
      {"the high half, above memory", MSG_GET_TIMESTAMP_HI, current + 5, "0"},
      {"the high half", MSG_GET_TIMESTAMP_HI, 0, "0"},
  };
  m_store->failing.insert("counter");
  ASSERT_TRUE(FAILED(m_store->InitCounters()));
  ASSERT_EQ(m_store->GetCurrentVersion(), current) << "memory keeps the stamp it had";
  std::vector<Step> steps;
  std::vector<std::string> whats, readable;
  for (const auto& r : requests) {
    steps.push_back(Request(r.code, StampBlock(m_path, r.stamp)));
    whats.push_back(r.what);
    readable.push_back(r.readable);
  }
  // The answers, each beside what was asked.
  const auto answered = [&whats](const std::vector<std::string>& replies) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < whats.size(); ++i) {
      lines.push_back(whats[i] + ": " + (i < replies.size() ? replies[i] : "-"));
    }
    return lines;
  };
  const std::string unread = std::to_string((LONG)NOTIFY_E_COUNTER_UNREAD);
  EXPECT_EQ(answered(RunClient(steps)), answered(std::vector<std::string>(steps.size(), unread)));
  LONGLONG stamp = -1;
  EXPECT_TRUE(FAILED(m_store->GetNextVersion(&stamp))) << "a stamp from a counter not read: " << stamp;
  EXPECT_EQ(m_store->GetCurrentVersion(), current);

  m_store->failing.erase("counter");
  EXPECT_EQ(answered(RunClient(steps)), answered(readable));
  ASSERT_EQ(m_store->GetNextVersion(&stamp), S_OK);
  EXPECT_EQ(stamp, elsewhere);
}

// The reminder service's list: after a failed counter read, "no
// modifications" is not told from the stamp in memory, which the file has
// passed; nothing is written, and the service asks again. Once the counter
// reads, the list is written.
TEST_F(NotifyRequestsTest, TheReminderListIsNotToldUnchangedFromACounterThatCannotBeRead) {
  CTodoItem* call = AddTask(u"Call Bob");
  AddReminder(call, 46000.5);
  const LONGLONG current = m_store->GetCurrentVersion();
  {
    vorbel::test::RawDb db(platform::HostPath(m_path));
    db.Exec("update VorbelSys set PropValue = '" + std::to_string(current + 100) + "' where PropName = 'NEXTVER'");
  }
  m_store->failing.insert("counter");
  ASSERT_TRUE(FAILED(m_store->InitCounters()));
  const std::u16string answer = AnswerPath("reminders.txt");
  const std::vector<Step> steps = {Request(LP_REM_GETLIST_MESSAGE_DATA, ReminderListBlock(m_path, answer, current))};
  EXPECT_EQ(RunClient(steps), std::vector<std::string>{"0"}) << "told unchanged from memory, or written";
  EXPECT_EQ(ReadAnswer(platform::HostPath(answer)), u"<missing>");
  m_store->failing.erase("counter");
  EXPECT_EQ(RunClient(steps), std::vector<std::string>{"1"});
  EXPECT_NE(ReadAnswer(platform::HostPath(answer)), u"<missing>");
}
