// Processes: CreateProcess, the waitable process object, GetExitCodeProcess
// with the platform's full 32-bit exit codes, TerminateProcess, ExitProcess,
// GetCommandLine, and the module path of another process.
//
// Starting. CreateProcess(application, command line) starts a host program
// with posix_spawn and watches it through a pidfd. The application is a
// platform path (`\…\vbqutil.exe`); a name ending in ".exe" that does not exist
// is also tried without the ending, and then in lower case. A bare name is
// looked for in the folder of the running program, then on $PATH. Without an
// application the first word of the command line names the program. As on
// the platform, the child's command line (GetCommandLine) is exactly the
// command line given, without the program's name; the child also gets it
// split by the platform's quoting rules (SplitCommandLine) as its argv[1..].
//
// Exit codes. Linux keeps 8 bits of an exit status; the platform's exit codes
// are 32-bit HRESULTs. Every child gets a pipe (fd 3, named by the environment
// variable VORBEL_EXIT_FD) through which ExitProcess, and ReportExitCode for a
// normal return from the program's main, send the full value. The parent reads
// it when the child has ended. A child that ended without reporting reads as
// its 8-bit exit status; a child killed by a signal reads as 0xC0000005 (or as
// the code given to TerminateProcess). GetExitCodeProcess answers STILL_ACTIVE
// (259) while the child runs.
//
// Thread-safe.
#pragma once

#include "platform/base/Types.h"
#include "platform/system/Handle.h"
#include "platform/system/SecurityAttributes.h"
#include "platform/system/ThreadId.h"

#include <string>
#include <string_view>
#include <vector>

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// Accepted for the call's shape; the platform's callers pass null.
struct STARTUPINFO {
  DWORD cb;
  DWORD dwFlags;
  WORD wShowWindow;
};
using LPSTARTUPINFO = STARTUPINFO*;

constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005;

// The child starts in `current_directory` when one is given (a platform
// path), else in this process's current folder. Security, handle inheritance,
// creation flags and environment are accepted and ignored (the child
// inherits this process's environment).
BOOL CreateProcess(LPCTSTR application, LPTSTR command_line, LPSECURITY_ATTRIBUTES process_security,
                   LPSECURITY_ATTRIBUTES thread_security, BOOL inherit_handles, DWORD creation_flags,
                   LPVOID environment, LPCTSTR current_directory, LPSTARTUPINFO startup_info,
                   LPPROCESS_INFORMATION process_information);
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code);
BOOL TerminateProcess(HANDLE process, UINT exit_code);
HANDLE GetCurrentProcess();
// Reports the full exit code to a parent that started us and ends the process
// at once (stdio is flushed; static destructors do not run).
[[noreturn]] void ExitProcess(UINT exit_code);
// This process's command line: as the platform parent gave it, else our
// arguments joined with the platform's quoting. Valid for the process's life.
LPTSTR GetCommandLine();
#define GetCommandLineW GetCommandLine

namespace platform {

// Hands the full exit code to a parent that started us, for a program whose
// main returns normally (its shim calls this with WinMain's result).
void ReportExitCode(DWORD exit_code);

// Splits a command line by the platform's rules: white space separates
// arguments; double quotes group; 2n backslashes before a quote are n
// backslashes and the quote toggles grouping, 2n+1 are n and a literal quote;
// other backslashes are literal.
std::vector<std::u16string> SplitCommandLine(std::u16string_view command_line);
// The reverse: quotes an argument when it needs it, so that SplitCommandLine gives it back.
std::u16string QuoteArgument(std::u16string_view argument);

// The module path of another process of ours (its executable, as a platform
// path), copied as GetModuleFileName does; 0 with the last error set when the
// process does not exist or is not ours.
DWORD GetProcessModuleFileName(DWORD process_id, LPTSTR buffer, DWORD size);

}  // namespace platform
