/*
 * Writes indented, time-stamped lines to a UTF-16 text file. The public calls check the enabled
 * flag, format through WriteEntryV or WriteBuffer, which put Header in front, and end in
 * AppendBytes, which opens, extends and closes the file for each entry under a mutex. Enter and
 * Leave move the shared depth that Header turns into indentation. SetFileName opens and closes a
 * log: it makes the mutex and writes the start and finish banners. An entry that can't be written
 * is dropped without telling the caller.
 */
#include "storage/Log.h"

#include "platform/base/Clock.h"
#include "platform/base/HResult.h"
#include "platform/base/Printf.h"
#include "platform/system/File.h"
#include "platform/system/Module.h"
#include "platform/system/Mutex.h"
#include "platform/system/ThreadId.h"
#include "platform/system/Wait.h"
#include "storage/FileVersionInfo.h"

#include <bit>
#include <exception>
#include <fcntl.h>

static_assert(std::endian::native == std::endian::little, "the log file is UTF-16LE as it lies in memory");

namespace {

// Keeps the caller's last error across a log call.
class LastErrorKeeper {
 public:
  LastErrorKeeper() : m_error(GetLastError()) {}
  // Runs after the file and mutex calls of the log have changed the last error, so code that logs
  // between a failed call and its GetLastError still sees its own value.
  ~LastErrorKeeper() { SetLastError(m_error); }
  LastErrorKeeper(const LastErrorKeeper&) = delete;
  LastErrorKeeper& operator=(const LastErrorKeeper&) = delete;

 private:
  DWORD m_error;
};

// Header casts its Kind to this number, so the cases must agree with that enum's values.
LPCTSTR PrefixOf(int kind) {
  switch (kind) {
    case 1: return u"ENTER: ";
    case 2: return u"LEAVE: ";
    case 3: return u"ERROR: ";
    default: return u"";
  }
}

// Full path of the named module, or of the program when the name is null.
std::u16string ModulePath(LPCTSTR moduleName) {
  HMODULE module = nullptr;
  if (moduleName != nullptr) {
    module = GetModuleHandle(moduleName);
    if (module == nullptr) return std::u16string();
  }
  TCHAR path[MAX_PATH + 1] = {};
  DWORD length = GetModuleFileName(module, path, MAX_PATH);
  if (length == 0 || length > MAX_PATH) return std::u16string();
  return std::u16string(path, length);
}

}  // namespace

CLog::CLog(LPCTSTR filePath, BOOL enabled, LPCTSTR moduleName) {
  if (moduleName != nullptr) {
    m_moduleName = moduleName;
    m_hasModuleName = true;
  }
  // The module name and this flag must be set before SetFileName, which already writes the banner
  // and version lines that depend on them.
  m_enabled.store(enabled ? TRUE : FALSE, std::memory_order_relaxed);
  SetFileName(filePath);
}

CLog::~CLog() { SetFileName(nullptr); }

void CLog::Enter(LPCTSTR format, ...) {
  if (!IsEnabled()) return;
  va_list args;
  va_start(args, format);
  WriteEntryV(Kind::kEnter, format, args);
  va_end(args);
  // The depth grows after the entry is written and Leave shrinks it before writing, so both lines
  // of a pair stand at the same indent: from depth 0, ENTER has no indent, entries inside have two
  // blanks, and LEAVE has none again.
  int depth = m_depth.load(std::memory_order_relaxed);
  m_depth.store(depth >= kMaxDepth ? kMaxDepth : depth + 1, std::memory_order_relaxed);
}

void CLog::Leave(LPCTSTR format, ...) {
  if (!IsEnabled()) return;
  int depth = m_depth.load(std::memory_order_relaxed);
  m_depth.store(depth <= 0 ? 0 : (depth > kMaxDepth ? kMaxDepth : depth - 1), std::memory_order_relaxed);
  va_list args;
  va_start(args, format);
  WriteEntryV(Kind::kLeave, format, args);
  va_end(args);
}

void CLog::Error(LPCTSTR format, ...) {
  if (!IsEnabled()) return;
  va_list args;
  va_start(args, format);
  WriteEntryV(Kind::kError, format, args);
  va_end(args);
}

void CLog::Write(LPCTSTR format, ...) {
  if (!IsEnabled()) return;
  va_list args;
  va_start(args, format);
  WriteEntryV(Kind::kPlain, format, args);
  va_end(args);
}

void CLog::WriteV(LPCTSTR format, va_list args) {
  if (IsEnabled()) WriteEntryV(Kind::kPlain, format, args);
}

void CLog::WriteIf(BOOL condition, LPCTSTR format, ...) {
  if (!IsEnabled() || !condition) return;
  va_list args;
  va_start(args, format);
  WriteEntryV(Kind::kPlain, format, args);
  va_end(args);
}

// Must be called inside a catch handler: the current exception is thrown again here so that the
// handlers below can tell its type. With no current exception, just the place is logged.
void CLog::CaughtException(LPCTSTR where) {
  if (!IsEnabled()) return;
  try {
    std::exception_ptr caught = std::current_exception();
    if (caught) std::rethrow_exception(caught);
    Error(u"%s: exception", where);
  } catch (const std::exception& e) {
    Error(u"%s: exception: %hs", where, e.what());
  } catch (...) {
    Error(u"%s: unknown exception", where);
  }
}

void CLog::WriteBuffer(LPCTSTR text, DWORD byteLength) {
  if (!IsEnabled() || m_mutex == nullptr || m_filePath.empty()) return;
  // A null text with length 0 is accepted and gives a line with the header alone.
  if (text == nullptr && byteLength != 0) return;
  LastErrorKeeper keeper;
  try {
    std::u16string line = Header(Kind::kPlain);
    // The bytes go out as given, an odd count included.
    std::string bytes(reinterpret_cast<const char*>(line.data()), line.size() * sizeof(char16_t));
    bytes.append(reinterpret_cast<const char*>(text), byteLength);
    // The explicit 4 is needed because the UTF-16 line end contains zero bytes, where a plain C
    // string would stop.
    bytes.append("\r\0\n\0", 4);
    AppendBytes(bytes);
  } catch (...) {
    // Logging never fails a caller: the entry is dropped.
  }
}

std::u16string CLog::Header(Kind kind) const {
  int depth = m_depth.load(std::memory_order_relaxed);
  if (depth < 0) depth = 0;
  if (depth > kMaxDepth) depth = kMaxDepth;
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  std::u16string header;
  // The empty string padded to depth * 2 makes the indent. Thread 0x1a4 at 09:05:07 and depth 2
  // gives "000001a4 09:05:07: " and four more blanks before the prefix.
  platform::FormatAppend(header, u"%.8x %.2d:%.2d:%.2d: %*s", GetCurrentThreadId(), now.wHour, now.wMinute,
                         now.wSecond, depth * 2, u"");
  header += PrefixOf(static_cast<int>(kind));
  return header;
}

void CLog::WriteEntryV(Kind kind, LPCTSTR format, va_list args) {
  if (!IsEnabled() || m_mutex == nullptr || m_filePath.empty() || format == nullptr) return;
  LastErrorKeeper keeper;
  try {
    std::u16string text;
    if (platform::FormatAppendV(text, format, args) < 0) return;
    // Cut before the header and line end are added, so a long entry still ends its line.
    if (text.size() > static_cast<size_t>(kMaxText)) text.resize(kMaxText);
    std::u16string line = Header(kind);
    line += text;
    line += u"\r\n";
    AppendBytes(std::string_view(reinterpret_cast<const char*>(line.data()), line.size() * sizeof(char16_t)));
  } catch (...) {
    // Logging never fails a caller: the entry is dropped.
  }
}

// Banners carry no thread, time or indent, and their text is not cut to kMaxText.
void CLog::WriteBanner(LPCTSTR prefix, LPCTSTR format, ...) {
  if (!IsEnabled() || m_mutex == nullptr || m_filePath.empty()) return;
  LastErrorKeeper keeper;
  try {
    std::u16string line = prefix;
    va_list args;
    va_start(args, format);
    int n = platform::FormatAppendV(line, format, args);
    va_end(args);
    if (n < 0) return;
    line += u"\r\n";
    AppendBytes(std::string_view(reinterpret_cast<const char*>(line.data()), line.size() * sizeof(char16_t)));
  } catch (...) {
  }
}

void CLog::AppendBytes(std::string_view bytes) {
  // A caller is held up for at most about 100 ms by the mutex, then the entry is dropped. An
  // abandoned mutex is owned by the waiter just like a normal one, so it is used and released the
  // same way.
  DWORD wait = WaitForSingleObject(m_mutex, 100);
  if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) return;
  HANDLE file = CreateFile(m_filePath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_ARCHIVE, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    // Appending mode makes the one write below land whole at the end of the
    // file, even when another process appends at the same moment.
    if (auto object = platform::LookupHandleAs<platform::FileObject>(file)) {
      int flags = ::fcntl(object->fd(), F_GETFL);
      if (flags != -1) ::fcntl(object->fd(), F_SETFL, flags | O_APPEND);
    }
    DWORD end = SetFilePointer(file, 0, nullptr, FILE_END);
    // The size is checked before the write, so the file may pass the limit by one entry; the next
    // entry then empties it and starts over. The test for the failure value comes first because,
    // as the largest DWORD, it would otherwise count as over the limit and wipe the log.
    if (end != INVALID_SET_FILE_POINTER && end >= GetMaxSize()) {
      SetFilePointer(file, 0, nullptr, FILE_BEGIN);
      SetEndOfFile(file);
    }
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // Closed before the mutex is released: the file is opened without write sharing, so the next
    // thread could fail to open it while this handle is still there.
    CloseHandle(file);
  }
  ReleaseMutex(m_mutex);
}

void CLog::WriteVersionLines() {
  LPCTSTR moduleName = m_hasModuleName ? m_moduleName.c_str() : nullptr;
  std::u16string path = ModulePath(moduleName);
  CFileVersionInfo version(path.c_str());
  Write(u"Module: %s, ver. %s", path.c_str(), version.GetProductVersion());
  if (m_hasModuleName) {
    std::u16string program = ModulePath(nullptr);
    CFileVersionInfo programVersion(program.c_str());
    Write(u"Module: %s, ver. %s", program.c_str(), programVersion.GetProductVersion());
  }
}

void CLog::SetFileName(LPCTSTR path) {
  std::u16string newPath = path != nullptr ? std::u16string(path) : std::u16string();
  if (newPath == m_filePath) return;
  LastErrorKeeper keeper;
  if (!m_filePath.empty()) {
    // The finish banner needs both the old path and the mutex, so it goes out before either is
    // dropped. The destructor comes through here with a null path.
    WriteBanner(u"DESTROY: ", u"========== Log %s finished ==========", m_filePath.c_str());
    m_filePath.clear();
  }
  if (m_mutex != nullptr) {
    CloseHandle(m_mutex);
    m_mutex = nullptr;
  }
  m_mutexName.clear();
  if (newPath.empty()) return;

  m_filePath = newPath;
  // The name is this object's address in decimal, e.g. 4096_log_mutex for 0x1000, so separate CLog
  // objects living in one process get separate mutexes even when they write to the same file.
  platform::FormatAppend(m_mutexName, u"%I64u_log_mutex", static_cast<UINT64>(reinterpret_cast<UINT_PTR>(this)));
  m_mutex = CreateMutex(nullptr, FALSE, m_mutexName.c_str());
  // A disabled log still has its path and mutex ready, so SetEnabled can start writing without
  // another SetFileName.
  if (!IsEnabled()) return;
  WriteBanner(u"CREATE: ", u"========== Log %s started ==========", m_filePath.c_str());
  Write(u"`%s' created", m_mutexName.c_str());
  WriteVersionLines();
}

void CLog::SetEnabled(BOOL enabled) {
  // Reduced to TRUE or FALSE to match the stored form; otherwise a value such as 2 would look like
  // a change on a log already enabled.
  BOOL flag = enabled ? TRUE : FALSE;
  if (flag == IsEnabled()) return;
  LastErrorKeeper keeper;
  if (!flag) {
    // Write checks the flag, so this line must come before the flag is cleared, and the enabling
    // message below after it is set.
    Write(u"-*- The log has been disabled -*-");
    m_enabled.store(FALSE, std::memory_order_relaxed);
    return;
  }
  m_enabled.store(TRUE, std::memory_order_relaxed);
  Write(u"-*- The log has been enabled -*-");
  WriteVersionLines();
}
