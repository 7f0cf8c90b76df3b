/*
 * Starts child processes and gets their 32-bit exit codes back, although a Linux exit status keeps
 * 8 bits. CreateProcess spawns the child with a pipe on fd 3 and the command line in its
 * environment, and gives the read end to a detached WatchChild thread. In the child,
 * TakeParentHandover picks both up before main, and ExitProcess or ReportExitCode later writes the
 * code to the pipe. WatchChild reaps the child, reads the code, and signals the process object and
 * then its main thread. GetExitCodeProcess and TerminateProcess share the object's exit state with
 * it under KernelLock().
 */
#include "platform/system/Process.h"

#include "platform/base/HResult.h"
#include "platform/base/Utf.h"
#include "platform/system/KernelText.h"
#include "platform/system/Thread.h"
#include "platform/system/Wait.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

extern char** environ;

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

namespace platform {
namespace {

constexpr int kChildExitFd = 3;
constexpr const char* kExitFdVariable = "VORBEL_EXIT_FD";
constexpr const char* kCommandLineVariable = "VORBEL_COMMAND_LINE";

// What this process got from a platform parent, taken out of the environment
// before main so that our own children do not inherit it.
int g_exit_fd = -1;
// A plain pointer needs no constructor at run time. A std::string object here could be constructed
// after TakeParentHandover had run, and lose the text.
std::string* g_inherited_command_line = nullptr;

// The pipe is accepted when the whole text is a number below 1024 that names an open FIFO. A stale
// "3" that now names a log file leaves g_exit_fd at -1, and ReportExitCode then does nothing.
__attribute__((constructor)) void TakeParentHandover() {
  if (const char* value = std::getenv(kExitFdVariable)) {
    char* end = nullptr;
    long fd = std::strtol(value, &end, 10);
    struct stat st;
    if (end && *end == 0 && fd >= 0 && fd < 1024 && ::fstat(static_cast<int>(fd), &st) == 0 && S_ISFIFO(st.st_mode)) {
      // Close-on-exec follows because a child of ours holding this write end would delay the end
      // of file that the parent's WatchChild reads up to.
      g_exit_fd = static_cast<int>(fd);
      ::fcntl(g_exit_fd, F_SETFD, FD_CLOEXEC);
    }
    ::unsetenv(kExitFdVariable);
  }
  if (const char* value = std::getenv(kCommandLineVariable)) {
    g_inherited_command_line = new std::string(value);
    ::unsetenv(kCommandLineVariable);
  }
}

// A child process as its handles see it. CreateProcess fills in the identity before WatchChild
// starts; exit_code stays STILL_ACTIVE until exited becomes true.
class ProcessObject : public Waitable {
 public:
  // Waiting consumes nothing: once the process has ended, later waits succeed too.
  Take TryTakeLocked() override { return exited ? Take::kYes : Take::kNo; }

  // Under KernelLock().
  DWORD pid = 0;
  // -1 when the kernel gave none (the pid is used instead), and again once WatchChild has closed
  // it.
  int pidfd = -1;
  bool exited = false;
  DWORD exit_code = STILL_ACTIVE;
  // Tells WatchChild that a death by signal was asked for and is not a crash.
  bool terminated = false;
  DWORD terminate_code = 0;
  std::shared_ptr<ThreadObject> main_thread;
};

// Waits for the child to end, reads what it reported, and signals its objects.
void WatchChild(std::shared_ptr<ProcessObject> process, int report_fd) {
  // Waits first and reads second: what the child wrote stays in the pipe after its end. The shared
  // pointer keeps the object alive even if the caller has closed its handles, and report_fd is
  // this thread's to close.
  int status_kind = 0;
  int status = 0;
  bool waited = false;
  if (process->pidfd >= 0) {
    siginfo_t info = {};
    int result;
    while ((result = ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(process->pidfd), &info, WEXITED)) != 0 &&
           errno == EINTR) {
    }
    if (result == 0) {
      waited = true;
      status_kind = info.si_code;
      status = info.si_status;
    }
  }
  if (!waited) {  // no pidfd support in this kernel: the pid is ours until we reap it
    int raw = 0;
    while (::waitpid(static_cast<pid_t>(process->pid), &raw, 0) < 0 && errno == EINTR) {
    }
    status_kind = WIFEXITED(raw) ? CLD_EXITED : CLD_KILLED;
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WTERMSIG(raw);
  }

  // The last complete value the child reported, if any.
  bool reported = false;
  DWORD reported_code = 0;
  unsigned char buffer[64];
  size_t filled = 0;
  for (;;) {
    // Fewer than 4 bytes are held over here, so the buffer has room and a result of 0 means end of
    // file.
    ssize_t n = ::read(report_fd, buffer + filled, sizeof buffer - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    filled += static_cast<size_t>(n);
    // Takes out whole values and keeps the last. Of 6 bytes, the first 4 become reported_code and
    // the other 2 move to the front, where the next read continues them.
    while (filled >= 4) {
      std::memcpy(&reported_code, buffer, 4);
      reported = true;
      std::memmove(buffer, buffer + 4, filled - 4);
      filled -= 4;
    }
  }
  ::close(report_fd);

  DWORD code;
  {
    std::lock_guard<std::mutex> guard(KernelLock());
    if (status_kind == CLD_EXITED) {
      // A child that reports 0x80004005 has exit status 5, the low byte, so the report wins.
      // Without one, the 5 itself is the code.
      code = reported ? reported_code : static_cast<DWORD>(status);
    } else {
      // Ends other than CLD_EXITED are deaths by signal, and a value left in the pipe does not
      // count for them.
      code = process->terminated ? process->terminate_code : EXCEPTION_ACCESS_VIOLATION;
    }
    // Code and flag change under one hold of the lock, so whoever sees exited also sees the final
    // code. Closing the pidfd under it keeps TerminateProcess from signalling through a descriptor
    // number that has since been reused.
    process->exit_code = code;
    process->exited = true;
    if (process->pidfd >= 0) ::close(process->pidfd);
    process->pidfd = -1;
    process->Queue().WakeAllLocked();
  }
  process->main_thread->MarkExited(code);
}

std::string ExecutablePath(pid_t pid) {
  // An unreadable link, as for a process that has ended, sets ec and gives an empty string, which
  // the callers test for.
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  return ec ? std::string() : exe.string();
}

std::u16string ToPlatformPath(const std::string& host) {
  std::u16string path = Utf8ToUtf16(host);
  for (char16_t& c : path) {
    if (c == u'/') c = u'\\';
  }
  return path;
}

std::string ToHostPath(std::u16string_view platform_path) {
  std::string path = Utf16ToUtf8(platform_path);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  // The regular-file test is needed because access() also grants X_OK on a searchable directory.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The host program a platform program path names, or empty.
std::string ResolveProgram(std::u16string_view program) {
  // `Tools\Foo.EXE` is tried as Tools/Foo.EXE, Tools/Foo and Tools/foo, in this order; the folder
  // part keeps its case.
  std::string host = ToHostPath(program);
  std::vector<std::string> names = {host};
  if (host.size() > 4) {
    std::string ending = host.substr(host.size() - 4);
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ending == ".exe") {
      std::string stem = host.substr(0, host.size() - 4);
      names.push_back(stem);
      size_t slash = stem.rfind('/');
      std::string lowered = stem;
      for (size_t i = slash == std::string::npos ? 0 : slash + 1; i < lowered.size(); ++i) {
        lowered[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lowered[i])));
      }
      names.push_back(lowered);
    }
  }
  std::vector<std::string> folders;
  if (host.find('/') == std::string::npos) {
    std::string self = ExecutablePath(::getpid());
    if (!self.empty()) folders.push_back(std::filesystem::path(self).parent_path().string());
    if (const char* path_variable = std::getenv("PATH")) {
      std::string all = path_variable;
      size_t start = 0;
      while (start <= all.size()) {
        size_t colon = all.find(':', start);
        if (colon == std::string::npos) colon = all.size();
        // An empty entry, as in "a::b", is skipped and so does not stand for the current folder.
        if (colon > start) folders.push_back(all.substr(start, colon - start));
        start = colon + 1;
      }
    }
  } else {
    folders.push_back("");
  }
  // The spellings vary inside a folder, so a lower-case match beside the running program beats an
  // exact match on $PATH.
  for (const std::string& folder : folders) {
    for (const std::string& name : names) {
      std::string candidate = folder.empty() ? name : folder + "/" + name;
      if (IsExecutableFile(candidate)) return candidate;
    }
  }
  return {};
}

// The first word of a command line (quoted or up to white space) and the rest.
void SplitProgram(std::u16string_view line, std::u16string* program, std::u16string* rest) {
  // `"my tool.exe" a b` gives the program `my tool.exe` and the rest `a b`. If the closing quote
  // is missing, the whole remaining line is the program.
  size_t i = 0;
  while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
  if (i < line.size() && line[i] == u'"') {
    size_t close = line.find(u'"', i + 1);
    if (close == std::u16string_view::npos) close = line.size();
    *program = std::u16string(line.substr(i + 1, close - i - 1));
    i = close < line.size() ? close + 1 : close;
  } else {
    size_t end = i;
    while (end < line.size() && line[end] != u' ' && line[end] != u'\t') ++end;
    *program = std::u16string(line.substr(i, end - i));
    i = end;
  }
  while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
  *rest = std::u16string(line.substr(i));
}

std::shared_ptr<ProcessObject> MakeCurrentProcessObject() {
  auto object = std::make_shared<ProcessObject>();
  object->pid = static_cast<DWORD>(::getpid());
  // No WatchChild runs for this object, so it keeps the unsignalled state it is made with.
  object->main_thread = std::make_shared<ThreadObject>();
  return object;
}

}  // namespace

std::shared_ptr<KernelObject> CurrentProcessObject() {
  // Made on the first call and not destroyed, so it can still be used while static destructors
  // run.
  static auto* object = new std::shared_ptr<ProcessObject>(MakeCurrentProcessObject());
  return *object;
}

void ReportExitCode(DWORD exit_code) {
  // The bytes go out in the machine's own order, as WatchChild copies them back. After several
  // calls, the last value counts.
  if (g_exit_fd < 0) return;
  unsigned char bytes[4];
  std::memcpy(bytes, &exit_code, 4);
  while (::write(g_exit_fd, bytes, 4) < 0 && errno == EINTR) {
  }
}

std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::u16string> arguments;
  size_t i = 0;
  for (;;) {
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
    if (i >= line.size()) break;
    std::u16string argument;
    bool quoted = false;
    // White space ends an argument only outside quotes: `"a b"c` is the one argument `a bc`, and
    // `""` is an empty one. An unclosed quote reaches to the end of the line.
    while (i < line.size() && (quoted || (line[i] != u' ' && line[i] != u'\t'))) {
      if (line[i] == u'\\') {
        size_t slashes = 0;
        while (i < line.size() && line[i] == u'\\') {
          ++slashes;
          ++i;
        }
        if (i < line.size() && line[i] == u'"') {
          // Three backslashes and a quote give 3 / 2 = 1 backslash, and the odd one makes the
          // quote literal, so it is consumed here. After two, the quote is left for the next
          // round, which toggles grouping.
          argument.append(slashes / 2, u'\\');
          if (slashes % 2 == 1) {
            argument += u'"';
            ++i;
          }
        } else {
          argument.append(slashes, u'\\');
        }
      } else if (line[i] == u'"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
          argument += u'"';  // "" inside quotes is one literal quote
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        argument += line[i++];
      }
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

std::u16string QuoteArgument(std::u16string_view argument) {
  // An empty argument has to be quoted, or it would vanish when the line is split.
  if (!argument.empty() && argument.find_first_of(u" \t\"") == std::u16string_view::npos) {
    return std::u16string(argument);
  }
  std::u16string out = u"\"";
  size_t slashes = 0;
  for (char16_t c : argument) {
    if (c == u'\\') {
      ++slashes;
      continue;
    }
    if (c == u'"') {
      // One backslash and a quote become 2 * 1 + 1 = 3 backslashes and the quote, which
      // SplitCommandLine turns back into the original pair.
      out.append(slashes * 2 + 1, u'\\');
    } else {
      out.append(slashes, u'\\');
    }
    slashes = 0;
    out += c;
  }
  // The closing quote follows, so trailing backslashes are doubled: `a b\` becomes `"a b\\"`. A
  // single one would make that quote literal.
  out.append(slashes * 2, u'\\');
  out += u'"';
  return out;
}

DWORD GetProcessModuleFileName(DWORD process_id, LPTSTR buffer, DWORD size) {
  std::string exe = ExecutablePath(static_cast<pid_t>(process_id));
  if (exe.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return kernel_text::CopyOut(ToPlatformPath(exe), buffer, size);
}

}  // namespace platform

using platform::KernelLock;
using platform::ProcessObject;

BOOL CreateProcess(LPCTSTR application, LPTSTR command_line, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                   DWORD, LPVOID, LPCTSTR current_directory, LPSTARTUPINFO,
                   LPPROCESS_INFORMATION process_information) {
  using namespace platform;
  std::u16string program;
  std::u16string arguments;
  // With an application, the whole command line is arguments, its first word included. Without
  // one, `tool.exe "a b" c` gives the program tool.exe and the arguments `"a b" c`.
  if (application != nullptr && application[0] != 0) {
    program = application;
    if (command_line) arguments = command_line;
  } else if (command_line != nullptr) {
    SplitProgram(command_line, &program, &arguments);
  }
  if (program.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string host_program = ResolveProgram(program);
  if (host_program.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }

  // argv: the program, then the command line split by the platform's rules.
  std::vector<std::string> argv_text = {host_program};
  for (const std::u16string& argument : SplitCommandLine(arguments)) argv_text.push_back(Utf16ToUtf8(argument));
  std::vector<char*> argv;
  // The pointers lead into argv_text, which must not change until posix_spawn has returned. The
  // same holds for envp and env_text below.
  for (std::string& text : argv_text) argv.push_back(text.data());
  argv.push_back(nullptr);

  // The environment: ours, with the hand-over variables of this child.
  std::vector<std::string> env_text;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view item = *entry;
    // Values set again under these names are dropped, or the child would get two entries with one
    // name.
    if (item.starts_with(std::string(kExitFdVariable) + "=") || item.starts_with(std::string(kCommandLineVariable) + "=")) {
      continue;
    }
    env_text.emplace_back(item);
  }
  env_text.push_back(std::string(kExitFdVariable) + "=" + std::to_string(kChildExitFd));
  env_text.push_back(std::string(kCommandLineVariable) + "=" + Utf16ToUtf8(arguments));
  std::vector<char*> envp;
  for (std::string& text : env_text) envp.push_back(text.data());
  envp.push_back(nullptr);

  // Close-on-exec keeps both ends out of children that other threads start meanwhile.
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  // Keep the write end clear of the child's fd 3 so that dup2 always makes a fresh, inheritable copy.
  int write_fd = ::fcntl(pipe_fds[1], F_DUPFD_CLOEXEC, 10);
  ::close(pipe_fds[1]);
  if (write_fd < 0) {
    ::close(pipe_fds[0]);
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, write_fd, kChildExitFd);
  std::string folder;
  if (current_directory != nullptr && current_directory[0] != 0) {
    folder = ToHostPath(current_directory);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  }
  pid_t pid = 0;
  // The error comes back as the result, not in errno. Our write end is closed next in either case,
  // since WatchChild would otherwise not reach end of file.
  int err = ::posix_spawn(&pid, host_program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(write_fd);
  if (err != 0) {
    ::close(pipe_fds[0]);
    SetLastError(Win32ErrorFromErrno(err));
    return FALSE;
  }

  auto process = std::make_shared<ProcessObject>();
  process->pid = static_cast<DWORD>(pid);
  // WatchChild, which reaps the child, has not started yet, so the pid still names this child even
  // if it has already ended.
  process->pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (process->pidfd >= 0) ::fcntl(process->pidfd, F_SETFD, FD_CLOEXEC);
  process->main_thread = std::make_shared<platform::ThreadObject>();
  process->main_thread->thread_id = static_cast<DWORD>(pid);
  // Started after the fields above are set, because WatchChild reads pid and pidfd without the
  // lock. It also runs when the caller wants no handles, so that the child is still reaped.
  std::thread(WatchChild, process, pipe_fds[0]).detach();

  if (process_information) {
    process_information->dwProcessId = static_cast<DWORD>(pid);
    process_information->dwThreadId = static_cast<DWORD>(pid);
    process_information->hThread = AllocHandle(process->main_thread);
    process_information->hProcess = AllocHandle(process);
  }
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code) {
  if (exit_code == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto object = platform::LookupHandleAs<ProcessObject>(process);
  if (!object) return FALSE;
  std::lock_guard<std::mutex> guard(KernelLock());
  *exit_code = object->exit_code;
  return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exit_code) {
  if (process == platform::kCurrentProcessPseudoHandle) ExitProcess(exit_code);
  auto object = platform::LookupHandleAs<ProcessObject>(process);
  if (!object) return FALSE;
  std::lock_guard<std::mutex> guard(KernelLock());
  if (object->exited) return TRUE;
  // Recorded before the signal, under the lock that WatchChild takes to choose the code, so the
  // kill does not read as an access violation. If the child exits normally first, its own code
  // stands.
  object->terminated = true;
  object->terminate_code = exit_code;
  int result = object->pidfd >= 0 ? static_cast<int>(::syscall(SYS_pidfd_send_signal, object->pidfd, SIGKILL, nullptr, 0))
                                  : ::kill(static_cast<pid_t>(object->pid), SIGKILL);
  if (result != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

HANDLE GetCurrentProcess() { return platform::kCurrentProcessPseudoHandle; }

void ExitProcess(UINT exit_code) {
  // The full code has to go out before the end: 0x80070005 leaves only 5 as exit status. The flush
  // is explicit because _exit does not write out stdio buffers.
  platform::ReportExitCode(exit_code);
  std::fflush(nullptr);
  ::_exit(static_cast<int>(exit_code & 0xFF));
}

LPTSTR GetCommandLine() {
  // Built on the first call and not freed; callers share this one writable buffer.
  static std::u16string* line = [] {
    if (platform::g_inherited_command_line) {
      return new std::u16string(platform::Utf8ToUtf16(*platform::g_inherited_command_line));
    }
    // Our own arguments, joined with the platform's quoting.
    auto* joined = new std::u16string;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Entries end in a zero byte, and the search starts behind the first one, the program's name.
    // The entries `tool`, `a b` and `c` give `"a b" c`.
    size_t start = all.find('\0');
    while (start != std::string::npos && start + 1 < all.size()) {
      size_t end = all.find('\0', start + 1);
      if (end == std::string::npos) end = all.size();
      if (!joined->empty()) *joined += u' ';
      *joined += platform::QuoteArgument(platform::Utf8ToUtf16(all.substr(start + 1, end - start - 1)));
      start = end;
    }
    return joined;
  }();
  return line->data();
}
