// Child processes of the storage tests: a helper program started with a
// command line, and its exit code once it ends.
#pragma once

#include "platform/system/Path.h"
#include "platform/system/Process.h"
#include "platform/system/Wait.h"
#include "tests/storage/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

// A command-line argument between double quotes.
inline std::u16string Quoted(const std::u16string& text) { return u"\"" + text + u"\""; }

// Starts the helper program at host path `program` with that command line.
inline PROCESS_INFORMATION StartChild(const char* program, const std::u16string& arguments) {
  PROCESS_INFORMATION info = {};
  std::u16string application = vorbel::test::PlatformPathOfHost(program);
  std::u16string line = arguments;
  EXPECT_TRUE(CreateProcess(application.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                            &info))
      << GetLastError();
  return info;
}

// Waits at most `timeoutMs` for the child to end; its exit code.
inline DWORD FinishChild(PROCESS_INFORMATION& info, DWORD timeoutMs) {
  EXPECT_EQ(WaitForSingleObject(info.hProcess, timeoutMs), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return code;
}
