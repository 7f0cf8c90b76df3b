/*
 * Passes the task model's reminder changes on to the service, adding the path of the data file
 * open in the chosen context; without a provider or a path the change is dropped.
 */
#include "app/ReminderServiceNotifier.h"

#include "app/AppContext.h"
#include "app/ReminderNotifications.h"
#include "storage/DataProvider.h"

void CReminderServiceNotifier::NotifyReminderServiceItemChange(DWORD changeKind, LONG reminderId, CTodoItem* item) {
  CAppContext& context = m_pContext != nullptr ? *m_pContext : GetAppContext();
  CDataProvider* provider = context.GetProvider();
  if (provider == nullptr || provider->GetFilePath() == nullptr) return;
  ::NotifyReminderServiceItemChange(provider->GetFilePath(), changeKind, reminderId, item);
}

void CReminderServiceNotifier::Install() {
  // Static, so the pointer given to the model stays valid after Install returns.
  static CReminderServiceNotifier notifier;
  SetReminderNotifier(&notifier);
}

void CReminderServiceNotifier::Uninstall() { SetReminderNotifier(nullptr); }
