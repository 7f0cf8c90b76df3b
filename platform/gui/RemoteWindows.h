// Internal to platform/gui: the windows of the user's other processes.
//
// Every process that owns a top-level window listens on a Unix-domain socket
// in the run folder (WindowListener); these calls are the client side: list
// the top-level windows of the other processes, ask about one window, and
// carry a sent or posted message to it. A process whose socket no longer
// answers is gone, and so are its windows. Thread-safe.
#pragma once

#include "platform/gui/WinTypes.h"

#include <string>
#include <vector>

namespace platform::gui {

struct RemoteWindowInfo {
  HWND hwnd = nullptr;
  DWORD processId = 0;
  DWORD threadId = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND owner = nullptr;
  std::u16string className;
  std::u16string text;
};

// True when hwnd names a window of another process (whether or not it lives).
bool IsRemoteHandle(HWND hwnd);
// Facts about a live window of another process.
bool FindRemoteWindow(HWND hwnd, RemoteWindowInfo* info);
// The top-level windows of every other live process of this user, each
// process's in its z-order.
std::vector<RemoteWindowInfo> ListRemoteTopLevelWindows();

// Carries a message to another process's window and waits for the reply (the
// data block of WM_COPYDATA travels along). Blocking; called by SendMessage
// on a helper thread. Returns false with the last error set on failure:
// ERROR_INVALID_WINDOW_HANDLE when the request never reached the process (it
// or the window is gone), ERROR_BROKEN_PIPE when it was delivered and the
// connection went without a reply (the process was cut off: the request may
// have been begun, or done), ERROR_TIMEOUT when no reply came in time.
bool RemoteSend(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD timeoutMs, LRESULT* result);
bool RemotePost(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Asks the owning process to bring its window forward (and the windows it
// owns, with `withOwned`) and to activate it.
bool RemoteSetForeground(HWND hwnd, bool withOwned);

// The user's foreground window, shared by all processes through a small file
// in the run folder. Publish writes it; Read answers null when there is none.
void PublishForeground(HWND hwnd);
HWND ReadSharedForeground();

// Makes sure this process answers on its socket in the current run folder.
// The process does not exit under a reply its socket owes (a request that a
// window's thread has begun is answered), waiting at most kEndGrace; a
// request that no thread has begun when the process exits, or that comes
// later, fails at once with ERROR_CANCELLED and holds nothing up.
void EnsureWindowListener();

// Called on the socket server's thread once a request is handled, before its
// reply is written (tests hold the reply there). Any thread may install it.
using ReplyHook = void (*)();
ReplyHook ExchangeReplyHook(ReplyHook hook);

// Called on the exiting thread as the process exits, once what no thread
// had begun is taken back, with the number of replies the socket still owes
// (the exit then waits for those, and for nothing when there are none).
// Tests watch or hold the exit there. Any thread may install it.
using ExitHook = void (*)(int owedReplies);
ExitHook ExchangeExitHook(ExitHook hook);

}  // namespace platform::gui
