/*
 * Folds the monotonic clock into milliseconds, in 64 bits before the narrowing cast.
 */
#include "platform/system/TickCount.h"

#include <time.h>

DWORD GetTickCount() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<DWORD>(static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}
