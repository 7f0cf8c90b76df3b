// CVorbelDoc's load and reload: the open under the data-file lock, the first
// task of a new file, the load worker behind the progress window and the
// refresh command that swaps fresh lists into the application context.
#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "app/JobScope.h"
#include "app/ReminderNotifications.h"
#include "model/PlaceItems.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "model/TodoViewIndexItems.h"
#include "model/UndoManager.h"
#include "platform/base/OleDateTime.h"
#include "platform/gui/DialogCodes.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinMessages.h"
#include "platform/services/ReminderServiceProtocol.h"
#include "platform/system/Handle.h"
#include "platform/system/Process.h"
#include "platform/system/Thread.h"
#include "storage/CommonHelpers.h"
#include "storage/DataProvider.h"
#include "storage/DatabaseConfig.h"
#include "ui/dialogs/DlgProgress.h"
#include "vorbel/VorbelDoc.h"
#include "vorbel/VorbelViewSupport.h"

#include <exception>
#include <memory>

namespace {

// What the load worker is given; it touches nothing else.
struct LOAD_DATA_PARAMS {
  CDataProvider* pProvider = nullptr;
  CTodoTree* pTree = nullptr;
  CPlaceItems* pPlaces = nullptr;
  CTodoViewIndexItems* pViewOrder = nullptr;
  HRESULT hr = S_OK;
  PROGRESS_THREAD_INFO info;
};

// Contexts, then to-dos, then the starred order; each step only after the
// one before succeeded and only for a list that is present. The result is
// that of the last call made.
HRESULT ReadListsInTurn(CDataProvider* store, CTodoTree* tree, CPlaceItems* places,
                        CTodoViewIndexItems* viewOrder) {
  CLog* log = GetLog();
  HRESULT hr = S_OK;
  auto ending = [] { return CDataProvider::IsExitRequested() ? HRESULT_FROM_WIN32(ERROR_CANCELLED) : S_OK; };
  if (places != nullptr) {
    log->Write(u"Obtaining places");
    hr = store->GetPlaceList(places);
    if (SUCCEEDED(hr)) {
      log->Write(u"Updating missing UIDs");
      hr = places->AssignMissingUIDs(store);
    }
  }
  if (SUCCEEDED(hr)) hr = ending();
  if (SUCCEEDED(hr) && tree != nullptr) {
    log->Write(u"Obtaining to-do's");
    hr = store->GetTodoItemList(tree);
    if (SUCCEEDED(hr)) {
      log->Write(u"Updating missing UIDs");
      hr = tree->AssignMissingUIDs(store);
    }
  }
  if (SUCCEEDED(hr)) hr = ending();
  if (SUCCEEDED(hr) && viewOrder != nullptr) {
    log->Write(u"Obtaining starred");
    hr = store->GetViewIndexes(1, viewOrder);
    if (SUCCEEDED(hr) && tree != nullptr) {
      log->Write(u"Updating view UIDs");
      tree->FillViewIndexUIDs(viewOrder);
    }
  }
  return hr;
}

// The lists as ReadListsInTurn reads them. The program's end stops the load
// between the lists, and the store's load of the tree between its rows: a
// load that fails while the program ends was cut short by it
// (ERROR_CANCELLED), and what it read is of no use.
HRESULT ReadLists(CDataProvider* store, CTodoTree* tree, CPlaceItems* places, CTodoViewIndexItems* viewOrder) {
  const HRESULT hr = ReadListsInTurn(store, tree, places, viewOrder);
  if (FAILED(hr) && CDataProvider::IsExitRequested()) {
    GetLog()->Write(u"The load stops: the program is ending (0x%.8x)", static_cast<unsigned int>(hr));
    return HRESULT_FROM_WIN32(ERROR_CANCELLED);
  }
  return hr;
}

// The load worker.
UINT GetItemListProc(LPVOID param) {
  auto* block = static_cast<LOAD_DATA_PARAMS*>(param);
  CLog* log = GetLog();
  log->Enter(u"GetItemListProc()");
  log->Write(u"Setting data load thread");
  // The context keeps its own copy, which stays valid (and becomes
  // signalled) after this thread has ended and this handle is closed.
  HANDLE self = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE, 0))
    self = nullptr;
  GetAppContext().SetDataLoadThread(self);

  HRESULT hr = E_FAIL;
  if (block != nullptr && block->pProvider != nullptr) {
    log->Write(u"Setting progress window");
    block->pProvider->SetProgressWindow(block->info.hWnd);
    try {
      hr = ReadLists(block->pProvider, block->pTree, block->pPlaces, block->pViewOrder);
    } catch (const std::exception& e) {
      log->Error(u"GetItemListProc(): exception %S", e.what());
      hr = E_FAIL;
    } catch (...) {
      log->Error(u"GetItemListProc(): unknown exception");
      hr = E_FAIL;
    }
    log->Write(u"Setting progress window NULL");
    block->pProvider->SetProgressWindow(nullptr);
  }
  HWND progress = nullptr;
  if (block != nullptr) {
    block->hr = hr;
    progress = block->info.hWnd;
  }
  if (progress != nullptr) {
    log->Write(u"Posting cancel to wait window");
    PostMessage(progress, WM_COMMAND, IDCANCEL, 0);
  }
  if (self != nullptr) CloseHandle(self);
  log->Leave(u"GetItemListProc() = 0x%.8x", static_cast<unsigned int>(hr));
  return static_cast<UINT>(hr);
}

// What the lock worker is given: the file and its tries; the lock it took.
struct LOCK_TRIES_PARAMS {
  CString path;
  int nTries = 0;
  HANDLE hLock = nullptr;
  BOOL bTaken = FALSE;
  PROGRESS_THREAD_INFO info;
};

// The lock worker: tries once a second (another program may hold the file
// for a while, a device sync reading it, a quick entry writing to it).
UINT TakeLockProc(LPVOID param) {
  auto* block = static_cast<LOCK_TRIES_PARAMS*>(param);
  block->bTaken = CDataProvider::TryAcquireLock(block->nTries, block->path, &block->hLock);
  EndProgressWindow(block->info);
  return 0;
}

}  // namespace

HRESULT CVorbelDoc::OpenAndLoadLocked(CDataProvider* pProvider, LPCTSTR path, CTodoTree* pTree,
                                      CPlaceItems* pPlaces, CTodoViewIndexItems* pViewOrder, BOOL bNewFile,
                                      BOOL bShowRefusal) {
  CLog* log = GetLog();
  log->Enter(u"CVorbelDoc::OpenAndLoadLocked(`%s')", path != nullptr ? path : u"");
  if (pProvider == nullptr || path == nullptr) {
    log->Leave(u"CVorbelDoc::OpenAndLoadLocked() = E_INVALIDARG");
    return E_INVALIDARG;
  }
  // Loading from the wait for the lock on: the others are served meanwhile,
  // and the device sync waits for the load to be over.
  CAppContext& context = GetAppContext();
  context.SetDataBeingLoaded(TRUE);
  HANDLE lock = nullptr;
  if (const HRESULT locked = TakeDataFileLock(path, &lock); locked != S_OK) {
    context.SetDataBeingLoaded(FALSE);
    // Another program keeps the file: opening it now could upgrade or write
    // it under that program's feet.
    log->Error(u"The data file stays locked by another program; it is not opened.");
    pProvider->SetLastErrorText(IDS_DATAFILE_LOCKED, u"The data file is in use by another program.");
    log->Leave(u"CVorbelDoc::OpenAndLoadLocked() = 0x%.8x", static_cast<unsigned int>(locked));
    return locked;
  }
  HRESULT hr = E_FAIL;
  try {
    hr = OpenAndLoad(pProvider, path, pTree, pPlaces, pViewOrder, bNewFile, bShowRefusal);
  } catch (const std::exception& e) {
    log->Error(u"CVorbelDoc::OpenAndLoad(): exception %S", e.what());
    hr = E_FAIL;
  } catch (...) {
    log->Error(u"CVorbelDoc::OpenAndLoad(): unknown exception");
    hr = E_FAIL;
  }
  context.SetDataBeingLoaded(FALSE);
  CDataProvider::ReleaseLock(lock);
  log->Leave(u"CVorbelDoc::OpenAndLoadLocked() = 0x%.8x", static_cast<unsigned int>(hr));
  return hr;
}

HRESULT CVorbelDoc::TakeDataFileLock(LPCTSTR path, HANDLE* phLock) {
  for (int left = GetLockTries(); left > 0;) {
    const int tries = left < kSilentLockTries ? left : kSilentLockTries;
    // The tries wait behind the progress window: the screen goes on
    // answering while another program has the file.
    LOCK_TRIES_PARAMS block;
    block.path = path;
    block.nTries = tries;
    if (!RunBehindProgress(TakeLockProc, &block, &block.info, u"Wait for the data file")) TakeLockProc(&block);
    *phLock = block.hLock;
    if (block.bTaken) return S_OK;
    left -= tries;
    if (left <= 0 || CDataProvider::IsExitRequested()) break;
    if (!AskToWaitForLock(path)) {
      // An end of the program answers the question too.
      if (CDataProvider::IsExitRequested()) break;
      return HRESULT_FROM_WIN32(ERROR_CANCELLED);
    }
  }
  return HRESULT_FROM_WIN32(ERROR_LOCK_VIOLATION);
}

HRESULT CVorbelDoc::OpenAndLoad(CDataProvider* pProvider, LPCTSTR path, CTodoTree* pTree, CPlaceItems* pPlaces,
                                CTodoViewIndexItems* pViewOrder, BOOL bNewFile, BOOL bShowRefusal) {
  CWaitCursorScope wait;
  if (!CheckDataFile(path, bShowRefusal, nullptr)) return S_FALSE;
  HRESULT hr = pProvider->Open(path, u"", u"", -1, TRUE);
  if (hr != S_OK) return hr;
  GetLog()->Write(u"TS withing db after opening is (ts): %I64i", pProvider->GetCurrentVersion());
  if (bNewFile) CreateFirstTask(pProvider);
  return LoadData(pProvider, pTree, pPlaces, pViewOrder);
}

HRESULT CVorbelDoc::CreateFirstTask(CDataProvider* pProvider) {
  if (pProvider == nullptr) return E_INVALIDARG;
  LONGLONG version = 0;
  HRESULT hr = pProvider->GetNextVersion(&version);
  if (FAILED(hr)) return hr;
  CString caption;
  caption.LoadString(IDS_NEW_TASK);
  COleDateTime now = COleDateTime::GetCurrentTime();
  auto* item = new CTodoItem();
  item->SetCaption(caption);
  item->SetParentItemID(-1);
  item->SetVer(version);
  item->SetCreatedDate(now);
  item->SetLastModified(now);
  item->SetItemIndex(100);
  item->CreateUID();
  GetAppContext().SetOutlineViewFlag(OUTLINE_FLAG_RECENTLY_MODIFIED, TRUE);
  HRESULT saved = pProvider->SaveTodoItem(item, TRUE);
  if (FAILED(saved)) GetLog()->Error(u"The first task was not saved: 0x%.8x", static_cast<unsigned int>(saved));
  delete item;
  return hr;
}

HRESULT CVorbelDoc::DoLoadData(CDataProvider* pProvider, CTodoTree* pTree, CPlaceItems* pPlaces,
                               CTodoViewIndexItems* pViewOrder) {
  CLog* log = GetLog();
  log->Enter(u"CVorbelDoc::DoLoadData()");
  HRESULT hr = E_INVALIDARG;
  if (pProvider != nullptr) {
    LOAD_DATA_PARAMS block;
    block.pProvider = pProvider;
    block.pTree = pTree;
    block.pPlaces = pPlaces;
    block.pViewOrder = pViewOrder;
    if (RunBehindProgress(GetItemListProc, &block, &block.info, u"Load data")) {
      hr = block.hr;
    } else {
      log->Error(u"The load worker cannot be started; loading here.");
      hr = ReadLists(pProvider, pTree, pPlaces, pViewOrder);
    }
  }
  if (FAILED(hr)) SetLastLoadFailed(TRUE);
  log->Leave(u"CVorbelDoc::DoLoadData() = 0x%.8x", static_cast<unsigned int>(hr));
  return hr;
}

HRESULT CVorbelDoc::LoadData(CDataProvider* pProvider, CTodoTree* pTree, CPlaceItems* pPlaces,
                             CTodoViewIndexItems* pViewOrder) {
  try {
    return DoLoadData(pProvider, pTree, pPlaces, pViewOrder);
  } catch (const std::exception& e) {
    GetLog()->Error(u"CVorbelDoc::LoadData(): exception %S", e.what());
  } catch (...) {
    GetLog()->Error(u"CVorbelDoc::LoadData(): unknown exception");
  }
  SetLastLoadFailed(TRUE);
  return E_FAIL;
}

void CVorbelDoc::OnFileRefreshCommand() {
  if (platform::gui::MessageNesting() <= 1) {
    OnFileRefresh();
    return;
  }
  // The reload asked for, or the post of one put off before that a second
  // command's loop took: owed until it has run. Dropped here, it would leave
  // the lists older than the file and the scopes handed to it open.
  m_pRefreshPutOff->bOwed = TRUE;
  if (m_pRefreshPutOff->bCallWaiting) return;
  GetLog()->Write(u"A command waits beneath the reload; it runs once that command has returned.");
  m_pRefreshPutOff->bCallWaiting = TRUE;
  platform::gui::CallWhenUnnested([this, putOff = std::weak_ptr<RefreshPutOff>(m_pRefreshPutOff)] {
    if (!putOff.expired()) AskForOwedReload();
  });
}

void CVorbelDoc::AskForOwedReload() {
  m_pRefreshPutOff->bCallWaiting = FALSE;
  if (!m_pRefreshPutOff->bOwed) return;  // a reload ran meanwhile
  CWnd* main = AfxGetMainWnd();
  const HWND target = main != nullptr ? main->GetSafeHwnd() : nullptr;
  // A post that fails is tried again from the loop until it goes.
  if (CJobScope::PostReload(target, ID_FILE_REFRESH)) return;
  GetLog()->Error(u"No window takes the reload put off beneath a command; it runs now that no command waits.");
  OnFileRefresh();
}

void CVorbelDoc::OnFileRefresh() {
  CLog* log = GetLog();
  log->Enter(u"CVorbelDoc::OnFileRefresh()");
  m_pRefreshPutOff->bOwed = FALSE;
  // From the first step until the pages show the new lists; the jobs that
  // asked for this reload end with it.
  CJobScope job;
  CAppContext& context = GetAppContext();
  CDataProvider* store = context.GetProvider();
  if (store == nullptr) {
    CJobScope::EndHandedScopes();
    log->Leave(u"CVorbelDoc::OnFileRefresh(): no data file is open");
    return;
  }
  CString path(store->GetFilePath() != nullptr ? store->GetFilePath() : u"");
  try {
    context.SetDataBeingLoaded(TRUE);
    log->Write(u"Clearing undo");
    if (CUndoManager* undo = context.GetUndoManager()) undo->Clear();
    log->Write(u"Notifying reminders service");
    NotifyReminderServiceReloadStart(path);
    log->Write(u"Flushing data");
    // Lists read beside counters that were not are not the file's: the
    // reload fails, and the next sync's end reads the file again.
    const HRESULT counters = store->InitCounters();
    CTodoItem* zoom = context.GetZoomItem();
    const BOOL zoomed = zoom != nullptr;
    const LONG zoomId = zoomed ? zoom->GetID() : 0;

    log->Write(u"Creating lists");
    LoadedLists lists;
    log->Write(u"Loading data");
    HRESULT hr = counters;
    if (FAILED(counters)) {
      SetLastLoadFailed(TRUE);
    } else {
      hr = LoadData(store, lists.pTree.get(), lists.pPlaces.get(), lists.pViewOrder.get());
    }
    if (FAILED(hr)) {
      log->Write(u"Data reload failed, hr = 0x%.8x", static_cast<unsigned int>(hr));
      // The program's end needs no report; the lists loaded before stay.
      CString why = LastErrorText(store);
      if (FAILED(counters) && why.IsEmpty()) why = u"The data file's version counter cannot be read.";
      if (hr != HRESULT_FROM_WIN32(ERROR_CANCELLED)) CheckResult(hr, why, nullptr);
    } else {
      log->Write(u"Closing document");
      DoCloseDocument(FALSE, FALSE);
      CJobScope::Reached(JobPoint::kHandOver);
      log->Write(u"Setting data provider");
      context.ReinstallDataProvider();
      lists.HandToContext();
      if (CDatabaseConfig* config = context.GetDatabaseConfig()) config->ClearCache();
      if (zoomed) context.SetZoomItem(context.GetTodoTree()->FindItem(nullptr, zoomId));
      log->Write(u"Clearing 'loading' flag");
      context.SetDataBeingLoaded(FALSE);
      if (IsMainWindowGone()) {
        log->Write(u"CVorbelDoc::OnFileRefresh(): The main window seems to be destroyed");
        PostQuitMessage(0);
      } else {
        log->Enter(u"Sending WM_DATA_RELOADED...");
        context.GetUi()->SendToDescendants(WM_DATA_RELOADED, 0, 0);
        log->Leave(u"WM_DATA_RELOADED sent.");
      }
    }
    log->Write(u"Clearing 'loading' flag.");
    context.SetDataBeingLoaded(FALSE);
    NotifyReminderServiceReloadEnd(path);
  } catch (const std::exception& e) {
    log->Error(u"CVorbelDoc::OnFileRefresh(): exception %S", e.what());
  } catch (...) {
    log->Error(u"CVorbelDoc::OnFileRefresh(): unknown exception");
  }
  log->Write(u"Clearing 'loading' flag finally");
  context.SetDataBeingLoaded(FALSE);
  if (context.GetTodoTree() != nullptr) {
    log->Write(u"Posting a message to the reminders service");
    PostToReminderService(WM_REM_REFRESH, 0, REM_REFRESH_MARKER);
  }
  CJobScope::EndHandedScopes();
  log->Leave(u"CVorbelDoc::OnFileRefresh()");
}
