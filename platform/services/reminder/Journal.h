// The reminder service stand-in's journal: one line a message it was told or
// a step it took, appended to $VORBEL_HOME/VBQRemindSvc.journal, so that
// tests can read what the service did (ReminderServiceStandIn.cpp lists the
// lines).
//
// Thread rules: any thread; lines are appended whole, one at a time. A
// CTryJournal belongs to the round that makes it (the service's thread).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform::reminder {

void Journal(const std::string& line);

// A request's data file as its journal lines end: " <path>", the path in
// UTF-8 with line breaks shown as '?', so that a path cannot make a line of
// its own.
std::string FileSuffix(const std::u16string& file);

// The lines of one try to send a kept request: the questions it asked, the
// list it read, its send and what became of the request, each ending with
// the request's file. A line that the request's try before this one had too
// is left out, so that a request the program refuses, or cannot take, again
// and again in the same way shows that once: the journal shows each change,
// not each try.
class CTryJournal {
 public:
  // Copies: the request may be dropped while a send of the try waits.
  CTryJournal(std::vector<std::string> previousTry, std::string fileSuffix)
      : m_previous(std::move(previousTry)), m_suffix(std::move(fileSuffix)) {}

  void operator()(const std::string& line);
  // Every line of this try, left out or not (the next try's "before").
  const std::vector<std::string>& Lines() const { return m_lines; }

 private:
  const std::vector<std::string> m_previous;
  const std::string m_suffix;
  std::vector<std::string> m_lines;
};

}  // namespace platform::reminder
