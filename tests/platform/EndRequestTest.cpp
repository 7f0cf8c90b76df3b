// Ending the program from outside its loop: a modal loop unwinds and a wait
// for a reply ends. (Real signals are the end-to-end tests' part.)
#include "platform/gui/EndRequest.h"

#include "platform/gui/DialogCodes.h"
#include "platform/gui/Message.h"
#include "platform/gui/controls/MessageBox.h"
#include "tests/platform/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace vorbel::test;

class EndRequestTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::gui::SetEndThread(); }
  void TearDown() override {
    // Take the WM_QUIT that the loops passed on, and forget the request.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    platform::gui::ResetEndRequest();
  }
};

// Asks for the end from another thread once the calling thread is in a loop.
std::thread EndLater(int exitCode) {
  return std::thread([exitCode] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    platform::gui::RequestEnd(exitCode);
  });
}

TEST_F(EndRequestTest, AModalLoopEndsAndTheProgramsLoopGetsTheQuit) {
  std::thread ender = EndLater(3);
  HWND owner = MakeTopLevel(u"Owner", WS_CAPTION | WS_VISIBLE);
  const int answer = MessageBox(owner, u"Nobody answers", u"Test", MB_OK);
  ender.join();
  EXPECT_NE(answer, IDOK);  // ended, not answered
  EXPECT_TRUE(platform::gui::IsEndRequested());
  // The loop passed the quit on: the program's own loop ends with the code asked for.
  MSG msg;
  ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.wParam, 3u);
  DestroyWindow(owner);
}

TEST_F(EndRequestTest, AWaitForAnotherThreadsReplyEndsWithTheRequest) {
  std::atomic<bool> release{false};
  HWND busy = nullptr;
  std::thread other([&] {
    busy = MakeTopLevel(u"Busy", WS_CAPTION);
    MSG msg;
    // Never answers while the test waits: it only looks at its queue once released.
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    DestroyWindow(busy);
  });
  while (busy == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::thread ender = EndLater(0);
  const auto start = std::chrono::steady_clock::now();
  SendMessage(busy, WM_NULL, 0, 0);  // would wait until released
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  ender.join();
  release.store(true);
  other.join();
}

}  // namespace
