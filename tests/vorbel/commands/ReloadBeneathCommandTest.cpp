// A reload asked for beneath a command that waits for the person (here in
// a message box, the loop in which a posted reload is dispatched) would
// free the tasks that command holds: it runs once, after the command has
// returned, whichever loop takes the post that asks for it again, and the
// job that handed its scope to it holds that scope until then, so other
// programs' requests stay refused meanwhile.
#include "app/JobScope.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "platform/base/ProcessHook.h"
#include "platform/gui/Message.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/gui/WinApp.h"
#include "tests/support/Wait.h"
#include "tests/vorbel/commands/ViewFrameSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace vorbel::test;

namespace {

constexpr DWORD kQuotaError = 1816;  // a full queue

// A window whose message runs a function: a command's handler.
class CHandlerWindow : public CWnd {
 public:
  static constexpr UINT kRun = WM_APP + 0x42;
  std::function<void()> run;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kRun) return CWnd::WindowProc(message, wParam, lParam);
    if (run) run();
    return 0;
  }
};

class ReloadBeneathCommandTest : public ViewFrameTest {
 protected:
  void SetUp() override {
    ViewFrameTest::SetUp();
    m_work = DocPath("Work.vbd");
    MakeDataFile(m_work, 3);
    OpenFile(m_work);
    MakeFrame();
    m_app.m_pMainWnd = m_frame;
    ASSERT_TRUE(m_steps.CreateEx(0, AfxRegisterWndClass(0), u"Steps", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
    ASSERT_TRUE(m_handler.CreateEx(0, AfxRegisterWndClass(0), u"Handler", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
  }
  void TearDown() override {
    CJobScope::EndHandedScopes();  // whatever a failed case left owed
    Context().SetUi(&m_ui);
    m_handler.DestroyWindow();
    m_steps.DestroyWindow();
    m_app.m_pMainWnd = nullptr;
    DestroyFrame();
    ViewFrameTest::TearDown();
  }

  // The reload the frame was asked for; false when none was.
  bool TakeAskedReload() {
    MSG msg;
    bool asked = false;
    while (PeekMessage(&msg, m_frame->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE))
      asked = asked || LOWORD(msg.wParam) == ID_FILE_REFRESH;
    return asked;
  }

  // Whether a reload waits in the frame's queue; it stays there.
  bool ReloadQueued() {
    MSG msg;
    return PeekMessage(&msg, m_frame->m_hWnd, WM_COMMAND, WM_COMMAND, PM_NOREMOVE) &&
           LOWORD(msg.wParam) == ID_FILE_REFRESH;
  }
  // The program's own routes: the frame's commands reach the document
  // through its view (the refresh command a loop takes is the document's),
  // and the frame's pages hear of a reload.
  void RouteAsTheProgram() {
    m_doc.AddView(m_view);
    Context().SetUi(nullptr);
  }
  // Whether the program's tasks are the file's.
  bool TasksAreTheFiles() {
    std::vector<std::u16string> held;
    CTodoTree* tree = Context().GetTodoTree();
    for (int i = 0; tree != nullptr && i < tree->GetCount(); ++i) held.emplace_back(tree->GetAt(i)->GetCaptionView());
    std::vector<std::u16string> stored = FileTaskCaptions(m_work);
    std::sort(held.begin(), held.end());
    std::sort(stored.begin(), stored.end());
    return held == stored;
  }

  // Runs this thread's timers that are due, and nothing else of the queue.
  static void RunDueTimers() {
    MSG msg;
    while (PeekMessage(&msg, reinterpret_cast<HWND>(-1), WM_TIMER, WM_TIMER, PM_REMOVE)) DispatchMessage(&msg);
  }
  // A command that waits in a box: opened in a handler of a message (a
  // command's), or outside any handler, as at the program's start.
  void WaitInBox(bool inHandler, LPCTSTR text, UINT type) {
    auto box = [this, text, type] {
      MessageBox(m_frame != nullptr ? m_frame->m_hWnd : nullptr, text, u"Quendrix", type);
    };
    if (!inHandler) {
      box();
      return;
    }
    m_handler.run = box;
    m_handler.SendMessage(CHandlerWindow::kRun);
  }

  CWinApp m_app{u"Quendrix"};
  std::u16string m_work;
  ui_test::CStepWindow m_steps;
  CHandlerWindow m_handler;
};

}  // namespace

// The box opens in a command's handler, or outside any handler: the reload
// met in its loop is put off either way.
TEST_F(ReloadBeneathCommandTest, AReloadMetBeneathACommandRunsOnceTheCommandHasReturned) {
  const struct {
    const char* name;
    bool inHandler;
  } commands[] = {{"a box in a command's handler", true}, {"a box outside any handler", false}};
  for (const auto& c : commands) {
    SCOPED_TRACE(c.name);
    AddTaskToFile(m_work, u"Added elsewhere");
    CTodoTree* before = Context().GetTodoTree();
    const int count = before->GetCount();
    // A job whose results the reload takes in; the reload it posted is met
    // beneath the command below.
    CJobScope::PostReload(m_frame->m_hWnd, ID_FILE_REFRESH, CJobScope());
    ASSERT_TRUE(TakeAskedReload());
    // The boxes show and wait: no answer is given for them here.
    platform::ScopedDialogAutoAnswer realBoxes(nullptr);
    bool inBox = false;
    m_steps.Post([&] {
      inBox = true;
      // As the command's routing runs the posted reload, beneath the box.
      m_doc.OnFileRefreshCommand();
      EXPECT_EQ(Context().GetTodoTree(), before) << "the lists went beneath the command";
      EXPECT_TRUE(CJobScope::IsAnyOpen()) << "the job's scope ended before its reload";
      PostMessage(GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
    });
    WaitInBox(c.inHandler, u"Delete the task?", MB_YESNOCANCEL);
    // The command goes on with what it held.
    EXPECT_TRUE(inBox);
    ASSERT_EQ(Context().GetTodoTree(), before) << "the lists went beneath the command";
    EXPECT_EQ(before->GetCount(), count);
    EXPECT_TRUE(CJobScope::IsAnyOpen());

    // Asked for again once the command returned, it runs at the top.
    ASSERT_TRUE(TakeAskedReload()) << "the reload was not asked for again";
    m_doc.OnFileRefreshCommand();
    EXPECT_EQ(Context().GetTodoTree()->GetCount(), count + 1);
    EXPECT_FALSE(CJobScope::IsAnyOpen());
    EXPECT_FALSE(TakeAskedReload()) << "asked for twice";
  }
}

// The reload put off beneath a command cannot be posted once the command
// has returned (the queue is full): the post is tried again until it goes,
// and later reloads beneath a command are put off in turn, not skipped.
TEST_F(ReloadBeneathCommandTest, AReloadPutOffWhosePostFailsIsPostedAgain) {
  bool failing = true;
  int refused = 0;
  const HWND frame = m_frame->m_hWnd;
  platform::ScopedHook<&platform::gui::ExchangePostRefusal> fullQueue(
      [&](HWND target, UINT message, WPARAM wParam, LPARAM) {
        const bool reload = target == frame && message == WM_COMMAND && LOWORD(wParam) == ID_FILE_REFRESH;
        if (reload && failing) ++refused;
        return reload && failing;
      });
  platform::ScopedDialogAutoAnswer realBoxes(nullptr);
  int count = Context().GetTodoTree()->GetCount();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "the post fails" : "a later reload");
    AddTaskToFile(m_work, u"Added elsewhere");
    m_steps.Post([&] {
      m_doc.OnFileRefreshCommand();
      PostMessage(GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    WaitInBox(true, u"Saved", MB_OK);
    if (round == 0) {
      EXPECT_EQ(refused, 1);
      EXPECT_FALSE(TakeAskedReload());
      ASSERT_TRUE(vorbel::test::WaitUntil("the post tried again", [&] {
        RunDueTimers();
        return refused >= 2;
      }));
      failing = false;
      ASSERT_TRUE(vorbel::test::WaitUntil("the reload asked for", [&] {
        RunDueTimers();
        return TakeAskedReload();
      }));
    } else {
      ASSERT_TRUE(TakeAskedReload()) << "skipped: a reload was still taken for owed";
    }
    m_doc.OnFileRefreshCommand();
    EXPECT_EQ(Context().GetTodoTree()->GetCount(), ++count);
  }
}

// Asked for twice beneath the same command, it runs once after it.
TEST_F(ReloadBeneathCommandTest, AReloadAskedForTwiceBeneathACommandRunsOnce) {
  platform::ScopedDialogAutoAnswer realBoxes(nullptr);
  m_steps.Post([&] {
    m_doc.OnFileRefreshCommand();
    m_doc.OnFileRefreshCommand();
    PostMessage(GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  WaitInBox(true, u"Saved", MB_OK);
  MSG msg;
  int asked = 0;
  while (PeekMessage(&msg, m_frame->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE))
    asked += LOWORD(msg.wParam) == ID_FILE_REFRESH ? 1 : 0;
  EXPECT_EQ(asked, 1);
}

namespace {

// How the post that asks again for a reload put off goes.
struct PostCase {
  const char* name;
  bool fails;  // fails first, and goes from a try made inside the second command
};

void PrintTo(const PostCase& c, std::ostream* os) { *os << c.name; }

class ReloadPostTakenBeneathTest : public ReloadBeneathCommandTest, public ::testing::WithParamInterface<PostCase> {};

}  // namespace

// The reload put off beneath a command is asked for again once that command
// has returned, but a second command's box opens before the program's loop
// reaches the post, and the box's loop takes it: put off again, the reload
// runs once after the second command, the job that handed its scope to it
// ends (other programs' requests are served again), and a later reload
// beneath a command is put off in turn, not skipped.
TEST_P(ReloadPostTakenBeneathTest, APutOffReloadWhosePostASecondCommandTakesRunsOnceAfterIt) {
  RouteAsTheProgram();
  platform::ScopedDialogAutoAnswer realBoxes(nullptr);
  std::atomic<int> reloads{0};
  CScopedJobHold hold([&](JobPoint point) {
    if (point == JobPoint::kHandOver) ++reloads;
  });
  AddTaskToFile(m_work, u"Added elsewhere");
  CTodoTree* const before = Context().GetTodoTree();
  // A job whose results the reload takes in; its post is taken beneath
  // the first command.
  CJobScope::PostReload(m_frame->m_hWnd, ID_FILE_REFRESH, CJobScope());
  ASSERT_TRUE(TakeAskedReload());
  bool failing = GetParam().fails;
  int posts = 0;
  int delivered = 0;
  CScopedReloadPost post([&](HWND target, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
    ++posts;
    if (failing) {
      SetLastError(kQuotaError);
      return FALSE;
    }
    ++delivered;
    return PostMessage(target, message, wParam, lParam);
  });

  m_steps.Post([&] {
    m_doc.OnFileRefreshCommand();
    PostMessage(GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  WaitInBox(true, u"Saved", MB_OK);
  ASSERT_EQ(Context().GetTodoTree(), before) << "the lists went beneath the first command";
  ASSERT_EQ(posts, 1) << "the reload was not asked for again";
  EXPECT_EQ(delivered, GetParam().fails ? 0 : 1);
  EXPECT_EQ(ReloadQueued(), !GetParam().fails);

  // The second command: its box's loop takes the post (made by then).
  bool takenBeneath = false;
  m_steps.Post([&] {
    if (GetParam().fails) {
      failing = false;
      EXPECT_TRUE(vorbel::test::WaitUntil("the post tried again", [&] {
        RunDueTimers();
        return delivered == 1;
      }));
    }
    m_steps.Post([&] {
      takenBeneath = !ReloadQueued();
      EXPECT_EQ(Context().GetTodoTree(), before) << "the lists went beneath the second command";
      EXPECT_EQ(reloads.load(), 0);
      PostMessage(GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
  });
  WaitInBox(true, u"Delete the task?", MB_OK);
  ASSERT_TRUE(takenBeneath) << "the second command's loop did not take the post";
  ASSERT_EQ(Context().GetTodoTree(), before) << "the lists went beneath the second command";
  EXPECT_TRUE(CJobScope::IsAnyOpen()) << "the job ended before its reload ran";

  PumpMessages();
  EXPECT_EQ(reloads.load(), 1) << "the reload owed did not run once the second command returned";
  EXPECT_TRUE(TasksAreTheFiles());
  EXPECT_FALSE(CJobScope::IsAnyOpen()) << "other programs' requests stay refused as busy";
  PumpMessages();
  EXPECT_EQ(reloads.load(), 1) << "ran twice";

  // A later reload beneath a command.
  AddTaskToFile(m_work, u"Added later");
  m_steps.Post([&] {
    m_doc.OnFileRefreshCommand();
    PostMessage(GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  WaitInBox(true, u"Saved", MB_OK);
  EXPECT_EQ(reloads.load(), 1);
  PumpMessages();
  EXPECT_EQ(reloads.load(), 2) << "a later reload beneath a command was skipped";
  EXPECT_TRUE(TasksAreTheFiles());
}

INSTANTIATE_TEST_SUITE_P(Posts, ReloadPostTakenBeneathTest,
                         ::testing::Values(PostCase{"GoesAtOnce", false}, PostCase{"FailsAndIsTriedAgain", true}),
                         [](const ::testing::TestParamInfo<PostCase>& info) { return std::string(info.param.name); });

// The program's main window goes while the reload waits beneath a command:
// no window takes the post once the command has returned, and the reload
// runs then, as nothing waits beneath it any more; a later one too.
TEST_F(ReloadBeneathCommandTest, AReloadPutOffWithNoWindowToTakeItsPostRunsOnceTheCommandHasReturned) {
  // A main window without pages: the frame's would hold the lists replaced.
  CWnd standIn;
  ASSERT_TRUE(standIn.CreateEx(0, AfxRegisterWndClass(0), u"Main", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
  m_app.m_pMainWnd = &standIn;
  DestroyFrame();
  std::atomic<int> reloads{0};
  CScopedJobHold hold([&](JobPoint point) {
    if (point == JobPoint::kHandOver) ++reloads;
  });
  platform::ScopedDialogAutoAnswer realBoxes(nullptr);
  CJobScope::PostReload(standIn.m_hWnd, ID_FILE_REFRESH, CJobScope());
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, standIn.m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round == 1 ? "the window goes" : "a later reload");
    AddTaskToFile(m_work, u"Added elsewhere");
    CTodoTree* const before = Context().GetTodoTree();
    m_steps.Post([&] {
      m_doc.OnFileRefreshCommand();
      m_app.m_pMainWnd = nullptr;
      if (standIn.m_hWnd != nullptr) standIn.DestroyWindow();
      EXPECT_EQ(Context().GetTodoTree(), before) << "the lists went beneath the command";
      PostMessage(GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    WaitInBox(true, u"Saved", MB_OK);
    EXPECT_EQ(reloads.load(), round) << "the reload owed did not run";
    EXPECT_TRUE(TasksAreTheFiles());
    EXPECT_FALSE(CJobScope::IsAnyOpen()) << "other programs' requests stay refused as busy";
    TakeQuitMessage();  // a reload without a main window ends the program
  }
}
