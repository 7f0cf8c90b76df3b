// CSyncSQLiteDataProvider: the sync provider of SQLite data files. It writes
// the changed rows of the file as sections of a modification dataset, gives
// missing UIDs to the rows it exports, counts changes, dumps the whole file,
// and answers the database updater's questions (UID maps, child counts,
// moving children).
//
// Built without a connection (then opened like any store) or on the
// connection of an open SQLite store, which it then never closes; in that
// case it takes its version stamps from that store (CSyncDataProvider).
//
// Sections are written in the store's row order; every table is read once
// per operation, lookups between tables go through maps built once, and only
// an item's reminder and note cost a (prepared) query per row.
//
// Thread rules: as the store: one thread at a time, the connection's user.
#pragma once

#include "exchange/SyncDataProvider.h"
#include "storage/SQLiteDataProvider.h"

#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class CDatasetWriter;
class CSQLiteStatement;

class CSyncSQLiteDataProvider : public CSyncDataProvider, public CSQLiteDataProvider {
 public:
  // Without connection: open it through the store part.
  CSyncSQLiteDataProvider();
  // On a shared connection; with bCheck the structure check runs and, when
  // it succeeds, the ID counters are loaded.
  CSyncSQLiteDataProvider(sqlite3* db, BOOL bCheck);
  ~CSyncSQLiteDataProvider() override;

  // The SQLite schema already holds every table the exchange uses: 0.
  HRESULT CheckSyncDBStructure(sqlite3* db);

  HRESULT GetTodoItemUIDs(CUIDMap* map) override;
  HRESULT GetPlaceUIDs(CUIDMap* map) override;
  HRESULT GetTodoItemIDsWithReminders(CIntList* list) override;
  HRESULT GetModifiedPlaces(CTextFile* file, LONGLONG nVersion, LONGLONG* pMaxVersion,
                            LONG* pMissingUIDCount) override;
  HRESULT GetModifiedFlags(CTextFile* file, LONGLONG nVersion, LONGLONG* pMaxVersion,
                           LONG* pMissingUIDCount) override;
  HRESULT GetModifiedTodoItems(CTextFile* file, LONGLONG nVersion, LONGLONG* pMaxVersion,
                               LONG* pMissingUIDCount) override;
  HRESULT GetModifiedTodoViewIndexes(CTextFile* file, LONG viewID, LPCTSTR sectionLine, LONGLONG nVersion,
                                     LONGLONG* pMaxVersion) override;
  [[nodiscard]] HRESULT MoveChildTodoItems(LONG fromParentID, LONG toParentID) override;
  HRESULT IsTodoItemEmpty(LONG parentID) override;
  HRESULT GetModifiedCount(LONGLONG nVersion, LONG* pTodoItems, LONG* pPlaces, LONG* pFlags, LONG* pViewIndexes,
                           LONG* pDeletedItems) override;
  HRESULT DumpDatabase(CTextFile* file) override;

 public:
  struct UidTable;  // a table whose rows the export gives missing UIDs

 private:
  using IdToUid = std::unordered_map<LONG, std::u16string>;
  using ColumnList = std::vector<int>;

  sqlite3* Db() { return static_cast<sqlite3*>(GetConnection()); }
  HRESULT GetUIDs(const char* sql, CUIDMap* map);
  // The same pairs in a hashed map (the first pair of an ID wins).
  HRESULT LoadUIDs(const char* sql, IdToUid* map);
  // Gives a UID to every row newer than the stamp whose UID is empty.
  void RepairMissingUIDs(const UidTable& table, LONGLONG nVersion, LONG* pMissing);

  HRESULT WriteColumnNames(sqlite3_stmt* statement, CDatasetWriter& writer, bool lineEnd, const ColumnList& skip);
  HRESULT WriteRowValues(sqlite3_stmt* statement, CDatasetWriter& writer, int* pColumnCount, bool lineEnd,
                         bool complement, const ColumnList& skip, const ColumnList& dates, int decimals);
  // A comma, then the note's text when NoteID is 1 or more and it has one;
  // `notes` is "select Note from Notes where NoteID = ?", prepared once.
  HRESULT WriteNote(CSQLiteStatement& notes, LONG noteID, CDatasetWriter& writer);
  static int FindColumn(sqlite3_stmt* statement, const char* name);
  HRESULT WriteDeletedItems(CDatasetWriter& writer, SHORT objectType, LONGLONG nVersion, LONGLONG* pMaxVersion,
                            LPCTSTR sectionLine, LPCTSTR columnLine, LONG* pCount);
  HRESULT DumpTable(LPCTSTR sectionLine, const char* sql, CDatasetWriter& writer);
};
