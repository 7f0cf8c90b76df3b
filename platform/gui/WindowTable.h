// Internal to platform/gui: the process's table of windows and classes.
//
// Every WindowObject lives in one table guarded by WindowLock(), a recursive
// mutex. Rules that keep the window manager free of deadlocks:
//  - never call a window procedure while holding WindowLock();
//  - a thread queue's mutex may be taken first and WindowLock() after it,
//    never the other way round.
// Pointers returned by FindWindowObject are valid only while the lock is held.
#pragma once

#include "platform/gui/WinTypes.h"
#include "platform/gui/Window.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform::gui {

struct WindowClassEntry {
  std::u16string name;
  std::u16string menuName;
  WNDCLASS wc{};  // lpszClassName / lpszMenuName point into the strings above
  ATOM atom = 0;
};

// One of a window's own scroll bars (WS_HSCROLL / WS_VSCROLL), drawn by the
// window manager at the window's bottom / right edge, outside the client area.
struct WindowScrollBar {
  int min = 0;
  int max = 0;
  UINT page = 0;
  int pos = 0;
  bool disabled = false;  // EnableScrollBar
};

// A tap held down on a window's scroll bar (see ScrollBars.cpp).
struct ScrollBarTracking {
  int bar = -1;  // SB_HORZ / SB_VERT while tracking, else -1
  int part = 0;  // ScrollBarLayout::Part
  int grab = 0;  // where in the thumb it was taken
  int trackPos = 0;
  POINT last{};  // where the pen is, in window coordinates
};

// Private class style: the class's windows draw their own scroll bars inside
// their client area (our list view, tree view, list box ...), so WS_VSCROLL
// and WS_HSCROLL take no room of theirs.
constexpr UINT CS_OWNSCROLLBARS = 0x40000000;

// A state a window keeps for its class (key null) or for another keeper
// (SetWindowState, Window.h).
struct KeptState {
  const void* key = nullptr;
  std::unique_ptr<WindowState> state;
};

struct WindowObject {
  HWND hwnd = nullptr;
  std::shared_ptr<const WindowClassEntry> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;        // null for a top-level window
  HWND owner = nullptr;         // top-level windows only
  std::vector<HWND> children;   // z-order, topmost first
  UINT_PTR id = 0;              // control id of a child window
  std::u16string text;
  RECT rect{};                  // in the parent's client coordinates (screen for top-level)
  DWORD threadId = 0;
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  std::vector<BYTE> extra;      // the class's cbWndExtra bytes
  bool destroying = false;      // WM_DESTROY has been sent
  WindowScrollBar bars[2];      // SB_HORZ, SB_VERT
  ScrollBarTracking tracking;
  SIZE reportedClient{-1, -1};  // the client size last told with WM_SIZE
  bool doneButton = false;      // the title strip shows the Done button (TitleStrip.h)
  bool donePressed = false;     // ... and it is held down
  HWND lastFocus = nullptr;     // top-level: the window in it that last had the focus
  std::vector<KeptState> states;  // SetWindowState (Window.h)
};

std::recursive_mutex& WindowLock();

// A live window of this process, or null. Caller holds WindowLock().
WindowObject* FindWindowObject(HWND hwnd);
// Adds a new window (lock held); returns its handle.
HWND InsertWindowObject(std::unique_ptr<WindowObject> window);
// Unlinks and frees a window whose children are gone (lock held). Its states
// come back (all in one), for the caller to free once it has let go of the
// lock.
std::unique_ptr<WindowState> RemoveWindowObject(HWND hwnd);
// This process's top-level windows in z-order, topmost first (lock held).
std::vector<HWND>& TopLevelWindows();
// The sibling list a window sits in (its parent's children or the top-level list).
std::vector<HWND>& SiblingsOf(const WindowObject& w);
// Every window of this process (lock held), in no particular order.
std::vector<HWND> AllWindowHandles();

// Z-order of top-level windows: windows with WS_EX_TOPMOST stay above the
// others. Puts a top-level window on top of its band, with `withOwned` the
// windows it owns (directly or through others) above it (lock held).
void RaiseTopLevel(HWND hwnd, bool withOwned);
// The topmost visible, enabled window owned by `owner` (directly or through
// other owned windows) that takes the activation, or null (lock held): a
// disabled window waits for it, so it comes forward in its place.
HWND OwnedPopupToActivate(HWND owner);
// The window of the thread that becomes active when `leaving` (owned by
// `owner`) is hidden or destroyed: its owner when that can take the
// activation (visible, enabled), else the topmost visible, enabled window of
// the thread; windows that never take the activation are passed over. Takes
// WindowLock().
HWND NextActiveWindow(HWND leaving, HWND owner, DWORD threadId);

// Notes that a window was made, destroyed, shown or hidden, moved or sized,
// re-parented or restyled (lock held), so that the drawing layer brings only
// these windows and what lies under them up to date, not every window.
void MarkWindowChanged(HWND hwnd);
// The windows marked since the last call, in the order they changed, each once
// (lock held).
std::vector<HWND> TakeChangedWindows();

// Handles carry the owning process id in their high 32 bits.
DWORD ProcessOfHandle(HWND hwnd);
bool IsLocalHandle(HWND hwnd);

// Window classes of this process; names compare without regard to case.
std::shared_ptr<const WindowClassEntry> FindClassEntry(LPCTSTR nameOrAtom);

bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
std::u16string ToU16(LPCTSTR text);  // empty for null
// Copies text into a caller's buffer of maxCount units, always terminated;
// returns the units copied (0 for no buffer).
int CopyText(const std::u16string& text, LPTSTR buffer, int maxCount);

// Border widths between a window's rectangle and its client area.
RECT BorderInsets(DWORD style, DWORD exStyle);
// True when the window shows the window manager's scroll bar `bar` (SB_HORZ / SB_VERT).
bool ShowsWindowBar(const WindowObject& w, int bar);
// Borders and shown scroll bars (lock held).
RECT ClientInsets(const WindowObject& w);
// Client area origin of a window in screen coordinates (lock held).
POINT ClientOriginOnScreen(const WindowObject& w);

// The pseudo window that stands for the whole screen.
HWND DesktopHandle();
RECT ScreenRect();

// Counts the handling of one message on this thread while it lasts (MessageNesting, Message.h).
class MessageHandling {
 public:
  MessageHandling();
  ~MessageHandling();
  MessageHandling(const MessageHandling&) = delete;
  MessageHandling& operator=(const MessageHandling&) = delete;
};

// The window procedure of a local window, or null.
WNDPROC ProcOf(HWND hwnd);
// Calls a local window's procedure directly (no queue); 0 when it is gone.
LRESULT CallProcOf(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Windows in the subtree of hwnd, hwnd first (lock held).
void CollectSubtree(HWND hwnd, std::vector<HWND>& out);

// Tells the drawing layer that windows were shown, hidden, moved, sized,
// re-parented or destroyed, so that what they uncovered and cover now gets
// its WM_PAINT without waiting for the next painting call. Call it once the
// change is done and WITHOUT WindowLock() held: the drawing layer takes its
// own lock first and this one after it.
void WindowsChanged();

}  // namespace platform::gui
