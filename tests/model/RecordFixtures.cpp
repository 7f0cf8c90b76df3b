/*
 * Turns records into bytes and back for tests, and reads hand-written text fixtures into bytes of
 * the same kind.
 */
#include "RecordFixtures.h"

#include "platform/base/Utf.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>

namespace model_test {

std::vector<BYTE> LoadFixture(const std::string& name) {
  std::ifstream file(std::string(MODEL_FIXTURES_DIR) + "/" + name);
  EXPECT_TRUE(file.is_open()) << name;
  std::vector<BYTE> bytes;
  std::string line;
  while (std::getline(file, line)) {
    size_t i = 0;
    while (i < line.size()) {
      const char c = line[i];
      if (c == '#') break;
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++i;
      } else if (c == '"') {
        const size_t close = line.find('"', i + 1);
        EXPECT_NE(close, std::string::npos) << name << ": " << line;
        // Quoted text becomes UTF-16 units, low byte first, with no length or terminator added:
        // "A" gives 41 00. A # inside quotes is text, since the whole quotation is consumed here.
        for (char16_t unit : platform::Utf8ToUtf16(line.substr(i + 1, close - i - 1))) {
          bytes.push_back(static_cast<BYTE>(unit));
          bytes.push_back(static_cast<BYTE>(unit >> 8));
        }
        i = close + 1;
      } else {
        // Two hex digits make one byte, so 0A1B needs no space between its bytes.
        bytes.push_back(static_cast<BYTE>(std::stoi(line.substr(i, 2), nullptr, 16)));
        i += 2;
      }
    }
  }
  return bytes;
}

std::vector<BYTE> ToBytes(const CDataItem& item) {
  // One spare byte shows that the writer stops where it says.
  std::vector<BYTE> bytes(item.GetByteSize() + 1, 0xCD);
  BYTE* end = item.ToByteArray(bytes.data());
  EXPECT_EQ(end - bytes.data(), static_cast<ptrdiff_t>(item.GetByteSize()));
  EXPECT_EQ(bytes.back(), 0xCD);
  bytes.pop_back();
  return bytes;
}

// Reading must end exactly at the last byte; stopping earlier counts as a failure.
bool ReadsWhole(CDataItem& item, const std::vector<BYTE>& bytes) {
  const BYTE* end = bytes.data() + bytes.size();
  return item.FromByteArray(bytes.data(), end) == end;
}

}  // namespace model_test
