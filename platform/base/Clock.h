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

// Sets the test clock for its lifetime and clears it afterwards.
class ScopedTestClock {
 public:
  explicit ScopedTestClock(const SYSTEMTIME& localTime) { SetTestClock(localTime); }
  explicit ScopedTestClock(DATE localTime) { SetTestClock(localTime); }
  ~ScopedTestClock() { ClearTestClock(); }
  ScopedTestClock(const ScopedTestClock&) = delete;
  ScopedTestClock& operator=(const ScopedTestClock&) = delete;
};

}  // namespace platform
