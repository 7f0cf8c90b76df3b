// A deliverable's log as the tests of whole sessions use it: its switch, its
// file's every line (UTF-16LE, CR LF) as UTF-8 with header and banners, and
// a check that the lines a session must write come in order, the last one last.
#pragma once

#include "platform/base/Utf.h"
#include "platform/system/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace vorbel::test {

// Switches a deliverable's log on: its DWORD under HKCU "Software\VBQ\VBQ".
inline void SwitchLogOn(LPCTSTR name) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQ", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr),
            ERROR_SUCCESS);
  const DWORD on = 1;
  RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof(on));
  RegCloseKey(key);
}

inline std::vector<std::string> LogFileLines(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::u16string text(bytes.size() / 2, u'\0');
  std::memcpy(text.data(), bytes.data(), text.size() * 2);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find(u"\r\n", start)) != std::u16string::npos; start = end + 2) {
    lines.push_back(platform::Utf16ToUtf8(text.substr(start, end - start)));
  }
  return lines;
}

// Success when each text is part of a line after the line of the text before
// it, and the line of the last text is the file's last line.
inline ::testing::AssertionResult LogHoldsInOrder(const std::filesystem::path& file,
                                                  std::initializer_list<const char*> texts) {
  const std::vector<std::string> lines = LogFileLines(file);
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  size_t at = 0;
  for (const char* text : texts) {
    size_t next = at;
    while (next < lines.size() && lines[next].find(text) == std::string::npos) ++next;
    if (next == lines.size()) {
      return ::testing::AssertionFailure() << "no line with '" << text << "' after line " << at << " of " << file
                                           << ":\n" << all;
    }
    at = next + 1;
  }
  if (at != lines.size()) return ::testing::AssertionFailure() << "more lines after the last one:\n" << all;
  return ::testing::AssertionSuccess();
}

}  // namespace vorbel::test
