// CLog: the plain diagnostic text file every deliverable writes.
//
// One line per entry: the writing thread, the local time, two blanks per level
// of nested logged calls and a kind prefix ("ENTER: ", "LEAVE: ", "ERROR: " or
// none), then the formatted text and CR LF. The file is UTF-16LE without a
// byte-order mark. Formats follow the platform's wide printf dialect
// (platform/base/Printf.h): %s is UTF-16 text.
//
// Logging is off by default; while off, an entry costs one flag test and
// nothing is formatted. A line is appended whole (one write to the file opened
// for appending, opened and closed for each line) under a named mutex, so the
// lines of several threads or processes never mix. When the file has reached
// the size limit (1 MiB unless set otherwise) it is emptied before the next line.
//
// Logging never changes the caller's last error and never fails a caller:
// an entry that cannot be written is dropped.
//
// Thread rules: any thread may log through one CLog. The depth is shared by
// every thread of one log without locking, so lines of threads that log at the
// same time can show each other's indentation. SetFileName, SetEnabled and
// SetMaxSize are for the owner, not for concurrent use with each other.
#pragma once

#include "platform/base/Types.h"
#include "platform/system/Handle.h"

#include <atomic>
#include <cstdarg>
#include <string>
#include <string_view>

class CLog {
 public:
  static constexpr DWORD kDefaultMaxSize = 1048576;  // 1 MiB
  static constexpr int kMaxDepth = 50;
  static constexpr int kMaxText = 8191;  // characters of one formatted text

  // `filePath` null: a log without file (writes nothing). `moduleName`: file
  // name of the module whose version the banners report; null = the program.
  explicit CLog(LPCTSTR filePath, BOOL enabled = FALSE, LPCTSTR moduleName = nullptr);
  // Writes the finish banner (while enabled) and closes the mutex.
  virtual ~CLog();
  CLog(const CLog&) = delete;
  CLog& operator=(const CLog&) = delete;

  // A line with "ENTER: ", then one level deeper (at most 50).
  void Enter(LPCTSTR format, ...);
  // One level up (not below 0), then a line with "LEAVE: ".
  void Leave(LPCTSTR format, ...);
  void Error(LPCTSTR format, ...);
  void Write(LPCTSTR format, ...);
  // Write for callers that forward their own arguments.
  void WriteV(LPCTSTR format, va_list args);
  void WriteIf(BOOL condition, LPCTSTR format, ...);
  // A line whose text is the first `byteLength` bytes of `text`, unformatted.
  void WriteBuffer(LPCTSTR text, DWORD byteLength);
  // Inside a catch block: an error line naming `where` and what was caught
  // (the text of a std::exception, else "unknown exception").
  void CaughtException(LPCTSTR where);

  // Switches the log file (null: none), with finish and start banners.
  void SetFileName(LPCTSTR path);
  LPCTSTR GetFileName() const { return m_filePath.empty() ? nullptr : m_filePath.c_str(); }

  BOOL IsEnabled() const { return m_enabled.load(std::memory_order_relaxed); }
  void SetEnabled(BOOL enabled);

  // The size at which the file is emptied before the next line.
  void SetMaxSize(DWORD bytes) { m_maxSize.store(bytes, std::memory_order_relaxed); }
  DWORD GetMaxSize() const { return m_maxSize.load(std::memory_order_relaxed); }

  int GetDepth() const { return m_depth.load(std::memory_order_relaxed); }

 private:
  enum class Kind { kPlain = 0, kEnter = 1, kLeave = 2, kError = 3 };

  void WriteEntryV(Kind kind, LPCTSTR format, va_list args);
  // Banner: no header, the prefix then the formatted text.
  void WriteBanner(LPCTSTR prefix, LPCTSTR format, ...);
  void WriteVersionLines();
  // Thread id, time, indentation and prefix of a header line.
  std::u16string Header(Kind kind) const;
  // Appends one finished entry to the file with a single write, under the mutex.
  void AppendBytes(std::string_view bytes);

  std::u16string m_filePath;  // empty: none
  std::u16string m_moduleName;
  bool m_hasModuleName = false;
  std::atomic<BOOL> m_enabled{FALSE};
  std::atomic<DWORD> m_maxSize{kDefaultMaxSize};
  std::atomic<int> m_depth{0};
  HANDLE m_mutex = nullptr;
  std::u16string m_mutexName;
};
