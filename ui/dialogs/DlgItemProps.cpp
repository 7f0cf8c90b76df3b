/*
 * Edits one task in place on seven tabbed pages and saves it with its note, reminder and links.
 * LoadItem first takes a byte snapshot of the task, then hands the live task to the pages, so
 * their edits are in memory before they are in the file. OK and the move to a neighbour go through
 * ApplyChanges, which writes in one transaction and only afterwards cleans up memory, records the
 * undo step and tells the reminder service. Cancel and LetGoOfTasks go back to the snapshot
 * through RestoreItem. A failed save leaves the dialog open with the edits.
 */
#include "ui/dialogs/DlgItemProps.h"

#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "model/ModelHost.h"
#include "model/ReminderNotifier.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "model/UndoActionNote.h"
#include "model/UndoActionTodoItem.h"
#include "model/UndoManager.h"
#include "platform/gui/CmdUI.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/gui/gdi/DC.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/services/ReminderServiceProtocol.h"
#include "resources/include/recurrence_dialogs.rh"
#include "resources/include/task_panels.rh"
#include "resources/include/task_properties.rh"
#include "storage/CommonHelpers.h"
#include "storage/DataProvider.h"
#include "storage/DatabaseConfig.h"
#include "storage/Log.h"
#include "storage/MainLog.h"
#include "ui/dialogs/PropsDialogFrame.h"
#include "ui/pages/UiCommon.h"

#include <algorithm>

namespace {

// The order must match the panels array in OnInitDialog. The index is also remembered in the
// database configuration, so a changed order makes a remembered index open another page.
constexpr CPropsDialogFrame::Tab kItemTabs[CDlgItemProps::kPageCount] = {
    {IDD_PNL_ITEM_GENERAL, 4, IDS_TAB_GENERAL}, {IDD_PNL_ITEM_PLACES, 5, IDS_TAB_CONTEXTS},
    {IDD_PNL_ITEM_TIMING, 2, IDS_TAB_TIMING},   {IDD_PNL_ITEM_EFFORT, 6, IDS_TAB_EFFORT},
    {IDD_PNL_ITEM_PROJECT, 3, IDS_TAB_PROJECT}, {IDD_PNL_NOTE, 1, IDS_TAB_NOTES},
    {IDD_PNL_ITEM_STATS, 0, IDS_TAB_STATS},
};

using ui_common::IsRecurring;

}  // namespace

// What ApplyChanges changes in memory before the file has taken it: given
// back when the save fails, so that memory keeps saying what the file holds
// and what is still to be saved.
struct CDlgItemProps::SavedState {
  LONGLONG ver = 0;
  COleDateTime lastModified;
  LONG noteId = -1;
  LONG storedNoteId = -1;
  LONG newNoteId = -1;
  LONG noteObjectId = 0;
  BOOL noteDeleted = FALSE;
  CReminderItem* reminder = nullptr;
  LONG reminderId = 0;
  BOOL reminderDeleted = FALSE;
  // Plain pointers, as is the reminder above: no link and no reminder may be freed between Take
  // and GiveBack. ApplyChanges therefore removes links only after the transaction has ended well.
  std::vector<std::pair<CDataItem*, LONG>> linkIds;

  // To be called before the first write, while the IDs and marks still match the file.
  void Take(const CTodoItem& task, const CDlgItemProps& dialog, const CNoteItem& note) {
    ver = task.GetVer();
    lastModified = task.GetLastModified();
    noteId = task.GetNoteID();
    storedNoteId = dialog.m_nStoredNoteID;
    newNoteId = dialog.m_nNewNoteID;
    noteObjectId = note.GetID();
    noteDeleted = note.IsDeleted();
    reminder = task.GetReminder();
    if (reminder != nullptr) {
      reminderId = reminder->GetID();
      reminderDeleted = reminder->IsDeleted();
    }
    for (int i = 0; i < task.GetPlaceCount(); ++i) linkIds.emplace_back(task.GetPlace(i), task.GetPlace(i)->GetID());
    for (int i = 0; i < task.GetPredecessorCount(); ++i)
      linkIds.emplace_back(task.GetPredecessor(i), task.GetPredecessor(i)->GetID());
  }
  void GiveBack(CTodoItem& task, CDlgItemProps& dialog, CNoteItem& note) const {
    // Gives back IDs, marks and the version, not the user's edits. A link that got an ID from a
    // write that was then undone has its old ID again, so the next try doesn't take it for a
    // stored one.
    task.SetVer(ver);
    task.SetLastModified(lastModified);
    task.SetNoteID(noteId);
    dialog.m_nStoredNoteID = storedNoteId;
    dialog.m_nNewNoteID = newNoteId;
    note.SetID(noteObjectId);
    note.SetDeleted(noteDeleted);
    if (reminder != nullptr) {
      reminder->SetID(reminderId);
      reminder->SetDeleted(reminderDeleted);
    }
    for (const auto& [link, id] : linkIds) link->SetID(id);
  }
};

BEGIN_MESSAGE_MAP(CDlgItemProps, CMyDialog)
  ON_WM_SIZE()
  ON_WM_CTLCOLOR()
  ON_NOTIFY(TCN_SELCHANGE, IDC_ITEM_PROPS_TABS, &CDlgItemProps::OnTabChange)
  ON_COMMAND(ID_PREV_ITEM, &CDlgItemProps::OnPrevItem)
  ON_UPDATE_COMMAND_UI(ID_PREV_ITEM, &CDlgItemProps::OnUpdatePrevItem)
  ON_COMMAND(ID_NEXT_ITEM, &CDlgItemProps::OnNextItem)
  ON_UPDATE_COMMAND_UI(ID_NEXT_ITEM, &CDlgItemProps::OnUpdateNextItem)
  ON_COMMAND(ID_CANCEL_CHANGES, &CDlgItemProps::OnCancelChanges)
  ON_UPDATE_COMMAND_UI(ID_CANCEL_CHANGES, &CDlgItemProps::OnUpdateCancelChanges)
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_MESSAGE(WM_REMINDER_DISMISSED, &CDlgItemProps::OnReminderDismissed)
  ON_MESSAGE(WM_REMINDER_UPDATED, &CDlgItemProps::OnReminderUpdated)
END_MESSAGE_MAP()

CDlgItemProps::CDlgItemProps(ADJACENT_ITEM_DATA* record, CDataProvider* provider, CTodoTree* tree,
                             CPlaceItems* places, CWnd* pParent)
    : CMyDialog(IDD_ITEM_PROPS, pParent),
      m_project(tree, nullptr),
      m_note(TRUE, nullptr),
      m_stats(nullptr),
      m_general(nullptr),
      m_places(provider, places, nullptr),
      m_effort(nullptr),
      m_timing(nullptr),
      m_pRecord(record),
      m_pProvider(provider),
      m_pTree(tree),
      m_pPlaces(places) {
  HoldTasks(Holds::kTasks);
  m_strCaptionFormat.LoadString(IDS_ITEM_PROPS_CAPTION);
}

CDlgItemProps::~CDlgItemProps() = default;

void CDlgItemProps::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_ITEM_PROPS_CAPTION, m_caption);
  DDX_Control(pDX, IDC_ITEM_PROPS_TABS, m_tabs);
}

CWnd* CDlgItemProps::GetPanel(int index) { return m_frame.GetPanel(index); }

BOOL CDlgItemProps::OnInitDialog() {
  CMyDialog::OnInitDialog();
  // Paired with the Release in OnDestroy.
  m_inPlaceEdit.Hold();
  CAppContext& context = GetAppContext();
  CDialog* panels[kPageCount] = {&m_general, &m_places, &m_timing, &m_effort, &m_project, &m_note, &m_stats};
  m_frame.Create(panels, kItemTabs, kPageCount);
  // Runs before m_bInitialized is set, so LoadItem skips its own layout and the pages are placed
  // once, below.
  if (m_pRecord != nullptr && m_pRecord->pItem != nullptr) LoadItem(static_cast<CTodoItem*>(m_pRecord->pItem));
  m_bInitialized = TRUE;
  RECT client{};
  GetClientRect(&client);
  OnSize(SIZE_RESTORED, client.right, client.bottom);

  // The mark works once: it is cleared here, so the next opening goes to the remembered page
  // again.
  if (context.GetDueDateTapped()) {
    context.SetDueDateTapped(FALSE);
    SelectPage(kTiming);
    m_timing.FocusDueDate();
  } else if (CDatabaseConfig* config = context.GetDatabaseConfig()) {
    SelectPage(config->GetItemPropsPageIndex());
  }
  // Reached with no page chosen when there is no configuration or its index could not be selected.
  if (m_nCurrentPage < 0) SelectPage(kGeneral);
  m_commandBar.UpdateButtons();
  SetTimer(kUpdateTimer, kUpdatePeriodMs, nullptr);
  return TRUE;
}

// --- the task ----------------------------------------------------------------------

std::vector<BYTE> CDlgItemProps::ReminderBytes() const {
  // Empty without a task or a reminder. ApplyChanges compares this with the bytes taken at load to
  // notice edits.
  std::vector<BYTE> bytes;
  const CReminderItem* reminder = m_pItem != nullptr ? m_pItem->GetReminder() : nullptr;
  if (reminder != nullptr) {
    bytes.resize(reminder->GetByteSize());
    reminder->ToByteArray(bytes.data());
  }
  return bytes;
}

void CDlgItemProps::LoadItem(CTodoItem* task) {
  m_pItem = task;
  if (task == nullptr) {  // the pages let go of the task too
    m_snapshot.clear();
    m_general.SetItem(nullptr);
    m_places.SetItem(nullptr);
    m_timing.SetItem(nullptr);
    m_effort.SetItem(nullptr);
    m_project.SetItem(nullptr);
    m_stats.SetItem(nullptr);
    return;
  }
  // The snapshot comes before the pages get the task, so the unset reminder that the timing page
  // adds is not in it and RestoreItem doesn't bring it back.
  m_snapshot.assign(task->GetByteSize(), 0);
  task->ToByteArray(m_snapshot.data());
  CString caption;
  caption.Format(m_strCaptionFormat, static_cast<LPCTSTR>(task->GetCaption()));
  m_caption.SetWindowText(caption);
  m_general.SetItem(task);
  m_places.SetItem(task);
  // A task without a reminder gets an unset one here to edit.
  m_timing.SetItem(task);
  m_effort.SetItem(task);
  m_project.SetItem(task);
  m_stats.SetItem(task);

  // Both IDs start equal, with -1 for no note. ApplyChanges takes a later difference as the sign
  // that the task must point to another note.
  m_nStoredNoteID = m_nNewNoteID = task->HasNote() ? task->GetNoteID() : -1;
  m_pNote->Reset();
  // S_FALSE stands for "nothing read", so a task without a note, a missing provider and a failed
  // read all end in ResetState and an empty field.
  HRESULT hr = S_FALSE;
  if (m_nStoredNoteID >= 1 && m_pProvider != nullptr) hr = m_pProvider->GetNote(m_nStoredNoteID, m_pNote.get());
  if (hr != S_OK) m_pNote->ResetState();
  m_note.SetNoteText(m_pNote->IsNew() ? nullptr : static_cast<LPCTSTR>(m_pNote->GetNote()));

  m_bReminderDismissed = FALSE;
  const CReminderItem* reminder = task->GetReminder();
  // Read after the timing page had the task, so this may be the unset reminder; only an ID above
  // zero counts as stored.
  m_nLoadedReminderID = reminder != nullptr ? reminder->GetID() : -1;
  m_bHadStoredReminder = m_nLoadedReminderID > 0;
  // A stored reminder of a recurring task counts as on even in the done state. ApplyChanges
  // repeats this test, and the two must stay the same, or an untouched reminder would look
  // switched off and be deleted.
  m_bReminderOnAtLoad =
      reminder != nullptr && (reminder->GetReminderState() == REMINDER_STATE_ACTIVE ||
                              (m_bHadStoredReminder && IsRecurring(*task) && reminder->GetReminderState() == REMINDER_STATE_DONE));
  m_reminderAtLoad = ReminderBytes();
  // Moving to another task needs a new layout; the first load leaves it to OnInitDialog.
  if (m_bInitialized) {
    RECT client{};
    GetClientRect(&client);
    OnSize(SIZE_RESTORED, client.right, client.bottom);
  }
}

BOOL CDlgItemProps::IsItemModified() {
  // The note is not included; callers that care ask m_note themselves.
  return m_project.IsModified() || m_stats.IsModified() || m_general.IsModified() || m_effort.IsModified() ||
         IsTimingModified() || m_places.IsModified();
}

HRESULT CDlgItemProps::ApplyChanges() {
  CLog* log = GetLog();
  log->Enter(u"CDlgItemProps::ApplyChanges()");
  HRESULT hr = S_OK;
  CTodoItem* task = m_pItem;
  // Nothing to save counts as success, so OK still closes the dialog.
  if (task == nullptr || m_pProvider == nullptr) {
    log->Leave(u"CDlgItemProps::ApplyChanges() = 0x%.8x", hr);
    return hr;
  }
  // Makes the open page end a drag, a capture or an open list before its values are read.
  if (CWnd* panel = GetPanel(m_nCurrentPage)) panel->SendMessage(WM_CANCELMODE);
  CAppContext& context = GetAppContext();
  // The three answers are taken before the writes, which change IDs and marks.
  BOOL itemModified = IsItemModified();
  const BOOL placesModified = m_places.ArePlacesModified();
  const BOOL dependenciesModified = m_places.AreDependenciesModified();
  log->Write(u"ItemModified: %i, PlacesModified: %i, DependenciesModified: %i", itemModified, placesModified,
             dependenciesModified);
  if (m_general.IsGoalChanged()) context.SetOutlineViewFlag(OUTLINE_FLAG_FIRST_VIEW, TRUE);
  if (m_project.IsProjectChanged()) context.SetOutlineViewFlag(OUTLINE_FLAG_SECOND_VIEW, TRUE);

  SavedState saved;
  // Must come before the note is touched, since the steps below change what it records.
  saved.Take(*task, *this, *m_pNote);
  // Everything below is one transaction: a failure leaves the file as it was.
  const BOOL transaction = SUCCEEDED(m_pProvider->BeginTransaction());
  if (!transaction) log->Write(u"No transaction; the writes stand alone");

  // Note.
  std::unique_ptr<CNoteItem> oldNote;
  std::unique_ptr<CUndoActionNote> noteAction;
  const BOOL noteEmpty = m_note.IsEmpty();
  // A stored note whose field is now empty has to be deleted, even if the page doesn't report a
  // modification.
  BOOL noteChanged = m_note.IsModified() || (m_nStoredNoteID >= 1 && noteEmpty);
  if (noteChanged) {
    if (!m_pNote->IsNew()) {
      oldNote = std::make_unique<CNoteItem>();
      // The undo step needs the old text, and SetNote overwrites it next.
      m_pNote->CopyTo(oldNote.get());
    }
    CString text;
    m_note.GetNoteText(text);
    m_pNote->SetNote(text);
    if (noteEmpty) {
      // Emptying stored note 12 marks it deleted and sets the new ID to -1; after the save, -1
      // differs from 12 and the task lets go of the note. An empty note that was never stored
      // isn't written at all.
      if (!m_pNote->IsNew() || m_nStoredNoteID > 0) {
        m_pNote->SetDeleted(TRUE);
        m_nNewNoteID = -1;
      } else {
        noteChanged = FALSE;
        oldNote.reset();
      }
    }
    if (noteChanged) {
      hr = m_pProvider->SaveNote(m_pNote.get());
      if (SUCCEEDED(hr)) {
        // A note saved for the first time has its ID only now.
        if (!m_pNote->IsDeleted()) m_nNewNoteID = m_pNote->GetID();
        // A null old note records an added note, a null new one a deleted note; with neither there
        // is nothing to undo.
        if (oldNote != nullptr || !m_pNote->IsDeleted())
          noteAction = std::make_unique<CUndoActionNote>(oldNote.get(), m_pNote->IsDeleted() ? nullptr : m_pNote.get(),
                                                         task->GetID(), 0);
      }
    }
  }
  // The note ID is part of the task, so the task counts as modified even if no page changed it.
  if (SUCCEEDED(hr) && m_nNewNoteID != m_nStoredNoteID) {
    itemModified = TRUE;
    task->SetNoteID(m_nNewNoteID);
    m_nStoredNoteID = m_nNewNoteID;
  }

  // Reminder. A stored reminder is deleted only when the user switched it
  // off here; an unset one that was never stored is never written.
  CReminderItem* reminder = task->GetReminder();
  BOOL reminderOn = FALSE, reminderChanged = FALSE, removed = FALSE, added = FALSE;
  LONG reminderId = 0;
  if (SUCCEEDED(hr) && reminder != nullptr) {
    const LONG state = reminder->GetReminderState();
    reminderOn = state == REMINDER_STATE_ACTIVE ||
                 (m_bHadStoredReminder && IsRecurring(*task) && state == REMINDER_STATE_DONE);
    // It must have been on at load: a stored reminder that was already off is left alone.
    removed = m_bHadStoredReminder && m_bReminderOnAtLoad && !reminderOn;
    added = reminderOn && !m_bHadStoredReminder;
    // The byte comparison catches changes to the reminder that the timing page doesn't report.
    const BOOL changedInPlace =
        m_bHadStoredReminder && !removed && (IsTimingModified() || ReminderBytes() != m_reminderAtLoad);
    reminderChanged = removed || added || changedInPlace;
    reminderId = reminder->GetID();
    if (reminderChanged) {
      if (removed) reminder->SetDeleted(TRUE);
      // A reminder made in this dialog may not have its owner's ID yet, so it is set before the
      // write.
      reminder->SetTodoItemID(task->GetID());
      hr = m_pProvider->SaveReminder(reminder);
      // A first save gives the reminder its ID, which the service needs below. For a stored one
      // the ID read before the save is kept.
      if (reminderId < 1 && reminder->GetID() > 0) reminderId = reminder->GetID();
      context.SetOutlineViewFlag(OUTLINE_FLAG_REMINDER_VIEW, TRUE);
    }
  }

  // The task and its links.
  const BOOL anything = itemModified || placesModified || dependenciesModified || reminderChanged || noteChanged;
  // A change to only the note, the reminder or a link also gives the task a new version and
  // modification time.
  if (SUCCEEDED(hr) && anything) {
    LONGLONG version = 0;
    hr = m_pProvider->GetNextVersion(&version);
    if (SUCCEEDED(hr)) {
      task->SetVer(version);
      task->SetLastModified(COleDateTime::GetCurrentTime());
      context.SetOutlineViewFlag(OUTLINE_FLAG_RECENTLY_MODIFIED, TRUE);
      hr = m_pProvider->SaveTodoItem(task, TRUE);
    }
    if (SUCCEEDED(hr) && placesModified) {
      log->Write(u"Updating item places");
      for (int i = task->GetPlaceCount() - 1; i >= 0 && SUCCEEDED(hr); --i) {
        CTodoItemPlace* link = task->GetPlace(i);
        // Links that are neither new nor marked deleted are in the file already. Of a stored, a
        // new and a deleted link, two are written.
        if (!link->IsNew() && !link->IsDeleted()) continue;
        log->Write(u"Place %i, new %i, deleted %i", i, link->IsNew(), link->IsDeleted());
        log->Write(u"Saving the place");
        hr = m_pProvider->SaveTodoItemPlace(link);
        if (FAILED(hr)) log->Error(u"Error saving Place: 0x%.8x", hr);
      }
    }
    if (SUCCEEDED(hr) && dependenciesModified) {
      log->Write(u"Updating item dependencies");
      for (int i = task->GetPredecessorCount() - 1; i >= 0 && SUCCEEDED(hr); --i) {
        CTodoLink* link = task->GetPredecessor(i);
        if (!link->IsNew() && !link->IsDeleted()) continue;
        log->Write(u"Link %i, new %i, deleted %i", i, link->IsNew(), link->IsDeleted());
        log->Write(u"Saving the link");
        hr = m_pProvider->SaveTodoPredecessor(link);
        if (FAILED(hr)) log->Error(u"Error saving TodoPredecessor: 0x%.8x", hr);
      }
    }
  }

  // Ends the transaction according to the result so far and returns the final one, so a failure at
  // the very end takes the same way out as a failed write.
  if (transaction) hr = m_pProvider->EndTransaction(hr);
  if (FAILED(hr)) {
    // The edits stay in the task and on the pages; only the bookkeeping goes back, so that OK can
    // be tried again.
    saved.GiveBack(*task, *this, *m_pNote);
    log->Leave(u"CDlgItemProps::ApplyChanges() = 0x%.8x", hr);
    return hr;
  }

  // The file holds it all: memory follows. Deleted links go; a reminder that
  // is off and not stored (or was just deleted) leaves the task.
  for (int i = task->GetPlaceCount() - 1; placesModified && i >= 0; --i) {
    const CTodoItemPlace* link = task->GetPlace(i);
    if (link->IsDeleted()) {
      log->Write(u"Removing the place");
    } else {
      log->Write(u"The place ID = %i", link->GetID());
    }
  }
  // Only now may the marked links go, since GiveBack could have needed them until here.
  task->RemoveDeletedPlaces();
  for (int i = task->GetPredecessorCount() - 1; i >= 0; --i) {
    CTodoLink* link = task->GetPredecessor(i);
    if (!link->IsDeleted()) continue;
    log->Write(u"Removing the link");
    // Unlinked before it is freed, so that the task never holds a dangling pointer.
    task->RemovePredecessor(link);
    delete link;
  }
  // Takes away the unset reminder that was only there for editing, and one that was just deleted.
  // The local pointer is cleared too, because the tests below still look at it.
  if (reminder != nullptr && !reminderOn && (removed || reminder->GetID() < 1)) {
    task->SetReminder(nullptr);
    reminder = nullptr;
  }

  // Undo.
  if (anything && context.GetUndoManager() != nullptr) {
    // The state before the edits is rebuilt from the snapshot as a task of its own, with the ID
    // set by hand.
    auto before = std::make_unique<CTodoItem>(task->GetParent());
    before->FromByteArray(m_snapshot.data(), m_snapshot.data() + m_snapshot.size());
    before->SetID(task->GetID());
    // The byte record holds no row ID for the reminder: without it, undo
    // would insert a second reminder row instead of putting the stored one back.
    if (CReminderItem* old = before->GetReminder(); old != nullptr && m_nLoadedReminderID > 0)
      old->SetID(m_nLoadedReminderID);
    // The note step is handed over with release, so note and task are undone together. If the
    // manager doesn't take the action, it is freed here.
    auto* action = new CUndoActionTodoItem(m_pTree, before.get(), task, noteAction.release());
    if (context.GetUndoManager()->AddAction(action) < 0) delete action;
  }

  // The reminder service.
  if (anything && (reminderChanged || reminderOn)) {
    const DWORD kind = removed ? REM_CHANGE_REMOVED : added ? REM_CHANGE_ADDED : REM_CHANGE_CHANGED;
    NotifyReminderServiceItemChange(kind, reminderId, removed ? nullptr : task);
  }
  // A changed reminder that is already due is shown at once. The later of its own time and the
  // next alert counts: with 9:00 and 9:30, nothing is shown at 9:10, but it is at 9:30.
  if (m_bHadStoredReminder && reminderChanged && !removed && !added && reminder != nullptr && !task->GetIsComplete() &&
      reminder->GetReminderState() == REMINDER_STATE_ACTIVE &&
      std::max(reminder->GetReminderDateTime(), reminder->GetNextAlertDateTime()) <=
          COleDateTime::GetCurrentTime().m_dt) {
    context.DisplayDueReminders();
  }
  // Only a warning: the reminder is saved whether or not the service's window is found.
  if (reminderChanged && reminderOn && ::FindWindow(REMINDER_SERVICE_WINDOW_CLASS, nullptr) == nullptr) {
    CString text;
    text.LoadString(IDS_REMINDER_SERVICE_STOPPED);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  }
  log->Leave(u"CDlgItemProps::ApplyChanges() = 0x%.8x", hr);
  return hr;
}

void CDlgItemProps::ShowFailure(HRESULT hr) {
  CBstr error = m_pProvider != nullptr ? m_pProvider->GetLastErrorText() : CBstr();
  CheckResult(hr, error.Get(), nullptr);
}

void CDlgItemProps::RestoreItem() {
  // An empty snapshot means no task was loaded, so there is nothing to go back to.
  if (m_pItem == nullptr || m_snapshot.empty()) return;
  m_pItem->FromByteArray(m_snapshot.data(), m_snapshot.data() + m_snapshot.size());
  // The snapshot is what the file holds: its links are stored ones.
  for (int i = 0; i < m_pItem->GetPlaceCount(); ++i) m_pItem->GetPlace(i)->SetID(1);
  // Every link gets the same 1, so from here on the ID says that a link is stored, not which row
  // holds it.
  for (int i = 0; i < m_pItem->GetPredecessorCount(); ++i) m_pItem->GetPredecessor(i)->SetID(1);
  if (m_pItem->GetReminder() != nullptr) {
    // A reminder dismissed while the dialog was up must not come back with the snapshot.
    if (m_bReminderDismissed) {
      m_pItem->SetReminder(nullptr);
    } else {
      m_pItem->GetReminder()->SetID(m_nLoadedReminderID);
    }
  }
}

// --- commands ------------------------------------------------------------------------

void CDlgItemProps::OnOK() {
  const HRESULT hr = ApplyChanges();
  if (FAILED(hr)) {
    ShowFailure(hr);  // the dialog stays, with the edits, for another try or Cancel
    return;
  }
  EndDialog(IDOK);
}

void CDlgItemProps::OnCancel() {
  // The task is put back before the dialog ends, so the opener finds it as it was last saved.
  RestoreItem();
  EndDialog(IDCANCEL);
}

void CDlgItemProps::OnCancelChanges() { OnCancel(); }

void CDlgItemProps::LetGoOfTasks() {
  // The order matters: LoadItem(nullptr) clears the snapshot that RestoreItem needs. A later
  // OnCancel then finds no task and changes nothing.
  RestoreItem();
  LoadItem(nullptr);
}

void CDlgItemProps::MoveToAdjacent(int direction) {
  // The task is saved before it is left; if that fails, the dialog stays on it and shows the
  // error.
  const HRESULT hr = ApplyChanges();
  if (FAILED(hr)) {
    ShowFailure(hr);
  } else if (m_pRecord != nullptr && m_pRecord->pOwner != nullptr) {
    // The owner gets the record itself and puts the neighbour in it; a result other than zero says
    // that it moved.
    const LRESULT moved =
        m_pRecord->pOwner->SendMessage(WM_GET_ADJACENT_ITEM, static_cast<WPARAM>(direction), reinterpret_cast<LPARAM>(m_pRecord));
    // Staying on the task, the saved state becomes the one Cancel goes back to.
    LoadItem(moved != 0 ? static_cast<CTodoItem*>(m_pRecord->pItem) : m_pItem);
  }
  UpdateCommandBar();
}

// Direction 0 goes back, 1 goes forward.
void CDlgItemProps::OnPrevItem() { MoveToAdjacent(0); }
void CDlgItemProps::OnNextItem() { MoveToAdjacent(1); }

void CDlgItemProps::OnUpdatePrevItem(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_pRecord != nullptr && m_pRecord->pOwner != nullptr && m_pRecord->bHasPrevious);
}

void CDlgItemProps::OnUpdateNextItem(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_pRecord != nullptr && m_pRecord->pOwner != nullptr && m_pRecord->bHasNext);
}

void CDlgItemProps::OnUpdateCancelChanges(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsItemModified() || m_note.IsModified() || m_places.ArePlacesModified() ||
                 GetAppContext().GetSettings().m_bCancelAlwaysEnabled);
}

void CDlgItemProps::OnTimer(UINT_PTR nIDEvent) {
  // Polling keeps the buttons in step with the edits on the pages.
  if (nIDEvent == kUpdateTimer) UpdateCommandBar();
  CMyDialog::OnTimer(nIDEvent);
}

void CDlgItemProps::OnDestroy() {
  m_inPlaceEdit.Release();
  KillTimer(kUpdateTimer);
  CMyDialog::OnDestroy();
}

// The notify window refuses a dismiss or a snooze while this dialog is up
// (its in-place mark), so none of its notices reaches these handlers now;
// they are kept for a teller that does not go through it.
LRESULT CDlgItemProps::OnReminderDismissed(WPARAM wParam, LPARAM lParam) {
  GetLog()->Write(u"CDlgItemProps::OnReminderDismissed(nReminderID: %i, nTodoItemID: %i)", static_cast<int>(wParam),
                  static_cast<int>(lParam));
  const CReminderItem* reminder = m_pItem != nullptr ? m_pItem->GetReminder() : nullptr;
  // Only a notice about this task's reminder counts. The mark keeps RestoreItem from bringing it
  // back, and the pages are told so that they can follow.
  if (reminder != nullptr && reminder->GetID() == static_cast<LONG>(wParam)) {
    m_bReminderDismissed = TRUE;
    SendMessageToDescendants(WM_REMINDER_DISMISSED, wParam, lParam);
  }
  return 0;
}

LRESULT CDlgItemProps::OnReminderUpdated(WPARAM wParam, LPARAM lParam) {
  GetLog()->Write(u"CDlgItemProps::OnReminderUpdated(nReminderID: %i, nTodoItemID: %i)", static_cast<int>(wParam),
                  static_cast<int>(lParam));
  const CReminderItem* reminder = m_pItem != nullptr ? m_pItem->GetReminder() : nullptr;
  if (reminder != nullptr && reminder->GetID() == static_cast<LONG>(wParam))
    SendMessageToDescendants(WM_REMINDER_UPDATED, wParam, lParam);
  return 0;
}

// --- pages -----------------------------------------------------------------------------

void CDlgItemProps::OnTabChange(NMHDR*, LRESULT* pResult) {
  SelectPage(m_tabs.GetCurSel());
  *pResult = 0;
}

void CDlgItemProps::HideCurrentPage() { m_frame.HidePanel(m_nCurrentPage); }

void CDlgItemProps::SelectPage(int index) {
  // The index is remembered only when the frame accepted the page.
  if (!m_frame.SelectTab(index, m_nCurrentPage)) return;
  if (CDatabaseConfig* config = GetAppContext().GetDatabaseConfig()) config->SetItemPropsPageIndex(index);
}

// --- drawing and layout ---------------------------------------------------------------

HBRUSH CDlgItemProps::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  // The frame answers first for the caption; without a brush from it, the base class decides.
  if (HBRUSH brush = m_frame.CaptionColor(pDC, pWnd)) return brush;
  return CMyDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

void CDlgItemProps::OnSize(UINT nType, int cx, int cy) {
  CMyDialog::OnSize(nType, cx, cy);
  // Size messages that come before the frame has its panels are not laid out.
  if (m_bInitialized) m_frame.Layout();
}
