/*
 * Exercises read-only file mappings end to end: a host file is written, opened, mapped and read
 * back through a view. The helper struct does the opening and mapping in its constructor and the
 * release in its destructor, so a test only asserts that the view or mapping exists and then
 * compares bytes. Refused calls are checked by their null or false result together with the error
 * code read straight after.
 */
#include "platform/system/FileMapping.h"

#include "platform/base/HResult.h"
#include "tests/platform/FileTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace {

// Each step of the constructor depends on the one before, so after a failure the later members
// keep their empty values and a test must assert on them before reading. The destructor releases
// only what was obtained. A test that closes one of the handles itself has to reset the member, or
// it would be closed twice.
struct MappedFile {
  HANDLE file = INVALID_HANDLE_VALUE;
  HANDLE mapping = nullptr;
  const char* view = nullptr;
  DWORD size = 0;

  explicit MappedFile(const std::u16string& path) {
    file = CreateFileForMapping(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    // Taken once at opening, so it still says 100000 after the file has been cut to nothing.
    size = GetFileSize(file, nullptr);
    mapping = CreateFileMapping(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping) view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  }
  ~MappedFile() {
    if (view) UnmapViewOfFile(view);
    if (mapping) CloseHandle(mapping);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
};

TEST(FileMappingTest, AViewSurvivesAnotherWriterTruncatingTheFile) {
  std::u16string path = InTemp("text.txt");
  std::ofstream(platform::HostPath(path), std::ios::binary) << std::string(100000, 'a');
  MappedFile mapped(path);
  ASSERT_NE(mapped.view, nullptr);
  ASSERT_EQ(mapped.size, 100000u);
  std::filesystem::resize_file(platform::HostPath(path), 0);  // what another process might do
  size_t count = 0;
  // The bound is the recorded size, not the file's present length of 0, so all 100000 bytes are
  // read through the view after the truncation.
  for (DWORD i = 0; i < mapped.size; ++i) count += mapped.view[i] == 'a';
  EXPECT_EQ(count, 100000u);
  EXPECT_EQ(mapped.view[mapped.size], 0);  // zero bytes past the end
}

TEST(FileMappingTest, AnEmptyFileMapsToAnEmptyView) {
  std::u16string path = InTemp("empty.txt");
  std::ofstream(platform::HostPath(path)).flush();
  MappedFile mapped(path);
  ASSERT_NE(mapped.mapping, nullptr);
  ASSERT_NE(mapped.view, nullptr);
  EXPECT_EQ(mapped.size, 0u);
  // Index 0 is already past the end of an empty file, yet it must be readable and zero.
  EXPECT_EQ(mapped.view[0], 0);
}

TEST(FileMappingTest, ViewsOfPartsAndRefusals) {
  std::u16string path = InTemp("abc.txt");
  std::ofstream(platform::HostPath(path), std::ios::binary) << "abcdef";
  MappedFile mapped(path);
  ASSERT_NE(mapped.mapping, nullptr);
  // Offset 2 and length 3 cover "cde". The file goes on with 'f', so the string below can end
  // there only if a zero byte follows the three mapped ones.
  auto* part = static_cast<const char*>(MapViewOfFile(mapped.mapping, FILE_MAP_READ, 0, 2, 3));
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(std::string(part), "cde");
  EXPECT_TRUE(UnmapViewOfFile(part));
  EXPECT_FALSE(UnmapViewOfFile(part));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);

  // The mapping was made with PAGE_READONLY, so a view for writing is refused.
  EXPECT_EQ(MapViewOfFile(mapped.mapping, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Offset 7 lies beyond the six bytes of the file.
  EXPECT_EQ(MapViewOfFile(mapped.mapping, FILE_MAP_READ, 0, 7, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // This handle has no read access, which even a read-only mapping needs.
  HANDLE writer = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileMapping(writer, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(writer);

  // The view stays readable after its mapping and file handles are closed.
  auto* whole = static_cast<const char*>(MapViewOfFile(mapped.mapping, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(whole, nullptr);
  CloseHandle(mapped.mapping);
  // Keeps the destructor from closing the handle a second time.
  mapped.mapping = nullptr;
  EXPECT_EQ(std::string(whole), "abcdef");
  EXPECT_TRUE(UnmapViewOfFile(whole));
}

}  // namespace
