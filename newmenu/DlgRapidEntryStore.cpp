// The quick entry dialog's work on the data file and with the main program:
// opening the file under the data-file lock, the lists of contexts and
// top-level tasks, and storing or sending a new task.
#include "app/ReminderNotifications.h"
#include "exchange/CsvDataset.h"
#include "exchange/SyncDataProvider.h"
#include "model/DeletedItem.h"
#include "model/NoteItem.h"
#include "model/PlaceItems.h"
#include "model/ReminderItem.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/UIDMap.h"
#include "newmenu/AppHelper.h"
#include "newmenu/DlgRapidEntry.h"
#include "newmenu/RapidEntrySettings.h"
#include "platform/base/ProcessHook.h"
#include "platform/com/ComInit.h"
#include "platform/gui/Activation.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/system/File.h"
#include "platform/system/FileSystem.h"
#include "platform/system/TempFile.h"
#include "platform/system/ThreadId.h"
#include "resources/include/newmenu.rh"
#include "storage/CommonHelpers.h"
#include "storage/DataFileOpen.h"
#include "storage/FileVersionInfo.h"
#include "storage/TextFile.h"
#include "vorbel/NotifyProtocol.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A DATE counts whole days, so this is one minute; OnAddTask uses ten of them to set a reminder
// ten minutes ahead.
constexpr double kMinuteAsDays = 1.0 / 1440.0;

// How long the main program, which stores the task on its own thread, is given.
std::atomic<UINT> g_addTaskTimeout{CDlgRapidEntry::kAddTaskTimeout};

const platform::ProcessHookListing kAddTaskTimeoutListing{
    "the quick entry's time for an add-task request", [] { return platform::NumberReading(g_addTaskTimeout.load()); }};

CString LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

// Over the foreground window when that is one of ours: a window of another
// process (the main program's, say) cannot own the box, which would then not
// be shown at all.
void ShowBox(UINT textId, UINT captionId, UINT icon) {
  HWND owner = GetForegroundWindow();
  DWORD process = 0;
  if (owner != nullptr) GetWindowThreadProcessId(owner, &process);
  // With no foreground window the process stays 0, which differs from our own ID, so that case
  // also ends with no owner.
  if (process != GetCurrentProcessId()) owner = nullptr;
  MessageBox(owner, LoadText(textId), LoadText(captionId), MB_OK | icon);
}

void StopBox(UINT textId, UINT captionId) { ShowBox(textId, captionId, MB_ICONSTOP); }

BSTR Bstr(const CString& text) { return SysAllocString(text.GetString()); }

// Whether the file has (or had: it was deleted since) a task of this UID:
// S_OK yes, S_FALSE no, else the failure of the reading.
HRESULT FindTaskByUID(CDataProvider* store, LPCTSTR uid) {
  CDeletedItem deleted;
  HRESULT hr = store->GetDeletedItem(uid, &deleted);
  // S_OK here means the task is among the deleted ones and a failure is passed on as it is;
  // S_FALSE alone leads on to the search of the live tasks.
  if (hr != S_FALSE) return hr;
  std::unique_ptr<CSyncDataProvider> reader(CSyncDataProvider::CreateFromDataProvider(store, FALSE));
  if (reader == nullptr) return E_FAIL;
  CUIDMap tasks;
  hr = reader->GetTodoItemUIDs(&tasks);
  if (FAILED(hr)) return hr;
  // An ID of 0 stands for a UID the map does not hold.
  return tasks.GetID(uid) != 0 ? S_OK : S_FALSE;
}

std::atomic<CDlgRapidEntry::StoreMaker> g_storeMaker{&CDataProvider::CreateDataProvider};

const platform::ProcessHookListing kStoreMakerListing{
    "the quick entry's store maker",
    [] { return platform::PointerReading(reinterpret_cast<const void*>(g_storeMaker.load())); }};

}  // namespace

// The former value comes back, so a caller can put it in place again afterwards.
UINT CDlgRapidEntry::ExchangeAddTaskTimeout(UINT timeoutMs) { return g_addTaskTimeout.exchange(timeoutMs); }

CDlgRapidEntry::StoreMaker CDlgRapidEntry::ExchangeStoreMaker(StoreMaker make) { return g_storeMaker.exchange(make); }

// --- the file ---

CDataProvider* CDlgRapidEntry::OpenDataFile(BOOL bSilent) {
  // An open store is handed out again without a second lock. Whoever gets a store from here has to
  // end with CloseDataFile, which gives up both the store and the lock.
  if (m_pProvider != nullptr) return m_pProvider.get();
  const CString path = GetDataFilePath();
  if (path.IsEmpty() || !FileExists(path)) {
    if (!bSilent) StopBox(IDS_RTE_NO_FILE, IDS_RTE_NO_FILE_CAPTION);
    return nullptr;
  }
  // The lock is taken before the file's kind is even probed, and stays in m_hLock as long as the
  // store is open.
  if (!CDataProvider::TryAcquireLock(kLockTries, path, &m_hLock)) {
    GetLog()->Error(u"The data-file lock of %s was not obtained.", path.GetString());
    if (!bSilent) StopBox(IDS_RTE_FILE_BUSY, IDS_RTE_OPEN_FAILED_CAPTION);
    return nullptr;
  }
  // Each probe runs only when those before it said no, so at most one of the four flags is set.
  // For a SQLite file desktop is FALSE and sqlite TRUE, and the last two probes are not made.
  const BOOL desktop = CDataProvider::IsDesktopVBQFile(Bstr(path));
  const BOOL sqlite = !desktop && CDataProvider::IsValidSQLiteFile(Bstr(path));
  const BOOL sqlce = !desktop && !sqlite && CDataProvider::IsValidSQLCeFile(Bstr(path));
  const BOOL cdb = !desktop && !sqlite && !sqlce && CDataProvider::IsValidCDBFile(Bstr(path));
  HRESULT hr = S_FALSE;
  if (sqlite || sqlce || cdb) {
    // The quick entry never changes the ADO CE switch: the main program's choice stays.
    const STORE_ENGINE engine{CDataProvider::GetUseADOCE31() != 0 ? TRUE : FALSE, sqlite, sqlce};
    hr = ::OpenDataFile(g_storeMaker.load(), engine, AdoCeSwitch::kKeep, OpenWithoutCheckTry(path),
                        &m_pProvider);
    if (hr == S_OK) return m_pProvider.get();
    // S_FALSE falls through to the silent close below; other results are reported here, before
    // CloseDataFile.
    if (hr != S_FALSE) {
      if (!bSilent) CheckResult(hr, LoadText(IDS_RTE_OPEN_FAILED), LoadText(IDS_RTE_OPEN_FAILED_CAPTION));
      CloseDataFile();
      return nullptr;
    }
  }
  // Not opened: a desktop file, an unknown kind, or a store that answered 1 (no message then).
  const BOOL known = sqlite || sqlce || cdb;
  // The lock is given back before a box is shown, since the box waits for the user and others may
  // want the file meanwhile.
  CloseDataFile();
  if (!bSilent && desktop) StopBox(IDS_RTE_DESKTOP_FILE, IDS_RTE_OPEN_FAILED_CAPTION);
  if (!bSilent && !desktop && !known) StopBox(IDS_RTE_INVALID_FILE, IDS_RTE_INVALID_FILE_CAPTION);
  return nullptr;
}

// May run when nothing is open: a null store is skipped, and m_hLock is cleared so that a later
// call does not release the same lock twice.
void CDlgRapidEntry::CloseDataFile() {
  CDataProvider::ReleaseLock(m_hLock);
  m_hLock = nullptr;
  if (m_pProvider != nullptr) {
    m_pProvider->Close();
    m_pProvider.reset();
    // Lets COM unload in-process libraries that nothing uses any more now that the store is gone.
    CoFreeUnusedLibraries();
  }
}

// Takes the store's error text, closes the file and shows the failure; the
// typed values stay. A transaction is ended before, through EndTransaction.
void CDlgRapidEntry::ReportStoreFailure(HRESULT hr) {
  CString text;
  // The text has to be fetched first, because CloseDataFile destroys the store that holds it.
  if (m_pProvider != nullptr) text = m_pProvider->GetLastErrorText().Text();
  CloseDataFile();
  CheckResult(hr, text, nullptr);
}

// --- lists from the main program or the file ---

std::unique_ptr<CCsvDataset> CDlgRapidEntry::GetDataset(CTextFile* file, LPCTSTR name) {
  GetLog()->Enter(u"CDlgRapidEntry::GetDataset(%s)", name);
  std::unique_ptr<CCsvDataset> found;
  // The search starts at the file's current position and goes back to the start once, so a dataset
  // before that position is found too. An empty name counts as the end of the file. With datasets
  // A and B and a request for C, it reads A, B, the end, then A, B, the end again, and returns
  // null.
  bool wrapped = false;
  while (file->GetLength() > 0) {
    auto dataset = std::make_unique<CCsvDataset>(file);
    if (dataset->GetName().IsEmpty()) {
      if (wrapped) break;
      wrapped = true;
      file->Seek(0);
      continue;
    }
    if (dataset->GetName().CompareNoCase(name) == 0) {
      found = std::move(dataset);
      break;
    }
  }
  GetLog()->Leave(u"CDlgRapidEntry::GetDataset(%s) = 0x%.8X", name,
                  static_cast<unsigned>(reinterpret_cast<UINT_PTR>(found.get())));
  return found;
}

// Request makes the main program write its list into a temporary file, and read is then called for
// each usable record. The two callers differ only in the dataset's name, the request and the kind
// of item they build.
template <typename Request, typename Read>
HRESULT CDlgRapidEntry::LoadListFromApp(LPCTSTR name, Request request, Read read) {
  TCHAR folder[MAX_PATH + 1] = {};
  TCHAR temp[MAX_PATH + 1] = {};
  // GetTempFileName with 0 also creates the file, so each path after this line has to reach
  // DeleteFile below.
  if (GetTempPath(MAX_PATH, folder) == 0 || GetTempFileName(folder, u"VBQ", 0, temp) == 0) return E_FAIL;
  GetLog()->Write(u"The list of %s comes through %s", name, temp);
  HRESULT hr = E_FAIL;
  if (request(GetDataFilePath().GetString(), temp) != 0) {
    // From here the result is S_OK even if the file cannot be opened or lacks the dataset; the
    // caller then gets an empty list rather than a failure.
    hr = S_OK;
    // The file lives in this inner block so that it is closed before DeleteFile, which would fail
    // on a handle opened without delete sharing. It also outlives the dataset that reads from it.
    CTextFile file(temp, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
    if (file.IsOpen()) {
      if (std::unique_ptr<CCsvDataset> dataset = GetDataset(&file, name)) {
        while (dataset->ReadRecord()) {
          const LONG id = dataset->GetIntAt(0, 0);
          LPCTSTR caption = dataset->GetStringAt(1);
          // Records without a positive ID or without a caption are passed over.
          if (id > 0 && caption != nullptr && caption[0] != 0) read(id, caption);
        }
      }
    }
  }
  DeleteFile(temp);
  return hr;
}

CPlaceItems* CDlgRapidEntry::GetPlaces() {
  // The list is loaded once and kept until FreePlaces. A load that failed leaves the pointer null,
  // so the next call tries again.
  if (m_pPlaces != nullptr) return m_pPlaces;
  // Above 0 the main program has the file open and is asked for the list; at 0 the file is read
  // directly. Below 0 it did not answer, so neither is tried and null is returned.
  const int open = CVBQAppHelper::QueryFileOpenInApp(GetDataFilePath());
  if (open > 0) {
    LoadPlacesFromApp();
  } else if (open == 0) {
    LoadPlacesFromFile();
  }
  return m_pPlaces;
}

HRESULT CDlgRapidEntry::LoadPlacesFromApp() {
  // Held locally until the request has succeeded, so a failure leaves m_pPlaces null instead of an
  // empty list that would be kept.
  auto places = std::make_unique<CPlaceItems>();
  HRESULT hr = LoadListFromApp(
      u"Places", [](LPCTSTR file, LPCTSTR output) { return CVBQAppHelper::RequestPlaces(file, output, 0); },
      [&](LONG id, LPCTSTR caption) {
        auto* place = new CPlaceItem;
        place->SetID(id);
        place->SetCaption(caption);
        places->Add(place);
      });
  if (SUCCEEDED(hr)) m_pPlaces = places.release();
  return hr;
}

HRESULT CDlgRapidEntry::LoadPlacesFromFile() {
  CDataProvider* store = OpenDataFile(FALSE);
  if (store == nullptr) return E_FAIL;
  m_pPlaces = new CPlaceItems;
  HRESULT hr = store->GetPlaceList(m_pPlaces);
  if (FAILED(hr)) {
    // Reported while the store is still open, as the error text comes from it.
    CheckResult(hr, store->GetLastErrorText().Text(), nullptr);
    FreePlaces();
  }
  CloseDataFile();
  return hr;
}

void CDlgRapidEntry::FreePlaces() {
  delete m_pPlaces;
  m_pPlaces = nullptr;
}

// Returns a new list, never null, which the caller has to delete. It stays empty when the main
// program does not answer or the file cannot be opened; the opening is silent here.
CTodoItemList* CDlgRapidEntry::GetRootItems() {
  auto* list = new CTodoItemList;
  const int open = CVBQAppHelper::QueryFileOpenInApp(GetDataFilePath());
  if (open > 0) {
    LoadRootItemsFromApp(list);
  } else if (open == 0 && OpenDataFile(TRUE) != nullptr) {
    LoadRootItemsFromFile(list);
  }
  // Covers the paths that did not pass through CloseDataFile; after CloseDataFile the handle is
  // null already.
  CDataProvider::ReleaseLock(m_hLock);
  m_hLock = nullptr;
  return list;
}

HRESULT CDlgRapidEntry::LoadRootItemsFromApp(CTodoItemList* list) {
  return LoadListFromApp(
      u"TodoItems", [](LPCTSTR file, LPCTSTR output) { return CVBQAppHelper::RequestRootItems(file, output); },
      [&](LONG id, LPCTSTR caption) {
        auto* item = new CTodoItem;
        item->SetID(id);
        item->SetCaption(caption);
        list->push_back(item);
      });
}

// Needs an open store, which GetRootItems makes sure of, and closes it on success and failure
// alike.
HRESULT CDlgRapidEntry::LoadRootItemsFromFile(CTodoItemList* list) {
  HRESULT hr = m_pProvider->GetRootTodoItems(list);
  if (FAILED(hr)) CheckResult(hr, m_pProvider->GetLastErrorText().Text(), nullptr);
  CloseDataFile();
  return hr;
}

// --- adding a task ---

void CDlgRapidEntry::OnAddTaskClicked() {
  // The button asks for a file not yet chosen; Close keeps such a task for
  // the next opening without a word.
  if (m_edtCaption.GetWindowTextLength() > 0 && GetDataFilePath().IsEmpty()) {
    StopBox(IDS_RTE_NO_FILE, IDS_RTE_NO_FILE_CAPTION);
    return;
  }
  OnAddTaskButton();
}

// Returns 1 when the task was stored and the inputs were cleared, else 0 with the typed values
// left in place.
int CDlgRapidEntry::OnAddTaskButton() {
  int stored = 0;
  if (m_edtCaption.GetWindowTextLength() > 0 && !GetDataFilePath().IsEmpty() && OpenDataFile(FALSE) != nullptr) {
    try {
      stored = OnAddTask();
    } catch (...) {
      // An exception must not leave the store open and the data file locked for others, so both
      // are given up before it goes on.
      CloseDataFile();
      throw;
    }
    CloseDataFile();
  }
  CDataProvider::ReleaseLock(m_hLock);
  m_hLock = nullptr;
  UpdateControls();
  return stored;
}

// Builds the note and reminder from the controls, then picks one of four ways: keep the task if
// the main program is silent, send it if the program has the file open, finish at once if an
// earlier try already stored it, or write it in a transaction. OnAddTaskButton has opened the file
// before, so the ways that do not write close it first.
int CDlgRapidEntry::OnAddTask() {
  GetLog()->Enter(u"OnAddTask()");
  CString caption, notes;
  m_edtCaption.GetWindowText(caption);
  m_edtNotes.GetWindowText(notes);
  const CString path = GetDataFilePath();
  GetLog()->Write(u"Caption: %s, data file: %s", caption.GetString(), path.GetString());
  int stored = 0;
  if (!caption.IsEmpty() && !path.IsEmpty()) {
    std::unique_ptr<CNoteItem> note;
    if (!notes.IsEmpty()) {
      note = std::make_unique<CNoteItem>();
      note->SetNote(notes);
    }
    std::unique_ptr<CReminderItem> reminder;
    if (m_chkReminder.GetCheck() == BST_CHECKED) {
      COleDateTime alert = GetDueDateTime();
      // A DATE up to 100.0, which is 9 April 1900, counts as no due time. The remembered due time
      // is taken instead, or ten minutes from now: at 14:00 the reminder is set to 14:10.
      if (static_cast<DATE>(alert) <= 100.0) {
        alert = m_dtRememberedDue.GetStatus() == COleDateTime::valid
                    ? m_dtRememberedDue
                    : COleDateTime(static_cast<DATE>(COleDateTime::GetCurrentTime()) + 10 * kMinuteAsDays);
      }
      reminder = std::make_unique<CReminderItem>();
      reminder->LoadSystemAlertDefaults();
      reminder->SetReminderDateTime(alert);
      reminder->SetReminderState(1);
      reminder->SetNextAlertDateTime(alert);
    }
    // A try of the task whose request went unanswered repeats its UID, so
    // that the file holds the task once whichever of them stored it.
    const CRapidEntrySettings* settings = GetRapidEntrySettings();
    const CString unansweredUID = settings->UnansweredUID.Text();
    // The UID is repeated only for the file it was sent to, compared without regard to case. In
    // another file the task is a new one and gets a UID of its own.
    m_strRetryUID =
        !unansweredUID.IsEmpty() && path.CompareNoCase(settings->UnansweredFile.Text()) == 0 ? unansweredUID : CString();
    if (!m_strRetryUID.IsEmpty()) GetLog()->Write(u"The try of %s, which went unanswered.", m_strRetryUID.GetString());
    // A main program that does not answer may well have the file open: it
    // is then neither written here nor sent to, and the values stay.
    const int openByApp = CVBQAppHelper::QueryFileOpenInApp(path);
    if (openByApp < 0) {
      GetLog()->Error(u"The main program does not answer; the task is kept.");
      // Closed before the box, so that the main program is not kept from the file while the user
      // reads.
      CloseDataFile();
      StopBox(IDS_RTE_SEND_FAILED, IDS_RTE_OPEN_FAILED_CAPTION);
    } else if (openByApp > 0) {
      // The lock goes before the send: the main program may need it to finish what it is doing.
      CloseDataFile();
      // With TRUE the task is built from the controls alone, which is why it works after the store
      // has been closed.
      if (std::unique_ptr<CTodoItem> item = CreateTask(TRUE)) {
        GetLog()->Write(u"The file is open by VBQ, send task to it.");
        stored = SendTaskToApp(item.get(), note.get(), reminder.get());
      }
    } else if (const HRESULT found = m_pProvider != nullptr && !m_strRetryUID.IsEmpty()
                                         ? FindTaskByUID(m_pProvider.get(), m_strRetryUID)
                                         : S_FALSE;
               FAILED(found)) {
      // If it is not known whether the task is there, storing it could double it, so the try ends
      // here and the values stay.
      ReportStoreFailure(found);
    } else if (found == S_OK) {
      GetLog()->Write(u"The task %s is in the file already.", m_strRetryUID.GetString());
      CloseDataFile();
      stored = FinishStoredTask(TRUE);
    } else if (m_pProvider != nullptr && SUCCEEDED(m_pProvider->BeginTransaction())) {
      // The transaction is open before CreateTask because that may have to save the inbox task as
      // parent. Each way on ends it: GetParentItem does when it fails and CreateTask returns null,
      // otherwise SaveTaskToFile does.
      if (std::unique_ptr<CTodoItem> item = CreateTask(FALSE)) {
        GetLog()->Write(u"The file is not open by VBQ, add task.");
        stored = SaveTaskToFile(item.get(), note.get(), reminder.get());
        if (stored != 0 && reminder != nullptr) {
          // Read before the move, which leaves the reminder pointer empty. The service is told
          // only after the save has succeeded.
          const LONG reminderId = reminder->GetID();
          item->SetReminder(std::move(reminder));  // deleted with the task from now on
          NotifyReminderServiceItemChange(path, 2, reminderId, item.get());
        }
      }
    }
  }
  GetLog()->Leave(u"OnAddTask() = 0x%.8x", 0u);
  return stored;
}

// For a file the main program has open, the task carries just the typed values and the selected
// parent's ID. Otherwise it also gets a real parent, an index and a version from the store. Null
// means the caption is empty or no parent could be found or made.
std::unique_ptr<CTodoItem> CDlgRapidEntry::CreateTask(BOOL bOpenByVBQ) {
  GetLog()->Enter(u"CreateTask(bOpenByVBQ: %i)", bOpenByVBQ);
  CString caption;
  m_edtCaption.GetWindowText(caption);
  std::unique_ptr<CTodoItem> item;
  std::unique_ptr<CTodoItem> parent;
  LONG parentId = -1;
  if (const int selected = m_cmbParent.GetCurSel(); selected >= 0) {
    parentId = static_cast<LONG>(m_cmbParent.GetItemData(selected));
  }
  if (!caption.IsEmpty() && !bOpenByVBQ) {
    parent = GetParentItem(parentId, TRUE, m_bInheritPlaces);
    // The parent may differ from the selected one: if that task is gone, GetParentItem returns the
    // inbox task, and its ID has to be used.
    if (parent != nullptr) parentId = parent->GetID();
  }
  if (!caption.IsEmpty() && (bOpenByVBQ || parent != nullptr)) {
    item = std::make_unique<CTodoItem>();
    const COleDateTime now = COleDateTime::GetCurrentTime();
    item->SetParentItemID(parentId);
    item->SetCaption(caption);
    // GetCurSel gives -1 without a selection, which becomes 0.
    item->SetGoalFor(m_cmbGoal.GetCurSel() >= 0 ? m_cmbGoal.GetCurSel() : 0);
    item->SetCreatedDate(now);
    item->SetLastModified(now);
    // A repeated try must carry the UID of the first one, as FindTaskByUID recognises the task by
    // nothing else.
    if (m_strRetryUID.IsEmpty()) {
      item->CreateUID();
    } else {
      item->SetUID(m_strRetryUID);
    }
    COleDateTime date;
    if (m_dtpDueDate.GetTime(date) && date.GetStatus() == COleDateTime::valid) {
      item->SetDueDateTime(GetDueDateTime());
      item->SetLeadTime(0);
    }
    item->SetItemIndex(0);
    if (parent != nullptr && m_pProvider != nullptr) {
      LONG maxIndex = 0;
      // The new task goes behind its last sibling with a gap of 100: after a highest index of 300
      // it gets 400. If the query fails, the index stays 0.
      if (SUCCEEDED(m_pProvider->GetMaxItemIndex(parentId, &maxIndex))) item->SetItemIndex(maxIndex + 100);
      LONGLONG version = 0;
      m_pProvider->GetNextVersion(&version);
      item->SetVer(version);
    }
    auto addPlace = [&](LONG placeId) {
      auto* link = new CTodoItemPlace;
      link->SetPlaceID(placeId);
      item->AddPlace(link);
    };
    // Inherited places are copied from the parent, which GetParentItem loaded with its places for
    // this purpose. In a task to be sent there is no parent object, so none are added, and
    // SendTaskToApp passes the inherit flag instead.
    if (m_bInheritPlaces == 0) {
      for (int i = 0; i < m_selPlaces.GetCount(); ++i) addPlace(m_selPlaces.GetAt(i));
    } else if (parent != nullptr) {
      for (int i = 0; i < parent->GetPlaceCount(); ++i) addPlace(parent->GetPlace(i)->GetPlaceID());
    }
    GetLog()->Write(u"Item Caption: %s", caption.GetString());
    GetLog()->Write(u"Item UID: %s", item->GetUID().GetString());
    GetLog()->Write(u"Item timestamp: %I64i", item->GetVer());
  }
  GetLog()->Leave(u"CreateTask() = 0x%.8X", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(item.get())));
  return item;
}

std::unique_ptr<CTodoItem> CDlgRapidEntry::GetParentItem(LONG id, BOOL bAllowCreate, BOOL bWithPlaces) {
  GetLog()->Enter(u"GetParentItem(parent ID: %i, AllowCreate: %i)", id, bAllowCreate);
  auto item = std::make_unique<CTodoItem>();
  HRESULT hr = S_FALSE;
  if (id > 0) {
    // Anything but S_OK, a failure included, leads to the inbox task below, as does an ID that is
    // not positive, such as the -1 for no selection.
    hr = m_pProvider->GetTodoItem(id, item.get(), bWithPlaces, FALSE, FALSE, FALSE);
    if (hr != S_OK) GetLog()->Write(u"The item id %i does not exist.", id);
  }
  if (hr != S_OK) {
    // A fresh object, so that nothing from the unsuccessful read above remains in it.
    item = std::make_unique<CTodoItem>();
    hr = m_pProvider->FindTodoItemByCaption(kInbox, -1, item.get(), TRUE);
    if (hr == S_FALSE && bAllowCreate) {
      GetLog()->Write(u"The %s does not exist, creating one...", kInbox);
      item = std::make_unique<CTodoItem>();
      const COleDateTime now = COleDateTime::GetCurrentTime();
      item->SetParentItemID(-1);
      item->SetCaption(kInbox);
      item->SetCreatedDate(now);
      item->SetLastModified(now);
      item->CreateUID();
      item->SetItemIndex(0);
      LONGLONG version = 0;
      hr = m_pProvider->GetNextVersion(&version);
      item->SetVer(version);
      // Saved inside the transaction OnAddTask began, ahead of the task, because the task needs
      // the ID of its parent.
      if (SUCCEEDED(hr)) hr = m_pProvider->SaveTodoItem(item.get(), TRUE);
      GetLog()->Write(u"The %s creation result is 0x%.8X.", kInbox, static_cast<unsigned>(hr));
    }
  }
  if (FAILED(hr)) {
    // The transaction has to end before ReportStoreFailure closes the store. The null result then
    // tells CreateTask to stop.
    m_pProvider->EndTransaction(hr);  // the task's transaction is open
    ReportStoreFailure(hr);
    item.reset();
  }
  GetLog()->Leave(u"GetParentItem() = 0x%.8x", static_cast<unsigned>(hr));
  return item;
}

// The order follows the IDs: the note is saved first because the task refers to it, and the places
// and reminder last because they refer to the task. After the first failure the remaining steps
// are skipped.
int CDlgRapidEntry::SaveTaskToFile(CTodoItem* item, CNoteItem* note, CReminderItem* reminder) {
  if (item == nullptr || m_pProvider == nullptr) return 0;
  HRESULT hr = S_OK;
  if (note != nullptr) {
    hr = m_pProvider->SaveNote(note);
    if (SUCCEEDED(hr)) item->SetNoteID(note->GetID());
  }
  if (SUCCEEDED(hr)) hr = m_pProvider->SaveTodoItem(item, TRUE);
  for (int i = 0; SUCCEEDED(hr) && i < item->GetPlaceCount(); ++i) {
    CTodoItemPlace* link = item->GetPlace(i);
    link->SetTodoItemID(item->GetID());
    hr = m_pProvider->SaveTodoItemPlace(link);
  }
  if (SUCCEEDED(hr) && reminder != nullptr) {
    reminder->SetTodoItemID(item->GetID());
    hr = m_pProvider->SaveReminder(reminder);
  }
  // Reached after success and failure alike, with the result so far as its argument. Its own
  // result replaces hr, so a failure in ending the transaction counts as a task not stored.
  hr = m_pProvider->EndTransaction(hr);
  if (FAILED(hr)) {
    ReportStoreFailure(hr);
    return 0;
  }
  return FinishStoredTask(FALSE);
}

int CDlgRapidEntry::SendTaskToApp(CTodoItem* item, CNoteItem* note, CReminderItem* reminder) {
  HWND window = ::FindWindow(u"VBQ_Notify_Class", nullptr);
  if (window == nullptr || item == nullptr) return 0;
  // A missing note or reminder still takes 4 bytes, for the -1 written in its place. With neither,
  // the block is the header, the task and 8 bytes.
  const DWORD noteSize = note != nullptr ? note->GetByteSize() : 4;
  const DWORD reminderSize = reminder != nullptr ? reminder->GetByteSize() : 4;
  // One flat block without pointers, since WM_COPYDATA copies these bytes into the other process.
  // The size must match exactly what is written below.
  std::vector<BYTE> block(ADDTASK_MESSAGE_DATA_HEADER + item->GetByteSize() + noteSize + reminderSize, 0);
  const DWORD version = 3;
  const LONG parentId = GetSelectedParentID();
  const DWORD inherit = m_bInheritPlaces != 0 ? 1 : 0;
  const LONG none = -1;
  // The header holds the version at offset 0, the parent's ID at 4 and the inherit flag at 8; the
  // task, note and reminder follow in this order.
  std::memcpy(block.data(), &version, 4);
  std::memcpy(block.data() + 4, &parentId, 4);
  std::memcpy(block.data() + 8, &inherit, 4);
  // ToByteArray returns the position behind what it wrote, where the next part starts.
  BYTE* at = item->ToByteArray(block.data() + ADDTASK_MESSAGE_DATA_HEADER);
  if (note != nullptr) {
    at = note->ToByteArray(at);
  } else {
    std::memcpy(at, &none, 4);
    at += 4;
  }
  if (reminder != nullptr) {
    reminder->ToByteArray(at);
  } else {
    std::memcpy(at, &none, 4);
  }
  COPYDATASTRUCT data{MSG_ADD_TASK, static_cast<DWORD>(block.size()), block.data()};
  DWORD_PTR reply = static_cast<DWORD_PTR>(E_FAIL);
  const LRESULT sent = SendMessageTimeout(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL,
                                          g_addTaskTimeout.load(), &reply);
  if (sent == 0) {
    // No answer: the request may still store the task (one begun runs on
    // past our time). The next try of it repeats its UID.
    GetLog()->Error(u"The main program did not answer (error %u); the task %s may be stored.",
                    static_cast<unsigned>(GetLastError()), item->GetUID().GetString());
    // OnAddTask reads the UID and file back on the next try, and FinishStoredTask compares the key
    // to see whether the values were changed since.
    GetRapidEntrySettings()->SetUnansweredTask(item->GetUID(), GetDataFilePath(), TypedTaskKey());
    StopBox(IDS_RTE_SEND_FAILED, IDS_RTE_OPEN_FAILED_CAPTION);
    return 0;
  }
  // The main program answers with its result of storing the task; a task it did not store stays typed.
  const HRESULT hr = static_cast<HRESULT>(static_cast<LONG>(reply));
  if (FAILED(hr)) {
    GetLog()->Error(u"The main program did not store the task (0x%.8x).", static_cast<unsigned>(hr));
    StopBox(hr == NOTIFY_E_JOB_RUNNING ? IDS_RTE_APP_BUSY : IDS_RTE_SEND_FAILED, IDS_RTE_OPEN_FAILED_CAPTION);
    return 0;
  }
  // S_FALSE is taken as the answer that an earlier try had already stored this task.
  return FinishStoredTask(hr == S_FALSE);
}

int CDlgRapidEntry::FinishStoredTask(BOOL bStoredBefore) {
  CRapidEntrySettings* settings = GetRapidEntrySettings();
  // Compared before the next line clears the stored key. Say "Buy milk" went unanswered and the
  // text now reads "Buy bread": the milk task is found stored, so bread stays typed, and the next
  // click stores it under a new UID.
  const bool changed = bStoredBefore && TypedTaskKey() != settings->UnansweredTyped.Text();
  if (!settings->UnansweredUID.IsEmpty()) settings->SetUnansweredTask(nullptr, nullptr, nullptr);
  if (changed) {
    GetLog()->Write(u"The task was stored as first sent; the values typed since are kept.");
    ShowBox(IDS_RTE_STORED_BEFORE, IDS_RTE_STORED_BEFORE_CAPTION, MB_ICONINFORMATION);
    return 0;
  }
  ClearInputs();
  m_edtCaption.SetFocus();
  return 1;
}

// Condenses the inputs into a short text by which two tries can be compared. A change to the
// format or the order of the fields makes keys saved earlier differ, and an unchanged task would
// then be taken for a changed one.
CString CDlgRapidEntry::TypedTaskKey() const {
  CString caption, notes;
  m_edtCaption.GetWindowText(caption);
  m_edtNotes.GetWindowText(notes);
  CString typed;
  // The due time goes in as whole minutes, so that tiny rounding differences in the DATE do not
  // change the key: a fraction of 0.5 adds 720.
  typed.Format(u"%s\n%s\n%lld\n%i\n%i\n%i\n%i", caption.GetString(), notes.GetString(),
               static_cast<long long>(std::llround(static_cast<DATE>(GetDueDateTime()) * 1440.0)),
               m_cmbGoal.GetCurSel(), static_cast<int>(GetSelectedParentID()), static_cast<int>(m_bInheritPlaces),
               m_chkReminder.GetCheck() == BST_CHECKED ? 1 : 0);
  for (int i = 0; i < m_selPlaces.GetCount(); ++i) typed.AppendFormat(u",%i", static_cast<int>(m_selPlaces.GetAt(i)));
  // Kept as a hash (FNV-1a), not as the texts themselves.
  std::uint64_t hash = 14695981039346656037ull;
  // Works on 16-bit characters, not single bytes. The product wraps at 64 bits, which is well
  // defined for an unsigned type.
  for (int i = 0; i < typed.GetLength(); ++i) {
    hash ^= static_cast<std::uint16_t>(typed[i]);
    hash *= 1099511628211ull;
  }
  CString key;
  // Both halves are padded to 8 digits, so the key has 16 in any case; a hash of 1 gives
  // 0000000000000001.
  key.Format(u"%.8X%.8X", static_cast<unsigned>(hash >> 32), static_cast<unsigned>(hash & 0xFFFFFFFFu));
  return key;
}
