/*
 * Appends lines to the service's journal file under one process-wide lock, and filters out lines
 * that a request's preceding try already produced.
 */
#include "platform/services/reminder/Journal.h"

#include "platform/base/Utf.h"
#include "platform/system/Home.h"

#include <algorithm>
#include <fstream>
#include <mutex>

namespace platform::reminder {

void Journal(const std::string& line) {
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  std::ofstream out(platform::VorbelHome() / "VBQRemindSvc.journal", std::ios::app | std::ios::binary);
  out << line << '\n';
}

std::string FileSuffix(const std::u16string& file) {
  std::string path = platform::Utf16ToUtf8(file);
  std::replace_if(path.begin(), path.end(), [](char c) { return c == '\n' || c == '\r'; }, '?');
  return " " + path;
}

void CTryJournal::operator()(const std::string& line) {
  std::string whole = line + m_suffix;
  // Only the preceding try is compared, so a line repeated within this try is written each time.
  if (std::find(m_previous.begin(), m_previous.end(), whole) == m_previous.end()) Journal(whole);
  // Kept even when not written; otherwise the third identical try would journal the line again.
  m_lines.push_back(std::move(whole));
}

}  // namespace platform::reminder
