// The reminder service's stand-in (a real process: the services host runs
// it) beside the notify window of this process, which has a data file with
// two tasks whose reminders the person dismisses or snoozes in the service,
// and what the tests read of the service's journal.
#pragma once

#include "app/ReminderSvcController.h"
#include "platform/services/ReminderServiceProtocol.h"
#include "platform/services/ServicesManager.h"
#include "tests/devsync/InstallFolder.h"
#include "tests/support/Wait.h"
#include "tests/vorbel/client/NotifyTestSupport.h"

#include <algorithm>
#include <fstream>
#include <string>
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

    devsync_test::SetInstallDir(SERVICES_INSTALL_DIR);
    ASSERT_EQ(CReminderSvcController::Install(), 0u);
    if (m_sendTimeoutMs != 0) {
      HKEY key = nullptr;
      ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Services\\VBQRem", 0, 0, &key), ERROR_SUCCESS);
      const DWORD timeout = m_sendTimeoutMs;
      RegSetValueEx(key, u"SendTimeout", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&timeout), sizeof(timeout));
      RegCloseKey(key);
    }
    ASSERT_EQ(CReminderSvcController::Start(FALSE), 0u);
    m_serviceStarted = true;
    ASSERT_NE(FindWindow(REMINDER_SERVICE_WINDOW_CLASS, nullptr), nullptr);
  }
  void TearDown() override {
    if (m_serviceStarted) notify_test::EndReminderService();
    NotifyTest::TearDown();
  }

  // The person dismisses Gamma's reminder, or snoozes Delta's to kSnoozed
  // (by the tasks' IDs: the program's tasks may be loaded again meanwhile).
  Bytes DismissGamma() const { return notify_test::DismissBlock(m_path, m_gammaReminder, m_gammaId); }
  Bytes SnoozeDelta() const {
    CReminderItem snooze;
    snooze.SetTodoItemID(m_deltaId);
    snooze.SetReminderDateTime(kSnoozed);
    snooze.SetNextAlertDateTime(kSnoozed);
    snooze.SetReminderState(1);
    return notify_test::UpdateBlock(m_path, &snooze);
  }

  // What the file holds of each action: dismissed, snoozed, or as it was.
  std::string GammaInFile() { return FileReminder(u"Gamma"); }
  std::string DeltaInFile() { return FileReminder(u"Delta"); }
  static std::string Dismissed() { return "2@" + std::to_string(kAlert); }
  static std::string Snoozed() { return "1@" + std::to_string(kSnoozed); }
  static std::string AsItWas() { return "1@" + std::to_string(kAlert); }

  // As first loaded.
  CTodoItem* m_gamma = nullptr;
  CTodoItem* m_delta = nullptr;
  LONG m_gammaId = 0;
  LONG m_deltaId = 0;
  LONG m_gammaReminder = 0;
  bool m_serviceStarted = false;
  // The service's send time-out; 0: its own.
  DWORD m_sendTimeoutMs = kSendTimeoutMs;
};

}  // namespace reminder_test
