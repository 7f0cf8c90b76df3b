// CAppContext: everything of the main program that outlives a single window,
// in one process-wide object reached through GetAppContext: the device-wide
// settings (which own the main log), the open file's data provider with its
// per-file settings and undo history, the three lists loaded from the file
// (to-do tree, contexts, manual view order), the state the pages share
// (selections, zoom, clipboard task, Find text, the change flags that make
// pages rebuild) and the flag that says the data are being loaded.
//
// The context is the task model's host (IModelHost). The process's context is
// the process's host; any other context installs itself over it when it is
// made and removes itself when it goes. What it
// cannot show or send by itself (the information box, the purge confirmation
// list, the wait cursor, the messages to the main frame) goes through a
// replaceable IAppContextUi, so that tests can answer the dialogs.
//
// It also keeps the drawing resources the task lists and dialogs share: the
// brushes and pens (made with the context), the twenty image lists and
// fifteen icons (LoadImages, once; numbered as the pages use them), and the
// screen orientation.
//
// Thread rules: the user-interface thread, except that the loading worker
// fills new lists (not yet the context's) and may call SetDataLoadThread, and
// IsDataBeingLoaded / SetDataBeingLoaded may be called from any thread (the
// flag changes atomically, the load-thread handle under a lock).
#pragma once

#include "app/AppSettings.h"
#include "app/ScreenOrientation.h"
#include "model/ModelHost.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/gui/gdi/Brush.h"
#include "platform/gui/gdi/ImageList.h"
#include "platform/gui/gdi/Pen.h"
#include "platform/system/Handle.h"

#include <atomic>
#include <memory>
#include <mutex>

class CDataProvider;
class CDatabaseConfig;
class CPlaceItems;
class CTodoItem;
class CTodoTree;
class CTodoViewIndexItems;
class CUndoManager;

// A tree control's item handle (the task tree keeps the remembered one).
struct _TREEITEM;
using HTREEITEM = _TREEITEM*;

// The dialogs and messages the context hands to the user interface. The
// default one shows the information box with the platform's message box,
// declines the purge list (its dialog comes with the dialogs), shows the wait
// cursor, and sends and posts to the framework's main window.
class IAppContextUi {
 public:
  virtual ~IAppContextUi() = default;
  virtual void ShowInformation(LPCTSTR text) = 0;
  // Modal; `fill` adds the rows while the dialog initialises. Only IDOK confirms.
  virtual int ShowPurgeList(const std::function<void(IPurgeListFill&)>& fill) = 0;
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;
  // To every window under the main window, at any depth, and to the pop-ups
  // it owns (results ignored).
  virtual void SendToDescendants(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  virtual void PostToMainFrame(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// Provider type numbers of GetProviderType (used by the notify window).
constexpr int PROVIDER_TYPE_NONE = 0;
constexpr int PROVIDER_TYPE_CDB = 1;     // "cdb31", "cdb30"
constexpr int PROVIDER_TYPE_SQLITE = 2;  // "sqlite3"
constexpr int PROVIDER_TYPE_MSSQL = 3;   // "mssql"

// The shared image lists by number (GetImageList). Each is made from a
// bitmap resource; on a high-resolution screen from a second bitmap with
// pictures twice as wide, where the comment gives two widths.
enum AppImageList {
  IMAGELIST_SMALL_CHECKS = 1,  // 8/16: empty, check box, checked box, folder, open folder, recurring box
  IMAGELIST_CHECKS = 2,        // 16/32: the same
  IMAGELIST_LINK = 3,          // 16/32: one link
  IMAGELIST_PROPERTIES = 4,    // 16/32: information, document, alarm clock, link, exclamation
                               // mark, target, weight, calendar, note (the property tabs)
  IMAGELIST_SMALL_SIGNS = 5,   // 8/16: empty, note, lock, grey note
  IMAGELIST_SIGNS = 6,         // 16/32: the same
  IMAGELIST_BELLS_8 = 7,       // reminder bells: active, disabled
  IMAGELIST_BELLS_16 = 8,
  IMAGELIST_BELLS_32 = 9,
  IMAGELIST_STARS_8 = 10,      // stars: empty, set, grey
  IMAGELIST_STARS_16 = 11,
  IMAGELIST_STARS_32 = 12,
  IMAGELIST_DROP_ARROW = 13,   // 16/32: down, up
  IMAGELIST_BLACK_ARROWS = 14, // 16/32: down, up
  IMAGELIST_MORE_BUTTON = 15,  // 45/90: closed, open
  IMAGELIST_UP_DOWN = 16,      // 16/32: pressed, normal
  IMAGELIST_POINTER = 17,      // 16: green pointer triangle
  IMAGELIST_BLANK = 18,        // 16: one blank picture
  IMAGELIST_PERIOD_LOCK = 19,  // 16/32, twice as tall: the lock of the date period
  IMAGELIST_MOVE_ARROWS = 20,  // 16/32: up, up disabled, down, down disabled
  IMAGELIST_COUNT = 20
};

// The shared icons by number (GetIcon), named after what our pictures show.
// Icons 2, 4 and 6 are the star set; systems up to 4.2 have their own
// pictures of it. Icons 7 to 10 are the weekly-goal icons of the task rows.
enum AppIcon {
  APPICON_RECURRENCE = 1,
  APPICON_STAR_EMPTY = 2,  // the set's third
  APPICON_RECURRENCE_GREY = 3,
  APPICON_STAR_GREY = 4,   // the set's second
  APPICON_ZOOM = 5,
  APPICON_STAR = 6,        // the set's first
  APPICON_GOAL_SMALL = 7,
  APPICON_GOAL_DONE_SMALL = 8,
  APPICON_GOAL_LARGE = 9,
  APPICON_GOAL_DONE_LARGE = 10,
  APPICON_ALARM_CLOCK = 11,
  APPICON_CALENDAR = 12,
  APPICON_ZOOM_IN = 13,
  APPICON_ZOOM_OUT = 14,
  APPICON_PROGRAM = 15,
  APPICON_COUNT = 15
};

class CAppContext : public IModelHost {
 public:
  static constexpr DWORD kDefaultFindFlags = 0x15001;
  static constexpr int kFindTextSize = 256;  // characters, without the terminator
  static constexpr LPCTSTR kInboxCaption = u"<Inbox>";

  // Installed as the model's host until it goes (see above).
  CAppContext();
  ~CAppContext() override;
  CAppContext(const CAppContext&) = delete;
  CAppContext& operator=(const CAppContext&) = delete;

  // --- settings, provider and lists ---
  CAppSettings& GetSettings() { return m_settings; }
  CDataProvider* GetProvider() const { return m_provider.Get(); }
  // The provider becomes the current one, the context's own; the previous
  // one is deleted. Its per-file settings and undo manager go with it; a
  // provider gets new ones.
  void SetDataProvider(std::unique_ptr<CDataProvider> provider);
  // As SetDataProvider with the current provider (a reload): new per-file
  // settings and a new undo manager for the same store.
  void ReinstallDataProvider();
  // Resets the shared page state, deletes the three lists and every undo
  // step; with bReleaseProvider also purges the view-order rows of deleted
  // items and deletes the provider (and the per-file settings made for it).
  void ReleaseData(BOOL bReleaseProvider);
  // The lists become the context's; the previous ones are deleted.
  void SetTodoTree(std::unique_ptr<CTodoTree> tree);
  void SetPlaceItems(std::unique_ptr<CPlaceItems> places);
  void SetViewIndexes(std::unique_ptr<CTodoViewIndexItems> entries);
  // For a caller that keeps the object and outlives its use here (a test's or
  // a benchmark's fixture): the object becomes the current one without
  // becoming the context's, and is forgotten, not deleted, when replaced or
  // released. What it replaces is deleted as above.
  void LendDataProvider(CDataProvider* provider);
  void LendTodoTree(CTodoTree* tree);
  void LendPlaceItems(CPlaceItems* places);
  // The context's own list goes to the caller, who puts it back or deletes
  // it; the context then has none (a lent one is only forgotten: null).
  std::unique_ptr<CTodoTree> TakeTodoTree();
  std::unique_ptr<CPlaceItems> TakePlaceItems();
  CTodoTree* GetTodoTree() override { return m_todoTree.Get(); }
  CPlaceItems* GetPlaces() override { return m_places.Get(); }
  CTodoViewIndexItems* GetViewIndexItems() override { return m_viewIndexes.Get(); }
  CUndoManager* GetUndoManager() override { return m_pUndoManager; }
  CDatabaseConfig* GetDatabaseConfig() override { return m_pDatabaseConfig; }

  // TRUE when the path is not empty, a provider is current and its file has
  // that path, compared without regard to case.
  BOOL IsCurrentFile(LPCTSTR path) const;
  int GetProviderType() const;

  // The top-level "<Inbox>" task as a new item the caller deletes, or null.
  CTodoItem* FindInboxItem(CDataProvider* provider);
  // The same, creating and saving the task when the file has none.
  CTodoItem* GetInboxItem(CDataProvider* provider);

  // --- data being loaded ---
  BOOL IsDataBeingLoaded();
  void SetDataBeingLoaded(BOOL loading);
  // The thread that loads; the context keeps its own handle of it (the
  // caller keeps and closes the one it passed). Null forgets it.
  void SetDataLoadThread(HANDLE thread);

  // --- device sync ---
  // Whether a device sync holds the open file: the notify window's state,
  // asked through the query it installs while it exists (FALSE without one).
  using SyncStateQuery = BOOL (*)();
  SyncStateQuery ExchangeSyncStateQuery(SyncStateQuery query) { return m_syncStateQuery.exchange(query); }
  BOOL IsSyncInProgress() const {
    SyncStateQuery query = m_syncStateQuery.load();
    return query != nullptr ? query() : FALSE;
  }

  // --- shared page state ---
  LONG GetRememberedOutlineItemID() override { return m_nOutlineItemID; }
  void SetRememberedOutlineItemID(LONG id) override { m_nOutlineItemID = id; }
  HTREEITEM GetRememberedOutlineTreeItem() const { return m_hOutlineTreeItem; }
  void SetRememberedOutlineTreeItem(HTREEITEM item) { m_hOutlineTreeItem = item; }
  void ResetOutlineSelection();
  LONG GetRememberedTodoItemID() const { return m_nTodoItemID; }
  void SetRememberedTodoItemID(LONG id) { m_nTodoItemID = id; }
  LONG GetRememberedContextSelection(int index) const { return m_nContextSelection[index & 1]; }
  void SetRememberedContextSelection(LONG first, LONG second);
  void ResetContextSelection();
  CTodoItem* GetImportExportItem() const { return m_pImportExportItem; }
  void SetImportExportItem(CTodoItem* item) { m_pImportExportItem = item; }
  CTodoItem* GetZoomItem() override { return m_pZoomItem; }
  void SetZoomItem(CTodoItem* item) { m_pZoomItem = item; }
  CTodoItem* GetClipboardItem() const { return m_pClipboardItem; }
  BOOL IsClipboardCut() const { return m_bClipboardIsCut; }
  void SetClipboardItem(CTodoItem* item, BOOL cut);
  DWORD GetFindFlags() const { return m_dwFindFlags; }
  void SetFindFlags(DWORD flags) { m_dwFindFlags = flags; }
  LPCTSTR GetFindText() const { return m_szFindText; }
  // Keeps at most kFindTextSize characters.
  void SetFindText(LPCTSTR text);
  UINT GetFindMessage() const { return m_nFindMessage; }

  BOOL IsOutlineViewFlagSet(OutlineViewFlag flag) const;
  void SetOutlineViewFlag(OutlineViewFlag flag, BOOL set) override;
  void ClearOutlineViewFlags();
  BOOL GetTodoContextsChanged() const { return m_bTodoContextsChanged; }
  void SetTodoContextsChanged(BOOL changed) { m_bTodoContextsChanged = changed ? 1 : 0; }
  BOOL GetPlacesPageContextsChanged() const { return m_bPlacesPageContextsChanged; }
  void SetPlacesPageContextsChanged(BOOL changed) { m_bPlacesPageContextsChanged = changed ? 1 : 0; }
  void RaiseContextsChanged() override;
  BOOL GetRestoreRememberedSelection() const { return m_bRestoreSelection; }
  void SetRestoreRememberedSelection(BOOL set) override { m_bRestoreSelection = set ? 1 : 0; }
  BOOL GetDueDateTapped() const { return m_bDueDateTapped; }
  void SetDueDateTapped(BOOL tapped) { m_bDueDateTapped = tapped ? 1 : 0; }
  BOOL GetContextsPanelMode() const { return m_bContextsPanelMode; }
  void SetContextsPanelMode(BOOL dependencies) { m_bContextsPanelMode = dependencies ? 1 : 0; }
  BOOL IsHighResolution() const { return m_bHighResolution; }
  // The item font's size (a negative pixel height) and the style the
  // dialogs pass to FormatDuration; both are the settings'.
  int GetItemFontHeight() const { return m_settings.m_nItemFontSize; }
  int GetDurationStyle() const { return m_settings.m_nDurationTextStyle; }

  // --- drawing resources ---
  // Makes the image lists and icons for the screen's resolution; nothing when
  // they exist already for it.
  void LoadImages();
  // List 1..IMAGELIST_COUNT; null for another number. Empty until LoadImages.
  CImageList* GetImageList(int number);
  // Icon 1..APPICON_COUNT; null for another number or before LoadImages.
  HICON GetIcon(int number) const;
  // Check states (empty, check box, checked box, folder, open folder).
  CImageList* GetCheckStateImageList(BOOL large) { return GetImageList(large ? IMAGELIST_CHECKS : IMAGELIST_SMALL_CHECKS); }
  // Picture 2 of these is the sign of a closed context.
  CImageList* GetClosedSignImageList(BOOL large) { return GetImageList(large ? IMAGELIST_SIGNS : IMAGELIST_SMALL_SIGNS); }
  // Picture 0 is the lock sign of the date period.
  CImageList* GetLockSignImageList() { return GetImageList(IMAGELIST_PERIOD_LOCK); }
  // The tab pictures of the property dialogs.
  CImageList* GetTabImageList() { return GetImageList(IMAGELIST_PROPERTIES); }
  HICON GetGoalIcon(BOOL completed, BOOL large) const;
  CBrush& GetBackgroundBrush() { return m_brBackground; }
  CBrush& GetTextBrush() { return m_brText; }
  CPen& GetBackgroundPen() { return m_penBackground; }
  CBrush& GetTitleBrush() { return m_brTitle; }
  CPen& GetClosedSignPen() { return m_penClosedSign; }
  CBrush& GetClosedSignBrush() { return m_brClosedSign; }
  CScreenOrientation& GetScreenOrientation() { return m_orientation; }

  // --- the user interface it reaches (null restores the default) ---
  void SetUi(IAppContextUi* ui);
  IAppContextUi* GetUi() const { return m_pUi; }

  // --- IModelHost ---
  CDataProvider* GetCurrentProvider() override { return m_provider.Get(); }
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  void ShowInformation(LPCTSTR text) override;
  int ShowPurgeList(const std::function<void(IPurgeListFill&)>& fill) override;
  int GetMaxUndoCount() override { return m_settings.m_nUndoLimit; }
  void TaskCompleted(CTodoItem* item, CTodoItem* completedCopy, BOOL subtasksReopened) override;
  void DisplayDueReminders() override;

  // Frees every resource; the settings are saved and their log deleted. Safe
  // to call more than once.
  void Release();

 private:
  // An object the context owns, or one lent to it (see LendDataProvider).
  template <class T>
  class CHeld {
   public:
    T* Get() const { return m_p; }
    // Each answers the object held before when it was the context's own
    // (null when it was lent or there was none), for the caller to delete.
    std::unique_ptr<T> Own(std::unique_ptr<T> object) {
      std::unique_ptr<T> previous = std::move(m_owned);
      m_owned = std::move(object);
      m_p = m_owned.get();
      return previous;
    }
    std::unique_ptr<T> Lend(T* object) {
      std::unique_ptr<T> previous = std::move(m_owned);
      m_p = object;
      return previous;
    }
    std::unique_ptr<T> Take() { return Lend(nullptr); }

   private:
    std::unique_ptr<T> m_owned;
    T* m_p = nullptr;
  };

  void ResetPageState();
  void DeleteTree(std::unique_ptr<CTodoTree> tree);
  void DeleteProvider(std::unique_ptr<CDataProvider> provider);
  // The provider's per-file settings and undo history.
  void MakeFileState();
  void ReleaseFileState();
  void CloseLoadThread();
  void DeleteUndoManager();
  void CreateDrawingObjects();
  void ReleaseImages();

  // Field order follows the shared-state table.
  LONG m_nOutlineItemID = -1;
  CTodoItem* m_pImportExportItem = nullptr;
  LONG m_nTodoItemID = 0;
  HTREEITEM m_hOutlineTreeItem = nullptr;
  CTodoItem* m_pZoomItem = nullptr;
  CTodoItem* m_pClipboardItem = nullptr;
  BOOL m_bClipboardIsCut = 0;
  LONG m_nContextSelection[2] = {-1, -1};
  CHeld<CTodoTree> m_todoTree;
  CHeld<CPlaceItems> m_places;
  CHeld<CTodoViewIndexItems> m_viewIndexes;
  DWORD m_dwFindFlags = kDefaultFindFlags;
  TCHAR m_szFindText[kFindTextSize + 1] = {};
  UINT m_nFindMessage = 0;
  CAppSettings m_settings;
  CDatabaseConfig* m_pDatabaseConfig = nullptr;
  BOOL m_bTodoContextsChanged = 1;
  std::atomic<SyncStateQuery> m_syncStateQuery{nullptr};
  BOOL m_bPlacesPageContextsChanged = 0;
  BOOL m_outlineViewFlags[OUTLINE_FLAG_COUNT] = {};
  BOOL m_bRestoreSelection = 0;
  CBrush m_brBackground;  // system window colour
  CBrush m_brText;        // system window-text colour
  CPen m_penBackground;   // 1 pixel, system window colour
  CImageList m_firstGroup[10];  // lists 3, 4 and 13 to 20
  HICON m_hLastIcon = nullptr;  // icon 15
  BOOL m_bDueDateTapped = 0;
  BOOL m_bContextsPanelMode = 0;
  CScreenOrientation m_orientation;
  BOOL m_bHighResolution = 0;
  CHeld<CDataProvider> m_provider;
  CUndoManager* m_pUndoManager = nullptr;
  CImageList m_secondGroup[10];  // lists 1, 2 and 5 to 12
  HICON m_hIcons[APPICON_COUNT - 1] = {};
  std::atomic<LONG> m_nDataBeingLoaded{0};
  std::mutex m_loadThreadLock;
  HANDLE m_hLoadThread = nullptr;  // owned duplicate

  // The process's context (GetAppContext) becomes the process's model host;
  // any other installs itself over it.
  explicit CAppContext(bool processContext);
  friend CAppContext& GetAppContext();

  IAppContextUi* m_pUi = nullptr;
  // Used by the dialogs only.
  CBrush m_brTitle;        // behind title fields
  CPen m_penClosedSign;    // the box behind a closed context's sign
  CBrush m_brClosedSign;
};

// The one context of the process, made on first use.
CAppContext& GetAppContext();

// The wait cursor for as long as the scope lasts.
class CWaitCursorScope {
 public:
  explicit CWaitCursorScope(CAppContext& context = GetAppContext()) : m_context(context) {
    m_context.BeginWaitCursor();
  }
  ~CWaitCursorScope() { m_context.EndWaitCursor(); }
  CWaitCursorScope(const CWaitCursorScope&) = delete;
  CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;

 private:
  CAppContext& m_context;
};
// Frees the context's resources after the application ended.
void ReleaseAppContext();
