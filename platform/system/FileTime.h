// FILETIME: a point in time as 100-nanosecond intervals since 1601-01-01 UTC,
// split into two 32-bit halves, as file times and find data carry it.
// Other parts of the platform that work with FILETIME include this header.
#pragma once

#include "platform/base/Types.h"

#include <ctime>

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;
using PFILETIME = FILETIME*;

namespace platform {

// A host time (seconds and nanoseconds since 1970) as a FILETIME.
FILETIME FileTimeFromTimespec(const struct timespec& ts);

}  // namespace platform
