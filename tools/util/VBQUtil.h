// vbqutil, the windowless utility program: housekeeping started from outside
// the system (wakeup: set the event the reminder service waits on;
// startservice: apply the installation defaults (this program's folder the
// install folder), start the reminder service, register the New-menu library,
// delete leftover *.delme files) and the data-file operations of the device
// sync library's remote functions, each run in a process of its own.
//
// The exit code is the file operation's HRESULT (0 without one).
//
// Asked to end (the desktop's end signals, at a logout say), the utility
// does not begin a file operation it has not begun (its exit code is then
// HRESULT_FROM_WIN32(ERROR_CANCELLED) and no response is written), nor does
// the library begin the work on the file (its lock waits stop); what has
// begun runs to its end and its response is written, so that the answer
// tells what was done.
#pragma once

#include "platform/base/ProcessHook.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <functional>

int VBQUtilMain(LPCTSTR commandLine);
// The end request; any thread but a signal handler. It calls into the loaded
// library (its Util_ExitRequested) while a worker may run there; a library an
// end may have reached is not unloaded, so that no such call runs in code
// that is gone.
void VBQUtilEndRequested();

// Sets the end request; answers the one it replaced (tests put it back).
bool ExchangeUtilEndRequested(bool requested);
using CScopedUtilEndRequest = platform::ScopedHook<&ExchangeUtilEndRequested>;

// Where a file verb stands, for tests that hold it there: the library loaded,
// before the verb looks for an end request; the response written, before
// the library is unloaded. Install while no verb runs; called on its thread.
enum class UtilStep { kBeforeWork, kBeforeUnload };
std::function<void(UtilStep)> ExchangeUtilStepHook(std::function<void(UtilStep)> hook);
using CScopedUtilStepHook = platform::ScopedHook<&ExchangeUtilStepHook>;

// The command line without the first occurrence of `verb`.
CString RemoveVerb(const CString& commandLine, LPCTSTR verb);
// Blanks, LF, CR and tabs removed from both ends.
CString TrimWhitespace(const CString& text);
// One pair of enclosing double quotes removed from a text of 3 or more characters.
CString StripQuotes(const CString& text);
