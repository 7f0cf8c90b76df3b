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

// Results reach the code in other types than HRESULT: a process's exit code
// as a DWORD, a sent message's answer as a 64-bit LRESULT holding the 32 bits
// zero-extended. The sign of the 32-bit value decides, whatever carries it;
// and a success code other than S_OK is a success.
TEST(HResult, TheSignOfThe32BitValueDecidesWhateverTypeCarriesIt) {
  const DWORD exitCode = 0x80004005u;
  EXPECT_TRUE(FAILED(exitCode));
  EXPECT_FALSE(SUCCEEDED(exitCode));
  const LRESULT answer = static_cast<LRESULT>(0x8007000EULL);
  EXPECT_TRUE(FAILED(answer));
  const DWORD stillActive = 0x103;
  EXPECT_TRUE(SUCCEEDED(stillActive));
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
  EXPECT_TRUE(SUCCEEDED(DB_S_ENDOFROWSET));
}

TEST(HResult, FacilityAndCodeComeBackOutOfTheValuesMadeOfThem) {
  const HRESULT full = HRESULT_FROM_WIN32(ERROR_DISK_FULL);
  EXPECT_EQ(HRESULT_FACILITY(full), FACILITY_WIN32);
  EXPECT_EQ(HRESULT_CODE(full), static_cast<HRESULT>(ERROR_DISK_FULL));
  EXPECT_EQ(MAKE_HRESULT(1, FACILITY_WIN32, ERROR_DISK_FULL), full);
  EXPECT_EQ(MAKE_HRESULT(1, FACILITY_SQLITE, 5), HRESULT_FROM_SQLITE(5));
  EXPECT_EQ(HRESULT_FACILITY(DB_S_ENDOFROWSET), 4);
  EXPECT_EQ(HRESULT_CODE(DB_S_ENDOFROWSET), 0x0EC6);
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
