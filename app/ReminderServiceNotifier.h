// CReminderServiceNotifier: the application's IReminderNotifier. The task
// model reports reminder changes through it; it sends each one to the
// reminder service for the data file that the application context has open
// (nothing without an open file).
//
// Thread rules: those of IReminderNotifier (the user-interface thread).
#pragma once

#include "model/ReminderNotifier.h"

class CAppContext;

class CReminderServiceNotifier : public IReminderNotifier {
 public:
  // `context`: whose open file the changes belong to; null: the process's
  // application context (GetAppContext).
  explicit CReminderServiceNotifier(CAppContext* context = nullptr) : m_pContext(context) {}

  void NotifyReminderServiceItemChange(DWORD changeKind, LONG reminderId, CTodoItem* item) override;

  // Installs the process's notifier into the model (at start); Uninstall
  // takes it out again (at exit).
  static void Install();
  static void Uninstall();

 private:
  CAppContext* m_pContext;
};
