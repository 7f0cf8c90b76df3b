/*
 * Implements each critical section as a heap-allocated recursive mutex that Initialize creates,
 * Delete frees, and the other calls use through the section's pointer without a null check.
 */
#include "platform/system/CriticalSection.h"

void InitializeCriticalSection(LPCRITICAL_SECTION section) { section->lock = new std::recursive_mutex; }

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
  delete section->lock;
  section->lock = nullptr;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) { section->lock->lock(); }

void LeaveCriticalSection(LPCRITICAL_SECTION section) { section->lock->unlock(); }

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) { return section->lock->try_lock() ? TRUE : FALSE; }
