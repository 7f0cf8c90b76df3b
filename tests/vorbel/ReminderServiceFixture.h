// The reminder service's stand-in (a real process: the services host runs
// it) beside the notify window of this process, which has a data file with
// two tasks whose reminders the person dismisses or snoozes in the service,
// and what the tests read of the service's journal. Whatever a case does, it
// leaves nothing to the next: its services host is gone when it ends, and
// what it hooks into this process is put back on every way out.
#pragma once

#include "app/ReminderSvcController.h"
#include "platform/gui/RemoteWindows.h"
#include "platform/services/ReminderServiceProtocol.h"
#include "platform/services/ServicesManager.h"
#include "tests/devsync/InstallFolder.h"
#include "tests/support/Wait.h"
#include "tests/vorbel/client/NotifyTestSupport.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace reminder_test {

using notify_test::Bytes;

constexpr DATE kAlert = 46000.5;
constexpr DATE kSnoozed = 47000.25;
// Short, so that a time-out comes soon; a send that needs longer under load
// is sent again, which is what the service must handle anyway.
constexpr DWORD kSendTimeoutMs = 500;

inline std::vector<std::string> Journal() {
  std::vector<std::string> lines;
  std::ifstream in(vorbel::test::HomeDir() / "VBQRemindSvc.journal");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The index of the first line at or after `from` that starts with `prefix`, or -1.
inline int Find(const std::vector<std::string>& lines, const std::string& prefix, int from = 0) {
  for (int i = std::max(from, 0); i < (int)lines.size(); ++i)
    if (lines[i].rfind(prefix, 0) == 0) return i;
  return -1;
}

inline int Count(const std::vector<std::string>& lines, const std::string& prefix) {
  return (int)std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

inline bool Journaled(const std::string& prefix) { return Find(Journal(), prefix) >= 0; }

// The process of the services host that runs, 0 when none does.
inline DWORD HostProcess() {
  DWORD pid = 0;
  GetWindowThreadProcessId(FindWindow(platform::SERVICES_HOST_WINDOW_CLASS, nullptr), &pid);
  return pid;
}

// Whether the process has ended (a child of this one not yet reaped has).
inline bool ProcessEnded(DWORD pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const size_t name = stat.rfind(')');
  return name == std::string::npos || name + 2 >= stat.size() || stat[name + 2] == 'Z' || stat[name + 2] == 'X';
}

// The reminder service's stand-in in the services host (a real process), as
// a case starts and ends it. Whatever the case did, End leaves no host
// running beside the next case.
class ServiceRun {
 public:
  // Started from the build's install folder, its sends waiting at most
  // `sendTimeoutMs` (0: its own time-out).
  void Start(DWORD sendTimeoutMs) {
    ASSERT_EQ(HostProcess(), 0u) << "a services host runs from before";
    devsync_test::SetInstallDir(SERVICES_INSTALL_DIR);
    ASSERT_EQ(CReminderSvcController::Install(), 0u);
    if (sendTimeoutMs != 0) {
      HKEY key = nullptr;
      ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Services\\VBQRem", 0, 0, &key), ERROR_SUCCESS);
      RegSetValueEx(key, u"SendTimeout", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&sendTimeoutMs),
                    sizeof(sendTimeoutMs));
      RegCloseKey(key);
    }
    const DWORD started = CReminderSvcController::Start(FALSE);
    m_host = HostProcess();
    ASSERT_EQ(started, 0u);
    ASSERT_NE(m_host, 0u);
    ASSERT_NE(FindWindow(REMINDER_SERVICE_WINDOW_CLASS, nullptr), nullptr);
  }

  // Stops the service, closes the host and waits until its process is gone
  // (its leak check at exit included), serving this thread's windows
  // meanwhile: a round of the service may wait for the notify window. A host
  // that does not answer, or does not end, fails the case and is killed.
  void End() {
    if (m_host == 0) return;
    const DWORD pid = std::exchange(m_host, 0);
    HWND host = FindWindow(platform::SERVICES_HOST_WINDOW_CLASS, nullptr);
    DWORD_PTR ignored = 0;
    const bool answers = host != nullptr && SendMessageTimeout(host, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored) != 0;
    if (answers) {
      CReminderSvcController::Stop();
      PostMessage(host, WM_CLOSE, 0, 0);
    }
    // Not found, it may be ending already; found and silent, it is not waited for.
    if ((answers || host == nullptr) &&
        vorbel::test::PumpUntil("the services host ended", [pid] { return ProcessEnded(pid); })) {
      return;
    }
    ADD_FAILURE() << "the services host (" << pid << ") did not end: killed";
    kill(static_cast<pid_t>(pid), SIGKILL);
    EXPECT_TRUE(vorbel::test::WaitUntil("the services host killed", [pid] { return ProcessEnded(pid); }));
  }

 private:
  DWORD m_host = 0;
};

// What the notify window answered the service's sends (requests by code, and
// the question whether a file is loading, REM_PROGRAM_IS_DATA_LOADED), while
// it lives; `served` is told of each as it is answered (on the notify
// window's thread, which serves them). One at a time.
class ProgramAnswers {
 public:
  std::function<void(UINT message, ULONG_PTR code, LONG answer)> served;

  explicit ProgramAnswers(HWND notify) : m_notify(notify) {
    EXPECT_EQ(s_current, nullptr);
    s_current = this;
    m_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(notify, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Noting)));
  }
  ~ProgramAnswers() {
    if (IsWindow(m_notify)) SetWindowLongPtr(m_notify, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_proc));
    s_current = nullptr;
  }
  ProgramAnswers(const ProgramAnswers&) = delete;
  ProgramAnswers& operator=(const ProgramAnswers&) = delete;

  // How many requests of `code` were answered `answer`.
  int Count(ULONG_PTR code, LONG answer) const {
    return static_cast<int>(std::count_if(m_answers.begin(), m_answers.end(), [&](const Answer& a) {
      return a.message == WM_COPYDATA && a.code == code && a.answer == answer;
    }));
  }
  // How many requests of `code` were answered at all.
  int Count(ULONG_PTR code) const {
    return static_cast<int>(std::count_if(m_answers.begin(), m_answers.end(), [&](const Answer& a) {
      return a.message == WM_COPYDATA && a.code == code;
    }));
  }

 private:
  struct Answer {
    UINT message;
    ULONG_PTR code;  // WM_COPYDATA's
    LONG answer;
  };

  static LRESULT Noting(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ProgramAnswers* self = s_current;
    const LRESULT result = CallWindowProc(self->m_proc, hwnd, message, wParam, lParam);
    if ((message == WM_COPYDATA && lParam != 0) || message == REM_PROGRAM_IS_DATA_LOADED) {
      const ULONG_PTR code = message == WM_COPYDATA ? reinterpret_cast<const COPYDATASTRUCT*>(lParam)->dwData : 0;
      self->m_answers.push_back({message, code, static_cast<LONG>(result)});
      if (self->served) self->served(message, code, static_cast<LONG>(result));
    }
    return result;
  }

  static inline ProgramAnswers* s_current = nullptr;
  const HWND m_notify;
  WNDPROC m_proc = nullptr;
  std::vector<Answer> m_answers;
};

// Holds one reply of this process before it goes out (the first after Arm):
// runs `hold` on the window socket's thread, where that reply waits. Its hook
// is installed for the object's lifetime; on every way out it is put back, a
// hold still running is told to end (`ending`) and waited for, so that
// nothing of it reaches the next case.
class ReplyHold {
 public:
  using Hold = std::function<void(const std::atomic<bool>& ending)>;

  explicit ReplyHold(Hold hold) : m_hold(std::move(hold)) {
    std::lock_guard<std::mutex> lock(s_lock);
    EXPECT_EQ(s_current, nullptr);
    s_current = this;
    m_previous = platform::gui::ExchangeReplyHook(&Hook);
  }
  ~ReplyHold() {
    m_ending = true;
    platform::gui::ExchangeReplyHook(m_previous);
    std::lock_guard<std::mutex> lock(s_lock);  // after a hold still running
    s_current = nullptr;
  }
  ReplyHold(const ReplyHold&) = delete;
  ReplyHold& operator=(const ReplyHold&) = delete;

  // Any thread.
  void Arm() { m_armed = true; }
  // Whether a reply was held.
  bool Held() const { return m_held; }

 private:
  static void Hook() {
    std::lock_guard<std::mutex> lock(s_lock);
    ReplyHold* self = s_current;
    if (self == nullptr || !self->m_armed.exchange(false)) return;
    self->m_held = true;
    self->m_hold(self->m_ending);
  }

  static inline std::mutex s_lock;
  static inline ReplyHold* s_current = nullptr;
  const Hold m_hold;
  std::atomic<bool> m_armed{false};
  std::atomic<bool> m_held{false};
  std::atomic<bool> m_ending{false};
  platform::gui::ReplyHook m_previous = nullptr;
};

class ReminderServiceFixture : public notify_test::NotifyTest {
 protected:
  void SetUp() override {
    NotifyTest::SetUp();
    m_gamma = AddTask(u"Gamma");
    m_gammaReminder = AddReminder(m_gamma, kAlert)->GetID();
    m_delta = AddTask(u"Delta");
    AddReminder(m_delta, kAlert);
    m_gammaId = m_gamma->GetID();
    m_deltaId = m_delta->GetID();

    m_service.Start(m_sendTimeoutMs);
  }
  void TearDown() override {
    m_service.End();
    NotifyTest::TearDown();
  }

  // The person dismisses Gamma's reminder, or snoozes Delta's (to kSnoozed
  // unless said otherwise), by the tasks' IDs: the program's tasks may be
  // loaded again meanwhile.
  Bytes DismissGamma() const { return notify_test::DismissBlock(m_path, m_gammaReminder, m_gammaId); }
  Bytes SnoozeDelta(DATE until = kSnoozed) const {
    CReminderItem snooze;
    snooze.SetTodoItemID(m_deltaId);
    snooze.SetReminderDateTime(until);
    snooze.SetNextAlertDateTime(until);
    snooze.SetReminderState(1);
    return notify_test::UpdateBlock(m_path, &snooze);
  }

  // What the file holds of each action: dismissed, snoozed, or as it was.
  std::string GammaInFile() { return FileReminder(u"Gamma"); }
  std::string DeltaInFile() { return FileReminder(u"Delta"); }
  static std::string Dismissed() { return "2@" + std::to_string(kAlert); }
  static std::string Snoozed(DATE until = kSnoozed) { return "1@" + std::to_string(until); }
  static std::string AsItWas() { return "1@" + std::to_string(kAlert); }

  // As first loaded.
  CTodoItem* m_gamma = nullptr;
  CTodoItem* m_delta = nullptr;
  LONG m_gammaId = 0;
  LONG m_deltaId = 0;
  LONG m_gammaReminder = 0;
  ServiceRun m_service;
  // The service's send time-out; 0: its own.
  DWORD m_sendTimeoutMs = kSendTimeoutMs;
};

}  // namespace reminder_test
