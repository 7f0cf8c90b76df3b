/*
 * Chooses the state folder from $VORBEL_HOME, then $HOME, then a per-user name under /tmp, and
 * creates it. RunDir builds on that and adds ownership and permission checks for run/. Both answer
 * an empty path on failure, which callers must test before appending to it.
 */
#include "platform/system/Home.h"

#include "platform/base/HResult.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace platform {
namespace {

// Creates the folder (and its parents) if needed; the folder itself gets 0700.
bool EnsurePrivateDir(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir.parent_path(), ec);
  // An existing entry is not a failure yet; the checks below judge what is there.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    SetLastError(Win32ErrorFromErrno(errno));
    return false;
  }
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return false;
  }
  // lstat does not follow links, so a link fails the folder test even when it leads to a folder.
  // Any group or other bit is refused: 0700 passes, 0750 does not.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}

}  // namespace

std::filesystem::path VorbelHome() {
  std::filesystem::path home;
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("VORBEL_HOME"); env && *env) {
    home = env;
  } else if (const char* user_home = std::getenv("HOME"); user_home && *user_home) {
    home = std::filesystem::path(user_home) / ".local" / "share" / "vorbel";
  } else {
    home = "/tmp/vorbel-" + std::to_string(::geteuid());
  }
  std::error_code ec;
  std::filesystem::create_directories(home, ec);
  if (!std::filesystem::is_directory(home, ec)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return {};
  }
  return home;
}

std::filesystem::path RunDir() {
  std::filesystem::path home = VorbelHome();
  if (home.empty()) return {};
  std::filesystem::path run = home / "run";
  if (!EnsurePrivateDir(run)) return {};
  return run;
}

}  // namespace platform
