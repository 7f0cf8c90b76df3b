#include "platform/gui/RemoteWindows.h"

#include "platform/base/HResult.h"
#include "platform/gui/WindowTable.h"

namespace platform::gui {

bool IsRemoteHandle(HWND hwnd) { return hwnd && ProcessOfHandle(hwnd) != 0 && !IsLocalHandle(hwnd); }

bool FindRemoteWindow(HWND, RemoteWindowInfo*) { return false; }

std::vector<RemoteWindowInfo> ListRemoteTopLevelWindows() { return {}; }

bool RemoteSend(HWND, UINT, WPARAM, LPARAM, DWORD, LRESULT*) {
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return false;
}

bool RemotePost(HWND, UINT, WPARAM, LPARAM) {
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return false;
}

void EnsureWindowListener() {}

}  // namespace platform::gui
