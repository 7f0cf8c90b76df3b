// Files through handles: CreateFile and the calls that work on the handle it
// gives (ReadFile, WriteFile, SetFilePointer, GetFileSize, SetEndOfFile,
// FlushFileBuffers, GetFileTime, CloseHandle).
//
// Paths are platform paths (platform/system/Path.h). What this reproduces:
// - the five creation dispositions, with ERROR_ALREADY_EXISTS left as the last
//   error when CREATE_ALWAYS or OPEN_ALWAYS found the file, and ERROR_FILE_EXISTS
//   when CREATE_NEW did;
// - the error codes: 2 file not found, 3 path not found (a missing folder),
//   5 access denied (read-only file opened for writing, a folder opened as a
//   file, a handle used against its access), 112 disk full;
// - FILE_ATTRIBUTE_READONLY as the host's owner write bit, enforced by us even
//   for a user the host would let write.
// Share modes are accepted but not enforced: the host has no mandatory locks,
// and the system depends on no sharing violation.
//
// A file handle may be used from several threads; reads and writes share one
// file pointer per handle, as on the platform.
#pragma once

#include "platform/base/Types.h"
#include "platform/system/FileTime.h"
#include "platform/system/Handle.h"
#include "platform/system/Path.h"
#include "platform/system/SecurityAttributes.h"

#include <filesystem>
#include <memory>

#define GENERIC_READ 0x80000000UL
#define GENERIC_WRITE 0x40000000UL
#define GENERIC_EXECUTE 0x20000000UL
#define GENERIC_ALL 0x10000000UL

#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define INVALID_FILE_ATTRIBUTES ((DWORD)0xFFFFFFFF)

#define FILE_FLAG_WRITE_THROUGH 0x80000000UL
#define FILE_FLAG_RANDOM_ACCESS 0x10000000UL
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000UL

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER ((DWORD)0xFFFFFFFF)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)

// Overlapped I/O is never used; the parameter is accepted and must be null.
struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;
using PLONG = LONG*;

namespace platform {

// The object behind a file handle. The descriptor closes when the last handle
// (or mapping) naming the file is gone.
class FileObject : public KernelObject {
 public:
  FileObject(int fd, DWORD access, std::filesystem::path path);
  ~FileObject() override;
  FileObject(const FileObject&) = delete;
  FileObject& operator=(const FileObject&) = delete;

  int fd() const { return fd_; }
  bool CanRead() const { return (access_ & (GENERIC_READ | GENERIC_ALL)) != 0; }
  bool CanWrite() const { return (access_ & (GENERIC_WRITE | GENERIC_ALL)) != 0; }
  const std::filesystem::path& path() const { return path_; }

 private:
  int fd_;
  DWORD access_;
  std::filesystem::path path_;
};

// The last error for a failed host call on `path`: a missing entry is "file
// not found" when its folder exists and "path not found" when it does not.
DWORD FileErrorFromErrno(int err, const std::filesystem::path& path);

// Host attributes of a path in the platform's terms; INVALID_FILE_ATTRIBUTES
// (and the last error) when it cannot be read.
DWORD FileAttributesOf(const std::filesystem::path& host_path);

}  // namespace platform

HANDLE CreateFile(LPCTSTR file_name, DWORD desired_access, DWORD share_mode, LPSECURITY_ATTRIBUTES security,
                  DWORD creation_disposition, DWORD flags_and_attributes, HANDLE template_file);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes_to_read, LPDWORD bytes_read, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes_to_write, LPDWORD bytes_written, LPOVERLAPPED overlapped);
// Moves the file pointer; with `distance_high` the distance is the 64-bit
// value of both halves and the new position's high half is written back.
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distance_high, DWORD move_method);
DWORD GetFileSize(HANDLE file, LPDWORD size_high);
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME last_access, LPFILETIME last_write);

#define CreateFileW CreateFile
