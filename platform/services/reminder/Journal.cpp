#include "platform/services/reminder/Journal.h"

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

void CTryJournal::operator()(const std::string& line) {
  m_lines.push_back(line);
  if (std::find(m_previous.begin(), m_previous.end(), line) == m_previous.end()) Journal(line);
}

}  // namespace platform::reminder
