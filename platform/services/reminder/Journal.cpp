#include "platform/services/reminder/Journal.h"

#include "platform/system/Home.h"

#include <fstream>
#include <mutex>

namespace platform::reminder {

void Journal(const std::string& line) {
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  std::ofstream out(platform::VorbelHome() / "VBQRemindSvc.journal", std::ios::app | std::ios::binary);
  out << line << '\n';
}

}  // namespace platform::reminder
