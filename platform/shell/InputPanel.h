// The soft input panel (SIP): a keyboard drawn at the bottom of the screen
// while it is shown, the SIP button window "MS_SIPBUTTON" that the pages
// measure, and the calls that raise, lower and describe the panel.
//
// While the panel is shown it covers the bottom of the screen (just above
// the menu bar strip, 26 pixels scaled, where the SIP button is): the visible
// desktop of SIPINFO and WorkArea() shrink by its height, and every top-level
// window of the process hears WM_SETTINGCHANGE (wParam SPI_SETSIPINFO) - at
// once on the calling thread, through the queue on others.
//
// The panel is a keyboard of five rows: digits and punctuation with
// Backspace, Tab and the letters, Caps and Enter, Shift on both sides, and
// the arrows around a space bar. A tap on a key types into the focus window
// of the foreground window: a character (Shift shifts the next one, Caps the
// letters until tapped again), or a key of the device's keyboard (Backspace,
// Tab, Enter, Space and the arrows go down and up as real keys). The panel
// never takes the activation or the focus, so the desktop's keyboard types
// beside it.
//
// The panel is raised for a window: the top-level window of the one named
// (SHSipPreference), else the one taking the typing on the calling thread
// (the focus window's; a dialog that is opening over it). It goes down when
// that window loses the activation or is destroyed, so that no panel is left
// over a window that did not ask for it; a person can always raise or lower
// it with the SIP button or a menu bar's SIP button.
//
// The state is process-wide and may be read and changed from any thread; the
// panel and button windows belong to the thread that first needs them, which
// must pump messages for them to paint.
#pragma once

#include "platform/gui/WinTypes.h"

#include <string>

constexpr UINT SPI_SETSIPINFO = 224;
constexpr UINT SPI_GETSIPINFO = 225;

constexpr DWORD SIPF_OFF = 0x00000000;
constexpr DWORD SIPF_ON = 0x00000001;
constexpr DWORD SIPF_DOCKED = 0x00000002;
constexpr DWORD SIPF_LOCKED = 0x00000004;

struct SIPINFO {
  DWORD cbSize;
  DWORD fdwFlags;          // SIPF_ON while shown; always SIPF_DOCKED
  RECT rcVisibleDesktop;   // the screen less the panel while it is shown
  RECT rcSipRect;          // where the panel is (or would be)
  DWORD dwImDataSize;
  void* pvImData;
};
using PSIPINFO = SIPINFO*;

enum SIPSTATE { SIP_UP = 0, SIP_DOWN, SIP_FORCEDOWN, SIP_UNCHANGED, SIP_INPUTDIALOG };

// SPI_GETSIPINFO fills the SIPINFO at `pv` (its cbSize set); SPI_SETSIPINFO
// shows or hides the panel by its SIPF_ON flag. Other actions, a null record
// or a short cbSize: FALSE with ERROR_INVALID_PARAMETER.
BOOL SHSipInfo(UINT action, UINT param, PVOID pv, UINT winIni);
BOOL SipShowIM(DWORD flags);  // SIPF_ON shows, SIPF_OFF hides
BOOL SipGetInfo(SIPINFO* info);
// SIP_UP shows (for hwnd's top-level window), SIP_DOWN and SIP_FORCEDOWN
// hide; the others change nothing.
BOOL SHSipPreference(HWND hwnd, SIPSTATE state);

namespace platform::shell {

// The screen less the shown panel, in screen coordinates.
RECT WorkArea();
// What a full-screen dialog fills: the work area, less the shell menu bar
// (SHCreateMenuBar) the dialog shows below it. As the panel comes and goes,
// or the screen turns, a dialog that filled it fills it again
// (FullScreenDialogs.h).
RECT DialogArea(HWND dialog);
bool IsSipShown();
// Raises the panel when it is down (for the window taking the typing), lowers
// it when it is up: what the SIP button and the menu bars' panel buttons do.
void TogglePanel();
// Creates the SIP button (a top-level window of class and title
// "MS_SIPBUTTON", 45 x 26 pixels scaled, at the bottom right; a tap toggles
// the panel) on the calling thread, once per process; shows or hides it.
HWND ShowSipButton(bool show);
// The SIP button's width, the shell's and a bar's.
int SipButtonWidth();
// A SIP button as a child of a command bar (which keeps it at its right end).
HWND CreateBarSipButton(HWND bar);
// Whether the window is a SIP button, the shell's or a bar's.
bool IsSipButton(HWND hwnd);
// Where the key with that label lies in the panel's client area (empty:
// no such key), for tests and scripted runs.
RECT KeyRect(const std::u16string& label);
// Hides the panel and destroys the shell's windows when called on their
// thread (tests, program end).
void ResetInputPanel();
// The key under which a window the panel is up for keeps the panel's watch
// of it (SubclassRecord.h; what lowers the panel when the window goes or
// loses the activation): the watch goes with the window.
const void* OwnerWatchKey();

}  // namespace platform::shell
