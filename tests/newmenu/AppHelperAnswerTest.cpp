// The quick entry's list requests to the running main program: only the
// answer 1 says the list file was written. A request the program refused
// while a job of its own ran wrote nothing, and must read as "no list now"
// (the list is asked for again), not as a list that is empty.
#include "newmenu/AppHelper.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "tests/ui/DialogTestSupport.h"
#include "vorbel/NotifyProtocol.h"

#include <gtest/gtest.h>

namespace {

LRESULT g_answer = 0;
int g_requests = 0;

LRESULT ProgramProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COPYDATA) return DefWindowProc(hwnd, message, wParam, lParam);
  ++g_requests;
  return g_answer;
}

class AppHelperAnswerTest : public vorbel::test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    WNDCLASS wc{};
    wc.lpfnWndProc = ProgramProc;
    wc.lpszClassName = u"VBQ_Notify_Class";
    RegisterClass(&wc);
    m_program = CreateWindow(u"VBQ_Notify_Class", u"VBQ_Notify_Window", WS_CAPTION, 0, 0, 0, 0, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(m_program, nullptr);
  }
  void TearDown() override {
    DestroyWindow(m_program);
    UnregisterClass(u"VBQ_Notify_Class", nullptr);
    DialogTest::TearDown();
  }
  HWND m_program = nullptr;
};

TEST_F(AppHelperAnswerTest, OnlyTheAnswerOneSaysTheListWasWritten) {
  const struct {
    LRESULT answer;
    LRESULT written;
  } cases[] = {{1, 1}, {0, 0}, {(LRESULT)(LONG)NOTIFY_E_JOB_RUNNING, 0}};
  for (const auto& c : cases) {
    g_answer = c.answer;
    g_requests = 0;
    EXPECT_EQ(CVBQAppHelper::RequestPlaces(u"\\My Documents\\Work.vbd", u"\\Temp\\places.txt", 0), c.written)
        << "answer " << c.answer;
    EXPECT_EQ(CVBQAppHelper::RequestRootItems(u"\\My Documents\\Work.vbd", u"\\Temp\\roots.txt"), c.written)
        << "answer " << c.answer;
    EXPECT_EQ(g_requests, 2);
  }
}

}  // namespace
