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
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"
#include "vorbel/RunApplication.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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
//
// A program on a desktop keeps its standard error in a file of the test's
// (shown on the test's own standard error when the object goes). Once
// watched (Watch(), as the desktop steps do for the program they drive), a
// step that finds it ended without the test having waited for its end
// (WaitForExit) stops at once: the first such step fails with how it ended
// and what it wrote (EndOfWatched), and the steps after it give up without
// waiting out their own time-outs.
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
    Forget();
    m_display = display;
    // The child takes our standard error: the file's while it starts.
    int ours = -1;
    if (!display.empty() || m_keepErrors) {
      static int started = 0;
      m_errors = TempDir() / ("vorbel-" + std::to_string(++started) + ".stderr");
      const int file = open(m_errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (file >= 0) {
        std::fflush(stderr);
        ours = fcntl(2, F_DUPFD_CLOEXEC, 10);
        if (ours >= 0) dup2(file, 2);
        close(file);
      }
    }
    const bool started = StartHere(commandLine, std::move(program), folder, display);
    if (ours >= 0) {
      dup2(ours, 2);
      close(ours);
    }
    return started;
  }
  // The next start keeps its standard error (ErrorOutput) also off the desktop.
  void KeepErrors() { m_keepErrors = true; }
  DWORD Id() const { return m_info.dwProcessId; }
  bool IsRunning() const { return ExitCode() == STILL_ACTIVE; }
  // Its exit code so far (STILL_ACTIVE while it runs); asking is no wait for its end.
  DWORD ExitCode() const {
    DWORD code = STILL_ACTIVE;
    return GetExitCodeProcess(m_info.hProcess, &code) ? code : STILL_ACTIVE;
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
    const DWORD code = ExitCode();
    m_endAwaited = m_endAwaited || code != STILL_ACTIVE;
    return code;
  }
  // What it wrote on its standard error so far (a program on a desktop keeps it).
  std::string ErrorOutput() const {
    if (m_errors.empty()) return {};
    std::ifstream in(m_errors, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr size_t kShown = 32 * 1024;  // a report's end says most
    if (text.size() > kShown) text = "[...]\n" + text.substr(text.size() - kShown);
    return text;
  }
  // How it ended, and what it wrote, for a failure's message.
  std::string EndReport() const {
    const DWORD code = ExitCode();
    char number[16];
    std::snprintf(number, sizeof number, "0x%08X", static_cast<unsigned>(code));
    std::string report = "the program (process " + std::to_string(Id()) + ") ";
    if (code == STILL_ACTIVE) {
      report += "still runs";
    } else if (code == 0xC0000005) {
      report += "was ended by a signal (exit code " + std::string(number) + ")";
    } else {
      report += "ended with exit code " + std::to_string(static_cast<int>(code)) + " (" + number + ")";
    }
    const std::string errors = ErrorOutput();
    if (!m_errors.empty()) report += errors.empty() ? "; it wrote nothing on its standard error" : "; it wrote:\n" + errors;
    return report;
  }

  // Has the desktop steps stop when this program ends without the test waiting for its end.
  void Watch() {
    if (!m_watched) Watched().push_back(this);
    m_watched = true;
  }
  struct WatchedEnd {
    bool gone = false;    // a watched program ended, and the test did not wait for its end
    bool first = false;   // this is the first look that finds it so
    std::string report;   // the first time how it ended, after that a line that says so
  };
  // The watched program on `display` (on any display when empty).
  static WatchedEnd EndOfWatched(const std::string& display = {}) {
    for (CVorbelProcess* program : Watched()) {
      if ((!display.empty() && program->m_display != display) || program->m_endAwaited || program->IsRunning())
        continue;
      WatchedEnd end{true, !program->m_endReported, {}};
      end.report = end.first ? "the program ended while the test went on: " + program->EndReport()
                             : "the program had ended (said above), so this step did not wait";
      program->m_endReported = true;
      return end;
    }
    return {};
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
  bool StartHere(const std::u16string& commandLine, std::u16string program, const std::u16string& folder,
                 const std::string& display) {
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

  static std::vector<CVorbelProcess*>& Watched() {
    static std::vector<CVorbelProcess*> watched;
    return watched;
  }

  // Ends the program started last, if it still runs, and lets go of it.
  void Forget() {
    if (m_watched) std::erase(Watched(), this);
    m_watched = false;
    if (m_info.hProcess != nullptr) {
      if (IsRunning()) {
        TerminateProcess(m_info.hProcess, 0);
        WaitForSingleObject(m_info.hProcess, 10000);
      }
      // What it wrote goes where it went before it was kept: the test's own error output.
      const std::string errors = m_endReported ? std::string() : ErrorOutput();
      if (!errors.empty()) std::fprintf(stderr, "[the program, process %u, wrote:]\n%s", Id(), errors.c_str());
      CloseHandle(m_info.hProcess);
      CloseHandle(m_info.hThread);
    }
    m_info = {};
    m_errors.clear();
    m_endAwaited = m_endReported = false;
  }

  PROCESS_INFORMATION m_info{};
  std::string m_display;
  std::filesystem::path m_errors;  // its standard error, when kept
  bool m_watched = false;
  bool m_keepErrors = false;
  bool m_endAwaited = false;   // the test waited for its end
  bool m_endReported = false;  // a step found it ended and said so
};

// For the waits of the steps on the program (kProgramPace): why to stop
// waiting, once a watched program has ended without the test waiting for it.
inline std::string EndedWatchedProgram() {
  const CVorbelProcess::WatchedEnd end = CVorbelProcess::EndOfWatched();
  return end.gone ? end.report : std::string();
}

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
// program or read its files; at once no more when the watched program ended.
inline constexpr WaitOptions kProgramPace{.deadline = std::chrono::milliseconds(kStartTimeoutMs),
                                          .every = std::chrono::milliseconds(50),
                                          .stop = &EndedWatchedProgram};

}  // namespace vorbel::test
