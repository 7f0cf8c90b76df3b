// Starting the real `vorbel` for the end-to-end tests: on the offscreen
// screen, with this test's fresh home, documents and temporary folders.
#pragma once

#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/system/Path.h"
#include "platform/system/Process.h"
#include "platform/system/Registry.h"
#include "platform/system/Thread.h"
#include "platform/system/Wait.h"
#include "tests/support/Wait.h"
#include "vorbel/RunApplication.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorbel::test {

inline std::u16string ProgramPath() { return platform::PlatformPath(VORBEL_PROGRAM); }

// A path between double quotes, as a command line names a file.
inline std::u16string Quoted(const std::u16string& path) { return u"\"" + path + u"\""; }

// The window class of the program's message boxes.
constexpr const char16_t* kBoxClass = u"VorbelMessageBox";

// A started program, ended (by its handle) when the object goes.
class CVorbelProcess {
 public:
  CVorbelProcess() = default;
  CVorbelProcess(const CVorbelProcess&) = delete;
  CVorbelProcess& operator=(const CVorbelProcess&) = delete;
  ~CVorbelProcess() { Forget(); }

  // Starts vorbel (or the program at `program`) headless with `commandLine`,
  // in the folder `folder` (a platform path) when one is given; on the X
  // display `display` with the SDL2 host when one is given.
  bool Start(const std::u16string& commandLine, std::u16string program = ProgramPath(),
             const std::u16string& folder = {}, const std::string& display = {}) {
    // The child takes this process's environment, which is put back after.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    for (const char* name : {"VORBEL_SCREEN", "DISPLAY", "SDL_VIDEODRIVER"}) {
      const char* value = getenv(name);
      saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    if (display.empty()) {
      setenv("VORBEL_SCREEN", "offscreen", 1);
    } else {
      unsetenv("VORBEL_SCREEN");
      setenv("DISPLAY", display.c_str(), 1);
      setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    Forget();
    std::u16string line = commandLine;
    const BOOL started = CreateProcess(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                       folder.empty() ? nullptr : folder.c_str(), nullptr, &m_info);
    for (const auto& [name, value] : saved) {
      if (value) {
        setenv(name, value->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
    return started != FALSE;
  }
  DWORD Id() const { return m_info.dwProcessId; }
  bool IsRunning() const {
    DWORD code = 0;
    return GetExitCodeProcess(m_info.hProcess, &code) && code == STILL_ACTIVE;
  }
  // Waits for the end while this thread handles its messages (the program may
  // send to windows of ours); the full exit code, or STILL_ACTIVE on time-out.
  DWORD WaitForExit(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (IsRunning() && std::chrono::steady_clock::now() < end) {
      MSG msg;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
      Sleep(10);
    }
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(m_info.hProcess, &code);
    return code;
  }
  // A top-level window of this process that stands for the program (as a
  // second start would find it), or null after `timeoutMs`.
  HWND WaitForWindow(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (IsRunning() && std::chrono::steady_clock::now() < end) {
      if (HWND found = FindRunningInstanceWindow(ProgramPath().c_str(), 1)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(found, &owner);
        if (owner == Id()) return found;
      }
      Sleep(50);
    }
    return nullptr;
  }
  // Its notify window, when it makes one within `timeoutMs` (it comes a
  // moment after the first windows).
  HWND WaitForNotifyWindow(int timeoutMs) {
    for (int waited = 0; waited < timeoutMs && IsRunning(); waited += 50) {
      if (HWND notify = NotifyWindow()) return notify;
      Sleep(50);
    }
    return NotifyWindow();
  }
  // A top-level window of this process of the class and with the title
  // (either may be null), or null after `timeoutMs`.
  HWND WaitForTopWindow(LPCTSTR className, LPCTSTR title, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (HWND found = TopWindow(className, title)) return found;
      if (!IsRunning() || std::chrono::steady_clock::now() >= end) return nullptr;
      Sleep(50);
    }
  }
  HWND TopWindow(LPCTSTR className, LPCTSTR title) const {
    const std::vector<HWND> found = TopWindows(className, title);
    return found.empty() ? nullptr : found.front();
  }
  std::vector<HWND> TopWindows(LPCTSTR className, LPCTSTR title) const {
    struct Search {
      DWORD process;
      LPCTSTR className;
      LPCTSTR title;
      std::vector<HWND> found;
    } search{Id(), className, title, {}};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
          auto* s = reinterpret_cast<Search*>(param);
          DWORD owner = 0;
          GetWindowThreadProcessId(window, &owner);
          if (owner != s->process) return TRUE;
          TCHAR text[260] = {};
          if (s->className != nullptr) {
            GetClassName(window, text, 260);
            if (std::u16string(text) != s->className) return TRUE;
          }
          if (s->title != nullptr) {
            GetWindowText(window, text, 260);
            if (std::u16string(text) != s->title) return TRUE;
          }
          s->found.push_back(window);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }
  // Its main window (the frame, of the program's name), when it has one.
  HWND MainWindow() const {
    for (HWND window : TopWindows(nullptr, u"Quendrix")) {
      TCHAR cls[260] = {};
      GetClassName(window, cls, 260);
      if (std::u16string(cls).starts_with(u"Afx:")) return window;
    }
    return nullptr;
  }
  // Its notify window, when it has one now.
  HWND NotifyWindow() const {
    HWND notify = FindWindow(u"VBQ_Notify_Class", nullptr);
    DWORD owner = 0;
    if (notify != nullptr) GetWindowThreadProcessId(notify, &owner);
    return owner == Id() ? notify : nullptr;
  }

 private:
  // Ends the program started last, if it still runs, and lets go of it.
  void Forget() {
    if (m_info.hProcess != nullptr) {
      if (IsRunning()) {
        TerminateProcess(m_info.hProcess, 0);
        WaitForSingleObject(m_info.hProcess, 10000);
      }
      CloseHandle(m_info.hProcess);
      CloseHandle(m_info.hThread);
    }
    m_info = {};
  }

  PROCESS_INFORMATION m_info{};
};

// The data file the program last worked on, as it keeps it in the registry.
inline std::u16string LastUsedDataFile() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQ\\MainForm", 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  TCHAR last[MAX_PATH] = {};
  DWORD size = sizeof(last) - sizeof(TCHAR);
  DWORD type = 0;
  RegQueryValueEx(key, u"LastUsedDataFile", nullptr, &type, reinterpret_cast<BYTE*>(last), &size);
  RegCloseKey(key);
  return last;
}

// Starting under ASan takes a while.
constexpr int kStartTimeoutMs = 60000;
constexpr int kNotifyWindowWaitMs = 3000;

// How the end-to-end tests wait for the program (tests/support/Wait.h): as
// long as a start may take, asking every 50 ms, since an ask may talk to the
// program or read its files.
inline constexpr WaitOptions kProgramPace{.deadline = std::chrono::milliseconds(kStartTimeoutMs),
                                          .every = std::chrono::milliseconds(50)};

}  // namespace vorbel::test
