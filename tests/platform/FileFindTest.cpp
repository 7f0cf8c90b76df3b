/*
 * Checks file searches, storage cards, special folders, free disk space and temporary names
 * against real files in the test's temporary folder. The Find helper runs a whole search and hands
 * back its names and error, while the other tests call the functions directly. Storage cards and
 * the documents folder come from environment variables, which the tests change between calls and
 * expect to take effect at once. The wildcard test compares complete listings, so its folder must
 * hold nothing but what it creates.
 */
#include "platform/system/FileFind.h"

#include "platform/base/HResult.h"
#include "platform/system/FileSystem.h"
#include "platform/system/SpecialFolders.h"
#include "platform/system/StorageCards.h"
#include "platform/system/TempFile.h"
#include "tests/platform/FileTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

// Returns the names in search order. When the search cannot start, the list is empty and the error
// says why; a completed search reports ERROR_SUCCESS.
std::vector<std::u16string> Find(const std::u16string& pattern, DWORD* error = nullptr) {
  std::vector<std::u16string> names;
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    if (error) *error = GetLastError();
    return names;
  }
  // FindFirstFile has already filled in the first entry, so it is stored before the next one is
  // asked for.
  do names.push_back(data.cFileName);
  while (FindNextFile(find, &data));
  // Tells a finished search from a broken one, and is read before FindClose can change the last
  // error.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(find));
  if (error) *error = ERROR_SUCCESS;
  return names;
}

TEST(FileFindTest, WildcardSearchFindsTheMatchingNames) {
  for (const char* name : {"a.delme", "B.DELME", "keep.txt", "VBQ1A2B.tmp", "VBQ12.tmp", "noext"})
    std::ofstream(vorbel::test::TempDir() / name) << "12345";
  // A folder with a matching name, as a search returns folders along with files.
  ASSERT_TRUE(CreateDirectory(InTemp("sub.delme").c_str(), nullptr));

  struct Case {
    std::string pattern;
    std::vector<std::u16string> names;
    DWORD error;
  };
  // Four question marks need four characters, so "VBQ1A2B.tmp" matches and "VBQ12.tmp" does not.
  // "*.*" also finds "noext", which has no dot. Names are sorted without regard to case, and a
  // missing folder gives a different error from a missing file.
  const Case cases[] = {
      {"*.delme", {u"a.delme", u"B.DELME", u"sub.delme"}, ERROR_SUCCESS},
      {"VBQ????.tmp", {u"VBQ1A2B.tmp"}, ERROR_SUCCESS},
      {"*.*", {u"a.delme", u"B.DELME", u"keep.txt", u"noext", u"sub.delme", u"VBQ12.tmp", u"VBQ1A2B.tmp"},
       ERROR_SUCCESS},
      {"keep.txt", {u"keep.txt"}, ERROR_SUCCESS},
      {"*.none", {}, ERROR_FILE_NOT_FOUND},
      {"missing.txt", {}, ERROR_FILE_NOT_FOUND},
      {"nofolder\\*.txt", {}, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    DWORD error = 0;
    EXPECT_EQ(Find(InTemp(c.pattern), &error), c.names) << c.pattern;
    EXPECT_EQ(error, c.error) << c.pattern;
  }
}

TEST(FileFindTest, FindDataDescribesTheEntry) {
  std::ofstream(vorbel::test::TempDir() / "five.bin") << "12345";
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile(InTemp("five.bin").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  // The high half counts steps of 2^32 times 100 ns, about 429 seconds from 1601, so a real file
  // time cannot leave it at zero.
  EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
  EXPECT_TRUE(FindClose(find));
  // The handle is used up by the first close; a second one has to fail and say so.
  EXPECT_FALSE(FindClose(find));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(FileFindTest, StorageCardsComeFromTheEnvironment) {
  WIN32_FIND_DATA data;
  ::unsetenv("VORBEL_STORAGE_CARDS");
  EXPECT_EQ(FindFirstFlashCard(&data), INVALID_HANDLE_VALUE);

  auto card1 = vorbel::test::TempDir() / "card1";
  auto card2 = vorbel::test::TempDir() / "Storage Card";
  std::filesystem::create_directories(card1);
  std::filesystem::create_directories(card2);
  // The colon-separated list holds an empty entry, a folder that does not exist and a trailing
  // slash. The first two are skipped and the slash is dropped, leaving two cards in list order.
  std::string list = card1.string() + "::" + (vorbel::test::TempDir() / "gone").string() + ":" + card2.string() + "/";
  ::setenv("VORBEL_STORAGE_CARDS", list.c_str(), 1);
  std::vector<std::u16string> cards;
  HANDLE find = FindFirstFlashCard(&data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  do {
    cards.push_back(data.cFileName);
    EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY));
  } while (FindNextFlashCard(find, &data));
  EXPECT_TRUE(FindClose(find));
  ::unsetenv("VORBEL_STORAGE_CARDS");
  EXPECT_EQ(cards, (std::vector<std::u16string>{platform::PlatformPath(card1), platform::PlatformPath(card2)}));

  ULARGE_INTEGER caller{}, total{}, free{};
  EXPECT_TRUE(GetDiskFreeSpaceEx(cards[0].c_str(), &caller, &total, &free));
  EXPECT_GT(total.QuadPart, 0u);
  // The caller's share may be smaller than the whole volume, so equality is not asked for.
  EXPECT_LE(caller.QuadPart, total.QuadPart);
  EXPECT_FALSE(GetDiskFreeSpaceEx(InTemp("missing").c_str(), &caller, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(FileFindTest, SpecialFoldersFollowTheEnvironment) {
  TCHAR path[MAX_PATH];
  ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_PERSONAL, FALSE));
  EXPECT_EQ(std::u16string(path), platform::PlatformPath(vorbel::test::DocumentsDir()));
  ASSERT_TRUE(SHGetDocumentsFolder(u"\\", path));
  EXPECT_EQ(std::u16string(path), platform::PlatformPath(vorbel::test::DocumentsDir()));
  EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, CSIDL_STARTUP, FALSE));

  auto other = vorbel::test::TempDir() / "elsewhere";
  ::setenv("VORBEL_DOCUMENTS", other.c_str(), 1);
  // "elsewhere" does not exist yet; the TRUE asks for it to be created, as checked below.
  ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_PERSONAL, TRUE));
  EXPECT_EQ(std::u16string(path), platform::PlatformPath(other));
  EXPECT_TRUE(std::filesystem::is_directory(other));

  ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_WINDOWS, FALSE));
  EXPECT_EQ(std::u16string(path), platform::PlatformPath(platform::ProgramFolder()));
  EXPECT_TRUE(std::filesystem::exists(platform::ProgramFolder() / "platform_tests"));
}

TEST(FileFindTest, TempPathAndTempFileNames) {
  TCHAR temp[MAX_PATH];
  DWORD length = GetTempPath(MAX_PATH, temp);
  std::u16string expected = platform::PlatformPath(vorbel::test::TempDir()) + u"\\";
  EXPECT_EQ(std::u16string(temp), expected);
  EXPECT_EQ(length, expected.size());
  // With too small a buffer the result is the size needed, including the closing zero, hence one
  // more than the length returned above.
  EXPECT_EQ(GetTempPath(3, temp), expected.size() + 1);

  TCHAR first[MAX_PATH], second[MAX_PATH];
  // temp must still hold the whole path, so the call with too small a buffer may not have changed
  // it. Three letters of the prefix count: "VBQX" gives names that start with "VBQ".
  UINT a = GetTempFileName(temp, u"VBQX", 0, first);
  UINT b = GetTempFileName(temp, u"VBQ", 0, second);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(std::u16string(first), std::u16string(second));
  EXPECT_TRUE(platform::MatchWildcard(expected + u"VBQ????.tmp", first));
  EXPECT_EQ(GetFileAttributes(first), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));  // the file was made
  // A number given by the caller is returned as it is and written in hexadecimal, so 0x1A2B gives
  // "VBI1A2B.tmp".
  EXPECT_EQ(GetTempFileName(temp, u"VBI", 0x1A2B, first), 0x1A2Bu);
  EXPECT_EQ(std::u16string(first), expected + u"VBI1A2B.tmp");
  EXPECT_EQ(GetFileAttributes(first), INVALID_FILE_ATTRIBUTES);  // with a number nothing is made
  EXPECT_EQ(GetTempFileName(InTemp("missing").c_str(), u"VBQ", 0, first), 0u);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

}  // namespace
