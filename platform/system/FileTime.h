// File times from the host: FILETIME itself (platform/base/SystemTime.h) is
// 100-nanosecond intervals since 1601-01-01 UTC in two 32-bit halves.
#pragma once

#include "platform/base/SystemTime.h"

#include <ctime>

using PFILETIME = FILETIME*;

namespace platform {

// A host time (seconds and nanoseconds since 1970) as a FILETIME.
FILETIME FileTimeFromTimespec(const struct timespec& ts);

}  // namespace platform
