#include "platform/com/ComInit.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

int g_free_calls = 0;

TEST(ComInitTest, CountsPerThreadAndKeepsTheFirstModel) {
  std::thread([] {
    EXPECT_FALSE(platform::IsComInitialized());
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);  // OLE joins the thread's model
    OleUninitialize();
    CoUninitialize();
    EXPECT_TRUE(platform::IsComInitialized());
    CoUninitialize();
    EXPECT_FALSE(platform::IsComInitialized());
    CoUninitialize();  // one too many does no harm
    EXPECT_EQ(OleInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    CoUninitialize();
    OleUninitialize();
  }).join();
  EXPECT_FALSE(platform::IsComInitialized());  // another thread's state
}

TEST(ComInitTest, FreeUnusedLibrariesRunsTheRegisteredHandler) {
  CoFreeUnusedLibraries();  // nothing registered: nothing happens
  {
    platform::ScopedFreeUnusedLibrariesHandler handler([] { ++g_free_calls; });
    CoFreeUnusedLibraries();
  }
  CoFreeUnusedLibraries();  // the guard took it away again
  EXPECT_EQ(g_free_calls, 1);
}

}  // namespace
