// The client process of the notify window's tests: the test binary started
// again by RunClient runs only this test, which sends the script's requests
// from here, a real process of its own, to the notify window of the test.
#include "tests/vorbel/client/NotifyTestSupport.h"

TEST(NotifyClientProcess, Run) {
  const char* home = std::getenv(notify_test::kClientHomeVariable);
  const char* dir = std::getenv("VORBEL_NOTIFY_CLIENT_DIR");
  const char* target = std::getenv("VORBEL_NOTIFY_CLIENT_TARGET");
  if (home == nullptr || dir == nullptr || target == nullptr)
    GTEST_SKIP() << "the client process of the notify window's tests";
  setenv("VORBEL_HOME", home, 1);
  notify_test::RunClientScript(dir, (HWND)(UINT_PTR)std::strtoull(target, nullptr, 10),
                               std::getenv(notify_test::kClientSocketVariable));
}
