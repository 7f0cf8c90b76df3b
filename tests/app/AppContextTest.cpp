// The application context: the provider and what is made for it, the
// release of the loaded data, the provider kinds and the open-file test, the
// "<Inbox>" task on a real file, the data-being-loaded flag with a load
// thread that ended, and the context as the model's host.
#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "platform/system/Event.h"
#include "platform/system/Thread.h"
#include "storage/DatabaseConfig.h"
#include "tests/app/ScenarioFile.h"


#include <string>

namespace {

using vorbel::test::CTestUi;
using vorbel::test::ScenarioTest;

// A store that answers another engine's name.
class CNamedStore : public CSQLiteDataProvider {
 public:
  // Keeps the pointer and not a copy, so the name must outlive the store; the test passes string
  // literals.
  explicit CNamedStore(LPCTSTR name) : m_name(name) {}
  LPCTSTR GetProviderName() override { return m_name; }

 private:
  LPCTSTR m_name;
};

TEST(AppContextTest, InstallsItselfAsTheModelsHostWhileItLives) {
  CAppContext& process = GetAppContext();
  EXPECT_EQ(GetModelHost(), &process);  // the process's context answers while no other is installed
  {
    // The constructor installs the context as host and the end of this block takes it out again,
    // so the check after the block covers the destructor.
    CAppContext context;
    EXPECT_EQ(GetModelHost(), &context);
  }
  EXPECT_EQ(GetModelHost(), &process);
}

TEST(AppContextTest, TheProcessContextIsOneObjectThatReleaseEmpties) {
  CAppContext& context = GetAppContext();
  EXPECT_EQ(&GetAppContext(), &context);
  context.SetDataProvider(std::make_unique<CSQLiteDataProvider>());
  context.SetTodoTree(std::make_unique<CTodoTree>());
  EXPECT_NE(context.GetSettings().GetMainLog(), nullptr);

  // The release empties the process's context but leaves the object itself in place, so the
  // reference stays usable for the checks. It also keeps this test's provider and tree from
  // reaching later tests, which share the same object.
  ReleaseAppContext();
  EXPECT_EQ(context.GetProvider(), nullptr);
  EXPECT_EQ(context.GetDatabaseConfig(), nullptr);
  EXPECT_EQ(context.GetUndoManager(), nullptr);
  EXPECT_EQ(context.GetTodoTree(), nullptr);
  EXPECT_EQ(context.GetSettings().GetMainLog(), nullptr);
  ReleaseAppContext();  // a second release finds nothing left to free
}

TEST(AppContextTest, ANullProviderLeavesNoPerFileSettingsAndNoUndoHistory) {
  CAppContext context;
  context.GetSettings().m_nShowRecurSignEnabled = 1;
  auto* store = new CSQLiteDataProvider();
  context.SetDataProvider(std::unique_ptr<CDataProvider>(store));
  ASSERT_NE(context.GetDatabaseConfig(), nullptr);
  EXPECT_TRUE(context.GetDatabaseConfig()->IsShowRecurSignEnabled());
  EXPECT_EQ(context.GetCurrentProvider(), store);

  context.SetDataProvider(nullptr);
  EXPECT_EQ(context.GetDatabaseConfig(), nullptr);
  EXPECT_EQ(context.GetUndoManager(), nullptr);
  EXPECT_EQ(context.GetProvider(), nullptr);
}

// A store that counts its deletions.
class CCountedStore : public CSQLiteDataProvider {
 public:
  explicit CCountedStore(int* deleted) : m_deleted(deleted) {}
  ~CCountedStore() override { ++*m_deleted; }

 private:
  int* m_deleted;
};

// What the context is given it deletes when something replaces it or the
// data are released; what it is lent it only forgets; what it gives back is
// the caller's.
TEST(AppContextTest, TheContextDeletesWhatItOwnsAndOnlyForgetsWhatItIsLent) {
  CAppContext context;
  // The counter is declared after the context and so ends before it. Stores owned by the context
  // must therefore be gone by then, which ReleaseData(TRUE) sees to.
  int deleted = 0;
  context.SetDataProvider(std::make_unique<CCountedStore>(&deleted));
  context.SetDataProvider(std::make_unique<CCountedStore>(&deleted));
  EXPECT_EQ(deleted, 1);
  CCountedStore lent(&deleted);
  context.LendDataProvider(&lent);
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(context.GetProvider(), &lent);
  ASSERT_NE(context.GetDatabaseConfig(), nullptr);
  context.SetDataProvider(std::make_unique<CCountedStore>(&deleted));
  EXPECT_EQ(deleted, 2);  // the lent one is forgotten
  context.ReinstallDataProvider();  // a reload: the same store, new per-file settings
  EXPECT_EQ(deleted, 2);
  ASSERT_NE(context.GetDatabaseConfig(), nullptr);
  context.ReleaseData(TRUE);
  // The third owned store is the one deleted now. The lent one adds its own deletion to the count
  // only when it leaves the scope, after the last check.
  EXPECT_EQ(deleted, 3);

  CTodoTree kept;
  context.LendTodoTree(&kept);
  context.SetTodoTree(std::make_unique<CTodoTree>());
  EXPECT_NE(context.GetTodoTree(), &kept);
  std::unique_ptr<CTodoTree> taken = context.TakeTodoTree();
  EXPECT_NE(taken, nullptr);
  EXPECT_EQ(context.GetTodoTree(), nullptr);
  context.LendTodoTree(&kept);
  // Taking clears the context's pointer in both cases, but only an owned tree is handed over. With
  // null for the lent tree, the caller cannot delete an object that lives on the stack.
  EXPECT_EQ(context.TakeTodoTree(), nullptr);  // a lent one is not the context's to give
  EXPECT_EQ(context.GetTodoTree(), nullptr);
}

TEST(AppContextTest, ProviderTypeFollowsTheStoreKind) {
  struct Case {
    LPCTSTR name;
    int type;
  };
  const Case cases[] = {{u"cdb31", 1}, {u"cdb30", 1}, {u"sqlite3", 2}, {u"mssql", 3}, {u"other", 0}};
  CAppContext context;
  EXPECT_EQ(context.GetProviderType(), PROVIDER_TYPE_NONE);
  for (const Case& c : cases) {
    context.SetDataProvider(std::make_unique<CNamedStore>(c.name));
    EXPECT_EQ(context.GetProviderType(), c.type) << platform::Utf16ToUtf8(c.name);
    context.ReleaseData(TRUE);
  }
}

TEST(AppContextTest, SharedFindTextKeepsAtMost256Characters) {
  CAppContext context;
  EXPECT_EQ(context.GetFindFlags(), 0x15001u);
  std::u16string text(300, u'x');
  context.SetFindText(text.c_str());
  EXPECT_EQ(std::u16string(context.GetFindText()), std::u16string(256, u'x'));
  context.SetFindText(nullptr);
  EXPECT_EQ(std::u16string(context.GetFindText()), u"");
}

// The flag set by a thread that then ended without clearing it.
DWORD SetLoadingAndEnd(LPVOID parameter) {
  static_cast<CAppContext*>(parameter)->SetDataBeingLoaded(TRUE);
  return 0;
}

TEST(AppContextTest, LoadFlagLeftByAnEndedThreadAnswersTrueOnceThenClears) {
  CAppContext context;
  EXPECT_FALSE(context.IsDataBeingLoaded());
  HANDLE thread = CreateThread(nullptr, 0, SetLoadingAndEnd, &context, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // The thread must have ended before the flag is asked for, since this test is about a flag left
  // behind. The wait also keeps the context alive while the thread uses it.
  ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  CloseHandle(thread);

  // The question itself changes the state: with the thread ended, it answers TRUE one last time
  // and clears the flag. An extra call before these two lines would use up that answer.
  EXPECT_TRUE(context.IsDataBeingLoaded());
  EXPECT_FALSE(context.IsDataBeingLoaded());
}

// Stays alive until the event is set, for at most ten seconds, so that a failed test cannot leave
// the thread waiting for ever.
DWORD WaitForEvent(LPVOID parameter) {
  WaitForSingleObject(static_cast<HANDLE>(parameter), 10000);
  return 0;
}

TEST(AppContextTest, LoadFlagHoldsWhileTheRecordedLoadThreadRuns) {
  CAppContext context;
  HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE worker = CreateThread(nullptr, 0, WaitForEvent, release, 0, nullptr);
  ASSERT_NE(worker, nullptr);

  context.SetDataBeingLoaded(TRUE);
  // Names the worker as the loading thread, although the flag was set from the test's own thread.
  context.SetDataLoadThread(worker);
  CloseHandle(worker);  // the context keeps a handle of its own
  EXPECT_TRUE(context.IsDataBeingLoaded());
  // Asked twice because a flag left by an ended thread would also answer TRUE the first time.
  EXPECT_TRUE(context.IsDataBeingLoaded());

  context.SetDataBeingLoaded(FALSE);
  EXPECT_FALSE(context.IsDataBeingLoaded());
  SetEvent(release);
  CloseHandle(release);
}

class AppContextFileTest : public ScenarioTest {};

TEST_F(AppContextFileTest, OpenFileIsComparedWithoutRegardToCase) {
  std::u16string upper = Path();
  for (char16_t& c : upper) c = static_cast<char16_t>(c >= u'a' && c <= u'z' ? c - 32 : c);
  EXPECT_TRUE(Context().IsCurrentFile(Path()));
  EXPECT_TRUE(Context().IsCurrentFile(upper.c_str()));
  EXPECT_FALSE(Context().IsCurrentFile(u""));
  EXPECT_FALSE(Context().IsCurrentFile(nullptr));
  EXPECT_FALSE(Context().IsCurrentFile(u"\\tmp\\Other.vbd"));
  Context().ReleaseData(TRUE);
  EXPECT_FALSE(Context().IsCurrentFile(Path()));
}

TEST_F(AppContextFileTest, InboxIsCreatedOnceAtTheTopLevel) {
  EXPECT_EQ(Context().FindInboxItem(nullptr), nullptr);
  EXPECT_EQ(Context().GetInboxItem(nullptr), nullptr);
  // Finding must not create: the file is still without an inbox after this call, and the flag
  // checked next is still clear. That makes the later flag the work of the creation.
  EXPECT_EQ(Context().FindInboxItem(&Store()), nullptr);
  EXPECT_FALSE(Context().IsOutlineViewFlagSet(OUTLINE_FLAG_RECENTLY_MODIFIED));

  // The item returned is a separate object that the caller owns, hence the unique_ptr here and for
  // the two below.
  std::unique_ptr<CTodoItem> created(Context().GetInboxItem(&Store()));
  ASSERT_NE(created, nullptr);
  EXPECT_GT(created->GetID(), 0);
  EXPECT_FALSE(created->IsUIDEmpty());
  EXPECT_GT(created->GetVer(), 0);
  EXPECT_TRUE(Context().IsOutlineViewFlagSet(OUTLINE_FLAG_RECENTLY_MODIFIED));

  std::unique_ptr<CTodoItem> again(Context().GetInboxItem(&Store()));
  std::unique_ptr<CTodoItem> found(Context().FindInboxItem(&Store()));
  ASSERT_NE(again, nullptr);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(again->GetID(), created->GetID());
  EXPECT_EQ(found->GetID(), created->GetID());
  CTodoTree tree;
  ASSERT_EQ(Store().GetTodoItemList(&tree), S_OK);
  // The list is read back from the store: one item after two GetInboxItem calls shows that the
  // second call found the item of the first.
  ASSERT_EQ(tree.GetCount(), 1);
  EXPECT_EQ(std::u16string(tree.GetAt(0)->GetCaption()), u"<Inbox>");
}

TEST_F(AppContextFileTest, InboxUnderAnotherTaskDoesNotCount) {
  CTodoItem* parent = AddTask(u"Projects");
  // The same caption, but below another task, so it must neither be found nor stop a new one from
  // being made at the top level.
  AddTask(u"<Inbox>", parent);
  EXPECT_EQ(Context().FindInboxItem(&Store()), nullptr);
  std::unique_ptr<CTodoItem> inbox(Context().GetInboxItem(&Store()));
  ASSERT_NE(inbox, nullptr);
  EXPECT_LE(inbox->GetParentItemID(), 0);
}

TEST_F(AppContextFileTest, FailedInboxSaveGivesNothing) {
  Store().FailSave(0);
  EXPECT_EQ(Context().GetInboxItem(&Store()), nullptr);
  EXPECT_EQ(FileSnapshot(), "");
}

TEST_F(AppContextFileTest, ReleasingDataResetsThePageStateAndKeepsOrDropsTheProvider) {
  // Each value set here differs from the one the release must leave, or the checks would pass
  // without a reset. SetTodoContextsChanged takes FALSE for that reason: its reset value is TRUE.
  CTodoItem* task = AddTask(u"Task");
  Context().SetZoomItem(task);
  Context().SetClipboardItem(task, TRUE);
  Context().SetImportExportItem(task);
  Context().SetRememberedOutlineItemID(task->GetID());
  Context().SetRememberedContextSelection(3, 4);
  Context().SetDueDateTapped(TRUE);
  Context().SetTodoContextsChanged(FALSE);
  Context().SetPlacesPageContextsChanged(TRUE);
  Context().SetOutlineViewFlag(OUTLINE_FLAG_DATE_VIEWS, TRUE);
  Context().SetRestoreRememberedSelection(TRUE);

  Context().ReleaseData(FALSE);
  EXPECT_EQ(Context().GetTodoTree(), nullptr);
  EXPECT_EQ(Context().GetPlaces(), nullptr);
  EXPECT_EQ(Context().GetViewIndexItems(), nullptr);
  // These pointers were set to an item of the data being released, so each has to be cleared along
  // with the tree.
  EXPECT_EQ(Context().GetZoomItem(), nullptr);
  EXPECT_EQ(Context().GetClipboardItem(), nullptr);
  EXPECT_FALSE(Context().IsClipboardCut());
  EXPECT_EQ(Context().GetImportExportItem(), nullptr);
  EXPECT_EQ(Context().GetRememberedOutlineItemID(), -1);
  EXPECT_EQ(Context().GetRememberedContextSelection(0), -1);
  EXPECT_EQ(Context().GetRememberedContextSelection(1), -1);
  EXPECT_FALSE(Context().GetDueDateTapped());
  EXPECT_TRUE(Context().GetTodoContextsChanged());
  EXPECT_FALSE(Context().GetPlacesPageContextsChanged());
  EXPECT_FALSE(Context().IsOutlineViewFlagSet(OUTLINE_FLAG_DATE_VIEWS));
  EXPECT_FALSE(Context().GetRestoreRememberedSelection());
  EXPECT_EQ(Context().GetProvider(), &Store());
  EXPECT_NE(Context().GetDatabaseConfig(), nullptr);

  Context().ReleaseData(TRUE);
  EXPECT_EQ(Context().GetProvider(), nullptr);
  EXPECT_EQ(Context().GetDatabaseConfig(), nullptr);
  m_store = nullptr;
}

TEST_F(AppContextFileTest, ModelMessagesGoToTheMainFrameAndItsWindows) {
  CTodoItem* task = AddTask(u"Task");
  CTodoItem* copy = AddTask(u"Copy");
  Context().TaskCompleted(task, copy, TRUE);
  Context().TaskCompleted(task, nullptr, FALSE);
  Context().DisplayDueReminders();
  ASSERT_EQ(m_ui.completions.size(), 2u);
  // Each completion is noted as task ID, copy ID and the flag. Without a copy the second number is
  // 0, so the two calls give {task, copy, 1} and {task, 0, 0}.
  EXPECT_EQ(m_ui.completions[0], (std::vector<LONG>{task->GetID(), copy->GetID(), 1}));
  EXPECT_EQ(m_ui.completions[1], (std::vector<LONG>{task->GetID(), 0, 0}));
  ASSERT_EQ(m_ui.messages.size(), 3u);
  // Three messages come from the two completions and the reminder call. A sent message is handled
  // before the call returns, while a posted one waits in the queue.
  EXPECT_FALSE(m_ui.messages[0].posted);
  EXPECT_EQ(m_ui.messages[2].message, WM_DISPLAY_REMINDERS);
  EXPECT_TRUE(m_ui.messages[2].posted);
}

}  // namespace
