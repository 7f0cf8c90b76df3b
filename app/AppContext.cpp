/*
 * Builds, swaps and tears down the state that the program's windows share. Construction makes the
 * brushes and pens, registers the Find message and installs the context as a model host; the image
 * lists and icons wait for LoadImages. When a provider or list is replaced, its holder hands back
 * the previous object, or null if it was only lent, and the deletion runs inside Guarded. The
 * per-file settings and the undo manager belong to one provider, so the functions that install a
 * provider drop both first and make new ones afterwards. Dialogs, the wait cursor and window
 * messages go out through m_pUi. The loading flag is atomic, while the thread handle that backs it
 * is guarded by a mutex.
 */
#include "app/AppContext.h"

#include "app/AppMessages.h"
#include "app/JobScope.h"
#include "model/CompleteTaskHandler.h"
#include "model/PlaceItems.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "model/TodoViewIndexItems.h"
#include "model/UndoManager.h"
#include "platform/base/OleDateTime.h"
#include "platform/gui/DialogCodes.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/WinThread.h"
#include "platform/gui/Window.h"
#include "platform/gui/Wnd.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/gui/gdi/Images.h"
#include "platform/system/Process.h"
#include "platform/system/SystemInfo.h"
#include "platform/system/Thread.h"
#include "platform/system/Wait.h"
#include "storage/CommonHelpers.h"
#include "storage/DataProvider.h"
#include "storage/DatabaseConfig.h"
#include "storage/MainLog.h"

#include <exception>
#include <initializer_list>
#include <vector>

namespace {

// The Find dialog's registered message.
constexpr LPCTSTR kFindMessageName = u"commdlg_FindReplace";

// This thread's top-level windows whose owners lead to `main`, in z-order.
std::vector<HWND> OwnedPopups(HWND main) {
  // The callback is a lambda without captures, as a plain function pointer requires, so its input
  // and its results travel through LPARAM in this struct.
  struct Search {
    HWND main;
    std::vector<HWND> found;
  } search{main, {}};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM lParam) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lParam);
        // GA_ROOTOWNER follows parents and owners to the end of the chain, so a dialog owned by
        // another pop-up of `main` is found too. `main` is its own root owner and has to be
        // excluded by name.
        if (hwnd != s->main && GetAncestor(hwnd, GA_ROOTOWNER) == s->main) s->found.push_back(hwnd);
        // TRUE keeps the enumeration going; FALSE would stop it at this window.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The user interface of a running program: the platform's message box, wait
// cursor and main window.
class CDefaultAppContextUi : public IAppContextUi {
 public:
  void ShowInformation(LPCTSTR text) override {
    CWnd* main = AfxGetMainWnd();
    // Before the main window exists, or after it has gone, the box is shown without an owner.
    MessageBox(main ? main->GetSafeHwnd() : nullptr, text, AfxGetAppName(), MB_OK | MB_ICONINFORMATION);
  }
  // The fill callback is not called. IDCANCEL counts as a refusal, since only IDOK confirms a
  // purge.
  int ShowPurgeList(const std::function<void(IPurgeListFill&)>&) override {
    GetLog()->Write(u"The purge list cannot be shown; nothing is purged.");
    return IDCANCEL;
  }
  void BeginWaitCursor() override {
    // Only the outermost call saves the cursor. With nested scopes the depth runs 1, 2, 1, 0;
    // saving at depth 2 would store the wait cursor itself as the one to restore.
    if (m_depth++ == 0) m_previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  }
  void EndWaitCursor() override {
    // An End without a matching Begin leaves the depth at 0 and does not touch the cursor.
    if (m_depth > 0 && --m_depth == 0) SetCursor(m_previous);
  }
  // Sending is synchronous, so a handler can destroy windows while this runs. The pop-ups are
  // therefore collected in a list first, after the descendants have had the message, and each is
  // checked again just before its turn.
  void SendToDescendants(UINT message, WPARAM wParam, LPARAM lParam) override {
    CWnd* main = AfxGetMainWnd();
    if (main == nullptr) return;
    main->SendMessageToDescendants(message, wParam, lParam, TRUE, FALSE);
    // The pop-ups the main window owns (Task Properties, the dialogs over
    // it) are windows of the program too; each passes on to its pages what
    // concerns them.
    for (HWND popup : OwnedPopups(main->GetSafeHwnd()))
      if (::IsWindow(popup)) ::SendMessage(popup, message, wParam, lParam);
  }
  // Returns before the main window handles the message, so the parameters must not point to data
  // that ends with the caller. Without a main window the message is dropped.
  void PostToMainFrame(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(message, wParam, lParam);
  }

 private:
  // Begin calls not yet ended; m_previous is meaningful only while this is above 0.
  int m_depth = 0;
  HCURSOR m_previous = nullptr;
};

// One object serves every context that uses the default, so nested wait cursors are counted
// together even across contexts.
CDefaultAppContextUi& DefaultUi() {
  static CDefaultAppContextUi ui;
  return ui;
}

// Runs one step of a release; a fault is logged and the release goes on.
template <class Step>
void Guarded(LPCTSTR what, Step step) {
  try {
    step();
  } catch (const std::exception& e) {
    // The exception text is narrow while the format string and `what` are wide, hence %S beside
    // %s.
    GetLog()->Error(u"Releasing the %s failed: %S", what, e.what());
  } catch (...) {
    GetLog()->Error(u"Releasing the %s failed.", what);
  }
}

// Keeps the low 32 bits to fit the log's 0x%.8x format. The result is for reading only and cannot
// be turned back into a handle.
unsigned int HandleForLog(HANDLE handle) { return static_cast<unsigned int>(reinterpret_cast<UINT_PTR>(handle)); }

// One shared image list: its bitmap and picture width on a normal screen and
// on a high-resolution one (the same bitmap where the pictures do not grow).
struct ImageListSource {
  int number;
  UINT normalBitmap;
  int normalWidth;
  UINT highBitmap;
  int highWidth;
};

// In creation order.
constexpr ImageListSource kImageLists[IMAGELIST_COUNT] = {
    {IMAGELIST_SMALL_CHECKS, 227, 8, 138, 16}, {IMAGELIST_CHECKS, 138, 16, 278, 32},
    {IMAGELIST_LINK, 199, 16, 280, 32},        {IMAGELIST_PROPERTIES, 166, 16, 273, 32},
    {IMAGELIST_SMALL_SIGNS, 228, 8, 146, 16},  {IMAGELIST_SIGNS, 146, 16, 281, 32},
    {IMAGELIST_BELLS_8, 302, 8, 302, 8},       {IMAGELIST_BELLS_16, 300, 16, 300, 16},
    {IMAGELIST_BELLS_32, 301, 32, 301, 32},    {IMAGELIST_STARS_8, 305, 8, 305, 8},
    {IMAGELIST_STARS_16, 304, 16, 304, 16},    {IMAGELIST_STARS_32, 303, 32, 303, 32},
    {IMAGELIST_DROP_ARROW, 198, 16, 274, 32},  {IMAGELIST_BLACK_ARROWS, 262, 16, 275, 32},
    {IMAGELIST_MORE_BUTTON, 232, 45, 272, 90}, {IMAGELIST_UP_DOWN, 261, 16, 279, 32},
    {IMAGELIST_POINTER, 266, 16, 266, 16},     {IMAGELIST_BLANK, 269, 16, 269, 16},
    {IMAGELIST_PERIOD_LOCK, 267, 16, 289, 32}, {IMAGELIST_MOVE_ARROWS, 290, 16, 291, 32},
};

// Where each list lives: the first group holds lists 3, 4 and 13 to 20, the
// second lists 1, 2 and 5 to 12 (index = position in the group).
struct ImageListSlot {
  bool firstGroup;
  int index;
};

// Closes the gaps in the numbering so that both groups use indexes 0 to 9. In the first group 3
// and 4 give 0 and 1, and 13 to 20 give 2 to 9; in the second 1 and 2 give 0 and 1, and 5 to 12
// give 2 to 9. The number is not checked here: GetImageList does that before calling.
ImageListSlot SlotOf(int number) {
  if (number == 3 || number == 4) return {true, number - 3};
  if (number >= 13) return {true, number - 11};
  if (number <= 2) return {false, number - 1};
  return {false, number - 3};
}

// The star icons: star, grey star, empty star. Systems up to 4.2 had their own.
constexpr UINT kStarIcons[3] = {289, 290, 288};
// Must keep the same order as kStarIcons, because setIndex picks from either array.
constexpr UINT kOldStarIcons[3] = {296, 299, 297};

// The icons in load order with the number each one takes; resource 0 stands
// for the star set's picture at setIndex.
struct IconSource {
  UINT resource;  // 0: from the star set
  // Read only when resource is 0.
  int setIndex;
  int number;
};
// For example, {0, 2, 2} loads the star set's third picture, resource 288 or on old systems 297,
// as icon 2, while {292, 0, 1} loads resource 292 as icon 1 on every system.
constexpr IconSource kIcons[APPICON_COUNT] = {
    {292, 0, 1},  {293, 0, 3},  {291, 0, 5},  {0, 0, 6},    {0, 1, 4},    {0, 2, 2},    {245, 0, 7},  {244, 0, 8},
    {247, 0, 9},  {246, 0, 10}, {230, 0, 11}, {142, 0, 12}, {295, 0, 13}, {294, 0, 14}, {203, 0, 15},
};

// Systems up to 4.2 draw their own stars; an unreadable version counts as new.
bool UsesOldStarIcons() {
  OSVERSIONINFO version = {};
  // GetVersionEx fails unless the structure's size is filled in beforehand.
  version.dwOSVersionInfoSize = sizeof(version);
  if (!GetVersionEx(&version)) return false;
  // Versions 3.x, 4.0 and 4.2 answer true; 4.3 and 5.0 answer false.
  return version.dwMajorVersion < 4 || (version.dwMajorVersion == 4 && version.dwMinorVersion <= 2);
}

// The box behind a closed context's sign: a pale red.
constexpr COLORREF kClosedSignColor = RGB(255, 226, 226);

}  // namespace

CAppContext::CAppContext() : CAppContext(false) {}

// Installing the context as host comes last, so the model cannot reach it through the host before
// its drawing objects and Find message exist.
CAppContext::CAppContext(bool processContext) : m_pUi(&DefaultUi()) {
  GetLog()->Write(u"CAppContext::CAppContext()");
  m_bHighResolution = IsVGAScreen() ? 1 : 0;
  CreateDrawingObjects();
  // Windows gives every caller that registers the same string the same number, which is how this
  // matches the message the Find dialog sends.
  m_nFindMessage = RegisterWindowMessage(kFindMessageName);
  GetLog()->Write(u"Registered find message = 0x%.8x", m_nFindMessage);
  if (processContext) {
    SetProcessModelHost(this);
  } else {
    SetModelHost(this);
  }
}

// Release runs while this context is still installed. The host is then cleared only if it is this
// context, so one installed later stays in place.
CAppContext::~CAppContext() {
  Release();
  if (GetModelHost() == this) SetModelHost(nullptr);
}

// A second call finds null pointers and empty holders, so nothing is deleted twice. The order
// matters: what reads through the provider goes before the provider.
void CAppContext::Release() {
  Guarded(u"per-file settings", [this] { delete m_pDatabaseConfig; });
  m_pDatabaseConfig = nullptr;
  m_szFindText[0] = 0;
  Guarded(u"drawing objects", [this] {
    for (CGdiObject* object : std::initializer_list<CGdiObject*>{&m_brBackground, &m_brText, &m_penBackground,
                                                                 &m_brTitle, &m_penClosedSign, &m_brClosedSign})
      object->DeleteObject();
  });
  Guarded(u"images", [this] { ReleaseImages(); });
  ReleaseData(TRUE);
  DeleteUndoManager();
  CloseLoadThread();
  // Comes last because the settings own the log, and the guarded steps above write their failures
  // to it.
  m_settings.Release();
}

// --- drawing resources ---

void CAppContext::CreateDrawingObjects() {
  m_brBackground.CreateSysColorBrush(COLOR_WINDOW);
  m_brText.CreateSysColorBrush(COLOR_WINDOWTEXT);
  // The flag marks the value as a system colour index instead of an RGB colour.
  m_penBackground.CreatePen(PS_SOLID, 1, SYS_COLOR_INDEX_FLAG | COLOR_WINDOW);
  m_brTitle.CreateSysColorBrush(COLOR_BTNFACE);
  m_penClosedSign.CreatePen(PS_SOLID, 1, kClosedSignColor);
  m_brClosedSign.CreateSolidBrush(kClosedSignColor);
}

void CAppContext::LoadImages() {
  // The images are made for the screen's resolution; on a screen of the
  // other one (tests start screens of both sizes in one process) they are
  // made again.
  const BOOL high = IsVGAScreen() ? 1 : 0;
  // List 2 stands for the whole set: if it has a handle, all lists and icons are taken as loaded.
  // They are then kept when the resolution matches, and otherwise released before being made
  // again.
  if (GetImageList(IMAGELIST_CHECKS)->GetSafeHandle() != nullptr) {
    if (high == m_bHighResolution) return;
    ReleaseImages();
  }
  // Set before the loops, which choose bitmaps and widths by it.
  m_bHighResolution = high;
  // List 1, for example, uses bitmap 227 with pictures 8 wide on a normal screen and bitmap 138
  // with pictures 16 wide on a high-resolution one. A list that fails is logged and the rest are
  // still made.
  for (const ImageListSource& source : kImageLists) {
    UINT bitmap = m_bHighResolution ? source.highBitmap : source.normalBitmap;
    int width = m_bHighResolution ? source.highWidth : source.normalWidth;
    if (!GetImageList(source.number)->Create(bitmap, width, 0, CLR_DEFAULT))
      GetLog()->Error(u"Image list %i: bitmap %u cannot be loaded (%u).", source.number, bitmap, GetLastError());
  }

  const UINT* stars = UsesOldStarIcons() ? kOldStarIcons : kStarIcons;
  // Icons 1 to 14 go to m_hIcons at number - 1, and icon 15 goes to m_hLastIcon; GetIcon reads
  // them back by the same split. A failed load stores null.
  for (const IconSource& source : kIcons) {
    UINT resource = source.resource ? source.resource : stars[source.setIndex];
    HICON icon = LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(resource));
    if (!icon) GetLog()->Error(u"Icon %u cannot be loaded (%u).", resource, GetLastError());
    if (source.number == APPICON_STAR) GetLog()->Write(u"IconStar: 0x%.8x", HandleForLog(icon));
    (source.number == APPICON_COUNT ? m_hLastIcon : m_hIcons[source.number - 1]) = icon;
  }
}

// Each handle is cleared once destroyed, so GetIcon answers null until the next LoadImages and a
// repeated release does nothing.
void CAppContext::ReleaseImages() {
  for (CImageList& list : m_firstGroup) list.DeleteImageList();
  for (CImageList& list : m_secondGroup) list.DeleteImageList();
  for (HICON& icon : m_hIcons) {
    if (icon) DestroyIcon(icon);
    icon = nullptr;
  }
  if (m_hLastIcon) DestroyIcon(m_hLastIcon);
  m_hLastIcon = nullptr;
}

CImageList* CAppContext::GetImageList(int number) {
  // SlotOf would turn numbers such as 0 or 21 into indexes outside the arrays.
  if (number < 1 || number > IMAGELIST_COUNT) return nullptr;
  ImageListSlot slot = SlotOf(number);
  return slot.firstGroup ? &m_firstGroup[slot.index] : &m_secondGroup[slot.index];
}

HICON CAppContext::GetIcon(int number) const {
  if (number < 1 || number > APPICON_COUNT) return nullptr;
  return number == APPICON_COUNT ? m_hLastIcon : m_hIcons[number - 1];
}

HICON CAppContext::GetGoalIcon(BOOL completed, BOOL large) const {
  if (large) return GetIcon(completed ? APPICON_GOAL_DONE_LARGE : APPICON_GOAL_LARGE);
  return GetIcon(completed ? APPICON_GOAL_DONE_SMALL : APPICON_GOAL_SMALL);
}

// --- provider and lists ---

// The per-file settings read through the old provider: they go before it.
void CAppContext::SetDataProvider(std::unique_ptr<CDataProvider> provider) {
  ReleaseFileState();
  // The holder already points to the new provider when the old one is deleted, so GetProvider does
  // not return the dying object meanwhile.
  DeleteProvider(m_provider.Own(std::move(provider)));
  MakeFileState();
}

void CAppContext::LendDataProvider(CDataProvider* provider) {
  ReleaseFileState();
  // A provider that was itself lent comes back as null here and is left alone.
  DeleteProvider(m_provider.Lend(provider));
  MakeFileState();
}

void CAppContext::ReinstallDataProvider() {
  ReleaseFileState();
  MakeFileState();
}

// Removes the undo manager itself, whereas ReleaseData only clears its steps and keeps the object.
void CAppContext::ReleaseFileState() {
  delete m_pDatabaseConfig;
  m_pDatabaseConfig = nullptr;
  DeleteUndoManager();
}

// Call ReleaseFileState first: both pointers are overwritten here without deleting what they held.
// With no provider they stay null, so users of the settings and the undo manager must expect null.
void CAppContext::MakeFileState() {
  CDataProvider* provider = m_provider.Get();
  if (provider == nullptr) return;
  m_pDatabaseConfig = new CDatabaseConfig(provider);
  // The new object does not know the program-wide choice, so it is handed over each time a
  // provider is installed.
  m_pDatabaseConfig->SetShowRecurSignEnabled(m_settings.m_nShowRecurSignEnabled);
  m_pUndoManager = new CUndoManager();
}

void CAppContext::DeleteProvider(std::unique_ptr<CDataProvider> provider) {
  Guarded(u"data provider", [&provider] { provider.reset(); });
}

// The tree owns its items only while told so: it is told before it goes.
void CAppContext::DeleteTree(std::unique_ptr<CTodoTree> tree) {
  Guarded(u"to-do tree", [&tree] {
    if (tree) tree->SetAutoDelete(TRUE);
    tree.reset();
  });
}

void CAppContext::SetTodoTree(std::unique_ptr<CTodoTree> tree) { DeleteTree(m_todoTree.Own(std::move(tree))); }
void CAppContext::LendTodoTree(CTodoTree* tree) { DeleteTree(m_todoTree.Lend(tree)); }
std::unique_ptr<CTodoTree> CAppContext::TakeTodoTree() { return m_todoTree.Take(); }
std::unique_ptr<CPlaceItems> CAppContext::TakePlaceItems() { return m_places.Take(); }

void CAppContext::SetPlaceItems(std::unique_ptr<CPlaceItems> places) {
  Guarded(u"contexts", [&] { m_places.Own(std::move(places)).reset(); });
}
void CAppContext::LendPlaceItems(CPlaceItems* places) {
  Guarded(u"contexts", [&] { m_places.Lend(places).reset(); });
}
void CAppContext::SetViewIndexes(std::unique_ptr<CTodoViewIndexItems> entries) {
  Guarded(u"view order", [&] { m_viewIndexes.Own(std::move(entries)).reset(); });
}

void CAppContext::DeleteUndoManager() {
  Guarded(u"undo manager", [this] { delete m_pUndoManager; });
  m_pUndoManager = nullptr;
}

// The task pointers are not owned here. ReleaseData calls this before it deletes the lists, so
// that no remembered pointer outlives the task it refers to. The Find text, Find flags, contexts
// panel mode and m_nTodoItemID are left as they are.
void CAppContext::ResetPageState() {
  ResetOutlineSelection();
  ResetContextSelection();
  m_pZoomItem = nullptr;
  m_pClipboardItem = nullptr;
  m_pImportExportItem = nullptr;
  m_bClipboardIsCut = 0;
  m_bDueDateTapped = 0;
  // Raised, not cleared, so that contexts shown from the old data count as out of date.
  m_bTodoContextsChanged = 1;
  m_bPlacesPageContextsChanged = 0;
  ClearOutlineViewFlags();
  m_bRestoreSelection = 0;
}

// With FALSE, the provider, its settings and the undo manager object all survive, ready for the
// lists to be loaded again from the same file.
void CAppContext::ReleaseData(BOOL bReleaseProvider) {
  ResetPageState();
  SetTodoTree(nullptr);
  SetPlaceItems(nullptr);
  SetViewIndexes(nullptr);
  if (m_pUndoManager != nullptr) Guarded(u"undo steps", [this] { m_pUndoManager->Clear(); });
  if (!bReleaseProvider) return;
  // A reload owed, for a job or none, has nothing to take in from the file that closes.
  CJobScope::EndHandedScopes();
  // The purge works through the provider, so it has to run before the provider is deleted below.
  // If it fails, the release still goes on.
  if (CDataProvider* provider = m_provider.Get())
    Guarded(u"view-order rows", [provider] { provider->PurgeViewIndexes(); });
  // The per-file settings read through the provider: they go with it.
  Guarded(u"per-file settings", [this] { delete m_pDatabaseConfig; });
  m_pDatabaseConfig = nullptr;
  // A lent provider is only forgotten here; the context's own is deleted.
  DeleteProvider(m_provider.Own(nullptr));
}

BOOL CAppContext::IsCurrentFile(LPCTSTR path) const {
  CDataProvider* provider = m_provider.Get();
  if (path == nullptr || path[0] == 0 || provider == nullptr) return FALSE;
  BSTR current = provider->GetFilePath();
  if (current == nullptr) return FALSE;
  return CString(current).CompareNoCase(path) == 0 ? TRUE : FALSE;
}

int CAppContext::GetProviderType() const {
  CDataProvider* provider = m_provider.Get();
  // No provider and an unknown provider name give the same answer.
  if (provider == nullptr) return PROVIDER_TYPE_NONE;
  CString name(provider->GetProviderName());
  if (name == u"cdb31" || name == u"cdb30") return PROVIDER_TYPE_CDB;
  if (name == u"sqlite3") return PROVIDER_TYPE_SQLITE;
  if (name == u"mssql") return PROVIDER_TYPE_MSSQL;
  return PROVIDER_TYPE_NONE;
}

// --- the "<Inbox>" task ---

CTodoItem* CAppContext::FindInboxItem(CDataProvider* provider) {
  if (provider == nullptr) return nullptr;
  auto* item = new CTodoItem();
  // The lookup fills the item passed in, so it is allocated first and deleted on failure. The test
  // is for S_OK because S_FALSE, the answer for a missing task, is a success code too and would
  // pass SUCCEEDED. The parent -1 stands for the top level.
  if (provider->FindTodoItemByCaption(kInboxCaption, -1, item, TRUE) == S_OK) return item;
  delete item;
  return nullptr;
}

CTodoItem* CAppContext::GetInboxItem(CDataProvider* provider) {
  if (provider == nullptr) return nullptr;
  auto* item = new CTodoItem();
  HRESULT hr = provider->FindTodoItemByCaption(kInboxCaption, -1, item, TRUE);
  // Only a clear "not found" creates the task. An error code falls through to the null return, so
  // a failed lookup cannot add a second inbox.
  if (hr == S_FALSE) {
    GetLog()->Write(u"The %s does not exist, creating one...", kInboxCaption);
    COleDateTime now = COleDateTime::GetCurrentTime();
    item->SetParentItemID(-1);
    item->SetCaption(kInboxCaption);
    item->SetCreatedDate(now);
    item->SetLastModified(now);
    hr = item->CreateUID();
    item->SetItemIndex(0);
    LONGLONG version = 0;
    // The identifier, the version and the save form a chain: the first failure stays in hr and
    // skips the steps after it.
    if (SUCCEEDED(hr)) hr = provider->GetNextVersion(&version);
    if (SUCCEEDED(hr)) {
      item->SetVer(version);
      hr = provider->SaveTodoItem(item, TRUE);
    }
    SetOutlineViewFlag(OUTLINE_FLAG_RECENTLY_MODIFIED, TRUE);
    GetLog()->Write(u"The %s creation result is 0x%.8X.", kInboxCaption, static_cast<unsigned int>(hr));
  }
  // Reached with the lookup's result or the creation's. Anything but S_OK, even another success
  // code, deletes the item and gives null.
  if (hr == S_OK) return item;
  delete item;
  return nullptr;
}

// --- data being loaded ---

BOOL CAppContext::IsDataBeingLoaded() {
  // The usual case ends here without taking the lock or waiting.
  if (m_nDataBeingLoaded.load() == 0) return FALSE;
  // Held through the wait so that SetDataLoadThread cannot close the handle while it is being
  // waited on.
  std::lock_guard<std::mutex> lock(m_loadThreadLock);
  if (m_hLoadThread != nullptr) {
    // A thread that ended (or a handle that is gone) cannot be loading any
    // more: the flag was left behind. Say so once and clear it.
    DWORD wait = WaitForSingleObject(m_hLoadThread, 1);
    // A thread that is still running gives a timeout after 1 ms and leaves the flag alone.
    if (wait == WAIT_OBJECT_0 || (wait == WAIT_FAILED && GetLastError() == ERROR_INVALID_HANDLE)) {
      m_nDataBeingLoaded.exchange(0);
      CloseHandle(m_hLoadThread);
      m_hLoadThread = nullptr;
      GetLog()->Write(u"WARN: the data seem to be loading, but the load thread is invalid.");
    }
  }
  // The call that has just cleared a stale flag still answers TRUE; the following one gets FALSE
  // from the first test. When no thread handle is held, the flag alone decides.
  return TRUE;
}

void CAppContext::SetDataBeingLoaded(BOOL loading) {
  GetLog()->Write(u"CAppContext::SetDataBeingLoaded(%i)", loading ? 1 : 0);
  m_nDataBeingLoaded.exchange(loading ? 1 : 0);
  // GetCurrentThread returns a pseudo handle that means whichever thread uses it, so another
  // thread would end up waiting on itself. The duplicate made in SetDataLoadThread names the
  // loading thread for all of them.
  SetDataLoadThread(loading ? GetCurrentThread() : nullptr);
}

void CAppContext::SetDataLoadThread(HANDLE thread) {
  HANDLE own = nullptr;
  if (thread != nullptr &&
      !DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &own, 0, FALSE, 0)) {
    // A failed duplication is treated like null: the previous handle is still closed and none is
    // kept.
    own = nullptr;
  }
  GetLog()->Write(u"CAppContext::SetDataLoadThread(0x%.8x)", HandleForLog(own));
  // Covers only the swap; duplicating and logging need no lock.
  std::lock_guard<std::mutex> lock(m_loadThreadLock);
  if (m_hLoadThread != nullptr) CloseHandle(m_hLoadThread);
  m_hLoadThread = own;
}

void CAppContext::CloseLoadThread() {
  std::lock_guard<std::mutex> lock(m_loadThreadLock);
  if (m_hLoadThread != nullptr) CloseHandle(m_hLoadThread);
  m_hLoadThread = nullptr;
}

// --- shared page state ---

void CAppContext::ResetOutlineSelection() {
  // -1 means that no task is remembered.
  m_nOutlineItemID = -1;
  m_hOutlineTreeItem = nullptr;
}

void CAppContext::SetRememberedContextSelection(LONG first, LONG second) {
  m_nContextSelection[0] = first;
  m_nContextSelection[1] = second;
}

void CAppContext::ResetContextSelection() { SetRememberedContextSelection(-1, -1); }

void CAppContext::SetClipboardItem(CTodoItem* item, BOOL cut) {
  // Only the pointer is kept, so the task must outlive its stay here or be reset first.
  m_pClipboardItem = item;
  m_bClipboardIsCut = cut ? 1 : 0;
}

// Null and empty text both leave an empty string. Of a 300-character text the first 256 are kept
// and the terminator goes to index 256, the last element of the array.
void CAppContext::SetFindText(LPCTSTR text) {
  int length = 0;
  while (text != nullptr && length < kFindTextSize && text[length] != 0) {
    m_szFindText[length] = text[length];
    ++length;
  }
  m_szFindText[length] = 0;
}

BOOL CAppContext::IsOutlineViewFlagSet(OutlineViewFlag flag) const {
  // A flag outside the range reads as FALSE, and SetOutlineViewFlag ignores it, so a bad number
  // cannot reach beyond the array.
  return flag >= 0 && flag < OUTLINE_FLAG_COUNT ? m_outlineViewFlags[flag] : FALSE;
}

void CAppContext::SetOutlineViewFlag(OutlineViewFlag flag, BOOL set) {
  if (flag >= 0 && flag < OUTLINE_FLAG_COUNT) m_outlineViewFlags[flag] = set ? 1 : 0;
}

void CAppContext::ClearOutlineViewFlags() {
  for (BOOL& flag : m_outlineViewFlags) flag = 0;
}

// Two flags are raised because each has its own setter: clearing one after a rebuild leaves the
// other still pending.
void CAppContext::RaiseContextsChanged() {
  m_bTodoContextsChanged = 1;
  m_bPlacesPageContextsChanged = 1;
}

// --- the user interface ---

void CAppContext::SetUi(IAppContextUi* ui) { m_pUi = ui != nullptr ? ui : &DefaultUi(); }

void CAppContext::BeginWaitCursor() { m_pUi->BeginWaitCursor(); }
void CAppContext::EndWaitCursor() { m_pUi->EndWaitCursor(); }
void CAppContext::ShowInformation(LPCTSTR text) { m_pUi->ShowInformation(text); }

int CAppContext::ShowPurgeList(const std::function<void(IPurgeListFill&)>& fill) {
  return m_pUi->ShowPurgeList(fill);
}

void CAppContext::TaskCompleted(CTodoItem* item, CTodoItem* completedCopy, BOOL subtasksReopened) {
  // Lives on this stack frame, which is enough because the message is sent and not posted.
  // Receivers must copy what they need, and a replacement interface must also deliver it before
  // returning.
  TASK_COMPLETED_DATA data{item, completedCopy, subtasksReopened ? TRUE : FALSE};
  m_pUi->SendToDescendants(WM_TASK_COMPLETED, reinterpret_cast<WPARAM>(&data), 0);
}

// Posted, so the caller goes on before any reminder is shown.
void CAppContext::DisplayDueReminders() { m_pUi->PostToMainFrame(WM_DISPLAY_REMINDERS, 0, 0); }

// --- the process's context ---

CAppContext& GetAppContext() {
  // Made on first use and kept to the end of the process; ReleaseAppContext
  // frees what it holds, so nothing is left for static destruction to do.
  static CAppContext* context = new CAppContext(true);
  return *context;
}

// If nothing has asked for the context yet, this call makes it and then releases it.
void ReleaseAppContext() { GetAppContext().Release(); }
