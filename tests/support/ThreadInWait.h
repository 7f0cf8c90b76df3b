// Whether a thread is held in a wait on kernel objects, for a test that must
// act only then (set the event, ask for the end), while the thread waits
// through the calls the program makes: WaitForSingleObject and
// WaitForMultipleObjects, which take nothing that could tell.
//
//   ThreadInWait held;
//   std::thread waiter([&] { held.Mark(); result = WaitForSingleObject(event, INFINITE); });
//   EXPECT_TRUE(WaitUntil("the waiter in its wait", [&] { return held.Waits(); }));
//
// A wait puts the thread into the lists of all its objects, looks at them,
// and only when none is signalled parks on the thread's own wake-up flag
// (platform::CurrentParker). So a thread found asleep in that flag's futex
// (/proc/self/task/<id>/syscall) is in its wait, and whatever signals one of
// its objects from then on has to wake it. A wait on an object of another
// process parks for short spells between its looks; each spell counts.
//
// Mark on the waiting thread, before its wait and with nothing else parked
// on its flag meanwhile; Waits on any thread. Needs no gtest (child programs
// use it too).
#pragma once

#include "platform/system/Wait.h"

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vorbel::test {

class ThreadInWait {
 public:
  void Mark() {
    m_parker.store(reinterpret_cast<std::uintptr_t>(&platform::CurrentParker()));
    m_task.store(static_cast<pid_t>(syscall(SYS_gettid)));
  }

  bool Waits() const {
    const pid_t task = m_task.load();
    if (task == 0) return false;
    const std::string path = "/proc/self/task/" + std::to_string(task) + "/syscall";
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return false;
    // "<number> <first argument> ...", "-1 ..." between calls, or "running".
    long number = -1;
    unsigned long long address = 0;
    const bool read = std::fscanf(file, "%ld %llx", &number, &address) == 2;
    std::fclose(file);
    const std::uintptr_t parker = m_parker.load();
    return read && number == SYS_futex && address >= parker && address < parker + sizeof(platform::Parker);
  }

 private:
  std::atomic<pid_t> m_task{0};
  std::atomic<std::uintptr_t> m_parker{0};
};

}  // namespace vorbel::test
