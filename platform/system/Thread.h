// Threads: CreateThread (optionally created suspended and started later by
// ResumeThread), the waitable thread object, exit codes, priorities, Sleep.
//
// A thread handle is signalled when its thread ends: its start routine
// returned, it called ExitThread, or (for threads we did not start, such as
// the main thread) the host thread finished. Every thread can get a waitable
// handle of itself: DuplicateHandle of GetCurrentThread().
//
// Priorities are recorded per thread and answered by GetThreadPriority; the
// host scheduler is not changed (an ordinary user could lower a thread's
// priority but never raise it back, and the platform's callers restore it).
// The stack size of CreateThread is ignored: the host default is larger.
//
// All calls are thread-safe.
#pragma once

#include "platform/base/Types.h"
#include "platform/system/Handle.h"
#include "platform/system/SecurityAttributes.h"
#include "platform/system/ThreadId.h"
#include "platform/system/Wait.h"

#include <memory>

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);
using PTHREAD_START_ROUTINE = LPTHREAD_START_ROUTINE;

constexpr DWORD CREATE_SUSPENDED = 0x00000004;

// The platform's eight priority levels, most urgent first.
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 0;
constexpr int THREAD_PRIORITY_HIGHEST = 1;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 2;
constexpr int THREAD_PRIORITY_NORMAL = 3;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = 4;
constexpr int THREAD_PRIORITY_LOWEST = 5;
constexpr int THREAD_PRIORITY_ABOVE_IDLE = 6;
constexpr int THREAD_PRIORITY_IDLE = 7;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack_size, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creation_flags, LPDWORD thread_id);
// Lowers the suspend count; the thread starts when it reaches zero. Answers the
// previous count, or 0xFFFFFFFF on failure.
DWORD ResumeThread(HANDLE thread);
HANDLE GetCurrentThread();
int GetThreadPriority(HANDLE thread);
BOOL SetThreadPriority(HANDLE thread, int priority);
// STILL_ACTIVE while the thread runs.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code);
// Ends the calling thread (started by CreateThread) with the given exit code.
[[noreturn]] void ExitThread(DWORD exit_code);
void Sleep(DWORD milliseconds);

namespace platform {

// A thread as a kernel object.
class ThreadObject : public Waitable {
 public:
  Take TryTakeLocked() override;

  // Ends the object's thread life: signalled, exit code set, waiters woken.
  void MarkExited(DWORD exit_code);

  // All fields under KernelLock().
  DWORD thread_id = 0;
  bool exited = false;
  DWORD exit_code = STILL_ACTIVE;
  int priority = THREAD_PRIORITY_NORMAL;
  DWORD suspend_count = 0;
};

// A mutex that a thread can own; abandoned when its owner thread ends.
class Ownable {
 public:
  virtual ~Ownable() = default;
  // Under KernelLock(): the owner thread ended without releasing.
  virtual void AbandonLocked() = 0;
};

// Under KernelLock(): the calling thread now owns (no longer owns) a mutex.
void NoteOwnedLocked(const std::shared_ptr<Ownable>& mutex);
void NoteReleasedLocked(const Ownable* mutex);

}  // namespace platform
