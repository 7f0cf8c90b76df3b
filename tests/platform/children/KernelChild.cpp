// The child program of the cross-process kernel tests. The first argument
// says what to do; answers come back as the exit code (full 32 bits) or as
// named events the parent waits on.
//
//   exit <hex>             ExitProcess(code)
//   return <hex>           report the code as a normal return from main does
//   plain <n>              return n from main without reporting
//   crash                  die of a memory fault
//   sleep                  sleep until killed
//   create-mutex <name>    exit code: the last error after CreateMutex(name)
//   hold-mutex <name>      keep a handle to the mutex; set event "<name>.ready"; wait for event "<name>.go"
//   own-mutex <name>       own the mutex; set "<name>.ready"; sleep until killed
//   set-event <name>       open the event, set it, close it (the parent holds it open)
//   wait-event <name> <ms> exit code: the wait's answer; sets "<name>.waiting"
//                          once the wait is in progress
//   command-line <file>    write GetCommandLine (UTF-8) to the file
//   mutex-at-exit <file>   own and release a named mutex in main, return 0; a
//                          static object's destructor, run as the process
//                          exits, takes it again and writes the wait's answer
//                          and the release's to the file
#include "platform/base/Utf.h"
#include "platform/system/Event.h"
#include "platform/system/KernelText.h"
#include "platform/system/Mutex.h"
#include "platform/system/Process.h"
#include "platform/system/Thread.h"
#include "platform/system/Wait.h"
#include "tests/support/ThreadInWait.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::u16string Wide(const char* text) { return platform::Utf8ToUtf16(text); }

void SetNamedEvent(const std::u16string& name) {
  HANDLE event = CreateEvent(nullptr, TRUE, FALSE, name.c_str());
  SetEvent(event);
  CloseHandle(event);
}

// Takes the named mutex in its destructor, as a library's unload writing a
// log line does.
class TakesMutexAtExit {
 public:
  void Arm(const char* file, HANDLE mutex) {
    file_ = file;
    mutex_ = mutex;
  }
  ~TakesMutexAtExit() {
    if (mutex_ == nullptr) return;
    const DWORD wait = WaitForSingleObject(mutex_, 1000);
    const BOOL released = ReleaseMutex(mutex_);
    CloseHandle(mutex_);
    if (FILE* out = std::fopen(file_.c_str(), "wb")) {
      std::fprintf(out, "%u %d", static_cast<unsigned>(wait), released);
      std::fclose(out);
    }
  }

 private:
  std::string file_;
  HANDLE mutex_ = nullptr;
};

TakesMutexAtExit g_takesMutexAtExit;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 64;
  std::string mode = argv[1];
  const char* arg = argc > 2 ? argv[2] : "";
  if (mode == "exit") ExitProcess(static_cast<UINT>(std::strtoul(arg, nullptr, 16)));
  if (mode == "return") {
    DWORD code = static_cast<DWORD>(std::strtoul(arg, nullptr, 16));
    platform::ReportExitCode(code);
    return static_cast<int>(code & 0xFF);
  }
  if (mode == "plain") return std::atoi(arg);
  if (mode == "crash") {
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
    return 70;
  }
  if (mode == "sleep") {
    Sleep(INFINITE);
  }
  if (mode == "create-mutex") {
    SetLastError(0);
    HANDLE mutex = CreateMutex(nullptr, FALSE, Wide(arg).c_str());
    DWORD error = GetLastError();
    if (mutex == nullptr) return 99;
    CloseHandle(mutex);
    ExitProcess(error);
  }
  if (mode == "hold-mutex" || mode == "own-mutex") {
    std::u16string name = Wide(arg);
    HANDLE mutex = CreateMutex(nullptr, FALSE, name.c_str());
    if (mutex == nullptr) return 99;
    if (mode == "own-mutex" && WaitForSingleObject(mutex, 5000) != WAIT_OBJECT_0) return 98;
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, (name + u".ready").c_str());
    SetEvent(ready);
    if (mode == "own-mutex") Sleep(INFINITE);
    HANDLE go = CreateEvent(nullptr, TRUE, FALSE, (name + u".go").c_str());
    DWORD result = WaitForSingleObject(go, 30000);
    CloseHandle(mutex);
    CloseHandle(ready);
    CloseHandle(go);
    ExitProcess(result);
  }
  if (mode == "set-event") {
    SetNamedEvent(Wide(arg));
    ExitProcess(0);
  }
  if (mode == "wait-event") {
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, Wide(arg).c_str());
    DWORD timeout = argc > 3 ? static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10)) : INFINITE;
    // Tells the parent, through the event "<name>.waiting", once this thread
    // is held in the wait below.
    vorbel::test::ThreadInWait held;
    held.Mark();
    std::atomic<bool> over{false};
    std::thread teller([&held, &over, waiting = Wide(arg) + u".waiting"] {
      while (!over.load() && !held.Waits()) Sleep(1);
      if (!over.load()) SetNamedEvent(waiting);
    });
    DWORD result = WaitForSingleObject(event, timeout);
    over.store(true);
    teller.join();
    ExitProcess(result);
  }
  if (mode == "command-line") {
    FILE* out = std::fopen(arg, "wb");
    if (!out) return 97;
    std::string line = platform::Utf16ToUtf8(GetCommandLine());
    std::fwrite(line.data(), 1, line.size(), out);
    std::fclose(out);
    ExitProcess(0);
  }
  if (mode == "mutex-at-exit") {
    HANDLE mutex = CreateMutex(nullptr, FALSE, u"KernelChild.mutex-at-exit");
    if (mutex == nullptr || WaitForSingleObject(mutex, 1000) != WAIT_OBJECT_0 || !ReleaseMutex(mutex)) return 99;
    g_takesMutexAtExit.Arm(arg, mutex);
    return 0;
  }
  return 65;
}
