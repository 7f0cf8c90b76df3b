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

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Xlib last: its macros would break the headers above.
#include "tests/platform/desktop/XImagePixels.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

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

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// The desktop (X) window that a process shows: the first mapped window
// below `under` whose _NET_WM_PID is `pid`.
Window WindowOfProcess(Display* x, Window under, DWORD pid) {
  Atom pidAtom = XInternAtom(x, "_NET_WM_PID", True);
  if (pidAtom != 0) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, under, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
      const bool same = format == 32 && count == 1 && *reinterpret_cast<unsigned long*>(data) == pid;
      XFree(data);
      XWindowAttributes attributes{};
      if (same && XGetWindowAttributes(x, under, &attributes) && attributes.map_state == IsViewable) return under;
    }
  }
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(x, under, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < n && found == 0; ++i) found = WindowOfProcess(x, children[i], pid);
  if (children != nullptr) XFree(children);
  return found;
}

// One program's desktop window on the test's X server.
class ProgramWindow {
 public:
  ProgramWindow(std::string display, DWORD pid) : display_(std::move(display)), pid_(pid) {}

  // Its place on the screen; none while it has no window.
  std::optional<RECT> Place() const {
    std::optional<RECT> place;
    WithWindow([&](Display* x, Window w) {
      XWindowAttributes attributes{};
      if (!XGetWindowAttributes(x, w, &attributes)) return;
      int left = 0, top = 0;
      Window child = 0;
      XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &left, &top, &child);
      place = RECT{left, top, left + attributes.width, top + attributes.height};
    });
    return place;
  }
  // Moved to the top of the screen at `left` (without a window manager the
  // programs' windows open one over the other, in the middle).
  bool MoveTo(int left) const {
    WithWindow([&](Display* x, Window w) {
      XMoveWindow(x, w, left, 0);
      XSync(x, False);
    });
    return WaitUntil("the desktop window moved", [&] {
      const std::optional<RECT> place = Place();
      return place && place->left == left && place->top == 0;
    });
  }
  // Its picture as the screen shows it; empty while it has no window.
  DesktopPicture Picture() const {
    DesktopPicture picture;
    const std::optional<RECT> place = Place();
    if (!place) return picture;
    WithWindow([&](Display* x, Window) {
      const int width = place->right - place->left, height = place->bottom - place->top;
      if (XImage* shot = XGetImage(x, DefaultRootWindow(x), place->left, place->top, width, height, AllPlanes,
                                   ZPixmap)) {
        picture.width = width;
        picture.height = height;
        picture.pixels.resize(static_cast<size_t>(width) * height);
        ReadRgbPixels(shot, width, height, picture.pixels.data());
        XDestroyImage(shot);
      }
    });
    return picture;
  }
  // The picture once it is another than `shown` and has stood for half a
  // second; empty when it did not change.
  DesktopPicture SteadyPictureOtherThan(const DesktopPicture& shown) const {
    using Clock = std::chrono::steady_clock;
    DesktopPicture last;
    Clock::time_point since{};
    const auto end = Clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (Clock::now() < end) {
      DesktopPicture now = Picture();
      if (now.empty() || now == shown) {
        last = {};
      } else if (!(now == last)) {
        last = std::move(now);
        since = Clock::now();
      } else if (Clock::now() - since >= std::chrono::milliseconds(500)) {
        return last;
      }
      Sleep(50);
    }
    return {};
  }
  // A tap of the desktop's mouse at a point of the program's device screen.
  bool Tap(POINT devicePoint) const {
    const std::optional<RECT> place = Place();
    if (!place) return false;
    ProcessSpec spec;
    spec.argv = {"xdotool",
                 "mousemove",
                 "--sync",
                 std::to_string(place->left + devicePoint.x),
                 std::to_string(place->top + devicePoint.y),
                 "click",
                 "1"};
    spec.env = {"DISPLAY=" + display_};
    return WaitProcess(StartProcess(spec)) == 0;
  }

  // Asked to close, as the desktop's close button does (the window
  // manager's delete request).
  bool Close() const {
    bool sent = false;
    WithWindow([&](Display* x, Window w) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = w;
      event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
      event.xclient.data.l[1] = CurrentTime;
      sent = XSendEvent(x, w, False, NoEventMask, &event) != 0;
      XSync(x, False);
    });
    return sent;
  }

 private:
  template <typename Use>
  void WithWindow(Use use) const {
    static const auto installed = XSetErrorHandler(IgnoreXErrors);
    (void)installed;
    Display* x = XOpenDisplay(display_.c_str());
    if (x == nullptr) return;
    if (const Window w = WindowOfProcess(x, DefaultRootWindow(x), pid_); w != 0) use(x, w);
    XCloseDisplay(x);
  }

  std::string display_;
  DWORD pid_;
};

// Text typed on the desktop's keyboard into the window that has it, then keys.
bool Type(const std::string& display, const std::string& text, const std::vector<std::string>& keys = {}) {
  ProcessSpec spec;
  spec.env = {"DISPLAY=" + display};
  if (!text.empty()) {
    spec.argv = {"xdotool", "type", "--delay", "60", text};
    if (WaitProcess(StartProcess(spec)) != 0) return false;
  }
  for (const std::string& key : keys) {
    spec.argv = {"xdotool", "key", key};
    if (WaitProcess(StartProcess(spec)) != 0) return false;
  }
  return true;
}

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

struct StartOrder {
  const char* name;
  bool quickEntryFirst;
};

void PrintTo(const StartOrder& order, std::ostream* os) { *os << order.name; }

class EndToEndTwoProgramsDesktopTest : public ::testing::TestWithParam<StartOrder> {
 protected:
  void SetUp() override {
    file_ = DocumentsDir() / "Vorbel.vbd";
    MakeDataFile(PlatformPath(file_), 2);  // "Task 1", "Task 2"
  }
  void TearDown() override { EXPECT_TRUE(EndServicesHost()) << "the services host did not end"; }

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
  ASSERT_TRUE(Type(display_.name(), "Buy milk"));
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
  ASSERT_TRUE(Type(display_.name(), "Call Ann", {"Return"}));
  EXPECT_TRUE(WaitUntil("the new caption stored", [&] { return Stored("Call Ann"); }, kProgramPace))
      << "the keys did not reach the program's caption edit; the file has " << ::testing::PrintToString(Captions());

  // And back into the quick entry once more.
  ASSERT_TRUE(entry.Tap(kTaskField));
  EXPECT_TRUE(WaitUntil("the quick entry in front again", [&] { return InFront(entry_); }))
      << Named(GetForegroundWindow());
  ASSERT_TRUE(Type(display_.name(), "Buy bread"));
  ASSERT_TRUE(entry.Tap(kAddTask));
  EXPECT_TRUE(WaitUntil("the second typed task stored", [&] { return Stored("Buy bread"); }, kProgramPace))
      << "the keys did not reach the quick entry after the program had them";

  EXPECT_TRUE(entry.Close());
  EXPECT_EQ(entry_.WaitForExit(kStartTimeoutMs), 0u) << entry_.EndReport();
  EXPECT_TRUE(program.Close());
  EXPECT_EQ(program_.WaitForExit(kStartTimeoutMs), 0u) << program_.EndReport();
}

const StartOrder kOrders[] = {
    {"QuickEntryFirst", true},
    {"ProgramFirst", false},
};

INSTANTIATE_TEST_SUITE_P(Orders, EndToEndTwoProgramsDesktopTest, ::testing::ValuesIn(kOrders),
                         [](const ::testing::TestParamInfo<StartOrder>& info) { return std::string(info.param.name); });
