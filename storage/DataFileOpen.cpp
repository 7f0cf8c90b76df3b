/*
 * Turns the process settings, a known store type or the file itself into engine flags, and runs an
 * open attempt with them once or twice. OpenDataFile makes its store from the flags inside the
 * attempt, so the second run works on a new store.
 */
#include "storage/DataFileOpen.h"

#include "platform/base/Bstr.h"
#include "platform/system/Handle.h"
#include "storage/MainLog.h"

STORE_ENGINE EngineForNewFile() {
  return STORE_ENGINE{CDataProvider::GetUseADOCE31() != 0 ? TRUE : FALSE, CDataProvider::IsSQLiteEnabled(),
                      CDataProvider::IsSQLCeAvailable()};
}

STORE_ENGINE EngineOfFile(LPCTSTR path, int nDbType) {
  STORE_ENGINE engine;
  engine.bADOCE31 = CDataProvider::GetUseADOCE31() != 0 ? TRUE : FALSE;
  switch (nDbType) {
    case 0:
      // Each test frees the BSTR it is given, so the second test needs a copy of its own.
      engine.bSQLite = CDataProvider::IsValidSQLiteFile(SysAllocString(path != nullptr ? path : u""));
      if (!engine.bSQLite) engine.bSQLCe = CDataProvider::IsValidSQLCeFile(SysAllocString(path != nullptr ? path : u""));
      break;
    case 2:
      engine.bSQLite = TRUE;
      break;
    case 3:
      engine.bSQLCe = TRUE;
      break;
    default:
      break;
  }
  return engine;
}

StoreTry OpenTry(LPCTSTR path, BOOL bCheckStructure) {
  // The closure keeps the pointer, not the text, so the path must outlive the attempt.
  return [path, bCheckStructure](CDataProvider& store, BOOL) {
    return store.Open(path, u"", u"", -1, bCheckStructure);
  };
}

StoreTry OpenWithoutCheckTry(LPCTSTR path) {
  return [path](CDataProvider& store, BOOL) { return store.OpenWithoutCheck(path, u"", u"", -1, TRUE); };
}

HRESULT StoreNotMade() {
  const DWORD error = GetLastError();
  // HRESULT_FROM_WIN32(0) would be S_OK, and a missing store would then pass for a success.
  return error != 0 ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

HRESULT TryWithAdoCeFallback(const STORE_ENGINE& engine, AdoCeSwitch adoCeSwitch, const EngineTry& attempt) {
  const bool fallback = engine.IsADOCE31();
  HRESULT hr = attempt(engine, fallback ? FALSE : TRUE);
  if (hr == S_OK || !fallback) return hr;
  GetLog()->Write(u"ADO CE 3.1 failed (0x%.8x), trying ADO CE 3.0", static_cast<unsigned int>(hr));
  // With all three flags FALSE the factory picks ADO CE 3.0.
  hr = attempt(STORE_ENGINE{}, TRUE);
  if (hr == S_OK && adoCeSwitch == AdoCeSwitch::kClearAfterFallback) {
    GetLog()->Write(u"ADO CE 3.0 serves the Windows CE database files from now on");
    CDataProvider::SetUseADOCE31(0);
  }
  return hr;
}
