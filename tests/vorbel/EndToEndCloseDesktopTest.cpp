// Closing the real, sanitized program on a desktop while another window of it
// is up, as a person leaves it: the modeless Find dialog (on the outline, on
// the to-do page with the input panel raised from it), a menu and its
// sub-menu, a tap-and-hold menu, a held toolbar button's tip, Task
// Properties over the Find dialog, the document list. Each window can go
// before the one that holds it; whichever goes first, File > Exit, an end
// signal (SIGTERM) and the desktop's close button end the program in order,
// with 0 and without a sanitizer's report.
#include "platform/base/Utf.h"
#include "platform/system/Path.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeer.h"
#include "tests/support/Wait.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndDesktopSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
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

// What a person does before leaving: a tap, or a press held down (until
// the window named by `shows`, class or "title", stands on the screen).
struct Touch {
  POINT at;
  const char* shows = nullptr;
  bool held = false;
};

enum class End { kFileExit, kSignal, kCloseButton };

// The touches bring up the windows named in `up` (each a class or a "title").
struct Case {
  const char* name;
  std::vector<Touch> touches;
  std::vector<const char*> up;
  End end;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::vector<Touch> kOutlineFind = {{kFirstRow}, {kEditMenu}, {kOutlineFindItem}};
const std::vector<Touch> kTodoFindWithInputPanel = {{kTodoTab}, {kEditMenu}, {kTodoFindItem}, {kFindInputPanel}};
const std::vector<Touch> kSubMenu = {{kFirstRow}, {kEditMenu}, {kTaskOperations}};
const std::vector<Touch> kPropertiesOverFind = {
    {kFirstRow}, {kEditMenu}, {kOutlineFindItem}, {kEditMenu}, {kOutlineTaskDetails}};
const std::vector<Touch> kHeldRow = {{kFirstRow, "VorbelPopupMenu", true}};
const std::vector<Touch> kHeldButton = {{kNewTaskButton, "tooltips_class32", true}};
const std::vector<Touch> kDocumentList = {{kFileMenu}, {kOpenItem}};

const Case kCases[] = {
    {"FindOnTheOutlineThenFileExit", kOutlineFind, {"\"Find\""}, End::kFileExit},
    {"FindOnTheOutlineThenSignal", kOutlineFind, {"\"Find\""}, End::kSignal},
    {"FindOnTheOutlineThenCloseButton", kOutlineFind, {"\"Find\""}, End::kCloseButton},
    {"FindWithInputPanelOnTheTodoPageThenFileExit", kTodoFindWithInputPanel, {"\"Find\"", "VorbelSipPanel"}, End::kFileExit},
    {"FindWithInputPanelOnTheTodoPageThenSignal", kTodoFindWithInputPanel, {"\"Find\"", "VorbelSipPanel"}, End::kSignal},
    {"SubMenuThenSignal", kSubMenu, {"VorbelPopupMenu", "VorbelPopupMenu"}, End::kSignal},
    {"SubMenuThenCloseButton", kSubMenu, {"VorbelPopupMenu", "VorbelPopupMenu"}, End::kCloseButton},
    {"TapAndHoldMenuThenSignal", kHeldRow, {"VorbelPopupMenu"}, End::kSignal},
    {"HeldButtonsTipThenSignal", kHeldButton, {"tooltips_class32"}, End::kSignal},
    {"TaskPropertiesOverFindThenSignal", kPropertiesOverFind, {"\"Find\"", "\"Task Properties\""}, End::kSignal},
    {"TaskPropertiesOverFindThenCloseButton", kPropertiesOverFind, {"\"Find\"", "\"Task Properties\""},
     End::kCloseButton},
    {"DocumentListThenSignal", kDocumentList, {}, End::kSignal},  // the list's window stays made while hidden
};

// The process's top-level windows, `class "title"` each, one a line.
std::string TopWindowsOf(pid_t pid) {
  std::string shown;
  std::pair<pid_t, std::string*> search(pid, &shown);
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<std::pair<pid_t, std::string*>*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != static_cast<DWORD>(s->first)) return TRUE;
        TCHAR cls[260] = {}, title[260] = {};
        GetClassName(window, cls, 260);
        GetWindowText(window, title, 260);
        *s->second += platform::Utf16ToUtf8(cls) + " \"" + platform::Utf16ToUtf8(title) + "\"\n";
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return shown;
}

// How many of the lines name `window` (a class, or a "title").
int CountNamed(const std::string& lines, const std::string& window) {
  int count = 0;
  for (size_t at = lines.find(window); at != std::string::npos; at = lines.find(window, at + 1)) ++count;
  return count;
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class EndToEndCloseDesktopTest : public DesktopProgramTest, public ::testing::WithParamInterface<Case> {
 protected:
  void TearDown() override {
    if (pid_ > 0) {
      ReleaseDesktop(display_.name());
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // The program on the desktop with `file`, its standard error in `errors_`,
  // once its window stands still. A busy X server may refuse its first
  // connection (it then ends at once): it is started again.
  bool Start(const std::u16string& file) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      ProcessSpec spec;
      spec.argv = {VORBEL_PROGRAM, platform::Utf16ToUtf8(file)};
      spec.env = {"DISPLAY=" + display_.name(), "SDL_VIDEODRIVER=x11", "VORBEL_SCREEN_SIZE=480x640"};
      spec.unsetEnv = {"VORBEL_SCREEN"};
      spec.stderrFile = errors_;
      pid_ = StartProcess(spec);
      if (pid_ <= 0) return false;
      RECT place{};
      const bool shown = WaitUntil(
          "the program's window on the desktop",
          [&] { return DesktopWindowPlace(display_.name(), &place) || waitpid(pid_, nullptr, WNOHANG) == pid_; },
          kProgramPace);
      if (shown && DesktopWindowPlace(display_.name(), &place)) {
        shown_ = WaitForSteadyDesktop(display_.name(), kStartTimeoutMs);
        return !shown_.empty();
      }
      pid_ = -1;  // ended (and reaped) before it showed
    }
    return false;
  }

  // Its exit status once it ended (-1: not within the time, or not by an exit).
  int Ended() {
    const int status = WaitProcess(pid_, std::chrono::milliseconds(kStartTimeoutMs));
    pid_ = -1;
    return status;
  }

  pid_t pid_ = -1;
  fs::path errors_ = TempDir() / "vorbel-stderr.txt";
};

TEST_P(EndToEndCloseDesktopTest, TheProgramEndsInOrderWithAnotherOfItsWindowsUp) {
  SKIP_WITHOUT_DISPLAY();
  const Case& c = GetParam();
  fs::create_directories(TempDir() / "files");
  const std::u16string file = PlatformPath(TempDir() / "files" / "Tasks.vbd");
  MakeDataFile(file, 2);
  ASSERT_TRUE(Start(file)) << ReadText(errors_);
  for (const Touch& touch : c.touches) {
    if (touch.held) {
      ASSERT_TRUE(PressDesktop(display_.name(), touch.at));
      ASSERT_TRUE(WaitUntil(touch.shows, [&] { return CountNamed(TopWindowsOf(pid_), touch.shows) > 0; },
                            kProgramPace));
      shown_ = WaitForSteadyDesktop(display_.name(), kStartTimeoutMs);
    } else {
      Tap(touch.at);
    }
    ASSERT_FALSE(shown_.empty()) << "no answer to the touch at " << touch.at.x << ", " << touch.at.y;
  }
  const std::string up = TopWindowsOf(pid_);
  for (const char* window : c.up) {
    EXPECT_EQ(CountNamed(up, window), static_cast<int>(std::count(c.up.begin(), c.up.end(), std::string(window))))
        << window << " is not up; shown:\n" << up;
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
  }
  const int status = Ended();
  ReleaseDesktop(display_.name());
  const std::string said = ReadText(errors_);
  const bool reported = said.find("Sanitizer") != std::string::npos || said.find("runtime error") != std::string::npos;
  EXPECT_TRUE(status == 0 && !reported) << "exit status " << status << "; it wrote:\n" << said;
  EXPECT_EQ(FileTaskCaptions(file).size(), 2u) << "the file as it was";
}

INSTANTIATE_TEST_SUITE_P(Windows, EndToEndCloseDesktopTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace vorbel::test::closing_with_windows_up
