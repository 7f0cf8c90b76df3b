/*
 * Supplies the current time from the system clock or from a frozen test time. The Get functions
 * all reach NowTicks, which prefers g_testTicks when it is nonzero; the setters and the
 * environment variable write that same atomic. Times are held as UTC in 100 ns ticks, and local
 * time is converted only at the edges.
 */
#include "platform/system/Clock.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace platform {
namespace {

// 0 means "no test clock"; tick 0 (1601-01-01 00:00 UTC) is never a useful test time.
std::atomic<ULONGLONG> g_testTicks{0};

constexpr ULONGLONG kUnixEpochTicks = 116444736000000000ULL;

// $VORBEL_TEST_CLOCK (seconds since 1970 in UTC) freezes a whole program's
// clock, so that a test can start a real process at a chosen moment.
void ReadClockFromEnvironment() {
  // Read once, at the first NowTicks call. Text with trailing characters, zero and negative
  // numbers leave the clock as it was. For example, 86400 gives 116444736000000000 + 864000000000
  // = 116445600000000000 ticks, one day after the 1970 epoch.
  const char* value = std::getenv("VORBEL_TEST_CLOCK");
  if (value == nullptr || *value == 0) return;
  char* end = nullptr;
  const long long seconds = std::strtoll(value, &end, 10);
  if (end == nullptr || *end != 0 || seconds <= 0) return;
  g_testTicks.store(kUnixEpochTicks + static_cast<ULONGLONG>(seconds) * 10000000ULL, std::memory_order_release);
}

ULONGLONG NowTicks() {
  static std::once_flag environment;
  std::call_once(environment, ReadClockFromEnvironment);
  const ULONGLONG test = g_testTicks.load(std::memory_order_acquire);
  if (test != 0) return test;
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  // Seconds scale up by 10,000,000 and nanoseconds down by 100; the remainder below one tick is
  // dropped.
  return kUnixEpochTicks + (ULONGLONG)ts.tv_sec * 10000000ULL + (ULONGLONG)ts.tv_nsec / 100;
}

}  // namespace

bool SetTestClock(const SYSTEMTIME& localTime) {
  FILETIME local, utc;
  if (!SystemTimeToFileTime(&localTime, &local) || !LocalFileTimeToFileTime(&local, &utc)) return false;
  SetTestClockUtc(utc);
  return true;
}

bool SetTestClock(DATE localTime) {
  SYSTEMTIME st;
  return VariantTimeToSystemTime(localTime, &st) && SetTestClock(st);
}

void SetTestClockUtc(const FILETIME& utc) {
  ULONGLONG ticks = FileTimeToTicks(utc);
  // Zero would read as "no test clock", so it is moved up by one tick.
  g_testTicks.store(ticks == 0 ? 1 : ticks, std::memory_order_release);
}

void ClearTestClock() { g_testTicks.store(0, std::memory_order_release); }

bool IsTestClockSet() { return g_testTicks.load(std::memory_order_acquire) != 0; }

}  // namespace platform

void GetSystemTimeAsFileTime(FILETIME* ft) {
  if (ft != nullptr) *ft = platform::TicksToFileTime(platform::NowTicks());
}

void GetSystemTime(SYSTEMTIME* st) {
  if (st == nullptr) return;
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  FileTimeToSystemTime(&ft, st);
}

void GetLocalTime(SYSTEMTIME* st) {
  if (st == nullptr) return;
  FILETIME ft, local;
  GetSystemTimeAsFileTime(&ft);
  // If the zone conversion fails, the caller gets UTC rather than an unset structure.
  if (!FileTimeToLocalFileTime(&ft, &local)) local = ft;
  FileTimeToSystemTime(&local, st);
}
