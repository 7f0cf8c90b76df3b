// Two of the system's programs on one desktop (a private X server, each
// program with the SDL2 host in a desktop window of its own), started in
// either order on the same data file: the quick entry and the main program.
// A person goes from one to the other by a tap and types into each: the
// quick entry's Task field takes "Buy milk", which "Add task" adds (the main
// program stores it), and the caption edit of a task that the main
// program's Edit > New Task opens takes "Call Ann", stored on Enter. The keys that the desktop gives a
// program's window are that program's: once a second program had come to
// the front, the first one's keys went to the second one's main window,
// where they did nothing, until the second program ended.
#include "platform/base/Utf.h"
#include "platform/gui/Activation.h"
#include "platform/gui/Window.h"
#include "platform/system/Registry.h"
#include "tests/support/Wait.h"
#include "tests/vorbel/DataFileReads.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndDesktopSupport.h"
#include "tests/vorbel/EndToEndSetUpSupport.h"
#include "tests/vorbel/EndToEndTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace vorbel::test;
namespace fs = std::filesystem;

namespace {

// Where a person taps, on the 480 x 640 device screen of each program.
constexpr POINT kTaskField{280, 156};  // the quick entry's Task field
constexpr POINT kAddTask{227, 415};    // its "Add task" (Enter is its Close)
constexpr POINT kEditMenu{95, 612};    // the main program's outline menu bar
constexpr POINT kNewTaskItem{150, 74};  // Edit: New Task
constexpr const char16_t* kDialogTitle = u"New VBQ To-Do Item";
// Where each program's desktop window is put, side by side.
constexpr int kLeftX = 0;
constexpr int kRightX = 512;
constexpr int kFrameRoom = 64;  // a window manager's frame around a window, at most

// One program's desktop window on the test's X server.
class ProgramWindow {
 public:
  ProgramWindow(std::string display, DWORD pid) : display_(std::move(display)), pid_(pid) {}

  // Moved to the top of the screen at `left` (without a window manager the
  // programs' windows open one over the other, in the middle).
  bool MoveTo(int left) const {
    if (!MoveDesktopWindowOf(display_, pid_, left)) return false;
    // A window manager puts its frame there, the window inside it.
    return WaitUntil("the desktop window moved", [&] {
      RECT place{};
      return DesktopWindowPlaceOf(display_, pid_, &place) && place.left >= left && place.left < left + kFrameRoom &&
             place.top < kFrameRoom;
    });
  }
  DesktopPicture Picture() const { return GrabDesktopWindowOf(display_, pid_); }
  // The picture once it is another than `shown` and stands still; empty when it did not change.
  DesktopPicture SteadyPictureOtherThan(const DesktopPicture& shown) const {
    return WaitForSteadyDesktopOtherThan(display_, shown, kStartTimeoutMs, pid_);
  }
  bool Tap(POINT devicePoint) const { return ClickDesktopWindowOf(display_, pid_, devicePoint); }
  // Asked to close, as the desktop's close button does.
  bool Close() const { return CloseDesktopWindowOf(display_, pid_); }

 private:
  std::string display_;
  DWORD pid_;
};

// Whether the window in front (for every program) is one of the process's.
bool InFront(const CVorbelProcess& process) {
  DWORD pid = 0;
  const HWND front = GetForegroundWindow();
  return front != nullptr && GetWindowThreadProcessId(front, &pid) != 0 && pid == process.Id();
}

// A window's class and title, for messages.
std::string Named(HWND window) {
  TCHAR name[128] = {}, title[128] = {};
  GetClassName(window, name, 128);
  GetWindowText(window, title, 128);
  return platform::Utf16ToUtf8(name) + " \"" + platform::Utf16ToUtf8(title) + "\"";
}

// The desktop's window manager for these tests, where the machine has it.
constexpr const char* kWindowManager = "/usr/bin/openbox";

struct StartOrder {
  const char* name;
  bool quickEntryFirst;
  bool windowManager;  // the desktop has a window manager (else none: windows map where they ask)
};

void PrintTo(const StartOrder& order, std::ostream* os) { *os << order.name; }

class EndToEndTwoProgramsDesktopTest : public ::testing::TestWithParam<StartOrder> {
 protected:
  void SetUp() override {
    file_ = DocumentsDir() / "Vorbel.vbd";
    MakeDataFile(PlatformPath(file_), 2);  // "Task 1", "Task 2"
    if (!GetParam().windowManager || display_.name().empty()) return;
    if (access(kWindowManager, X_OK) != 0) GTEST_SKIP() << "SKIPPED LOUDLY: no window manager here (openbox)";
    ProcessSpec spec;
    spec.argv = {kWindowManager, "--sm-disable"};
    spec.env = {"DISPLAY=" + display_.name()};
    spec.stderrFile = "/dev/null";
    windowManager_ = StartProcess(spec);
    ASSERT_GT(windowManager_, 0);
    ASSERT_TRUE(WaitUntil("the window manager", [&] { return DesktopHasWindowManager(display_.name()); }));
  }
  void TearDown() override {
    EXPECT_TRUE(EndServicesHost()) << "the services host did not end";
    if (windowManager_ > 0) {
      kill(windowManager_, SIGTERM);
      WaitProcess(windowManager_);
    }
  }

  // The quick entry, set up as the README says, on the program's file.
  void StartQuickEntry() {
    ASSERT_EQ(RunSetUp(), 0);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQNewMenu", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string file = PlatformPath(file_);
    RegSetValueEx(key, u"LastUsedDataFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                  static_cast<DWORD>((file.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    ASSERT_TRUE(entry_.Start(u"", PlatformPath(InstallFolder() / "vbqrapidtaskentry"), {}, display_.name()));
    ASSERT_TRUE(WaitUntil("the quick entry dialog", [] { return FindWindow(nullptr, kDialogTitle) != nullptr; },
                          kProgramPace));
    ASSERT_FALSE(ProgramWindow(display_.name(), entry_.Id()).SteadyPictureOtherThan({}).empty())
        << "the quick entry shows nothing";
  }
  void StartProgram() {
    ASSERT_TRUE(StartShownOnDesktop(program_, display_.name(), Quoted(PlatformPath(file_))));
    ASSERT_NE(program_.WaitForNotifyWindow(kStartTimeoutMs), nullptr) << "the program did not start";
    ASSERT_FALSE(ProgramWindow(display_.name(), program_.Id()).SteadyPictureOtherThan({}).empty())
        << "the program shows nothing";
  }
  std::vector<std::string> Captions() { return ReadColumn(file_, "select Caption from TodoItems order by Caption"); }
  bool Stored(const std::string& caption) {
    for (const std::string& stored : Captions())
      if (stored == caption) return true;
    return false;
  }

  VirtualDisplay display_;
  fs::path file_;
  CVorbelProcess entry_;
  CVorbelProcess program_;
  pid_t windowManager_ = 0;
};

}  // namespace

TEST_P(EndToEndTwoProgramsDesktopTest, EachProgramTakesTheKeysTypedIntoItsWindow) {
  SKIP_WITHOUT_DISPLAY();
  if (GetParam().quickEntryFirst) {
    StartQuickEntry();
    ASSERT_FALSE(HasFatalFailure());
    StartProgram();
  } else {
    StartProgram();
    ASSERT_FALSE(HasFatalFailure());
    StartQuickEntry();
  }
  ASSERT_FALSE(HasFatalFailure());
  const ProgramWindow entry(display_.name(), entry_.Id());
  const ProgramWindow program(display_.name(), program_.Id());
  ASSERT_TRUE(entry.MoveTo(kLeftX));
  ASSERT_TRUE(program.MoveTo(kRightX));

  // Into the quick entry: a tap on its Task field, the caption, a tap on "Add task".
  ASSERT_TRUE(entry.Tap(kTaskField));
  // Each tap brings its program in front, for every program.
  EXPECT_TRUE(WaitUntil("the quick entry in front", [&] { return InFront(entry_); })) << Named(GetForegroundWindow());
  ASSERT_TRUE(TypeOnDesktop(display_.name(), "Buy milk"));
  ASSERT_TRUE(entry.Tap(kAddTask));
  EXPECT_TRUE(WaitUntil("the typed task stored", [&] { return Stored("Buy milk"); }, kProgramPace))
      << "the keys did not reach the quick entry's Task field";

  // Into the main program: Edit > New Task by taps opens the new task's
  // caption edit (the input panel comes up with it); its caption, Enter.
  const DesktopPicture before = program.Picture();
  ASSERT_TRUE(program.Tap(kEditMenu));
  EXPECT_TRUE(WaitUntil("the program in front", [&] { return InFront(program_); })) << Named(GetForegroundWindow());
  const DesktopPicture menu = program.SteadyPictureOtherThan(before);
  ASSERT_FALSE(menu.empty()) << "the tap did not open the Edit menu";
  ASSERT_TRUE(program.Tap(kNewTaskItem));
  ASSERT_FALSE(program.SteadyPictureOtherThan(menu).empty()) << "no caption edit for the new task";
  ASSERT_TRUE(TypeOnDesktop(display_.name(), "Call Ann", {"Return"}));
  EXPECT_TRUE(WaitUntil("the new caption stored", [&] { return Stored("Call Ann"); }, kProgramPace))
      << "the keys did not reach the program's caption edit; the file has " << ::testing::PrintToString(Captions());

  // And back into the quick entry once more.
  ASSERT_TRUE(entry.Tap(kTaskField));
  EXPECT_TRUE(WaitUntil("the quick entry in front again", [&] { return InFront(entry_); }))
      << Named(GetForegroundWindow());
  ASSERT_TRUE(TypeOnDesktop(display_.name(), "Buy bread"));
  ASSERT_TRUE(entry.Tap(kAddTask));
  EXPECT_TRUE(WaitUntil("the second typed task stored", [&] { return Stored("Buy bread"); }, kProgramPace))
      << "the keys did not reach the quick entry after the program had them";

  EXPECT_TRUE(entry.Close());
  EXPECT_EQ(entry_.WaitForExit(kStartTimeoutMs), 0u) << entry_.EndReport();
  EXPECT_TRUE(program.Close());
  EXPECT_EQ(program_.WaitForExit(kStartTimeoutMs), 0u) << program_.EndReport();
}

const StartOrder kOrders[] = {
    {"QuickEntryFirst", true, false},
    {"ProgramFirst", false, false},
    {"QuickEntryFirstWithAWindowManager", true, true},
    {"ProgramFirstWithAWindowManager", false, true},
};

INSTANTIATE_TEST_SUITE_P(Orders, EndToEndTwoProgramsDesktopTest, ::testing::ValuesIn(kOrders),
                         [](const ::testing::TestParamInfo<StartOrder>& info) { return std::string(info.param.name); });
