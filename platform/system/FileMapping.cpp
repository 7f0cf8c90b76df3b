/*
 * Offers file mappings whose views are heap copies of the file's bytes, not memory shared with the
 * file. CreateFileMapping checks the request and records the file with a size limit; MapViewOfFile
 * reads the chosen range into a new buffer and registers it by address in the table behind
 * Views(). UnmapViewOfFile looks the address up there and frees the buffer. A view therefore
 * outlives its mapping handle, and later changes on either side do not reach the other.
 */
#include "platform/system/FileMapping.h"

#include "platform/base/HResult.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

namespace platform {
namespace {

class MappingObject : public KernelObject {
 public:
  MappingObject(std::shared_ptr<FileObject> file, ULONGLONG size) : file(std::move(file)), size(size) {}
  // Shares ownership of the file object, so the descriptor stays open for later views even after
  // the caller closes the file handle.
  std::shared_ptr<FileObject> file;
  ULONGLONG size;
};

struct ViewTable {
  std::mutex lock;
  std::map<const void*, std::unique_ptr<BYTE[]>> views;
};

ViewTable& Views() {
  static ViewTable* table = new ViewTable;  // outlives static destructors
  return *table;
}

}  // namespace
}  // namespace platform

HANDLE CreateFileForMapping(LPCTSTR file_name, DWORD desired_access, DWORD share_mode, LPSECURITY_ATTRIBUTES security,
                            DWORD creation_disposition, DWORD flags_and_attributes, HANDLE template_file) {
  return CreateFile(file_name, desired_access, share_mode, security, creation_disposition, flags_and_attributes,
                    template_file);
}

HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximum_size_high,
                         DWORD maximum_size_low, LPCTSTR name) {
  using namespace platform;
  if (name != nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  auto object = LookupHandleAs<FileObject>(file);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Only the low byte selects the protection; flags in the higher bits are ignored.
  DWORD page = protect & 0xFF;
  if (page != PAGE_READONLY && page != PAGE_WRITECOPY) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (!object->CanRead()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  struct stat st;
  if (::fstat(object->fd(), &st) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return nullptr;
  }
  ULONGLONG file_size = static_cast<ULONGLONG>(st.st_size);
  ULONGLONG size = (static_cast<ULONGLONG>(maximum_size_high) << 32) | maximum_size_low;
  // A maximum of 0 in both halves means the whole file at its present size.
  if (size == 0) size = file_size;
  // A read-only mapping cannot grow the file.
  if (size > file_size) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return AllocHandle(std::make_shared<MappingObject>(std::move(object), size));
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD desired_access, DWORD file_offset_high, DWORD file_offset_low,
                     SIZE_T bytes_to_map) {
  using namespace platform;
  auto object = LookupHandleAs<MappingObject>(mapping);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Views are private copies: reading and copy-on-write are possible, writing through is not.
  if ((desired_access & FILE_MAP_WRITE) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  ULONGLONG offset = (static_cast<ULONGLONG>(file_offset_high) << 32) | file_offset_low;
  // The offset is tested first, so the subtraction cannot wrap below zero. With a size of 100 and
  // an offset of 40, a count of 0 maps the remaining 60 bytes and a count of 61 is refused.
  if (offset > object->size || (bytes_to_map != 0 && bytes_to_map > object->size - offset)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ULONGLONG length = bytes_to_map != 0 ? bytes_to_map : object->size - offset;
  // Two spare bytes follow the view and are zeroed below, so a scan for the end of 16-bit text of
  // even length stops inside the buffer.
  std::unique_ptr<BYTE[]> view(new (std::nothrow) BYTE[length + 2]);
  if (!view) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  ULONGLONG done = 0;
  while (done < length) {
    // pread takes its own offset and leaves the file pointer alone, so mapping does not disturb
    // ReadFile on the same handle.
    ssize_t n = ::pread(object->file->fd(), view.get() + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastError(Win32ErrorFromErrno(errno));
      return nullptr;
    }
    if (n == 0) break;  // the file shrank since the mapping was made: the rest reads as zeros
    done += static_cast<ULONGLONG>(n);
  }
  // Clears what was not read plus the spare bytes: with a length of 10 and 6 bytes read, that is 4
  // + 2.
  std::memset(view.get() + done, 0, length - done + 2);
  void* address = view.get();
  ViewTable& table = Views();
  std::lock_guard<std::mutex> guard(table.lock);
  table.views.emplace(address, std::move(view));
  SetLastError(ERROR_SUCCESS);
  return address;
}

BOOL UnmapViewOfFile(LPCVOID base_address) {
  platform::ViewTable& table = platform::Views();
  // Declared outside the locked block, so the buffer is freed after the lock is released. Only the
  // exact address MapViewOfFile returned is found, not one inside the view.
  std::unique_ptr<BYTE[]> view;
  {
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.views.find(base_address);
    if (it == table.views.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    view = std::move(it->second);
    table.views.erase(it);
  }
  return TRUE;
}
