/*
 * Supplies the current time as FILETIME or SYSTEMTIME, from the host's clock or from a frozen test
 * moment. One atomic tick count is the switch: the setters store into it, NowTicks reads it first,
 * and the public time functions at the end go through NowTicks.
 */
#include "platform/base/Clock.h"

#include "platform/base/ProcessHook.h"

#include <atomic>
#include <ctime>

namespace platform {
namespace {

// 0 means "no test clock"; tick 0 (1601-01-01 00:00 UTC) is never a useful test time.
std::atomic<ULONGLONG> g_testTicks{0};

// 100 ns ticks from 1601 to 1970: 11,644,473,600 seconds times 10,000,000.
constexpr ULONGLONG kUnixEpochTicks = 116444736000000000ULL;

ULONGLONG NowTicks() {
  const ULONGLONG test = g_testTicks.load(std::memory_order_acquire);
  if (test != 0) return test;
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return kUnixEpochTicks + (ULONGLONG)ts.tv_sec * 10000000ULL + (ULONGLONG)ts.tv_nsec / 100;
}

}  // namespace

// Both conversions run before the store, so a failed one leaves the clock as it was.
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

// A true 0 is stored as 1, 100 ns later, because 0 would unfreeze the clock.
void SetTestClockUtc(const FILETIME& utc) {
  ULONGLONG ticks = FileTimeToTicks(utc);
  g_testTicks.store(ticks == 0 ? 1 : ticks, std::memory_order_release);
}

void ClearTestClock() { g_testTicks.store(0, std::memory_order_release); }

bool IsTestClockSet() { return GetTestClockTicks() != 0; }

ULONGLONG GetTestClockTicks() { return g_testTicks.load(std::memory_order_acquire); }

void SetTestClockTicks(ULONGLONG ticks) { g_testTicks.store(ticks, std::memory_order_release); }

namespace {
const ProcessHookListing kTestClockListing{
    "the test clock", [] { return NumberReading(static_cast<long long>(GetTestClockTicks())); }};
}  // namespace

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
  // If the zone conversion fails, UTC is reported, so *st still gets filled.
  if (!FileTimeToLocalFileTime(&ft, &local)) local = ft;
  FileTimeToSystemTime(&local, st);
}
