// A reload asked for beneath a command that waits for the person (here in
// a message box, the loop in which a posted reload is dispatched) would
// free the tasks that command holds: it runs once the command has
// returned, and the job that handed its scope to it holds that scope until
// then, so other programs' requests stay refused meanwhile.
#include "app/JobScope.h"
#include "model/TodoTree.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/gui/WinApp.h"
#include "tests/vorbel/commands/ViewFrameSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vorbel::test;

namespace {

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

  CWinApp m_app{u"Quendrix"};
  std::u16string m_work;
  ui_test::CStepWindow m_steps;
  CHandlerWindow m_handler;
};

}  // namespace

TEST_F(ReloadBeneathCommandTest, AReloadMetBeneathACommandRunsOnceTheCommandHasReturned) {
  AddTaskToFile(m_work, u"Added elsewhere");
  CTodoTree* before = Context().GetTodoTree();
  ASSERT_EQ(before->GetCount(), 3);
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
  m_handler.run = [&] {
    MessageBox(m_frame->m_hWnd, u"Delete the task?", u"Quendrix", MB_YESNOCANCEL);
    // The command goes on with what it held.
    EXPECT_EQ(Context().GetTodoTree(), before);
    EXPECT_EQ(before->GetCount(), 3);
  };
  m_handler.SendMessage(CHandlerWindow::kRun);
  EXPECT_TRUE(inBox);
  EXPECT_EQ(Context().GetTodoTree(), before);
  EXPECT_TRUE(CJobScope::IsAnyOpen());

  // Asked for again once the command returned, it runs at the top.
  ASSERT_TRUE(TakeAskedReload()) << "the reload was not asked for again";
  m_doc.OnFileRefreshCommand();
  EXPECT_EQ(Context().GetTodoTree()->GetCount(), 4);
  EXPECT_FALSE(CJobScope::IsAnyOpen());
  EXPECT_FALSE(TakeAskedReload()) << "asked for twice";
}

// Asked for twice beneath the same command, it runs once after it.
TEST_F(ReloadBeneathCommandTest, AReloadAskedForTwiceBeneathACommandRunsOnce) {
  platform::ScopedDialogAutoAnswer realBoxes(nullptr);
  m_steps.Post([&] {
    m_doc.OnFileRefreshCommand();
    m_doc.OnFileRefreshCommand();
    PostMessage(GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  m_handler.run = [&] { MessageBox(m_frame->m_hWnd, u"Saved", u"Quendrix", MB_OK); };
  m_handler.SendMessage(CHandlerWindow::kRun);
  MSG msg;
  int asked = 0;
  while (PeekMessage(&msg, m_frame->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE))
    asked += LOWORD(msg.wParam) == ID_FILE_REFRESH ? 1 : 0;
  EXPECT_EQ(asked, 1);
}
