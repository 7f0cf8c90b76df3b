// The installation as the README sets it up, for the end-to-end tests of the
// companions: every program and library in one install folder (where the
// build puts them, beside `vorbel`), and `vbqutil startservice` run there in
// this test's fresh home, as `make run` does. The reminder service stand-in
// it starts runs in the services host, which the tests end again.
#pragma once

#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/services/ReminderServiceProtocol.h"
#include "platform/services/ServicesManager.h"
#include "platform/system/Registry.h"
#include "platform/system/Thread.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeer.h"
#include "tests/support/Wait.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vorbel::test {

// The install folder: the build's folder of the programs and libraries.
inline std::filesystem::path InstallFolder() { return std::filesystem::path(VORBEL_PROGRAM).parent_path(); }

// The README's set-up: `vbqutil startservice` as a process of its own; its
// exit code. The services host it starts outlives it: its output goes to a
// file, so that no test run waits on a pipe the host still holds.
inline int RunSetUp() {
  ProcessSpec spec;
  spec.argv = {(InstallFolder() / "vbqutil").string(), "startservice"};
  spec.stderrFile = TempDir() / "setup.err";
  return WaitProcess(StartProcess(spec));
}

// What the reminder service stand-in was told, one line a message.
inline std::vector<std::string> ServiceJournal() {
  std::vector<std::string> lines;
  std::ifstream in(HomeDir() / "VBQRemindSvc.journal");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Ends the services host (and the service in it), when one runs, and waits for its end.
inline ::testing::AssertionResult EndServicesHost() {
  HWND host = FindWindow(platform::SERVICES_HOST_WINDOW_CLASS, nullptr);
  if (host == nullptr) return ::testing::AssertionSuccess();
  PostMessage(host, WM_CLOSE, 0, 0);
  return WaitUntil("the services host to end",
                   [] { return FindWindow(platform::SERVICES_HOST_WINDOW_CLASS, nullptr) == nullptr; });
}

// A text value of a registry key, or "<missing>".
inline std::u16string RegistryText(HKEY root, const std::u16string& key, LPCTSTR name) {
  HKEY opened = nullptr;
  if (RegOpenKeyEx(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return u"<missing>";
  TCHAR text[MAX_PATH + 1] = {};
  DWORD size = MAX_PATH * sizeof(TCHAR);
  DWORD type = 0;
  const LONG result = RegQueryValueEx(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(opened);
  return result == ERROR_SUCCESS && type == REG_SZ ? std::u16string(text) : u"<missing>";
}

}  // namespace vorbel::test
