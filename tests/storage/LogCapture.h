// Captures the main log of the test process in a file of the test's
// temporary folder and reads its lines back without the line headers
// (thread, time, indentation), e.g. "ENTER: CDataProvider::ReleaseLock()".
#pragma once

#include "platform/base/Utf.h"
#include "storage/Log.h"
#include "storage/MainLog.h"
#include "tests/support/TestEnvironment.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorbel::test {

inline std::u16string PlatformPathOfHost(const std::filesystem::path& host) {
  std::u16string path = platform::Utf8ToUtf16(host.string());
  for (char16_t& c : path) {
    if (c == u'/') c = u'\\';
  }
  return path;
}

// The lines of a log file, headers stripped; banner lines are left out.
inline std::vector<std::u16string> ReadLogLines(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                  (static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string line = text.substr(start, end - start);
    start = end + 2;
    // A header is "xxxxxxxx hh:mm:ss: " followed by two blanks per level.
    if (line.size() < 19 || line[8] != u' ' || line[11] != u':' || line[17] != u':') continue;
    line.erase(0, 19);
    line.erase(0, line.find_first_not_of(u' '));
    lines.push_back(line);
  }
  return lines;
}

// The lines from the first one that starts with `first` on.
inline std::vector<std::u16string> LinesFrom(const std::vector<std::u16string>& lines, const std::u16string& first) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(first, 0) == 0) return {lines.begin() + static_cast<long>(i), lines.end()};
  }
  return {};
}

class LogCapture {
 public:
  explicit LogCapture(const char* name = "main.log") : m_file(TempDir() / name) {
    m_log = std::make_unique<CLog>(PlatformPathOfHost(m_file).c_str(), TRUE);
    m_installed.emplace(m_log.get());
  }

  // Writes a probe line and answers whether it reached the file.
  bool Works() {
    m_log->Write(u"log probe");
    for (const std::u16string& line : ReadLogLines(m_file)) {
      if (line == u"log probe") return true;
    }
    return false;
  }

  std::vector<std::u16string> Lines() const { return ReadLogLines(m_file); }
  const std::filesystem::path& File() const { return m_file; }

 private:
  std::filesystem::path m_file;
  std::unique_ptr<CLog> m_log;
  std::optional<CScopedMainLog> m_installed;
};

}  // namespace vorbel::test
