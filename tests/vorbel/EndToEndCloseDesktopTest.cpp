// Closing the real, sanitized program on a desktop while another window of it
// is up, as a person leaves it: the modeless Find dialog (on the outline, on
// the to-do page with the input panel raised from it), a menu with its
// sub-menu, a tap-and-hold menu, a held toolbar button's tip, Task
// Properties over the Find dialog, the document list, a device sync's wait
// window (another thread's window in the main window). Each of these
// windows can go before what holds it, and the handler that opened a menu
// or a dialog still runs beneath it. File > Exit, an end signal (SIGTERM), the
// desktop's close button and a close asked for by another program end the
// program in order, with 0 and without a sanitizer's report.
#include "platform/base/Utf.h"
#include "platform/system/Handle.h"
#include "platform/system/Mutex.h"
#include "platform/system/Path.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeer.h"
#include "tests/support/Wait.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndDesktopStart.h"
#include "tests/vorbel/EndToEndDesktopSupport.h"
#include "vorbel/NotifyProtocol.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

// Named, not anonymous: the unity build puts the other desktop tests, with
// their own names for the same places, into the same file.
namespace vorbel::test::closing_with_windows_up {

namespace fs = std::filesystem;

// Where a person taps on the 480 x 640 device screen.
constexpr POINT kFirstRow{120, 22};
constexpr POINT kFileMenu{30, 612};
constexpr POINT kEditMenu{95, 612};
constexpr POINT kExitItem{60, 566};             // File: Exit
constexpr POINT kOpenItem{75, 243};             // File: Open...
constexpr POINT kOutlineFindItem{130, 438};     // the outline's Edit: Find...
constexpr POINT kOutlineTaskDetails{160, 585};  // the outline's Edit: Task Details
constexpr POINT kTaskOperations{185, 250};      // the outline's Edit: Task Operations
constexpr POINT kNewTaskButton{320, 612};       // on the outline's toolbar, with a tip
constexpr POINT kTodoTab{140, 565};
constexpr POINT kTodoFindItem{130, 419};        // the to-do page's Edit: Find...
constexpr POINT kFindInputPanel{435, 560};      // the input panel's button in the Find dialog's bar

// What a person does before leaving: a tap, or a press held down until the
// window named by `shows` (a class) is there.
struct Touch {
  POINT at;
  const char* shows = nullptr;
};

// The touches (or the start of a device sync) bring the windows named in
// `up` (classes, or "titles") up.
struct Up {
  const char* name;
  std::vector<Touch> touches;
  std::vector<const char*> up;
  bool menuBarReachable;  // File > Exit can be tapped
  bool deviceSync = false;
};

const Up kUps[] = {
    {"FindOnTheOutline", {{kFirstRow}, {kEditMenu}, {kOutlineFindItem}}, {"\"Find\""}, true},
    {"FindWithInputPanelOnTheTodoPage",
     {{kTodoTab}, {kEditMenu}, {kTodoFindItem}, {kFindInputPanel}},
     {"\"Find\"", "VorbelSipPanel"},
     true},
    {"SubMenu", {{kFirstRow}, {kEditMenu}, {kTaskOperations}}, {"VorbelPopupMenu", "VorbelPopupMenu"}, false},
    {"TapAndHoldMenu", {{kFirstRow, "VorbelPopupMenu"}}, {"VorbelPopupMenu"}, false},
    {"HeldButtonsTip", {{kNewTaskButton, "tooltips_class32"}}, {"tooltips_class32"}, false},
    {"TaskPropertiesOverFind",
     {{kFirstRow}, {kEditMenu}, {kOutlineFindItem}, {kEditMenu}, {kOutlineTaskDetails}},
     {"\"Find\"", "\"Task Properties\""},
     false},
    {"DocumentList", {{kFileMenu}, {kOpenItem}}, {}, false},  // its window stays made while hidden
    {"DeviceSyncWait", {}, {}, false, true},  // a child of the main window
};

enum class End { kFileExit, kSignal, kCloseButton, kAnotherProgramsClose };

struct Case {
  const Up* up;
  End end;
  std::string name;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Every window with an end signal and another program's close (a WM_CLOSE
// that its handlers' loops take in), with File > Exit where that can be
// tapped; the desktop's close button (an end request, as the signal) with
// the Find dialog.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const Up& up : kUps) {
    const std::string name = up.name;
    if (up.menuBarReachable) cases.push_back({&up, End::kFileExit, name + "ThenFileExit"});
    cases.push_back({&up, End::kSignal, name + "ThenSignal"});
    cases.push_back({&up, End::kAnotherProgramsClose, name + "ThenAnotherProgramsClose"});
  }
  cases.push_back({&kUps[0], End::kCloseButton, std::string(kUps[0].name) + "ThenCloseButton"});
  return cases;
}

struct TopWindow {
  HWND hwnd;
  std::string line;  // class "title"
};

// The process's top-level windows.
std::vector<TopWindow> TopWindowsOf(pid_t pid) {
  struct Search {
    pid_t pid;
    std::vector<TopWindow> found;
  } search{pid, {}};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != static_cast<DWORD>(s->pid)) return TRUE;
        TCHAR cls[260] = {}, title[260] = {};
        GetClassName(window, cls, 260);
        GetWindowText(window, title, 260);
        s->found.push_back({window, platform::Utf16ToUtf8(cls) + " \"" + platform::Utf16ToUtf8(title) + "\""});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// How many of the windows `name` names (a class, or a "title").
int CountNamed(const std::vector<TopWindow>& windows, const std::string& name) {
  return static_cast<int>(std::count_if(windows.begin(), windows.end(), [&](const TopWindow& w) {
    return w.line.find(name) != std::string::npos;
  }));
}

std::string Listed(const std::vector<TopWindow>& windows) {
  std::string text;
  for (const TopWindow& w : windows) text += w.line + "\n";
  return text;
}

class EndToEndCloseDesktopTest : public DesktopProgramTest, public ::testing::WithParamInterface<Case> {
 protected:
  void TearDown() override {
    if (pid_ > 0) {
      ReleaseDesktop(display_.name());
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (syncMutex_ != nullptr) CloseHandle(syncMutex_);
  }

  // The program on the desktop with `file`, its standard error in `errors_`,
  // once its window stands still.
  bool Start(const std::u16string& file) {
    return StartSteadyOnDesktop(display_.name(), file, {}, errors_, &pid_, &shown_);
  }

  // The program's top-level window whose line starts with `start` and ends with `end`, or null.
  HWND ProgramWindow(const std::string& start, const std::string& end) const {
    for (const auto& w : TopWindowsOf(pid_)) {
      if (w.line.starts_with(start) && w.line.ends_with(end)) return w.hwnd;
    }
    return nullptr;
  }

  // As the device sync library starts a sync of the open file: it holds the
  // library's mutex and tells the notify window; the wait window shows.
  void StartDeviceSync(const std::u16string& file) {
    syncMutex_ = CreateMutex(nullptr, FALSE, u"VBQSYNC_MUTEX");
    const HWND notify = ProgramWindow("VBQ_Notify_Class", "");
    ASSERT_NE(notify, nullptr);
    std::vector<BYTE> block(FILE_MESSAGE_DATA_SIZE);
    const DWORD version = 1, mode = SYNC_GET;
    std::memcpy(block.data() + NOTIFY_VERSION_OFFSET, &version, 4);
    std::memcpy(block.data() + FILE_MODE_OFFSET, &mode, 4);
    std::memcpy(block.data() + FILE_FILE_OFFSET, file.c_str(), (file.size() + 1) * sizeof(char16_t));
    COPYDATASTRUCT data{MSG_SYNC_START, static_cast<DWORD>(block.size()), block.data()};
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeout(notify, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL,
                                   kStartTimeoutMs, &answer));
    shown_ = WaitForSteadyDesktopOtherThan(display_.name(), shown_, kStartTimeoutMs);
  }

  pid_t pid_ = -1;
  fs::path errors_ = TempDir() / "vorbel-stderr.txt";
  HANDLE syncMutex_ = nullptr;
};

TEST_P(EndToEndCloseDesktopTest, TheProgramEndsInOrderWithAnotherOfItsWindowsUp) {
  SKIP_WITHOUT_DISPLAY();
  const Case& c = GetParam();
  fs::create_directories(TempDir() / "files");
  const std::u16string file = PlatformPath(TempDir() / "files" / "Tasks.vbd");
  MakeDataFile(file, 2);
  ASSERT_TRUE(Start(file)) << ReadText(errors_);
  if (c.up->deviceSync) {
    ASSERT_NO_FATAL_FAILURE(StartDeviceSync(file));
    ASSERT_FALSE(shown_.empty()) << "no wait window";
  }
  for (const Touch& touch : c.up->touches) {
    if (touch.shows != nullptr) {  // held
      ASSERT_TRUE(PressDesktop(display_.name(), touch.at));
      ASSERT_TRUE(WaitUntil(
          touch.shows, [&] { return CountNamed(TopWindowsOf(pid_), touch.shows) > 0; }, kProgramPace));
      shown_ = WaitForSteadyDesktop(display_.name(), kStartTimeoutMs);
    } else {
      Tap(touch.at);
    }
    ASSERT_FALSE(shown_.empty()) << "no answer to the touch at " << touch.at.x << ", " << touch.at.y;
  }
  const std::vector<TopWindow> windows = TopWindowsOf(pid_);
  for (const char* window : c.up->up) {
    const auto wanted = std::count(c.up->up.begin(), c.up->up.end(), std::string(window));
    EXPECT_EQ(CountNamed(windows, window), wanted) << window << " is not up; there are:\n" << Listed(windows);
  }

  switch (c.end) {
    case End::kFileExit:
      Tap(kFileMenu);
      ASSERT_TRUE(ClickDesktop(display_.name(), kExitItem));
      break;
    case End::kSignal:
      ASSERT_EQ(kill(pid_, SIGTERM), 0);
      break;
    case End::kCloseButton:
      ASSERT_TRUE(CloseDesktopWindow(display_.name()));
      break;
    case End::kAnotherProgramsClose: {
      const HWND main = ProgramWindow("Afx:", " \"Quendrix\"");
      ASSERT_NE(main, nullptr) << Listed(windows);
      ASSERT_TRUE(PostMessage(main, WM_CLOSE, 0, 0));
      break;
    }
  }
  const AskedEnd end = WaitForAskedEnd(pid_, display_.name(), errors_);
  pid_ = -1;
  EXPECT_TRUE(end.InOrder()) << end.Account();
  EXPECT_EQ(FileTaskCaptions(file).size(), 2u) << "the file as it was";
}

INSTANTIATE_TEST_SUITE_P(Windows, EndToEndCloseDesktopTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace vorbel::test::closing_with_windows_up
