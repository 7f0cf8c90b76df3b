// What the reminder service is told around opens, File New and a reload: a
// window of the service's class in this process records the notices.
#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/services/ReminderServiceProtocol.h"
#include "tests/vorbel/DocTestSupport.h"

#include <gtest/gtest.h>

using namespace vorbel::test;

namespace {

// Global because a window procedure is a plain function with no fixture to write to; the test
// clears it between steps.
std::vector<ULONG_PTR> g_notices;  // WM_COPYDATA codes; WM_REM_REFRESH as 0

LRESULT ServiceProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    g_notices.push_back(reinterpret_cast<const COPYDATASTRUCT*>(lParam)->dwData);
    return 1;
  }
  // A refresh counts only with the marker in lParam; without it the message goes to DefWindowProc
  // like any other.
  if (message == WM_REM_REFRESH && lParam == REM_REFRESH_MARKER) {
    g_notices.push_back(0);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class DocReminderNoticesTest : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    // Emptied before the window exists, so that only this test's notices are recorded.
    g_notices.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = ServiceProc;
    wc.lpszClassName = REMINDER_SERVICE_WINDOW_CLASS;
    RegisterClass(&wc);
    m_service = CreateWindow(REMINDER_SERVICE_WINDOW_CLASS, u"", WS_CAPTION, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(m_service, nullptr);
  }
  void TearDown() override {
    // Destroyed before the base class releases the data, so nothing sent during that release can
    // be recorded.
    DestroyWindow(m_service);
    DocTest::TearDown();
  }
  // Empties the thread's message queue without waiting. A posted message reaches ServiceProc only
  // when it is dispatched, whereas WM_COPYDATA is sent and is recorded during the call itself.
  static void DispatchPosted() {
    MSG msg{};
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }
  HWND m_service = nullptr;
};

TEST_F(DocReminderNoticesTest, OpenNewAndReloadAreAnnouncedInOrder) {
  std::u16string path = DocPath("Work.vbd");
  MakeDataFile(path, 2);
  OpenFile(path);
  EXPECT_EQ(g_notices, (std::vector<ULONG_PTR>{REM_DATA_RELOAD_START, REM_DATA_RELOAD_END}));

  g_notices.clear();
  SetEngineSwitch(u"EnableSQLite", 1);
  m_answers.saveFile = DocPath("Fresh.vbd");
  ASSERT_TRUE(m_doc.OnNewDocument());
  // The creation pair lies inside the reload pair, so the reload ends only after the new file is
  // complete.
  EXPECT_EQ(g_notices, (std::vector<ULONG_PTR>{REM_DATA_RELOAD_START, REM_FILE_CREATE_START, REM_FILE_CREATE_END,
                                               REM_DATA_RELOAD_END}));

  g_notices.clear();
  m_doc.OnFileRefresh();
  DispatchPosted();
  EXPECT_EQ(g_notices, (std::vector<ULONG_PTR>{REM_DATA_RELOAD_START, REM_DATA_RELOAD_END, 0}));
}

}  // namespace
