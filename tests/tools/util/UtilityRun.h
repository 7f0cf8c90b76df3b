// Helpers of the vbqutil tests: the program run as its own process with the
// whole 32-bit exit code, request files as the library writes them, and a
// file's bytes for "left as it was".
#pragma once

#include "platform/system/Path.h"
#include "platform/system/Process.h"
#include "platform/system/Registry.h"
#include "platform/system/Wait.h"
#include "tests/devsync/InstallFolder.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace util_test {

using devsync_test::SetInstallDir;

inline std::string Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void Store(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// UTF-16 lines ended by CR LF.
inline void WriteRequest(const std::filesystem::path& file, const std::vector<std::u16string>& lines) {
  std::u16string text;
  for (const std::u16string& line : lines) text += line + u"\r\n";
  Store(file, std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
}

// Starts vbqutil (the built one, or the one at `utility`) with the command
// line, in this process's environment; false (a test failure) when it did not start.
inline bool StartUtility(const std::u16string& commandLine, PROCESS_INFORMATION* info,
                         const std::filesystem::path& utility = VBQUTIL_PATH) {
  std::u16string program = platform::PlatformPath(utility);
  std::u16string line = commandLine;
  *info = PROCESS_INFORMATION{};
  if (!CreateProcess(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, info)) {
    ADD_FAILURE() << "vbqutil did not start";
    return false;
  }
  return true;
}

// Waits for a started vbqutil and closes its handles; its exit code (the
// HRESULT), or 0xFFFFFFFF when it did not end within the deadline (it is
// stopped then).
inline DWORD FinishUtility(PROCESS_INFORMATION* info, DWORD deadlineMs = 60000) {
  DWORD code = 0xFFFFFFFF;
  if (WaitForSingleObject(info->hProcess, deadlineMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(info->hProcess, &code);
  } else {
    ADD_FAILURE() << "vbqutil did not end within " << deadlineMs << " ms";
    TerminateProcess(info->hProcess, 0xFFFFFFFF);
    WaitForSingleObject(info->hProcess, INFINITE);
  }
  CloseHandle(info->hProcess);
  if (info->hThread != nullptr) CloseHandle(info->hThread);
  *info = PROCESS_INFORMATION{};
  return code;
}

// Runs vbqutil with the command line; its exit code (the HRESULT), or
// 0xFFFFFFFF when it did not start or end within a minute.
inline DWORD RunUtility(const std::u16string& commandLine, const std::filesystem::path& utility = VBQUTIL_PATH) {
  PROCESS_INFORMATION info{};
  return StartUtility(commandLine, &info, utility) ? FinishUtility(&info) : 0xFFFFFFFF;
}

}  // namespace util_test
