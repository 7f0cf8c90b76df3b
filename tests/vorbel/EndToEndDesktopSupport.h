// The real program on a desktop: a private X server, the program started on
// it with the SDL2 host, and the desktop's picture of the program's window.
#pragma once

#include "platform/gui/gdi/Gdi.h"
#include "tests/platform/desktop/VirtualDisplay.h"
#include "tests/support/Picture.h"
#include "tests/vorbel/EndToEndTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorbel::test {

// The program's desktop window as the X server shows it: 0x00RRGGBB pixels
// row by row; empty while the server shows no window of that title.
struct DesktopPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  bool empty() const { return pixels.empty(); }
  bool operator==(const DesktopPicture&) const = default;
  // A bitmap of it, for the picture comparisons; the caller deletes it.
  HBITMAP ToBitmap() const;
};
DesktopPicture GrabDesktopWindow(const std::string& display, const char* title = "Quendrix");

// Where the desktop window is on the X server's screen; false while it has none.
bool DesktopWindowPlace(const std::string& display, RECT* place, const char* title = "Quendrix");

// Where two programs show desktop windows of one title: the steps on the
// window of one process (its _NET_WM_PID).
bool DesktopWindowPlaceOf(const std::string& display, DWORD pid, RECT* place);
DesktopPicture GrabDesktopWindowOf(const std::string& display, DWORD pid);
bool ClickDesktopWindowOf(const std::string& display, DWORD pid, POINT devicePoint);
bool CloseDesktopWindowOf(const std::string& display, DWORD pid);
// Moved to the top of the screen at `left` (a window manager puts its frame there).
bool MoveDesktopWindowOf(const std::string& display, DWORD pid, int left);

// Whether a window manager runs on the display (it marks the root window).
bool DesktopHasWindowManager(const std::string& display);

// How many windows of that title the X server shows; -1 when it cannot be asked.
int DesktopWindowCount(const std::string& display, const char* title = "Quendrix");

// Waits until the desktop window shows the same picture for half a second
// while the program and the X server are idle (the program has painted what
// it had to), at most `timeoutMs`; the picture, or an empty one.
DesktopPicture WaitForSteadyDesktop(const std::string& display, int timeoutMs);

// The same, once the picture is another than `shown` (after a tap, the
// program's answer to it).
// With `pid`, the desktop window of that process.
DesktopPicture WaitForSteadyDesktopOtherThan(const std::string& display, const DesktopPicture& shown, int timeoutMs,
                                             DWORD pid = 0);

// The centre of the `index`th button, from the left, of the message box the
// picture shows, where it is drawn: a box grows with its text (a longer
// path, a longer error), and its buttons move with its foot. None when the
// picture shows no box with that many buttons.
std::optional<POINT> BoxButton(const DesktopPicture& shown, int index = 0);

// The message box the picture shows without its text, which may name a
// folder of the test's: its caption, its icon and its buttons with the face
// around them, closed up. Empty when the picture shows no box.
DesktopPicture BoxWithoutText(const DesktopPicture& shown);

// A click of the desktop's mouse at a point of the device screen.
bool ClickDesktop(const std::string& display, POINT devicePoint);
// The desktop's mouse pressed there and held (a tap-and-hold), until ReleaseDesktop.
bool PressDesktop(const std::string& display, POINT devicePoint);
bool ReleaseDesktop(const std::string& display);
// A key of the desktop's keyboard (an X key name: "Escape") and, right after
// it, before the program has handled it, a click at a point of the device
// screen. With `heldProcess` (a process id) that process is stopped while
// both are made, so that it takes the click in before it has handled the key.
bool KeyThenClickDesktop(const std::string& display, const std::string& key, POINT devicePoint,
                         DWORD heldProcess = 0);

// Text typed on the desktop's keyboard into the focused window, then the
// keys named after it (xdotool's names, e.g. "Return").
bool TypeOnDesktop(const std::string& display, const std::string& text, const std::vector<std::string>& keys = {});

// Asks the program's desktop window to close, as the desktop's close button
// does (the window manager's delete request); false while it has none.
bool CloseDesktopWindow(const std::string& display);

// The processor time (user and system) a process has used so far, in clock ticks.
long long ProcessCpuTicks(DWORD pid);

// Whether the program watched on `display` (the one StartShownOnDesktop
// started last) has ended without the test waiting for its end. The first
// step to find it so fails with how it ended and what it wrote; every step
// on the desktop asks first and, when it has, does nothing and waits for
// nothing.
bool WatchedProgramEnded(const std::string& display);

// The program under the desktop: started on `display` with the SDL2 host.
inline bool StartOnDesktop(CVorbelProcess& program, const std::string& display, const std::u16string& commandLine) {
  return program.Start(commandLine, ProgramPath(), {}, display);
}

// The same for a program that shows a window: a busy X server now and then
// refuses the program's first connection, and the program ends at once with
// 1 ("no screen"); it is started again, as a person would. The program is
// then watched (WatchedProgramEnded).
bool StartShownOnDesktop(CVorbelProcess& program, const std::string& display, const std::u16string& commandLine);

// A test of the real program on a desktop of its own (a private X server):
// the program started on a file, tapped, its pictures compared and closed
// as a person does it.
class DesktopProgramTest : public ::testing::Test {
 protected:
  // Started on the desktop with `file`; the desktop window once it stands still.
  DesktopPicture StartAndWait(CVorbelProcess& program, const std::u16string& file);
  // A tap, then the program's steady answer to it.
  DesktopPicture TapAndWait(POINT at, const DesktopPicture& shown);
  // The same on the `index`th button of the message box shown (BoxButton).
  DesktopPicture TapBoxButton(const DesktopPicture& shown, int index = 0);
  static bool MatchesPicture(const DesktopPicture& shown, const std::string& name,
                             const PictureTolerance& tolerance = {});
  // Ends the program by the desktop's close button; its exit code.
  DWORD CloseByDesktop(CVorbelProcess& program);
  // A box's or a full-screen dialog's blue caption shows.
  static bool HasCaption(const DesktopPicture& shown);

  // The same steps with the picture kept in `shown_`. Started on the desktop
  // with `file` (a platform path), its notify window up and its window
  // steady; false when it did not show.
  bool StartShown(CVorbelProcess& program, const std::u16string& file);
  // A tap; `shown_` becomes the program's steady answer to it.
  DesktopPicture Tap(POINT at);
  // `shown_` is the picture of that name.
  bool Shows(const std::string& name, const PictureTolerance& tolerance = {}) const;
  // Ends the program by the desktop's close button; it ends with 0.
  void Close(CVorbelProcess& program);

  VirtualDisplay display_;
  DesktopPicture shown_;
};

}  // namespace vorbel::test

// In a fixture with a VirtualDisplay `display_`: the desktop tests skip, loudly,
// where no X server can start.
#define SKIP_WITHOUT_DISPLAY() \
  if (display_.name().empty()) GTEST_SKIP() << "SKIPPED LOUDLY: Xvfb cannot start here, so the desktop is not tested"
