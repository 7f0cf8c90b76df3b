/*
 * Covers file handles from opening to closing: what each creation disposition does, which error a
 * failed open gives, and how reading, writing, seeking and truncating behave. Two tests run tables
 * of cases through a shared opening helper, comparing the handle, the error code and what is left
 * on disk. The others follow one handle or a few through a sequence in which the file pointer, the
 * length and the granted access carry over from call to call. Handles are closed before the file
 * is read back from the host or opened with another access.
 */
#include "platform/system/File.h"

#include "platform/base/HResult.h"
#include "platform/system/FileSystem.h"
#include "tests/platform/FileTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Shares the file for reading only, so a handle from here stands in the way of a second one that
// wants to write. The caller closes the handle and reads the error code itself.
HANDLE Open(const std::u16string& path, DWORD access, DWORD disposition, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  return CreateFile(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition, attributes, nullptr);
}

TEST(FileTest, DispositionsAnswerAsThePlatformDoes) {
  // When the file is to exist, it starts out as "old". The expected content is what remains after
  // closing; null means that no file may be there at all.
  struct Case {
    const char* name;
    bool exists;
    DWORD disposition;
    bool opens;
    DWORD error;
    const char* content_after;
  };
  // Success does not imply a zero error code: the two "always" dispositions open a present file
  // and still report ERROR_ALREADY_EXISTS. They differ in the content, which one empties and the
  // other keeps.
  const Case cases[] = {
      {"create new, missing", false, CREATE_NEW, true, ERROR_SUCCESS, ""},
      {"create new, present", true, CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
      {"create always, missing", false, CREATE_ALWAYS, true, ERROR_SUCCESS, ""},
      {"create always, present", true, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
      {"open existing, missing", false, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"open existing, present", true, OPEN_EXISTING, true, ERROR_SUCCESS, "old"},
      {"open always, missing", false, OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
      {"open always, present", true, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
      {"truncate existing, missing", false, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"truncate existing, present", true, TRUNCATE_EXISTING, true, ERROR_SUCCESS, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A file of its own for each case, so that what one case leaves behind cannot decide the next.
    std::u16string path = InTemp("case" + std::to_string(n++) + ".txt");
    if (c.exists) WriteHostFile(path, "old");
    HANDLE h = Open(path, GENERIC_READ | GENERIC_WRITE, c.disposition);
    // Saved at once, before the checks and CloseHandle can change it.
    DWORD error = GetLastError();
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    if (h != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(h));
    }
    if (c.content_after) {
      EXPECT_EQ(ReadHostFile(path), c.content_after) << c.name;
    } else {
      EXPECT_EQ(GetFileAttributes(path.c_str()), INVALID_FILE_ATTRIBUTES) << c.name;
    }
  }
}

TEST(FileTest, OpenFailuresMapToThePlatformsCodes) {
  std::u16string folder = InTemp("folder");
  ASSERT_TRUE(CreateDirectory(folder.c_str(), nullptr));
  std::u16string read_only = InTemp("readonly.txt");
  WriteHostFile(read_only, "keep");
  ASSERT_TRUE(SetFileAttributes(read_only.c_str(), FILE_ATTRIBUTE_READONLY));

  struct Case {
    std::u16string path;
    DWORD access;
    DWORD disposition;
    DWORD error;
  };
  // Truncating with read access alone is an invalid request, which is reported ahead of the
  // read-only attribute. An empty path counts as a missing path, not a missing file, and 0 is no
  // disposition.
  const Case cases[] = {
      {InTemp("missing.txt"), GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {InTemp("no-folder\\x.txt"), GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {InTemp("no-folder\\x.txt"), GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {folder, GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {read_only, GENERIC_WRITE, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {read_only, GENERIC_WRITE, CREATE_ALWAYS, ERROR_ACCESS_DENIED},
      {read_only, GENERIC_READ, TRUNCATE_EXISTING, ERROR_INVALID_PARAMETER},
      {u"", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {InTemp("x.txt"), GENERIC_READ, 0, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // Neighbouring cases expect the same code, so one left over from the case before could
    // otherwise pass for this one's.
    SetLastError(0);
    EXPECT_EQ(Open(c.path, c.access, c.disposition), INVALID_HANDLE_VALUE) << platform::Utf16ToUtf8(c.path);
    EXPECT_EQ(GetLastError(), c.error) << platform::Utf16ToUtf8(c.path);
  }
  // The refused CREATE_ALWAYS and TRUNCATE_EXISTING cases would have emptied the file had they
  // touched it before failing.
  EXPECT_EQ(ReadHostFile(read_only), "keep");
  HANDLE h = Open(read_only, GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);  // reading a read-only file is fine
  CloseHandle(h);
}

TEST(FileTest, ReadWriteSeekAndTruncate) {
  std::u16string path = InTemp("data.bin");
  HANDLE h = Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &done, nullptr));
  EXPECT_EQ(done, 10u);
  // Starts at a nonzero value, so the 0 below proves that the call wrote it.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(h, &high), 10u);
  EXPECT_EQ(high, 0u);

  EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
  char buffer[16] = {};
  ASSERT_TRUE(ReadFile(h, buffer, 3, &done, nullptr));
  EXPECT_EQ(std::string(buffer, done), "234");
  // Two back from the end of ten bytes is position 8.
  EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_END), 8u);
  // Sixteen bytes are asked for and two are left, which is a success with a short count. The
  // buffer still holds the '4' of the earlier read after "89", so the string must be cut by that
  // count.
  ASSERT_TRUE(ReadFile(h, buffer, sizeof(buffer), &done, nullptr));
  EXPECT_EQ(std::string(buffer, done), "89");
  ASSERT_TRUE(ReadFile(h, buffer, sizeof(buffer), &done, nullptr));  // at the end: success, nothing read
  EXPECT_EQ(done, 0u);

  // The pointer stands at 10, so this would land at -10.
  EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);

  // The high half moves past 4 GiB without writing anything there.
  LONG far_high = 1;
  // The target is 1 * 4294967296 + 5; the low half is returned and the high half comes back
  // through the pointer argument.
  EXPECT_EQ(SetFilePointer(h, 5, &far_high, FILE_BEGIN), 5u);
  EXPECT_EQ(far_high, 1);
  // The failed seek above left ERROR_NEGATIVE_SEEK, so a successful one has to clear the code.
  // Callers need that to tell a low half equal to INVALID_SET_FILE_POINTER from a failure.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

  // SetEndOfFile cuts at the pointer, which must first come back from beyond 4 GiB, or the file
  // would be extended instead.
  EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
  ASSERT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, nullptr), 4u);
  EXPECT_TRUE(FlushFileBuffers(h));
  FILETIME written{};
  EXPECT_TRUE(GetFileTime(h, nullptr, nullptr, &written));
  EXPECT_NE(written.dwHighDateTime, 0u);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(ReadHostFile(path), "0123");

  // The variable still holds the closed handle's value, which must now be refused by closing and
  // reading alike.
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(ReadFile(h, buffer, 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(FileTest, AHandleIsLimitedToItsAccess) {
  std::u16string path = InTemp("access.txt");
  WriteHostFile(path, "abc");
  char buffer[4];
  DWORD done;
  HANDLE reader = Open(path, GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(WriteFile(reader, "x", 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Changing the length counts as writing, so a reading handle may not do it.
  EXPECT_FALSE(SetEndOfFile(reader));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(reader);

  // The reader had to be closed first, because it shared the file for reading only.
  HANDLE writer = Open(path, GENERIC_WRITE, OPEN_EXISTING);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  // Write access does not include reading, although the file has bytes to give.
  EXPECT_FALSE(ReadFile(writer, buffer, 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(writer);
}

TEST(FileTest, ReadOnlyAttributeAtCreation) {
  std::u16string path = InTemp("created-readonly.txt");
  HANDLE h = Open(path, GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_READONLY);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD done;
  EXPECT_TRUE(WriteFile(h, "x", 1, &done, nullptr));  // the creator may still write
  CloseHandle(h);
  // The attribute given at creation is kept on the file beside the archive bit, although it did
  // not bind the handle that created it.
  EXPECT_EQ(GetFileAttributes(path.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
}

}  // namespace
