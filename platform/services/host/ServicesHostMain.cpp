// The services host program: runs the registered services (their libraries
// loaded into this process) and answers the services manager's requests on
// its hidden window. One host runs per user; a second one exits at once.
// Ends when its window is closed, deregistering every service first.
#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/services/ServicesHost.h"
#include "platform/services/ServicesManager.h"

namespace {

CServicesHost* g_host = nullptr;

LRESULT HostWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COPYDATA: {
      const LRESULT answer = g_host->HandleRequest(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
      // Wakes the loop, which frees a deregistered service's library at its top.
      if (g_host->HasRetiredLibraries()) PostMessage(hwnd, WM_NULL, 0, 0);
      return answer;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      g_host->DeregisterAll();
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

int main() {
  if (FindWindow(platform::SERVICES_HOST_WINDOW_CLASS, nullptr) != nullptr) return 0;
  CServicesHost host;
  g_host = &host;
  WNDCLASS wc{};
  wc.lpfnWndProc = HostWindowProc;
  wc.lpszClassName = platform::SERVICES_HOST_WINDOW_CLASS;
  if (RegisterClass(&wc) == 0) return 1;
  HWND window = CreateWindow(platform::SERVICES_HOST_WINDOW_CLASS, u"ServicesHost", 0, 0, 0, 0, 0, nullptr, nullptr,
                             nullptr, nullptr);
  if (window == nullptr) return 1;
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
    DispatchMessage(&msg);
    host.FreeRetiredLibraries();
  }
  g_host = nullptr;
  return 0;
}
