// The error objects of the SQL Server Compact provider: one IErrorInfo with
// IErrorRecords for the thread, holding one record per failure, each an
// IErrorInfo with ISQLErrorInfo.
#include "platform/base/Bstr.h"
#include "platform/data/SqlCeProvider.h"

#include <vector>

namespace platform::data {
namespace {

constexpr char16_t kSource[] = u"Quendrix SQL Server Compact provider";

// The caller owns the BSTR. The length is passed along, so an empty text still gives an allocated,
// empty string, and a null result can only mean that memory ran out.
HRESULT CopyText(const std::u16string& text, BSTR* out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// What IErrorInfo answers, for the top object and for each record.
class ErrorRecord final : public ComObject<IErrorInfo, ISQLErrorInfo> {
 public:
  explicit ErrorRecord(SqlCeError error) : m_error(std::move(error)) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_INVALIDARG;
    *ppv = nullptr;
    // Both bases derive from IUnknown, so a plain cast would be ambiguous. IUnknown is answered
    // through IErrorInfo each time, which gives the object one identity however it is asked.
    if (riid == IID_IUnknown || riid == IID_IErrorInfo) return Give(static_cast<IErrorInfo*>(this), ppv);
    if (riid == IID_ISQLErrorInfo) return Give(static_cast<ISQLErrorInfo*>(this), ppv);
    return E_NOINTERFACE;
  }
  HRESULT GetGUID(GUID* pGUID) override {
    if (pGUID == nullptr) return E_INVALIDARG;
    *pGUID = GUID_NULL;
    return S_OK;
  }
  HRESULT GetSource(BSTR* pBstrSource) override { return CopyText(kSource, pBstrSource); }
  HRESULT GetDescription(BSTR* pBstrDescription) override { return CopyText(m_error.description, pBstrDescription); }
  HRESULT GetHelpFile(BSTR* pBstrHelpFile) override { return CopyText(u"", pBstrHelpFile); }
  HRESULT GetHelpContext(DWORD* pdwHelpContext) override {
    if (pdwHelpContext == nullptr) return E_INVALIDARG;
    *pdwHelpContext = 0;
    return S_OK;
  }
  HRESULT GetSQLInfo(BSTR* pbstrSQLState, LONG* plNativeError) override {
    if (plNativeError == nullptr) return E_INVALIDARG;
    *plNativeError = m_error.nativeError;
    return CopyText(m_error.sqlState, pbstrSQLState);
  }

  // Lets ErrorObject read the fields directly. The reference is good only while the record lives.
  const SqlCeError& Error() const { return m_error; }

 private:
  SqlCeError m_error;
};

class ErrorObject final : public ComObject<IErrorInfo, IErrorRecords> {
 public:
  // The new record starts with a count of one, and that reference belongs to m_records until the
  // destructor gives it back.
  explicit ErrorObject(const SqlCeError& error) { m_records.emplace_back(new ErrorRecord(error)); }

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_INVALIDARG;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IErrorInfo) return Give(static_cast<IErrorInfo*>(this), ppv);
    if (riid == IID_IErrorRecords) return Give(static_cast<IErrorRecords*>(this), ppv);
    return E_NOINTERFACE;
  }
  // The plain IErrorInfo calls answer for the first record. front() needs no check, since the
  // constructor adds a record and nothing removes it.
  HRESULT GetGUID(GUID* pGUID) override { return m_records.front()->GetGUID(pGUID); }
  HRESULT GetSource(BSTR* pBstrSource) override { return m_records.front()->GetSource(pBstrSource); }
  HRESULT GetDescription(BSTR* pBstrDescription) override {
    return m_records.front()->GetDescription(pBstrDescription);
  }
  HRESULT GetHelpFile(BSTR* pBstrHelpFile) override { return m_records.front()->GetHelpFile(pBstrHelpFile); }
  HRESULT GetHelpContext(DWORD* pdwHelpContext) override { return m_records.front()->GetHelpContext(pdwHelpContext); }

  // Records count from 0: with one record, 0 is answered and 1 gives DB_E_BADRECORDNUM.
  HRESULT GetBasicErrorInfo(ULONG ulRecordNum, ERRORINFO* pErrorInfo) override {
    if (pErrorInfo == nullptr) return E_INVALIDARG;
    if (ulRecordNum >= m_records.size()) return DB_E_BADRECORDNUM;
    const SqlCeError& error = m_records[ulRecordNum]->Error();
    *pErrorInfo = ERRORINFO{error.hr, static_cast<DWORD>(error.nativeError), CLSID_SQLSERVERCE_3_5, GUID_NULL, 0};
    return S_OK;
  }
  HRESULT GetCustomErrorObject(ULONG ulRecordNum, REFIID riid, IUnknown** ppObject) override {
    if (ppObject == nullptr) return E_INVALIDARG;
    *ppObject = nullptr;
    if (ulRecordNum >= m_records.size()) return DB_E_BADRECORDNUM;
    // Success with a null *ppObject, so a caller has to test the pointer as well as the result.
    if (!(riid == IID_ISQLErrorInfo)) return S_OK;  // no custom object of that kind
    return m_records[ulRecordNum]->QueryInterface(riid, reinterpret_cast<void**>(ppObject));
  }
  HRESULT GetErrorInfo(ULONG ulRecordNum, LCID, IErrorInfo** ppErrorInfo) override {
    if (ppErrorInfo == nullptr) return E_INVALIDARG;
    *ppErrorInfo = nullptr;
    if (ulRecordNum >= m_records.size()) return DB_E_BADRECORDNUM;
    // The reference handed out is counted on the record itself, so it stays usable after this
    // object is gone.
    return m_records[ulRecordNum]->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(ppErrorInfo));
  }
  HRESULT GetRecordCount(ULONG* pcRecords) override {
    if (pcRecords == nullptr) return E_INVALIDARG;
    *pcRecords = static_cast<ULONG>(m_records.size());
    return S_OK;
  }

 private:
  ~ErrorObject() override {
    // Released rather than deleted, because a caller may still hold a record it got from
    // GetErrorInfo or GetCustomErrorObject.
    for (ErrorRecord* record : m_records) record->Release();
  }

  std::vector<ErrorRecord*> m_records;
};

}  // namespace

// Replaces whatever error the thread had, or clears it when error.hr is a success. The result
// comes back unchanged, so a method can end with a return of this call.
HRESULT ReportError(const SqlCeError& error) {
  if (SUCCEEDED(error.hr)) {
    ClearError();
    return error.hr;
  }
  auto* object = new ErrorObject(error);
  SetErrorInfo(0, object);
  // SetErrorInfo took a reference of its own; dropping the one from new leaves the thread as the
  // only owner.
  object->Release();
  return error.hr;
}

// A null object removes the thread's error, so a later GetErrorInfo does not find an old failure.
void ClearError() { SetErrorInfo(0, nullptr); }

}  // namespace platform::data
