#include "platform/shell/ShellDialog.h"

#include "platform/base/HResult.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Window.h"
#include "platform/shell/InputPanel.h"

#include <mutex>
#include <set>

namespace platform::shell {
namespace {

struct DoneButtons {
  std::mutex mutex;
  std::set<HWND> shown;
};
DoneButtons& Done() {
  static DoneButtons done;
  return done;
}

void SetDone(HWND hwnd, bool show) {
  std::lock_guard lock(Done().mutex);
  // Handles of destroyed windows are dropped as we pass.
  std::erase_if(Done().shown, [](HWND h) { return !IsWindow(h); });
  if (show) Done().shown.insert(hwnd);
  else Done().shown.erase(hwnd);
}

}  // namespace

bool HasDoneButton(HWND hwnd) {
  if (!IsWindow(hwnd) || (GetWindowLong(hwnd, GWL_STYLE) & WS_NONAVDONEBUTTON)) return false;
  std::lock_guard lock(Done().mutex);
  return Done().shown.count(hwnd) != 0;
}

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
  if (info->dwFlags & SHIDIF_SIPDOWN) SipShowIM(SIPF_OFF);
  if (info->dwFlags & (SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_FULLSCREENNOMENUBAR)) {
    RECT rc = platform::shell::WorkArea();
    SetWindowPos(info->hDlg, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  platform::shell::SetDone(info->hDlg, (info->dwFlags & SHIDIF_DONEBUTTON) != 0);
  return TRUE;
}

BOOL SHFullScreen(HWND hwnd, DWORD state) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (state & SHFS_SHOWSIPBUTTON) platform::shell::ShowSipButton(true);
  if (state & SHFS_HIDESIPBUTTON) platform::shell::ShowSipButton(false);
  return TRUE;
}
