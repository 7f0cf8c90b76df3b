// CSyncDataProvider: the change-export side of a store. A sync provider is a
// store (it shares the store's virtual CDataProvider part) with twelve more
// operations: write the records changed after a version stamp as sections of
// a modification dataset, count them, dump the whole file, and answer the
// questions the database updater asks while it applies a dataset.
//
// Members: CSyncSQLiteDataProvider (exchange/), and the SQL Server Compact
// and Windows CE database members, which derive from the stores of the
// alternative-stores library and plug into the two factories through
// RegisterSyncProvider. An engine without a registered constructor answers
// "not available": null, the reason in the log, ERROR_NOT_SUPPORTED as the
// thread's last error.
//
// A member either opens its own connection (CreateSyncDataProvider, then
// OpenWithoutCheck) or borrows the connection of an open store
// (CreateFromDataProvider); a borrowing member never closes the connection,
// and the store must outlive it. A borrowing member also takes its version
// stamps from that store: both hand out stamps from one counter, so the same
// stamp is never given twice on one file.
//
// Counters: eleven per-kind counts of written rows; each operation zeroes the
// ones it fills, and the difference extractor copies them after each call.
//
// Results: HRESULTs; a stamp is a signed 64-bit version; a max-version
// pointer (may be null) is raised to the highest Ver written; a missing-UID
// pointer (may be null) receives the number of records given a UID.
//
// Thread rules: as the store: one thread at a time. RegisterSyncProvider is
// for start-up, before any factory call.
#pragma once

#include "storage/DataProvider.h"

class CTextFile;
class CUIDMap;

class CSyncDataProvider : public virtual CDataProvider {
 public:
  // The written-row counters, in the extractor's order.
  enum Counter {
    kPlaces = 0,          // [Places]
    kDeletedPlaces,       // [Places.Deleted]
    kPlaceRelations,      // [PlaceRelations]
    kFlags,               // [Flags]
    kDeletedFlags,        // [Flags.Deleted]
    kTodoItems,           // [TodoItems]
    kDeletedTodoItems,    // [TodoItems.Deleted]
    kTodoItemPlaces,      // [TodoItemPlaces]
    kTodoDependencies,    // [TodoItems.Dependency]
    kViewIndexes,         // the view-order section
    kConfig,              // [Config]
    kCounterCount
  };

  // The engines built outside this library.
  enum Engine { kEngineSQLCe = 0, kEngineADOCE31, kEngineADOCE30, kEngineCount };
  // Builds a member: with `openStore` null, one without connection; else one
  // sharing that open store's connection, running its structure check when
  // `bCheck` is set. Null on failure.
  using Constructor = CSyncDataProvider* (*)(CDataProvider* openStore, BOOL bCheck);

  CSyncDataProvider();
  ~CSyncDataProvider() override;

  // --- the twelve operations, in slot order ---
  // 0-1. Adds (ID, UID) of every to-do item / context.
  virtual HRESULT GetTodoItemUIDs(CUIDMap* map) = 0;
  virtual HRESULT GetPlaceUIDs(CUIDMap* map) = 0;
  // 2. Appends the TodoItemID of every reminder.
  virtual HRESULT GetTodoItemIDsWithReminders(CIntList* list) = 0;
  // 3. [Places], [PlaceRelations], [Places.Deleted].
  virtual HRESULT GetModifiedPlaces(CTextFile* file, LONGLONG nVersion, LONGLONG* pMaxVersion,
                                    LONG* pMissingUIDCount) = 0;
  // 4. [Flags], [Flags.Deleted].
  virtual HRESULT GetModifiedFlags(CTextFile* file, LONGLONG nVersion, LONGLONG* pMaxVersion,
                                   LONG* pMissingUIDCount) = 0;
  // 5. [TodoItems], [TodoItemPlaces], [TodoItems.Dependency], [TodoItems.Deleted].
  virtual HRESULT GetModifiedTodoItems(CTextFile* file, LONGLONG nVersion, LONGLONG* pMaxVersion,
                                       LONG* pMissingUIDCount) = 0;
  // 6. [Config]: one body for every member (see the .cpp).
  virtual HRESULT GetModifiedConfig(CTextFile* file, LONGLONG nVersion, LONGLONG* pMaxVersion);
  // 7. One view-order section ("UID,ItemIndex").
  virtual HRESULT GetModifiedTodoViewIndexes(CTextFile* file, LONG viewID, LPCTSTR sectionLine, LONGLONG nVersion,
                                             LONGLONG* pMaxVersion) = 0;
  // 8. Every child of the first parent (0 or less: every top-level item)
  // gets the second parent and a new version stamp: the SQLite and SQL
  // Server Compact members give all of them one stamp (one statement), the
  // Windows CE database members each moved row a stamp of its own.
  [[nodiscard]] virtual HRESULT MoveChildTodoItems(LONG fromParentID, LONG toParentID) = 0;
  // 9. 1 when no to-do item has this parent, 0 when one has, else the failure.
  virtual HRESULT IsTodoItemEmpty(LONG parentID) = 0;
  // 10. Rows whose Ver is above the stamp; each pointer may be null.
  virtual HRESULT GetModifiedCount(LONGLONG nVersion, LONG* pTodoItems, LONG* pPlaces, LONG* pFlags,
                                   LONG* pViewIndexes, LONG* pDeletedItems) = 0;
  // 11. Every table as a section.
  virtual HRESULT DumpDatabase(CTextFile* file) = 0;

  // --- version stamps: a borrowing member uses its store's counter ---
  HRESULT GetNextVersion(LONGLONG* version) override;
  LONGLONG GetCurrentVersion() override;
  HRESULT DecrementNextVersion() override;
  HRESULT RaiseNextVersion(LONGLONG next) override;
  HRESULT ReloadNextVersion(LONGLONG* next) override;  // LoadNextVersion too

  void ResetCounters();
  LONG GetCounter(Counter counter) const { return m_counters[counter]; }

  // (bADOCE31, bSQLite, bSQLCE) -> a new member without connection, or null.
  static CSyncDataProvider* CreateSyncDataProvider(BOOL bADOCE31, BOOL bSQLite, BOOL bSQLCE);
  // A new member on the open store's connection, or null. Copies its path,
  // login and password; with bCheck the member checks its structure and
  // loads its counters (a failure leaves a non-empty last error text).
  static CSyncDataProvider* CreateFromDataProvider(CDataProvider* provider, BOOL bCheck);

  // Null removes the registration.
  static void RegisterSyncProvider(Engine engine, Constructor constructor);

  // The store whose version counter a borrowing member uses (null: its own).
  void SetVersionSource(CDataProvider* store) { m_pVersionSource = store; }
  CDataProvider* GetVersionSource() const { return m_pVersionSource; }

 protected:
  // A member whose counters could not be read after its structure check:
  // logged, with a last error text, so that it is not used (its stamps
  // would come from nothing).
  void NoteCountersUnread(HRESULT hr);

  LONG m_counters[kCounterCount] = {};

 private:
  // The SQLite member, which lives in this library.
  static CSyncDataProvider* CreateSQLiteMember(CDataProvider* openStore, BOOL bCheck);
  static CSyncDataProvider* Construct(Engine engine, CDataProvider* openStore, BOOL bCheck);

  CDataProvider* m_pVersionSource = nullptr;
};
