// The notify window's answers when the program is asked to end while other
// processes wait for them: a request begun is done and answered as done; one
// not begun is never done and answered as failed. A sender that keeps the
// task on a failure would otherwise store it twice when it tries again.
#include "tests/support/Wait.h"
#include "tests/vorbel/client/NotifyTestSupport.h"

#include <atomic>
#include <thread>

using namespace notify_test;
using vorbel::test::WaitUntil;

namespace {

class NotifyEndTest : public NotifyTest {
 protected:
  static std::unique_ptr<CTodoItem> NewTask(LPCTSTR caption) {
    auto item = std::make_unique<CTodoItem>();
    item->SetCaption(caption);
    item->SetItemIndex(0);
    return item;
  }
  static std::vector<Step> AddTaskScript(LONG parentId, LPCTSTR caption) {
    return {Request(MSG_ADD_TASK, AddTaskBlock(parentId, 0, *NewTask(caption), nullptr, nullptr))};
  }
};

}  // namespace

TEST_F(NotifyEndTest, ARequestBegunWhenTheEndComesIsDoneAndAnsweredAndOneWaitingBehindItIsNeither) {
  EndRequested end;
  const LONG project = AddTask(u"Project")->GetID();
  // The first save of a task is held until the end has come and gone; the
  // main thread handles nothing else meanwhile, so the second request waits.
  std::atomic<bool> holding{false}, anotherWaits{false}, release{false};
  m_store->beforeTaskSave = [&] {
    if (holding.exchange(true)) return;
    EXPECT_TRUE(WaitUntil("the save to be released", [&] {
      if ((HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0) anotherWaits = true;
      return release.load();
    }));
  };
  StartedClient begun = StartClient(AddTaskScript(project, u"Begun"), vorbel::test::kSameUser, {}, "begun");
  StartedClient waiting;
  std::thread conductor([&] {
    ASSERT_TRUE(WaitUntil("the first request's save", [&] { return holding.load(); }));
    waiting = StartClient(AddTaskScript(project, u"Waiting"), vorbel::test::kSameUser, {}, "waiting");
    EXPECT_TRUE(WaitUntil("the second request to wait", [&] { return anotherWaits.load(); }));
    end.Request();
    int status = 0;
    EXPECT_TRUE(WaitUntil("the waiting request's sender to hear", [&] { return ClientEnded(waiting, &status); }));
    release = true;
  });
  const ClientRun begunRun = AwaitClient(begun);
  conductor.join();
  const ClientRun waitingRun = AwaitClient(waiting);

  EXPECT_EQ(begunRun.replies, std::vector<std::string>{"0"}) << "the begun request was done: S_OK";
  EXPECT_EQ(waitingRun.replies, std::vector<std::string>{"E " + std::to_string(ERROR_CANCELLED)});
  EXPECT_EQ(FileTasks(), "Project\n  Begun\n");
  CTodoItem* parent = Tree()->GetAt(0);
  ASSERT_EQ(parent->GetChildCount(), 1);
  EXPECT_EQ(parent->GetChild(0)->GetCaption(), u"Begun");
}

// The window's object goes before its window (the window still serves what
// is sent while the end waits for the sync monitors): what comes then is not
// done, and a request answered with an HRESULT says so instead of reading
// as done (0, S_OK).
TEST_F(NotifyEndTest, ARequestThatMeetsTheWindowGoingIsAnsweredAsNotDone) {
  const HWND window = CNotifyWIndow::Get()->GetWindowHandle();
  CNotifyWIndow::DestroyNotifyWindow();
  const std::u16string line = u"\"" + m_path + u"\" /gototaskid=1";
  struct Case {
    ULONG_PTR code;
    Bytes block;
    LRESULT answer;
  } cases[] = {
      {MSG_ADD_TASK, AddTaskBlock(-1, 0, *NewTask(u"Late"), nullptr, nullptr),
       (LRESULT)(LONG)HRESULT_FROM_WIN32(ERROR_CANCELLED)},
      {MSG_OPEN_FILE, TextBlock(line), (LRESULT)(LONG)HRESULT_FROM_WIN32(ERROR_CANCELLED)},
      {REM_DISMISS_REMINDER, DismissBlock(m_path, 1, 1), 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.code);
    COPYDATASTRUCT cds{c.code, (DWORD)c.block.size(), c.block.data()};
    EXPECT_EQ(CNotifyWIndow::DlgProc(window, WM_COPYDATA, 0, (LPARAM)&cds), c.answer);
  }
  EXPECT_EQ(FileTasks(), "");
}
