/*
 * Counts a host time in 100-nanosecond steps from 1601 and splits the 64-bit count into two
 * halves.
 */
#include "platform/system/FileTime.h"

namespace platform {

FILETIME FileTimeFromTimespec(const struct timespec& ts) {
  // Seconds between 1601-01-01 and 1970-01-01.
  constexpr ULONGLONG kEpochDelta = 11644473600ULL;
  // Second 0 with 250 ns gives 116444736000000002; the last 50 ns are dropped.
  ULONGLONG ticks = (static_cast<ULONGLONG>(ts.tv_sec) + kEpochDelta) * 10000000ULL +
                    static_cast<ULONGLONG>(ts.tv_nsec) / 100;
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace platform
