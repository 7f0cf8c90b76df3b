// The reminder service stand-in's journal: one line a message it was told or
// a step it took, appended to $VORBEL_HOME/VBQRemindSvc.journal, so that
// tests can read what the service did (ReminderServiceStandIn.cpp lists the
// lines).
//
// Thread rules: any thread; lines are appended whole, one at a time.
#pragma once

#include <string>

namespace platform::reminder {

void Journal(const std::string& line);

}  // namespace platform::reminder
