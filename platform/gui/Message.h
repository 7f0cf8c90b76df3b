// Messages and the per-thread message queue.
//
// Each thread that creates a window or calls one of these gets a queue.
// SendMessage calls the window procedure directly on the window's own thread;
// from another thread it queues the message for the owner and waits, and the
// owner handles it the next time it gets, peeks or waits for messages. While
// a thread waits for such a reply it handles messages sent to itself, so two
// threads sending to each other do not deadlock. A window of another process
// of the same user is reached the same way, over its process's socket.
#pragma once

#include "platform/gui/WinMessages.h"
#include "platform/gui/WinTypes.h"
#include "platform/system/Wait.h"

#include <functional>

// 0 for WM_QUIT, -1 for a bad window filter, otherwise nonzero.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
#define GetMessageW GetMessage
#define PeekMessageW PeekMessage
#define DispatchMessageW DispatchMessage

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Nonzero when the window handled the message in time (result in *result);
// 0 with ERROR_TIMEOUT when the time ran out or the window's thread is hung
// (SMTO_ABORTIFHUNG), ERROR_INVALID_WINDOW_HANDLE when there is no such window.
LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                           DWORD_PTR* result);
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
#define SendMessageW SendMessage
#define PostMessageW PostMessage

// Blocks until something new arrives in the calling thread's queue.
BOOL WaitMessage();
// High word: QS_* bits of what is in the queue; low word: what arrived since
// the thread last looked.
DWORD GetQueueStatus(UINT flags);
// Nonzero while the calling thread handles a message sent from another thread or process.
BOOL InSendMessage();
// Screen position (x low word, y high word) and time of the last message retrieved.
DWORD GetMessagePos();
LONG GetMessageTime();

// Waits for kernel handles and for the calling thread's queue at once: the
// answer is WAIT_OBJECT_0 + count when input of the wake mask arrived since
// the thread last looked (or is there at all with MWMO_INPUTAVAILABLE).
// Messages sent from other threads are handled while waiting.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask);
DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
                                  DWORD flags);

// The same number for the same name (case-insensitive) in every process of
// the user, in 0xC000..0xFFFF; 0 for an empty name.
UINT RegisterWindowMessage(LPCTSTR name);
#define RegisterWindowMessageW RegisterWindowMessage

namespace platform::gui {

// The framework's idle processing for the calling thread: GetMessage calls
// onIdle(count) with count 0, 1, 2... before it blocks, as long as onIdle
// answers TRUE and no message arrived; the count starts again after a message
// for which isIdleMessage answers TRUE (or any message when it is not set).
// Pass empty functions to remove the hook.
void SetThreadIdleHook(std::function<BOOL(LONG)> onIdle, std::function<BOOL(const MSG*)> isIdleMessage);

// How many messages the calling thread is handling now, one within the
// other, and modal loops it runs: 1 in a window procedure called from the
// thread's own loop (or by a send from outside any handling); more where that
// handler runs a loop or a wait of its own (a modal dialog, a menu, a message
// box, a wait that takes in messages sent from elsewhere) and a message
// reached a window from there. A modal loop counts as a level of its own
// (ScopedModalLoop), so that a box shown where no message is handled (at a
// program's start) still counts as code that waits beneath. Whatever would
// free what such waiting code still holds (the main window going, the open
// file read again or replaced) asks it first.
int MessageNesting();

// Counts a modal loop that the calling thread runs (a dialog, a message box,
// a menu) as a level of MessageNesting while it lasts; `window` is the
// loop's own (the dialog, the box, the menu's first window).
class ScopedModalLoop {
 public:
  explicit ScopedModalLoop(HWND window);
  ~ScopedModalLoop();
  ScopedModalLoop(const ScopedModalLoop&) = delete;
  ScopedModalLoop& operator=(const ScopedModalLoop&) = delete;
};

// The window of the innermost modal loop that the calling thread runs, with
// the MessageNesting level of that loop in *level; null when it runs none.
// A message that loop dispatches is handled at *level + 1.
HWND InnermostModalLoop(int* level);

// Posts the message once the calling thread has left every handling and
// modal loop it is in now (MessageNesting back to 0), at once when it is in
// none; TRUE when it was posted or is kept for then. What a handler met
// beneath a command that waits would pull from under that command (a reload
// of the open file) goes this way: it is handled after the command returned.
// A message kept for a window that is gone by then is dropped.
BOOL PostWhenUnnested(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs `call` on the calling thread once it has left every handling and
// modal loop it is in now, at once when it is in none: for a post whose
// failure must be looked at then (and tried again).
void CallWhenUnnested(std::function<void()> call);

// Tests' hook: a post to a window that it answers true for fails, as on a
// full queue (ERROR_NOT_ENOUGH_QUOTA). Called on the posting thread; any
// thread may install it.
using PostRefusal = std::function<bool(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)>;
PostRefusal ExchangePostRefusal(PostRefusal refusal);

}  // namespace platform::gui
