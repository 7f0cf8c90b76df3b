// CCeDataProvider: the data store of files kept in a Windows CE database
// volume, reached through ADO CE with the provider "cedb". One design serves
// the two stores: CADOCE31DataProvider (ADO CE 3.1, store kind "cdb31") and
// CCDBDataProvider (ADO CE 3.0, "cdb30") differ only by their identity
// (class ids, names in the log, how they probe the structure, the ADO CE 3.0
// store's second open after "already exists").
//
// The engine numbers no rows: every ID comes from six next-ID counters kept
// in the store and, as the highest ID handed out, in the properties
// MAXTODOITEMID, MAXPLACEID, MAXNOTEID, MAXREMINDERID, MAXFLAGID and
// MAXCOLORCODINGID. Counters never hand out an ID below 1. 64-bit version
// stamps are kept as Ver (low 32 bits) and VerHi (high 32 bits).
//
// Statements are texts of the CE dialect built from fixed pieces and
// numbers; a text value goes in quoted with its quotes doubled (Quoted), and
// the engine binds every literal as a value, so no value can change what a
// statement does.
//
// The implementation is split by responsibility:
//   CeDataProvider.cpp     connection, recordsets and fields, statements
//   CeSchema.cpp           the schema, creating a file, structure upgrades, counters
//   CeProperties.cpp       the property table
//   CeBackup.cpp           copy, reopen, backup, restore, engine components
//   CeSyncRows.cpp         tombstones of deleted records and internet-sync rows
//
// Thread rules: one thread at a time uses a store; progress is posted.
// The counters are the exception the base allows: IDs are handed out, given
// back and read again from the file under the base's counter lock, so a
// reload beside a save never hands an ID out twice. Processes serialise on
// the data-file lock, taken by the callers.
#pragma once

#include "platform/data/AdoObjects.h"
#include "storage/DataProvider.h"
#include "stores/CeRow.h"
#include "stores/StoreStatement.h"

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

class CDataItem;

// What tells the two stores apart.
struct CeStoreIdentity {
  LPCTSTR className;          // "CADOCE31DataProvider": the log lines' prefix
  LPCTSTR syncClassName;      // the same for its sync provider
  LPCTSTR providerName;       // "cdb31" or "cdb30"
  const CLSID* connectionClass;
  const CLSID* recordsetClass;
  bool updatableProbes;       // the structure probes of tables open updatable (3.1)
  bool reopenAfterMount;      // an open failing with "already exists" mounts the volume and tries again (3.0)
};

// A statement of the CE dialect, put together from fixed pieces, numbers
// and quoted values.
using CeStatement = StoreStatement;

class CCeDataProvider : public virtual CDataProvider {
 public:
  ~CCeDataProvider() override;

  // --- connection (CeDataProvider.cpp) ---
  LPCTSTR GetProviderName() override { return m_identity.providerName; }
  BOOL IsValidFile(LPCTSTR path) override;
  BOOL IsOpen() override;
  HRESULT Close() override;
  HRESULT Open(LPCTSTR path, LPCTSTR login, LPCTSTR password, LONG openOptions, BOOL bCheckStructure) override;
  HRESULT OpenWithoutCheck(LPCTSTR path, LPCTSTR login, LPCTSTR password, LONG openOptions,
                           BOOL bInitCounters) override;
  void* GetConnection() override { return m_connection; }
  ADOConnection* Connection() const { return m_connection; }

  // --- schema and counters (CeSchema.cpp) ---
  HRESULT CreateDatabase(LPCTSTR path, LPCTSTR login, LPCTSTR password) override;
  HRESULT InitCounters() override;
  HRESULT FindNewestStamp(LONGLONG* newest) override;

  // --- properties (CeProperties.cpp) ---
  HRESULT GetSysProperty(LPCTSTR name, BSTR* value) override;
  [[nodiscard]] HRESULT SetSysProperty(LPCTSTR name, BSTR value) override;
  HRESULT DumpSysProperties() override;

  // --- copy, reopen, backup, restore, engine (CeBackup.cpp) ---
  HRESULT CopyDatabase(LPCTSTR targetPath, LPCTSTR login, LPCTSTR password) override;
  HRESULT Reopen(BOOL bFastReopen) override;
  HRESULT Backup() override;
  HRESULT Restore() override;
  HRESULT RegisterEngineComponents() override;
  BSTR GetEngineVersionInfo() override;

  // --- tombstones and internet-sync rows (CeSyncRows.cpp) ---
  HRESULT GetDeletedItem(LPCTSTR uid, CDeletedItem* item) override;
  [[nodiscard]] HRESULT SaveDeletedItem(BSTR uid, SHORT objectType, DATE deleteDate, LONGLONG version) override;
  [[nodiscard]] HRESULT RemoveDeletedItem(BSTR uid) override;
  HRESULT PurgeDeletedItems(DATE date) override;
  HRESULT GetInetSyncList(CInetSyncItems* items) override;
  [[nodiscard]] HRESULT SaveInetSyncItem(CInetSyncItem* item) override;

  // --- records (CeTodoLoad.cpp, CeTodoSave.cpp, CeRecords.cpp) ---
  HRESULT BeginTransaction() override;
  HRESULT RollbackTransaction() override;
  [[nodiscard]] HRESULT CommitTransaction() override;
  HRESULT GetRootTodoItems(CTodoItemList* list) override;
  HRESULT GetTodoItemList(CTodoTree* tree) override;
  [[nodiscard]] HRESULT SaveTodoItem(CTodoItem* item, BOOL bWriteDeletedItem) override;
  [[nodiscard]] HRESULT InsertTodoItems(CTodoTree* tree) override;
  [[nodiscard]] HRESULT SaveTodoItemPlace(CTodoItemPlace* place) override;
  [[nodiscard]] HRESULT SaveTodoPredecessor(CTodoLink* link) override;
  [[nodiscard]] HRESULT SaveIsExpanded(LONG todoItemID, BOOL bExpanded) override;
  HRESULT FindTodoItemByCaption(LPCTSTR caption, LONG parentID, CTodoItem* item, BOOL bWithPlaces) override;
  HRESULT GetTodoItem(LONG id, CTodoItem* item, BOOL bPlaces, BOOL bReminders, BOOL bPredecessors,
                      BOOL bColorCodings) override;
  HRESULT GetMaxItemIndex(LONG parentID, LONG* index) override;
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

  // --- the connection and field layer, for the records and the sync providers ---
  HRESULT CreateConnection(ADOConnection** connection);
  // Closes and lets go of the store's own reference to its connection.
  void ReleaseConnection();
  // Opens `*connection` (made first when null) on the file; on failure the
  // connection is let go and the last error text names the file.
  HRESULT InternalOpen(LPCTSTR path, LPCTSTR login, LPCTSTR password, LONG openOptions, ADOConnection** connection);
  HRESULT CreateRecordset(ADORecordset** recordset);
  // Updatable (dynamic, optimistic) and read-only (forward-only) opens of a
  // statement; the recordset is made first when `*recordset` is null.
  HRESULT OpenRecordset(AdoPtr<ADORecordset>& recordset, ADOConnection* connection, const CeStatement& statement);
  HRESULT OpenReadOnlyRecordset(AdoPtr<ADORecordset>& recordset, ADOConnection* connection,
                                const CeStatement& statement);
  HRESULT OpenRecordsetAs(AdoPtr<ADORecordset>& recordset, ADOConnection* connection, LPCTSTR source,
                          CursorTypeEnum cursor, LockTypeEnum lock, LONG options);
  HRESULT GetFieldValue(ADOFields* fields, LPCTSTR column, VARIANT* value);
  HRESULT GetFieldValueAt(ADOFields* fields, LONG position, VARIANT* value);
  HRESULT SetFieldValue(ADOFields* fields, LPCTSTR column, const VARIANT& value);
  // The first column of the first row (VT_EMPTY when there is none) and the
  // number of rows.
  HRESULT ExecuteScalar(const CeStatement& statement, VARIANT* value, LONG* rowCount = nullptr);
  [[nodiscard]] HRESULT ExecuteNonQuery(const CeStatement& statement);
  // Deletes rows that belong to no record (a load's leftovers). A failure is
  // logged and does not count: the loaded records are whole without it, and
  // the rows are met and tried again at the next load.
  void DeleteStrayRows(const CeStatement& statement);

  // --- structure (CeSchema.cpp) ---
  HRESULT CheckDBStructure(ADOConnection* connection);
  HRESULT MigrateStartDates(ADOConnection* connection);
  // Copies the rows of one table by column position.
  HRESULT CopyTable(LPCTSTR table, ADOConnection* source, ADOConnection* target);

  // Walks a recordset: `each` for every row until the end or a failure.
  HRESULT ForEachRow(ADORecordset* recordset, CeRow& row, const std::function<HRESULT()>& each);
  // Writes the row an updatable query finds, or a new one when it finds
  // none (`added` tells which), and saves it.
  HRESULT SaveRowWhere(const CeStatement& query, const std::function<HRESULT(CeRow&, bool added)>& write);
  // Reads the first row of a read-only query; S_FALSE when there is none.
  HRESULT ReadFirstRow(const CeStatement& query, const std::function<HRESULT(CeRow&)>& read);

  const CeStoreIdentity& Identity() const { return m_identity; }

  // The six next-ID counters, in this order, and their properties.
  enum Counter { kTodoItemCounter, kPlaceCounter, kNoteCounter, kReminderCounter, kFlagCounter, kColorCodingCounter,
                 kCounterCount };
  LONG GetNextID(Counter counter) const { return m_nextIDs[counter].load(); }
  LONG GetLegacyColumnCount() const { return m_legacyColumns; }

 protected:
  explicit CCeDataProvider(const CeStoreIdentity& identity);

  // The save of a record kept in one row per ID (the keyed save) or in
  // several rows of one ID numbered by SequenceNo (the chunked save). The
  // select text ends where "< 0" (a new record) or "= <ID>" follows.
  struct KeyedSave {
    LPCTSTR select;
    Counter counter;
    std::function<HRESULT(CeRow&)> write;
    std::function<HRESULT()> remove;
    UINT errorID;
    LPCTSTR fallback;
  };
  HRESULT SaveKeyed(CDataItem* record, const KeyedSave& save);
  HRESULT WriteKeyedRow(CDataItem* record, const KeyedSave& save);
  struct ChunkedSave {
    LPCTSTR select;
    Counter counter;
    size_t length;        // units or bytes of the record's data
    size_t piece;         // at most this many per row
    size_t minimumRows;   // rows written even for no data (0 or 1)
    std::function<HRESULT(CeRow&, size_t first, LONG sequence)> write;
    std::function<HRESULT()> remove;
    UINT errorID;
    LPCTSTR fallback;
  };
  HRESULT SaveChunked(CDataItem* record, const ChunkedSave& save);
  HRESULT WriteChunkedRows(CDataItem* record, const ChunkedSave& save);
  // What both saves share: a deleted record goes through `remove`, any other
  // is written by `write` as one change; a failure leaves the save's error text.
  HRESULT SaveRecord(CDataItem* record, const std::function<HRESULT()>& remove, UINT errorID, LPCTSTR fallback,
                     const std::function<HRESULT()>& write);
  // The record's rows by `select` (none for a new record) and their number.
  HRESULT OpenRecordRows(CDataItem* record, LPCTSTR select, AdoPtr<ADORecordset>& recordset, LONG* rows);
  // The end of a record's write with result `hr`: a failed write gives back
  // the ID it took and the record's ID before; a new ID stays only when its
  // counter is stored too.
  HRESULT SettleID(CDataItem* record, LONG previousID, bool tookID, Counter counter, HRESULT hr);

  // Hands out the counter's value and advances it; never an ID below 1
  // (E_UNEXPECTED when the counters could not be loaded).
  HRESULT TakeNextID(Counter counter, LONG* id);
  // Gives back the ID a failed write took, when it is still the last one
  // handed out (a reload may have moved the counter on since).
  void GiveBackID(Counter counter, LONG id);
  // The counter's property: the highest ID handed out. A row under a new ID
  // is saved only together with it: a property left behind would hand the
  // ID out again after the next open.
  HRESULT WriteCounterProperty(Counter counter);
  // Raises a counter so that it stays above an ID that was seen.
  void RaiseCounter(Counter counter, LONG seenID);
  // The counters as a transaction begins, and back to them when it ends
  // without its changes (their properties went back with it).
  void KeepCountersAtBegin();
  void RestoreCountersAtBegin();
  // No counters: an open loads them anew (or stands without them).
  void ClearIDCounters();
  // Runs `work` as one change: inside a transaction of its own when none is open.
  HRESULT RunAtomically(const std::function<HRESULT()>& work);
  // The context links, reminder, colour coding and predecessor links of one item.
  HRESULT LoadTodoItemRows(CTodoItem* item, BOOL bPlaces, BOOL bReminder, BOOL bPredecessors, BOOL bColorCoding);
  // The deletion cascade of a to-do item and its subtree.
  HRESULT DeleteTodoItemRows(CTodoItem* item, BOOL bWriteDeletedItem);
  // The new rows of one sibling group and then of their children.
  struct InsertRecordsets;
  HRESULT InsertItemRows(CTodoItem* item, InsertRecordsets& sets);
  HRESULT InsertChildTodoItems(CTodoItem* item, InsertRecordsets& sets);

  // A sync provider working on another store's connection keeps it here
  // without a reference of its own.
  void AttachConnection(ADOConnection* connection) { m_connection = connection; }

  // The last error text from a resource, or the fallback formatted with the
  // result; from a resource whose %s is the path.
  void SetErrorText(UINT id, LPCTSTR fallbackFormat, HRESULT hr);
  void SetErrorTextWithPath(UINT id, LPCTSTR path);
  bool HasErrorText() const;

  // Opens a new connection straight on the stored path, without provider,
  // check, dump or counters (the fast reopen).
  HRESULT OpenDirectly();

  // "%s" of the log lines: the class name followed by the method.
  std::u16string Name(LPCTSTR method) const;

  static LPCTSTR CounterProperty(Counter counter);
  // Under the counter lock (InitCounters): the six ID counters read again
  // from the file.
  HRESULT ReloadIDCounters();
  // Writes the counter's property as next - 1.
  HRESULT WriteCounterText(Counter counter, LONG next);

  // Changed under the counter lock, read without it.
  std::atomic<LONG> m_nextIDs[kCounterCount] = {};
  // What each counter's property holds as far as this store knows (its
  // value + 1; 0: not known). A counter above it has IDs out whose property
  // is not written yet, or above rows the load saw: a reload keeps it.
  LONG m_storedNextIDs[kCounterCount] = {};
  // Both as the open transaction began.
  LONG m_savedNextIDs[kCounterCount] = {};
  LONG m_savedStoredNextIDs[kCounterCount] = {};
  LONG m_legacyColumns = 0;
  // Row counts that InitCounters noted while it rebuilt a counter from its
  // table (progress ranges of the loads).
  LONG m_notedTodoItems = 0;
  LONG m_notedPlaces = 0;
  LONG m_notedFlags = 0;
  bool m_inTransaction = false;

 private:
  const CeStoreIdentity& m_identity;
  ADOConnection* m_connection = nullptr;  // the store's own reference, unless attached
};
