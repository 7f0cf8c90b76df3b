#include "model/ReminderNotifier.h"

#include <atomic>

namespace {
std::atomic<IReminderNotifier*> g_notifier{nullptr};
}  // namespace

IReminderNotifier* GetReminderNotifier() { return g_notifier.load(); }
void SetReminderNotifier(IReminderNotifier* notifier) { g_notifier.store(notifier); }

void NotifyReminderServiceItemChange(DWORD changeKind, LONG reminderId, CTodoItem* item) {
  if (IReminderNotifier* notifier = GetReminderNotifier()) notifier->NotifyReminderServiceItemChange(changeKind, reminderId, item);
}
