// The sync providers of data files in a CE database volume:
// CSyncADOCE31DataProvider on the ADO CE 3.1 store and CSyncCDBDataProvider
// on the ADO CE 3.0 store, one implementation for both. Each is the whole
// store plus the change export of CSyncDataProvider: the records newer than
// a version stamp as sections of a modification dataset, written with the
// same names and per-row additions as the SQLite member; what differs comes
// from the CE schema (versions in Ver and VerHi, flag icons over several
// rows, notes in pieces). A section and its column line are written only
// when its statement selects a row.
//
// Newer than a stamp: a row's version (VerHi x 2^32 + Ver without sign) is
// above the stamp. The statements select by the stamp's words and every row
// is tested again, so no newer row is ever passed over, whatever the sign of
// a word.
//
// Built unopened (then opened through the store) or on the connection of an
// open store of its version, which it then never closes; it then takes its
// version stamps from that store. RegisterStoreEngines plugs both into the
// sync-provider factory.
//
// Thread rules: as the store: one thread at a time.
#pragma once

#include "exchange/SyncDataProvider.h"
#include "stores/ADOCE31DataProvider.h"
#include "stores/CDBDataProvider.h"

#include <string>
#include <unordered_map>
#include <vector>

class CDatasetWriter;

template <class Store>
class CSyncCeDataProvider : public CSyncDataProvider, public Store {
 public:
  // Unopened: open it through the store part.
  CSyncCeDataProvider();
  // On an open store's connection; with bCheckStructure the InetSync table is
  // made when missing and the counters are loaded.
  CSyncCeDataProvider(ADOConnection* connection, BOOL bCheckStructure);
  ~CSyncCeDataProvider() override;

  // Creates the table InetSync when the file has none.
  HRESULT CheckSyncDBStructure(ADOConnection* connection);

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
  using IdToUid = std::unordered_map<LONG, std::u16string>;
  using ColumnList = std::vector<int>;
  struct Columns;

  std::u16string Name(LPCTSTR method) const;
  HRESULT GetUIDs(LPCTSTR query, CUIDMap* map);
  HRESULT LoadUIDs(LPCTSTR query, IdToUid* map);
  HRESULT GetIDs(LPCTSTR query, CIntList* list);
  // Gives the current row a new UID when it has none (the row is updated in
  // place); the UID the row has afterwards.
  std::u16string RepairUID(ADORecordset* recordset, CeRow& row, LPCTSTR idColumn, LPCTSTR kind, LONG* pMissing);
  HRESULT WriteColumnNames(Columns& columns, CDatasetWriter& writer, bool lineEnd, const ColumnList& skip);
  HRESULT WriteRowValues(Columns& columns, CDatasetWriter& writer, bool lineEnd, bool complement,
                         const ColumnList& datesAsNumbers, const ColumnList& skip, int digits);
  HRESULT WriteNote(LONG noteID, CDatasetWriter& writer);
  HRESULT WriteFlagIcon(CDatasetWriter& writer, LONG flagID, bool complement);
  HRESULT WriteDeletedItems(CDatasetWriter& writer, SHORT objectType, LONGLONG nVersion, LONGLONG* pMaxVersion,
                            LPCTSTR sectionLine, LPCTSTR columnLine, LONG* pCount);
  HRESULT WriteSection(LPCTSTR sectionLine, LPCTSTR query, CDatasetWriter& writer);
};

extern template class CSyncCeDataProvider<CADOCE31DataProvider>;
extern template class CSyncCeDataProvider<CCDBDataProvider>;

class CSyncADOCE31DataProvider final : public CSyncCeDataProvider<CADOCE31DataProvider> {
 public:
  using CSyncCeDataProvider::CSyncCeDataProvider;
};

class CSyncCDBDataProvider final : public CSyncCeDataProvider<CCDBDataProvider> {
 public:
  using CSyncCeDataProvider::CSyncCeDataProvider;
};
