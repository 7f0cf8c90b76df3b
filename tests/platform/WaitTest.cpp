// Threads, in-process events and mutexes, and the wait functions over them.
#include "platform/system/CriticalSection.h"
#include "platform/system/Event.h"
#include "platform/system/Interlocked.h"
#include "platform/system/Mutex.h"
#include "platform/system/Process.h"
#include "platform/system/Thread.h"
#include "platform/system/TickCount.h"
#include "platform/system/Wait.h"
#include "tests/support/ThreadInWait.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using vorbel::test::ThreadInWait;
using vorbel::test::WaitForSignal;
using vorbel::test::WaitUntil;

// Upper bound for waits that should end much sooner; it turns a hang into a failed check.
const DWORD kDeadlineMs = static_cast<DWORD>(vorbel::test::kWaitDeadline.count());

// The caller owns the returned handle and closes it. Thread functions are lambdas without
// captures, since only those convert to a plain function pointer, so their data travels through
// parameter.
HANDLE Start(LPTHREAD_START_ROUTINE start, void* parameter, DWORD flags = 0, DWORD* id = nullptr) {
  HANDLE thread = CreateThread(nullptr, 0, start, parameter, flags, id);
  EXPECT_NE(thread, nullptr);
  return thread;
}

TEST(WaitTest, AutoResetEventReleasesOneWaitManualResetAll) {
  // The second argument chooses manual reset and the third the initial state: this event resets
  // itself and starts set.
  HANDLE automatic = CreateEvent(nullptr, FALSE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);  // the first wait reset it
  HANDLE manual = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(WaitForSingleObject(manual, 10), WAIT_TIMEOUT);
  SetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);  // stays set
  ResetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  CloseHandle(automatic);
  CloseHandle(manual);
}

TEST(WaitTest, SetEventWakesWaitingThreads) {
  // Lives on the test's stack while the threads use it, so the test has to see them end before it
  // returns.
  struct Shared {
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> woken{0};
    std::atomic<int> started{0};
    ThreadInWait held[3];
  } shared;
  auto waiter = [](LPVOID p) -> DWORD {
    auto* s = static_cast<Shared*>(p);
    // started++ hands out 0, 1 and 2, giving each thread a slot of its own. The mark comes just
    // before the wait so that the test can tell when this thread is blocked.
    s->held[s->started++].Mark();
    DWORD result = WaitForSingleObject(s->event, INFINITE);
    if (result == WAIT_OBJECT_0) ++s->woken;
    return result;
  };
  HANDLE threads[3] = {Start(waiter, &shared), Start(waiter, &shared), Start(waiter, &shared)};
  // Without this the event could be set before a thread reaches its wait, and the test would show
  // only that a set event lets threads pass.
  EXPECT_TRUE(WaitUntil("the three waiters in their waits", [&] {
    return shared.held[0].Waits() && shared.held[1].Waits() && shared.held[2].Waits();
  }));
  // A thread handle is signalled when its thread ends, so the timeout shows that none has got
  // through yet.
  EXPECT_EQ(WaitForMultipleObjects(3, threads, FALSE, 0), WAIT_TIMEOUT);
  SetEvent(shared.event);
  // Waits for the ends of the threads, after which woken has its final value.
  EXPECT_EQ(WaitForMultipleObjects(3, threads, TRUE, kDeadlineMs), WAIT_OBJECT_0) << "the three waiters to wake";
  EXPECT_EQ(shared.woken.load(), 3);
  for (HANDLE t : threads) CloseHandle(t);
  CloseHandle(shared.event);
}

TEST(WaitTest, WaitAnyAnswersTheLowestSignalledAndWaitAllTakesAllOrNone) {
  // All three reset themselves when a wait takes them; 1 and 2 start set, 0 does not.
  HANDLE events[3] = {CreateEvent(nullptr, FALSE, FALSE, nullptr), CreateEvent(nullptr, FALSE, TRUE, nullptr),
                      CreateEvent(nullptr, FALSE, TRUE, nullptr)};
  // The lower of the two set events is answered and consumed, leaving event 2.
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
  // Only event 2 is set now: wait-all fails and must not consume it.
  EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
  for (HANDLE e : events) SetEvent(e);
  EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT);  // all three were taken
  for (HANDLE e : events) CloseHandle(e);
}

TEST(WaitTest, BadWaitsFail) {
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  // The value stays in the variable but no longer names an open object.
  CloseHandle(event);
  SetLastError(0);
  EXPECT_EQ(WaitForSingleObject(event, 1), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForSingleObject(nullptr, 1), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  HANDLE other = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  // Both entries are valid, so it is the repetition that makes wait-all fail.
  HANDLE same_twice[2] = {other, other};
  EXPECT_EQ(WaitForMultipleObjects(2, same_twice, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The array is good here; the count of zero is what gets refused.
  EXPECT_EQ(WaitForMultipleObjects(0, same_twice, FALSE, 0), WAIT_FAILED);
  CloseHandle(other);
}

TEST(WaitTest, ThreadRunsSuspendedOnlyAfterResumeAndReportsItsExitCode) {
  std::atomic<bool> ran{false};
  DWORD id = 0;
  HANDLE thread = Start(
      [](LPVOID p) -> DWORD {
        static_cast<std::atomic<bool>*>(p)->store(true);
        return 0x80004005;
      },
      &ran, CREATE_SUSPENDED, &id);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  // A suspended thread counts as not ended, so the wait runs out its 20 ms and the flag must still
  // be false.
  EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
  EXPECT_FALSE(ran.load());
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  // Answers the suspend count before the call: 1 means that this call let the thread run.
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_TRUE(WaitForSignal("the resumed thread's end", thread));
  EXPECT_TRUE(ran.load());
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  // The code has its top bit set and must come back unchanged as an unsigned value.
  EXPECT_EQ(code, 0x80004005u);
  // An ended thread has no suspend count left to lower.
  EXPECT_EQ(ResumeThread(thread), 0u);
  CloseHandle(thread);
}

TEST(WaitTest, ExitThreadEndsTheThreadWithItsCode) {
  HANDLE thread = Start(
      [](LPVOID) -> DWORD {
        // The function returns nothing itself, so 42 can only come from this call.
        ExitThread(42);
      },
      nullptr);
  EXPECT_TRUE(WaitForSignal("the thread's end", thread));
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 42u);
  CloseHandle(thread);
}

TEST(WaitTest, ThreadCanHandOutAWaitableHandleOfItselfAndCloseIt) {
  // The loader pattern: a worker records a real handle of itself, others wait
  // on it; after the worker closed it, waiting fails with ERROR_INVALID_HANDLE.
  struct Shared {
    // Written by the worker and read by the test; the recorded event orders the two.
    HANDLE self = nullptr;
    HANDLE recorded = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE finish = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  } shared;
  HANDLE thread = Start(
      [](LPVOID p) -> DWORD {
        auto* s = static_cast<Shared*>(p);
        // GetCurrentThread gives a pseudo handle that means the calling thread wherever it is
        // used. Duplicating it yields a real handle that another thread can wait on.
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &s->self, 0, FALSE, 0);
        // Set only after self is written, so the test never reads a null handle.
        SetEvent(s->recorded);
        // Keeps the worker alive and its handle open until the test has tried a wait on it.
        EXPECT_TRUE(WaitForSignal("the test to let the worker finish", s->finish));
        CloseHandle(s->self);
        return 0;
      },
      &shared);
  ASSERT_TRUE(WaitForSignal("the worker's handle of itself", shared.recorded));
  // A timeout, not a failure: the handle is valid and the thread behind it still runs.
  EXPECT_EQ(WaitForSingleObject(shared.self, 1), WAIT_TIMEOUT);
  SetEvent(shared.finish);
  // Once the worker has ended, its handle of itself is surely closed and the next wait cannot race
  // with that.
  EXPECT_TRUE(WaitForSignal("the worker's end", thread));
  SetLastError(0);
  EXPECT_EQ(WaitForSingleObject(shared.self, 1), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(thread);
  CloseHandle(shared.recorded);
  CloseHandle(shared.finish);
}

TEST(WaitTest, WaitInProgressSurvivesTheHandleBeingClosedElsewhere) {
  struct Shared {
    // Holds the worker back so that it is still running when its handle is closed.
    HANDLE gate = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE worker = nullptr;
    ThreadInWait held;
  } shared;
  shared.worker = Start(
      [](LPVOID p) -> DWORD {
        WaitForSingleObject(static_cast<Shared*>(p)->gate, INFINITE);
        return 7;
      },
      &shared);
  // Started after shared.worker is assigned, because the watcher reads that handle at once.
  HANDLE watcher = Start(
      [](LPVOID p) -> DWORD {
        auto* s = static_cast<Shared*>(p);
        s->held.Mark();
        return WaitForSingleObject(s->worker, INFINITE);
      },
      &shared);
  // The close must come after the watcher has begun to wait; earlier, it would find an invalid
  // handle and the test would show something else.
  EXPECT_TRUE(WaitUntil("the watcher in its wait", [&] { return shared.held.Waits(); }));
  CloseHandle(shared.worker);
  // Lets the worker end. The watcher has to notice although the handle it waited on is gone.
  SetEvent(shared.gate);
  EXPECT_TRUE(WaitForSignal("the watcher's end", watcher));
  // WAIT_OBJECT_0 is 0, so the 1 shows if the exit code is never written.
  DWORD code = 1;
  GetExitCodeThread(watcher, &code);
  EXPECT_EQ(code, WAIT_OBJECT_0);
  CloseHandle(watcher);
  CloseHandle(shared.gate);
}

TEST(WaitTest, PrioritiesAreRecordedPerThread) {
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
  EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE));
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_IDLE);
  // Put back because later tests run on this same thread.
  EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL));
  EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 99));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(WaitTest, MutexIsRecursiveForItsOwnerAndAbandonedWhenTheOwnerEnds) {
  // Created already owned by this thread, so the wait below makes the ownership count two.
  HANDLE mutex = CreateMutex(nullptr, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // recursion
  // Recursion applies only to the owner: another thread times out after 10 ms.
  HANDLE other = Start([](LPVOID p) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(p), 10); }, mutex);
  EXPECT_TRUE(WaitForSignal("the other thread's end", other));
  DWORD code = 0;
  GetExitCodeThread(other, &code);
  EXPECT_EQ(code, WAIT_TIMEOUT);
  CloseHandle(other);
  // Two releases match the creation and the wait. The third finds no owner and fails.
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

  // A thread takes it and ends without releasing.
  HANDLE taker = Start([](LPVOID p) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(p), 0); }, mutex);
  EXPECT_TRUE(WaitForSignal("the taker's end", taker));
  CloseHandle(taker);
  // WAIT_ABANDONED also grants the mutex, so it has to be released. The wait after that is an
  // ordinary success: abandonment is reported once.
  EXPECT_EQ(WaitForSingleObject(mutex, 1000), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(mutex);
}

// Owns `mutex` from its destructor, which runs among the thread's last code.
struct OwnsAtThreadEnd {
  // While null, the destructor does nothing, so the object can exist before there is something to
  // test.
  HANDLE mutex = nullptr;
  // Points at a variable of the test, which outlives the thread because of the join.
  DWORD* answer = nullptr;
  ~OwnsAtThreadEnd() {
    if (mutex != nullptr) *answer = WaitForSingleObject(mutex, 1000);
  }
};

TEST(WaitTest, ThreadLocalDestructorsStillOwnMutexesAndTheThreadEndsAfterThem) {
  HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
  // Starts as a failure, so a destructor that never ran or never waited is noticed.
  DWORD answer = WAIT_FAILED;
  // A host thread (not one of ours): its thread_local is made before the
  // platform's own state of the thread, so it is destroyed after it.
  std::thread worker([&] {
    // Thread-local objects are destroyed in reverse order of construction, so this must stay ahead
    // of the first wait in the thread.
    thread_local OwnsAtThreadEnd last;
    last.answer = &answer;
    EXPECT_EQ(WaitForSingleObject(mutex, 1000), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    // Set last, after the mutex was taken and released: this arms the destructor, which then has
    // to acquire it anew.
    last.mutex = mutex;
  });
  // Returns only after the thread's local destructors have run, so answer can be read without
  // further locking.
  worker.join();
  EXPECT_EQ(answer, WAIT_OBJECT_0);
  // It ended owning the mutex: abandoned, as for any owner that ends.
  EXPECT_EQ(WaitForSingleObject(mutex, 1000), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(mutex);
}

// A wake-up source as the window manager's message queue would be.
class FakeQueue : public platform::WakeSource {
 public:
  bool IsReady() override { return ready_.load(); }
  void Attach(platform::Parker* parker) override { parker_.store(parker); }
  void Detach(platform::Parker*) override { parker_.store(nullptr); }
  void Post() {
    // The flag goes up before the parker is looked up. A woken wait then finds the source ready,
    // and one that attaches too late to be unparked can still see the flag.
    ready_.store(true);
    if (platform::Parker* parker = parker_.load()) parker->Unpark();
  }
  bool attached() const { return parker_.load() != nullptr; }

 private:
  std::atomic<bool> ready_{false};
  std::atomic<platform::Parker*> parker_{nullptr};
};

TEST(WaitTest, ExtraWakeSourceEndsTheWaitWithIndexN) {
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  FakeQueue queue;
  // Neither the event nor the queue is ready, so the wait times out, and it must have taken its
  // parker back.
  EXPECT_EQ(platform::WaitForHandles({&event, 1}, false, 10, &queue), WAIT_TIMEOUT);
  EXPECT_FALSE(queue.attached());
  std::thread poster([&] {
    // Posts at the deadline all the same, so that a wait that never took the
    // source in ends too.
    EXPECT_TRUE(WaitUntil("the wait to take the wake source in", [&] { return queue.attached(); }));
    // Runs after the wait has attached, so the wait is ended by the wake-up and not by a flag that
    // was already set.
    queue.Post();
  });
  // The source counts as the entry after the last handle: with one handle it is index 1.
  EXPECT_EQ(platform::WaitForHandles({&event, 1}, false, INFINITE, &queue), WAIT_OBJECT_0 + 1);
  poster.join();
  // Objects come first when both are ready.
  SetEvent(event);
  // The queue is still ready from the earlier Post, so both are ready and the event's index 0
  // wins.
  EXPECT_EQ(platform::WaitForHandles({&event, 1}, false, kDeadlineMs, &queue), WAIT_OBJECT_0);
  // No handles at all: only the source.
  EXPECT_EQ(platform::WaitForHandles({}, false, kDeadlineMs, &queue), WAIT_OBJECT_0);
  CloseHandle(event);
}

TEST(WaitTest, CriticalSectionIsRecursiveAndExcludesOtherThreads) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  // The owner may enter again, and this second entry needs a leave of its own.
  EXPECT_TRUE(TryEnterCriticalSection(&section));
  std::atomic<int> other{-1};
  // Tried from another thread, because the owner would simply succeed. The join makes the answer
  // final before it is read.
  std::thread([&] { other = TryEnterCriticalSection(&section); }).join();
  EXPECT_EQ(other.load(), FALSE);
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  std::thread([&] {
    other = TryEnterCriticalSection(&section);
    // Leaves from the thread that entered, so the section is free when it is deleted.
    if (other) LeaveCriticalSection(&section);
  }).join();
  EXPECT_EQ(other.load(), TRUE);
  DeleteCriticalSection(&section);
}

TEST(WaitTest, InterlockedCallsAnswerAsThePlatform) {
  // Increment and decrement answer the new value, the exchange calls the old one. The value goes
  // 5, 6, 5, 9, 12; comparing with 0 changes nothing and answers 12, and comparing with 12 stores
  // 1.
  volatile LONG value = 5;
  EXPECT_EQ(InterlockedIncrement(&value), 6);
  EXPECT_EQ(InterlockedDecrement(&value), 5);
  EXPECT_EQ(InterlockedExchange(&value, 9), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&value, 3), 9);
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 0), 12);  // no match: unchanged
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 12), 12);
  EXPECT_EQ(value, 1);

  volatile LONG counter = 0;
  HANDLE threads[4];
  for (HANDLE& t : threads) {
    t = Start(
        [](LPVOID p) -> DWORD {
          // Four threads add 10000 each. With plain increments two threads could read the same
          // number and lose a step, so the sum would fall short of 40000.
          for (int i = 0; i < 10000; ++i) InterlockedIncrement(static_cast<volatile LONG*>(p));
          return 0;
        },
        const_cast<LONG*>(&counter));
  }
  EXPECT_EQ(WaitForMultipleObjects(4, threads, TRUE, kDeadlineMs), WAIT_OBJECT_0) << "the four counters to end";
  for (HANDLE t : threads) CloseHandle(t);
  EXPECT_EQ(counter, 40000);
}

TEST(WaitTest, TickCountAdvancesAcrossASleep) {
  DWORD before = GetTickCount();
  Sleep(20);
  // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 is 32.
  EXPECT_GE(GetTickCount() - before, 20u);
}

}  // namespace
