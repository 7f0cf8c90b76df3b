// CDBUpdater: applies one modification dataset file to one data file:
// contexts with their relations and notes, flags, to-do items with their
// context links, predecessor links, reminders, colour codings and notes, the
// per-file settings of [Config] and the manual order of the starred view.
//
// Records are matched by UID; records new to the data file get new IDs; the
// file's tombstones are honoured and conflicts are decided by the caller's
// sync settings (syncDirection, conflictResolution, LastSyncStamp). Every
// record written by one run carries one new version stamp, so the next
// change export sends the applied records on.
//
// The dataset is outside input: a row whose UID is not a well-formed GUID
// text ("{8-4-4-4-12}" hex, 38 characters) is skipped and logged; lines that
// cannot be read end their section; nothing in a dataset is ever pasted into
// SQL (the stores bind every value).
//
// Results: ApplyModifications is TRUE only when every step ran and every
// record that was to be written was written. FALSE also comes after a run
// that stopped part-way: what was applied stays (there is no transaction
// around a run) and the counts say what it was, but the caller must not
// advance its sync stamps; the next run with the same dataset applies the
// rest. A dataset deletion of "<Inbox>" is carried out only at the end of a
// run, when the item has no children.
//
// Two ways to build it:
// - with a sync provider, which the caller owns and keeps open (the main
//   program's import command, the internet sync);
// - with the data file's path (the device sync library): the run opens the
//   file itself, under the inter-process data-file lock, and registers it in
//   the library's list of files in use.
//
// Thread rules: one run at a time, on one thread; the provider, the sync log
// and the used-files list belong to the caller and must outlive the object.
#pragma once

#include "exchange/SyncDataProvider.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CCsvDataset;
class CDataItem;
class CFlagItem;
class CFlagItems;
class CLog;
class CPlaceItem;
class CPlaceItems;
class CTextFile;
class CTodoItem;
class CTodoItemPlace;
class CTodoLink;
class CTodoViewIndexItem;
class CUIDMap;
class CUsedFiles;

class CDBUpdater {
 public:
  // The thirteen counts, in the order of ApplyModifications' out parameters.
  enum Counter {
    kTodoItemsSaved = 0,  // to-do items saved (and "<Inbox>" deleted or moved to the top)
    kPlacesSaved,         // contexts saved
    kTodoItemPlaces,      // to-do context links saved or removed
    kPlaceRelations,      // context relations saved or removed
    kConfigItems,         // per-file settings written
    kReminders,           // reminders saved or removed
    kTodoDependencies,    // predecessor links saved or removed
    kFlagsSaved,          // flags saved
    kColorCodings,        // colour codings saved or removed
    kViewIndexes,         // manual-order positions saved
    kDeletedPlaces,       // contexts deleted
    kDeletedFlags,        // flags deleted
    kDeletedTodoItems,    // to-do items deleted
    kCounterCount
  };

  // syncDirection values.
  static constexpr int kBidirectional = 0;
  static constexpr int kDesktopToDevice = 1;
  static constexpr int kDeviceToDesktop = 2;
  // conflictResolution values.
  static constexpr int kDesktopWins = 0;
  static constexpr int kDeviceWins = 1;
  static constexpr int kLeaveIntact = 2;

  static constexpr int kLockTries = 43200;
  static constexpr DWORD kUsedFileRemoveDelay = 3000;
  static constexpr LONG kStarredViewID = 1;

  CDBUpdater(CSyncDataProvider* provider, LPCTSTR datasetPath, int syncDirection, int conflictResolution,
             LONGLONG LastSyncStamp, BOOL bIsUTF8, CLog* syncLog);
  // The device build: the run opens the data file itself; `usedFiles` may be null.
  CDBUpdater(LPCTSTR dataFilePath, LPCTSTR datasetPath, int syncDirection, int conflictResolution,
             LONGLONG LastSyncStamp, BOOL bIsUTF8, CUsedFiles* usedFiles);
  virtual ~CDBUpdater();
  CDBUpdater(const CDBUpdater&) = delete;
  CDBUpdater& operator=(const CDBUpdater&) = delete;

  // Runs the update. Every out pointer may be null. nDbType picks the store
  // when there is no provider (0 by the file, 1 CE database, 2 SQLite, 3 SQL
  // Server CE); *pVersion receives the file's current version after the run.
  BOOL ApplyModifications(LONG* pTodoItems, LONG* pPlaces, LONG* pTodoItemPlaces, LONG* pPlaceRelations,
                          LONG* pConfigItems, LONG* pReminders, LONG* pTodoDependencies, LONG* pFlags,
                          LONG* pColorCodings, LONG* pViewIndexes, int nDbType, LONGLONG* pVersion,
                          LONG* pDeletedPlaces, LONG* pDeletedFlags, LONG* pDeletedTodoItems);

  // The section finder: a new reader of the named section (any case), looked
  // for from the file's position on, then from the start; null when there is
  // none. The caller deletes the reader.
  static CCsvDataset* GetDataset(CTextFile* file, LPCTSTR name);

  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with hex digits of either case.
  static BOOL IsValidUID(LPCTSTR uid);

  LONG GetCounter(Counter counter) const { return m_counters[counter]; }
  LONGLONG GetRunVersion() const { return m_nRunVersion; }
  int GetFileVersion() const { return m_nFileVersion; }
  // Tries of the data-file lock in the device build (tests use a few).
  void SetLockTries(int tries) { m_nLockTries = tries; }

  // One dataset to-do item on its way through the to-do step.
  struct TodoInfo {
    DWORD position = 0;    // its [TodoItems] row; 0 for a deleted item
    LONG id = 0;           // temporary (negative), stored (1 or more), or 0 (deleted, unmatched)
    CString uid;
    LONG parentID = 0;     // stored, temporary or "<Inbox>" ID; 0 none or unresolved
    CString parentUID;     // empty: top level
    BOOL deleted = FALSE;
    std::vector<std::unique_ptr<CTodoItemPlace>> places;   // pending context links
    std::vector<std::unique_ptr<CTodoLink>> predecessors;  // pending predecessor links
    std::unique_ptr<CTodoItem> stored;                     // the stored item, when it is to be written
    DWORD state = 0;
    LONG storedNoteID = 0;
    LONG storedReminderID = 0;
    LONG storedColorCodingID = 0;

    TodoInfo();
    ~TodoInfo();
  };
  static constexpr DWORD kExamined = 0x1;
  static constexpr DWORD kWritten = 0x2;
  static constexpr DWORD kWriteFailed = 0x4;  // not retried in later passes
  using TodoInfoList = std::vector<std::unique_ptr<TodoInfo>>;

 private:
  // UIDs (any case) -> ID, hashed; built from the store's UID pairs.
  class UIDIndex {
   public:
    void Fill(const CUIDMap& map);
    void Add(LPCTSTR uid, LONG id);
    LONG GetID(LPCTSTR uid) const;  // 0 when none
    bool Contains(LPCTSTR uid) const { return GetID(uid) != 0; }

   private:
    std::unordered_map<std::u16string, LONG> m_ids;
  };
  static std::u16string UIDKey(LPCTSTR uid);
  // The store's to-do UIDs; FALSE (logged) when they cannot be read, so that
  // nothing is written unexamined and the next run tries again.
  static BOOL ReadStoredTodoUIDs(CSyncDataProvider* provider, UIDIndex* index);

  BOOL DoApplyModifications(int nDbType, LONGLONG* pVersion);
  // A store of its own for the data file, open; null with *phr set.
  std::unique_ptr<CSyncDataProvider> OpenOwnProvider(int nDbType, HRESULT* phr);
  void SyncLog(LPCTSTR format, ...);

  // Steps; each takes the open dataset file and the provider.
  BOOL DoReadFileInfo(CTextFile* file, CSyncDataProvider* provider);
  BOOL DoApplyPlaces(CTextFile* file, CSyncDataProvider* provider);
  BOOL DoApplyFlags(CTextFile* file, CSyncDataProvider* provider);
  BOOL DoApplyTodos(CTextFile* file, CSyncDataProvider* provider);
  BOOL DoApplyConfig(CTextFile* file, CSyncDataProvider* provider);
  BOOL DoUpdateTodoViewIndexes(CTextFile* file, CSyncDataProvider* provider, LPCTSTR section, LONG viewID);

  // Writes are committed in groups of kBatchSize records (each record is still
  // written on its own; a group only saves the engine a commit per row). No
  // group is opened when the provider is inside a transaction of its caller.
  static constexpr int kBatchSize = 500;
  void BeginBatch(CSyncDataProvider* provider);
  void TickBatch();
  void EndBatch();

  // The version stamp of this run, taken at its first write.
  HRESULT TakeRunVersion(CSyncDataProvider* provider);
  // The conflict rule for a stored record that differs: TRUE to write it.
  BOOL IncomingWins(LONGLONG storedVer, LPCTSTR what);
  // A dataset UID: TRUE when it may be used; logs and returns FALSE otherwise.
  static BOOL AcceptUID(LPCTSTR uid, LPCTSTR what);
  static BOOL HasTombstone(CSyncDataProvider* provider, LPCTSTR uid);
  static HRESULT RemoveTombstone(CSyncDataProvider* provider, LPCTSTR uid);
  HRESULT WriteTombstone(CSyncDataProvider* provider, LPCTSTR uid, SHORT objectType, DATE date);
  // A text the updater hangs on a record (m_pSpare).
  static void SetTag(CDataItem* item, LPCTSTR text);
  static const CString* GetTag(const CDataItem* item);
  static void FreeTag(CDataItem* item);

  // "<Inbox>": looked up once, created when missing; null when neither works.
  CTodoItem* GetInbox(CSyncDataProvider* provider);
  // Its ID, or 0 when it cannot be had (callers then use the top level).
  LONG GetInboxID(CSyncDataProvider* provider);
  void CheckInbox(CSyncDataProvider* provider);

  // --- contexts ---
  CPlaceItems* GetCSVPlaces(CTextFile* file, CPlaceItems* dbPlaces);
  BOOL PrepareCSVPlacesForUpdate(CPlaceItems* csvPlaces, CPlaceItems* dbPlaces, CSyncDataProvider* provider);
  void MergePlaceRelations(CPlaceItems* csvPlaces, CPlaceItems* dbPlaces, CPlaceItem* csvItem, CPlaceItem* dbItem,
                           BOOL* pRelationsDiffer);
  BOOL IsPlaceModified(CPlaceItem* csvItem, CPlaceItem* dbItem, CSyncDataProvider* provider);
  void LogPlaceDifferences(CPlaceItem* csvItem, CPlaceItem* dbItem, BOOL bNoteDiffers, BOOL bOpenHoursDiffers);
  BOOL UpdatePlaces(CPlaceItems* csvPlaces, CSyncDataProvider* provider);
  static void ReleasePlaceTags(CPlaceItems* places);

  // --- flags ---
  CFlagItems* GetCSVFlags(CTextFile* file);
  BOOL PrepareCSVFlagsForUpdate(CFlagItems* csvFlags, CFlagItems* dbFlags, CSyncDataProvider* provider);
  BOOL IsFlagModified(CFlagItem* csvFlag, CFlagItem* dbFlag);
  void LogFlagDifferences(CFlagItem* csvFlag, CFlagItem* dbFlag);
  BOOL UpdateFlags(CFlagItems* csvFlags, CSyncDataProvider* provider);

  // --- to-do items: reading and matching ---
  // Also hands back the [TodoItems] reader (null without the section), whose
  // column layout the row positions belong to.
  void GetCSVTodoInfos(CTextFile* file, CPlaceItems* dbPlaces, const UIDIndex& dbTodos, TodoInfoList* list,
                       std::unique_ptr<CCsvDataset>* todoSection);
  void GetCSVDeletedTodoInfos(CTextFile* file, TodoInfoList* list);
  void GetCSVTodoItemPlaces(CTextFile* file, CPlaceItems* dbPlaces, TodoInfoList* list);
  void GetCSVTodoDependencies(CTextFile* file, const UIDIndex& dbTodos, TodoInfoList* list);
  TodoInfo* FindTodoInfo(LPCTSTR uid) const;
  void IndexTodoInfo(TodoInfo* info);
  void UpdateTodoInfoIDs(TodoInfoList* list, const UIDIndex& dbTodos, CSyncDataProvider* provider);
  // The old ID becomes the new one wherever it is used; references are
  // resolved through ResolveTodoID when they are read.
  void ReplaceTodoInfoID(TodoInfoList* list, LONG oldID, LONG newID);
  LONG ResolveTodoID(LONG id) const;
  void ResolveTodoInfoIDs(TodoInfoList* list);
  CTodoItem* ReadCSVTodoItem(CCsvDataset* dataset, TodoInfo* info, CSyncDataProvider* provider,
                             CFlagItems* dbFlags, const CTodoItem* stored);
  // Deletes an item ReadCSVTodoItem built, with the note text it carries.
  static void FreeCSVTodoItem(CTodoItem* item);
  struct TodoItemDeleter {
    void operator()(CTodoItem* item) const { FreeCSVTodoItem(item); }
  };
  using CSVTodoItemPtr = std::unique_ptr<CTodoItem, TodoItemDeleter>;

  // --- to-do items: change detection and conflicts ---
  BOOL PrepareCSVTodosForUpdate(TodoInfoList* list, CPlaceItems* dbPlaces, CSyncDataProvider* provider,
                                CCsvDataset* dataset, CFlagItems* dbFlags);
  BOOL PrepareDeletedCSVTodosForUpdate(TodoInfoList* list, CSyncDataProvider* provider);
  BOOL IsTodoItemModified(CTodoItem* csvItem, CTodoItem* dbItem, CSyncDataProvider* provider);
  void LogTodoItemDifferences(CTodoItem* csvItem, CTodoItem* dbItem);
  static void MergeTodoItemPlaces(TodoInfo* info, CTodoItem* stored, BOOL* pDiffers);
  static void MergeTodoDependencies(TodoInfo* info, CTodoItem* stored, BOOL* pDiffers);
  // Frees the record and empties its slot; CompactTodoInfos closes the gaps
  // once a loop over the list is done (one removal must not cost a shift).
  void RemoveTodoInfo(size_t index, TodoInfoList* list);
  static void CompactTodoInfos(TodoInfoList* list);

  // --- to-do items: writing ---
  // TRUE when giving the stored item `id` the parent `parentID` would make it
  // its own ancestor (or the chain cannot be followed).
  BOOL WouldMakeCycle(CSyncDataProvider* provider, LONG id, LONG parentID);
  // Breaks parent cycles among unwritten records; TRUE when one was broken.
  BOOL BreakPendingCycles(TodoInfoList* list, CSyncDataProvider* provider);
  BOOL UpdateTodos(CCsvDataset* dataset, TodoInfoList* list, CSyncDataProvider* provider, CFlagItems* dbFlags);
  bool WriteTodoRecord(TodoInfo* info, CCsvDataset* dataset, TodoInfoList* list, CSyncDataProvider* provider,
                       CFlagItems* dbFlags, DATE now, bool* pFailed);
  HRESULT UpdateTodoNote(TodoInfo* info, CTodoItem* item, CSyncDataProvider* provider);
  BOOL SaveTodoItemPlaces(TodoInfo* info, CSyncDataProvider* provider);
  BOOL SaveTodoDependencies(TodoInfo* info, CSyncDataProvider* provider);

  // --- settings and manual order ---
  BOOL UpdateTodoViewIndexes(std::vector<std::unique_ptr<CTodoViewIndexItem>>* items, CSyncDataProvider* provider);

  CString m_strDataFilePath;
  CString m_strDatasetPath;
  int syncDirection = 0;
  int conflictResolution = 0;
  LONGLONG LastSyncStamp = 0;
  BOOL bInboxCreated = FALSE;
  BOOL bShallDeleteInbox = FALSE;
  std::unique_ptr<CTodoItem> m_pInbox;
  bool m_bInboxLookedUp = false;
  LONG m_counters[kCounterCount] = {};
  LONGLONG m_nRunVersion = 0;
  CSyncDataProvider* m_pProvider = nullptr;
  BOOL m_bIsUTF8 = TRUE;
  BOOL m_bColorCodingColumns = FALSE;
  int m_nFileVersion = 1;
  CString m_strEdition;
  double m_dProgramVersion = 2.0;
  CLog* m_pSyncLog = nullptr;
  LONGLONG m_nInitialVersion = 0;
  CUsedFiles* m_pUsedFiles = nullptr;
  int m_nLockTries = kLockTries;
  CSyncDataProvider* m_pBatchProvider = nullptr;  // set while a group is open
  int m_nBatchCount = 0;
  // A record that was to be written was not: the run reports failure.
  bool m_bIncomplete = false;
  // Contexts by UID key during the context step: the dataset's and the stored ones.
  std::unordered_map<std::u16string, CPlaceItem*> m_csvPlaceIndex;
  std::unordered_map<std::u16string, CPlaceItem*> m_dbPlaceIndex;
  // The dataset's non-deleted to-do items by UID key, during the to-do step.
  std::unordered_map<std::u16string, TodoInfo*> m_todoInfoIndex;
  // The stored to-do UIDs read at the start of the to-do step (nothing is
  // written before the examination that needs them again).
  const UIDIndex* m_pStoredTodos = nullptr;
  // Temporary to-do IDs and the IDs that replaced them.
  std::unordered_map<LONG, LONG> m_todoIDMap;
  // Column positions of the [TodoItems] reader in use.
  struct TodoColumns;
  std::shared_ptr<TodoColumns> m_pTodoColumns;
  const CCsvDataset* m_pTodoColumnsOf = nullptr;
};
