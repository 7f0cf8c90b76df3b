// CSQLiteDataProvider: the data store on the embedded SQLite engine; store
// kind "sqlite3". A ".vbd" file of this kind is a plain SQLite database with
// the tables of CSQLiteSchema.
//
// One connection, null while closed. Statements are prepared for the length
// of one operation and finalised before it returns. Texts cross the engine
// border as UTF-8. Results are HRESULTs: an engine code c other than 0 is
// reported as 0x802D0000 | c (SQLiteResultToHResult); "done" counts as 0.
//
// The implementation is split by responsibility:
//   SQLiteDataProvider.cpp  connection, structure check, transactions
//   SQLiteProperties.cpp    property table, deleted items, internet-sync rows
//   SQLiteRecords.cpp       contexts, notes, reminders, colour codings, flags,
//                           bookmarks, view indexes
//   SQLiteTodoItems.cpp     to-do items and their links
//   SQLiteTodoTree.cpp      the whole-tree load and bulk insert
//   SQLiteBackup.cpp        copy, backup and restore
//
// Writes that take several statements (deleting a task's subtree or a
// context) run inside a savepoint, so that they happen whole or not at all,
// inside an open transaction as well as outside one.
//
// Thread rules: one thread at a time uses a store (the loading worker or the
// user-interface thread); progress is posted. Processes serialise on the
// data-file lock (CDataProvider::TryAcquireLock), taken by the callers.
#pragma once

#include "storage/DataProvider.h"

#include <functional>
#include <list>

struct sqlite3;
class CSQLiteStatement;

class CSQLiteDataProvider : public virtual CDataProvider {
 public:
  CSQLiteDataProvider();
  ~CSQLiteDataProvider() override;

  // 0 stays 0; any other engine code c becomes 0x802D0000 | c.
  static constexpr HRESULT SQLiteResultToHResult(int rc) {
    return rc == 0 ? S_OK : static_cast<HRESULT>(0x802D0000u | static_cast<unsigned>(rc));
  }

  // --- connection, structure check, transactions ---
  LPCTSTR GetProviderName() override { return u"sqlite3"; }
  BOOL IsValidFile(LPCTSTR path) override;
  HRESULT CreateDatabase(LPCTSTR path, LPCTSTR login, LPCTSTR password) override;
  BOOL IsOpen() override { return m_db != nullptr; }
  HRESULT Close() override;
  HRESULT Open(LPCTSTR path, LPCTSTR login, LPCTSTR password, LONG openOptions, BOOL bCheckStructure) override;
  HRESULT OpenWithoutCheck(LPCTSTR path, LPCTSTR login, LPCTSTR password, LONG openOptions,
                           BOOL bInitCounters) override;
  HRESULT Reopen(BOOL bFastReopen) override;
  HRESULT BeginTransaction() override;
  HRESULT RollbackTransaction() override;
  [[nodiscard]] HRESULT CommitTransaction() override;
  HRESULT InitCounters() override;
  HRESULT FindNewestStamp(LONGLONG* newest) override;
  HRESULT RegisterEngineComponents() override { return S_OK; }
  BSTR GetEngineVersionInfo() override;
  void* GetConnection() override { return m_db; }
  HRESULT DumpSysProperties() override;

  // --- to-do items ---
  HRESULT GetRootTodoItems(CTodoItemList* list) override;
  HRESULT GetTodoItemList(CTodoTree* tree) override;
  [[nodiscard]] HRESULT SaveTodoItem(CTodoItem* item, BOOL bAddToDeleted) override;
  [[nodiscard]] HRESULT InsertTodoItems(CTodoTree* tree) override;
  [[nodiscard]] HRESULT SaveTodoItemPlace(CTodoItemPlace* place) override;
  [[nodiscard]] HRESULT SaveTodoPredecessor(CTodoLink* link) override;
  [[nodiscard]] HRESULT SaveIsExpanded(LONG todoItemID, BOOL bExpanded) override;
  HRESULT FindTodoItemByCaption(LPCTSTR caption, LONG parentID, CTodoItem* item, BOOL bWithPlaces) override;
  HRESULT GetTodoItem(LONG id, CTodoItem* item, BOOL bPlaces, BOOL bReminders, BOOL bPredecessors,
                      BOOL bColorCodings) override;
  HRESULT GetMaxItemIndex(LONG parentID, LONG* index) override;

  // The whole-tree load and the bulk insert on plain lists of top-level
  // tasks (the tree operations above are these plus the tree's own list).
  // LoadTodoItems appends the loaded top-level tasks to `topLevel`, which
  // owns them (also those appended before a failure).
  HRESULT LoadTodoItems(CTodoItemList* topLevel);
  // Inserts the tasks and their subtrees under new IDs; `total` is the
  // number of tasks, for the progress range.
  HRESULT InsertTodoItemList(const CTodoItemList& topLevel, LONG total);

  // --- other records ---
  HRESULT GetPlaceList(CPlaceItems* places) override;
  [[nodiscard]] HRESULT SavePlace(CPlaceItem* place) override;
  [[nodiscard]] HRESULT SavePlaceRelation(CPlaceRelationItem* relation) override;
  HRESULT GetFlagList(CFlagItems* flags, BOOL bAllColumns) override;
  [[nodiscard]] HRESULT SaveFlag(CFlagItem* flag) override;
  HRESULT GetBookmarkList(CBookmarkList* bookmarks) override;
  [[nodiscard]] HRESULT SaveBookmark(CBookmarkItem* bookmark) override;
  HRESULT ReadViewIndexes(LONG viewID, CTodoViewIndexItems* items) override;
  [[nodiscard]] HRESULT SaveViewIndex(CTodoViewIndexItem* entry) override;
  HRESULT PurgeViewIndexes() override;
  HRESULT GetNote(LONG noteID, CNoteItem* note) override;
  [[nodiscard]] HRESULT SaveNote(CNoteItem* note) override;
  [[nodiscard]] HRESULT InsertNote(CNoteItemList* notes) override;
  HRESULT GetReminder(LONG reminderID, CReminderItem* reminder) override;
  [[nodiscard]] HRESULT SaveReminder(CReminderItem* reminder) override;
  HRESULT GetColorCoding(LONG colorCodingID, CColorCodingItem* colorCoding) override;
  [[nodiscard]] HRESULT SaveColorCoding(CColorCodingItem* colorCoding) override;

  // --- properties, deleted items, internet-sync rows ---
  HRESULT GetSysProperty(LPCTSTR name, BSTR* value) override;
  [[nodiscard]] HRESULT SetSysProperty(LPCTSTR name, BSTR value) override;
  LONG GetPropertyInt(LPCTSTR name, LONG defaultValue) override;
  HRESULT ReadPropertyInt64(LPCTSTR name, LONGLONG defaultValue, LONGLONG* value) override;
  [[nodiscard]] HRESULT SetPropertyInt(LPCTSTR name, LONG value, BOOL bAllowNegative) override;
  [[nodiscard]] HRESULT SetPropertyInt64(LPCTSTR name, LONGLONG value, BOOL bAllowNegative) override;
  HRESULT GetDeletedItem(LPCTSTR uid, CDeletedItem* item) override;
  [[nodiscard]] HRESULT SaveDeletedItem(BSTR uid, SHORT objectType, DATE deleteDate, LONGLONG version) override;
  [[nodiscard]] HRESULT RemoveDeletedItem(BSTR uid) override;
  HRESULT PurgeDeletedItems(DATE date) override;
  HRESULT GetInetSyncList(CInetSyncItems* items) override;
  [[nodiscard]] HRESULT SaveInetSyncItem(CInetSyncItem* item) override;

  // --- copy, backup, restore ---
  HRESULT CopyDatabase(LPCTSTR targetPath, LPCTSTR login, LPCTSTR password) override;
  HRESULT Backup() override;
  HRESULT Restore() override;

  // --- statement operations (raw engine codes; each clears the last error text) ---
  // Steps once; the first column of a row as a 64-bit value (NULL and "no
  // row" read as 0). A failure of preparing or stepping is returned.
  int ExecuteScalar(const char* sql, LONGLONG* value);
  // Runs the text; the engine's message becomes the last error text on failure.
  [[nodiscard]] int ExecuteNonQuery(const char* sql);
  int PrepareStatement(const char* sql, CSQLiteStatement* statement);

 protected:
  int InternalOpen(LPCTSTR path, LPCTSTR login, LPCTSTR password, LONG openOptions, sqlite3** slot);
  int CheckDBStructure(sqlite3* db);
  void ReleaseConnection();
  // A sync provider on another store's connection keeps that handle here.
  void AttachConnection(sqlite3* db) { m_db = db; }
  // Opens the stored path read-write straight into the connection slot.
  int FastOpen();
  // A transaction is open on the connection (this store's or a sync
  // provider's on it).
  bool IsInTransaction() const;

  // Several statements as one change: a savepoint that is released on
  // success and rolled back on failure. `work` returns an engine code.
  int RunAtomically(const std::function<int()>& work);

  // The last error text from a resource, or the fallback formatted with the code.
  void SetErrorText(UINT id, LPCTSTR fallbackFormat, LONG code);
  // The last error text from a resource whose %s is the path (or the fallback).
  void SetErrorTextWithPath(UINT id, LPCTSTR path);
  // The engine's current message as the last error text (nothing when closed).
  void SetErrorTextFromEngine(sqlite3* db);

 private:
  // Closes the file of an open that does not stand (its structure check or
  // its counters failed), the error text naming it; the engine's code, a
  // full disk told apart.
  int CloseFailedOpen(LPCTSTR path, int rc);

  // To-do items (SQLiteTodoItems.cpp).
  void ReadTodoItem(const CSQLiteStatement& statement, CTodoItem* item);
  int BindTodoItem(CTodoItem* item, CSQLiteStatement& statement, BOOL bWithID);
  int DeleteTodoItemTree(CTodoItem* item, BOOL bAddToDeleted);
  int InsertOneTodoItem(CTodoItem* item, CSQLiteStatement& insertItem, CSQLiteStatement& insertPlace,
                        CSQLiteStatement& insertReminder, CSQLiteStatement& insertColor);
  int LoadChildRows(CTodoItem* item, BOOL bPlaces, BOOL bReminders, BOOL bPredecessors, BOOL bColorCodings);

  // Records (SQLiteRecords.cpp); also used by the task operations.
 public:
  static void ReadReminder(const CSQLiteStatement& statement, CReminderItem* reminder);
  static int BindReminder(const CReminderItem* reminder, CSQLiteStatement& statement);
  static void ReadColorCoding(const CSQLiteStatement& statement, CColorCodingItem* colorCoding);
  static int BindColorCoding(const CColorCodingItem* colorCoding, CSQLiteStatement& statement);
  static const char* const kInsertReminder;
  static const char* const kInsertColorCoding;

 private:
  sqlite3* m_db = nullptr;
};
