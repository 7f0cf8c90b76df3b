// IReminderNotifier: how the task model tells the reminder service that a
// task's reminder changed. The application installs the notifier that sends
// the change to the service's window; until then nothing is sent.
// Notifications are best effort: nothing is reported back.
//
// Thread rules: install before other threads use it; called on the thread
// that changed the data (the user-interface thread).
#pragma once

#include "platform/base/ProcessHook.h"
#include "platform/base/Types.h"

class CTodoItem;

// Change kinds of a reminder notification.
constexpr DWORD REM_CHANGE_REMOVED = 1;
constexpr DWORD REM_CHANGE_ADDED = 2;
constexpr DWORD REM_CHANGE_CHANGED = 3;

class IReminderNotifier {
 public:
  virtual ~IReminderNotifier() = default;
  // The open file's reminder `reminderId` changed; `item` owns it (null for a
  // removed reminder).
  virtual void NotifyReminderServiceItemChange(DWORD changeKind, LONG reminderId, CTodoItem* item) = 0;
};

// The installed notifier (not owned), or null.
IReminderNotifier* GetReminderNotifier();
void SetReminderNotifier(IReminderNotifier* notifier);
// Installs a notifier (or null) and answers the one it replaced.
IReminderNotifier* ExchangeReminderNotifier(IReminderNotifier* notifier);

using CScopedReminderNotifier = platform::ScopedHook<&ExchangeReminderNotifier>;

// Sends through the installed notifier; nothing without one.
void NotifyReminderServiceItemChange(DWORD changeKind, LONG reminderId, CTodoItem* item);
