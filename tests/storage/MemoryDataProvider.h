// CMemoryDataProvider: a data provider whose property table is a map in
// memory, for tests of the provider base and of the per-file settings. Only
// the property primitives, open/close and the counters do anything; the
// record operations answer E_NOTIMPL.
//
// Switches make the property table unreadable (reads fail) or unwritable,
// and every read and write is counted or recorded. The newest stamp of the
// rows, which the version counter falls back on, is set by the test.
#pragma once

#include "storage/DataProvider.h"

#include "tests/support/StubDataProvider.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

class CMemoryDataProvider : public CStubDataProvider<CDataProvider> {
 public:
  CMemoryDataProvider() = default;
  ~CMemoryDataProvider() override = default;

  // The property table; an absent key has no row.
  std::map<std::u16string, std::u16string> rows;
  bool failReads = false;   // GetSysProperty fails with E_FAIL
  std::u16string failReadOf;  // so does its read of this key alone
  bool failWrites = false;  // SetSysProperty fails with E_FAIL (and writes nothing)
  int reads = 0;            // GetSysProperty calls
  int dumps = 0;            // DumpSysProperties calls
  std::vector<std::u16string> writtenKeys;  // SetSysProperty calls, in order
  LONGLONG newestStamp = 0;                 // what FindNewestStamp finds in the rows
  HRESULT newestResult = S_OK;              // and answers
  int newestAsked = 0;                      // FindNewestStamp calls

  void SetRow(const std::u16string& key, const std::u16string& value) { rows[key] = value; }
  std::optional<std::u16string> Row(const std::u16string& key) const;

  // The open arguments are kept as a store does on a successful open.
  using CDataProvider::StoreOpenArguments;

  LPCTSTR GetProviderName() override { return u"memory"; }
  BOOL IsOpen() override { return m_bOpen; }
  HRESULT Close() override;
  HRESULT Open(LPCTSTR path, LPCTSTR login, LPCTSTR password, LONG openOptions, BOOL bCheckStructure) override;
  HRESULT OpenWithoutCheck(LPCTSTR path, LPCTSTR login, LPCTSTR password, LONG openOptions,
                           BOOL bInitCounters) override;
  HRESULT Reopen(BOOL) override { return m_bOpen ? S_OK : S_FALSE; }
  HRESULT GetSysProperty(LPCTSTR name, BSTR* value) override;
  HRESULT SetSysProperty(LPCTSTR name, BSTR value) override;
  HRESULT DumpSysProperties() override;
  HRESULT SaveDeletedItem(BSTR uid, SHORT, DATE, LONGLONG) override;
  HRESULT RemoveDeletedItem(BSTR uid) override;
  HRESULT PurgeDeletedItems(DATE) override { return E_NOTIMPL; }
  BSTR GetEngineVersionInfo() override;
  HRESULT InitCounters() override;
  HRESULT FindNewestStamp(LONGLONG* newest) override;
  void* GetConnection() override { return m_bOpen ? this : nullptr; }

 private:
  BOOL m_bOpen = FALSE;
};
