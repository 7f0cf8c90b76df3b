// Critical sections: the platform's in-process lock, recursive for the thread
// that holds it. InitializeCriticalSection before first use,
// DeleteCriticalSection after last use; Enter/Leave pair up per thread.
//
// Thread-safe between Initialize and Delete, like the platform's.
#pragma once

#include "platform/base/Types.h"

#include <mutex>

struct CRITICAL_SECTION {
  std::recursive_mutex* lock;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
// TRUE when the lock was free or already held by the calling thread (then held once more).
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
