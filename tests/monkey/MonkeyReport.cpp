/*
 * Boils a program's standard error down to its first fault and checks that fault against a list of
 * known ones. FindFault splits the log into lines, looks for the line that opens a report, then
 * passes each line up to the summary through FrameFunction and IsRuntimeFrame to gather function
 * names. MatchKnownFault compares those names with the entries that ParseKnownFaults read. Apart
 * from the compiled patterns nothing is kept between calls.
 */
#include "tests/monkey/MonkeyReport.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace vorbel::monkey {
namespace {

// Blanks alone give "", so callers can test with empty(). The '\r' matters for CR LF lines, from
// which getline takes only the LF.
std::string Trimmed(std::string text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// "    #3 0x55d1c2 in CDlgPage::OnDestroy() /src/ui/pages/DlgPage.cpp:88:3": the function.
bool FrameFunction(const std::string& line, std::string* function) {
  static const std::regex kFrame(R"(^\s*#\d+\s+0x[0-9a-fA-F]+\s+(?:in\s+)?(.*)$)");
  std::smatch m;
  if (!std::regex_match(line, m, kFrame)) return false;
  std::string rest = Trimmed(m[1]);
  if (rest.starts_with('(')) {  // no function, only the module and offset
    *function = "";
    return true;
  }
  // The location, when there is one, is the last word: a path or "(module+0x...)".
  const size_t space = rest.rfind(' ');
  // Only the last word is judged, so blanks within a signature survive: "Foo(int, char)
  // /a/b.cpp:3:1" gives "Foo(int, char)", and "operator new(unsigned long)" stays whole.
  if (space != std::string::npos) {
    const std::string last = rest.substr(space + 1);
    if (last.find('/') != std::string::npos || last.starts_with('(')) rest = Trimmed(rest.substr(0, space));
  }
  *function = rest;
  return true;
}

}  // namespace

// A frame without a function name counts as runtime. The first list matches by prefix, the second
// whole, so "free" is dropped but "freeze" is kept.
bool IsRuntimeFrame(const std::string& function) {
  if (function.empty()) return true;
  for (const char* prefix : {"__asan", "__interceptor", "__sanitizer", "__ubsan", "__lsan", "__libc_start", "__cxa_",
                             "operator new", "operator delete"}) {
    if (function.starts_with(prefix)) return true;
  }
  for (const char* name : {"malloc", "calloc", "realloc", "free", "_start"}) {
    if (function == name) return true;
  }
  return false;
}

FaultReport FindFault(const std::string& log) {
  FaultReport report;
  std::istringstream in(log);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);

  static const std::regex kAsan(R"(ERROR: AddressSanitizer: ([A-Za-z0-9_-]+))");
  static const std::regex kLsan(R"(ERROR: LeakSanitizer: (.*)$)");
  static const std::regex kUbsan(R"(runtime error: (.*)$)");
  static const std::regex kLate(R"(still running .* after being asked to end)");
  // lines.size() stands for "nothing found yet"; the loop below ends as soon as `start` moves off
  // it.
  size_t start = lines.size();
  for (size_t i = 0; i < lines.size() && start == lines.size(); ++i) {
    std::smatch m;
    // The || stops at the first pattern that matches, so m[1] is that pattern's capture.
    if (std::regex_search(lines[i], m, kAsan) || std::regex_search(lines[i], m, kLsan) ||
        std::regex_search(lines[i], m, kUbsan)) {
      report.kind = Trimmed(m[1]);
      start = i;
    } else if (std::regex_search(lines[i], kLate)) {
      report.kind = "late end";
      start = i;
    }
  }
  if (start == lines.size()) return report;
  if (report.kind.size() > 100) report.kind = report.kind.substr(0, 100) + "...";
  report.headline = Trimmed(lines[start]);

  // The report runs to its summary line (or to the end of the log).
  size_t end = start;
  while (end < lines.size() && lines[end].find("SUMMARY: ") == std::string::npos) ++end;
  // Takes in the summary line itself; with no summary `end` is already lines.size() and the min
  // holds it there.
  end = std::min(end + 1, lines.size());
  // The first stack opens at the first frame line and closes at the next line that is no frame.
  // Runtime frames keep it open too, since they are filtered out only afterwards.
  bool inFirstStack = false, firstStackDone = false;
  for (size_t i = start; i < end; ++i) {
    report.text += lines[i] + "\n";
    std::string function;
    const bool isFrame = FrameFunction(lines[i], &function);
    if (isFrame && !firstStackDone) inFirstStack = true;
    if (!isFrame && inFirstStack) {
      inFirstStack = false;
      firstStackDone = true;
    }
    if (!isFrame || IsRuntimeFrame(function)) continue;
    if (inFirstStack) report.frames.push_back(function);
    report.allFrames.push_back(function);
  }
  return report;
}

std::vector<KnownFault> ParseKnownFaults(const std::string& text) {
  std::vector<KnownFault> known;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    line = Trimmed(line);
    if (line.empty() || line.starts_with('#')) continue;
    // Splits at the first colon followed by a blank, so the "::" of a qualified name does not end
    // the name.
    const size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    KnownFault fault;
    fault.name = Trimmed(line.substr(0, colon));
    std::istringstream words(line.substr(colon + 2));
    std::string word;
    while (words >> word) fault.words.push_back(word);
    // An entry without words would match every report, because all_of over nothing is true.
    if (!fault.name.empty() && !fault.words.empty()) known.push_back(std::move(fault));
  }
  return known;
}

// A file that cannot be opened reads as empty text and gives an empty list.
std::vector<KnownFault> ReadKnownFaults(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return ParseKnownFaults(text.str());
}

// Words are found as parts of frame names and may lie in different frames of the first stack. The
// earliest entry in the list wins.
std::string MatchKnownFault(const FaultReport& report, const std::vector<KnownFault>& known) {
  for (const KnownFault& fault : known) {
    const bool all = std::all_of(fault.words.begin(), fault.words.end(), [&](const std::string& word) {
      return std::any_of(report.frames.begin(), report.frames.end(),
                         [&](const std::string& frame) { return frame.find(word) != std::string::npos; });
    });
    if (all) return fault.name;
  }
  return "";
}

}  // namespace vorbel::monkey
