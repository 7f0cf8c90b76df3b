// The child program of the data-file lock tests. The first argument says
// what to do; the answer is the exit code.
//
//   hold <path> <name>             take the lock (1 try); set event "<name>.ready";
//                                  wait for event "<name>.go"; release; exit 0
//   hold-forever <path> <name>     take the lock; set "<name>.ready"; sleep until killed
//   try <path> <tries> <log>       log to <log> (a platform path); exit code 1 when
//                                  TryAcquireLock took the lock, else 0
//   try-exit-first <path> <tries> <log>     the same after ExitRequested
//   try-exit-later <path> <tries> <log> <name>
//                                  the same; a thread calls ExitRequested once
//                                  event "<name>.stop" is set
// Exit codes 2 and above report a failed step.
#include "platform/base/Utf.h"
#include "platform/system/Event.h"
#include "platform/system/Thread.h"
#include "platform/system/Wait.h"
#include "storage/DataProvider.h"
#include "storage/Log.h"
#include "storage/MainLog.h"

#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::u16string Wide(const char* text) { return platform::Utf8ToUtf16(text); }

bool SetNamedEvent(const std::u16string& name) {
  HANDLE event = CreateEvent(nullptr, TRUE, FALSE, name.c_str());
  if (event == nullptr) return false;
  SetEvent(event);
  Sleep(200);  // keep the name alive until the waiter has seen it
  CloseHandle(event);
  return true;
}

bool WaitNamedEvent(const std::u16string& name) {
  HANDLE event = CreateEvent(nullptr, TRUE, FALSE, name.c_str());
  if (event == nullptr) return false;
  DWORD wait = WaitForSingleObject(event, 60000);
  CloseHandle(event);
  return wait == WAIT_OBJECT_0;
}

int Hold(const std::u16string& path, const std::u16string& name, bool forever) {
  HANDLE lock = nullptr;
  if (!CDataProvider::TryAcquireLock(1, path.c_str(), &lock)) return 2;
  if (!SetNamedEvent(name + u".ready")) return 3;
  if (forever) Sleep(INFINITE);
  if (!WaitNamedEvent(name + u".go")) return 4;
  CDataProvider::ReleaseLock(lock);
  return 0;
}

int Try(int argc, char** argv, const std::string& mode) {
  if (argc < 5) return 64;
  std::u16string path = Wide(argv[2]);
  int tries = std::atoi(argv[3]);
  CLog log(Wide(argv[4]).c_str(), TRUE);
  SetMainLog(&log);
  std::thread stopper;
  if (mode == "try-exit-first") CDataProvider::ExitRequested();
  if (mode == "try-exit-later") {
    if (argc < 6) return 64;
    std::u16string stop = Wide(argv[5]) + u".stop";
    stopper = std::thread([stop] {
      WaitNamedEvent(stop);
      CDataProvider::ExitRequested();
    });
  }
  HANDLE lock = nullptr;
  BOOL taken = CDataProvider::TryAcquireLock(tries, path.c_str(), &lock);
  if (taken) CDataProvider::ReleaseLock(lock);
  if (stopper.joinable()) stopper.join();
  SetMainLog(nullptr);
  return taken ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  std::string mode = argv[1];
  if (mode == "hold" || mode == "hold-forever") {
    if (argc < 4) return 64;
    return Hold(Wide(argv[2]), Wide(argv[3]), mode == "hold-forever");
  }
  if (mode.rfind("try", 0) == 0) return Try(argc, argv, mode);
  return 64;
}
