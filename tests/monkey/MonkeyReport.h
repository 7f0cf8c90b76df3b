// Faults in the program's standard error: the reports of AddressSanitizer,
// LeakSanitizer and UndefinedBehaviorSanitizer, and the program's own word
// that it did not end in time after being asked to; and the list of known
// faults that a run notes and goes on past.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vorbel::monkey {

struct FaultReport {
  std::string kind;     // "heap-use-after-free", "detected memory leaks", "member call ...", "late end"
  std::string headline; // the report's first line
  std::vector<std::string> frames;  // function names of the first stack, top first
  std::vector<std::string> allFrames;  // of every stack in the report (allocated, freed by...)
  std::string text;     // the whole report
};

// The first fault reported in `log` (a program's standard error); none when
// its `kind` is empty.
FaultReport FindFault(const std::string& log);

// Frames that say nothing about the program (the sanitizers' runtime, the
// C library's start) are left out of `frames`.
bool IsRuntimeFrame(const std::string& function);

// A known fault: a name and words that all appear among a report's frames.
struct KnownFault {
  std::string name;
  std::vector<std::string> words;
};
// "name: word word..." lines; blank lines and lines starting with '#' are skipped.
std::vector<KnownFault> ParseKnownFaults(const std::string& text);
std::vector<KnownFault> ReadKnownFaults(const std::filesystem::path& file);
// The name of the known fault that `report` is, or "".
std::string MatchKnownFault(const FaultReport& report, const std::vector<KnownFault>& known);

}  // namespace vorbel::monkey
