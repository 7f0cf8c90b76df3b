/*
 * Reads version information from program files and checks the answers for files that have none.
 * The calls build on each other: the size is asked first, a block of that size is filled, and then
 * values are looked up inside it. Pointers from a lookup point into the block, so it must outlive
 * them.
 */
#include "platform/system/VersionInfo.h"

#include "platform/base/HResult.h"
#include "platform/system/Path.h"
#include "platform/system/SpecialFolders.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace {

// The test program carries version information set in its CMake file.
std::u16string TestProgram() { return platform::PlatformPath(platform::ProgramFolder() / "platform_tests"); }

// Finds a string by its path in the block. The path needs the language and code page as eight hex
// digits, so the translation entry is read first. A missing entry or string gives a marker text
// that the caller can compare.
std::u16string StringValue(const std::vector<BYTE>& block, const char16_t* name) {
  TCHAR query[128];
  DWORD* translation = nullptr;
  UINT length = 0;
  if (!VerQueryValue(block.data(), u"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translation), &length))
    return u"<no translation>";
  std::u16string path = u"\\StringFileInfo\\";
  static const char16_t kHex[] = u"0123456789abcdef";
  // The language is in the low word and the code page in the high word. The shifts 12, 8, 4, 0
  // take the highest digit first, so 0x04B0 becomes "04b0" with its leading zero.
  for (WORD part : {LOWORD(*translation), HIWORD(*translation)})
    for (int shift = 12; shift >= 0; shift -= 4) path += kHex[(part >> shift) & 0xF];
  path += u'\\';
  path += name;
  platform::CopyToBuffer(path, query, 128);
  LPVOID value = nullptr;
  if (!VerQueryValue(block.data(), query, &value, &length)) return u"<missing>";
  std::u16string text(static_cast<const char16_t*>(value));
  // The reported length is in characters and includes the terminator.
  EXPECT_EQ(length, text.size() + 1);
  return text;
}

TEST(VersionInfoTest, ReadsTheRecordSetAtBuildTime) {
  // Starts non-zero so that the check for zero proves the call wrote it.
  DWORD handle = 7;
  DWORD size = GetFileVersionInfoSize(TestProgram().c_str(), &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(handle, 0u);
  std::vector<BYTE> block(size);
  // A buffer one byte too small is refused.
  EXPECT_FALSE(GetFileVersionInfo(TestProgram().c_str(), 0, size - 1, block.data()));
  ASSERT_TRUE(GetFileVersionInfo(TestProgram().c_str(), 0, size, block.data()));

  EXPECT_EQ(StringValue(block, u"ProductVersion"), u"1.2");
  EXPECT_EQ(StringValue(block, u"FileVersion"), u"1.2.3.4");
  EXPECT_EQ(StringValue(block, u"ProductName"), u"Quendrix platform tests");
  EXPECT_EQ(StringValue(block, u"LegalCopyright"), u"Copyright (C) 2024 Quendrix");
  EXPECT_EQ(StringValue(block, u"Comments"), u"<missing>");

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValue(block.data(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &length));
  EXPECT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // Two 16-bit parts are packed into each DWORD: 1.2 is 0x00010002, and 3.4 in the low half is
  // 0x00030004. The product version has no third and fourth part, so its low half is zero.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00030004u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010002u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
}

TEST(VersionInfoTest, FilesWithoutVersionInformation) {
  struct Case {
    std::u16string path;
    DWORD error;
  };
  // The temporary stream closes at the end of the statement, so the text is on disk before it is
  // read.
  std::ofstream(vorbel::test::TempDir() / "notes.txt") << "not a program";
  // Begins like an ELF program but has no valid content after that. The literal is split because
  // the hex escape would take in the E.
  std::ofstream(vorbel::test::TempDir() / "fake.so") << "\x7F" "ELF\x02garbage";
  const Case cases[] = {
      {platform::PlatformPath(vorbel::test::TempDir() / "notes.txt"), ERROR_RESOURCE_NAME_NOT_FOUND},
      {platform::PlatformPath(vorbel::test::TempDir() / "fake.so"), ERROR_RESOURCE_NAME_NOT_FOUND},
      {u"\\bin\\sh", ERROR_RESOURCE_NAME_NOT_FOUND},
      {platform::PlatformPath(vorbel::test::TempDir() / "missing.exe"), ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    // Cleared in each pass, so an error left by the previous file cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSize(c.path.c_str(), nullptr), 0u) << platform::Utf16ToUtf8(c.path);
    EXPECT_EQ(GetLastError(), c.error) << platform::Utf16ToUtf8(c.path);
  }
}

}  // namespace
