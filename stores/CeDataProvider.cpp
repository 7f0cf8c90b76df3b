// CCeDataProvider: the connection, recordsets and fields, and the two
// statement operations everything else stands on.
#include "stores/CeDataProvider.h"

#include "platform/base/Bstr.h"
#include "platform/base/Printf.h"
#include "platform/base/SystemTime.h"
#include "storage/MainLog.h"
#include "storage/StoreStrings.h"

#include <exception>
#include <string>

namespace {

// A BSTR for the length of a call into the engine.
class CallText {
 public:
  // A null argument stays a null BSTR instead of becoming an empty string, so an absent login or
  // password reaches the engine as absent. SysFreeString accepts null, so the destructor needs no
  // test.
  explicit CallText(LPCTSTR text) : m_text(text != nullptr ? SysAllocString(text) : nullptr) {}
  ~CallText() { SysFreeString(m_text); }
  // Two copies would free the same BSTR, so the wrapper cannot be copied.
  CallText(const CallText&) = delete;
  CallText& operator=(const CallText&) = delete;
  operator BSTR() const { return m_text; }

 private:
  BSTR m_text;
};

LPCTSTR OrEmpty(LPCTSTR text) { return text != nullptr ? text : u""; }

}  // namespace

// --- life ---

CCeDataProvider::CCeDataProvider(const CeStoreIdentity& identity) : m_identity(identity) { m_nOpenOptions = -1; }

// ReleaseConnection closes before it releases, so destroying a store commits a transaction still
// open. Virtual calls made from a destructor stop at this class: the Close and IsOpen that run are
// the ones below, not a derived store's overrides.
CCeDataProvider::~CCeDataProvider() {
  // A store working on another store's connection leaves it alone.
  if (m_bReleaseConnection) ReleaseConnection();
}

// For CADOCE31DataProvider and "Close" this gives "CADOCE31DataProvider::Close". The callers use
// c_str() on the temporary inside the log call, where it lives until the end of the full
// expression.
std::u16string CCeDataProvider::Name(LPCTSTR method) const { return std::u16string(m_identity.className) + u"::" + method; }

BOOL CCeDataProvider::IsValidFile(LPCTSTR path) { return CDataProvider::IsValidCDBFile(SysAllocString(OrEmpty(path))); }

// --- error texts ---

void CCeDataProvider::SetErrorText(UINT id, LPCTSTR fallbackFormat, HRESULT hr) {
  std::u16string fallback;
  if (fallbackFormat != nullptr) platform::FormatAppend(fallback, fallbackFormat, hr);
  SetLastErrorText(id, fallbackFormat != nullptr ? fallback.c_str() : nullptr);
}

// The text is put together here from the resource and the path, so it is handed on with id 0 as
// finished text.
void CCeDataProvider::SetErrorTextWithPath(UINT id, LPCTSTR path) {
  SetLastErrorText(0, StoreStrings::ErrorTextWithPath(CBstr(LoadResourceString(id)).Text(), id, path).c_str());
}

bool CCeDataProvider::HasErrorText() const {
  return !GetLastErrorText().IsEmpty();
}

// --- connection ---

HRESULT CCeDataProvider::CreateConnection(ADOConnection** connection) {
  CLog* log = GetLog();
  log->Enter(u"%s()", Name(u"CreateConnection").c_str());
  HRESULT hr = CreateADOConnection(*m_identity.connectionClass, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                   IID_ADOCEConnection, connection);
  log->Leave(u"%s() = 0x%.8x", Name(u"CreateConnection").c_str(), hr);
  return hr;
}

// Close has to come before Release, because the pointer may be dead afterwards. The null test
// makes a second call harmless, which OpenDirectly and the destructor rely on.
void CCeDataProvider::ReleaseConnection() {
  if (m_connection == nullptr) return;
  Close();
  // Only the store's own reference: recordsets and sync providers that still
  // hold the connection keep it alive, closed.
  m_connection->Release();
  m_connection = nullptr;
  GetLog()->Write(u"%s()", Name(u"ReleaseConnection").c_str());
}

// A connection whose state cannot be read counts as not open, and Close then returns S_OK without
// touching it.
BOOL CCeDataProvider::IsOpen() {
  if (m_connection == nullptr) return FALSE;
  LONG state = adStateClosed;
  return SUCCEEDED(m_connection->get_State(&state)) && state == adStateOpen ? TRUE : FALSE;
}

HRESULT CCeDataProvider::Close() {
  ClearLastErrorText();
  if (!IsOpen()) return S_OK;
  // As with every store, closing keeps what a transaction still open
  // changed; a commit that fails is the result of the close, whose rollback
  // then takes those changes back.
  HRESULT committed = S_OK;
  if (m_inTransaction) {
    // Cleared before the commit is tried, so the flag does not outlive the transaction even when
    // the commit fails.
    m_inTransaction = false;
    committed = m_connection->CommitTrans();
    if (FAILED(committed)) {
      // Fetched while the connection is still open, before the Close below can change what it
      // reports.
      SetLastErrorText(0, m_connection->ErrorDescription().c_str());
      GetLog()->Error(u"The open transaction was not committed, hr = 0x%.8x", committed);
    }
  }
  HRESULT closed = m_connection->Close();
  // The commit's failure wins over the result of closing: a caller that sees S_OK may rely on the
  // changes being in the file.
  return FAILED(committed) ? committed : closed;
}

HRESULT CCeDataProvider::InternalOpen(LPCTSTR path, LPCTSTR login, LPCTSTR password, LONG openOptions,
                                      ADOConnection** connection) {
  CLog* log = GetLog();
  HRESULT hr = S_OK;
  try {
    log->Enter(u"%s(%s)", Name(u"InternalOpen").c_str(), OrEmpty(path));
    ClearLastErrorText();
    // A return inside this lambda leaves only the lambda, so the failing paths also reach the
    // Leave line that logs the result.
    [&] {
      if (*connection != nullptr) {
        // The store's own connection goes through Close(), which also ends a transaction tracked
        // in m_inTransaction. Another connection has no such state here and is closed directly, if
        // it is open.
        if (*connection == m_connection) {
          Close();
        } else {
          LONG state = adStateClosed;
          if (SUCCEEDED((*connection)->get_State(&state)) && state == adStateOpen) (*connection)->Close();
        }
      } else {
        hr = CreateConnection(connection);
        if (FAILED(hr)) {
          SetErrorText(IDS_STORE_CREATE_CONNECTION_ERROR, u"Unable to create a connection object, hr = 0x%.8x", hr);
          return;
        }
        hr = (*connection)->put_Provider(CallText(u"cedb"));
        if (FAILED(hr)) {
          SetErrorText(IDS_STORE_PROVIDER_ERROR, u"Unable to select a data provider, hr = 0x%.8x", hr);
          return;
        }
      }
      CallText pathText(path), loginText(login), passwordText(password);
      if (m_identity.reopenAfterMount) log->Write(u"%s(): opening `%s'...", Name(u"InternalOpen").c_str(), OrEmpty(path));
      hr = (*connection)->Open(pathText, loginText, passwordText, openOptions);
      if (m_identity.reopenAfterMount) {
        log->Write(u"Result is 0x%.8x.", hr);
        // HRESULT_CODE keeps the low 16 bits, so 0x800700B7 gives 183, ERROR_ALREADY_EXISTS.
        // TestMountVolume runs only after that failure, and the open is tried once more only if it
        // returns true; otherwise the first result stands.
        if (FAILED(hr) && HRESULT_CODE(hr) == ERROR_ALREADY_EXISTS && TestMountVolume(path)) {
          hr = (*connection)->Open(pathText, loginText, passwordText, openOptions);
          log->Write(u"Result is 0x%.8x.", hr);
        }
      }
      if (FAILED(hr)) {
        // The reason must be read before the Release below, after which the object may be gone.
        std::u16string reason = (*connection)->ErrorDescription();
        if (!reason.empty()) log->Error(u"%s", reason.c_str());
        (*connection)->Release();
        // The caller may have passed a variable of its own that holds the same pointer as
        // m_connection; both are set to null so that neither keeps a released object.
        if (*connection == m_connection) m_connection = nullptr;
        *connection = nullptr;
        SetErrorTextWithPath(IDS_STORE_CONNECT_ERROR, path);
        return;
      }
      // The dump is only a log aid. Its result stays in a variable of its own, so a failed dump
      // does not turn a good open into a failure.
      HRESULT dumped = DumpSysProperties();
      if (FAILED(dumped)) log->Error(u"Error dumping config to log, hr = 0x%.8x", dumped);
    }();
    log->Leave(u"%s() = 0x%.8x", Name(u"InternalOpen").c_str(), hr);
  } catch (const std::exception&) {
    log->Error(u"Unhandled error when opening the database.");
    return E_UNEXPECTED;
  }
  return hr;
}

HRESULT CCeDataProvider::Open(LPCTSTR path, LPCTSTR login, LPCTSTR password, LONG openOptions,
                              BOOL bCheckStructure) {
  HRESULT hr = InternalOpen(path, login, password, openOptions, &m_connection);
  if (FAILED(hr)) return hr;
  // The structure is checked before anything is remembered about the file, so a file that fails
  // the check leaves the stored arguments and the counters as they were.
  if (bCheckStructure) hr = CheckDBStructure(m_connection);
  if (SUCCEEDED(hr)) {
    // The arguments are kept for OpenDirectly, which opens the same file again without being given
    // a path.
    StoreOpenArguments(path, login, password, openOptions);
    m_notedTodoItems = m_notedPlaces = m_notedFlags = 0;
    ClearIDCounters();  // another file's counters say nothing of this one's
    hr = InitCounters();
  }
  if (FAILED(hr)) {
    // Close clears the last error text, so the text naming the file has to be set after it. The
    // connection object itself stays, closed, and the next InternalOpen uses it again.
    Close();
    SetErrorTextWithPath(IDS_STORE_CONNECT_ERROR, path);
    if (bCheckStructure) GetLog()->Error(u"CheckDBStructure() failed: 0x%.8x", hr);
  }
  return hr;
}

HRESULT CCeDataProvider::OpenWithoutCheck(LPCTSTR path, LPCTSTR login, LPCTSTR password, LONG openOptions,
                                          BOOL bInitCounters) {
  HRESULT hr = InternalOpen(path, login, password, openOptions, &m_connection);
  if (FAILED(hr)) return hr;
  StoreOpenArguments(path, login, password, openOptions);
  m_notedTodoItems = m_notedPlaces = m_notedFlags = 0;
  // Without bInitCounters the counters keep the values they had before this open; nothing here
  // clears or reads them.
  if (bInitCounters) {
    ClearIDCounters();
    // Counters asked for and not read would have stamps handed out from
    // nothing: the open does not stand without them.
    const HRESULT counters = InitCounters();
    if (FAILED(counters)) {
      Close();
      SetErrorTextWithPath(IDS_STORE_CONNECT_ERROR, path);
      return counters;
    }
  }
  return hr;
}

HRESULT CCeDataProvider::OpenDirectly() {
  // Releasing first closes the old connection, commits its open transaction and leaves
  // m_connection null for CreateConnection to fill.
  ReleaseConnection();
  HRESULT hr = CreateConnection(&m_connection);
  if (FAILED(hr)) return hr;
  // The temporary CallText objects live until Open returns and then free their strings.
  hr = m_connection->Open(CallText(GetFilePath()), CallText(GetLogin()), CallText(GetPassword()), GetOpenOptions());
  if (FAILED(hr)) {
    m_connection->Release();
    m_connection = nullptr;
  }
  return hr;
}

// --- recordsets and fields ---

HRESULT CCeDataProvider::CreateRecordset(ADORecordset** recordset) {
  HRESULT hr = CreateADORecordset(*m_identity.recordsetClass, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                  IID_ADOCERecordset, recordset);
  if (FAILED(hr)) SetErrorText(IDS_STORE_CREATE_RECORDSET_ERROR, u"Unable to create a recordset object, hr = 0x%.8x", hr);
  return hr;
}

HRESULT CCeDataProvider::OpenRecordsetAs(AdoPtr<ADORecordset>& recordset, ADOConnection* connection, LPCTSTR source,
                                         CursorTypeEnum cursor, LockTypeEnum lock, LONG options) {
  // A recordset that already exists is used again, so a caller can run one query after another
  // through the same pointer, provided it closed the recordset in between, as GetPlaceList does.
  if (!recordset) {
    HRESULT hr = CreateRecordset(recordset.Out());
    if (FAILED(hr)) return hr;
  }
  HRESULT hr = recordset->Open(CallText(source), connection, cursor, lock, options);
  // The engine's description belongs to the connection, so it can be logged only when there is
  // one. The caller still gets the result of the open.
  if (FAILED(hr) && connection != nullptr) {
    std::u16string reason = connection->ErrorDescription();
    GetLog()->Error(u"0x%.8x: `%s` %s", hr, OrEmpty(source), reason.c_str());
  }
  return hr;
}

HRESULT CCeDataProvider::OpenRecordset(AdoPtr<ADORecordset>& recordset, ADOConnection* connection,
                                       const CeStatement& statement) {
  return OpenRecordsetAs(recordset, connection, statement.c_str(), adOpenDynamic, adLockOptimistic, adCmdText);
}

HRESULT CCeDataProvider::OpenReadOnlyRecordset(AdoPtr<ADORecordset>& recordset, ADOConnection* connection,
                                               const CeStatement& statement) {
  return OpenRecordsetAs(recordset, connection, statement.c_str(), adOpenForwardOnly, adLockReadOnly, adCmdText);
}

HRESULT CCeDataProvider::GetFieldValue(ADOFields* fields, LPCTSTR column, VARIANT* value) {
  AdoVariant index = AdoVariant::Text(OrEmpty(column));
  AdoPtr<ADOField> field;
  HRESULT hr = fields->get_Item(index.get(), field.Out());
  if (FAILED(hr)) return hr;
  // The old content is freed only once the field is found: with an unknown column the caller's
  // value stays as it was. get_Value overwrites the VARIANT, so a string left in it would leak.
  VariantClear(value);
  return field->get_Value(value);
}

HRESULT CCeDataProvider::GetFieldValueAt(ADOFields* fields, LONG position, VARIANT* value) {
  AdoVariant index = AdoVariant::I4(position);
  AdoPtr<ADOField> field;
  HRESULT hr = fields->get_Item(index.get(), field.Out());
  if (FAILED(hr)) return hr;
  VariantClear(value);
  return field->get_Value(value);
}

HRESULT CCeDataProvider::SetFieldValue(ADOFields* fields, LPCTSTR column, const VARIANT& value) {
  AdoVariant index = AdoVariant::Text(OrEmpty(column));
  AdoPtr<ADOField> field;
  HRESULT hr = fields->get_Item(index.get(), field.Out());
  if (FAILED(hr)) return hr;
  return field->put_Value(value);
}

// --- statements ---

HRESULT CCeDataProvider::ExecuteScalar(const CeStatement& statement, VARIANT* value, LONG* rowCount) {
  // Cleared before the query runs, so the value is VT_EMPTY after a failure as well as for an
  // empty result.
  VariantClear(value);
  ClearLastErrorText();
  AdoPtr<ADORecordset> recordset;
  HRESULT hr = OpenRecordsetAs(recordset, m_connection, statement.c_str(), adOpenForwardOnly, adLockOptimistic,
                               adCmdText);
  if (SUCCEEDED(hr)) {
    LONG count = 0;
    hr = recordset->get_RecordCount(&count);
    // Written only when the count was read; after a failure the caller's variable keeps its old
    // value, so callers set it to 0 first.
    if (SUCCEEDED(hr) && rowCount != nullptr) *rowCount = count;
    if (SUCCEEDED(hr) && count > 0) {
      AdoPtr<ADOFields> fields;
      hr = recordset->get_Fields(fields.Out());
      if (SUCCEEDED(hr)) hr = GetFieldValueAt(fields.get(), 0, value);
    }
    recordset->Close();
  }
  return hr;
}

// The statement runs through a recordset open, so a failure is logged with its text by
// OpenRecordsetAs. The last error text is cleared first, which drops any text an earlier step
// left.
HRESULT CCeDataProvider::ExecuteNonQuery(const CeStatement& statement) {
  ClearLastErrorText();
  AdoPtr<ADORecordset> recordset;
  return OpenRecordsetAs(recordset, m_connection, statement.c_str(), adOpenForwardOnly, adLockOptimistic, adCmdText);
}

void CCeDataProvider::DeleteStrayRows(const CeStatement& statement) {
  const HRESULT hr = ExecuteNonQuery(statement);
  if (SUCCEEDED(hr)) return;
  GetLog()->Error(u"Unable to run `%s', hr = 0x%.8x", statement.c_str(), static_cast<unsigned>(hr));
  ClearLastErrorText();  // the operation that ran it did not fail
}
