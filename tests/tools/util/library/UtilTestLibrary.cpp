// A stand-in for the device sync library that vbqutil loads in the tests that
// run the utility's file verbs in process: its apply worker marks the data
// file it is given (so a test sees whether the work was done), and it tells
// an observer of the test when an end reaches it (Util_ExitRequested) and
// when it is unloaded, so that a test sees whether an end ran in it while it
// was unloaded.
#include "platform/base/HResult.h"
#include "platform/base/Types.h"

#include <fstream>
#include <string>

#define UTIL_TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Observer {
  void (*exitRequested)() = nullptr;
  void (*unloaded)() = nullptr;
};

Observer g_observer;

// The platform's path on the host: every backslash a slash (the tests' paths are ASCII).
std::string HostPath(LPCWSTR path) {
  std::string host;
  for (; path != nullptr && *path != 0; ++path) host += *path == u'\\' ? '/' : static_cast<char>(*path);
  return host;
}

struct UnloadWatch {
  ~UnloadWatch() {
    if (g_observer.unloaded != nullptr) g_observer.unloaded();
  }
} g_unloadWatch;

}  // namespace

// The observer's calls from now on (null: none).
UTIL_TEST_EXPORT void UtilTest_SetObserver(void (*exitRequested)(), void (*unloaded)()) {
  g_observer = Observer{exitRequested, unloaded};
}

UTIL_TEST_EXPORT HRESULT Util_ApplyModifications(LPCWSTR dataFile, LPCWSTR, LONGLONG, LPWSTR* pError, BOOL) {
  *pError = nullptr;
  std::ofstream(HostPath(dataFile), std::ios::app) << "applied\n";
  return S_OK;
}

UTIL_TEST_EXPORT void Util_ExitRequested() {
  if (g_observer.exitRequested != nullptr) g_observer.exitRequested();
}
