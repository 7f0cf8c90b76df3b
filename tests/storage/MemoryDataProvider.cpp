/*
 * Keeps the property table in a map and lets a test make its reads or writes fail. Opening stores
 * the arguments and can load the counters through the base class, which then reaches the rows
 * through the property methods here. Strings passed in as BSTR are freed by the method that takes
 * them, whether it succeeds or not.
 */
#include "tests/storage/MemoryDataProvider.h"

#include "platform/base/Bstr.h"
#include "storage/MainLog.h"

std::optional<std::u16string> CMemoryDataProvider::Row(const std::u16string& key) const {
  auto it = rows.find(key);
  if (it == rows.end()) return std::nullopt;
  return it->second;
}

// The rows stay, so a test can reopen the provider and find its data again.
HRESULT CMemoryDataProvider::Close() {
  ClearLastErrorText();
  m_bOpen = FALSE;
  return S_OK;
}

HRESULT CMemoryDataProvider::Open(LPCTSTR path, LPCTSTR login, LPCTSTR password, LONG openOptions, BOOL) {
  return OpenWithoutCheck(path, login, password, openOptions, TRUE);
}

HRESULT CMemoryDataProvider::OpenWithoutCheck(LPCTSTR path, LPCTSTR login, LPCTSTR password, LONG openOptions,
                                              BOOL bInitCounters) {
  m_bOpen = TRUE;
  StoreOpenArguments(path, login, password, openOptions);
  return bInitCounters ? InitCounters() : S_OK;
}

HRESULT CMemoryDataProvider::GetSysProperty(LPCTSTR name, BSTR* value) {
  ++reads;
  if (value == nullptr) return E_POINTER;
  // Frees the caller's old string, so it must be null or a valid BSTR. A failed read or an absent
  // key leaves an empty string.
  SysFreeString(*value);
  *value = SysAllocString(u"");
  const std::u16string key = name != nullptr ? name : u"";
  if (failReads || (!failReadOf.empty() && key == failReadOf)) return E_FAIL;
  auto it = rows.find(key);
  if (it == rows.end()) return S_FALSE;
  SysFreeString(*value);
  *value = SysAllocString(it->second.c_str());
  return S_OK;
}

HRESULT CMemoryDataProvider::SetSysProperty(LPCTSTR name, BSTR value) {
  // Copied before the BSTR is freed; null is stored as empty text.
  std::u16string text = value != nullptr ? value : u"";
  SysFreeString(value);
  if (failWrites) return E_FAIL;
  // Reached only by accepted writes, so a refused one is not recorded.
  writtenKeys.push_back(name);
  rows[name] = text;
  return S_OK;
}

HRESULT CMemoryDataProvider::DumpSysProperties() {
  ++dumps;
  for (const auto& [key, value] : rows) {
    GetLog()->Write(u"name: `%s`\t\tvalue: `%s`", key.c_str(), value.c_str());
  }
  return S_OK;
}

HRESULT CMemoryDataProvider::SaveDeletedItem(BSTR uid, SHORT, DATE, LONGLONG) {
  SysFreeString(uid);
  return E_NOTIMPL;
}

HRESULT CMemoryDataProvider::RemoveDeletedItem(BSTR uid) {
  SysFreeString(uid);
  return E_NOTIMPL;
}

BSTR CMemoryDataProvider::GetEngineVersionInfo() { return SysAllocString(u"memory"); }

HRESULT CMemoryDataProvider::InitCounters() { return ReloadCounters(); }

HRESULT CMemoryDataProvider::FindNewestStamp(LONGLONG* newest) {
  ++newestAsked;
  *newest = SUCCEEDED(newestResult) ? newestStamp : 0;
  return newestResult;
}
