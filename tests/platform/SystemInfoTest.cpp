/*
 * Tests the calls that report on the system, namely device id, OS version, memory status, OEM text
 * and error messages, and the local memory blocks some of them hand out. Several follow a size
 * protocol: the caller states its buffer size in a field or argument, and the call fails if that
 * is missing or too small. GetLastError is read right after the failing call, since a later call
 * may replace its value.
 */
#include "platform/system/SystemInfo.h"

#include "platform/base/HResult.h"
#include "platform/system/DeviceInfo.h"
#include "platform/system/ErrorText.h"
#include "platform/system/LocalMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(SystemInfoTest, DeviceIdNeedsTwoCallsAndIsStable) {
  // First call with the bare record, as the sync library does.
  DEVICE_ID probe{};
  probe.dwSize = sizeof(probe);
  // 99 is a marker: the failing call has to overwrite it with 0.
  DWORD returned = 99;
  EXPECT_FALSE(KernelIoControl(IOCTL_HAL_GET_DEVICEID, nullptr, 0, &probe, sizeof(probe), &returned));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(returned, 0u);
  // The failed call has put the needed size into the record. It must exceed the 20-byte header,
  // because the id bytes come after it.
  ASSERT_GT(probe.dwSize, 20u);

  std::vector<BYTE> record(probe.dwSize, 0);
  // The size goes in twice, in the record's own field and as the argument.
  reinterpret_cast<DEVICE_ID*>(record.data())->dwSize = probe.dwSize;
  ASSERT_TRUE(KernelIoControl(IOCTL_HAL_GET_DEVICEID, nullptr, 0, record.data(), probe.dwSize, &returned));
  EXPECT_EQ(returned, probe.dwSize);
  // The header is copied out so that its fields can be read from a plain byte buffer; the checks
  // below keep both id parts within the record.
  DEVICE_ID header;
  std::memcpy(&header, record.data(), sizeof(header));
  ASSERT_LE(header.dwPresetIDOffset + header.dwPresetIDBytes, record.size());
  ASSERT_LE(header.dwPlatformIDOffset + header.dwPlatformIDBytes, record.size());
  EXPECT_EQ(header.dwPresetIDBytes + header.dwPlatformIDBytes, 16u);

  std::vector<BYTE> again(probe.dwSize, 0);
  // The pointer for the returned size may be null.
  ASSERT_TRUE(KernelIoControl(IOCTL_HAL_GET_DEVICEID, nullptr, 0, again.data(), probe.dwSize, nullptr));
  EXPECT_EQ(again, record);
  EXPECT_NE(std::vector<BYTE>(record.begin() + 20, record.end()), std::vector<BYTE>(16, 0));

  EXPECT_FALSE(KernelIoControl(0x12345678, nullptr, 0, record.data(), probe.dwSize, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(SystemInfoTest, VersionMemoryAndOemText) {
  OSVERSIONINFO version{};
  EXPECT_FALSE(GetVersionEx(&version));  // the size field must be set
  version.dwOSVersionInfoSize = sizeof(version);
  ASSERT_TRUE(GetVersionEx(&version));
  EXPECT_EQ(version.dwMajorVersion, 5u);
  EXPECT_EQ(version.dwMinorVersion, 2u);
  EXPECT_EQ(version.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_CE));

  MEMORYSTATUS memory{};
  GlobalMemoryStatus(&memory);
  EXPECT_EQ(memory.dwLength, sizeof(memory));
  EXPECT_GT(memory.dwTotalPhys, 0u);
  EXPECT_LE(memory.dwAvailPhys, memory.dwTotalPhys);
  EXPECT_LE(memory.dwMemoryLoad, 100u);

  TCHAR oem[128];
  ASSERT_TRUE(SystemParametersInfo(SPI_GETOEMINFO, sizeof(oem), oem, 0));
  EXPECT_GT(std::u16string(oem).size(), 0u);
  // Two bytes hold one UTF-16 unit, which leaves no room for a text and its terminator.
  EXPECT_FALSE(SystemParametersInfo(SPI_GETOEMINFO, 2, oem, 0));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(SystemInfoTest, FormatMessageHasTextsForTheCodesShown) {
  struct Case {
    DWORD code;
    const char16_t* text;  // null: the system has none
  };
  // 0x80070002 is error 2, ERROR_FILE_NOT_FOUND, wrapped as an HRESULT, so the first two rows
  // expect the same text.
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified.\r\n"},
      {0x80070002, u"The system cannot find the file specified.\r\n"},
      {0x8007007E, u"The specified module could not be found.\r\n"},
      {0x80004005, u"Unspecified error.\r\n"},
      {ERROR_ALREADY_EXISTS, u"Cannot create a file when that file already exists.\r\n"},
      {0x80140100, nullptr},
      {0x12345, nullptr},
  };
  for (const Case& c : cases) {
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call stores a pointer here, hence the cast of its
    // address, and the caller frees the block with LocalFree. It starts as null so that a failure
    // can be seen to allocate nothing.
    LPTSTR text = nullptr;
    DWORD length = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, c.code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                 reinterpret_cast<LPTSTR>(&text), 0, nullptr);
    if (c.text == nullptr) {
      EXPECT_EQ(length, 0u) << std::hex << c.code;
      EXPECT_EQ(text, nullptr);
      EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
      continue;
    }
    ASSERT_NE(text, nullptr) << std::hex << c.code;
    EXPECT_EQ(std::u16string(text), c.text);
    // The length includes the closing line break but not the terminator.
    EXPECT_EQ(length, std::u16string(c.text).size());
    EXPECT_EQ(LocalFree(text), nullptr);
  }

  // Eight units are too few for the message, and the call fails with 0 instead of reporting a
  // shortened text.
  TCHAR small[8];
  EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, small, 8, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  TCHAR room[128];
  EXPECT_GT(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, room, 128, nullptr), 0u);
  EXPECT_EQ(std::u16string(room), u"Access is denied.\r\n");
}

TEST(SystemInfoTest, LocalAllocZeroFills) {
  auto* block = static_cast<BYTE*>(LocalAlloc(LPTR, 64));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::vector<BYTE>(block, block + 64), std::vector<BYTE>(64, 0));
  // LocalFree answers null on success, and freeing null counts as success too.
  EXPECT_EQ(LocalFree(block), nullptr);
  EXPECT_EQ(LocalFree(nullptr), nullptr);
}

}  // namespace
