// The shell's help for dialogs: the Done (OK) button of the title bar, the
// full-screen sizing of dialogs and the full-screen switches of a window.
//
// The Done button is the window manager's, drawn in the title strip of a
// captioned pop-up (platform/gui/TitleStrip.h). Any thread.
#pragma once

#include "platform/gui/WinStyles.h"  // WS_NONAVDONEBUTTON
#include "platform/gui/WinTypes.h"


constexpr DWORD SHDB_SHOW = 0x0001;
constexpr DWORD SHDB_HIDE = 0x0002;

constexpr DWORD SHIDIM_FLAGS = 0x0001;
constexpr DWORD SHIDIF_DONEBUTTON = 0x0001;
constexpr DWORD SHIDIF_SIZEDLG = 0x0002;
constexpr DWORD SHIDIF_SIZEDLGFULLSCREEN = 0x0004;
constexpr DWORD SHIDIF_SIPDOWN = 0x0008;
constexpr DWORD SHIDIF_FULLSCREENNOMENUBAR = 0x0010;
constexpr DWORD SHIDIF_EMPTYMENU = 0x0020;

struct SHINITDLGINFO {
  DWORD dwMask;  // SHIDIM_FLAGS
  HWND hDlg;
  DWORD dwFlags;  // SHIDIF_*
};
using PSHINITDLGINFO = SHINITDLGINFO*;

constexpr DWORD SHFS_SHOWTASKBAR = 0x0001;
constexpr DWORD SHFS_HIDETASKBAR = 0x0002;
constexpr DWORD SHFS_SHOWSIPBUTTON = 0x0004;
constexpr DWORD SHFS_HIDESIPBUTTON = 0x0008;
constexpr DWORD SHFS_SHOWSTARTICON = 0x0010;
constexpr DWORD SHFS_HIDESTARTICON = 0x0020;

// FALSE with ERROR_INVALID_WINDOW_HANDLE for a bad window.
BOOL SHDoneButton(HWND hwnd, DWORD state);
// SHIDIF_SIZEDLG / SHIDIF_SIZEDLGFULLSCREEN size the dialog to the work area
// (the screen less the input panel) less a shell menu bar of its own; SHIDIF_DONEBUTTON shows the Done
// button; SHIDIF_SIPDOWN lowers the input panel.
BOOL SHInitDialog(PSHINITDLGINFO info);
// The SIP button switches take effect; the task bar and start icon ones are
// accepted (there is no task bar on our screen).
BOOL SHFullScreen(HWND hwnd, DWORD state);

namespace platform::shell {

// Whether the title bar of `hwnd` would show the Done button.
bool HasDoneButton(HWND hwnd);

}  // namespace platform::shell
