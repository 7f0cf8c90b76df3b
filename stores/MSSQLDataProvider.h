// CMSSQLDataProvider: the data store of .vbdx files, kept in a SQL Server
// Compact database and reached through its OLE DB provider
// (platform/data/OleDb.h).
//
// The engine numbers new rows of the tables with an IDENTITY key; the store
// reads the number back after each insert (select cast(@@identity as int)).
// Record values go in as parameters of prepared statements; keys in WHERE
// clauses are decimal numbers, or texts with their quotes doubled
// (EscapeQuotes), which the provider binds as values. Rows are read by column
// position, so the column order of the tables (MSSQLSchema.cpp) is part of
// the file format.
//
// Buffers: a row slot is [u32 length][u32 status][value], a parameter slot
// [u32 status][u32 length][value]; slots start on 8-byte boundaries. A long
// column (NTEXT, IMAGE) is read through a stream object held in its slot.
// Status 0 is a value, 3 is NULL.
//
// The implementation is split by responsibility:
//   MSSQLDataProvider.cpp  data source, session, commands, bindings, the statement runners
//   MSSQLSchema.cpp        the schema, create, open, close, counters, properties, transactions
//   MSSQLBackup.cpp        copy, reopen, backup, restore, engine components
//   MSSQLTodoItems.cpp     to-do items and their two link tables
//   MSSQLRecords.cpp       contexts, notes, reminders, colour codings, flags, view
//                          indexes, tombstones, internet-sync rows
//
// Writes that take several statements (deleting a task's subtree or a
// context) happen whole or not at all: in a transaction of their own when
// the caller has none open.
//
// Thread rules: one thread at a time uses a store; progress is posted.
// Processes serialise on the data-file lock, taken by the callers.
#pragma once

#include "model/DataItem.h"
#include "platform/data/OleDb.h"
#include "storage/DataProvider.h"
#include "stores/StoreStatement.h"

#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <vector>

class CDataItem;

// A statement put together from fixed pieces, numbers and quoted texts.
using MSSQLStatement = StoreStatement;

// Copies `source` into `destination`, writing every single quote twice; the
// characters written with the terminating NUL. `length` 0: up to the NUL.
// The destination holds twice the text plus one.
int EscapeQuotes(LPCTSTR source, LPTSTR destination, int length);

// One row of a rowset as the readers see it: the buffer and its bindings.
struct MSSQLRow {
  const BYTE* buffer;
  const DBBINDING* bindings;
  DBCOUNTITEM count;
  const DBCOLUMNINFO* columns = nullptr;  // the rowset's descriptions, when known
};

// The parameter buffer of one statement as the writers fill it.
struct MSSQLParams {
  BYTE* buffer;
  const DBBINDING* bindings;
  DBCOUNTITEM count;

  void Null(int index);
  void Int(int index, LONG value);
  void IntOrNull(int index, LONG value, bool null) { null ? Null(index) : Int(index, value); }
  void Int64(int index, LONGLONG value);
  void Double(int index, double value);
  void DoubleOrNull(int index, double value, bool null) { null ? Null(index) : Double(index, value); }
  // NULL when empty (or null), unless `always`; the length counts the NUL only with `always`.
  void Text(int index, LPCTSTR text, bool always = false);
  void Bytes(int index, const BYTE* bytes, size_t count);
  void Date(int index, const COleDateTime& date);
};

class CMSSQLDataProvider : public virtual CDataProvider {
 public:
  CMSSQLDataProvider();
  ~CMSSQLDataProvider() override;

  // --- lifecycle (MSSQLSchema.cpp, MSSQLBackup.cpp) ---
  LPCTSTR GetProviderName() override { return u"mssql"; }
  BOOL IsValidFile(LPCTSTR path) override;
  HRESULT CreateDatabase(LPCTSTR path, LPCTSTR login, LPCTSTR password) override;
  BOOL IsOpen() override { return m_session != nullptr; }
  HRESULT Close() override;
  HRESULT Open(LPCTSTR path, LPCTSTR login, LPCTSTR password, LONG openOptions, BOOL bCheckStructure) override;
  HRESULT OpenWithoutCheck(LPCTSTR path, LPCTSTR login, LPCTSTR password, LONG openOptions,
                           BOOL bInitCounters) override;
  HRESULT CopyDatabase(LPCTSTR targetPath, LPCTSTR login, LPCTSTR password) override;
  HRESULT Reopen(BOOL bFastReopen) override;
  HRESULT BeginTransaction() override;
  HRESULT RollbackTransaction() override;
  [[nodiscard]] HRESULT CommitTransaction() override;
  HRESULT GetSysProperty(LPCTSTR name, BSTR* value) override;
  [[nodiscard]] HRESULT SetSysProperty(LPCTSTR name, BSTR value) override;
  HRESULT DumpSysProperties() override;
  HRESULT RegisterEngineComponents() override;
  BSTR GetEngineVersionInfo() override;
  HRESULT InitCounters() override;
  HRESULT FindNewestStamp(LONGLONG* newest) override;
  HRESULT Backup() override;
  HRESULT Restore() override;
  void* GetConnection() override { return m_session; }

  // --- to-do items (MSSQLTodoItems.cpp) ---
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

  // --- other records (MSSQLRecords.cpp) ---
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
  HRESULT GetDeletedItem(LPCTSTR uid, CDeletedItem* item) override;
  [[nodiscard]] HRESULT SaveDeletedItem(BSTR uid, SHORT objectType, DATE deleteDate, LONGLONG version) override;
  [[nodiscard]] HRESULT RemoveDeletedItem(BSTR uid) override;
  HRESULT PurgeDeletedItems(DATE date) override;
  HRESULT GetInetSyncList(CInetSyncItems* items) override;
  [[nodiscard]] HRESULT SaveInetSyncItem(CInetSyncItem* item) override;

  // --- the OLE DB layer (MSSQLDataProvider.cpp), for the records and the sync provider ---
  using RowReader = std::function<HRESULT(const MSSQLRow& row, CDataItem* record)>;
  using ParamWriter = std::function<HRESULT(MSSQLParams& params, CDataItem* record)>;
  using SizeList = std::vector<DBLENGTH>;

  HRESULT CreateEngineInitializer(IDBInitialize** initializer);
  HRESULT InternalOpen(LPCTSTR path, LPCTSTR login, LPCTSTR password, LONG openOptions,
                       IDBCreateSession** createSession, IDBCreateCommand** session);
  void ReleaseEngine();
  HRESULT CreateCommand(ICommandText** text, ICommandWithParameters** withParameters = nullptr,
                        ICommandPrepare** prepare = nullptr);
  // "\n" and the provider's description of the thread's error; empty when none.
  std::u16string GetOleDbErrorText();
  // The first column of the first row (VT_EMPTY when there is none).
  HRESULT ExecuteScalar(LPCTSTR statement, VARIANT* value, DBROWCOUNT* rowCount = nullptr);
  HRESULT ExecuteScalarRetry(LPCTSTR statement, VARIANT* value, DBROWCOUNT* rowCount = nullptr);
  [[nodiscard]] HRESULT ExecuteNonQuery(LPCTSTR statement);
  // Deletes rows that belong to no record (a load's leftovers). A failure is
  // logged and does not count: the loaded records are whole without it, and
  // the rows are met and tried again at the next load.
  void DeleteStrayRows(LPCTSTR statement);
  // Without a list: the first row into `record` (S_FALSE for none). With a
  // list: a clone of `record`, reset and read, per row.
  HRESULT LoadDataItems(LPCTSTR statement, CDataItem* record, std::list<CDataItem*>* list, const RowReader& reader,
                        LPCTSTR errorFormat, UINT errorID);
  // An insert that gives the identity column the record's own ID (its last
  // parameter), into a table named from a fixed list.
  struct KeyedInsert {
    LPCTSTR table;
    LPCTSTR insert;
  };
  // Inserts a new record or updates one; `existence`, when given, decides
  // which (its count or ID). With getIdentity the record takes the inserted
  // row's identity as its ID, and a record whose row is gone (an update
  // that changes no row) is inserted rather than lost: under its own ID
  // with `keyed`, else as a new one.
  HRESULT SaveDataItem(LPCTSTR existence, LPCTSTR insert, LPCTSTR update, CDataItem* record,
                       const ParamWriter& writer, LPCTSTR errorFormat, UINT errorID, bool getIdentity,
                       const SizeList* sizes, const KeyedInsert* keyed = nullptr);
  // Prepares the statement on the command, binds the record's parameters
  // and runs it; *affected the rows it changed.
  HRESULT ExecuteWithParams(const ComPtr<ICommandText>& text, const ComPtr<ICommandWithParameters>& withParameters,
                            const ComPtr<ICommandPrepare>& prepare, LPCTSTR statement, CDataItem* record,
                            const ParamWriter& writer, const SizeList* sizes, DBROWCOUNT* affected);
  HRESULT GetIdentity(LONG* id);

  // Runs a query and hands every row to `each` (S_OK at the end of the rows).
  HRESULT ForEachRow(LPCTSTR statement, const std::function<HRESULT(const MSSQLRow& row)>& each,
                     std::vector<std::u16string>* columnNames = nullptr);

  static HRESULT CreateBindings(DBORDINAL count, const DBCOLUMNINFO* info, DBBINDING** bindings, DBOBJECT** object,
                                DBLENGTH* rowSize);
  static HRESULT CreateParamBindings(DB_UPARAMS count, const DBPARAMINFO* info, DBBINDING** bindings,
                                     const SizeList* sizes, DBOBJECT** object, DBLENGTH* bufferSize);
  static void LogBindingStatus(DBCOUNTITEM count, const DBBINDSTATUS* status);

  // Value readers of one column (from 0); NULL gives the default.
  static bool IsNull(const MSSQLRow& row, int index);
  static LONG GetIntValue(const MSSQLRow& row, int index, LONG defaultValue);
  static LONGLONG GetInt64Value(const MSSQLRow& row, int index, LONGLONG defaultValue);
  static double GetDoubleValue(const MSSQLRow& row, int index, double defaultValue);
  static COleDateTime GetDateValue(const MSSQLRow& row, int index, const COleDateTime& defaultValue);
  static std::u16string GetStringValue(const MSSQLRow& row, int index, std::u16string_view defaultValue = {});
  // The bytes of a long column; false for NULL (or no stream).
  static bool GetBlobValue(const MSSQLRow& row, int index, std::vector<BYTE>* bytes);
  static void SetDateParam(BYTE* buffer, const DBBINDING* bindings, int index, const COleDateTime& date);
  static HRESULT MakeByteArray(const BYTE* bytes, ULONG count, SAFEARRAY** array);

  static HRESULT CheckDBStructure(IDBCreateCommand* session);

 protected:
  // A sync provider on another store's session keeps it without owning it.
  void AttachSession(IDBCreateCommand* session) { m_session = session; }

  // The last error text from a resource, or the fallback formatted with the
  // result, then the provider's description.
  void SetErrorText(UINT id, LPCTSTR fallbackFormat, HRESULT hr, bool withProvider = true);
  void SetErrorTextWithPath(UINT id, LPCTSTR path);

  HRESULT OpenKept(BOOL bCheckStructure);
  HRESULT DoInitCounters();
  // Closes the file of an open whose counters failed (`hr`), the error text
  // naming it; returns `hr`.
  HRESULT CloseFailedOpen(LPCTSTR path, HRESULT hr);
  // Runs `work` as one change: inside a transaction of its own when none is open.
  HRESULT RunAtomically(const std::function<HRESULT()>& work);

  // Record helpers of the to-do items (MSSQLTodoItems.cpp).
  HRESULT DeleteTodoItem(CTodoItem* item, BOOL bAddToDeleted);
  void AttachChildren(std::list<CTodoItem*>& pending, CTodoItem* parent, LONG* counter,
                      std::list<CTodoItem*>::iterator* scanStart);
  HRESULT SaveItemRows(CTodoItem* item, LONG* counter);
  HRESULT InsertChildItems(CTodoItem* parent, LONG* counter);
  HRESULT LoadItemPlaces(LONG id, CTodoItem* item);
  HRESULT DeleteReminder(LONG reminderID);
  HRESULT DeleteColorCoding(LONG colorCodingID);

  IDBCreateSession* m_createSession = nullptr;
  IDBCreateCommand* m_session = nullptr;
  bool m_transaction = false;

 private:
  // LoadDataItems of a list of one kind: the records go to `list` only when
  // the load succeeds.
  template <class Record>
  HRESULT LoadList(LPCTSTR statement, std::list<Record*>* list, const RowReader& reader, LPCTSTR errorFormat,
                   UINT errorID) {
    Record record;
    std::list<CDataItem*> rows;
    HRESULT hr = LoadDataItems(statement, &record, &rows, reader, errorFormat, errorID);
    for (CDataItem* row : rows) {
      if (SUCCEEDED(hr)) {
        list->push_back(static_cast<Record*>(row));
      } else {
        delete row;
      }
    }
    return hr;
  }
  HRESULT SaveWithIdentity(CDataItem* record, LPCTSTR insert, LPCTSTR update, const ParamWriter& writer,
                           LPCTSTR errorFormat, UINT errorID, const SizeList* sizes,
                           const KeyedInsert* keyed = nullptr);
};
