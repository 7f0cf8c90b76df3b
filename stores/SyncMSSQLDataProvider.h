// CSyncMSSQLDataProvider: the sync provider of .vbdx files. It is the whole
// SQL Server Compact store plus the change export of CSyncDataProvider: the
// records newer than a version stamp as sections of a modification dataset,
// with the section names and per-row additions of the SQLite member. A
// section and its column line are written when its query selects a row.
//
// Built unopened (then opened through the store) or on the session of an
// open store, which it then never closes; it then takes its version stamps
// from that store. RegisterStoreEngines plugs it into the sync-provider
// factory.
//
// Thread rules: as the store: one thread at a time.
#pragma once

#include "exchange/SyncDataProvider.h"
#include "stores/MSSQLDataProvider.h"

#include <functional>
#include <string>
#include <vector>

class CDatasetWriter;
class CUIDMap;

class CSyncMSSQLDataProvider final : public CSyncDataProvider, public CMSSQLDataProvider {
 public:
  CSyncMSSQLDataProvider();
  // On an open store's session; with bCheckStructure the structure check runs
  // and the counters are loaded.
  CSyncMSSQLDataProvider(IDBCreateCommand* session, BOOL bCheckStructure);
  ~CSyncMSSQLDataProvider() override;

  // The schema of a .vbdx file holds every table the exchange needs.
  HRESULT CheckSyncDBStructure(IDBCreateCommand* session);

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

 private:
  // How the values of one section are written.
  struct Section {
    LPCTSTR name;                              // "[Places]"
    LPCTSTR query;
    std::vector<std::u16string> hexColumns;    // long binary columns as hex
    std::vector<std::u16string> dateNumbers;   // date columns as OLE date numbers
    int digits = 9;                            // decimals of a double
    bool complement = false;                   // hex bytes complemented
    LPCTSTR extraColumns = nullptr;            // after the column names
    LONG* counter = nullptr;
    // Runs once, after the column line and before the first row: the maps
    // that the row ends look into. Its failure ends the section.
    std::function<HRESULT()> beforeRows = nullptr;
  };
  // Each row: `row` gets the line after the values have been written.
  using RowEnd = std::function<HRESULT(const MSSQLRow& row, const std::vector<std::u16string>& names)>;

  HRESULT GetUIDs(LPCTSTR query, CUIDMap* map);
  HRESULT WriteSection(CDatasetWriter& writer, const Section& section, const RowEnd& rowEnd,
                       LONGLONG* pMaxVersion = nullptr);
  // A two-column section of UID pairs: a row of two IDs is written as their
  // UIDs in the two maps when both have one.
  HRESULT WritePairs(CDatasetWriter& writer, LPCTSTR name, LPCTSTR query, LPCTSTR columnLine, LONG* counter,
                     const CUIDMap& firstUids, const CUIDMap& secondUids);
  HRESULT WriteDeletedItems(CDatasetWriter& writer, SHORT objectType, LONGLONG nVersion, LONGLONG* pMaxVersion,
                            LPCTSTR sectionLine, LPCTSTR columnLine, LONG* counter);
  HRESULT Count(const std::u16string& query, LONG* count);
};
