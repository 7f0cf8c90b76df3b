// Closing the real program's main window, as a desktop or a person does it:
// as soon as the window exists and once the file is loaded, the program ends
// in order with 0, without a second request.
#include "app/AppMessages.h"
#include "platform/base/Utf.h"
#include "platform/system/Path.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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
