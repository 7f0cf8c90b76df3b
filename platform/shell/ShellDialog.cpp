/*
 * Checks the arguments of the shell's dialog calls and hands the work on: the Done button to the
 * title strip, the panel, its button and the dialog's area to the input panel. A refused call sets
 * the last error and returns FALSE before anything has changed. No state is kept here.
 */
#include "platform/shell/ShellDialog.h"

#include "platform/base/HResult.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/TitleStrip.h"
#include "platform/gui/Window.h"
#include "platform/shell/InputPanel.h"

namespace platform::shell {
namespace {

void SetDone(HWND hwnd, bool show) { platform::gui::SetDoneButton(hwnd, show); }

}  // namespace

bool HasDoneButton(HWND hwnd) { return IsWindow(hwnd) && platform::gui::HasDoneButton(hwnd); }

}  // namespace platform::shell

BOOL SHDoneButton(HWND hwnd, DWORD state) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (state != SHDB_SHOW && state != SHDB_HIDE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  platform::shell::SetDone(hwnd, state == SHDB_SHOW);
  return TRUE;
}

BOOL SHInitDialog(PSHINITDLGINFO info) {
  if (!info || !(info->dwMask & SHIDIM_FLAGS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!IsWindow(info->hDlg)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The panel goes down before DialogArea is read: the area shrinks by a shown panel's height, so
  // measuring first would size the dialog too short.
  if (info->dwFlags & SHIDIF_SIPDOWN) SipShowIM(SIPF_OFF);
  if (info->dwFlags & (SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_FULLSCREENNOMENUBAR)) {
    RECT rc = platform::shell::DialogArea(info->hDlg);
    SetWindowPos(info->hDlg, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Without SHIDIF_DONEBUTTON a button already shown is taken away.
  platform::shell::SetDone(info->hDlg, (info->dwFlags & SHIDIF_DONEBUTTON) != 0);
  return TRUE;
}

BOOL SHFullScreen(HWND hwnd, DWORD state) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (state & SHFS_SHOWSIPBUTTON) platform::shell::ShowSipButton(true);
  // With both switches set, the hide comes last and wins.
  if (state & SHFS_HIDESIPBUTTON) platform::shell::ShowSipButton(false);
  return TRUE;
}
