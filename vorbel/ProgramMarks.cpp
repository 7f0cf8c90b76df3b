/*
 * Builds both kinds of mark on named mutexes, used in different ways. The role counts by
 * ownership: Take waits for the mutex and keeps its handle in g_role until Release. A process mark
 * counts by existence alone: Mark creates it unowned, and IsMarkHeld checks whether creating that
 * name finds it already there.
 */
#include "vorbel/ProgramMarks.h"

#include "platform/system/Handle.h"
#include "platform/system/Home.h"
#include "platform/system/Mutex.h"
#include "platform/system/ThreadId.h"
#include "platform/system/Wait.h"
#include "vorbel/CommandLineQueue.h"

#include <filesystem>
#include <mutex>
#include <set>

namespace {

HANDLE g_role = nullptr;  // while owned

struct MARK {
  LONGLONG began = 0;
  CString name;
};

const MARK& Mark() {
  static const MARK mark = [] {
    MARK made;
    made.began = CCommandLineQueue::Now();
    made.name.Format(u"VBQ_PROCESS_%u_%I64d", static_cast<unsigned>(GetCurrentProcessId()), made.began);
    return made;
  }();
  // Held under every home the process has worked in (tests change it),
  // until the process ends.
  static std::mutex lock;
  static std::set<std::filesystem::path> held;
  std::lock_guard<std::mutex> guard(lock);
  const std::filesystem::path run = platform::RunDir();
  // The insert succeeds once per home, so each gets one handle; it stays open because closing it
  // would end the mark.
  if (!run.empty() && held.insert(run).second) CreateMutex(nullptr, FALSE, mark.name);
  return mark;
}

}  // namespace

BOOL CProgramRole::Take(DWORD timeoutMs) {
  if (g_role != nullptr) return TRUE;
  // A handle of its own each time: the role is the one of the user's home now.
  HANDLE role = CreateMutex(nullptr, FALSE, kName);
  if (role == nullptr) return FALSE;
  const DWORD waited = WaitForSingleObject(role, timeoutMs);
  // WAIT_ABANDONED also grants ownership: the previous owner ended without releasing.
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    CloseHandle(role);
    return FALSE;
  }
  g_role = role;
  return TRUE;
}

BOOL CProgramRole::IsOwned() { return g_role != nullptr ? TRUE : FALSE; }

void CProgramRole::Release() {
  if (g_role == nullptr) return;
  ReleaseMutex(g_role);
  CloseHandle(g_role);
  g_role = nullptr;
}

LPCTSTR ProcessMark() { return Mark().name.GetString(); }

LONGLONG ProcessBegan() { return Mark().began; }

BOOL IsMarkHeld(LPCTSTR lpszMark) {
  if (lpszMark == nullptr || *lpszMark == 0) return FALSE;
  if (CString(lpszMark) == Mark().name) return TRUE;
  // Cleared so that an older ERROR_ALREADY_EXISTS is not taken for this probe's result.
  SetLastError(0);
  HANDLE probe = CreateMutex(nullptr, FALSE, lpszMark);
  const DWORD error = GetLastError();
  // The probe may itself have created the name; left open, it would make an ended process look
  // alive.
  if (probe != nullptr) CloseHandle(probe);
  return error == ERROR_ALREADY_EXISTS ? TRUE : FALSE;
}
