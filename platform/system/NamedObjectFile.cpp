/*
 * Ties the life of a named object to a file and to a lock on its byte 0. Open takes that lock
 * exclusive to learn whether the name is new, runs the initialiser if so, and ends up holding it
 * shared; the destructor tries exclusive again to learn whether it was the last holder. Since
 * files can be unlinked at any moment, a lock counts only after the path is seen to lead to the
 * locked file.
 */
#include "platform/system/NamedObjectFile.h"

#include "platform/base/HResult.h"
#include "platform/base/Utf.h"
#include "platform/system/Home.h"
#include "platform/system/KernelText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {

namespace ofd_lock {
namespace {
// Zeroing the whole structure matters: Linux requires l_pid to be 0 for open-file-description
// locks.
struct flock Range(short type, off_t byte) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  return lock;
}
}  // namespace

bool Try(int fd, short type, off_t byte) {
  struct flock lock = Range(type, byte);
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool Wait(int fd, short type, off_t byte) {
  struct flock lock = Range(type, byte);
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLKW, &lock) == 0) return true;
    // A signal can interrupt the blocking call without the lock being granted, so only that case
    // is retried.
    if (errno != EINTR) return false;
  }
}

void Unlock(int fd, off_t byte) {
  struct flock lock = Range(F_UNLCK, byte);
  ::fcntl(fd, F_OFD_SETLK, &lock);
}
}  // namespace ofd_lock

namespace {

// Longest safe name kept whole; longer ones are cut and hashed.
constexpr size_t kMaxSafeName = 200;
// A cut name has at most 150 + 1 + 32 = 183 characters before the kind is added.
constexpr size_t kKeptPrefix = 150;

// Two independent 64-bit FNV-1a hashes of the name: 128 bits against collisions.
std::string HashHex(std::string_view text) {
  uint64_t a = 0xcbf29ce484222325ULL;
  uint64_t b = 0x84222325cbf29ce4ULL;
  for (unsigned char c : text) {
    a = (a ^ c) * 0x100000001b3ULL;
    b = (b ^ (c + 0x5bu)) * 0x100000001b3ULL;
    b ^= b >> 29;
  }
  // Two values of 16 hex digits each, plus the terminating zero.
  char out[33];
  std::snprintf(out, sizeof out, "%016llx%016llx", static_cast<unsigned long long>(a),
                static_cast<unsigned long long>(b));
  return out;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool IsOurRegularFile(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_uid == ::geteuid(); }

}  // namespace

std::string NamedObjectFile::SafeFileName(std::string_view kind, std::u16string_view name) {
  std::string utf8 = Utf16ToUtf8(name);
  std::string safe;
  // For example "a/b" becomes "a%2Fb", so a name cannot lead out of the folder. '%' and '~' are
  // escaped as well, which keeps different names apart and keeps whole names distinct from cut
  // ones.
  for (unsigned char c : utf8) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (keep) {
      safe += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      safe += hex;
    }
  }
  if (safe.size() > kMaxSafeName) {
    // With '%' at index 149 the cut moves to 149, with '%' at 148 it moves to 148; an escape
    // starting at 147 ends at 149 and stays whole.
    size_t cut = kKeptPrefix;
    // Never cut inside a %XX escape.
    if (safe[cut - 1] == '%') cut -= 1;
    else if (safe[cut - 2] == '%') cut -= 2;
    safe = safe.substr(0, cut) + "~" + HashHex(utf8);
  }
  return std::string(kind) + "." + safe;
}

std::unique_ptr<NamedObjectFile> NamedObjectFile::Open(std::string_view kind, std::u16string_view name,
                                                       const std::function<bool(int fd)>& initialise, bool* created) {
  std::filesystem::path run = RunDir();
  if (run.empty()) return nullptr;  // RunDir set the last error
  std::string path = (run / SafeFileName(kind, name)).string();

  // A few rounds cover a file removed or replaced under us by a closing handle.
  for (int round = 0; round < 1000; ++round) {
    // O_CLOEXEC matters for the lock: a program started from here would otherwise inherit the
    // description and keep the name alive after this handle closes.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      SetLastError(errno == ELOOP ? ERROR_ACCESS_DENIED : Win32ErrorFromErrno(errno));
      return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !IsOurRegularFile(st)) {
      ::close(fd);
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    // Exclusive must be tried first, as its success is what marks the name as new. Otherwise the
    // shared wait lasts until a creator has finished initialising.
    bool exclusive = ofd_lock::Try(fd, F_WRLCK, 0);
    if (!exclusive && !ofd_lock::Wait(fd, F_RDLCK, 0)) {
      SetLastError(Win32ErrorFromErrno(errno));
      ::close(fd);
      return nullptr;
    }
    struct stat now;
    // Without this check we could hold a lock on an unlinked file while the next opener creates
    // another one, giving two objects with one name.
    if (::lstat(path.c_str(), &now) != 0 || !SameFile(st, now)) {
      ::close(fd);  // removed or replaced while we waited: start again
      continue;
    }
    if (exclusive) {
      if (initialise && !initialise(fd)) {
        // Keeps the initialiser's error across the clean-up. The file is unlinked before the lock
        // goes, so openers waiting on it find the path changed and start again.
        DWORD error = GetLastError();
        ::unlink(path.c_str());
        ::close(fd);
        SetLastError(error);
        return nullptr;
      }
      ofd_lock::Try(fd, F_RDLCK, 0);  // downgrade: converting our own lock never conflicts
    }
    *created = exclusive;
    return std::unique_ptr<NamedObjectFile>(new NamedObjectFile(fd, std::move(path)));
  }
  SetLastError(ERROR_SHARING_VIOLATION);
  return nullptr;
}

// Unlinking has to come before closing, which drops the lock: an opener could otherwise lock the
// file, pass its path check and then lose the file.
NamedObjectFile::~NamedObjectFile() {
  // Exclusive succeeds only when no other handle anywhere holds the name.
  if (ofd_lock::Try(fd_, F_WRLCK, 0)) ::unlink(path_.c_str());
  ::close(fd_);
}

// Opens the path anew because a duplicated descriptor would share this handle's locks. The path
// may lead to another file by now, hence the comparison with fd_. The caller must close the
// result.
int NamedObjectFile::OpenAnother() const {
  int fd = ::open(path_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return -1;
  }
  struct stat mine, other;
  if (::fstat(fd_, &mine) != 0 || ::fstat(fd, &other) != 0 || !SameFile(mine, other)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  return fd;
}

}  // namespace platform
