#include "platform/system/ThreadId.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>

namespace {

// Both ids are asked for on every window lookup; each is a system call, so
// they are kept. A forked child has new ids: it forgets them in its only thread.
std::atomic<DWORD> g_processId{0};
thread_local DWORD t_threadId = 0;

void ForgetIds() {
  g_processId.store(0, std::memory_order_relaxed);
  t_threadId = 0;
}

void ForgetIdsOnFork() {
  [[maybe_unused]] static const int registered = ::pthread_atfork(nullptr, nullptr, ForgetIds);
}

}  // namespace

DWORD GetCurrentThreadId() {
  if (t_threadId == 0) {
    ForgetIdsOnFork();
    t_threadId = static_cast<DWORD>(::gettid());
  }
  return t_threadId;
}

DWORD GetCurrentProcessId() {
  DWORD pid = g_processId.load(std::memory_order_relaxed);
  if (pid == 0) {
    ForgetIdsOnFork();
    pid = static_cast<DWORD>(::getpid());
    g_processId.store(pid, std::memory_order_relaxed);
  }
  return pid;
}
