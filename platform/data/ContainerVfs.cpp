// The container VFS: a shim over the host's default SQLite VFS that moves the
// main database file past its container header.
#include "platform/data/ContainerVfs.h"

#include "platform/base/HResult.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::data {
namespace {

// Our file object: the shim's part first (SQLite sees only `base`), the host
// VFS's file object right behind it in the same allocation.
struct ContainerFile {
  sqlite3_file base;
  sqlite3_int64 offset;  // header size for the main database, else 0
  // Points just past this struct into memory that SQLite allocated for the handle, so it is closed
  // through xClose and never freed on its own.
  sqlite3_file* real;
};

// The cast holds because `base` is the first member, so SQLite's pointer and ours share one
// address.
sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<ContainerFile*>(file)->real; }
sqlite3_int64 Offset(sqlite3_file* file) { return reinterpret_cast<ContainerFile*>(file)->offset; }

int xClose(sqlite3_file* file) {
  sqlite3_file* real = Real(file);
  // A null method table means the host has no open file here, so there is nothing to close.
  int rc = real->pMethods != nullptr ? real->pMethods->xClose(real) : SQLITE_OK;
  file->pMethods = nullptr;
  return rc;
}
// Offsets from SQLite count from the start of the database. With a header of 4096 bytes, a read at
// 0 reaches the host at 4096 and a read at 8192 reaches it at 12288. The host's result, short
// reads included, goes back unchanged.
int xRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  return Real(file)->pMethods->xRead(Real(file), buffer, amount, offset + Offset(file));
}
int xWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  return Real(file)->pMethods->xWrite(Real(file), buffer, amount, offset + Offset(file));
}
// The header is added to the new size, so truncating the database to 0 still leaves the whole
// header in place.
int xTruncate(sqlite3_file* file, sqlite3_int64 size) {
  return Real(file)->pMethods->xTruncate(Real(file), size + Offset(file));
}
int xSync(sqlite3_file* file, int flags) { return Real(file)->pMethods->xSync(Real(file), flags); }
int xFileSize(sqlite3_file* file, sqlite3_int64* size) {
  int rc = Real(file)->pMethods->xFileSize(Real(file), size);
  // With a header of 4096, a host file of 12288 bytes reports 8192, and one holding the header
  // alone reports 0, which SQLite takes as an empty database. The clamp keeps a host file shorter
  // than the header from giving a negative size.
  if (rc == SQLITE_OK) *size = *size > Offset(file) ? *size - Offset(file) : 0;
  return rc;
}
int xLock(sqlite3_file* file, int lock) { return Real(file)->pMethods->xLock(Real(file), lock); }
int xUnlock(sqlite3_file* file, int lock) { return Real(file)->pMethods->xUnlock(Real(file), lock); }
int xCheckReservedLock(sqlite3_file* file, int* result) {
  return Real(file)->pMethods->xCheckReservedLock(Real(file), result);
}
int xFileControl(sqlite3_file* file, int op, void* arg) {
  // Size hints count from the start of the database, the host file from the header.
  if (op == SQLITE_FCNTL_SIZE_HINT && arg != nullptr) {
    // The sum goes into a local so that the caller's own value stays as it was.
    sqlite3_int64 hint = *static_cast<sqlite3_int64*>(arg) + Offset(file);
    return Real(file)->pMethods->xFileControl(Real(file), op, &hint);
  }
  return Real(file)->pMethods->xFileControl(Real(file), op, arg);
}
int xSectorSize(sqlite3_file* file) { return Real(file)->pMethods->xSectorSize(Real(file)); }
int xDeviceCharacteristics(sqlite3_file* file) { return Real(file)->pMethods->xDeviceCharacteristics(Real(file)); }
// Shared memory belongs to the write-ahead log, which lives in its own files.
int xShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** memory) {
  return Real(file)->pMethods->xShmMap(Real(file), page, size, extend, memory);
}
int xShmLock(sqlite3_file* file, int offset, int n, int flags) {
  return Real(file)->pMethods->xShmLock(Real(file), offset, n, flags);
}
void xShmBarrier(sqlite3_file* file) { Real(file)->pMethods->xShmBarrier(Real(file)); }
int xShmUnmap(sqlite3_file* file, int deleteFlag) { return Real(file)->pMethods->xShmUnmap(Real(file), deleteFlag); }

// Version 1 without shared memory, version 2 with it. Never version 3: memory
// mapping would read the host file without the offset.
const sqlite3_io_methods kMethodsV1 = {1,      xClose,      xRead,           xWrite,       xTruncate,
                                       xSync,  xFileSize,   xLock,           xUnlock,      xCheckReservedLock,
                                       xFileControl, xSectorSize, xDeviceCharacteristics, nullptr, nullptr,
                                       nullptr, nullptr,    nullptr,         nullptr};
const sqlite3_io_methods kMethodsV2 = {2,      xClose,      xRead,           xWrite,       xTruncate,
                                       xSync,  xFileSize,   xLock,           xUnlock,      xCheckReservedLock,
                                       xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock,
                                       xShmBarrier, xShmUnmap, nullptr,      nullptr};

// Must keep its address once registered, since SQLite links `vfs` into its list and `pAppData`
// points back here; the table therefore holds it through a unique_ptr.
struct Registration {
  sqlite3_vfs vfs;
  // Borrowed, not copied, and read again at each open of a main database.
  const ContainerFormat* format;
  sqlite3_vfs* host;
};

const ContainerFormat* FormatOf(sqlite3_vfs* vfs) { return static_cast<Registration*>(vfs->pAppData)->format; }
sqlite3_vfs* HostOf(sqlite3_vfs* vfs) { return static_cast<Registration*>(vfs->pAppData)->host; }

// The header check of an opened main database file.
bool HeaderMatches(sqlite3_file* real, const ContainerFormat& format) {
  // Works on the host's file object directly, so positions count from the start of the host file.
  // The size comes first: an empty file, even one the open has just created, is refused here.
  sqlite3_int64 size = 0;
  if (real->pMethods->xFileSize(real, &size) != SQLITE_OK) return false;
  if (size < static_cast<sqlite3_int64>(format.headerSize)) return false;
  std::string bytes(format.signature.size(), '\0');
  // A failed read counts as a mismatch, so xOpen reports it as SQLITE_NOTADB too.
  if (real->pMethods->xRead(real, bytes.data(), static_cast<int>(bytes.size()), 0) != SQLITE_OK) return false;
  return bytes == format.signature;
}

int xOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  auto* container = reinterpret_cast<ContainerFile*>(file);
  // SQLite calls xClose after a failed open if this table is set, so it stays null until
  // everything has succeeded.
  container->base.pMethods = nullptr;
  container->real = reinterpret_cast<sqlite3_file*>(container + 1);
  container->offset = 0;
  sqlite3_vfs* host = HostOf(vfs);
  int rc = host->xOpen(host, name, container->real, flags, outFlags);
  if (rc != SQLITE_OK) return rc;
  // Only the main database carries the header; journals, the write-ahead log and temporary files
  // keep offset 0.
  if ((flags & SQLITE_OPEN_MAIN_DB) != 0) {
    const ContainerFormat& format = *FormatOf(vfs);
    if (!HeaderMatches(container->real, format)) {
      // With `base.pMethods` still null SQLite will not call our xClose, so the host's file has to
      // be closed here or its descriptor would leak.
      container->real->pMethods->xClose(container->real);
      return SQLITE_NOTADB;
    }
    container->offset = static_cast<sqlite3_int64>(format.headerSize);
  }
  // Shared memory methods exist in the host's table only from version 2 on, so the version offered
  // to SQLite follows the host's.
  container->base.pMethods = container->real->pMethods->iVersion >= 2 ? &kMethodsV2 : &kMethodsV1;
  return SQLITE_OK;
}

// The host gets its own VFS object as first argument, not ours, because its methods look for their
// own data there. The forwarders below do the same.
int xDelete(sqlite3_vfs* vfs, const char* name, int syncDir) { return HostOf(vfs)->xDelete(HostOf(vfs), name, syncDir); }
int xAccess(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
  return HostOf(vfs)->xAccess(HostOf(vfs), name, flags, result);
}
int xFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
  return HostOf(vfs)->xFullPathname(HostOf(vfs), name, size, out);
}
void* xDlOpen(sqlite3_vfs* vfs, const char* name) { return HostOf(vfs)->xDlOpen(HostOf(vfs), name); }
void xDlError(sqlite3_vfs* vfs, int size, char* out) { HostOf(vfs)->xDlError(HostOf(vfs), size, out); }
void (*xDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
  return HostOf(vfs)->xDlSym(HostOf(vfs), handle, symbol);
}
void xDlClose(sqlite3_vfs* vfs, void* handle) { HostOf(vfs)->xDlClose(HostOf(vfs), handle); }
int xRandomness(sqlite3_vfs* vfs, int size, char* out) { return HostOf(vfs)->xRandomness(HostOf(vfs), size, out); }
int xSleep(sqlite3_vfs* vfs, int microseconds) { return HostOf(vfs)->xSleep(HostOf(vfs), microseconds); }
int xCurrentTime(sqlite3_vfs* vfs, double* now) { return HostOf(vfs)->xCurrentTime(HostOf(vfs), now); }
int xGetLastError(sqlite3_vfs* vfs, int size, char* out) {
  return HostOf(vfs)->xGetLastError != nullptr ? HostOf(vfs)->xGetLastError(HostOf(vfs), size, out) : 0;
}
// Needs no null check as xGetLastError does: this method belongs to version 2, and
// ContainerVfsName refuses an older host.
int xCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now) {
  return HostOf(vfs)->xCurrentTimeInt64(HostOf(vfs), now);
}

// Guards the table and is held through a whole registration, so two threads asking for the same
// format cannot both register it.
std::mutex g_mutex;
// Registrations live as long as the program: SQLite keeps pointers to them.
std::map<std::string, std::unique_ptr<Registration>>& Registrations() {
  // Allocated and never freed, so no destructor at exit takes a VFS away from a connection that is
  // still open.
  static auto* table = new std::map<std::string, std::unique_ptr<Registration>>;
  return *table;
}

}  // namespace

const char* ContainerVfsName(const ContainerFormat& format) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto& table = Registrations();
  auto it = table.find(format.vfsName);
  if (it != table.end()) return it->second->vfs.zName;
  if (sqlite3_initialize() != SQLITE_OK) return nullptr;
  // Null asks for the default VFS. Ours are registered without becoming the default, so a second
  // format also finds the host's here and not the first shim, which would add both headers.
  sqlite3_vfs* host = sqlite3_vfs_find(nullptr);
  if (host == nullptr || host->iVersion < 2) return nullptr;
  auto registration = std::make_unique<Registration>();
  registration->format = &format;
  registration->host = host;
  sqlite3_vfs& vfs = registration->vfs;
  std::memset(&vfs, 0, sizeof(vfs));
  vfs.iVersion = 2;
  // SQLite allocates this many bytes per file, room for our part and the host's behind it. If
  // ContainerFile takes 24 bytes and the host asks for 120, that makes 144.
  vfs.szOsFile = static_cast<int>(sizeof(ContainerFile)) + host->szOsFile;
  vfs.mxPathname = host->mxPathname;
  vfs.zName = format.vfsName;
  vfs.pAppData = registration.get();
  vfs.xOpen = xOpen;
  vfs.xDelete = xDelete;
  vfs.xAccess = xAccess;
  vfs.xFullPathname = xFullPathname;
  vfs.xDlOpen = xDlOpen;
  vfs.xDlError = xDlError;
  vfs.xDlSym = xDlSym;
  vfs.xDlClose = xDlClose;
  vfs.xRandomness = xRandomness;
  vfs.xSleep = xSleep;
  vfs.xCurrentTime = xCurrentTime;
  vfs.xGetLastError = xGetLastError;
  vfs.xCurrentTimeInt64 = xCurrentTimeInt64;
  if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK) return nullptr;
  const char* name = vfs.zName;
  // Moving the unique_ptr leaves the Registration where it is, so the pointers SQLite already
  // holds stay good.
  table.emplace(format.vfsName, std::move(registration));
  return name;
}

DWORD CreateContainerFile(const std::filesystem::path& hostPath, const ContainerFormat& format) {
  // O_EXCL makes the test for an existing file and the creation one step, so another process
  // cannot slip a file in between.
  int fd = ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST ? ERROR_FILE_EXISTS : Win32ErrorFromErrno(errno);
  std::vector<char> header(format.headerSize, '\0');
  // Relies on headerSize being at least the signature's length; the rest of the buffer stays zero.
  std::memcpy(header.data(), format.signature.data(), format.signature.size());
  size_t written = 0;
  int error = 0;
  // A write may take fewer bytes than asked. If the first of 4096 takes 1000, the next starts at
  // 1000 with 3096 left. A call interrupted by a signal is simply repeated.
  while (written < header.size()) {
    ssize_t n = ::write(fd, header.data() + written, header.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    written += static_cast<size_t>(n);
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // The descriptor is closed on every path, but an earlier error is kept as the one to report.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    // Only a file this call made is removed.
    ::unlink(hostPath.c_str());
    return Win32ErrorFromErrno(error);
  }
  return 0;
}

bool IsContainerFile(const std::filesystem::path& hostPath, const ContainerFormat& format) {
  int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return false;
  }
  SetLastError(0);
  std::string bytes(format.signature.size(), '\0');
  ssize_t n = ::pread(fd, bytes.data(), bytes.size(), 0);
  off_t size = ::lseek(fd, 0, SEEK_END);
  ::close(fd);
  // All three tests are needed: a file holding just the signature passes the first and last but is
  // shorter than the header. A failed pread gives -1, which never equals the signature's length.
  return n == static_cast<ssize_t>(bytes.size()) && size >= static_cast<off_t>(format.headerSize) &&
         bytes == format.signature;
}

}  // namespace platform::data
