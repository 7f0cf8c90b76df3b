/*
 * Carries out the path calls as POSIX system calls and turns their errno values into platform
 * error codes. Names become host paths through HostPath before the file system sees them. A
 * failing BOOL call leaves through Fail or FailErrno, which set the last error and answer false.
 * CopyHostFile does the work of CopyFile and also of MoveFile when a rename cannot cross file
 * systems.
 */
#include "platform/system/FileSystem.h"

#include "platform/base/HResult.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

using platform::FileErrorFromErrno;
using platform::HostPath;

namespace {

// Answers false so that a caller can set the error and return in one statement; in a BOOL function
// the false becomes FALSE.
bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

// Reads errno itself, so no other system call may run between the failure and this call.
bool FailErrno(const std::filesystem::path& path) { return Fail(FileErrorFromErrno(errno, path)); }

bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// Copies every byte from one descriptor to the other.
bool CopyBytes(int from, int to) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    // A write may take fewer bytes than offered: if 4096 of 65536 go out, the next round starts at
    // offset 4096 with 61440 left.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(to, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += w;
    }
  }
}

bool CopyHostFile(const std::filesystem::path& from, const std::filesystem::path& to, bool fail_if_exists) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return FailErrno(from);
  struct stat src;
  // Opening a folder read-only succeeds on the host, so folders have to be turned away here by
  // type.
  if (::fstat(in, &src) != 0 || S_ISDIR(src.st_mode)) {
    ::close(in);
    return Fail(ERROR_ACCESS_DENIED);
  }
  // These checks must come before the open below, because O_TRUNC empties an existing target at
  // once. When stat fails, the open decides.
  struct stat dst;
  if (::stat(to.c_str(), &dst) == 0) {
    DWORD error = ERROR_SUCCESS;
    if (fail_if_exists) error = ERROR_FILE_EXISTS;
    else if (S_ISDIR(dst.st_mode) || IsReadOnly(dst)) error = ERROR_ACCESS_DENIED;
    // Copying a file onto itself would truncate it before reading.
    else if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) error = ERROR_SHARING_VIOLATION;
    if (error != ERROR_SUCCESS) {
      ::close(in);
      return Fail(error);
    }
  }
  // O_EXCL makes the kernel refuse a target that appeared after the stat above; that shows up as
  // EEXIST below.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (fail_if_exists ? O_EXCL : O_TRUNC);
  int out = ::open(to.c_str(), flags, src.st_mode & 0777);
  if (out < 0) {
    // Saved because close may overwrite errno before it is translated.
    int err = errno;
    ::close(in);
    errno = err;
    if (err == EEXIST) return Fail(ERROR_FILE_EXISTS);
    return FailErrno(to);
  }
  bool ok = CopyBytes(in, out);
  int err = errno;
  // The mode given to open is cut by the umask and ignored for an existing file, so it is set
  // again here. It comes after the copy and works on the open descriptor, so a read-only source
  // can still be copied.
  if (ok && ::fchmod(out, src.st_mode & 0777) != 0) {
    ok = false;
    err = errno;
  }
  // Close can report a write error that was held back until now. An earlier error is kept in
  // preference to it.
  if (::close(out) != 0 && ok) {
    ok = false;
    err = errno;
  }
  ::close(in);
  if (!ok) {
    ::unlink(to.c_str());
    return Fail(Win32ErrorFromErrno(err));
  }
  return true;
}

}  // namespace

BOOL CopyFile(LPCTSTR existing_file, LPCTSTR new_file, BOOL fail_if_exists) {
  if (existing_file == nullptr || new_file == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  return CopyHostFile(HostPath(existing_file), HostPath(new_file), fail_if_exists != FALSE) ? TRUE : FALSE;
}

BOOL MoveFile(LPCTSTR existing_file, LPCTSTR new_file) {
  if (existing_file == nullptr || new_file == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::filesystem::path from = HostPath(existing_file), to = HostPath(new_file);
  // The kernel tests for the target and renames in one step, so an existing target is never
  // replaced here.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return TRUE;
  int err = errno;
  if (err == EINVAL) {
    // A file system without the no-replace rename: check, then rename.
    struct stat st;
    // lstat sees the link itself, so even a symbolic link that leads nowhere counts as an existing
    // target.
    if (::lstat(to.c_str(), &st) == 0) return Fail(ERROR_ALREADY_EXISTS);
    if (::rename(from.c_str(), to.c_str()) == 0) return TRUE;
    err = errno;
  }
  if (err == EEXIST || err == ENOTEMPTY) return Fail(ERROR_ALREADY_EXISTS);
  // The rename would cross file systems. Only files are copied over; a folder is refused.
  if (err == EXDEV) {
    struct stat st;
    if (::stat(from.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Fail(ERROR_NOT_SAME_DEVICE);
    if (!CopyHostFile(from, to, true)) return FALSE;
    // If the original cannot be deleted, the copy is removed again so that the file does not end
    // up in both places. The error is taken first, since the second unlink may change errno.
    if (::unlink(from.c_str()) != 0) {
      DWORD error = FileErrorFromErrno(errno, from);
      ::unlink(to.c_str());
      return Fail(error);
    }
    return TRUE;
  }
  // ENOENT may mean the source or the target's folder; looking at the source tells which.
  if (err == ENOENT) {
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0) return Fail(FileErrorFromErrno(ENOENT, from));
    return Fail(ERROR_PATH_NOT_FOUND);  // the target's folder is missing
  }
  return Fail(Win32ErrorFromErrno(err));
}

BOOL DeleteFile(LPCTSTR file_name) {
  std::filesystem::path path = HostPath(file_name);
  struct stat st;
  if (path.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  if (::lstat(path.c_str(), &st) != 0) return FailErrno(path);
  // The host's unlink looks at the folder's permissions, not the file's, so the read-only rule has
  // to be applied here. A link is exempt and is itself deleted, not what it points to.
  if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && IsReadOnly(st))) return Fail(ERROR_ACCESS_DENIED);
  if (::unlink(path.c_str()) != 0) return FailErrno(path);
  return TRUE;
}

BOOL CreateDirectory(LPCTSTR path_name, LPSECURITY_ATTRIBUTES) {
  std::filesystem::path path = HostPath(path_name);
  if (path.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  if (::mkdir(path.c_str(), 0777) != 0) {
    if (errno == ENOENT) return Fail(ERROR_PATH_NOT_FOUND);
    return FailErrno(path);
  }
  return TRUE;
}

BOOL RemoveDirectory(LPCTSTR path_name) {
  std::filesystem::path path = HostPath(path_name);
  if (path.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  if (::rmdir(path.c_str()) != 0) {
    // ENOTDIR also arises when a parent in the path is a file. Only when stat succeeds does the
    // path itself name something that is not a folder.
    if (errno == ENOTDIR) {
      struct stat st;
      if (::stat(path.c_str(), &st) == 0) return Fail(ERROR_DIRECTORY);
    }
    // POSIX lets rmdir report a folder with entries as EEXIST as well as ENOTEMPTY.
    if (errno == EEXIST) return Fail(ERROR_DIR_NOT_EMPTY);
    return FailErrno(path);
  }
  return TRUE;
}

DWORD GetFileAttributes(LPCTSTR file_name) {
  if (file_name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  return platform::FileAttributesOf(HostPath(file_name));
}

BOOL SetFileAttributes(LPCTSTR file_name, DWORD attributes) {
  std::filesystem::path path = HostPath(file_name);
  struct stat st;
  if (path.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  if (::stat(path.c_str(), &st) != 0) return FailErrno(path);
  mode_t mode = st.st_mode & 07777;
  // Read-only clears all three write bits, but undoing it gives back only the owner's: 0664
  // becomes 0444, then 0644.
  mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
  if (::chmod(path.c_str(), mode) != 0) return FailErrno(path);
  return TRUE;
}
