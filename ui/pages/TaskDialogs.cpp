#include "ui/pages/TaskDialogs.h"

#include "platform/gui/DialogCodes.h"
#include "platform/gui/WinApp.h"
#include "storage/Log.h"
#include "storage/MainLog.h"
#include "ui/dialogs/DlgContextFilter.h"
#include "ui/dialogs/DlgCustomDateTime.h"
#include "ui/dialogs/DlgNote.h"
#include "ui/dialogs/DlgRecurrence.h"
#include "ui/dialogs/DlgSkipRecurrence.h"

#include <utility>

namespace {

class CMissingTaskDialogs : public ITaskDialogs {
 public:
  BOOL ShowItemProperties(ADJACENT_ITEM_DATA*, CDataProvider*, CTodoTree*, CPlaceItems*) override {
    GetLog()->Write(u"Task properties: no dialog installed.");
    return FALSE;
  }
};

CMissingTaskDialogs& Missing() {
  static CMissingTaskDialogs missing;
  return missing;
}

// User-interface thread only.
ITaskDialogs* g_dialogs = nullptr;

// The lambda reads the pointer when it is called, so the reading follows later installs.
const platform::ProcessHookListing kTaskDialogsListing{"the task dialogs", [] { return platform::PointerReading(g_dialogs); }};

}  // namespace

INT_PTR ITaskDialogs::ShowNote(CNoteItem* note, LPCTSTR heading, BOOL* modified) {
  CDlgNote dialog(note, heading, AfxGetMainWnd());
  const INT_PTR result = dialog.DoModal();
  // The dialog object outlives its window, so it can still be asked after DoModal. Text changed
  // and then cancelled reports FALSE.
  if (modified) *modified = result == IDOK && dialog.IsNoteModified();
  return result;
}

INT_PTR ITaskDialogs::ShowHideCompletedPeriod() {
  CDlgCustomDateTime dialog(AfxGetMainWnd());
  return dialog.DoModal();
}

INT_PTR ITaskDialogs::ShowContextFilter(const CPlaceCountMap* counts) {
  CDlgContextFilter dialog(counts, AfxGetMainWnd());
  return dialog.DoModal();
}

INT_PTR ITaskDialogs::ShowSkipRecurrence(CTodoItem* task) {
  CDlgSkipRecurrence dialog(task, AfxGetMainWnd());
  return dialog.DoModal();
}

INT_PTR ITaskDialogs::ShowRecurrenceWizard(CTodoItem* task, CRecurrencePattern* pattern, CWnd* parent,
                                           BOOL* datesChanged) {
  CDlgRecurrence dialog(task, pattern, parent);
  const INT_PTR result = dialog.DoModal();
  if (datesChanged) *datesChanged = result == IDOK && dialog.IsTaskDatesChanged();
  return result;
}

ITaskDialogs& GetTaskDialogs() { return g_dialogs ? *g_dialogs : Missing(); }

void SetTaskDialogs(ITaskDialogs* dialogs) { g_dialogs = dialogs; }

// Handing back the former pointer lets nested replacements be undone in reverse order.
ITaskDialogs* ExchangeTaskDialogs(ITaskDialogs* dialogs) { return std::exchange(g_dialogs, dialogs); }
