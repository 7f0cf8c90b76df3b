#include "tests/vorbel/EndToEndDesktopSupport.h"

#include "tests/platform/desktop/XImagePixels.h"
#include "tests/support/Picture.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

// Last: Xlib's macros (None, Always...) would clash with names above.
#include <signal.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vorbel::test {
namespace {

namespace fs = std::filesystem;

// The program's windows come and go while the tests walk the tree: a window
// gone between listing and asking is no answer, not a reason to end the test
// (Xlib's own handler exits the process, leaving the program and its server
// running).
int IgnoreGoneWindow(Display*, XErrorEvent*) { return 0; }

Display* OpenDisplay(const std::string& display) {
  static const auto installed = XSetErrorHandler(IgnoreGoneWindow);
  (void)installed;
  return XOpenDisplay(display.c_str());
}

// The first mapped window at or below `under` that `matches` (x, window).
template <typename Match>
Window FindMapped(Display* x, Window under, const Match& matches) {
  XWindowAttributes attributes{};
  if (matches(x, under) && XGetWindowAttributes(x, under, &attributes) && attributes.map_state == IsViewable)
    return under;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(x, under, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) found = FindMapped(x, children[i], matches);
  if (children != nullptr) XFree(children);
  return found;
}

// The first mapped window below `under` whose name is `title`.
Window FindNamed(Display* x, Window under, const char* title) {
  return FindMapped(x, under, [title](Display* display, Window w) {
    char* name = nullptr;
    if (!XFetchName(display, w, &name) || name == nullptr) return false;
    const bool same = std::string(name) == title;
    XFree(name);
    return same;
  });
}

// The first mapped window below `under` that process `pid` shows (its _NET_WM_PID).
Window FindOfProcess(Display* x, Window under, DWORD pid) {
  const Atom pidAtom = XInternAtom(x, "_NET_WM_PID", True);
  if (pidAtom == 0) return 0;  // no window says its process
  return FindMapped(x, under, [pidAtom, pid](Display* display, Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, w, pidAtom, 0, 1, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) != Success ||
        data == nullptr)
      return false;
    const bool same = format == 32 && count == 1 && *reinterpret_cast<unsigned long*>(data) == pid;
    XFree(data);
    return same;
  });
}

// How many mapped windows below `under` are named `title`.
int CountNamed(Display* x, Window under, const char* title) {
  int count = 0;
  char* name = nullptr;
  if (XFetchName(x, under, &name) && name != nullptr) {
    const bool same = std::string(name) == title;
    XFree(name);
    XWindowAttributes attributes{};
    if (same && XGetWindowAttributes(x, under, &attributes) && attributes.map_state == IsViewable) ++count;
  }
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(x, under, &root, &parent, &children, &n)) return count;
  for (unsigned int i = 0; i < n; ++i) count += CountNamed(x, children[i], title);
  if (children != nullptr) XFree(children);
  return count;
}

// Finds the desktop window a step is about: by its title, or by its process.
struct WindowChoice {
  const char* title = "Quendrix";
  DWORD pid = 0;  // when set, the process's window whatever its title
  Window Find(Display* x) const {
    return pid != 0 ? FindOfProcess(x, DefaultRootWindow(x), pid) : FindNamed(x, DefaultRootWindow(x), title);
  }
};

// What this process's children (the program, the X server) do: all wait
// for something (idle), one runs, waits for a processor or for the disk
// (busy), or there are none to see.
enum class Activity { kIdle, kBusy, kUnseen };

// The state letter of each thread of process `pid` (R running or runnable,
// D waiting for the disk, S sleeping...); empty when it is gone.
std::string ThreadStates(const std::string& pid) {
  std::string states;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + pid + "/task", error)) {
    std::ifstream in(task.path() / "stat");
    std::string line;
    if (!std::getline(in, line)) continue;
    const size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size()) states += line[close + 2];
  }
  return states;
}

Activity ChildActivity() {
  // Each thread of this process lists the children it started.
  bool any = false;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/self/task", error)) {
    std::ifstream children(task.path() / "children");
    std::string pid;
    while (children >> pid) {
      any = true;
      if (ThreadStates(pid).find_first_of("RD") != std::string::npos) return Activity::kBusy;
    }
  }
  return any ? Activity::kIdle : Activity::kUnseen;
}

// The window's rectangle on the screen.
bool PlaceOf(Display* x, Window w, RECT* place) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(x, w, &attributes)) return false;
  int rootX = 0, rootY = 0;
  Window child = 0;
  XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &rootX, &rootY, &child);
  *place = RECT{rootX, rootY, rootX + attributes.width, rootY + attributes.height};
  return true;
}

bool PlaceOfChosen(const std::string& display, const WindowChoice& choice, RECT* place) {
  Display* x = OpenDisplay(display);
  if (x == nullptr) return false;
  const Window w = choice.Find(x);
  const bool found = w != 0 && PlaceOf(x, w, place);
  XCloseDisplay(x);
  return found;
}

DesktopPicture GrabChosen(const std::string& display, const WindowChoice& choice) {
  DesktopPicture picture;
  Display* x = OpenDisplay(display);
  if (x == nullptr) return picture;
  RECT place{};
  const Window w = choice.Find(x);
  // Read from the screen: what a person sees, windows over it included.
  if (w != 0 && PlaceOf(x, w, &place)) {
    const int width = place.right - place.left, height = place.bottom - place.top;
    if (XImage* shot = XGetImage(x, DefaultRootWindow(x), place.left, place.top, width, height, AllPlanes, ZPixmap)) {
      picture.width = width;
      picture.height = height;
      picture.pixels.resize(static_cast<size_t>(width) * height);
      ReadRgbPixels(shot, width, height, picture.pixels.data());
      XDestroyImage(shot);
    }
  }
  XCloseDisplay(x);
  return picture;
}

}  // namespace

bool DesktopWindowPlace(const std::string& display, RECT* place, const char* title) {
  return PlaceOfChosen(display, WindowChoice{title}, place);
}

bool DesktopWindowPlaceOf(const std::string& display, DWORD pid, RECT* place) {
  return PlaceOfChosen(display, WindowChoice{.pid = pid}, place);
}

bool MoveDesktopWindowOf(const std::string& display, DWORD pid, int left) {
  Display* x = OpenDisplay(display);
  if (x == nullptr) return false;
  const Window w = FindOfProcess(x, DefaultRootWindow(x), pid);
  if (w != 0) {
    XMoveWindow(x, w, left, 0);
    XSync(x, False);
  }
  XCloseDisplay(x);
  return w != 0;
}

int DesktopWindowCount(const std::string& display, const char* title) {
  Display* x = OpenDisplay(display);
  if (x == nullptr) return -1;
  const int count = CountNamed(x, DefaultRootWindow(x), title);
  XCloseDisplay(x);
  return count;
}

bool DesktopHasWindowManager(const std::string& display) {
  Display* x = OpenDisplay(display);
  if (x == nullptr) return false;
  bool runs = false;
  if (const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", True); check != 0) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    runs = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, AnyPropertyType, &type, &format, &count,
                              &after, &data) == Success &&
           data != nullptr && count == 1;
    if (data != nullptr) XFree(data);
  }
  XCloseDisplay(x);
  return runs;
}

DesktopPicture GrabDesktopWindow(const std::string& display, const char* title) {
  return GrabChosen(display, WindowChoice{title});
}

DesktopPicture GrabDesktopWindowOf(const std::string& display, DWORD pid) {
  return GrabChosen(display, WindowChoice{.pid = pid});
}

HBITMAP DesktopPicture::ToBitmap() const {
  if (empty()) return nullptr;
  std::vector<BYTE> bits(pixels.size() * 4);
  for (size_t i = 0; i < pixels.size(); ++i) {
    bits[i * 4] = pixels[i] & 0xFF;
    bits[i * 4 + 1] = (pixels[i] >> 8) & 0xFF;
    bits[i * 4 + 2] = (pixels[i] >> 16) & 0xFF;
  }
  return CreateBitmap(width, height, 1, 32, bits.data());
}

DesktopPicture WaitForSteadyDesktop(const std::string& display, int timeoutMs) {
  return WaitForSteadyDesktopOtherThan(display, {}, timeoutMs);
}

DesktopPicture WaitForSteadyDesktopOtherThan(const std::string& display, const DesktopPicture& shown,
                                             int timeoutMs, DWORD pid) {
  const WindowChoice choice{.pid = pid};
  // The same picture, taken every 50 ms, for half a second while this test's
  // processes (the program, the X server) have nothing to do; not the plain
  // black of a desktop window opened before its first picture. A process at
  // work or waiting for a processor (a loaded machine) starts the count
  // again, so the half second only lets the program's own timers (a held
  // tap, a delayed edit) come due. Where the processes cannot be seen, the
  // picture stands for a whole second instead.
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  DesktopPicture last;
  Clock::time_point since{};
  bool unseen = false;
  int busyLooks = 0, looks = 0;
  while (Clock::now() < end) {
    if (WatchedProgramEnded(display)) return {};
    const auto at = Clock::now();
    const Activity activity = ChildActivity();
    ++looks;
    busyLooks += activity == Activity::kBusy;
    DesktopPicture now = GrabChosen(display, choice);
    const bool drawn = std::any_of(now.pixels.begin(), now.pixels.end(), [](std::uint32_t p) { return p != 0; });
    if (!drawn || now == shown || activity == Activity::kBusy) {
      last = {};  // what the next look shows starts the count
    } else {
      if (!(now == last)) {
        since = at;
        unseen = false;
      }
      unseen = unseen || activity == Activity::kUnseen;
      last = std::move(now);
      if (at - since >= std::chrono::milliseconds(unseen ? 1000 : 500)) return last;
    }
    Sleep(50);
  }
  // What kept it from standing still, for the failure's message.
  std::fprintf(stderr, "no steady desktop: the program or the X server was at work in %d of %d looks\n", busyLooks,
               looks);
  const DesktopPicture a = GrabChosen(display, choice);
  Sleep(300);
  const DesktopPicture b = GrabChosen(display, choice);
  if (a.empty() || b.empty() || a.width != b.width || a.height != b.height) {
    std::fprintf(stderr, "no steady desktop: the window %s\n", a.empty() || b.empty() ? "is missing" : "changes size");
  } else {
    RECT changed{a.width, a.height, -1, -1};
    for (int y = 0; y < a.height; ++y) {
      for (int x = 0; x < a.width; ++x) {
        if (a.pixels[static_cast<size_t>(y) * a.width + x] == b.pixels[static_cast<size_t>(y) * a.width + x]) continue;
        changed = RECT{std::min<LONG>(changed.left, x), std::min<LONG>(changed.top, y),
                       std::max<LONG>(changed.right, x), std::max<LONG>(changed.bottom, y)};
      }
    }
    std::fprintf(stderr, "no steady desktop: %s; changing within (%d,%d)-(%d,%d)\n",
                 a == shown ? "still the picture before" : "another picture", changed.left, changed.top, changed.right,
                 changed.bottom);
  }
  return {};
}

namespace {

// Where a message box stands in a picture: its columns, the rows of its
// caption, the colour of its face and its foot (the row below it).
struct BoxPlace {
  int left = 0;
  int right = 0;
  int captionTop = 0;
  int body = 0;  // the first row below the caption
  int foot = 0;
  std::uint32_t face = 0;
};

std::uint32_t PixelAt(const DesktopPicture& shown, int x, int y) {
  return shown.pixels[static_cast<size_t>(y) * shown.width + x];
}

std::optional<BoxPlace> FindBox(const DesktopPicture& shown) {
  constexpr std::uint32_t kCaptionBlue = 0x000080;
  // The box's caption spans it: the lowest row mostly of the caption's blue
  // (a dialog behind the box has its caption at the top of the screen).
  const auto row = [&](int y) { return shown.pixels.begin() + static_cast<std::ptrdiff_t>(y) * shown.width; };
  const auto isCaption = [&](int y) { return std::count(row(y), row(y + 1), kCaptionBlue) >= shown.width / 2; };
  int caption = shown.height - 1;
  while (caption >= 0 && !isCaption(caption)) --caption;
  if (caption < 0 || caption + 1 == shown.height) return std::nullopt;
  BoxPlace box;
  box.right = shown.width - 1;
  while (PixelAt(shown, box.left, caption) != kCaptionBlue) ++box.left;
  while (PixelAt(shown, box.right, caption) != kCaptionBlue) --box.right;
  box.captionTop = caption;
  while (box.captionTop > 0 && isCaption(box.captionTop - 1)) --box.captionTop;
  box.body = caption + 1;
  box.face = PixelAt(shown, box.left, box.body);
  box.foot = box.body;
  while (box.foot < shown.height && PixelAt(shown, box.left, box.foot) == box.face) ++box.foot;
  return box;
}

// The buttons of the box, left to right: they stand in one row at its foot,
// so the lowest row of the box with long dark runs holds their lower edges
// (black, or the dark grey of a button's shadow), one run a button.
std::vector<RECT> BoxButtons(const DesktopPicture& shown, const BoxPlace& box) {
  constexpr int kShortestButton = 30;
  const auto edge = [&](int x, int y) {
    const std::uint32_t p = PixelAt(shown, x, y);
    return ((p >> 16) & 0xFF) <= 0x40 && ((p >> 8) & 0xFF) <= 0x40 && (p & 0xFF) <= 0x40;
  };
  std::vector<RECT> buttons;
  for (int bottom = box.foot - 1; bottom > box.body && buttons.empty(); --bottom) {
    for (int x = box.left; x <= box.right; ++x) {
      int end = x;
      while (end <= box.right && edge(end, bottom)) ++end;
      if (end - x >= kShortestButton) {
        // Up its right edge to its top.
        int top = bottom;
        while (top > box.body && edge(end - 1, top - 1)) --top;
        buttons.push_back(RECT{x, top, end, bottom + 1});
      }
      x = end;
    }
  }
  return buttons;
}

}  // namespace

std::optional<POINT> BoxButton(const DesktopPicture& shown, int index) {
  const std::optional<BoxPlace> box = FindBox(shown);
  if (!box) return std::nullopt;
  const std::vector<RECT> buttons = BoxButtons(shown, *box);
  if (index < 0 || index >= static_cast<int>(buttons.size())) return std::nullopt;
  const RECT& b = buttons[index];
  return POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
}

DesktopPicture BoxWithoutText(const DesktopPicture& shown) {
  const std::optional<BoxPlace> box = FindBox(shown);
  if (!box) return {};
  const std::vector<RECT> buttons = BoxButtons(shown, *box);
  if (buttons.empty()) return {};
  // The icon stands at the left of the face, below the caption, left of the
  // text: its rows are those where the face's first fifth is not plain.
  const int iconRight = box->left + (box->right - box->left) / 5;
  int iconBottom = box->body;
  for (int y = box->body; y < buttons.front().top; ++y) {
    for (int x = box->left; x < iconRight; ++x) {
      if (PixelAt(shown, x, y) != box->face) iconBottom = y + 1;
    }
  }
  // The buttons' strip: as much face above them as below them.
  const int stripTop = std::max<int>(iconBottom, buttons.front().top - (box->foot - buttons.front().bottom));
  DesktopPicture cut;
  cut.width = box->right - box->left + 1;
  for (int y = box->captionTop; y < box->foot; ++y) {
    if (y >= iconBottom && y < stripTop) continue;
    for (int x = box->left; x <= box->right; ++x) {
      const bool text = y >= box->body && y < iconBottom && x >= iconRight;
      cut.pixels.push_back(text ? box->face : PixelAt(shown, x, y));
    }
    ++cut.height;
  }
  return cut;
}

namespace {

// The desktop's mouse moved to a point of the device screen, then the
// button actions (xdotool's: "click", "1").
bool MouseAtDesktop(const std::string& display, POINT devicePoint, const std::vector<std::string>& actions,
                    const WindowChoice& choice = {}) {
  if (WatchedProgramEnded(display)) return false;
  RECT place{};
  if (!PlaceOfChosen(display, choice, &place)) return false;
  const std::string x = std::to_string(place.left + devicePoint.x), y = std::to_string(place.top + devicePoint.y);
  ProcessSpec spec;
  spec.argv = {"xdotool", "mousemove", "--sync", x, y};
  spec.argv.insert(spec.argv.end(), actions.begin(), actions.end());
  spec.env = {"DISPLAY=" + display};
  return WaitProcess(StartProcess(spec)) == 0;
}

}  // namespace

bool ClickDesktop(const std::string& display, POINT devicePoint) {
  return MouseAtDesktop(display, devicePoint, {"click", "1"});
}

bool ClickDesktopWindowOf(const std::string& display, DWORD pid, POINT devicePoint) {
  return MouseAtDesktop(display, devicePoint, {"click", "1"}, WindowChoice{.pid = pid});
}

bool PressDesktop(const std::string& display, POINT devicePoint) {
  return MouseAtDesktop(display, devicePoint, {"mousedown", "1"});
}

bool ReleaseDesktop(const std::string& display) {
  ProcessSpec spec;
  spec.argv = {"xdotool", "mouseup", "1"};
  spec.env = {"DISPLAY=" + display};
  return WaitProcess(StartProcess(spec)) == 0;
}

DesktopPicture DesktopProgramTest::StartAndWait(CVorbelProcess& program, const std::u16string& file) {
  if (!StartShownOnDesktop(program, display_.name(), Quoted(file))) {
    ADD_FAILURE() << "not started";
    return {};
  }
  // A start under a loaded machine takes a while before its first picture.
  program.WaitForNotifyWindow(kStartTimeoutMs);
  return WaitForSteadyDesktop(display_.name(), kStartTimeoutMs);
}

DesktopPicture DesktopProgramTest::TapAndWait(POINT at, const DesktopPicture& shown) {
  if (WatchedProgramEnded(display_.name())) return {};
  EXPECT_TRUE(ClickDesktop(display_.name(), at));
  return WaitForSteadyDesktopOtherThan(display_.name(), shown, kStartTimeoutMs);
}

DesktopPicture DesktopProgramTest::TapBoxButton(const DesktopPicture& shown, int index) {
  if (WatchedProgramEnded(display_.name())) return {};
  const std::optional<POINT> button = BoxButton(shown, index);
  if (!button) {
    ADD_FAILURE() << "no button " << index << " of a message box on the desktop";
    return {};
  }
  return TapAndWait(*button, shown);
}

bool DesktopProgramTest::MatchesPicture(const DesktopPicture& shown, const std::string& name,
                                        const PictureTolerance& tolerance) {
  HBITMAP bitmap = shown.ToBitmap();
  const bool same = BitmapMatchesPicture(bitmap, name, tolerance);
  DeleteObject(bitmap);
  return same;
}

DWORD DesktopProgramTest::CloseByDesktop(CVorbelProcess& program) {
  if (WatchedProgramEnded(display_.name())) return program.WaitForExit(0);
  EXPECT_TRUE(CloseDesktopWindow(display_.name()));
  return program.WaitForExit(kStartTimeoutMs);
}

bool DesktopProgramTest::HasCaption(const DesktopPicture& shown) {
  constexpr std::uint32_t kCaptionBlue = 0x000080;
  return std::count(shown.pixels.begin(), shown.pixels.end(), kCaptionBlue) > 1000;
}

bool DesktopProgramTest::StartShown(CVorbelProcess& program, const std::u16string& file) {
  if (!StartShownOnDesktop(program, display_.name(), Quoted(file))) return false;
  if (program.WaitForNotifyWindow(kStartTimeoutMs) == nullptr) return false;
  shown_ = WaitForSteadyDesktop(display_.name(), kStartTimeoutMs);
  return !shown_.empty();
}

DesktopPicture DesktopProgramTest::Tap(POINT at) {
  shown_ = TapAndWait(at, shown_);
  return shown_;
}

bool DesktopProgramTest::Shows(const std::string& name, const PictureTolerance& tolerance) const {
  return MatchesPicture(shown_, name, tolerance);
}

void DesktopProgramTest::Close(CVorbelProcess& program) {
  if (WatchedProgramEnded(display_.name())) return;  // said
  const DWORD code = CloseByDesktop(program);
  EXPECT_EQ(code, 0u) << program.EndReport();
}

bool TypeOnDesktop(const std::string& display, const std::string& text, const std::vector<std::string>& keys) {
  if (WatchedProgramEnded(display)) return false;
  ProcessSpec spec;
  spec.argv = {"xdotool", "type", "--delay", "60", text};
  spec.env = {"DISPLAY=" + display};
  if (WaitProcess(StartProcess(spec)) != 0) return false;
  for (const std::string& key : keys) {
    spec.argv = {"xdotool", "key", key};
    if (WaitProcess(StartProcess(spec)) != 0) return false;
  }
  return true;
}

bool KeyThenClickDesktop(const std::string& display, const std::string& key, POINT devicePoint, DWORD heldProcess) {
  if (WatchedProgramEnded(display)) return false;
  RECT place{};
  if (!DesktopWindowPlace(display, &place)) return false;
  const std::string x = std::to_string(place.left + devicePoint.x), y = std::to_string(place.top + devicePoint.y);
  ProcessSpec spec;
  spec.argv = {"xdotool", "mousemove", "--sync", x, y};
  spec.env = {"DISPLAY=" + display};
  if (WaitProcess(StartProcess(spec)) != 0) return false;
  // A stopped program finds both in its queue together when it goes on.
  const pid_t held = static_cast<pid_t>(heldProcess);
  if (held > 0 && kill(held, SIGSTOP) != 0) return false;
  spec.argv = {"xdotool", "key", key, "click", "1"};
  const bool made = WaitProcess(StartProcess(spec)) == 0;
  if (held > 0 && kill(held, SIGCONT) != 0) return false;
  return made;
}

bool StartShownOnDesktop(CVorbelProcess& program, const std::string& display, const std::u16string& commandLine) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!StartOnDesktop(program, display, commandLine)) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    RECT place{};
    while (program.IsRunning() && !DesktopWindowPlace(display, &place) && std::chrono::steady_clock::now() < end)
      Sleep(50);
    if (program.IsRunning() || program.ExitCode() != 1) {
      program.Watch();
      return true;
    }
  }
  ADD_FAILURE() << "three starts on the desktop ended at once; the last: " << program.EndReport();
  return false;
}

bool WatchedProgramEnded(const std::string& display) {
  const CVorbelProcess::WatchedEnd end = CVorbelProcess::EndOfWatched(display);
  if (end.first) ADD_FAILURE() << end.report;
  return end.gone;
}

namespace {

bool CloseChosen(const std::string& display, const WindowChoice& choice) {
  Display* x = OpenDisplay(display);
  if (x == nullptr) return false;
  const Window w = choice.Find(x);
  if (w != 0) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, w, False, NoEventMask, &event);
    XFlush(x);
  }
  XCloseDisplay(x);
  return w != 0;
}

}  // namespace

bool CloseDesktopWindow(const std::string& display) { return CloseChosen(display, WindowChoice{}); }

bool CloseDesktopWindowOf(const std::string& display, DWORD pid) {
  return CloseChosen(display, WindowChoice{.pid = pid});
}

long long ProcessCpuTicks(DWORD pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return -1;
  // After the name in parentheses: state is field 3, utime 14, stime 15.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) stime = std::stoll(field);
  }
  return utime + stime;
}

}  // namespace vorbel::test
