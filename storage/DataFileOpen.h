// Opening a data file: the engine for a file, a store for the engine, and
// the one fallback the engines know. A Windows CE database file that fails
// with ADO CE 3.1 is tried once more with ADO CE 3.0; no other engine is
// tried again. The places that open a file for its data go through
// OpenDataFile: the document (open and File New), the first start, the
// change-set exchange, the device sync library and the quick entry. The
// device sync library's reopen after an upload only touches the file, and
// its store creation takes the fallback through TryWithAdoCeFallback.
//
// What the places may do differently is an argument: what one try does with
// its store (open with or without the structure check, create the file, open
// and load it), whether a try shows its messages (only the last try does), and
// whether a file that worked only with ADO CE 3.0 switches ADO CE 3.1 off for
// the rest of the process. The store factories are the caller's: the
// exchange passes the sync-provider factory, which lives above this library.
//
// A try succeeds when it answers S_OK; anything else (S_FALSE included: a
// refused file) lets the ADO CE 3.0 try follow. A store that cannot be made
// fails its try with the factory's reason (its thread's last error).
//
// Thread rules: the calling thread; the ADO CE switch is process-wide.
#pragma once

#include "storage/DataProvider.h"

#include <functional>
#include <memory>

// The engine a store is made for: the three arguments of the store factories
// (SQLite before SQL Server Compact before the Windows CE database).
struct STORE_ENGINE {
  BOOL bADOCE31 = FALSE;
  BOOL bSQLite = FALSE;
  BOOL bSQLCe = FALSE;
  // The Windows CE database through ADO CE 3.1: the one engine with a fallback.
  bool IsADOCE31() const { return bADOCE31 && !bSQLite && !bSQLCe; }
};

// The engine of an existing file. `nDbType` is a store type the caller knows
// already (2 SQLite, 3 SQL Server Compact, 1 or any other the Windows CE
// database); with 0 the file says: SQLite by its first bytes, SQL Server
// Compact by its ".vbdx" name, else the Windows CE database. The CE database
// goes through ADO CE 3.1 while the process's switch is on.
STORE_ENGINE EngineOfFile(LPCTSTR path, int nDbType = 0);

// The engine a new file is created with, as this process's settings choose
// it (the stores offered, and the ADO CE 3.1 switch).
STORE_ENGINE EngineForNewFile();

// Whether a file that worked only with ADO CE 3.0 switches ADO CE 3.1 off
// for the rest of the process.
enum class AdoCeSwitch { kKeep, kClearAfterFallback };

// One try on a new store. `bLastTry` is FALSE only for an ADO CE 3.1 try that
// an ADO CE 3.0 try would follow: such a try keeps its messages to itself.
using StoreTry = std::function<HRESULT(CDataProvider& store, BOOL bLastTry)>;

// The two opens of a file the places use: CDataProvider::Open (empty login
// and password, mode -1) with or without the structure check, and
// CDataProvider::OpenWithoutCheck with the counters loaded.
StoreTry OpenTry(LPCTSTR path, BOOL bCheckStructure);
StoreTry OpenWithoutCheckTry(LPCTSTR path);

// The fallback itself, for a place that makes its store inside the try:
// `attempt` runs with `engine`; when that was ADO CE 3.1 and the try did not
// answer S_OK, it runs once more with ADO CE 3.0. The last try's result.
using EngineTry = std::function<HRESULT(const STORE_ENGINE& engine, BOOL bLastTry)>;
HRESULT TryWithAdoCeFallback(const STORE_ENGINE& engine, AdoCeSwitch adoCeSwitch, const EngineTry& attempt);

// The result of a store the factory could not make.
HRESULT StoreNotMade();

// Makes a store for `engine` with `make` (CDataProvider::CreateDataProvider,
// CSyncDataProvider::CreateSyncDataProvider) and runs `attempt` on it, with
// the fallback above; a store given up for the fallback is closed and
// deleted. *pStore receives the last try's store, also when that try failed
// (its last error text and name tell what went wrong), and null when no store
// could be made. The last try's result.
template <class Store>
HRESULT OpenDataFile(Store* (*make)(BOOL bADOCE31, BOOL bSQLite, BOOL bSQLCe), const STORE_ENGINE& engine,
                     AdoCeSwitch adoCeSwitch, const StoreTry& attempt, std::unique_ptr<Store>* pStore) {
  return TryWithAdoCeFallback(engine, adoCeSwitch, [&](const STORE_ENGINE& tried, BOOL bLastTry) {
    if (*pStore) (*pStore)->Close();
    pStore->reset(make(tried.bADOCE31, tried.bSQLite, tried.bSQLCe));
    if (!*pStore) return StoreNotMade();
    return attempt(**pStore, bLastTry);
  });
}
