// The shell's tap-and-hold recognizer. A control calls SHRecognizeGesture
// from its WM_LBUTTONDOWN; the call watches the caller's queue until the
// stylus lifts (no gesture), moves away (no gesture) or stays down for the
// hold time (the context-menu gesture GN_CONTEXTMENU). A press made with
// VK_RBUTTON held (the desktop host's right button) is a finished hold at once,
// however soon the button came up. Each press is a gesture of its own: only a
// second call during the same press answers from the hold already seen.
//
// The hold time is 500 ms and the tolerance 5 pixels (doubled on a
// high-resolution screen). Messages that end the watch stay in the queue for
// the control. Runs on the thread that owns hwndClient.
#pragma once

#include "platform/gui/WinTypes.h"
#include "platform/gui/controls/ControlMessages.h"

constexpr DWORD SHRG_RETURNCMD = 0x00000001;
constexpr DWORD SHRG_NOTIFYPARENT = 0x00000002;
constexpr DWORD SHRG_LONGDELAY = 0x00000008;
constexpr DWORD SHRG_NOANIMATION = 0x00000010;

constexpr UINT GN_CONTEXTMENU = 1000;

struct SHRGINFO {
  DWORD cbSize;
  HWND hwndClient;
  POINT ptDown;  // in hwndClient's client coordinates
  DWORD dwFlags;
};
using PSHRGINFO = SHRGINFO*;

// WM_NOTIFY record of SHRG_NOTIFYPARENT (code GN_CONTEXTMENU, from hwndClient).
// The notification record NMRGINFO is the controls' (ControlMessages.h).

// GN_CONTEXTMENU after a hold, else 0; with SHRG_NOTIFYPARENT the parent of
// hwndClient is first sent WM_NOTIFY (GN_CONTEXTMENU) with the point. 0 with ERROR_INVALID_PARAMETER for a bad record.
DWORD SHRecognizeGesture(SHRGINFO* info);

namespace platform::shell {
// Makes SHRecognizeGesture the tap-and-hold recognizer of the tree and list
// views: a hold sends their parent GN_CONTEXTMENU with the item under the
// tap. Done when the shell is loaded and again by RegisterShellClasses; any
// thread, once is enough.
void InstallHoldRecognizer();
}  // namespace platform::shell
