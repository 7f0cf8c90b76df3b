#include "platform/base/HResult.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

TEST(HResult, Win32CodesBecomeFacility7AndOthersStay) {
  struct Case {
    long code;
    HRESULT expected;
  } cases[] = {
      {0, S_OK},
      {ERROR_FILE_NOT_FOUND, (HRESULT)0x80070002},
      {ERROR_ALREADY_EXISTS, (HRESULT)0x800700B7},
      {0x12345, (HRESULT)0x80072345},  // only the low 16 bits survive
      {(long)E_FAIL, E_FAIL},          // already an HRESULT
      {-1, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(HRESULT_FROM_WIN32(c.code), c.expected) << c.code;
}

TEST(HResult, SqliteCodesLiveInFacility2D) {
  EXPECT_EQ(HRESULT_FROM_SQLITE(1), (HRESULT)0x802D0001);
  EXPECT_EQ(HRESULT_FROM_SQLITE(26), (HRESULT)0x802D001A);
  EXPECT_TRUE(FAILED(HRESULT_FROM_SQLITE(5)));
}

TEST(HResult, SuccessAndFailure) {
  EXPECT_TRUE(SUCCEEDED(S_OK));
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
  EXPECT_TRUE(SUCCEEDED(DB_S_ENDOFROWSET));
  EXPECT_TRUE(FAILED(E_FAIL));
  EXPECT_TRUE(FAILED(E_OUTOFMEMORY));
}

TEST(LastError, IsPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  DWORD seen_in_other = 1234;
  std::thread([&] { seen_in_other = GetLastError(); SetLastError(ERROR_DISK_FULL); }).join();
  EXPECT_EQ(seen_in_other, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(LastError, ErrnoMapsToWin32Codes) {
  EXPECT_EQ(Win32ErrorFromErrno(ENOENT), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Win32ErrorFromErrno(EACCES), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Win32ErrorFromErrno(EEXIST), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(Win32ErrorFromErrno(ENOSPC), ERROR_DISK_FULL);
}
