// A large file loads on the worker behind the progress window while the
// user-interface thread keeps answering another process: a real child
// process (this test binary, filtered to LoadPeer.AskWhileLoading) asks a
// window of this process whether data are being loaded. The worker's read of
// the to-dos waits until that question was answered, so the question always
// arrives during the load.
#include "app/AppMessages.h"
#include "model/PlaceItems.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "model/TodoViewIndexItems.h"
#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/system/Event.h"
#include "platform/system/Handle.h"
#include "platform/system/ThreadId.h"
#include "platform/system/Wait.h"
#include "tests/support/TestPeer.h"
#include "tests/vorbel/DocTestSupport.h"
#include "ui/dialogs/DlgProgress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace vorbel::test;

namespace {

constexpr LPCTSTR kListenerClass = u"DocLoadTestListener";
constexpr int kTasks = 10000;

// What the listener saw; it runs on this test's user-interface thread.
struct Listener {
  HANDLE answered = nullptr;  // set once a question was answered "loading"
  int questions = 0;
  int loadingAnswers = 0;
  bool progressShown = false;
  bool onMainThread = true;
  DWORD mainThread = 0;
};
Listener g_listener;

LRESULT ListenerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_IS_DATA_LOADED) {
    ++g_listener.questions;
    g_listener.onMainThread = g_listener.onMainThread && GetCurrentThreadId() == g_listener.mainThread;
    BOOL loading = GetAppContext().IsDataBeingLoaded();
    if (loading) {
      ++g_listener.loadingAnswers;
      g_listener.progressShown = g_listener.progressShown || CDlgProgress::IsAnyActive();
      SetEvent(g_listener.answered);
    }
    return loading ? 1 : 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

pid_t StartPeer(const std::filesystem::path& result) {
  return vorbel::test::StartTestPeer("LoadPeer.AskWhileLoading", {"VORBEL_LOAD_PEER_HOME=" + HomeDir().string(),
                                                                  "VORBEL_LOAD_PEER_RESULT=" + result.string()});
}

class LoadBehindProgressTest : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    g_listener = Listener();
    g_listener.mainThread = GetCurrentThreadId();
    g_listener.answered = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    WNDCLASS wc{};
    wc.lpfnWndProc = ListenerProc;
    wc.lpszClassName = kListenerClass;
    RegisterClass(&wc);
    m_listener = CreateWindow(kListenerClass, u"Listener", WS_CAPTION, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_listener, nullptr);
  }
  void TearDown() override {
    if (m_peer > 0) {
      kill(m_peer, SIGKILL);
      waitpid(m_peer, nullptr, 0);
    }
    DestroyWindow(m_listener);
    CloseHandle(g_listener.answered);
    DocTest::TearDown();
  }
  // The child's exit status; -1 when it did not end within a minute.
  int WaitForPeer() {
    for (int i = 0; i < 6000; ++i) {
      int status = 0;
      if (waitpid(m_peer, &status, WNOHANG) == m_peer) {
        m_peer = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  HWND m_listener = nullptr;
  pid_t m_peer = -1;
};

TEST_F(LoadBehindProgressTest, TenThousandTasksLoadWhileAnotherProcessIsAnswered) {
  std::u16string path = DocPath("Large.vbd");
  MakeDataFile(path, kTasks, 5, 10);
  std::filesystem::path result = TempDir() / "peer-answer.txt";
  m_peer = StartPeer(result);
  ASSERT_GT(m_peer, 0);

  // The open of a file, as the document does it, on a store whose to-do
  // read waits for the other process's question to be answered.
  auto* store = new CTestStore();
  store->todoGate = g_listener.answered;
  CTodoTree tree;
  CPlaceItems places;
  CTodoViewIndexItems order;
  EXPECT_FALSE(GetAppContext().IsDataBeingLoaded());
  HRESULT hr = CVorbelDoc::OpenAndLoadLocked(store, path.c_str(), &tree, &places, &order, FALSE, TRUE);
  EXPECT_EQ(hr, S_OK);

  EXPECT_EQ(WaitForPeer(), 0);
  EXPECT_EQ(ReadBytes(result), "1");
  EXPECT_GE(g_listener.loadingAnswers, 1);
  EXPECT_TRUE(g_listener.progressShown);
  EXPECT_TRUE(g_listener.onMainThread);
  EXPECT_EQ(WaitForSingleObject(g_listener.answered, 0), WAIT_OBJECT_0);
  EXPECT_EQ(tree.GetCount(), kTasks);
  EXPECT_EQ(places.GetCount(), 5);
  EXPECT_EQ(order.GetCount(), 10);
  EXPECT_FALSE(GetAppContext().IsDataBeingLoaded());
  EXPECT_FALSE(CDlgProgress::IsAnyActive());
  delete store;
}

// Runs only as the child started above: asks until the answer is "loading",
// writes it and ends.
TEST(LoadPeer, AskWhileLoading) {
  const char* home = std::getenv("VORBEL_LOAD_PEER_HOME");
  const char* result = std::getenv("VORBEL_LOAD_PEER_RESULT");
  if (home == nullptr || result == nullptr) GTEST_SKIP() << "the other process of the load test";
  setenv("VORBEL_HOME", home, 1);
  LRESULT answer = 0;
  for (int i = 0; i < 6000 && answer == 0; ++i) {
    HWND listener = FindWindow(kListenerClass, nullptr);
    DWORD_PTR reply = 0;
    if (listener != nullptr && SendMessageTimeout(listener, WM_IS_DATA_LOADED, 0, 0, SMTO_NORMAL, 10000, &reply))
      answer = static_cast<LRESULT>(reply);
    if (answer == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ofstream(result) << (answer != 0 ? "1" : "0");
  ASSERT_NE(answer, 0);
}

}  // namespace
