// Windows: creation and destruction, the parent/child/owner tree, window
// procedures and subclassing, window data, text, show and enable state,
// enumeration and lookup.
//
// A window belongs to the thread that created it: only that thread may
// destroy it, and its procedure always runs on that thread (SendMessage from
// elsewhere is handed over, see Message.h). The functions that only read
// (IsWindow, GetParent, GetWindowLong, enumeration, FindWindow...) may be
// called from any thread. FindWindow, EnumWindows, GetClassName,
// GetWindowText and GetWindowThreadProcessId also see the top-level windows
// of the user's other processes.
//
// Creation sends WM_CREATE (-1 refuses creation), then WM_SIZE and WM_MOVE;
// there is no WM_NCCREATE, so a procedure that answers 0 to everything makes
// a fine window. DestroyWindow destroys the windows it owns first, then sends
// WM_DESTROY to the window and then to its children, and WM_NCDESTROY to the
// children before the window; the handle is invalid afterwards.
#pragma once

#include "platform/gui/WinStyles.h"
#include "platform/gui/WinTypes.h"

#include <memory>
#include <vector>

HWND CreateWindowEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
HWND CreateWindow(LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
#define CreateWindowExW CreateWindowEx
#define CreateWindowW CreateWindow
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

// The default handling of every message (text, close, activation...).
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
#define DefWindowProcW DefWindowProc
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
#define CallWindowProcW CallWindowProc

// GWL_WNDPROC, GWL_STYLE, GWL_EXSTYLE, GWL_ID, GWL_USERDATA, GWL_HINSTANCE,
// GWL_HWNDPARENT, or a byte offset into the window's extra bytes. Setting
// GWL_STYLE / GWL_EXSTYLE sends WM_STYLECHANGING / WM_STYLECHANGED.
LONG_PTR GetWindowLong(HWND hwnd, int index);
LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value);
#define GetWindowLongPtr GetWindowLong
#define SetWindowLongPtr SetWindowLong
#define GetWindowLongW GetWindowLong
#define SetWindowLongW SetWindowLong

// Relations. GetParent answers the parent of a child window and the owner of
// a pop-up window (as the platform does); GetAncestor is exact.
HWND GetParent(HWND hwnd);
HWND SetParent(HWND child, HWND newParent);
HWND GetAncestor(HWND hwnd, UINT flags);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetTopWindow(HWND hwnd);
HWND GetNextWindow(HWND hwnd, UINT relation);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
HWND GetDesktopWindow();

// Text (WM_SETTEXT / WM_GETTEXT to windows of this process).
BOOL SetWindowText(HWND hwnd, LPCTSTR text);
int GetWindowText(HWND hwnd, LPTSTR buffer, int maxCount);
int GetWindowTextLength(HWND hwnd);
#define SetWindowTextW SetWindowText
#define GetWindowTextW GetWindowText
#define GetWindowTextLengthW GetWindowTextLength

// Show and enable state.
BOOL ShowWindow(HWND hwnd, int command);  // nonzero if it was visible before
BOOL IsWindowVisible(HWND hwnd);          // it and all its ancestors are shown
BOOL EnableWindow(HWND hwnd, BOOL enable);  // nonzero if it was disabled before
BOOL IsWindowEnabled(HWND hwnd);
BOOL UpdateWindow(HWND hwnd);

// Enumeration and lookup. EnumWindows visits this process's top-level windows
// in z-order, then those of the other processes.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);  // every descendant, depth first
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam);
// Top-level windows by class and/or title (null matches any; both compared
// without regard to case); this process first.
HWND FindWindow(LPCTSTR className, LPCTSTR windowName);
#define FindWindowW FindWindow
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);

namespace platform::gui {

// The children of `parent`, topmost first, as they are at one moment (empty
// for no window). A walk over them is not cut short when one goes meanwhile,
// as one through GetWindow(child, GW_HWNDNEXT) is once `child` is gone; a
// child of another thread's can go at any time.
std::vector<HWND> ChildWindows(HWND parent);

// Called on the creating thread once the window exists and before WM_CREATE:
// the framework attaches its window object here. One hook per thread; it
// stays until replaced (pass null to remove).
using CreateHook = void (*)(HWND hwnd, const CREATESTRUCT* cs);
void SetThreadCreateHook(CreateHook hook);

// What a window class of ours keeps for each of its windows (a control's
// state). The window owns it: it goes with the window, also when the end of
// the window's thread takes the window without a WM_NCDESTROY.
class WindowState {
 public:
  virtual ~WindowState() = default;
};
// The window's state, or null. Valid while the window has it; the window's
// own thread.
WindowState* GetWindowState(HWND hwnd);
// Gives the window `state`, freeing one it had. FALSE (and `state` freed)
// when the handle is no window of this process.
BOOL SetWindowState(HWND hwnd, std::unique_ptr<WindowState> state);
// Takes the state back from the window (null when it has none).
std::unique_ptr<WindowState> TakeWindowState(HWND hwnd);

// The same for what others keep for a window beside its class (the input
// panel's watch of it, ...): one state under each key, the address of
// something of the keeper's own, so that keepers never take each other's
// (the null key is the class's). Each goes with the window as the class's
// does; setting a null state under a key frees the one kept there.
WindowState* GetWindowState(HWND hwnd, const void* key);
BOOL SetWindowState(HWND hwnd, const void* key, std::unique_ptr<WindowState> state);
std::unique_ptr<WindowState> TakeWindowState(HWND hwnd, const void* key);

}  // namespace platform::gui
