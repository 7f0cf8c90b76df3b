// CDataProvider: the one interface through which everything reaches a data
// file. Each store (SQLite, SQL Server Compact, the two Windows CE database
// stores) derives from it, with CDataProvider as a virtual base; the sync
// providers derive from the stores.
//
// The 71 virtual operations below keep their fixed order (slot 0, the
// destructor, to slot 70). The base implements those that need no engine:
// typed properties on top of the two engine primitives GetSysProperty and
// SetSysProperty, the version-stamp counter, the backup file name, resource
// texts and the last error text. It also keeps what every store shares (file
// path, login, password, open options, the next version stamp, the progress
// window, the connection-ownership flag), posts the progress messages, moves
// loaded child rows into their to-do items, and holds the inter-process
// data-file lock (TryAcquireLock / ReleaseLock).
//
// Results: S_OK success, S_FALSE nothing found or nothing done, negative a
// failure (a store sets the last error text before it returns one). Texts are
// BSTRs; a "new text" belongs to the caller.
//
// Thread rules: one thread uses a provider at a time. The progress messages
// are posted, so a store may run on a worker thread. The lock functions and
// the exit flag may be used from any thread. So may the last error text (a
// job's worker sets it, the UI thread shows it) and the version counter (a
// sync provider on a worker hands out the stamps of the store it works on,
// its version source; a request from another program has the store read its
// counters again).
#pragma once

#include "model/IntList.h"
#include "model/ModelStore.h"
#include "platform/base/Bstr.h"
#include "platform/base/HResult.h"
#include "platform/base/OleDateTime.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/system/Handle.h"
#include "storage/ProgressMessages.h"

#include <atomic>
#include <functional>
#include <list>
#include <mutex>

using HWND = struct HWND__*;

class CBookmarkItem;
class CBookmarkList;
class CColorCodingItem;
class CDeletedItem;
class CFlagItem;
class CFlagItems;
class CInetSyncItem;
class CInetSyncItems;
class CNoteItem;
class CPlaceItem;
class CPlaceItems;
class CPlaceRelationItem;
class CReminderItem;
class CTodoItem;
class CTodoItemPlace;
class CTodoLink;
class CTodoTree;
class CTodoViewIndexItem;
class CTodoViewIndexItems;

// Plain lists of record pointers that the stores fill and the callers own.
using CTodoItemList = std::list<CTodoItem*>;
using CNoteItemList = std::list<CNoteItem*>;
// The child rows of a whole file, ordered by owning to-do item, that the
// Attach functions move into their items.
using CTodoItemPlaceList = std::list<CTodoItemPlace*>;
using CTodoLinkList = std::list<CTodoLink*>;
using CReminderItemList = std::list<CReminderItem*>;
using CColorCodingItemList = std::list<CColorCodingItem*>;

// What CopyDatabase, Reopen, Backup and Restore return, having done nothing,
// while a transaction is open on the store (ERROR_INVALID_STATE as an
// HRESULT: "not in the correct state to perform the requested operation").
constexpr HRESULT E_STORE_IN_TRANSACTION = static_cast<HRESULT>(0x800713BA);

// The provider's last error text, set and read under a lock: the text one
// thread reads is never the one another thread frees as it sets a new one.
class CLastErrorText {
 public:
  explicit CLastErrorText(CBstr text) : m_text(std::move(text)) {}
  CLastErrorText& operator=(CBstr&& text);
  CBstr Copy() const;  // a new text, "" for none

 private:
  mutable std::mutex m_lock;
  CBstr m_text;
};

class CDataProvider : public IModelStore {
 public:
  CDataProvider();
  CDataProvider(const CDataProvider&) = delete;
  CDataProvider& operator=(const CDataProvider&) = delete;

  // --- the virtual operations, in slot order ---

  // 0. Frees the base's texts; a store closes its connection in its own destructor first.
  ~CDataProvider() override;
  // 1. "sqlite3", "mssql", "cdb31" or "cdb30"; not to be freed.
  virtual LPCTSTR GetProviderName() = 0;
  // 2. Whether the path holds a data file of this store's kind.
  virtual BOOL IsValidFile(LPCTSTR path) = 0;
  // 3. A new, empty data file with the whole schema, left closed.
  virtual HRESULT CreateDatabase(LPCTSTR path, LPCTSTR login, LPCTSTR password) = 0;
  // 4.
  virtual BOOL IsOpen() = 0;
  // 5. Commits a transaction still open and closes; S_OK also when nothing was open.
  // Every store does so; the operations that close the file only to open it
  // again (CopyDatabase, Reopen, Backup, Restore) instead refuse to run while
  // a transaction is open: they return E_STORE_IN_TRANSACTION and leave the
  // transaction open and whole for the caller to commit or roll back.
  virtual HRESULT Close() = 0;
  // 6. On success keeps path, login, password and options (StoreOpenArguments) and runs InitCounters.
  // Counters that cannot be read fail the open and close the file again:
  // a store open without them would hand out stamps from nothing.
  virtual HRESULT Open(LPCTSTR path, LPCTSTR login, LPCTSTR password, LONG openOptions,
                       BOOL bCheckStructure) = 0;
  // 7. Without structure check; InitCounters only with bInitCounters, and
  // then, as for Open, counters that cannot be read fail the open.
  virtual HRESULT OpenWithoutCheck(LPCTSTR path, LPCTSTR login, LPCTSTR password, LONG openOptions,
                                   BOOL bInitCounters) = 0;
  // 8. Creates the target and copies every table into it, posting progress.
  virtual HRESULT CopyDatabase(LPCTSTR targetPath, LPCTSTR login, LPCTSTR password) = 0;
  // 9. Closes and opens the same file again; S_FALSE when nothing was open.
  virtual HRESULT Reopen(BOOL bFastReopen) = 0;
  // 10-12. A commit that fails ends the transaction: nothing of it reaches
  // the file, and a rollback after it does no harm (EndTransaction runs
  // none).
  virtual HRESULT BeginTransaction() = 0;
  virtual HRESULT RollbackTransaction() = 0;
  [[nodiscard]] virtual HRESULT CommitTransaction() = 0;
  // 13. Appends a new CTodoItem per top-level item; the caller owns them.
  virtual HRESULT GetRootTodoItems(CTodoItemList* list) = 0;
  // 14. The whole tree with places, predecessors, reminders and colour codings.
  // The SQLite store stops between rows once the exit is requested, fails and
  // hands back nothing (and deletes no orphan row).
  virtual HRESULT GetTodoItemList(CTodoTree* tree) = 0;
  // 15. Insert, update, or (marked deleted) delete with its subtree.
  [[nodiscard]] virtual HRESULT SaveTodoItem(CTodoItem* item, BOOL bAddToDeleted) = 0;
  // 16. Every item of the tree under new IDs.
  [[nodiscard]] virtual HRESULT InsertTodoItems(CTodoTree* tree) = 0;
  // 17-19.
  [[nodiscard]] virtual HRESULT SaveTodoItemPlace(CTodoItemPlace* place) = 0;
  [[nodiscard]] virtual HRESULT SaveTodoPredecessor(CTodoLink* link) = 0;
  [[nodiscard]] virtual HRESULT SaveIsExpanded(LONG todoItemID, BOOL bExpanded) = 0;
  // 20. S_OK filled, S_FALSE when there is none (top level for a parent ID below 1).
  virtual HRESULT FindTodoItemByCaption(LPCTSTR caption, LONG parentID, CTodoItem* item, BOOL bWithPlaces) = 0;
  // 21. S_FALSE when there is none.
  virtual HRESULT GetTodoItem(LONG id, CTodoItem* item, BOOL bPlaces, BOOL bReminders, BOOL bPredecessors,
                              BOOL bColorCodings) = 0;
  // 22. The highest ItemIndex among the parent's children (0 when none).
  virtual HRESULT GetMaxItemIndex(LONG parentID, LONG* index) = 0;
  // 23-25.
  virtual HRESULT GetPlaceList(CPlaceItems* places) = 0;
  [[nodiscard]] HRESULT SavePlace(CPlaceItem* place) override = 0;
  [[nodiscard]] virtual HRESULT SavePlaceRelation(CPlaceRelationItem* relation) = 0;
  // 26-27. Without bAllColumns the icons stay empty.
  virtual HRESULT GetFlagList(CFlagItems* flags, BOOL bAllColumns) = 0;
  [[nodiscard]] virtual HRESULT SaveFlag(CFlagItem* flag) = 0;
  // 28-29.
  virtual HRESULT GetBookmarkList(CBookmarkList* bookmarks) = 0;
  [[nodiscard]] virtual HRESULT SaveBookmark(CBookmarkItem* bookmark) = 0;
  // 30-32. GetViewIndexes gives the view's entries of tasks in the file, by
  // ItemIndex (ReadViewIndexes), having first purged the rows of every task
  // that is gone. A crash leaves such rows behind, the close that purges
  // them never having come, and a new task given such an ID must not take
  // its place. A purge that fails (a read-only file) is logged and leaves no
  // error text: the load goes on, reading only the rows of tasks in the
  // file. PurgeViewIndexes deletes those rows.
  virtual HRESULT GetViewIndexes(LONG viewID, CTodoViewIndexItems* items);
  [[nodiscard]] HRESULT SaveViewIndex(CTodoViewIndexItem* entry) override = 0;
  virtual HRESULT PurgeViewIndexes() = 0;
  // 33-35.
  virtual HRESULT GetNote(LONG noteID, CNoteItem* note) = 0;
  [[nodiscard]] virtual HRESULT SaveNote(CNoteItem* note) = 0;
  [[nodiscard]] virtual HRESULT InsertNote(CNoteItemList* notes) = 0;
  // 36-39.
  virtual HRESULT GetReminder(LONG reminderID, CReminderItem* reminder) = 0;
  [[nodiscard]] virtual HRESULT SaveReminder(CReminderItem* reminder) = 0;
  virtual HRESULT GetColorCoding(LONG colorCodingID, CColorCodingItem* colorCoding) = 0;
  [[nodiscard]] virtual HRESULT SaveColorCoding(CColorCodingItem* colorCoding) = 0;
  // 40. Frees *value, sets "" and then the stored text; S_FALSE when the row is missing.
  virtual HRESULT GetSysProperty(LPCTSTR name, BSTR* value) = 0;
  // 41. Writes the row; takes ownership of value and frees it; "" is stored as no value.
  [[nodiscard]] virtual HRESULT SetSysProperty(LPCTSTR name, BSTR value) = 0;
  // 42. Every property row to the log.
  virtual HRESULT DumpSysProperties() = 0;
  // 43-46. SaveDeletedItem and RemoveDeletedItem free the UID.
  virtual HRESULT GetDeletedItem(LPCTSTR uid, CDeletedItem* item) = 0;
  [[nodiscard]] virtual HRESULT SaveDeletedItem(BSTR uid, SHORT objectType, DATE deleteDate, LONGLONG version) = 0;
  [[nodiscard]] virtual HRESULT RemoveDeletedItem(BSTR uid) = 0;
  virtual HRESULT PurgeDeletedItems(DATE date) = 0;
  // 47. Hands out the next version stamp and stores the advanced counter as
  // "NEXTVER"; the stamp is handed out even when the write fails. After a
  // read of the counter that failed, the counter is read again first; while
  // it cannot be, no stamp is handed out and that failure is returned.
  HRESULT GetNextVersion(LONGLONG* version) override;
  // 48. The stamp of the latest change: NEXTVER - 1 when NEXTVER is above 0.
  virtual LONGLONG GetCurrentVersion();
  // 49. A new text: the stored one, or a copy of the default ("" for null)
  // when the row cannot be read.
  virtual BSTR GetPropertyString(LPCTSTR name, LPCTSTR defaultValue);
  // 50-51. The default for a missing, empty or unconvertible text, and for
  // a row that cannot be read (ReadPropertyInt64 tells that apart).
  virtual LONG GetPropertyInt(LPCTSTR name, LONG defaultValue);
  virtual LONGLONG GetPropertyInt64(LPCTSTR name, LONGLONG defaultValue);
  // 52. A new list (the caller owns it) of the distinct numbers of the text.
  virtual CIntList* GetPropertyIntList(LPCTSTR name);
  // 53. Takes ownership of value and frees it.
  [[nodiscard]] virtual HRESULT SetPropertyString(LPCTSTR name, BSTR value);
  // 54. A negative value is written only with bAllowNegative, else S_FALSE.
  [[nodiscard]] virtual HRESULT SetPropertyInt(LPCTSTR name, LONG value, BOOL bAllowNegative);
  // 55. A value below -1 is never written (S_FALSE).
  [[nodiscard]] virtual HRESULT SetPropertyInt64(LPCTSTR name, LONGLONG value, BOOL bAllowNegative);
  // 56. Null or empty: an empty text; else "%i " per number.
  [[nodiscard]] virtual HRESULT SetPropertyIntList(LPCTSTR name, const CIntList* list);
  // 57. Prepares the engine's components before first use.
  virtual HRESULT RegisterEngineComponents() = 0;
  // 58. A new text with the engine's component versions.
  virtual BSTR GetEngineVersionInfo() = 0;
  // 59. Loads the persistent counters after an open.
  virtual HRESULT InitCounters() = 0;
  // 60. A new text: <documents folder>\<file name without extension>.vbbackup;
  // null when the documents folder cannot be had.
  virtual BSTR GetBackupFileName();
  // 61-62.
  virtual HRESULT Backup() = 0;
  virtual HRESULT Restore() = 0;
  // 63-64.
  virtual HRESULT GetInetSyncList(CInetSyncItems* items) = 0;
  [[nodiscard]] virtual HRESULT SaveInetSyncItem(CInetSyncItem* item) = 0;
  // 65. The open engine connection, for the sync providers.
  virtual void* GetConnection() = 0;
  // 66. Gives back an unused stamp: lowers NEXTVER by one when it is above 1
  // and the file's counter is still the one the stamp came from. The file's
  // counter is read first: when another connection has moved it on, nothing
  // is given back and the counter becomes the file's; when it cannot be
  // read, that failure is returned and nothing changes.
  virtual HRESULT DecrementNextVersion();
  // 67. Reads the version counter again from the file, as InitCounters
  // does (ReloadCounters), and returns it. When it cannot be read the
  // counter stays where it stood; ReloadNextVersion reports that failure.
  virtual LONGLONG LoadNextVersion();
  // 68. A new text: the string resource (at most 511 characters), "" when missing.
  virtual BSTR LoadResourceString(UINT id);
  // 69-70.
  virtual void ClearLastErrorText();
  // The resource string, or the fallback when that is empty and one is given.
  virtual void SetLastErrorText(UINT id, LPCTSTR fallback);

  // --- virtual, beyond the slots ---

  // The view's entries of tasks in the file, by ItemIndex, as GetViewIndexes
  // gives them but writing nothing: what the file holds, for a caller that
  // must not change it (the put-back after a rolled-back undo).
  virtual HRESULT ReadViewIndexes(LONG viewID, CTodoViewIndexItems* items) = 0;
  // The highest version stamp the rows of the versioned tables
  // (kVersionedTables) carry, 0 when there is none; a table the file does
  // not have yet counts as empty. Reads only.
  virtual HRESULT FindNewestStamp(LONGLONG* newest) = 0;

  // LoadNextVersion with its outcome: S_OK, or the failure that left the
  // counter where it stood. *next (when given) is the counter either way.
  virtual HRESULT ReloadNextVersion(LONGLONG* next);
  // Raises the version counter to `next` (never lowers it, nor below what
  // the file holds) and stores it as "NEXTVER": for a counter found behind
  // the stamps the file's rows carry. The file's counter is read first; when
  // it cannot be, that failure is returned and nothing changes. The counter
  // is raised even when the write fails, which is returned; the next stamp
  // handed out stores it.
  virtual HRESULT RaiseNextVersion(LONGLONG next);
  // GetPropertyInt64 that tells a row it cannot read from a missing one:
  // S_OK read (the default for an empty or unconvertible text), S_FALSE no
  // row (the default), else the failure of the read (the default). Where a
  // missing value has a meaning of its own (the version counter: "none,
  // take the newest stamp"), a failed read must not be taken for it.
  virtual HRESULT ReadPropertyInt64(LPCTSTR name, LONGLONG defaultValue, LONGLONG* value);

  // The tables whose rows carry a version stamp (Ver).
  static constexpr LPCTSTR kVersionedTables[] = {u"TodoItems", u"Places", u"Flags", u"DeletedItems", u"ViewIndexes"};

  // --- non-virtual members ---

  // The last error text of a call that found the version counter unreadable.
  static constexpr LPCTSTR kCounterUnreadText = u"The data file's version counter cannot be read.";

  CBstr GetLastErrorText() const;  // a copy of its own

  // Whether the last read of the version counter failed and none has
  // succeeded since: the counter in memory may then be below a stamp the
  // file (another connection) has handed out, and tells nothing of the file.
  bool IsVersionCounterUnread();

  // Ends a transaction begun for work whose result is `hr`. After a success
  // it commits and answers the commit's failure, if any, else `hr`; a
  // refused commit has ended the transaction in every store, so nothing is
  // rolled back after it. After a failure it rolls back, keeping the error
  // text that says what failed, and answers `hr`; a rollback that fails is
  // logged.
  HRESULT EndTransaction(HRESULT hr);

  // The stored texts themselves; the provider keeps ownership.
  BSTR GetFilePath() const { return m_bstrFilePath.Get(); }
  BSTR GetLogin() const { return m_bstrLogin.Get(); }
  BSTR GetPassword() const { return m_bstrPassword.Get(); }
  LONG GetOpenOptions() const { return m_nOpenOptions; }

  // Whether the store releases its connection when it is destroyed (set by
  // the constructor; a sync provider working on another store's connection
  // clears it).
  BOOL GetReleaseConnection() const { return m_bReleaseConnection; }
  void SetReleaseConnection(BOOL release) { m_bReleaseConnection = release ? TRUE : FALSE; }

  // The receiver of the progress messages; null: none are posted. Positions
  // are posted when the bar would show them differently (CProgressThrottle).
  void SetProgressWindow(HWND window) {
    m_hProgressWnd = window;
    m_progressThrottle.Reset();
  }
  HWND GetProgressWindow() const { return m_hProgressWnd; }
  void PostProgressText(UINT stringID);
  void PostProgressRange(LONG low, LONG high);
  void PostProgressPos(LONG position);

  // Dates stored as the OLE date x 100000, truncated.
  [[nodiscard]] HRESULT SetLastSyncReadDate(DATE date);
  [[nodiscard]] HRESULT SetLastSyncWriteDate(DATE date);
  COleDateTime GetLastPurgeDate();
  [[nodiscard]] HRESULT SetLastPurgeDate(DATE date);

  // Move the rows of `rows` (ordered by owning to-do item) that belong to
  // `item` into it; see AttachRows. Templates so that the storage core does
  // not need the to-do item's definition.
  template <class TodoItem = CTodoItem>
  static void AttachTodoItemPlaces(TodoItem* item, CTodoItemPlaceList& rows) {
    AttachRows(item->GetID(), rows, [item](CTodoItemPlace* row) { item->AddPlace(row); });
  }
  template <class TodoItem = CTodoItem>
  static void AttachTodoPredecessors(TodoItem* item, CTodoLinkList& rows) {
    AttachRows(item->GetID(), rows, [item](CTodoLink* row) { item->AddPredecessor(row); });
  }
  // Each matching row replaces the reminder held (the item deletes the old one).
  template <class TodoItem = CTodoItem>
  static void AttachReminder(TodoItem* item, CReminderItemList& rows) {
    AttachRows(item->GetID(), rows,
               [item](CReminderItem* row) { item->SetReminder(std::unique_ptr<CReminderItem>(row)); });
  }
  template <class TodoItem = CTodoItem>
  static void AttachColorCoding(TodoItem* item, CColorCodingItemList& rows) {
    AttachRows(item->GetID(), rows,
               [item](CColorCodingItem* row) { item->SetColorCoding(std::unique_ptr<CColorCodingItem>(row)); });
  }

  // The walk behind the Attach functions: from the head, rows of other items
  // before the first match are skipped, each matching row is handed to `take`
  // and unlinked, and the first non-matching row after a match ends the walk.
  // Null entries are passed over.
  template <class Row, class Take>
  static void AttachRows(LONG todoItemID, std::list<Row*>& rows, Take take) {
    bool matched = false;
    for (auto it = rows.begin(); it != rows.end();) {
      Row* row = *it;
      if (row == nullptr) {
        ++it;
      } else if (row->GetTodoItemID() == todoItemID) {
        it = rows.erase(it);
        take(row);
        matched = true;
      } else if (matched) {
        break;
      } else {
        ++it;
      }
    }
  }

  // The value with exactly `decimals` (0..16) decimals; two upper-case
  // hexadecimal digits per byte ("" for none).
  static CBstr FormatDouble(double value, int decimals);
  static CBstr BytesToHex(const BYTE* bytes, int count);

  // --- engine choice and file types (DataProviderEngines.cpp) ---

  // A new buffer (new[], MAX_PATH + 1 characters) with the install folder
  // ending in a backslash, or null when the registry has none.
  static LPTSTR GetInstallDir();
  static BOOL IsSQLCeAvailable();
  // "EnableSQLite" set: new files are SQLite files.
  static BOOL IsSQLiteEnabled();
  // The process-wide switches (1 at start).
  static LONG GetSQLCeSupport();
  static LONG GetSQLiteSupport();
  static LONG GetUseADOCE31();
  static void SetUseADOCE31(LONG value);
  // A new store: SQLite when bSQLite, else SQL Server Compact when bSQLCe,
  // else a Windows CE database store (ADO CE 3.1 or 3.0). Null when the
  // store cannot be built; an engine whose code is not registered answers
  // null with ERROR_NOT_SUPPORTED as the thread's last error.
  static CDataProvider* CreateDataProvider(BOOL bADOCE31, BOOL bSQLite, BOOL bSQLCe);
  // The stores of other engines plug into the factory here, by store kind
  // ("mssql", "cdb31", "cdb30"); null removes a registration.
  using StoreConstructor = CDataProvider* (*)();
  static void RegisterStoreConstructor(LPCTSTR storeKind, StoreConstructor constructor);
  // The mount test of Windows CE database volumes, supplied with their stores.
  using VolumeMounter = BOOL (*)(LPCTSTR path);
  static void RegisterVolumeMounter(VolumeMounter mounter);
  // Compares `bytesToCompare` bytes at `offset` of the file's first
  // `bytesToRead` bytes with `expected`; `whenUnreadable` when the file
  // cannot be opened or is shorter.
  static BOOL CheckFileSignature(LPCTSTR path, const BYTE* expected, DWORD bytesToRead, DWORD offset,
                                 DWORD bytesToCompare, BOOL whenUnreadable);
  // The file tests; each takes over and frees the path.
  static BOOL IsValidSQLCeFile(BSTR path);   // by the ".vbdx" name
  static BOOL IsValidSQLiteFile(BSTR path);  // "SQLite format"
  static BOOL IsDesktopVBQFile(BSTR path);   // "VorbelDataFile"
  static BOOL IsValidCDBFile(BSTR path);     // a volume header, or unreadable
  // Mounts and unmounts the volume; FALSE after showing the error.
  static BOOL TestMountVolume(LPCTSTR path);

  // --- the data-file lock (one named mutex per data file, across processes) ---

  // Up to nTries tries one second apart; TRUE with the lock's handle in
  // *phLock, else FALSE with null. No try at all for 0 tries or once an exit
  // was requested. Not re-entrant: a second call for a path this process
  // holds fails like any other process's.
  static BOOL TryAcquireLock(int nTries, LPCTSTR path, HANDLE* phLock);
  // Closes a lock handle; null is allowed.
  static void ReleaseLock(HANDLE hLock);
  // The process-wide exit flag: once set, TryAcquireLock gives up before its
  // next try and the SQLite store's load of the tree before its next row.
  static void ExitRequested();
  static BOOL IsExitRequested();
  // The lock's name for a path: every backslash and blank becomes '_'.
  static CString GetLockName(LPCTSTR path);

 protected:
  // Keeps what a successful open was given (copies).
  void StoreOpenArguments(LPCTSTR path, LPCTSTR login, LPCTSTR password, LONG openOptions);
  // The refusal of an operation that would close the file under an open
  // transaction: logged, with the last error text, as E_STORE_IN_TRANSACTION.
  HRESULT RefuseInTransaction(LPCTSTR operation);
  // What a store's InitCounters runs: the counters read again from the file
  // under the counter lock, so that no stamp or ID is handed out from a
  // counter half reloaded. First `reloadIDs` (when given) reloads the
  // store's own ID counters; then the version counter becomes "NEXTVER" or,
  // when the file holds none (or none above 0), one above the newest stamp
  // the file carries: its rows' (FindNewestStamp) and its settings'
  // ("CFGVER"). A failure, a property that cannot be read among them, is
  // returned and leaves the version counter as it was: it never falls back
  // on the rows for a counter it could not read. LoadNextVersion reads the
  // version counter the same way.
  HRESULT ReloadCounters(const std::function<HRESULT()>& reloadIDs = nullptr);
  // Called under the counter lock once the version counter has been read
  // from the file (`next`) and before it is set: no stamp may be handed out
  // in between. A point where tests hold the reading thread.
  virtual void OnVersionCounterRead(LONGLONG next) { (void)next; }

  HWND m_hProgressWnd = nullptr;
  CProgressThrottle m_progressThrottle;
  CLastErrorText m_lastErrorText;  // "" after construction
  CBstr m_bstrFilePath;   // "" after construction
  CBstr m_bstrLogin;
  CBstr m_bstrPassword;
  LONG m_nOpenOptions = -1;       // unspecified before the first open
  // "NEXTVER". Handing out a stamp and storing the advanced counter go
  // together under the counter lock, so that no stamp is handed out twice
  // and the stored counter never falls behind one handed out; reading it
  // again from the file happens under that lock too (ReloadCounters). A
  // store that numbers rows itself hands out its IDs under the same lock.
  std::atomic<LONGLONG> m_nNextVersion = 0;
  std::mutex m_counterLock;
  BOOL m_bReleaseConnection = TRUE;

 private:
  // The version counter read again from the file; the counter lock is held.
  HRESULT ReloadVersionCounter();
  // The version counter as the file holds it ("NEXTVER", or above the
  // newest stamp when the file keeps none), without setting it; the counter
  // lock is held.
  HRESULT ReadStoredVersionCounter(LONGLONG* next);
  // A read of the version counter failed: logged, said in the last error
  // text, the counter left unread; returns `hr`. The counter lock is held.
  HRESULT RefuseUnreadCounter(HRESULT hr);
  // With the counter lock held: the version counter read again when its
  // last read failed (S_OK when it did not).
  HRESULT ReadAgainIfUnread();

  // The last read of the version counter failed: what memory holds may be
  // below a stamp the file (another connection) has handed out. Under the
  // counter lock.
  bool m_bVersionUnread = false;
};
