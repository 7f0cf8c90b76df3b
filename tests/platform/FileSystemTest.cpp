/*
 * Checks copying, moving and deleting files, making and removing folders, and reading attributes,
 * each by its result and by the error code it leaves. The tests set up and read back file contents
 * from the host side, so a refused call is also shown to have left the data alone. Steps within a
 * test build on each other: what one call creates, refuses or removes is the starting point of the
 * next. An error code is read directly after the call that failed, before another call can replace
 * it.
 */
#include "platform/system/FileSystem.h"

#include "platform/base/HResult.h"
#include "tests/platform/FileTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

TEST(FileSystemTest, CopyFileReplacesOnlyWhenAllowed) {
  std::u16string from = InTemp("from.txt"), to = InTemp("to.txt");
  WriteHostFile(from, "new");
  WriteHostFile(to, "old");
  // TRUE as the last argument forbids replacing, so the existing target must keep "old"; FALSE
  // below lets the same copy through.
  EXPECT_FALSE(CopyFile(from.c_str(), to.c_str(), TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(ReadHostFile(to), "old");
  EXPECT_TRUE(CopyFile(from.c_str(), to.c_str(), FALSE));
  EXPECT_EQ(ReadHostFile(to), "new");
  std::u16string fresh = InTemp("fresh.txt");
  // Forbidding replacement does not matter when the target is not there yet.
  EXPECT_TRUE(CopyFile(from.c_str(), fresh.c_str(), TRUE));
  EXPECT_EQ(ReadHostFile(fresh), "new");
}

TEST(FileSystemTest, CopyFileErrors) {
  std::u16string from = InTemp("from.txt");
  WriteHostFile(from, "data");
  std::u16string read_only = InTemp("ro.txt");
  WriteHostFile(read_only, "ro");
  // Set after the content is written, so that the host write meets an ordinary file.
  ASSERT_TRUE(SetFileAttributes(read_only.c_str(), FILE_ATTRIBUTE_READONLY));
  struct Case {
    std::u16string from, to;
    DWORD error;
  };
  const Case cases[] = {
      {InTemp("missing.txt"), InTemp("x.txt"), ERROR_FILE_NOT_FOUND},
      {InTemp("nofolder\\a.txt"), InTemp("x.txt"), ERROR_PATH_NOT_FOUND},
      {from, InTemp("nofolder\\x.txt"), ERROR_PATH_NOT_FOUND},
      {from, read_only, ERROR_ACCESS_DENIED},
      {from, from, ERROR_SHARING_VIOLATION},
  };
  // Replacing is allowed in every case, so an existing target is not in itself the reason for a
  // refusal: the read-only target fails on its attribute, and the last case because source and
  // target are the same file.
  for (const Case& c : cases) {
    EXPECT_FALSE(CopyFile(c.from.c_str(), c.to.c_str(), FALSE)) << platform::Utf16ToUtf8(c.to);
    EXPECT_EQ(GetLastError(), c.error) << platform::Utf16ToUtf8(c.to);
  }
  // A copy onto itself that opened the target for truncation first would have emptied the source.
  EXPECT_EQ(ReadHostFile(from), "data");
  EXPECT_EQ(ReadHostFile(read_only), "ro");
}

TEST(FileSystemTest, MoveFileNeverReplaces) {
  std::u16string a = InTemp("a.vb"), b = InTemp("a.vbd");
  WriteHostFile(a, "A");
  ASSERT_TRUE(MoveFile(a.c_str(), b.c_str()));
  EXPECT_EQ(ReadHostFile(b), "A");
  EXPECT_EQ(GetFileAttributes(a.c_str()), INVALID_FILE_ATTRIBUTES);
  // Makes the old name again so that both exist; the target must then still hold "A" and not
  // "other".
  WriteHostFile(a, "other");
  EXPECT_FALSE(MoveFile(a.c_str(), b.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(ReadHostFile(b), "A");
  EXPECT_FALSE(MoveFile(InTemp("missing").c_str(), InTemp("x").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // The refused move left the source in place, so this error can only concern the target's folder.
  EXPECT_FALSE(MoveFile(a.c_str(), InTemp("nofolder\\x").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(FileSystemTest, DeleteFileRespectsReadOnlyAndFolders) {
  std::u16string file = InTemp("f.delme"), folder = InTemp("dir");
  WriteHostFile(file, "x");
  ASSERT_TRUE(CreateDirectory(folder.c_str(), nullptr));
  ASSERT_TRUE(SetFileAttributes(file.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(DeleteFile(file.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Setting the normal attribute clears the read-only one, after which the same delete succeeds.
  ASSERT_TRUE(SetFileAttributes(file.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFile(file.c_str()));
  EXPECT_FALSE(DeleteFile(file.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // The folder exists, so the answer is a denial rather than "not found", and it is not removed by
  // this call.
  EXPECT_FALSE(DeleteFile(folder.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFile(InTemp("nofolder\\x").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(FileSystemTest, FoldersAndAttributes) {
  std::u16string folder = InTemp("dir"), inner = InTemp("dir\\inner.txt");
  EXPECT_TRUE(CreateDirectory(folder.c_str(), nullptr));
  EXPECT_FALSE(CreateDirectory(folder.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // The parent "a" does not exist, and only the last folder of a path is created.
  EXPECT_FALSE(CreateDirectory(InTemp("a\\b").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // Compared for equality, so no other attribute bit may be set beside this one.
  EXPECT_EQ(GetFileAttributes(folder.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));

  WriteHostFile(inner, "x");
  EXPECT_EQ(GetFileAttributes(inner.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  // The folder must still hold the inner file here; once that is deleted, the same call succeeds.
  EXPECT_FALSE(RemoveDirectory(folder.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  EXPECT_FALSE(RemoveDirectory(inner.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  ASSERT_TRUE(DeleteFile(inner.c_str()));
  EXPECT_TRUE(RemoveDirectory(folder.c_str()));
  EXPECT_FALSE(RemoveDirectory(folder.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  EXPECT_EQ(GetFileAttributes(InTemp("missing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A missing last name and a missing folder on the way to it give different codes.
  EXPECT_EQ(GetFileAttributes(InTemp("no\\missing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

}  // namespace
