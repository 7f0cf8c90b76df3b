/*
 * Hands one target to the desktop's opener as a child process. ShellExecuteEx refuses bad input
 * first, then looks up the opener, converts the target to UTF-8 and spawns. Success means that the
 * opener was started, not that it opened the target; its exit status is read only to reap it.
 */
#include "platform/shell/ShellExecute.h"

#include "platform/base/HResult.h"
#include "platform/base/Utf.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

extern char** environ;

namespace {

// The first executable xdg-open in the folders of $PATH, or empty.
std::string FindOpener() {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (!rest.empty()) {
    // With "/usr/bin::/bin" the passes see "/usr/bin", an empty entry that is skipped, and "/bin".
    // Without a colon, substr takes all that is left and `rest` becomes empty, which ends the
    // loop.
    size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    if (dir.empty()) continue;  // the current folder is never searched
    std::string candidate = std::string(dir) + "/xdg-open";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Only `a` is folded, and only A to Z, so `b` must be given in lower case.
bool EqualsNoCase(const char16_t* a, std::u16string_view b) {
  std::u16string_view s(a);
  if (s.size() != b.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t x = s[i] >= u'A' && s[i] <= u'Z' ? s[i] + 32 : s[i];
    if (x != b[i]) return false;
  }
  return true;
}

}  // namespace

BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info) {
  if (!info || info->cbSize < sizeof(SHELLEXECUTEINFO) || !info->lpFile || !*info->lpFile) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (const char16_t* p = info->lpFile; *p; ++p) {
    if (*p < 0x20 || *p == 0x7F) {  // an argument never carries line breaks or other controls
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  if (info->lpVerb && *info->lpVerb && !EqualsNoCase(info->lpVerb, u"open")) {
    SetLastError(ERROR_NO_ASSOCIATION);
    return FALSE;
  }
  info->hProcess = nullptr;
  std::string opener = FindOpener();
  if (opener.empty()) {
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(ERROR_FILE_NOT_FOUND));
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  std::string target = platform::Utf16ToUtf8(info->lpFile);
  char* argv[] = {const_cast<char*>("xdg-open"), target.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns its error code, so `rc` is tested rather than errno.
  int rc = posix_spawn(&pid, opener.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    SetLastError(rc == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The opener is reaped in the background so that it leaves no zombie.
  std::thread([pid] {
    int status = 0;
    // Only a wait interrupted by a signal is tried again; any other failure ends the thread. `pid`
    // is captured by value because the detached thread can outlive this call.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  // 33 is the smallest value that callers testing for more than 32 take as success.
  info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(33));
  return TRUE;
}
