// The progress messages that long store operations post to a progress window,
// and how the text of WM_PROGRESS_SETTEXT travels.
//
// Text protocol. The sender allocates a buffer of kProgressTextSize UTF-16
// units with AllocProgressText, fills it and posts its address as wParam.
// From then on the receiver owns it: it calls AcceptProgressText(wParam),
// shows the text and lets the returned pointer free it (also when it cannot
// show it). The text is an object of this process: AcceptProgressText hands
// out only buffers that AllocProgressText made here and that nobody took yet;
// any other wParam (a pointer chosen by another process, a second message
// with the same pointer) gives null and the message is dropped without
// touching the pointer. The progress window must also drop a
// WM_PROGRESS_SETTEXT that reaches it from another process. wParam 0 with a
// string id in lParam is the other accepted form (no buffer travels).
//
// Posting goes through PostProgressMessage (PostMessage), never a send, so
// that a store on a worker thread never waits for the user-interface thread.
//
// Thread-safe.
#pragma once

#include "platform/base/ProcessHook.h"
#include "platform/base/Types.h"

#include <memory>

using HWND = struct HWND__*;

// The program's messages count from WM_USER (0x0400).
constexpr UINT WM_PROGRESS_SETRANGE = 0x0400 + 0x67;  // wParam low end, lParam high end
constexpr UINT WM_PROGRESS_SETPOS = 0x0400 + 0x68;    // wParam position, lParam 0
constexpr UINT WM_PROGRESS_SETTEXT = 0x0400 + 0x69;   // wParam text buffer (see above), lParam 0
constexpr UINT WM_PROGRESS_SHOWBAR = 0x0400 + 0x6A;   // wParam 0 hides the bar

constexpr int kProgressTextSize = 128;  // units, the terminator included

// A zero-filled buffer of kProgressTextSize units, or null when out of memory.
LPTSTR AllocProgressText();
// Frees a buffer from AllocProgressText that was not handed over; anything
// else (null, a buffer already taken, a foreign pointer) is left alone.
void FreeProgressText(LPTSTR text);

// The receiver's side: the buffer wParam names when it is a live one of this
// process (ownership passes to the caller), else null: drop the message.
std::unique_ptr<TCHAR[]> AcceptProgressText(WPARAM wParam);

// Posts to the window; FALSE when the message could not be queued.
BOOL PostProgressMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Loads the string resource into a new text buffer and posts it as
// WM_PROGRESS_SETTEXT; nothing for a null window or a missing string.
void PostProgressTextById(HWND window, UINT stringID);

// Which positions of a bar are worth posting, so that a long run posts a
// few hundred messages instead of one a row. A position is posted when the
// bar would show it differently from the last one posted: when it moved by a
// thousandth of the range or more (finer than a pixel of any bar on the
// screen), or when it is at or past an end. An empty range hides the bar, so
// after it only the first position goes out. Until a range is known every
// position is posted.
//
// Thread rules: one thread at a time, that of the sender.
class CProgressThrottle {
 public:
  void Reset() { *this = CProgressThrottle(); }
  void SetRange(LONG low, LONG high);
  // Whether to post `position`; a true answer counts it as posted.
  bool ShouldPost(LONG position);

 private:
  static constexpr LONG kSteps = 1000;

  bool m_rangeKnown = false;
  LONG m_low = 0;
  LONG m_high = 0;
  bool m_posted = false;
  LONG m_last = 0;
};

// What PostProgressMessage calls: PostMessage unless a test installs its own
// recorder. Null restores PostMessage.
using ProgressPoster = BOOL (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void SetProgressPoster(ProgressPoster poster);
// Installs a recorder (or null) and answers the one it replaced (null for PostMessage).
ProgressPoster ExchangeProgressPoster(ProgressPoster poster);

using CScopedProgressPoster = platform::ScopedHook<&ExchangeProgressPoster>;
