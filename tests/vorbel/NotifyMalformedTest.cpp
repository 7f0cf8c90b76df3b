// Hostile or broken requests from another process: every block shorter than
// its layout, a file field without its zero, records that run past the end.
// Each gets the error reply and changes nothing: not the file, not the
// lists in memory, no answer file, no message to the program's windows.
#include "platform/system/Home.h"
#include "tests/vorbel/client/NotifyTestSupport.h"

using namespace notify_test;

namespace {

class NotifyMalformedTest : public NotifyTest {};

Bytes Shorter(Bytes b, size_t by = 1) {
  b.resize(b.size() - by);
  return b;
}

// Fills a 260-unit file field so that it has no terminating zero.
Bytes Unterminated(Bytes b, size_t at) {
  for (size_t i = 0; i < 260; ++i) {
    b[at + 2 * i] = 'a';
    b[at + 2 * i + 1] = 0;
  }
  return b;
}

}  // namespace

TEST_F(NotifyMalformedTest, ShortOrBrokenBlocksGetTheErrorReplyAndChangeNothing) {
  CTodoItem* task = AddTask(u"Keep me");
  CReminderItem* reminder = AddReminder(task, 46000.5);
  const LONG reminderId = reminder->GetID();
  const std::u16string answer = AnswerPath("answer.txt");
  CTodoItem added;
  added.SetCaption(u"Never stored");
  Bytes addTask = AddTaskBlock(task->GetID(), 0, added, nullptr, nullptr);
  CReminderItem snooze;
  snooze.SetTodoItemID(task->GetID());
  snooze.SetReminderDateTime(47000.0);
  Bytes update = UpdateBlock(m_path, &snooze);
  Bytes updateTooLong = update;
  PutU32(updateTooLong, 524, (DWORD)(update.size() - 528 + 1));  // claims one byte more than it carries
  Bytes updateHuge = update;
  PutU32(updateHuge, 524, 0xFFFFFFF0u);
  Bytes openNoZero = TextBlock(u"\\tmp\\Other.vbd");
  openNoZero.resize(openNoZero.size() - 2);
  // A start's block names its queued line after the text: of another
  // version, or naming no line, it is refused as a whole.
  const Bytes queuedOpen = OpenFileBlock(u"/compltaskid=1", 7);
  Bytes otherVersionOpen = queuedOpen;
  PutU32(otherVersionOpen, static_cast<DWORD>(queuedOpen.size() - OPEN_FILE_TRAILER_SIZE), 2);
  const Bytes noLineOpen = OpenFileBlock(u"/compltaskid=1", 0);
  Bytes longerOpen = queuedOpen;
  longerOpen.push_back(0);
  Bytes addHeaderOnly(8);

  struct Case {
    ULONG_PTR code;
    Bytes block;
    const char* expected;
  };
  const char* invalidArg = "-2147024809";  // E_INVALIDARG
  std::vector<Case> cases = {
      {MSG_SYNC_START, Shorter(FileBlock(m_path, SYNC_GET)), "0"},
      {MSG_SYNC_START, Unterminated(FileBlock(m_path, SYNC_GET), 8), "0"},
      {MSG_SYNC_END, Shorter(FileBlock(m_path, SYNC_GET_FORCE_RELOAD)), "0"},
      {MSG_FILE_IN_USE, Shorter(FileBlock(m_path)), "0"},
      {MSG_FILE_IN_USE, {}, "0"},  // no block at all
      {MSG_FILE_HAS_MODS, Shorter(StampBlock(m_path, 0)), "0"},
      {MSG_GET_TIMESTAMP, Shorter(StampBlock(m_path, 0), 8), "0"},
      {MSG_GET_TIMESTAMP_HI, Unterminated(StampBlock(m_path, 0), 4), "0"},
      {MSG_SET_TIMESTAMP, Shorter(StampBlock(m_path, 5)), "0"},
      {LP_GETPLACES_MESSAGE_DATA, Shorter(PlacesBlock(m_path, answer, 1)), "0"},
      {LP_GETPLACES_MESSAGE_DATA, Unterminated(PlacesBlock(m_path, answer, 1), 524), "0"},
      {LP_GETROOTITEMS_MESSAGE_DATA, Shorter(RootItemsBlock(m_path, answer)), "0"},
      {MSG_GET_OPENFILETYPE, Shorter(FileBlock(m_path)), "0"},
      {REM_DISMISS_REMINDER, Shorter(DismissBlock(m_path, reminderId, task->GetID())), "0"},
      {REM_UPDATE_REMINDER, Shorter(update, update.size() - 527), "0"},
      {REM_UPDATE_REMINDER, updateTooLong, "0"},
      {REM_UPDATE_REMINDER, updateHuge, "0"},
      {REM_UPDATE_REMINDER, Shorter(update, 3), "0"},
      {LP_REM_GETLIST_MESSAGE_DATA, Shorter(ReminderListBlock(m_path, answer, 0)), "0"},
      {REM_GET_TODO_ITEM, Shorter(TodoBlock(m_path, task->GetID(), answer)), "0"},
      {REM_GET_TODO_ITEM, Unterminated(TodoBlock(m_path, task->GetID(), answer), 528), "0"},
      {MSG_ADD_TASK, addHeaderOnly, invalidArg},
      {MSG_ADD_TASK, Shorter(addTask, 4), invalidArg},  // the reminder's -1 cut short
      {MSG_ADD_TASK, Shorter(addTask, 20), invalidArg},
      {MSG_OPEN_FILE, openNoZero, invalidArg},
      {MSG_OPEN_FILE, Bytes{0x41}, invalidArg},
      {MSG_OPEN_FILE, Shorter(queuedOpen, 1), invalidArg},  // its queued line's id cut short
      {MSG_OPEN_FILE, otherVersionOpen, invalidArg},
      {MSG_OPEN_FILE, noLineOpen, invalidArg},
      {MSG_OPEN_FILE, longerOpen, invalidArg},  // a byte after its trailer
  };
  std::vector<Step> steps;
  for (Case& c : cases) steps.push_back(Request(c.code, c.block));
  const std::string before = FileTasks();
  const LONGLONG stamp = m_store->GetCurrentVersion();

  std::vector<std::string> replies = RunClient(steps);
  ASSERT_EQ(replies.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(replies[i], cases[i].expected) << "case " << i << ", code " << cases[i].code;

  EXPECT_EQ(FileTasks(), before);
  EXPECT_FALSE(m_lines->StillWait()) << "a malformed command line was queued";
  EXPECT_EQ(m_store->GetCurrentVersion(), stamp);
  EXPECT_EQ(Tree()->GetCount(), 1);
  EXPECT_EQ(task->GetChildCount(), 0);
  ASSERT_EQ(task->GetReminder(), reminder);
  EXPECT_EQ(reminder->GetReminderState(), 1);
  EXPECT_EQ(reminder->GetReminderDateTime(), 46000.5);
  EXPECT_EQ(ReadAnswer(platform::HostPath(answer)), u"<missing>");
  EXPECT_TRUE(m_ui.messages.empty());
  EXPECT_TRUE(m_main.Take(WM_OPEN_FILE).empty());
  EXPECT_TRUE(m_main.Take(WM_POST_FILE_OPEN).empty());
  EXPECT_TRUE(m_main.Take(WM_SYNC_IN_PROGRESS).empty());
  EXPECT_TRUE(m_main.Take(WM_COMMAND).empty());
  EXPECT_EQ(CNotifyWIndow::Get()->GetWaitWindow(), nullptr);
}

TEST_F(NotifyMalformedTest, TheBlockReaderNeverReadsPastItsEnd) {
  Bytes b = FileBlock(u"\\x.vbd");
  CNotifyBlock block(b.data(), (DWORD)b.size());
  CString path;
  EXPECT_TRUE(block.Path(8, &path));
  EXPECT_EQ(path, u"\\x.vbd");
  EXPECT_FALSE(block.Path(10, &path));  // the field would end past the block
  DWORD value = 0;
  EXPECT_TRUE(block.U32(524, &value));
  EXPECT_FALSE(block.U32(525, &value));
  EXPECT_FALSE(block.U32(0xFFFFFFFEu, &value));
  EXPECT_FALSE(block.Has(8, 0xFFFFFFFFu));
  CNotifyBlock empty(nullptr, 100);
  EXPECT_EQ(empty.Size(), 0u);
  EXPECT_FALSE(empty.U32(0, &value));
  CString text;
  Bytes odd = {0x41, 0, 0x42};  // "A" and half a unit, no zero
  EXPECT_FALSE(CNotifyBlock(odd.data(), 3).Text(0, &text));
}

TEST_F(NotifyMalformedTest, AProcessOfAnotherUserIsNotAnswered) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the client as another user";
  AddTask(u"Mine");
  const std::string before = FileTasks();
  // Even with the window socket and the folders above it opened to everyone,
  // and the client writing to the socket itself, the other user gets no
  // answer: the platform checks every peer's user id.
  const std::filesystem::path socket = ServerSocket();
  std::vector<std::filesystem::path> opened = {socket};
  for (auto p = platform::RunDir(); p != vorbel::test::TestRoot().parent_path(); p = p.parent_path())
    opened.push_back(p);
  std::vector<std::filesystem::perms> old;
  for (auto& p : opened) {
    old.push_back(std::filesystem::status(p).permissions());
    std::filesystem::permissions(p, std::filesystem::perms::all);
  }
  CTodoItem added;
  added.SetCaption(u"Intruder");
  ClientRun run =
      RunClientAs({Request(MSG_FILE_IN_USE, FileBlock(m_path)),
                   Request(MSG_ADD_TASK, AddTaskBlock(-1, 0, added, nullptr, nullptr)), Sent(WM_IS_DATA_LOADED)},
                  65534, socket);
  for (size_t i = 0; i < opened.size(); ++i) std::filesystem::permissions(opened[i], old[i]);
  if (!run.notRun.empty()) GTEST_SKIP() << run.notRun;
  ASSERT_EQ(run.replies.size(), 3u);
  for (const std::string& reply : run.replies) EXPECT_EQ(reply.substr(0, 2), "E ") << reply;
  EXPECT_EQ(FileTasks(), before);
  EXPECT_EQ(Tree()->GetCount(), 1);
  EXPECT_TRUE(m_ui.messages.empty());
}
