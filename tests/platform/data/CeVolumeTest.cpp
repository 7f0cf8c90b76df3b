// Volumes: what their first bytes say, and the mount calls.
#include "tests/platform/data/AdoTestSupport.h"

#include <fstream>
#include <iterator>

namespace {

using vorbel::test::TempDir;

// A file that cannot be opened reads as an empty string, so callers that need content must check
// the size or compare the bytes.
std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::u16string PathOf(const char* name) { return platform::PlatformPath(TempDir() / name); }

TEST(CeVolumeTest, ANewVolumeCarriesTheVolumeMarkAndNoSQLiteHeader) {
  std::u16string path = PathOf("New.vbd");
  CEGUID guid{};
  ASSERT_TRUE(CeMountDBVol(&guid, path.c_str(), CREATE_NEW));
  EXPECT_TRUE(CeUnmountDBVol(&guid));
  std::string bytes = ReadBytes(platform::HostPath(path));
  // Checked first because substr throws when its start lies past the end.
  ASSERT_GE(bytes.size(), 12u);
  // Bytes 2 to 7 are zero and the mark follows at 8; bytes 0 and 1 are left unchecked. The
  // expected string is built by count, since a literal of zeros would end at its first one.
  EXPECT_EQ(bytes.substr(2, 6), std::string(6, '\0'));
  EXPECT_EQ(bytes.substr(8, 4), "EKIM");
  EXPECT_NE(bytes.substr(0, 13), "SQLite format");
  EXPECT_TRUE(platform::data::IsCeVolumeFile(platform::HostPath(path)));
}

TEST(CeVolumeTest, CreateRefusesAnExistingFileAndLeavesItAsItWas) {
  std::u16string path = PathOf("Taken.vbd");
  {
    // The inner block closes the stream, so the bytes are on disk before the mount is tried.
    std::ofstream out(platform::HostPath(path), std::ios::binary);
    out << "someone's data";
  }
  CEGUID guid{};
  // Cleared so that an error left by an earlier call cannot satisfy the check below.
  SetLastError(0);
  EXPECT_FALSE(CeMountDBVol(&guid, path.c_str(), CREATE_NEW));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(ReadBytes(platform::HostPath(path)), "someone's data");
}

TEST(CeVolumeTest, MountingAnExistingFileChecksWhatItIs) {
  std::u16string volume = PathOf("Volume.vbd");
  std::u16string other = PathOf("Other.vbd");
  std::u16string shortFile = PathOf("Short.vbd");
  CEGUID guid{};
  ASSERT_TRUE(CeMountDBVol(&guid, volume.c_str(), CREATE_NEW));
  ASSERT_TRUE(CeUnmountDBVol(&guid));
  {
    std::ofstream out(platform::HostPath(other), std::ios::binary);
    // These 5015 bytes are long enough that the refusal does not hang on a short file; at offset 8
    // they hold "orma", not the mark.
    out << "SQLite format 3" << std::string(5000, '\0');
  }
  {
    // The mark alone, without the rest of the header.
    std::ofstream out(platform::HostPath(shortFile), std::ios::binary);
    // The length is given because the text holds zero bytes and would otherwise end after the
    // first byte.
    out << std::string("\x01\0\0\0\0\0\0\0EKIM", 12);
  }
  const struct {
    const std::u16string* path;
    BOOL mounts;
    DWORD error;
  } cases[] = {
      {&volume, TRUE, 0},
      {&other, FALSE, ERROR_BAD_FORMAT},
      {&shortFile, FALSE, ERROR_BAD_FORMAT},
  };
  for (const auto& c : cases) {
    // A value that no case expects, so the error compared below must have been set by this mount.
    SetLastError(12345);
    BOOL mounted = CeMountDBVol(&guid, c.path->c_str(), OPEN_EXISTING);
    EXPECT_EQ(mounted, c.mounts) << platform::Utf16ToUtf8(*c.path);
    if (mounted) {
      EXPECT_TRUE(CeUnmountDBVol(&guid));
    } else {
      EXPECT_EQ(GetLastError(), c.error);
    }
  }
  std::u16string missing = PathOf("Missing.vbd");
  EXPECT_FALSE(CeMountDBVol(&guid, missing.c_str(), OPEN_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // The volume exists and mounts otherwise, so the refusal is about the disposition.
  EXPECT_FALSE(CeMountDBVol(&guid, volume.c_str(), TRUNCATE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// OPEN_ALWAYS creates the file at the first call and opens it at the second. Two mounts need two
// unmounts; the third finds nothing mounted.
TEST(CeVolumeTest, MountsAreCountedAndAnUnknownVolumeCannotBeUnmounted) {
  std::u16string path = PathOf("Counted.vbd");
  CEGUID first{}, second{};
  ASSERT_TRUE(CeMountDBVol(&first, path.c_str(), OPEN_ALWAYS));
  ASSERT_TRUE(CeMountDBVol(&second, path.c_str(), OPEN_ALWAYS));
  EXPECT_EQ(first.Data1, second.Data1);
  EXPECT_TRUE(CeUnmountDBVol(&first));
  EXPECT_TRUE(CeUnmountDBVol(&second));
  EXPECT_FALSE(CeUnmountDBVol(&second));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
