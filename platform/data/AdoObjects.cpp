/*
 * Passes ADO calls on to a database object and a cursor once pointers and open state have been
 * checked, and answers with HRESULTs. A connection opens the database. A recordset takes a shared
 * reference to it, has its source turned into a plan and picks a keyset or stream cursor to run
 * that plan. Field lists and fields own no rows: they ask their recordset for its cursor on each
 * call, so they fail as soon as it is closed. A null m_database or m_cursor marks an object as
 * closed. Injected open failures are process-wide state behind one mutex.
 */
#include "platform/data/AdoObjects.h"

#include "platform/base/Bstr.h"
#include "platform/base/SafeArray.h"
#include "platform/base/Utf.h"
#include "platform/data/CeCursor.h"
#include "platform/data/CeDatabase.h"

#include <cstring>
#include <mutex>

using platform::data::CeCursor;
using platform::data::CeDatabase;
using platform::data::CeKeysetCursor;
using platform::data::CeStatementPlan;
using platform::data::CeStreamCursor;

namespace {

// Guards the two values below, which every connection in the process shares; hold it for each read
// and write, so that result and count stay a pair.
std::mutex g_faultMutex;
HRESULT g_faultResult = S_OK;
int g_faultCount = 0;

// The next injected open failure, or S_OK.
HRESULT TakeOpenFault() {
  // Taking a failure and counting it down happen under one lock, so two threads opening at once
  // cannot both use up the last one. With a count of 2, two opens get the result and the third
  // gets S_OK.
  std::lock_guard<std::mutex> lock(g_faultMutex);
  if (g_faultCount <= 0) return S_OK;
  --g_faultCount;
  return g_faultResult;
}

// A null name is refused here, although a connection that is never given a provider still opens.
bool IsCeDbProvider(BSTR provider) {
  return provider != nullptr && platform::CompareNoCase(provider, u"cedb") == 0;
}

// Shared body of the two creators; the caller supplies the pair of class ids and the interface id
// it accepts. The result slot is nulled before the other checks, so a failed call leaves no stale
// pointer. The order of the checks decides the error: a wrong class id wins over a wrong context,
// and that over a wrong interface.
template <class Object>
HRESULT Create(REFCLSID clsid, DWORD clsContext, REFIID iid, REFCLSID v31, REFCLSID v30, REFIID expected,
               Object** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!IsEqualCLSID(clsid, v31) && !IsEqualCLSID(clsid, v30)) return REGDB_E_CLASSNOTREG;
  // The context is a set of bits: 0x5 (in-process and local) passes, 0x4 alone does not.
  if ((clsContext & CLSCTX_INPROC_SERVER) == 0) return E_INVALIDARG;
  if (!IsEqualIID(iid, expected)) return E_NOINTERFACE;
  *object = new (std::nothrow) Object(clsid);
  // A new object already counts one reference, which becomes the caller's, so there is no AddRef
  // here.
  return *object != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

HRESULT CreateADOConnection(REFCLSID clsid, DWORD clsContext, REFIID iid, ADOConnection** connection) {
  return Create(clsid, clsContext, iid, CLSID_ADOCE31Connection, CLSID_ADOCE30Connection, IID_ADOCEConnection,
                connection);
}

HRESULT CreateADORecordset(REFCLSID clsid, DWORD clsContext, REFIID iid, ADORecordset** recordset) {
  return Create(clsid, clsContext, iid, CLSID_ADOCE31Recordset, CLSID_ADOCE30Recordset, IID_ADOCERecordset,
                recordset);
}

// The new count is kept in a local because the object, with m_refs in it, may be gone by the time
// of the return. The virtual destructor lets this base class delete any of the derived objects.
ULONG AdoObject::Release() {
  ULONG left = --m_refs;
  if (left == 0) delete this;
  return left;
}

// --- AdoVariant ---

AdoVariant AdoVariant::Null() {
  AdoVariant value;
  value.m_value.vt = VT_NULL;
  return value;
}

AdoVariant AdoVariant::I2(SHORT number) {
  AdoVariant value;
  value.m_value.vt = VT_I2;
  value.m_value.iVal = number;
  return value;
}

AdoVariant AdoVariant::I4(LONG number) {
  AdoVariant value;
  value.m_value.vt = VT_I4;
  value.m_value.lVal = number;
  return value;
}

AdoVariant AdoVariant::R8(double number) {
  AdoVariant value;
  value.m_value.vt = VT_R8;
  value.m_value.dblVal = number;
  return value;
}

AdoVariant AdoVariant::Bool(bool flag) {
  AdoVariant value;
  value.m_value.vt = VT_BOOL;
  value.m_value.boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
  return value;
}

// The length is given, so the text may hold embedded zeros and needs no terminator.
AdoVariant AdoVariant::Text(const char16_t* text, size_t length) {
  AdoVariant value;
  value.m_value.bstrVal = SysAllocStringLen(text, static_cast<UINT>(length));
  // The type is set only once the string exists; a failed allocation therefore yields an empty
  // VARIANT and not a VT_BSTR with a null pointer.
  if (value.m_value.bstrVal != nullptr) value.m_value.vt = VT_BSTR;
  return value;
}

// Copies the bytes into a new one-dimensional array that the value owns. As with Text, a failed
// allocation gives an empty value, which callers can tell by IsEmpty.
AdoVariant AdoVariant::Bytes(const void* bytes, size_t size) {
  AdoVariant value;
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(size));
  if (array == nullptr) return value;
  if (size > 0) std::memcpy(array->pvData, bytes, size);
  value.m_value.vt = VT_ARRAY | VT_UI1;
  value.m_value.parray = array;
  return value;
}

// --- ADOConnection ---

ADOConnection::~ADOConnection() {
  if (m_database != nullptr) m_database->Close();
}

// Only checks the name and stores nothing, since there is a single provider.
HRESULT ADOConnection::put_Provider(BSTR provider) {
  if (m_database != nullptr) return ADO_E_OBJECTOPEN;
  return IsCeDbProvider(provider) ? S_OK : ADO_E_PROVIDERNOTFOUND;
}

HRESULT ADOConnection::get_Provider(BSTR* provider) {
  if (provider == nullptr) return E_POINTER;
  *provider = SysAllocString(u"cedb");
  return *provider != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT ADOConnection::Open(BSTR connectionString, BSTR, BSTR, LONG) {
  if (m_database != nullptr) return ADO_E_OBJECTOPEN;
  // Comes after the open check, so calling Open on an open connection does not use up an injected
  // failure.
  HRESULT hr = TakeOpenFault();
  if (FAILED(hr)) return hr;
  return CeDatabase::Open(connectionString, &m_database);
}

HRESULT ADOConnection::get_State(LONG* state) {
  if (state == nullptr) return E_POINTER;
  *state = m_database != nullptr && m_database->IsOpen() ? adStateOpen : adStateClosed;
  return S_OK;
}

HRESULT ADOConnection::Close() {
  if (m_database == nullptr) return ADO_E_OBJECTCLOSED;
  // Closed explicitly and not just let go: Database() hands out shared references, so dropping
  // this one might leave the volume open.
  m_database->Close();
  m_database.reset();
  return S_OK;
}

HRESULT ADOConnection::BeginTrans(LONG* level) {
  if (m_database == nullptr) return ADO_E_OBJECTCLOSED;
  HRESULT hr = m_database->BeginTransaction();
  // The level is always 1 on success, and the pointer may be null. On failure it is left as it
  // was.
  if (SUCCEEDED(hr) && level != nullptr) *level = 1;
  return hr;
}

HRESULT ADOConnection::CommitTrans() {
  if (m_database == nullptr) return ADO_E_OBJECTCLOSED;
  return m_database->CommitTransaction();
}

HRESULT ADOConnection::RollbackTrans() {
  if (m_database == nullptr) return ADO_E_OBJECTCLOSED;
  return m_database->RollbackTransaction();
}

// The text belongs to the database object, so read it before Close; afterwards it is empty.
std::u16string ADOConnection::ErrorDescription() const {
  return m_database != nullptr ? m_database->LastErrorDescription() : std::u16string();
}

// --- ADORecordset ---

ADORecordset::ADORecordset(REFCLSID clsid) : m_clsid(clsid) {}

ADORecordset::~ADORecordset() { Close(); }

// Gate for the calls that need rows: they go on to m_cursor only after this succeeds, because it
// is null while closed.
HRESULT ADORecordset::CheckOpen() const { return m_cursor != nullptr ? S_OK : ADO_E_OBJECTCLOSED; }

// Opens in steps that leave the recordset closed if one fails: the members are set only after the
// cursor exists. The cursor type is ignored; the lock type and the plan decide which cursor is
// made.
HRESULT ADORecordset::Open(BSTR source, ADOConnection* activeConnection, CursorTypeEnum, LockTypeEnum lockType,
                           LONG options) {
  if (m_cursor != nullptr) return ADO_E_OBJECTOPEN;
  if (activeConnection == nullptr) return ADO_E_INVALIDARGUMENT;
  // A shared reference of its own keeps the database object alive through this call.
  std::shared_ptr<CeDatabase> database = activeConnection->Database();
  if (database == nullptr || !database->IsOpen()) return ADO_E_OBJECTCLOSED;
  // A null source becomes an empty text, because a string view must not be built from a null
  // pointer.
  std::u16string_view text = source != nullptr ? std::u16string_view(source) : std::u16string_view();
  CeStatementPlan plan;
  // Any option other than adCmdTable is treated as statement text, 0 included.
  HRESULT hr = options == adCmdTable ? platform::data::TranslateCeTableName(text, &plan) : database->Translate(text, &plan);
  if (FAILED(hr)) return hr;
  // The catalog is a view without keys to walk: it is read as it comes.
  bool updatable = plan.kind == CeStatementPlan::Kind::kSelect && plan.singleTable && lockType != adLockReadOnly &&
                   database->IsTable(plan.tableName);
  std::unique_ptr<CeCursor> cursor;
  // Example: a select on one real table with adLockOptimistic gets the keyset cursor; the same
  // select with adLockReadOnly, or one over two tables, gets the stream cursor.
  hr = updatable ? CeKeysetCursor::Open(database, plan, &cursor) : CeStreamCursor::Open(database, plan, &cursor);
  if (FAILED(hr)) return hr;
  m_cursor = std::move(cursor);
  m_connection = activeConnection;
  // Balanced by the Release in Close; the connection cannot be deleted while this recordset is
  // open on it.
  m_connection->AddRef();
  return S_OK;
}

HRESULT ADORecordset::get_State(LONG* state) {
  if (state == nullptr) return E_POINTER;
  *state = m_cursor != nullptr ? adStateOpen : adStateClosed;
  return S_OK;
}

// Also run by the destructor, where the error for a recordset that is already closed is simply
// ignored. The recordset can be opened again afterwards.
HRESULT ADORecordset::Close() {
  if (m_cursor == nullptr) return ADO_E_OBJECTCLOSED;
  // A change that was not saved is dropped.
  m_cursor->CancelUpdate();
  // The cursor must go before the connection is released: that may be the last reference, and the
  // connection's destructor closes the database under the cursor.
  m_cursor.reset();
  if (m_connection != nullptr) {
    m_connection->Release();
    m_connection = nullptr;
  }
  return S_OK;
}

HRESULT ADORecordset::get_RecordCount(LONG* count) {
  if (count == nullptr) return E_POINTER;
  HRESULT hr = CheckOpen();
  return SUCCEEDED(hr) ? m_cursor->RecordCount(count) : hr;
}

HRESULT ADORecordset::get_EOF(VARIANT_BOOL* eof) {
  if (eof == nullptr) return E_POINTER;
  HRESULT hr = CheckOpen();
  // Written only on success; on a closed recordset the caller's variable keeps its old value, so
  // test the result first.
  if (SUCCEEDED(hr)) *eof = m_cursor->IsEOF() ? VARIANT_TRUE : VARIANT_FALSE;
  return hr;
}

HRESULT ADORecordset::MoveNext() {
  HRESULT hr = CheckOpen();
  return SUCCEEDED(hr) ? m_cursor->MoveNext() : hr;
}

HRESULT ADORecordset::get_Fields(ADOFields** fields) {
  if (fields == nullptr) return E_POINTER;
  *fields = nullptr;
  HRESULT hr = CheckOpen();
  if (FAILED(hr)) return hr;
  *fields = new (std::nothrow) ADOFields(this);
  return *fields != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT ADORecordset::AddNew() {
  HRESULT hr = CheckOpen();
  return SUCCEEDED(hr) ? m_cursor->AddNew() : hr;
}

HRESULT ADORecordset::Update() {
  HRESULT hr = CheckOpen();
  return SUCCEEDED(hr) ? m_cursor->Update() : hr;
}

HRESULT ADORecordset::CancelUpdate() {
  HRESULT hr = CheckOpen();
  if (SUCCEEDED(hr)) m_cursor->CancelUpdate();
  return hr;
}

HRESULT ADORecordset::Delete(AffectEnum affect) {
  HRESULT hr = CheckOpen();
  if (FAILED(hr)) return hr;
  // Checked after the open state, so a closed recordset reports ADO_E_OBJECTCLOSED whatever the
  // argument.
  if (affect != adAffectCurrent) return ADO_E_FEATURENOTAVAILABLE;
  return m_cursor->Delete();
}

HRESULT ADORecordset::Requery(LONG) {
  HRESULT hr = CheckOpen();
  return SUCCEEDED(hr) ? m_cursor->Requery() : hr;
}

// --- ADOFields ---

ADOFields::ADOFields(ADORecordset* recordset) : m_recordset(recordset) { m_recordset->AddRef(); }

// May be the last reference to the recordset, which is then closed and deleted here.
ADOFields::~ADOFields() { m_recordset->Release(); }

HRESULT ADOFields::get_Count(LONG* count) {
  if (count == nullptr) return E_POINTER;
  CeCursor* cursor = m_recordset->Cursor();
  if (cursor == nullptr) return ADO_E_OBJECTCLOSED;
  *count = static_cast<LONG>(cursor->Columns().size());
  return S_OK;
}

// Turns a name or number into a column position and wraps it in a field object. The field takes
// its own reference to the recordset, so it may outlive this list.
HRESULT ADOFields::get_Item(VARIANT index, ADOField** field) {
  if (field == nullptr) return E_POINTER;
  *field = nullptr;
  CeCursor* cursor = m_recordset->Cursor();
  if (cursor == nullptr) return ADO_E_OBJECTCLOSED;
  int column = -1;
  switch (index.vt) {
    case VT_BSTR:
      column = cursor->FindColumn(index.bstrVal != nullptr ? index.bstrVal : u"");
      break;
    case VT_I4:
    case VT_INT:
      column = index.lVal;
      break;
    case VT_I2:
      column = index.iVal;
      break;
    case VT_UI4:
    case VT_UINT:
      // Values above the int range become -1, so 0xFFFFFFFF is turned down by the range check
      // below.
      column = index.ulVal <= 0x7FFFFFFFu ? static_cast<int>(index.ulVal) : -1;
      break;
    default:
      return ADO_E_ITEMNOTFOUND;
  }
  // One range check serves names and numbers: with 3 columns, 0 to 2 pass while -1 and 3 are not
  // found.
  if (column < 0 || column >= static_cast<int>(cursor->Columns().size())) return ADO_E_ITEMNOTFOUND;
  *field = new (std::nothrow) ADOField(m_recordset, column);
  return *field != nullptr ? S_OK : E_OUTOFMEMORY;
}

// --- ADOField ---

ADOField::ADOField(ADORecordset* recordset, int column) : m_recordset(recordset), m_column(column) {
  m_recordset->AddRef();
}

ADOField::~ADOField() { m_recordset->Release(); }

HRESULT ADOField::get_Name(BSTR* name) {
  if (name == nullptr) return E_POINTER;
  *name = nullptr;
  CeCursor* cursor = m_recordset->Cursor();
  if (cursor == nullptr) return ADO_E_OBJECTCLOSED;
  *name = SysAllocString(cursor->Columns()[static_cast<size_t>(m_column)].name.c_str());
  return *name != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT ADOField::get_Value(VARIANT* value) {
  if (value == nullptr) return E_POINTER;
  // Done before the open check, so a closed recordset leaves the caller an empty VARIANT that can
  // be cleared.
  VariantInit(value);
  CeCursor* cursor = m_recordset->Cursor();
  if (cursor == nullptr) return ADO_E_OBJECTCLOSED;
  return cursor->GetValue(m_column, value);
}

HRESULT ADOField::put_Value(VARIANT value) {
  CeCursor* cursor = m_recordset->Cursor();
  if (cursor == nullptr) return ADO_E_OBJECTCLOSED;
  return cursor->SetValue(m_column, value);
}

namespace platform::data {

// Saves the settings in force and replaces them in one locked step. Scopes may be nested but must
// end in reverse order, since each restores what it found.
ScopedConnectionOpenFailure::ScopedConnectionOpenFailure(HRESULT result, int count) {
  std::lock_guard<std::mutex> lock(g_faultMutex);
  m_savedResult = g_faultResult;
  m_savedCount = g_faultCount;
  g_faultResult = result;
  g_faultCount = count;
}

ScopedConnectionOpenFailure::~ScopedConnectionOpenFailure() {
  std::lock_guard<std::mutex> lock(g_faultMutex);
  // Failures not used up are dropped here, and an outer scope's remaining count comes back.
  g_faultResult = m_savedResult;
  g_faultCount = m_savedCount;
}

int ScopedConnectionOpenFailure::Remaining() const {
  std::lock_guard<std::mutex> lock(g_faultMutex);
  return g_faultCount;
}

}  // namespace platform::data
