#include "vorbel/VorbelDoc.h"

#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "app/JobScope.h"
#include "app/ReminderNotifications.h"
#include "model/PlaceItems.h"
#include "model/TodoTree.h"
#include "model/TodoViewIndexItems.h"
#include "model/UndoManager.h"
#include "platform/base/Bstr.h"
#include "platform/gui/Activation.h"
#include "platform/gui/DialogCodes.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/Message.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/View.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/WinThread.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Handle.h"
#include "platform/system/Process.h"
#include "platform/system/Wait.h"
#include "resources/include/framework_commands.rh"
#include "storage/CommonHelpers.h"
#include "storage/DataFileOpen.h"
#include "storage/DataProvider.h"
#include "storage/DatabaseConfig.h"
#include "ui/dialogs/DlgProgress.h"
#include "ui/pages/UiCommon.h"
#include "vorbel/CommandLineRunner.h"
#include "vorbel/MainFrame.h"
#include "vorbel/VorbelApp.h"
#include "vorbel/VorbelViewSupport.h"

#include <atomic>
#include <exception>

namespace {

std::atomic<BOOL> g_dataFileOpened{FALSE};
std::atomic<BOOL> g_lastLoadFailed{FALSE};
std::atomic<int> g_lockTries{CVorbelDoc::kDefaultLockTries};

const platform::ProcessHookListing kDocFlagsListing{"the document's process flags", [] {
  return "opened " + platform::NumberReading(g_dataFileOpened.load()) + ", load failed " +
         platform::NumberReading(g_lastLoadFailed.load()) + ", lock tries " + platform::NumberReading(g_lockTries.load());
}};

// Save As: what the copy worker is given.
struct SAVE_AS_PARAMS {
  CDataProvider* pProvider = nullptr;
  LPCTSTR targetPath = nullptr;
  LPCTSTR login = u"";
  LPCTSTR password = u"";
  HRESULT hr = S_OK;
  PROGRESS_THREAD_INFO info;
};

// The Save As worker: copies the open file to the target.
UINT SaveAsProc(LPVOID param) {
  auto* block = static_cast<SAVE_AS_PARAMS*>(param);
  GetLog()->Enter(u"SaveAsProc()");
  HRESULT hr = E_FAIL;
  try {
    block->pProvider->SetProgressWindow(block->info.hWnd);
    hr = block->pProvider->CopyDatabase(block->targetPath, block->login, block->password);
  } catch (const std::exception& e) {
    GetLog()->Error(u"SaveAsProc(): exception %S", e.what());
  } catch (...) {
    GetLog()->Error(u"SaveAsProc(): unknown exception");
  }
  block->pProvider->SetProgressWindow(nullptr);
  block->hr = hr;
  HWND progress = block->info.hWnd;
  // The block may be gone once the window closes: touch it no more.
  if (progress != nullptr) PostMessage(progress, WM_COMMAND, IDCANCEL, 0);
  GetLog()->Leave(u"SaveAsProc() = 0x%.8x", static_cast<unsigned int>(hr));
  return static_cast<UINT>(hr);
}

BOOL FileExists(LPCTSTR path) { return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES ? TRUE : FALSE; }

}  // namespace

IMPLEMENT_DYNCREATE(CVorbelDoc, CDocument)

BEGIN_MESSAGE_MAP(CVorbelDoc, CDocument)
  ON_COMMAND(ID_FILE_REFRESH, &CVorbelDoc::OnFileRefreshCommand)
  ON_COMMAND(ID_FILE_SAVE_AS, &CVorbelDoc::OnFileSaveAs)
END_MESSAGE_MAP()

CVorbelDoc::CVorbelDoc() = default;
CVorbelDoc::~CVorbelDoc() = default;

// --- process-wide flags and switches ---

BOOL CVorbelDoc::IsDataFileOpened() { return g_dataFileOpened.load(); }
BOOL CVorbelDoc::GetLastLoadFailed() { return g_lastLoadFailed.load(); }
void CVorbelDoc::SetLastLoadFailed(BOOL bFailed) { g_lastLoadFailed.store(bFailed ? TRUE : FALSE); }
void CVorbelDoc::SetLockTries(int nTries) { ExchangeLockTries(nTries); }
int CVorbelDoc::GetLockTries() { return g_lockTries.load(); }
int CVorbelDoc::ExchangeLockTries(int nTries) { return g_lockTries.exchange(nTries > 0 ? nTries : kDefaultLockTries); }

CVorbelDoc::ProcessFlags CVorbelDoc::ExchangeProcessFlags(ProcessFlags flags) {
  return {g_dataFileOpened.exchange(flags.bDataFileOpened), g_lastLoadFailed.exchange(flags.bLastLoadFailed)};
}

// --- small helpers ---

CVorbelDoc::LoadedLists::LoadedLists()
    : pTree(std::make_unique<CTodoTree>()),
      pPlaces(std::make_unique<CPlaceItems>()),
      pViewOrder(std::make_unique<CTodoViewIndexItems>()) {}
CVorbelDoc::LoadedLists::LoadedLists(LoadedLists&&) noexcept = default;
CVorbelDoc::LoadedLists& CVorbelDoc::LoadedLists::operator=(LoadedLists&&) noexcept = default;
CVorbelDoc::LoadedLists::~LoadedLists() = default;

void CVorbelDoc::LoadedLists::HandToContext() {
  CAppContext& context = GetAppContext();
  context.SetTodoTree(std::move(pTree));
  context.SetPlaceItems(std::move(pPlaces));
  context.SetViewIndexes(std::move(pViewOrder));
}

BOOL CVorbelDoc::RunBehindProgress(UINT (*proc)(void*), void* block, PROGRESS_THREAD_INFO* info, LPCTSTR caption) {
  return RunBehindProgressWindow(proc, block, info, caption, AfxGetMainWnd());
}

CMainFrame* CVorbelDoc::GetMainFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

CFrameWnd* CVorbelDoc::GetOwnFrame() {
  POSITION pos = GetFirstViewPosition();
  CView* view = pos != nullptr ? GetNextView(pos) : nullptr;
  return view != nullptr ? view->GetParentFrame() : nullptr;
}

BOOL CVorbelDoc::ShowFrameForLoad() {
  // The first file loads behind the progress window in the frame that will
  // show it, as a reload does, instead of on an empty screen. The frame does
  // not take the activation: should the open fail, it goes again unseen by
  // the notify window's end-of-program rule.
  CWinApp* app = AfxGetApp();
  CFrameWnd* frame = GetOwnFrame();
  if (app == nullptr || app->m_pMainWnd != nullptr || frame == nullptr || frame->m_hWnd == nullptr) return FALSE;
  app->m_pMainWnd = frame;
  frame->ShowWindow(SW_SHOWNA);
  return TRUE;
}

void CVorbelDoc::HideFrameAfterFailedLoad() {
  CFrameWnd* frame = GetOwnFrame();
  if (frame != nullptr && frame->m_hWnd != nullptr) frame->ShowWindow(SW_HIDE);
  // The template destroys it: it must not be the main window then, nor one
  // whose end ends the program (the start's list comes back).
  if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == frame) {
    app->m_pMainWnd = nullptr;
    CMainFrame::ExchangeMainWindowActivated(FALSE);
  }
}

BOOL CVorbelDoc::IsMainWindowGone() {
  if (AfxGetApp() == nullptr) return FALSE;  // no program around us (tests)
  CWnd* main = AfxGetMainWnd();
  return main == nullptr || !::IsWindow(main->GetSafeHwnd()) ? TRUE : FALSE;
}

std::unique_ptr<CDataProvider> CVorbelDoc::CreateStoreLike(CDataProvider* pProvider) {
  CString name(pProvider->GetProviderName());
  const BOOL sqlite = name == u"sqlite3" ? TRUE : FALSE;
  const BOOL sqlCe = name == u"mssql" ? TRUE : FALSE;
  return std::unique_ptr<CDataProvider>(CDataProvider::CreateDataProvider(name == u"cdb31" ? TRUE : FALSE, sqlite, sqlCe));
}

CString CVorbelDoc::LastErrorText(CDataProvider* pProvider) {
  if (pProvider == nullptr) return CString();
  return CString(pProvider->GetLastErrorText().Text());
}

BOOL CVorbelDoc::ConfirmReplace(LPCTSTR path) {
  CString text;
  text.Format(ui_common::LoadText(IDS_REPLACE_EXISTING), path);
  CWnd* main = AfxGetMainWnd();
  return MessageBox(main != nullptr ? main->GetSafeHwnd() : nullptr, text, ui_common::LoadText(IDS_CREATE_DATAFILE),
                    MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES
             ? TRUE
             : FALSE;
}

void CVorbelDoc::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU) {
  if (m_bRefusedOpen) {
    m_bRefusedOpen = FALSE;
    return;
  }
  CDocument::SetPathName(lpszPathName, bAddToMRU);
}

// --- the file check ---

BOOL CVorbelDoc::CheckDataFile(LPCTSTR path, BOOL bShowMessage, DATA_FILE_KIND* pKind) {
  if (path == nullptr) path = u"";
  if (pKind != nullptr) *pKind = DATA_FILE_KIND{};
  if (!CheckFileExists(path, bShowMessage)) return FALSE;
  // The kind tests take what they cannot read for a Windows CE volume: a
  // file shorter than every data file is none, whatever its name.
  if (IsTooShortForData(path)) {
    if (bShowMessage)
      MessageBox(GetForegroundWindow(), ui_common::LoadText(IDS_INVALID_FILE), ui_common::LoadText(IDS_INVALID_FORMAT_CAPTION),
                 MB_OK | MB_ICONSTOP);
    return FALSE;
  }
  DATA_FILE_KIND kind;
  kind.bDesktop = CDataProvider::IsDesktopVBQFile(SysAllocString(path));
  kind.bCDB = !kind.bDesktop && CDataProvider::IsValidCDBFile(SysAllocString(path));
  kind.bSQLite = !kind.bDesktop && !kind.bCDB && CDataProvider::IsValidSQLiteFile(SysAllocString(path));
  kind.bSQLCe = CDataProvider::IsValidSQLCeFile(SysAllocString(path));
  if (pKind != nullptr) *pKind = kind;
  if (!kind.bDesktop && (kind.bCDB || kind.bSQLite || kind.bSQLCe)) return TRUE;
  if (bShowMessage) {
    UINT text = kind.bDesktop ? IDS_DESKTOP_FILE : IDS_INVALID_FILE;
    UINT caption = kind.bDesktop ? IDS_OPEN_ERROR_CAPTION : IDS_INVALID_FORMAT_CAPTION;
    MessageBox(GetForegroundWindow(), ui_common::LoadText(text), ui_common::LoadText(caption), MB_OK | MB_ICONSTOP);
  }
  return FALSE;
}

// --- open ---

BOOL CVorbelDoc::OnOpenDocument(LPCTSTR lpszPathName) {
  GetLog()->Enter(u"CVorbelDoc::OnOpenDocument(`%s')", lpszPathName != nullptr ? lpszPathName : u"");
  m_bRefusedOpen = FALSE;
  DATA_FILE_KIND kind;
  if (!CheckDataFile(lpszPathName, FALSE, &kind)) {
    CheckDataFile(lpszPathName, TRUE, nullptr);
    // The framework takes the open as done; the open data stay. With no
    // data open there is nothing to stay: the open failed.
    if (GetAppContext().GetProvider() == nullptr) {
      GetLog()->Leave(u"CVorbelDoc::OnOpenDocument(): the file is refused, nothing is open");
      return FALSE;
    }
    m_bRefusedOpen = TRUE;
    GetLog()->Leave(u"CVorbelDoc::OnOpenDocument(): the file is refused");
    return TRUE;
  }

  // A first try with ADO CE 3.1 keeps its refusal to itself: the try with
  // ADO CE 3.0 that follows shows it.
  const STORE_ENGINE engine{CDataProvider::GetUseADOCE31() != 0 ? TRUE : FALSE,
                            CDataProvider::GetSQLiteSupport() && kind.bSQLite ? TRUE : FALSE,
                            CDataProvider::GetSQLCeSupport() && kind.bSQLCe ? TRUE : FALSE};
  // From the first step until the lists are the program's.
  CJobScope job;
  // While nothing else is open, the file that other starts' task switches act on.
  CCommandLineRunner::COpening opening(lpszPathName);
  LoadedLists lists;
  const BOOL frameShown = ShowFrameForLoad();
  NotifyReminderServiceReloadStart(lpszPathName);
  std::unique_ptr<CDataProvider> store;
  HRESULT hr = OpenDataFile(&CDataProvider::CreateDataProvider, engine, AdoCeSwitch::kKeep,
                            [&](CDataProvider& tried, BOOL bLastTry) {
                              lists = LoadedLists();
                              return OpenAndLoadLocked(&tried, lpszPathName, lists.pTree.get(), lists.pPlaces.get(),
                                                       lists.pViewOrder.get(), FALSE, bLastTry);
                            },
                            &store);
  NotifyReminderServiceReloadEnd(lpszPathName);

  if (hr != S_OK) {
    if (frameShown) HideFrameAfterFailedLoad();
    // The person who chose to leave a file in use needs no report on it, nor
    // does a load that the program's end cut short.
    const BOOL left = hr == HRESULT_FROM_WIN32(ERROR_CANCELLED);
    if (!left) ReportOpenFailure(lpszPathName, hr, store.get());
    BOOL handled = FALSE;
    if (FAILED(hr) && !left) ReportDataError(store.get(), hr, &handled, lpszPathName);
    if (handled) PostQuitMessage(0);
    GetLog()->Leave(u"CVorbelDoc::OnOpenDocument() = FALSE (0x%.8x)", static_cast<unsigned int>(hr));
    return FALSE;
  }

  DoCloseDocument(TRUE, TRUE);
  CJobScope::Reached(JobPoint::kHandOver);
  GetAppContext().SetDataProvider(std::move(store));
  lists.HandToContext();
  g_dataFileOpened.store(TRUE);
  CCommandLineRunner::ServedFileChanged();
  if (CMainFrame* frame = GetMainFrame()) frame->SetPurgeTimer(TRUE);
  if (IsReadOnlyFile(lpszPathName)) ShowReadOnlyNotice(lpszPathName);
  GetLog()->Leave(u"CVorbelDoc::OnOpenDocument() = TRUE");
  return TRUE;
}

// --- File New ---

BOOL CVorbelDoc::OnNewDocument() {
  GetLog()->Enter(u"CVorbelDoc::OnNewDocument()");
  CString title = ui_common::LoadText(IDS_CREATE_DATAFILE);
  CFileDialog dialog(FALSE, u".vbd", u"VBQ", OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
                     u"Quendrix Datafiles|*.vbd||", AfxGetMainWnd());
  dialog.m_ofn.lpstrTitle = title;

  BOOL result = FALSE;
  if (dialog.DoModal() != IDOK) {
    if (CMainFrame* frame = GetMainFrame()) frame->ShowCommandBar();
  } else {
    const STORE_ENGINE engine = EngineForNewFile();
    CString path = dialog.GetPathName();
    if (engine.bSQLCe) path += u"x";
    // The dialog asked about its own name only: a different final name that
    // exists is asked about here.
    if (path != dialog.GetPathName() && FileExists(path) && !ConfirmReplace(path)) {
      GetLog()->Write(u"The existing file is kept; nothing is created.");
    } else {
      CJobScope job;
      NotifyReminderServiceReloadStart(path);
      NotifyReminderServiceCreateStart(path);
      // Made whole, with its first task, before it replaces a file of that
      // name. A file that ADO CE 3.0 made keeps the program on ADO CE 3.0.
      std::unique_ptr<CDataProvider> store;
      HRESULT hr = OpenDataFile(
          &CDataProvider::CreateDataProvider, engine, AdoCeSwitch::kClearAfterFallback,
          [&path](CDataProvider& tried, BOOL) { return CreateDataFile(&tried, path, u"", u""); }, &store);
      if (SUCCEEDED(hr)) {
        CAppContext& context = GetAppContext();
        context.GetSettings().AddKnownDataFile(path);
        LoadedLists lists;
        hr = OpenAndLoadLocked(store.get(), path, lists.pTree.get(), lists.pPlaces.get(), lists.pViewOrder.get(), FALSE,
                               TRUE);
        if (hr == S_OK && CDocument::OnNewDocument()) {
          DoCloseDocument(TRUE, TRUE);
          CJobScope::Reached(JobPoint::kHandOver);
          if (CUndoManager* undo = context.GetUndoManager()) undo->Clear();
          context.SetDataProvider(std::move(store));
          lists.HandToContext();
          g_dataFileOpened.store(TRUE);
          CDocument::SetPathName(path);
          CCommandLineRunner::ServedFileChanged();
          result = TRUE;
        }
      }
      NotifyReminderServiceCreateEnd(path);
      NotifyReminderServiceReloadEnd(path);
      if (!result) {
        CheckResult(hr, LastErrorText(store.get()), nullptr);
        if (FAILED(hr)) ReportDataError(store.get(), hr, nullptr, path);
      }
    }
  }
  if (!result && !g_dataFileOpened.load()) {
    GetLog()->Write(u"No data file is open: the program ends.");
    PostQuitMessage(0);
  }
  GetLog()->Leave(u"CVorbelDoc::OnNewDocument() = %i", result);
  return result;
}

// --- Save As ---

BOOL CVorbelDoc::OnSaveDocument(LPCTSTR lpszPathName) {
  GetLog()->Enter(u"CVorbelDoc::OnSaveDocument(`%s')", lpszPathName != nullptr ? lpszPathName : u"");
  CAppContext& context = GetAppContext();
  CDataProvider* store = context.GetProvider();
  if (lpszPathName == nullptr || lpszPathName[0] == 0 || store == nullptr) {
    GetLog()->Leave(u"CVorbelDoc::OnSaveDocument() = FALSE: nothing to save");
    return FALSE;
  }
  if (context.IsCurrentFile(lpszPathName)) {
    GetLog()->Leave(u"CVorbelDoc::OnSaveDocument() = TRUE: the open file itself");
    return TRUE;
  }
  if (!CDocument::OnSaveDocument(lpszPathName)) {
    GetLog()->Leave(u"CVorbelDoc::OnSaveDocument() = FALSE");
    return FALSE;
  }
  // From the settings saved for the copy until the copy's store is the program's.
  CJobScope job;
  // The copy carries the per-file settings as they are now.
  if (CDatabaseConfig* config = context.GetDatabaseConfig()) config->SaveSettings(FALSE);

  // The copy is made under a name of its own and renamed into place when it
  // is complete, so that a copy cut short never stands at the target.
  const CString temp = CreationPath(lpszPathName);
  DiscardCreation(lpszPathName);
  SAVE_AS_PARAMS block;
  block.pProvider = store;
  block.targetPath = temp;
  if (!RunBehindProgress(SaveAsProc, &block, &block.info, u"Save data")) SaveAsProc(&block);
  HRESULT hr = block.hr;
  if (SUCCEEDED(hr)) hr = PutInPlace(temp, lpszPathName);

  // The copy is opened on a store of its own, so that the open file stays
  // open and working until the copy is known to be good.
  std::unique_ptr<CDataProvider> copy;
  if (SUCCEEDED(hr)) {
    copy = CreateStoreLike(store);
    hr = copy == nullptr ? StoreNotMade() : copy->Open(lpszPathName, u"", u"", -1, TRUE);
  }
  if (hr == S_OK) {
    context.GetSettings().AddKnownDataFile(lpszPathName);
    CJobScope::Reached(JobPoint::kHandOver);
    // The copy's store replaces the open one, with new per-file settings and
    // an empty undo history.
    context.SetDataProvider(std::move(copy));
    CCommandLineRunner::ServedFileChanged();
    GetLog()->Leave(u"CVorbelDoc::OnSaveDocument() = TRUE");
    return TRUE;
  }
  CString error = LastErrorText(copy != nullptr ? copy.get() : store);
  copy.reset();
  DiscardCreation(lpszPathName);
  if (SUCCEEDED(block.hr)) DeleteFile(lpszPathName);  // in place, but not good
  if (SUCCEEDED(hr)) hr = E_FAIL;  // an open that found nothing to open
  CheckResult(hr, error, nullptr);
  ReportDataError(store, hr, nullptr, lpszPathName);
  GetLog()->Leave(u"CVorbelDoc::OnSaveDocument() = FALSE (0x%.8x)", static_cast<unsigned int>(hr));
  return FALSE;
}

void CVorbelDoc::OnFileSaveAs() {
  CDataProvider* store = GetAppContext().GetProvider();
  if (store == nullptr) return;
  // The copy is offered under the open file's name and kind, beside it.
  const CString current(store->GetFilePath() != nullptr ? store->GetFilePath() : u"");
  CString name = current.Mid(current.ReverseFind(u'\\') + 1);
  CString extension = u".vbd";
  if (const int dot = name.ReverseFind(u'.'); dot > 0) {
    extension = name.Mid(dot);
    name = name.Left(dot);
  }
  CFileDialog dialog(FALSE, extension, name, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
                     CString(kDataFileFilter) + u"||", AfxGetMainWnd());
  if (dialog.DoModal() != IDOK) {
    if (CMainFrame* frame = GetMainFrame()) frame->ShowCommandBar();
    return;
  }
  const CString path = dialog.GetPathName();
  if (OnSaveDocument(path)) CDocument::SetPathName(path);
}

// --- close ---

void CVorbelDoc::OnCloseDocument() {
  try {
    DoCloseDocument(TRUE, TRUE);
  } catch (...) {
    GetLog()->CaughtException(u"CVorbelDoc::OnCloseDocument()");
  }
  if (AfxGetMainWnd() != nullptr) CDocument::OnCloseDocument();
}

void CVorbelDoc::DoCloseDocument(BOOL bReleaseProvider, BOOL bSaveConfig) {
  GetLog()->Enter(u"CVorbelDoc::DoCloseDocument(%i, %i)", bReleaseProvider, bSaveConfig);
  try {
    CAppContext& context = GetAppContext();
    if (CDataProvider* store = context.GetProvider()) {
      BSTR path = store->GetFilePath();
      context.GetSettings().SetLastUsedDataFile(path != nullptr ? path : u"");
    }
    if (bSaveConfig)
      if (CDatabaseConfig* config = context.GetDatabaseConfig()) config->SaveSettings(FALSE);
    // The pages empty their lists before the items go.
    context.GetUi()->SendToDescendants(WM_CLEAR_LIST, 0, 0);
    context.ReleaseData(bReleaseProvider);
  } catch (...) {
    GetLog()->Error(u"Unhandled exception in DoCloseDocument()");
  }
  GetLog()->Leave(u"CVorbelDoc::DoCloseDocument()");
}

// --- the default file of a first start ---

HRESULT CVorbelDoc::CreateDefaultDataFile(LPCTSTR path, LPCTSTR login, LPCTSTR password, BOOL bReportErrors,
                                          BOOL bADOCE31, BOOL bSQLite, BOOL bSQLCe) {
  GetLog()->Enter(u"CVorbelDoc::CreateDefaultDataFile(`%s')", path != nullptr ? path : u"");
  std::unique_ptr<CDataProvider> store(CDataProvider::CreateDataProvider(bADOCE31, bSQLite, bSQLCe));
  HRESULT hr = store == nullptr ? StoreNotMade() : S_OK;
  NotifyReminderServiceCreateStart(path);
  if (store != nullptr) hr = CreateDataFile(store.get(), path, login, password);
  if (FAILED(hr) && bReportErrors) {
    CheckResult(hr, LastErrorText(store.get()), nullptr);
    ReportDataError(store.get(), hr, nullptr, path);
  }
  NotifyReminderServiceCreateEnd(path);
  GetLog()->Leave(u"CVorbelDoc::CreateDefaultDataFile() = 0x%.8x", static_cast<unsigned int>(hr));
  return hr;
}
