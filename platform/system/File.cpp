/*
 * Implements file handles on top of POSIX descriptors. CreateFile turns a disposition and access
 * mask into open flags and wraps the descriptor in a FileObject; the other calls find that object
 * again through LookupFile, check its recorded access where they read or change data, and work on
 * the descriptor. Position lives in the descriptor itself, so ReadFile, WriteFile, SetFilePointer
 * and SetEndOfFile affect one another through it. Host failures are turned into Win32 codes, with
 * FileErrorFromErrno telling a missing file from a missing folder.
 */
#include "platform/system/File.h"

#include "platform/base/HResult.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

// Takes ownership of `fd`, which the destructor closes; the caller must not close it as well.
FileObject::FileObject(int fd, DWORD access, std::filesystem::path path)
    : fd_(fd), access_(access), path_(std::move(path)) {}

FileObject::~FileObject() {
  if (fd_ >= 0) ::close(fd_);
}

// For a missing /a/b/c.txt the answer is ERROR_FILE_NOT_FOUND if /a/b is a folder, and
// ERROR_PATH_NOT_FOUND if /a/b is absent or is a plain file. A bare name has no parent to check
// and counts as a missing file. The error comes in as a value because the stat call here may
// overwrite errno.
DWORD FileErrorFromErrno(int err, const std::filesystem::path& path) {
  if (err == ENOENT) {
    std::filesystem::path parent = path.parent_path();
    struct stat st;
    if (!parent.empty() && (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
      return ERROR_PATH_NOT_FOUND;
    }
    return ERROR_FILE_NOT_FOUND;
  }
  return Win32ErrorFromErrno(err);
}

DWORD FileAttributesOf(const std::filesystem::path& host_path) {
  struct stat st;
  if (host_path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (::stat(host_path.c_str(), &st) != 0) {
    SetLastError(FileErrorFromErrno(errno, host_path));
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  // The owner's write bit alone decides, for folders as well as files, whatever rights the calling
  // user has.
  if ((st.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

namespace {

// A handle of another kind, such as an event, is found by LookupHandle but fails the cast and gets
// ERROR_INVALID_HANDLE.
std::shared_ptr<FileObject> LookupFile(HANDLE file) {
  std::shared_ptr<KernelObject> object = LookupHandle(file);
  if (!object) return nullptr;
  auto result = std::dynamic_pointer_cast<FileObject>(object);
  if (!result) SetLastError(ERROR_INVALID_HANDLE);
  return result;
}

// Opens the file for the disposition; sets `existed` when the file was there.
int OpenForDisposition(const std::filesystem::path& path, int access_flags, DWORD disposition, mode_t mode,
                       bool& existed) {
  const int base = access_flags | O_CLOEXEC;
  switch (disposition) {
    case CREATE_NEW:
      existed = false;
      // O_EXCL makes the existence test and the creation one step, so two processes cannot both
      // create the file.
      return ::open(path.c_str(), base | O_CREAT | O_EXCL, mode);
    case OPEN_EXISTING:
      existed = true;
      return ::open(path.c_str(), base);
    case TRUNCATE_EXISTING:
      existed = true;
      return ::open(path.c_str(), base | O_TRUNC);
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
      // Try to create first so we know whether the file was there; retry when
      // another process removes it between the two attempts.
      for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = ::open(path.c_str(), base | O_CREAT | O_EXCL, mode);
        // Success means this call created the file. An error other than EEXIST is final, since
        // opening without O_CREAT is only worth trying when the file is there.
        if (fd >= 0 || errno != EEXIST) {
          existed = false;
          return fd;
        }
        // No O_CREAT here: if the file has vanished, the open fails with ENOENT and the loop goes
        // back to creating it, which keeps `existed` truthful.
        fd = ::open(path.c_str(), base | (disposition == CREATE_ALWAYS ? O_TRUNC : 0));
        if (fd >= 0 || errno != ENOENT) {
          existed = true;
          return fd;
        }
      }
      // Eight rounds of the file appearing and vanishing end with an error instead of looping on.
      errno = EAGAIN;
      return -1;
    default:
      errno = EINVAL;
      return -1;
  }
}

}  // namespace
}  // namespace platform

HANDLE CreateFile(LPCTSTR file_name, DWORD desired_access, DWORD, LPSECURITY_ATTRIBUTES, DWORD creation_disposition,
                  DWORD flags_and_attributes, HANDLE) {
  using namespace platform;
  if (file_name == nullptr || *file_name == 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // The range test relies on the dispositions being numbered 1 to 5 without gaps. Truncating an
  // existing file also requires write access in the request.
  if (creation_disposition < CREATE_NEW || creation_disposition > TRUNCATE_EXISTING ||
      (creation_disposition == TRUNCATE_EXISTING && (desired_access & (GENERIC_WRITE | GENERIC_ALL)) == 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::filesystem::path path = HostPath(file_name);
  const bool want_read = (desired_access & (GENERIC_READ | GENERIC_ALL)) != 0;
  const bool want_write = (desired_access & (GENERIC_WRITE | GENERIC_ALL)) != 0;
  // A request with neither read nor write access still opens the file O_RDONLY, but the FileObject
  // records the access asked for, so ReadFile on that handle is denied.
  int access_flags = want_write ? (want_read ? O_RDWR : O_WRONLY) : O_RDONLY;
  if (flags_and_attributes & FILE_FLAG_WRITE_THROUGH) access_flags |= O_DSYNC;

  // Folders are not files, and a read-only file refuses writers and
  // truncation whatever the host user may do.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    bool truncates = creation_disposition == CREATE_ALWAYS || creation_disposition == TRUNCATE_EXISTING;
    // CREATE_NEW is left out so that an existing read-only file reaches the exclusive open and is
    // reported as ERROR_FILE_EXISTS, not as denied access.
    if ((want_write || truncates) && (st.st_mode & S_IWUSR) == 0 && creation_disposition != CREATE_NEW) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
  }

  // The mode applies to later opens, not to the one that creates the file, so a new file with the
  // read-only attribute can still be written through this handle.
  mode_t mode = (flags_and_attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  bool existed = false;
  int fd = OpenForDisposition(path, access_flags, creation_disposition, mode, existed);
  if (fd < 0) {
    // Saved at once, because later calls may change errno before it is translated.
    int err = errno;
    if (err == EEXIST && creation_disposition == CREATE_NEW) {
      SetLastError(ERROR_FILE_EXISTS);
    } else if (err == EISDIR) {
      SetLastError(ERROR_ACCESS_DENIED);
    } else {
      SetLastError(FileErrorFromErrno(err, path));
    }
    return INVALID_HANDLE_VALUE;
  }
  // Opening a folder O_RDONLY succeeds on the host, so one that appeared after the stat above is
  // caught here on the descriptor itself.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = AllocHandle(std::make_shared<FileObject>(fd, desired_access, std::move(path)));
  // OPEN_EXISTING and TRUNCATE_EXISTING also set `existed`, but finding the file is what they
  // require, so they report plain success.
  bool reports_existing = existed && (creation_disposition == CREATE_ALWAYS || creation_disposition == OPEN_ALWAYS);
  SetLastError(reports_existing ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes_to_read, LPDWORD bytes_read, LPOVERLAPPED overlapped) {
  // Cleared before the checks, so an early failure leaves a count of 0 and not a stale value.
  if (bytes_read) *bytes_read = 0;
  auto object = platform::LookupFile(file);
  if (!object) return FALSE;
  if (overlapped != nullptr || (buffer == nullptr && bytes_to_read > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!object->CanRead()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD total = 0;
  // A host read may return less than was asked, so the loop goes on until the request is filled,
  // the file ends or an error comes. A failure after some data still reports the bytes already
  // read.
  while (total < bytes_to_read) {
    ssize_t n = ::read(object->fd(), static_cast<BYTE*>(buffer) + total, bytes_to_read - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastError(errno == EIO ? ERROR_READ_FAULT : Win32ErrorFromErrno(errno));
      if (bytes_read) *bytes_read = total;
      return FALSE;
    }
    if (n == 0) break;  // end of file: success with fewer bytes
    total += static_cast<DWORD>(n);
  }
  if (bytes_read) *bytes_read = total;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes_to_write, LPDWORD bytes_written, LPOVERLAPPED overlapped) {
  if (bytes_written) *bytes_written = 0;
  auto object = platform::LookupFile(file);
  if (!object) return FALSE;
  if (overlapped != nullptr || (buffer == nullptr && bytes_to_write > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!object->CanWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD total = 0;
  while (total < bytes_to_write) {
    // Continues after a partial write: if the first call takes 6 of 10 bytes, the next starts at
    // buffer + 6 and asks for 4.
    ssize_t n = ::write(object->fd(), static_cast<const BYTE*>(buffer) + total, bytes_to_write - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastError(Win32ErrorFromErrno(errno));
      if (bytes_written) *bytes_written = total;
      return FALSE;
    }
    total += static_cast<DWORD>(n);
  }
  if (bytes_written) *bytes_written = total;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distance_high, DWORD move_method) {
  auto object = platform::LookupFile(file);
  if (!object) return INVALID_SET_FILE_POINTER;
  int whence = move_method == FILE_BEGIN ? SEEK_SET : move_method == FILE_CURRENT ? SEEK_CUR
             : move_method == FILE_END   ? SEEK_END : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // With a high half, the low half must be widened as unsigned, or its sign bits would overwrite
  // the high half: high 1 and low 0x80000000 give 0x180000000, and high -1 with low -16 gives -16.
  // Without a high half, `distance` is a signed 32-bit value.
  LONGLONG offset = distance_high
                        ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*distance_high)) << 32) |
                                                static_cast<DWORD>(distance))
                        : static_cast<LONGLONG>(distance);
  // The starting point is 0, the current position or the end of the file, and the distance is
  // added to it.
  off_t base = whence == SEEK_SET ? 0 : ::lseek(object->fd(), 0, whence);
  if (base < 0 || base + offset < 0) {
    SetLastError(base < 0 ? Win32ErrorFromErrno(errno) : ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  off_t position = ::lseek(object->fd(), static_cast<off_t>(base + offset), SEEK_SET);
  if (position < 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (distance_high) *distance_high = static_cast<LONG>(static_cast<ULONGLONG>(position) >> 32);
  // A valid position whose low half is 0xFFFFFFFF returns the same value as a failure; the cleared
  // last error lets the caller tell them apart.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(position);
}

DWORD GetFileSize(HANDLE file, LPDWORD size_high) {
  auto object = platform::LookupFile(file);
  if (!object) return INVALID_FILE_SIZE;
  struct stat st;
  if (::fstat(object->fd(), &st) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return INVALID_FILE_SIZE;
  }
  // A size of 5368709120 bytes is 0x140000000, so the high half is 1 and the returned low half is
  // 0x40000000.
  if (size_high) *size_high = static_cast<DWORD>(static_cast<ULONGLONG>(st.st_size) >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(st.st_size);
}

BOOL SetEndOfFile(HANDLE file) {
  auto object = platform::LookupFile(file);
  if (!object) return FALSE;
  if (!object->CanWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Seeking by 0 reads the file pointer without moving it. The file is then cut there, or extended
  // with zeros if the pointer lies past its end.
  off_t position = ::lseek(object->fd(), 0, SEEK_CUR);
  if (position < 0 || ::ftruncate(object->fd(), position) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  auto object = platform::LookupFile(file);
  if (!object) return FALSE;
  // fsync answers EINVAL for descriptors that do not support syncing; that counts as success.
  if (::fsync(object->fd()) != 0 && errno != EINVAL) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME last_access, LPFILETIME last_write) {
  auto object = platform::LookupFile(file);
  if (!object) return FALSE;
  struct stat st;
  if (::fstat(object->fd(), &st) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  // The host keeps no reliable birth time; the last change stands in for it.
  if (creation) *creation = platform::FileTimeFromTimespec(st.st_mtim);
  if (last_access) *last_access = platform::FileTimeFromTimespec(st.st_atim);
  if (last_write) *last_write = platform::FileTimeFromTimespec(st.st_mtim);
  return TRUE;
}
