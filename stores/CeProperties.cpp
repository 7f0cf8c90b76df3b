// CCeDataProvider: the property table VorbelSys, one text row per name.
#include "platform/base/Bstr.h"
#include "storage/MainLog.h"
#include "stores/CeDataProvider.h"

// *value must hold a valid BSTR or null on entry, because it is freed at once. From then on it
// holds a string the caller owns: the text found, or an empty one when the property is missing
// (S_FALSE) or the query fails.
HRESULT CCeDataProvider::GetSysProperty(LPCTSTR name, BSTR* value) {
  SysFreeString(*value);
  *value = SysAllocString(u"");
  CeStatement query(u"select PropValue from VorbelSys where PropName = ");
  query.Quoted(name != nullptr ? name : u"");
  AdoVariant found;
  LONG rows = 0;
  HRESULT hr = ExecuteScalar(query, found.Out(), &rows);
  if (FAILED(hr)) return hr;
  // A value that is not text counts as missing.
  if (rows > 0 && found.vt() == VT_BSTR) {
    // The empty string put there at the start has to be freed before the found text replaces it.
    SysFreeString(*value);
    *value = SysAllocString(found.get().bstrVal != nullptr ? found.get().bstrVal : u"");
    return hr;
  }
  return S_FALSE;
}

// Takes ownership of value and frees it on both return paths, so callers pass a fresh
// SysAllocString and must not use it afterwards. Without a connection nothing is written and the
// result is S_FALSE, which FAILED does not catch.
HRESULT CCeDataProvider::SetSysProperty(LPCTSTR name, BSTR value) {
  if (Connection() == nullptr) {
    SysFreeString(value);
    return S_FALSE;
  }
  CeStatement query(u"select * from VorbelSys where PropName = ");
  query.Quoted(name != nullptr ? name : u"");
  // An existing row keeps its PropName as stored.
  HRESULT hr = SaveRowWhere(query, [&](CeRow& row, bool added) {
    HRESULT written = S_OK;
    if (added) written = row.Set(u"PropName", AdoVariant::Text(name != nullptr ? name : u"").get());
    if (SUCCEEDED(written)) written = row.Set(u"PropValue", AdoVariant::Text(value != nullptr ? value : u"").get());
    return written;
  });
  SysFreeString(value);
  return hr;
}

HRESULT CCeDataProvider::DumpSysProperties() {
  CLog* log = GetLog();
  // S_FALSE is a success code, so InternalOpen does not log an error when logging is off.
  if (!log->IsEnabled() || Connection() == nullptr) return S_FALSE;
  AdoPtr<ADORecordset> recordset;
  HRESULT hr = OpenReadOnlyRecordset(recordset, Connection(),
                                     CeStatement(u"select PropName, PropValue from VorbelSys order by PropName"));
  if (FAILED(hr)) return hr;
  AdoPtr<ADOFields> fields;
  hr = recordset->get_Fields(fields.Out());
  VARIANT_BOOL eof = VARIANT_FALSE;
  // The assignment inside the condition keeps a get_EOF failure in hr, so it ends the loop and
  // becomes the result.
  while (SUCCEEDED(hr) && SUCCEEDED(hr = recordset->get_EOF(&eof)) && eof == VARIANT_FALSE) {
    AdoVariant name, value;
    hr = GetFieldValueAt(fields.get(), 0, name.Out());
    if (SUCCEEDED(hr)) hr = GetFieldValueAt(fields.get(), 1, value.Out());
    if (FAILED(hr)) break;
    log->Write(u"name: `%s`\t\tvalue: `%s`", name.vt() == VT_BSTR ? name.get().bstrVal : u"",
               value.vt() == VT_BSTR ? value.get().bstrVal : u"");
    hr = recordset->MoveNext();
  }
  recordset->Close();
  return hr;
}
