/*
 * Keeps one process-wide notifier pointer in an atomic and forwards each reminder change to
 * whichever notifier it holds at that moment.
 */
#include "model/ReminderNotifier.h"

#include <atomic>

namespace {
std::atomic<IReminderNotifier*> g_notifier{nullptr};

const platform::ProcessHookListing kNotifierListing{"the reminder notifier",
                                            [] { return platform::PointerReading(GetReminderNotifier()); }};

}  // namespace

IReminderNotifier* GetReminderNotifier() { return g_notifier.load(); }
void SetReminderNotifier(IReminderNotifier* notifier) { g_notifier.store(notifier); }
IReminderNotifier* ExchangeReminderNotifier(IReminderNotifier* notifier) { return g_notifier.exchange(notifier); }

void NotifyReminderServiceItemChange(DWORD changeKind, LONG reminderId, CTodoItem* item) {
  // Loads the pointer once, so the null test and the call use the same notifier even if another is
  // installed in between.
  if (IReminderNotifier* notifier = GetReminderNotifier()) notifier->NotifyReminderServiceItemChange(changeKind, reminderId, item);
}
