// The program's list of active reminders, as the service reads it from the
// answer file of LP_REM_GETLIST_MESSAGE_DATA, and whether it shows a
// person's request carried out.
//
// Thread rules: plain functions over the caller's data; any thread.
#pragma once

#include "platform/services/reminder/PersonRequest.h"

#include <filesystem>
#include <vector>

namespace platform::reminder {

// One row of the list.
struct ActiveReminder {
  long long reminderId = 0;
  long long todoId = 0;
  double time = 0;
  double nextAlert = 0;
};

// The rows of a list answer file (UTF-16LE, CR LF lines, the rows after
// "[ReminderInfos]" and its heading); false when it cannot be read or has no
// such section (a list cut short must not read as "none active").
bool ReadReminderList(const std::filesystem::path& file, std::vector<ActiveReminder>& rows);

enum class Holds { Yes, No, CannotTell };

// Whether the program's active reminders show the request carried out: a
// dismissed reminder is not among them; a snoozed one is, with the request's
// times (an inactive one is not).
Holds ListShows(const PersonRequest& request, const std::vector<ActiveReminder>& rows);

}  // namespace platform::reminder
