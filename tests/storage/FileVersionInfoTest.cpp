/*
 * Checks how version numbers are parsed, how a file's version details are read and how a path is
 * tested for existence. The tests keep three outcomes of reading apart: real texts for a file with
 * version data, empty texts for a file without it, and null for a file that is not there. The
 * running test program serves as the file with version data; plain files are written to the test
 * folder.
 */
#include "storage/FileVersionInfo.h"

#include "platform/base/Utf.h"
#include "platform/system/Module.h"
#include "platform/system/Path.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::array<WORD, 4> Parts(CFileVersionInfo& info) {
  const WORD* p = info.GetVersionParts();
  return {p[0], p[1], p[2], p[3]};
}

TEST(FileVersionInfo, ParseVersionReadsUpToFourNumbers) {
  struct Case {
    const char16_t* text;
    std::array<WORD, 4> parts;
    DWORD result;
  };
  const Case cases[] = {
      {u"2, 4, 6, 100", {2, 4, 6, 100}, 2 * 65536 + 4},
      {u"1.2", {1, 2, 0, 0}, 65536 + 2},
      {u"5.0.1234.7", {5, 0, 1234, 7}, 5 * 65536},
      {u"3 ,. 9", {3, 9, 0, 0}, 3 * 65536 + 9},
      {u"7", {7, 0, 0, 0}, 7 * 65536},
      {u"65537.1", {1, 1, 0, 0}, 65536 + 1},  // each part is 16 bits
      {u"1.2.3.4.5", {1, 2, 3, 4}, 65536 + 2},
      {u"beta", {0, 0, 0, 0}, 0},
      {u"", {0, 0, 0, 0}, 0},
      {nullptr, {0, 0, 0, 0}, 0},
  };
  // One object serves all the cases, so a parse must also clear what the last one left: after `2,
  // 4, 6, 100`, the text `1.2` has to give 1, 2, 0, 0. The result packs the first two parts into
  // one number, here 1 * 65536 + 2 = 65538.
  CFileVersionInfo info(nullptr);
  for (const Case& c : cases) {
    std::string label = c.text ? platform::Utf16ToUtf8(c.text) : "(null)";
    EXPECT_EQ(info.ParseVersion(c.text), c.result) << label;
    const WORD* p = info.GetVersionParts();
    EXPECT_EQ((std::array<WORD, 4>{p[0], p[1], p[2], p[3]}), c.parts) << label;
  }
}

TEST(FileVersionInfo, ReadsTheProgramsOwnVersion) {
  TCHAR path[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileName(nullptr, path, MAX_PATH), 0u);
  CFileVersionInfo info(path);
  // Building a std::u16string from null is undefined, so the test must stop here if nothing was
  // read.
  ASSERT_NE(info.GetProductVersion(), nullptr);
  EXPECT_EQ(std::u16string(info.GetProductVersion()), u"2.4.1");
  EXPECT_EQ(std::u16string(info.GetProductName()), u"Quendrix storage tests");
  EXPECT_EQ(std::u16string(info.GetLegalCopyright()), u"Copyright (C) 2024 Quendrix");
  // FileVersion 2.5 is above ProductVersion 2.4: the parts are the file's.
  EXPECT_EQ(Parts(info), (std::array<WORD, 4>{2, 5, 7, 9}));
}

TEST(FileVersionInfo, MissingFileHasNothingToRead) {
  std::u16string path = platform::PlatformPath(vorbel::test::TempDir() / "missing.exe");
  CFileVersionInfo info(path.c_str());
  EXPECT_EQ(info.GetProductVersion(), nullptr);
  EXPECT_EQ(info.GetProductName(), nullptr);
  EXPECT_EQ(info.GetLegalCopyright(), nullptr);
  EXPECT_EQ(Parts(info), (std::array<WORD, 4>{0, 0, 0, 0}));
}

TEST(FileVersionInfo, FileWithoutVersionResourceGivesEmptyTexts) {
  fs::path host = vorbel::test::TempDir() / "plain.dll";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before it is read.
  std::ofstream(host) << "no version resource here";
  std::u16string path = platform::PlatformPath(host);
  CFileVersionInfo info(path.c_str());
  ASSERT_NE(info.GetProductVersion(), nullptr);
  EXPECT_EQ(std::u16string(info.GetProductVersion()), u"");
  ASSERT_NE(info.GetProductName(), nullptr);
  EXPECT_EQ(std::u16string(info.GetProductName()), u"");
  ASSERT_NE(info.GetLegalCopyright(), nullptr);
  EXPECT_EQ(std::u16string(info.GetLegalCopyright()), u"");
  EXPECT_EQ(Parts(info), (std::array<WORD, 4>{0, 0, 0, 0}));

  // Switching to a missing file drops what was read.
  std::u16string missing = platform::PlatformPath(vorbel::test::TempDir() / "gone.dll");
  // The same object returned non-null texts above, so null now shows that they were not kept.
  info.SetFileName(missing.c_str());
  EXPECT_EQ(info.GetProductVersion(), nullptr);
}

TEST(FileVersionInfo, FileExistsFindsExactlyThePath) {
  fs::path host = vorbel::test::TempDir() / "present.txt";
  std::ofstream(host) << "x";
  EXPECT_TRUE(FileExists(platform::PlatformPath(host).c_str()));
  // A folder counts as existing too.
  EXPECT_TRUE(FileExists(platform::PlatformPath(vorbel::test::TempDir()).c_str()));
  EXPECT_FALSE(FileExists(platform::PlatformPath(vorbel::test::TempDir() / "absent.txt").c_str()));
  EXPECT_FALSE(FileExists(platform::PlatformPath(vorbel::test::TempDir() / "no" / "absent.txt").c_str()));
  EXPECT_FALSE(FileExists(u""));
  EXPECT_FALSE(FileExists(nullptr));
}

}  // namespace
