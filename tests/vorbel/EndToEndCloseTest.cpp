// Closing the real program's main window, as a desktop or a person does it:
// as soon as the window exists and once the file is loaded, the program ends
// in order with 0, without a second request; File > Exit leaves nothing
// behind that LeakSanitizer would find.
#include "app/AppMessages.h"
#include "platform/base/Utf.h"
#include "platform/system/Path.h"
#include "resources/include/framework_commands.rh"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeer.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace vorbel::test;
namespace fs = std::filesystem;

namespace {

// The program's main window (the frame, of the program's name), as soon as it exists.
HWND MainWindowOf(CVorbelProcess& program, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (program.IsRunning() && std::chrono::steady_clock::now() < end) {
    if (HWND main = program.MainWindow()) return main;
    Sleep(5);
  }
  return nullptr;
}

std::string TopWindowsText(CVorbelProcess& program) {
  std::string text;
  for (HWND window : program.TopWindows(nullptr, nullptr)) {
    TCHAR cls[260] = {}, title[260] = {};
    GetClassName(window, cls, 260);
    GetWindowText(window, title, 260);
    text += platform::Utf16ToUtf8(cls) + " \"" + platform::Utf16ToUtf8(title) + "\" " +
            (IsWindowVisible(window) ? "shown" : "hidden") + "; ";
  }
  return text;
}

}  // namespace

TEST(EndToEndCloseTest, ClosingTheMainWindowEndsTheProgramAtOnceAndOnceLoaded) {
  fs::create_directories(TempDir() / "files");
  const std::u16string file = PlatformPath(TempDir() / "files" / "Tasks.vbd");
  MakeDataFile(file, 2000);
  for (const bool atOnce : {true, false}) {
    SCOPED_TRACE(atOnce ? "as soon as the window exists" : "once the file is loaded");
    CVorbelProcess program;
    ASSERT_TRUE(program.Start(u"\"" + file + u"\""));
    if (!atOnce) {
      ASSERT_NE(program.WaitForNotifyWindow(kStartTimeoutMs), nullptr);
    }
    HWND main = MainWindowOf(program, kStartTimeoutMs);
    ASSERT_NE(main, nullptr) << TopWindowsText(program);
    if (!atOnce) {
      // Loaded: the notify window answers that nothing is being loaded.
      DWORD_PTR loading = 1;
      for (int tries = 0; tries < 600 && loading != 0; ++tries) {
        if (!SendMessageTimeout(program.NotifyWindow(), WM_IS_DATA_LOADED, 0, 0, SMTO_NORMAL, 10000, &loading)) {
          break;
        }
        if (loading != 0) Sleep(100);
      }
    }
    PostMessage(main, WM_CLOSE, 0, 0);
    const DWORD code = program.WaitForExit(kStartTimeoutMs);
    EXPECT_EQ(code, 0u) << "still open: " << TopWindowsText(program);
  }
}

namespace {

// A top-level window of the process `pid` of the class (null: any) and with
// the title, or null.
HWND TopWindowOf(pid_t pid, LPCTSTR className, LPCTSTR title) {
  struct Search {
    DWORD process;
    LPCTSTR className;
    LPCTSTR title;
    HWND found;
  } search{static_cast<DWORD>(pid), className, title, nullptr};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        TCHAR cls[260] = {}, text[260] = {};
        GetClassName(window, cls, 260);
        GetWindowText(window, text, 260);
        if (owner != s->process || std::u16string(text) != s->title) return TRUE;
        if (s->className != nullptr ? std::u16string(cls) != s->className : !std::u16string(cls).starts_with(u"Afx:"))
          return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

// The sanitized program on a fresh machine (it makes its data file from the
// document list) ends with 0 after File > Exit: its exit status is the
// process's own, so a leak LeakSanitizer finds at exit fails it.
TEST(EndToEndCloseTest, FileExitOnAFreshMachineEndsWithNothingLeft) {
  fs::create_directories(DocumentsDir());
  ProcessSpec spec;
  spec.argv = {VORBEL_PROGRAM};
  spec.env = {"VORBEL_SCREEN=offscreen"};
  spec.stderrFile = TempDir() / "stderr.txt";
  const pid_t pid = StartProcess(spec);
  ASSERT_GT(pid, 0);
  HWND main = nullptr;
  ASSERT_TRUE(WaitUntil(
      "the main window and the notify window",
      [&] {
        main = TopWindowOf(pid, nullptr, u"Quendrix");
        return main != nullptr && TopWindowOf(pid, u"VBQ_Notify_Class", u"VBQ_Notify_Window") != nullptr;
      },
      kProgramPace));
  EXPECT_TRUE(fs::exists(DocumentsDir() / "Vorbel.vbd"));
  PostMessage(main, WM_COMMAND, ID_APP_EXIT, 0);
  const int exitCode = WaitProcess(pid, std::chrono::milliseconds(kStartTimeoutMs));
  std::ifstream in(spec.stderrFile);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(exitCode, 0) << said;
}
