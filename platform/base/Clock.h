// The wall clock: the current time in UTC and in the host's local time zone.
// It lies in base because the OLE date and VARIANT conversions read it.
//
// Tests can freeze the clock at a chosen moment (SetTestClock) so that "now"
// is the same for every caller until they clear it; ScopedTestClock does both.
// Local time follows the host's time zone ($TZ); a test that needs a fixed
// zone sets $TZ before it runs.
//
// Thread rules: every function is thread-safe; the test clock is process-wide.
#pragma once

#include "platform/base/SystemTime.h"
#include "platform/base/Types.h"

void GetSystemTimeAsFileTime(FILETIME* lpSystemTimeAsFileTime);
void GetSystemTime(SYSTEMTIME* lpSystemTime);
void GetLocalTime(SYSTEMTIME* lpSystemTime);

namespace platform {

// Freezes the clock at a local time (converted with the host's time zone).
// FALSE, and the clock unchanged, for an impossible time.
bool SetTestClock(const SYSTEMTIME& localTime);
// Freezes the clock at a local OLE date.
bool SetTestClock(DATE localTime);
// Freezes the clock at a UTC moment.
void SetTestClockUtc(const FILETIME& utc);
// Back to the host's clock.
void ClearTestClock();
bool IsTestClockSet();
// The frozen moment as a UTC tick count (0: the host's clock), read and put
// back as it was.
ULONGLONG GetTestClockTicks();
void SetTestClockTicks(ULONGLONG ticks);

// Sets the test clock for its lifetime and puts back the one it replaced.
class ScopedTestClock {
 public:
  explicit ScopedTestClock(const SYSTEMTIME& localTime) : previous_(GetTestClockTicks()) { SetTestClock(localTime); }
  explicit ScopedTestClock(DATE localTime) : previous_(GetTestClockTicks()) { SetTestClock(localTime); }
  ~ScopedTestClock() { SetTestClockTicks(previous_); }
  ScopedTestClock(const ScopedTestClock&) = delete;
  ScopedTestClock& operator=(const ScopedTestClock&) = delete;

 private:
  ULONGLONG previous_;
};

}  // namespace platform
