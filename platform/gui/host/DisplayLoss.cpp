/*
 * Registers one Xlib I/O-error handler for the process and finds the descriptor of a window's X
 * connection. The callback and host thread id sit in two atomics that the handler reads.
 */
#include "platform/gui/host/DisplayLoss.h"

#include "platform/system/Process.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>

// Last: Xlib's macros (None, Status...) would clash with names above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace platform::host {
namespace {

std::atomic<std::thread::id> g_hostThread{};
std::atomic<void (*)()> g_onLoss{nullptr};

// Xlib exits when this returns, so it never does.
int KeepTheThread(Display* display) {
  const char* name = display != nullptr ? DisplayString(display) : nullptr;
  std::fprintf(stderr, "%s: the display \"%s\" is gone (its X server ended or the connection broke); ending.\n",
               program_invocation_short_name, name != nullptr ? name : "");
  if (std::this_thread::get_id() != g_hostThread.load()) ExitProcess(1);
  if (auto onLoss = g_onLoss.load()) onLoss();
  // pause() returns after each handled signal; without the loop this thread would fall back into
  // Xlib.
  for (;;) pause();
}

}  // namespace

void EndOnDisplayLoss(void (*onLoss)()) {
  g_onLoss.store(onLoss);
  g_hostThread.store(std::this_thread::get_id());
  // Only the installation happens once: the stores above run on each call, so a new host thread
  // replaces the former id.
  static std::once_flag once;
  std::call_once(once, [] { XSetIOErrorHandler(KeepTheThread); });
}

int DisplayConnectionOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL checks this version before filling the struct, so it is set first.
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
  return ConnectionNumber(info.info.x11.display);
}

}  // namespace platform::host
