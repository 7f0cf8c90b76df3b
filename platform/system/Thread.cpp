/*
 * Runs platform threads as detached host threads, each with a kernel object that holds its id,
 * suspend count, priority and exit code. CreateThread hands the arguments to ThreadMain, which
 * publishes the id, waits while the thread is suspended and then calls the start routine. When the
 * thread ends, by returning or through ExitThread, the destructor of its ThreadState abandons the
 * mutexes it still owns and signals the object. KernelLock guards the object's fields, and one
 * shared condition serves both the id and the resume.
 */
#include "platform/system/Thread.h"

#include "platform/base/HResult.h"
#include "platform/system/PerThread.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <vector>

namespace platform {
namespace {

// What the platform keeps per host thread: its kernel object, the mutexes it
// owns, and its exit code. The destructor runs when the host thread ends,
// after its thread_local objects (PerThread.h); the main thread's never runs,
// so that the process's last code (static destructors, the unload of
// libraries) can still own a mutex.
struct ThreadState {
  std::shared_ptr<ThreadObject> self;
  // Weak, so that this list does not by itself keep a mutex alive.
  std::vector<std::weak_ptr<Ownable>> owned;
  DWORD exit_code = 0;

  // A thread not started by CreateThread gets its object at the first request; ThreadMain sets
  // self beforehand for the others.
  ThreadObject& Self() {
    if (!self) {
      self = std::make_shared<ThreadObject>();
      self->thread_id = static_cast<DWORD>(::gettid());
    }
    return *self;
  }

  ~ThreadState() {
    {
      // The inner block ends the lock before MarkExited takes it again, as a std::mutex locked
      // twice by one thread would deadlock. Mutexes are abandoned before the object is signalled,
      // so whoever waits for the thread's end finds them already given up.
      std::lock_guard<std::mutex> guard(KernelLock());
      for (auto& weak : owned) {
        if (std::shared_ptr<Ownable> mutex = weak.lock()) mutex->AbandonLocked();
      }
      owned.clear();
    }
    if (self) self->MarkExited(exit_code);
  }
};

ThreadState& CurrentState() {
  static PerThread<ThreadState>* states = new PerThread<ThreadState>;  // lives as long as the process
  return states->Get();
}

// Signalled when a created thread published its id, and when a suspended one is resumed.
std::condition_variable& StartCondition() {
  // Allocated and not freed, so detached threads can still wait on it while static destructors
  // run.
  static std::condition_variable* cv = new std::condition_variable;
  return *cv;
}

// Passed from CreateThread to ThreadMain, which frees it; CreateThread frees it only when no
// thread was started.
struct StartArgs {
  std::shared_ptr<ThreadObject> object;
  LPTHREAD_START_ROUTINE start;
  LPVOID parameter;
};

void* ThreadMain(void* raw) {
  std::unique_ptr<StartArgs> args(static_cast<StartArgs*>(raw));
  ThreadState& state = CurrentState();
  // Must come before the start routine: otherwise Self() would make a second object, and the one
  // behind the creator's handle would not be signalled at the end.
  state.self = args->object;
  {
    std::unique_lock<std::mutex> guard(KernelLock());
    args->object->thread_id = static_cast<DWORD>(::gettid());
    StartCondition().notify_all();
    // The condition is shared by all starting threads, so each checks its own count after a
    // wake-up. The wait gives up KernelLock, which ResumeThread needs to lower the count.
    StartCondition().wait(guard, [&] { return args->object->suspend_count == 0; });
  }
  LPTHREAD_START_ROUTINE start = args->start;
  LPVOID parameter = args->parameter;
  // The arguments are not needed while the routine runs; state.self keeps the object alive.
  args.reset();
  state.exit_code = start(parameter);
  return nullptr;  // ThreadState's destructor signals the object
}

}  // namespace

// A wait does not use up the signal: exited stays true, so several waiters can all pass.
Waitable::Take ThreadObject::TryTakeLocked() { return exited ? Take::kYes : Take::kNo; }

void ThreadObject::MarkExited(DWORD code) {
  std::lock_guard<std::mutex> guard(KernelLock());
  // The first exit code stands; a second call changes nothing.
  if (exited) return;
  exited = true;
  exit_code = code;
  Queue().WakeAllLocked();
}

std::shared_ptr<KernelObject> CurrentThreadObject() {
  ThreadState& state = CurrentState();
  // Called only to make sure that self exists before it is copied.
  state.Self();
  return state.self;
}

// Must run on the thread that takes the mutex, since it writes to the calling thread's own list.
void NoteOwnedLocked(const std::shared_ptr<Ownable>& mutex) { CurrentState().owned.push_back(mutex); }

void NoteReleasedLocked(const Ownable* mutex) {
  auto& owned = CurrentState().owned;
  owned.erase(std::remove_if(owned.begin(), owned.end(),
                             [&](const std::weak_ptr<Ownable>& weak) {
                               std::shared_ptr<Ownable> held = weak.lock();
                               // Entries whose mutex is already gone are swept out along with the
                               // released one.
                               return !held || held.get() == mutex;
                             }),
              owned.end());
}

}  // namespace platform

using platform::KernelLock;
using platform::ThreadObject;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creation_flags, LPDWORD thread_id) {
  if (start == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_shared<ThreadObject>();
  // A count of 1 holds the new thread in ThreadMain until ResumeThread brings it to 0.
  object->suspend_count = (creation_flags & CREATE_SUSPENDED) ? 1 : 0;
  auto* args = new platform::StartArgs{object, start, parameter};

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // Nothing joins the host thread; waiting goes through the kernel object, so the host may free
  // the thread's resources as soon as it ends.
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t host_thread;
  int err = pthread_create(&host_thread, &attr, platform::ThreadMain, args);
  pthread_attr_destroy(&attr);
  if (err != 0) {
    delete args;
    SetLastError(err == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : Win32ErrorFromErrno(err));
    return nullptr;
  }
  {
    std::unique_lock<std::mutex> guard(KernelLock());
    // The id can be read only inside the new thread. ThreadMain publishes it before checking the
    // suspend count, so this wait also ends for a thread created suspended.
    platform::StartCondition().wait(guard, [&] { return object->thread_id != 0; });
    if (thread_id) *thread_id = object->thread_id;
  }
  return platform::AllocHandle(std::move(object));
}

DWORD ResumeThread(HANDLE thread) {
  auto object = platform::LookupHandleAs<ThreadObject>(thread);
  if (!object) return 0xFFFFFFFF;
  std::lock_guard<std::mutex> guard(KernelLock());
  DWORD previous = object->suspend_count;
  // The answer is the count before the call: 1 for a suspended thread that now starts, 0 for one
  // already running, which is left as it is.
  if (previous > 0 && --object->suspend_count == 0) platform::StartCondition().notify_all();
  return previous;
}

HANDLE GetCurrentThread() { return platform::kCurrentThreadPseudoHandle; }

int GetThreadPriority(HANDLE thread) {
  auto object = platform::LookupHandleAs<ThreadObject>(thread);
  if (!object) return THREAD_PRIORITY_ERROR_RETURN;
  std::lock_guard<std::mutex> guard(KernelLock());
  return object->priority;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  // Smaller numbers are more urgent, so the time-critical level is the lower bound. The value is
  // only recorded here; no host scheduling call is made.
  if (priority < THREAD_PRIORITY_TIME_CRITICAL || priority > THREAD_PRIORITY_IDLE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto object = platform::LookupHandleAs<ThreadObject>(thread);
  if (!object) return FALSE;
  std::lock_guard<std::mutex> guard(KernelLock());
  object->priority = priority;
  return TRUE;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code) {
  if (exit_code == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto object = platform::LookupHandleAs<ThreadObject>(thread);
  if (!object) return FALSE;
  // A code given to ExitThread shows up here only after the thread's ThreadState is destroyed,
  // because until then it is kept there.
  std::lock_guard<std::mutex> guard(KernelLock());
  *exit_code = object->exit_code;
  return TRUE;
}

void ExitThread(DWORD exit_code) {
  // Stored first, because pthread_exit does not return; on a created thread the ThreadState
  // destructor then passes the code to MarkExited.
  platform::CurrentState().exit_code = exit_code;
  pthread_exit(nullptr);
}

void Sleep(DWORD milliseconds) {
  if (milliseconds == INFINITE) {
    // pause returns after a handled signal, so only the loop makes the sleep endless.
    for (;;) ::pause();
  }
  // 2500 ms becomes 2 s and 500000000 ns. nanosleep writes the time left back into rest, so an
  // interrupted sleep goes on with the remainder instead of starting over.
  struct timespec rest = {static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (::nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}
