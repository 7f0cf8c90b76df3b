/*
 * Parses the program's list of active reminders from a text file, then judges from those rows
 * whether a dismiss or snooze request has taken effect. ReadReminderList appends to the caller's
 * vector, and ListShows scans that vector against the raw bytes of the request. Neither keeps
 * state between calls. Rows read before a bad line stay in the vector, so they count only when the
 * reader returned true.
 */
#include "platform/services/reminder/ReminderList.h"

#include "platform/base/Utf.h"
#include "platform/services/ReminderServiceProtocol.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace platform::reminder {

namespace {

// Copies the bytes out because the offset need not be aligned for a double.
double ReadDouble(const BYTE* bytes, size_t offset) {
  double value = 0;
  std::memcpy(&value, bytes + offset, sizeof(value));
  return value;
}

// The list's times carry 9 decimals of a day.
bool SameTime(double a, double b) { return std::fabs(a - b) < 1e-8; }

}  // namespace

bool ReadReminderList(const std::filesystem::path& file, std::vector<ActiveReminder>& rows) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The division drops an odd last byte: 7 bytes give 3 units.
  std::u16string units(bytes.size() / 2, u'\0');
  std::memcpy(units.data(), bytes.data(), units.size() * sizeof(char16_t));
  const std::string text = platform::Utf16ToUtf8(units);
  bool inList = false;
  bool sawList = false;
  bool headingRead = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) return false;  // every line ends with CR LF
    const std::string line = text.substr(at, end - at);
    at = end + 2;
    if (!line.empty() && line.front() == '[') {
      inList = line == "[ReminderInfos]";
      sawList = sawList || inList;
      headingRead = false;
      continue;
    }
    if (!inList) continue;
    if (!headingRead) {
      headingRead = true;
      continue;
    }
    ActiveReminder row;
    const char* p = line.data();
    const char* last = line.data() + line.size();
    // Reads one number at p and steps over the comma behind it. At the end of the line p stays at
    // last, so the next call finds no digits and a row with too few fields fails.
    auto field = [&](auto& value) {
      auto [next, ec] = std::from_chars(p, last, value);
      if (ec != std::errc()) return false;
      p = next;
      if (p == last) return true;
      if (*p != ',') return false;
      ++p;
      return true;
    };
    if (!field(row.reminderId) || !field(row.todoId) || !field(row.time) || !field(row.nextAlert) || p != last)
      return false;
    rows.push_back(row);
  }
  // A heading without rows is a valid empty list, while a file that stops right after the section
  // line is not.
  return sawList && headingRead;
}

Holds ListShows(const PersonRequest& request, const std::vector<ActiveReminder>& rows) {
  const BYTE* bytes = request.block.data();
  const size_t size = request.block.size();
  if (request.code == REM_PROGRAM_DISMISS) {
    if (size < REM_PROGRAM_DISMISS_SIZE) return Holds::CannotTell;
    const auto reminderId = static_cast<LONG>(ReadU32(bytes, REM_PROGRAM_DISMISS_ID_OFFSET));
    for (const ActiveReminder& row : rows) {
      if (row.reminderId == reminderId) return Holds::No;
    }
    return Holds::Yes;
  }
  if (request.code == REM_PROGRAM_UPDATE) {
    if (size < REM_PROGRAM_UPDATE_RECORD_OFFSET) return Holds::CannotTell;
    const DWORD n = ReadU32(bytes, REM_PROGRAM_UPDATE_SIZE_OFFSET);
    // The check above keeps this subtraction from wrapping below zero.
    if (n < REM_RECORD_MIN_SIZE || n > size - REM_PROGRAM_UPDATE_RECORD_OFFSET) return Holds::CannotTell;
    const BYTE* record = bytes + REM_PROGRAM_UPDATE_RECORD_OFFSET;
    if (ReadU32(record, 0) != 1) return Holds::CannotTell;
    const auto todoId = static_cast<LONG>(ReadU32(record, REM_RECORD_TODO_OFFSET));
    const bool active = static_cast<LONG>(ReadU32(record, REM_RECORD_STATE_OFFSET)) == 1;
    for (const ActiveReminder& row : rows) {
      if (row.todoId != todoId) continue;
      return active && SameTime(row.time, ReadDouble(record, REM_RECORD_TIME_OFFSET)) &&
                     SameTime(row.nextAlert, ReadDouble(record, REM_RECORD_NEXT_ALERT_OFFSET))
                 ? Holds::Yes
                 : Holds::No;
    }
    // Without a row, a request for an inactive reminder is fulfilled and one for an active
    // reminder is not.
    return active ? Holds::No : Holds::Yes;
  }
  return Holds::CannotTell;
}

}  // namespace platform::reminder
