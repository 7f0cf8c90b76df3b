// Starting the kernel tests' child program (children/KernelChild.cpp) through
// our own CreateProcess, and reading its full exit code.
#pragma once

#include "platform/base/Utf.h"
#include "platform/system/Handle.h"
#include "platform/system/KernelText.h"
#include "platform/system/Process.h"
#include "platform/system/Wait.h"

#include <gtest/gtest.h>

#include <string>

namespace vorbel::test {

// A host path as the platform writes it.
inline std::u16string PlatformPathOf(const std::string& host) {
  std::u16string path = platform::Utf8ToUtf16(host);
  for (char16_t& c : path) {
    if (c == u'/') c = u'\\';
  }
  return path;
}

// Starts the child with the given command line; fails the test when it cannot.
inline PROCESS_INFORMATION StartChild(const std::u16string& command_line) {
  PROCESS_INFORMATION info = {};
  std::u16string application = PlatformPathOf(KERNEL_CHILD_PATH);
  std::u16string line = command_line;
  EXPECT_TRUE(CreateProcess(application.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            nullptr, &info))
      << GetLastError();
  return info;
}

// Waits (at most a minute) for the child and answers its exit code; closes its handles.
inline DWORD FinishChild(PROCESS_INFORMATION& info) {
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 60000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return code;
}

inline DWORD RunChild(const std::u16string& command_line) {
  PROCESS_INFORMATION info = StartChild(command_line);
  return FinishChild(info);
}

}  // namespace vorbel::test
