// CMSSQLDataProvider: the data source and session, commands, the row and
// parameter bindings, the value readers and the statement runners that every
// other part of the store stands on.
#include "stores/MSSQLDataProvider.h"

#include "model/DataItem.h"
#include "platform/base/Bstr.h"
#include "platform/base/Printf.h"
#include "platform/base/SafeArray.h"
#include "platform/base/SystemTime.h"
#include "storage/MainLog.h"
#include "storage/StoreStrings.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>

namespace {

// Bytes asked of a stream in one read. It sizes a buffer on the stack and does not limit the
// value, which may take many reads.
constexpr size_t kStreamChunk = 1024;

// Rounds an offset up to the next multiple of 8, so that every slot starts aligned for 8-byte
// values and pointers. 12 becomes 16, 110 becomes 112, and 16 stays 16.
DBLENGTH AlignSlot(DBLENGTH offset) { return (offset + 7) & ~DBLENGTH{7}; }

// Memory of the COM task allocator, freed when it goes.
template <class T>
struct TaskMem {
  T* p = nullptr;
  ~TaskMem() { CoTaskMemFree(p); }
  // For passing to calls that allocate and hand over a block. A block held from before is freed
  // first, so the same object can be filled again without a leak.
  T** Out() {
    CoTaskMemFree(p);
    p = nullptr;
    return &p;
  }
};

// The bindings of `count` slots and their one stream object description
// (`flags` STGM_READ for rows, STGM_WRITE for parameters), task memory.
HRESULT AllocateBindings(size_t count, DWORD flags, DBBINDING** bindings, DBOBJECT** object) {
  *bindings = static_cast<DBBINDING*>(CoTaskMemAlloc(std::max<size_t>(count, 1) * sizeof(DBBINDING)));
  *object = static_cast<DBOBJECT*>(CoTaskMemAlloc(sizeof(DBOBJECT)));
  // Either allocation may have failed alone. CoTaskMemFree accepts null, so both are freed without
  // asking which one it was, and the caller gets two null pointers.
  if (*bindings == nullptr || *object == nullptr) {
    CoTaskMemFree(*bindings);
    CoTaskMemFree(*object);
    *bindings = nullptr;
    *object = nullptr;
    return E_OUTOFMEMORY;
  }
  (*object)->dwFlags = flags;
  (*object)->iid = IID_ISequentialStream;
  return S_OK;
}

// Slot words by a binding's offsets.
DWORD& StatusAt(BYTE* buffer, const DBBINDING& binding) { return *reinterpret_cast<DWORD*>(buffer + binding.obStatus); }
// The length word counts bytes, not characters. It lies where the binding says, which differs
// between rows and parameters: CreateBindings puts the length before the status,
// CreateParamBindings the status before the length.
DBLENGTH& LengthAt(BYTE* buffer, const DBBINDING& binding) {
  return *reinterpret_cast<DBLENGTH*>(buffer + binding.obLength);
}
DWORD StatusOf(const MSSQLRow& row, int index) {
  return *reinterpret_cast<const DWORD*>(row.buffer + row.bindings[index].obStatus);
}
const BYTE* ValueOf(const MSSQLRow& row, int index) { return row.buffer + row.bindings[index].obValue; }

// Copies the value out of raw slot bytes instead of casting the pointer, so the address needs no
// particular alignment. It reads sizeof(T) bytes whatever the binding says; the caller must have
// matched T to the bound type.
template <class T>
T Load(const BYTE* p) {
  T value;
  std::memcpy(&value, p, sizeof(T));
  return value;
}

// All bytes of the stream object in a long column's slot; the stream is
// released. False when the slot holds none.
bool ReadStream(const MSSQLRow& row, int index, std::vector<BYTE>* bytes) {
  auto* stream = Load<ISequentialStream*>(ValueOf(row, index));
  if (stream == nullptr) return false;
  BYTE chunk[kStreamChunk];
  for (;;) {
    ULONG got = 0;
    HRESULT hr = stream->Read(chunk, kStreamChunk, &got);
    // The bytes are kept before the result is examined, because the last read may deliver a short
    // chunk together with S_FALSE. A value of 2500 bytes arrives as 1024, 1024 and 452.
    bytes->insert(bytes->end(), chunk, chunk + got);
    if (FAILED(hr) || hr == S_FALSE || got == 0) break;
  }
  // The slot held the one reference to the stream. It is zeroed after the release so that
  // ReleaseRowObjects, which runs once the row has been read, does not release the stream again; a
  // second read of the same column finds null and returns false.
  stream->Release();
  // The slot no longer holds a reference.
  std::memset(const_cast<BYTE*>(ValueOf(row, index)), 0, sizeof(ISequentialStream*));
  return true;
}

// CreateBindings gives this type to columns flagged as long. Their slot holds a stream pointer
// instead of the data, so they must be read through ReadStream.
bool IsLongBinding(const DBBINDING& binding) { return binding.wType == DBTYPE_IUNKNOWN; }

// Releases the stream objects a read row still holds.
void ReleaseRowObjects(const MSSQLRow& row) {
  for (DBCOUNTITEM i = 0; i < row.count; ++i) {
    // The slot holds a pointer only when its status is DBSTATUS_S_OK. Streams already consumed by
    // ReadStream were zeroed there and are passed over by the null test below.
    if (!IsLongBinding(row.bindings[i]) || StatusOf(row, static_cast<int>(i)) != DBSTATUS_S_OK) continue;
    auto* stream = Load<ISequentialStream*>(ValueOf(row, static_cast<int>(i)));
    if (stream != nullptr) stream->Release();
  }
}

// Converts to the OLE date number, in days with the time of day as the fraction. The timestamp's
// fraction of a second is dropped.
DATE DateOfTimestamp(const DBTIMESTAMP& t) {
  DATE date = 0.0;
  platform::OleDateFromParts(t.year, t.month, t.day, t.hour, t.minute, t.second, &date);
  return date;
}

}  // namespace

// --- quotes ---

int EscapeQuotes(LPCTSTR source, LPTSTR destination, int length) {
  // With length 0 the source runs to its NUL; otherwise exactly length characters are taken. The
  // result counts the closing NUL: it's becomes it''s and returns 6. In the worst case every
  // character is a quote, so the destination needs room for twice the source plus one. A null
  // source gives an empty text and returns 1.
  int written = 0;
  if (source != nullptr) {
    for (int i = 0; length == 0 ? source[i] != 0 : i < length; ++i) {
      destination[written++] = source[i];
      if (source[i] == u'\'') destination[written++] = u'\'';
    }
  }
  destination[written++] = 0;
  return written;
}

// --- parameter writers ---

void MSSQLParams::Null(int index) { StatusAt(buffer, bindings[index]) = DBSTATUS_S_ISNULL; }

// The parameter must be bound as a 32-bit integer, since four bytes are written whatever type the
// binding names. The status is set as well because a value counts for the provider only with
// DBSTATUS_S_OK beside it.
void MSSQLParams::Int(int index, LONG value) {
  std::memcpy(buffer + bindings[index].obValue, &value, sizeof(value));
  LengthAt(buffer, bindings[index]) = sizeof(value);
  StatusAt(buffer, bindings[index]) = DBSTATUS_S_OK;
}

// As Int, for a parameter bound with eight bytes. A 32-bit parameter has to go through Int,
// because its slot is sized for four.
void MSSQLParams::Int64(int index, LONGLONG value) {
  std::memcpy(buffer + bindings[index].obValue, &value, sizeof(value));
  LengthAt(buffer, bindings[index]) = sizeof(value);
  StatusAt(buffer, bindings[index]) = DBSTATUS_S_OK;
}

void MSSQLParams::Double(int index, double value) {
  std::memcpy(buffer + bindings[index].obValue, &value, sizeof(value));
  LengthAt(buffer, bindings[index]) = sizeof(value);
  StatusAt(buffer, bindings[index]) = DBSTATUS_S_OK;
}

// Null and empty text are both written as NULL unless always is set; then they are stored as an
// empty string. Use always for columns that must not become NULL.
void MSSQLParams::Text(int index, LPCTSTR text, bool always) {
  const DBBINDING& binding = bindings[index];
  size_t units = text != nullptr ? std::char_traits<char16_t>::length(text) : 0;
  if (units == 0 && !always) {
    Null(index);
    return;
  }
  // The slot was sized for the text and its NUL; never more than it holds.
  size_t room = binding.cbMaxLen / sizeof(char16_t);
  // One unit is kept back for the NUL. A slot of 10 bytes has room for 5 units, so a text of 8 is
  // cut to 4. A slot without room for a single unit copies nothing.
  size_t copied = std::min(units, room > 0 ? room - 1 : 0);
  if (copied > 0) std::memcpy(buffer + binding.obValue, text, copied * sizeof(char16_t));
  if (room > 0) reinterpret_cast<char16_t*>(buffer + binding.obValue)[copied] = 0;
  // The NUL is counted in the length only when always is set: the three letters abc give 6 bytes
  // without it and 8 with it. An empty text therefore still has a length of 2.
  LengthAt(buffer, binding) = static_cast<DBLENGTH>((copied + (always ? 1 : 0)) * sizeof(char16_t));
  StatusAt(buffer, binding) = DBSTATUS_S_OK;
}

void MSSQLParams::Bytes(int index, const BYTE* bytes, size_t count) {
  const DBBINDING& binding = bindings[index];
  // Only a null pointer means NULL. A valid pointer with count 0 is written as an empty value, and
  // data longer than the slot is cut to it.
  if (bytes == nullptr) {
    Null(index);
    return;
  }
  size_t copied = std::min<size_t>(count, binding.cbMaxLen);
  if (copied > 0) std::memcpy(buffer + binding.obValue, bytes, copied);
  LengthAt(buffer, binding) = static_cast<DBLENGTH>(copied);
  StatusAt(buffer, binding) = DBSTATUS_S_OK;
}

void MSSQLParams::Date(int index, const COleDateTime& date) {
  CMSSQLDataProvider::SetDateParam(buffer, bindings, index, date);
}

// --- life ---

CMSSQLDataProvider::CMSSQLDataProvider() { m_nOpenOptions = -1; }

CMSSQLDataProvider::~CMSSQLDataProvider() {
  CLog* log = GetLog();
  log->Enter(u"CMSSQLDataProvider::~CMSSQLDataProvider()");
  // With the flag off, the engine's objects are not closed here, and whoever shares the connection
  // stays responsible for it.
  if (m_bReleaseConnection) ReleaseEngine();
  log->Leave(u"CMSSQLDataProvider::~CMSSQLDataProvider()");
}

void CMSSQLDataProvider::ReleaseEngine() {
  CLog* log = GetLog();
  log->Enter(u"CMSSQLDataProvider::ReleaseEngine()");
  // The session creator doubles as the sign that the store is open. A store that was never opened,
  // or is closed already, has nothing to release, so calling this twice does no harm.
  if (m_createSession != nullptr) {
    Close();
    log->Write(u"CMSSQLDataProvider::ReleaseConnection()");
  }
  log->Leave(u"CMSSQLDataProvider::ReleaseEngine()");
}

// --- error texts ---

void CMSSQLDataProvider::SetErrorText(UINT id, LPCTSTR fallbackFormat, HRESULT hr, bool withProvider) {
  // The message comes from the resource with the given ID, with a text made from the fallback
  // format and hr to stand in for it. The format must take exactly one value, the result code, and
  // the finished fallback is cut to 127 characters.
  std::u16string fallback;
  if (fallbackFormat != nullptr) platform::FormatAppend(fallback, fallbackFormat, hr);
  if (fallback.size() > 127) fallback.resize(127);
  SetLastErrorText(id, fallbackFormat != nullptr ? fallback.c_str() : nullptr);
  if (!withProvider) return;
  std::u16string provider = GetOleDbErrorText();
  if (provider.empty()) return;
  // The provider's description is added behind the text just set, not put in its place. Pass
  // withProvider as false where no provider call has failed, or an unrelated description could be
  // appended.
  CBstr text = GetLastErrorText();
  m_lastErrorText = CBstr::Copy((std::u16string(text.Get() != nullptr ? text.Get() : u"") + provider).c_str());
}

void CMSSQLDataProvider::SetErrorTextWithPath(UINT id, LPCTSTR path) {
  // The whole message is composed here, path and provider description included, and stored under
  // ID 0 as finished text.
  std::u16string text = StoreStrings::ErrorTextWithPath(CBstr(LoadResourceString(id)).Text(), id, path);
  text += GetOleDbErrorText();
  SetLastErrorText(0, text.c_str());
}

// Returns the description of the thread's current COM error, with a line break in front so that it
// can be appended to a message, or an empty text when there is none. The detailed records, with
// their SQL state and native error number, go to the log only.
std::u16string CMSSQLDataProvider::GetOleDbErrorText() {
  std::u16string text;
  ComPtr<IErrorInfo> error;
  // GetErrorInfo hands the error object over and clears it for the thread. A second call for the
  // same failure therefore finds nothing, so the text must be fetched once, and before other COM
  // calls replace it.
  if (GetErrorInfo(0, error.Out()) != S_OK || !error) return text;
  BSTR description = nullptr;
  if (SUCCEEDED(error->GetDescription(&description)) && description != nullptr) text = u"\n" + std::u16string(description);
  // The description belongs to the caller of GetDescription. SysFreeString accepts null, so the
  // failed case needs no branch.
  SysFreeString(description);
  ComPtr<IErrorRecords> records;
  if (SUCCEEDED(error.As(IID_IErrorRecords, &records))) {
    ULONG count = 0;
    records->GetRecordCount(&count);
    CLog* log = GetLog();
    for (ULONG i = 0; i < count; ++i) {
      ComPtr<IErrorInfo> record;
      if (SUCCEEDED(records->GetErrorInfo(i, 0, record.Out())) && record) {
        BSTR recordText = nullptr;
        if (SUCCEEDED(record->GetDescription(&recordText)) && recordText != nullptr) {
          log->Error(u"OleDb error: `%s`", recordText);
        }
        SysFreeString(recordText);
      }
      ComPtr<IUnknown> custom;
      ComPtr<ISQLErrorInfo> sql;
      // Not every record carries a SQL error object. Those without one contribute just the
      // description logged above.
      if (SUCCEEDED(records->GetCustomErrorObject(i, IID_ISQLErrorInfo, custom.Out())) && custom &&
          SUCCEEDED(custom.As(IID_ISQLErrorInfo, &sql))) {
        BSTR state = nullptr;
        LONG native = 0;
        if (SUCCEEDED(sql->GetSQLInfo(&state, &native))) {
          log->Error(u"Native error: `%s`, %d", state != nullptr ? state : u"", native);
        }
        SysFreeString(state);
      }
    }
  }
  return text;
}

// --- data source and session ---

HRESULT CMSSQLDataProvider::CreateEngineInitializer(IDBInitialize** initializer) {
  CLog* log = GetLog();
  log->Enter(u"CMSSQLDataProvider::CreateEngineInitializer()");
  HRESULT hr = CreateSqlCeInstance(CLSID_SQLSERVERCE_3_5, nullptr, CLSCTX_INPROC_SERVER, IID_IDBInitialize,
                                   reinterpret_cast<void**>(initializer));
  // These two codes say that the class is not registered or its module was not found. The
  // components are then registered and creation is tried once more; any other failure is returned
  // at once.
  if (hr == REGDB_E_CLASSNOTREG || hr == HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)) {
    RegisterEngineComponents();
    hr = CreateSqlCeInstance(CLSID_SQLSERVERCE_3_5, nullptr, CLSCTX_INPROC_SERVER, IID_IDBInitialize,
                             reinterpret_cast<void**>(initializer));
  }
  log->Leave(u"CMSSQLDataProvider::CreateEngineInitializer() = 0x%.8x", hr);
  return hr;
}

HRESULT CMSSQLDataProvider::InternalOpen(LPCTSTR path, LPCTSTR, LPCTSTR password, LONG,
                                         IDBCreateSession** createSession, IDBCreateCommand** session) {
  // Opens in a fixed order: initializer, properties, Initialize, session creator, session. Both
  // output pointers must be null on entry, because the failure path releases whatever they hold,
  // even when the open stopped before setting them. On success the caller owns both references.
  CLog* log = GetLog();
  try {
    log->Enter(u"CMSSQLDataProvider::InternalOpen(%s)", path != nullptr ? path : u"");
    ClearLastErrorText();
    ComPtr<IDBInitialize> initializer;
    HRESULT hr = CreateEngineInitializer(initializer.Out());
    if (FAILED(hr)) {
      SetErrorText(IDS_STORE_CREATE_CONNECTION_ERROR, u"Unable to create a connection object, hr = 0x%.8x", hr, false);
      log->Leave(u"CMSSQLDataProvider::InternalOpen() = 0x%.8x", hr);
      return hr;
    }
    if (!initializer) return hr;
    log->Write(u"CMSSQLDataProvider::InternalOpen(): opening `%s'...", path != nullptr ? path : u"");
    // The password is a secret: it goes to the provider and nowhere else.
    log->Write(u"Initializing prop vars...");
    CBstr pathText = CBstr::Copy(path != nullptr ? path : u"");
    CBstr passwordText = CBstr::Copy(password != nullptr ? password : u"");
    bool withPassword = password != nullptr && password[0] != 0;
    log->Write(u"Preparing db props...");
    DBPROP dbProps[1] = {};
    dbProps[0].dwPropertyID = DBPROP_INIT_DATASOURCE;
    dbProps[0].dwOptions = DBPROPOPTIONS_REQUIRED;
    dbProps[0].vValue.vt = VT_BSTR;
    // The variants borrow the strings. CBstr frees them at the end of the block, so the property
    // variants must not be cleared as well.
    dbProps[0].vValue.bstrVal = pathText.Get();
    DBPROP securityProps[1] = {};
    if (withPassword) {
      log->Write(u"Preparing security props...");
      securityProps[0].dwPropertyID = DBPROP_SSCE_DBPASSWORD;
      securityProps[0].dwOptions = DBPROPOPTIONS_REQUIRED;
      securityProps[0].vValue.vt = VT_BSTR;
      securityProps[0].vValue.bstrVal = passwordText.Get();
    }
    log->Write(u"Preparing prop sets...");
    // The security set comes second so that it can be left out by passing a count of 1. A file
    // without a password is opened with no password property at all, rather than with an empty
    // one.
    DBPROPSET sets[2] = {{dbProps, 1, DBPROPSET_DBINIT}, {securityProps, 1, DBPROPSET_SSCE_DBINIT}};
    ComPtr<IDBProperties> properties;
    log->Write(u"Getting props intf...");
    hr = initializer.As(IID_IDBProperties, &properties);
    log->Write(u"Props intf = 0x%.8x, hr = 0x%.8x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(properties.get())), hr);
    if (SUCCEEDED(hr)) {
      log->Write(u"Setting props...");
      // The properties have to be set before Initialize, which reads the path and the password
      // from them.
      hr = properties->SetProperties(withPassword ? 2 : 1, sets);
      log->Write(u"Props set, hr = 0x%.8x", hr);
    }
    if (SUCCEEDED(hr)) {
      log->Write(u"Initilizing...");
      hr = initializer->Initialize();
      log->Write(u"Engine initialized, hr = 0x%.8x", hr);
    }
    if (SUCCEEDED(hr)) {
      log->Write(u"Creating create session intf...");
      hr = initializer->QueryInterface(IID_IDBCreateSession, reinterpret_cast<void**>(createSession));
      log->Write(u"CS intf = 0x%.8x, hr = 0x%.8x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(*createSession)), hr);
    }
    if (SUCCEEDED(hr)) {
      log->Write(u"Creating session intf...");
      hr = (*createSession)->CreateSession(nullptr, IID_IDBCreateCommand, reinterpret_cast<IUnknown**>(session));
      log->Write(u"Session intf = 0x%.8x, hr = 0x%.8x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(*session)), hr);
    }
    log->Write(u"Result is 0x%.8x.", hr);
    if (FAILED(hr)) {
      // The message is built first, while the thread's error object still describes this failure.
      // Then the session is released before its creator, and the data source is shut down last,
      // when nothing from this open depends on it any more.
      SetErrorTextWithPath(IDS_STORE_CONNECT_ERROR, path);
      if (*session != nullptr) (*session)->Release();
      if (*createSession != nullptr) (*createSession)->Release();
      *session = nullptr;
      *createSession = nullptr;
      initializer->Uninitialize();
    } else {
      // The store's own pointers are the ones the dump runs on.
      IDBCreateCommand* saved = m_session;
      // DumpSysProperties works on the member session, so the new one is lent to it and the old
      // pointer put back afterwards. No reference is added for the loan. A dump that fails is
      // logged and does not fail the open.
      m_session = *session;
      HRESULT dumped = DumpSysProperties();
      m_session = saved;
      if (FAILED(dumped)) log->Error(u"Error dumping config to log, hr = 0x%.8x", dumped);
    }
    log->Leave(u"CMSSQLDataProvider::InternalOpen() = 0x%.8x", hr);
    return hr;
  } catch (const std::exception&) {
    log->Error(u"Unhandled error when opening the database.");
    return E_UNEXPECTED;
  }
}

// --- commands ---

HRESULT CMSSQLDataProvider::CreateCommand(ICommandText** text, ICommandWithParameters** withParameters,
                                          ICommandPrepare** prepare) {
  *text = nullptr;
  // The outputs are cleared before anything can fail, because the cleanup at the end releases
  // every pointer that is not null.
  if (withParameters != nullptr) *withParameters = nullptr;
  if (prepare != nullptr) *prepare = nullptr;
  HRESULT hr = m_session != nullptr ? S_OK : E_UNEXPECTED;
  ComPtr<IDBCreateCommand> creator;
  if (SUCCEEDED(hr)) hr = m_session->QueryInterface(IID_IDBCreateCommand, creator.OutVoid());
  // Without withParameters a plain text command is made, and prepare is not filled. With it, up to
  // three interfaces of one and the same command are returned, so a text set through one applies
  // to what is prepared, bound and run through the others.
  if (SUCCEEDED(hr) && withParameters == nullptr) {
    hr = creator->CreateCommand(nullptr, IID_ICommandText, reinterpret_cast<IUnknown**>(text));
  } else if (SUCCEEDED(hr)) {
    hr = creator->CreateCommand(nullptr, IID_ICommandWithParameters, reinterpret_cast<IUnknown**>(withParameters));
    if (SUCCEEDED(hr)) hr = (*withParameters)->QueryInterface(IID_ICommandText, reinterpret_cast<void**>(text));
    if (SUCCEEDED(hr) && prepare != nullptr) {
      hr = (*withParameters)->QueryInterface(IID_ICommandPrepare, reinterpret_cast<void**>(prepare));
    }
  }
  // A partial success is undone: the caller receives either all the interfaces it asked for or
  // null in each, and has nothing to release after a failure.
  if (FAILED(hr)) {
    SetErrorText(IDS_STORE_CREATE_RECORDSET_ERROR, u"Unable to create a recordset object, hr = 0x%.8x", hr, false);
    if (*text != nullptr) (*text)->Release();
    *text = nullptr;
    if (withParameters != nullptr && *withParameters != nullptr) (*withParameters)->Release(), *withParameters = nullptr;
    if (prepare != nullptr && *prepare != nullptr) (*prepare)->Release(), *prepare = nullptr;
  }
  return hr;
}

// --- bindings ---

HRESULT CMSSQLDataProvider::CreateBindings(DBORDINAL count, const DBCOLUMNINFO* info, DBBINDING** bindings,
                                           DBOBJECT** object, DBLENGTH* rowSize) {
  // Lays out one row buffer with a slot for each column: length, status, value, then padding to
  // the next multiple of 8. The caller owns both blocks of task memory and must keep them as long
  // as the bindings are used. A count of 0 still allocates one binding, so null can only mean lack
  // of memory.
  HRESULT hr = AllocateBindings(count, STGM_READ, bindings, object);
  if (FAILED(hr)) return hr;
  DBLENGTH offset = 0;
  for (DBORDINAL i = 0; i < count; ++i) {
    DBBINDING& b = (*bindings)[i];
    std::memset(&b, 0, sizeof(b));
    // Column ordinals start at 1; ordinal 0 is the bookmark column in OLE DB. The index used by
    // the value readers is therefore one less than the ordinal.
    b.iOrdinal = i + 1;
    b.obLength = offset;
    b.obStatus = offset + sizeof(DWORD);
    b.obValue = offset + 2 * sizeof(DWORD);
    b.dwPart = DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS;
    b.dwMemOwner = DBMEMOWNER_CLIENTOWNED;
    b.eParamIO = DBPARAMIO_NOTPARAM;
    b.bPrecision = info[i].bPrecision;
    b.bScale = info[i].bScale;
    // A long column has no useful upper size to reserve, so its slot takes just a stream pointer.
    // All such columns share the one object description, which asks for ISequentialStream.
    if ((info[i].dwFlags & DBCOLUMNFLAGS_ISLONG) != 0) {
      b.wType = DBTYPE_IUNKNOWN;
      b.cbMaxLen = sizeof(IUnknown*);
      b.pObject = *object;
    } else {
      b.wType = info[i].wType;
      // The size of a text column is given in characters, without the NUL. A column of 50
      // characters needs (50 + 1) x 2 = 102 bytes; in the first slot the value starts at 8 and
      // ends at 110, and the next slot starts at 112.
      b.cbMaxLen = info[i].wType == DBTYPE_WSTR ? (info[i].ulColumnSize + 1) * sizeof(char16_t) : info[i].ulColumnSize;
    }
    offset = AlignSlot(b.obValue + b.cbMaxLen);
  }
  *rowSize = offset;
  return S_OK;
}

HRESULT CMSSQLDataProvider::CreateParamBindings(DB_UPARAMS count, const DBPARAMINFO* info, DBBINDING** bindings,
                                                const SizeList* sizes, DBOBJECT** object, DBLENGTH* bufferSize) {
  // The counterpart of CreateBindings for one set of input parameters. The status word comes first
  // here and the length second, which is why the parameter writers go by the binding's offsets and
  // never by fixed positions.
  HRESULT hr = AllocateBindings(count, STGM_WRITE, bindings, object);
  if (FAILED(hr)) return hr;
  // The next unused entry of sizes. It advances only for text and byte parameters that take a
  // size, so the list has no entries for numbers or dates.
  size_t nextSize = 0;
  DBLENGTH offset = 0;
  for (DB_UPARAMS i = 0; i < count; ++i) {
    DBBINDING& b = (*bindings)[i];
    std::memset(&b, 0, sizeof(b));
    b.iOrdinal = i + 1;
    b.obStatus = offset;
    b.obLength = offset + sizeof(DWORD);
    b.obValue = offset + 2 * sizeof(DWORD);
    b.dwPart = DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS;
    b.dwMemOwner = DBMEMOWNER_CLIENTOWNED;
    b.eParamIO = DBPARAMIO_INPUT;
    b.bPrecision = info[i].bPrecision;
    b.bScale = info[i].bScale;
    bool isLong = (info[i].dwFlags & DBPARAMFLAGS_ISLONG) != 0;
    b.wType = info[i].wType;
    b.cbMaxLen = info[i].ulParamSize;
    // Long byte parameters are bound as a stream pointer and use up no entry of sizes.
    if (info[i].wType == DBTYPE_BYTES && isLong) {
      b.wType = DBTYPE_IUNKNOWN;
      b.cbMaxLen = sizeof(IUnknown*);
      b.pObject = *object;
    } else if ((info[i].wType == DBTYPE_WSTR || info[i].wType == DBTYPE_BYTES) && sizes != nullptr &&
               nextSize < sizes->size()) {
      // The sizes are in bytes, for text with the NUL included, and must follow the order of the
      // parameters in the statement. With int, text, bytes and the sizes 22 and 100, the int keeps
      // its own 4 bytes, the text gets 22 and the bytes 100. Once the list is used up, the
      // declared sizes apply.
      b.cbMaxLen = (*sizes)[nextSize++];
    } else if (info[i].wType == DBTYPE_WSTR) {
      b.cbMaxLen = (info[i].ulParamSize + 1) * sizeof(char16_t);
    }
    offset = AlignSlot(b.obValue + b.cbMaxLen);
  }
  *bufferSize = offset;
  return S_OK;
}

void CMSSQLDataProvider::LogBindingStatus(DBCOUNTITEM count, const DBBINDSTATUS* status) {
  // Prints a line for every binding, also for those that were accepted, so that the position of
  // the refused one can be told from the list. Positions count from 0.
  for (DBCOUNTITEM i = 0; i < count; ++i) {
    GetLog()->Error(u"Binding for column %i is 0x%.8x", static_cast<int>(i), status[i]);
  }
}

// --- value readers ---

bool CMSSQLDataProvider::IsNull(const MSSQLRow& row, int index) {
  // Anything but a complete value counts as null: an index outside the row, a real NULL, and also
  // a value the provider cut short or could not convert. The readers lean on this check and then
  // use the slot without testing the index again.
  return index < 0 || static_cast<DBCOUNTITEM>(index) >= row.count || StatusOf(row, index) != DBSTATUS_S_OK;
}

LONGLONG CMSSQLDataProvider::GetInt64Value(const MSSQLRow& row, int index, LONGLONG defaultValue) {
  if (IsNull(row, index)) return defaultValue;
  const BYTE* p = ValueOf(row, index);
  // The bound type decides how many bytes are read. A true bit is the OLE value -1, so test flags
  // against 0 and not against 1. Types that are not integers give the default.
  switch (row.bindings[index].wType) {
    case DBTYPE_I2:
    case DBTYPE_BOOL: return Load<SHORT>(p);
    case DBTYPE_I4: return Load<LONG>(p);
    case DBTYPE_UI4: return Load<ULONG>(p);
    case DBTYPE_I1:
    case DBTYPE_UI1: return Load<BYTE>(p);
    case DBTYPE_UI2: return Load<USHORT>(p);
    case DBTYPE_I8:
    case DBTYPE_UI8: return Load<LONGLONG>(p);
    default: return defaultValue;
  }
}

LONG CMSSQLDataProvider::GetIntValue(const MSSQLRow& row, int index, LONG defaultValue) {
  if (IsNull(row, index)) return defaultValue;
  DBTYPE type = row.bindings[index].wType;
  // A 64-bit column yields the default instead of a number cut to 32 bits. Read such columns with
  // GetInt64Value.
  if (type == DBTYPE_I8 || type == DBTYPE_UI8) return defaultValue;
  return static_cast<LONG>(GetInt64Value(row, index, defaultValue));
}

double CMSSQLDataProvider::GetDoubleValue(const MSSQLRow& row, int index, double defaultValue) {
  if (IsNull(row, index)) return defaultValue;
  const BYTE* p = ValueOf(row, index);
  switch (row.bindings[index].wType) {
    case DBTYPE_R8: return Load<double>(p);
    case DBTYPE_CY: return static_cast<double>(Load<LONGLONG>(p));
    case DBTYPE_UI8: return static_cast<double>(Load<ULONGLONG>(p));
    // Dates are turned into OLE date numbers, so GetDateValue can use this reader too. A date
    // without a time is treated as midnight.
    case DBTYPE_DBDATE: {
      auto d = Load<DBDATE>(p);
      DBTIMESTAMP t{d.year, d.month, d.day, 0, 0, 0, 0};
      return DateOfTimestamp(t);
    }
    case DBTYPE_DBTIMESTAMP: return DateOfTimestamp(Load<DBTIMESTAMP>(p));
    case DBTYPE_I2:
    case DBTYPE_BOOL:
    case DBTYPE_I4:
    case DBTYPE_UI4:
    case DBTYPE_I1:
    case DBTYPE_UI1:
    case DBTYPE_UI2:
    case DBTYPE_I8: return static_cast<double>(GetInt64Value(row, index, 0));
    // Text, bytes and streams are not parsed; they give the default.
    default: return defaultValue;
  }
}

COleDateTime CMSSQLDataProvider::GetDateValue(const MSSQLRow& row, int index, const COleDateTime& defaultValue) {
  if (IsNull(row, index)) return defaultValue;
  // Numeric columns are accepted as well, their value being taken as an OLE date number. That
  // matches SetDateParam, which can write a date into a floating-point column.
  return COleDateTime(GetDoubleValue(row, index, defaultValue.m_dt));
}

std::u16string CMSSQLDataProvider::GetStringValue(const MSSQLRow& row, int index, std::u16string_view defaultValue) {
  if (IsNull(row, index)) return std::u16string(defaultValue);
  const DBBINDING& binding = row.bindings[index];
  if (binding.wType == DBTYPE_WSTR) {
    const auto* text = reinterpret_cast<const char16_t*>(ValueOf(row, index));
    // The search for the NUL stops at the end of the slot, so a value that fills it completely is
    // still read within bounds.
    size_t units = binding.cbMaxLen / sizeof(char16_t);
    size_t length = 0;
    while (length < units && text[length] != 0) ++length;
    return std::u16string(text, length);
  }
  // A long text column arrives as a stream and can be read once for each row; a second call
  // returns the default. Other types are not converted to text.
  if (!IsLongBinding(binding)) return std::u16string(defaultValue);
  std::vector<BYTE> bytes;
  if (!ReadStream(row, index, &bytes)) return std::u16string(defaultValue);
  // The bytes are taken as UTF-16 units, and an odd last byte is dropped: 7 bytes make 3 units.
  // The text then ends at the first NUL, if there is one.
  std::u16string text(bytes.size() / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * sizeof(char16_t));
  size_t end = text.find(u'\0');
  if (end != std::u16string::npos) text.resize(end);
  return text;
}

bool CMSSQLDataProvider::GetBlobValue(const MSSQLRow& row, int index, std::vector<BYTE>* bytes) {
  // The output is emptied first, so after false it never holds the bytes of an earlier row. True
  // with an empty vector means a value of length zero, which differs from NULL.
  bytes->clear();
  if (IsNull(row, index)) return false;
  const DBBINDING& binding = row.bindings[index];
  if (IsLongBinding(binding)) return ReadStream(row, index, bytes);
  if (binding.wType != DBTYPE_BYTES) return false;
  DBLENGTH length = *reinterpret_cast<const DBLENGTH*>(row.buffer + binding.obLength);
  const BYTE* p = ValueOf(row, index);
  // The length word may report the full size of the value, so it is limited to the bytes the slot
  // can hold.
  bytes->assign(p, p + std::min<DBLENGTH>(length, binding.cbMaxLen));
  return true;
}

void CMSSQLDataProvider::SetDateParam(BYTE* buffer, const DBBINDING* bindings, int index, const COleDateTime& date) {
  const DBBINDING& binding = bindings[index];
  platform::DateParts parts{};
  // An invalid date, one that cannot be split into parts, and a date number below 100 (before 9
  // April 1900) are stored as NULL. That makes the zero date mean no date.
  bool value = date.GetStatus() == COleDateTime::valid && date.m_dt >= 100.0 && platform::OleDateToParts(date.m_dt, &parts);
  if (!value) {
    StatusAt(buffer, binding) = DBSTATUS_S_ISNULL;
    return;
  }
  BYTE* p = buffer + binding.obValue;
  DBLENGTH length = 0;
  // The parameter's type, as the engine reported it, decides the form. A date column loses the
  // time of day, a time column loses the date, and a floating-point column keeps the OLE number
  // itself.
  switch (binding.wType) {
    case DBTYPE_DBTIMESTAMP: {
      DBTIMESTAMP t{static_cast<SHORT>(parts.year), static_cast<USHORT>(parts.month), static_cast<USHORT>(parts.day),
                    static_cast<USHORT>(parts.hour), static_cast<USHORT>(parts.minute),
                    static_cast<USHORT>(parts.second), 0};
      std::memcpy(p, &t, sizeof(t));
      length = sizeof(t);
      break;
    }
    case DBTYPE_DBDATE: {
      DBDATE d{static_cast<SHORT>(parts.year), static_cast<USHORT>(parts.month), static_cast<USHORT>(parts.day)};
      std::memcpy(p, &d, sizeof(d));
      length = sizeof(d);
      break;
    }
    case DBTYPE_DBTIME: {
      DBTIME t{static_cast<USHORT>(parts.hour), static_cast<USHORT>(parts.minute), static_cast<USHORT>(parts.second)};
      std::memcpy(p, &t, sizeof(t));
      length = sizeof(t);
      break;
    }
    case DBTYPE_R8: {
      double d = date.m_dt;
      std::memcpy(p, &d, sizeof(d));
      length = sizeof(d);
      break;
    }
    // A date cannot be expressed in this type, so NULL is written and the length is left alone.
    default:
      StatusAt(buffer, binding) = DBSTATUS_S_ISNULL;
      return;
  }
  LengthAt(buffer, binding) = length;
  StatusAt(buffer, binding) = DBSTATUS_S_OK;
}

HRESULT CMSSQLDataProvider::MakeByteArray(const BYTE* bytes, ULONG count, SAFEARRAY** array) {
  *array = SafeArrayCreateVector(VT_UI1, 0, count);
  // On success the caller owns the array. With a count of 0 it is a valid empty array, and the
  // copy is skipped so that bytes may then be null.
  if (*array == nullptr) return E_OUTOFMEMORY;
  if (count > 0) std::memcpy((*array)->pvData, bytes, count);
  return S_OK;
}

// --- statement runners ---

namespace {

// A rowset with its bindings, accessor and a zeroed row buffer.
struct OpenRowset {
  // Filled by Query; Bind and Next may be used only after that has succeeded.
  ComPtr<IRowset> rowset;
  ComPtr<IAccessor> accessor;
  HACCESSOR handle = DB_NULL_HACCESSOR;
  // The binding memory has to outlive every use of the row buffer, since each MSSQLRow handed out
  // by Next points into it.
  TaskMem<DBBINDING> bindings;
  TaskMem<DBOBJECT> object;
  TaskMem<DBCOLUMNINFO> info;
  TaskMem<OLECHAR> strings;
  DBORDINAL columns = 0;
  DBLENGTH rowSize = 0;
  // Holds one row at a time. Next refills it, so what a reader wants to keep must be copied out
  // before the following call.
  std::vector<BYTE> buffer;

  ~OpenRowset() {
    // Runs before the members go, so the accessor is still alive when its handle is given back.
    if (accessor && handle != DB_NULL_HACCESSOR) accessor->ReleaseAccessor(handle, nullptr);
  }

  // Learns the columns from the rowset itself, lays out a slot for each and registers the layout
  // as an accessor. It has to succeed once before the first Next; no statement needs to describe
  // its columns in code.
  HRESULT Bind() {
    ComPtr<IColumnsInfo> columnsInfo;
    HRESULT hr = rowset.As(IID_IColumnsInfo, &columnsInfo);
    if (SUCCEEDED(hr)) hr = columnsInfo->GetColumnInfo(&columns, info.Out(), strings.Out());
    if (SUCCEEDED(hr)) {
      hr = CMSSQLDataProvider::CreateBindings(columns, info.p, bindings.Out(), object.Out(), &rowSize);
    }
    if (SUCCEEDED(hr)) hr = rowset.As(IID_IAccessor, &accessor);
    if (SUCCEEDED(hr)) {
      // At least one element is allocated so that data() is a real address even for a rowset
      // without columns.
      std::vector<DBBINDSTATUS> status(std::max<size_t>(columns, 1), DBBINDSTATUS_OK);
      hr = accessor->CreateAccessor(DBACCESSOR_ROWDATA, columns, bindings.p, rowSize, &handle, status.data());
      if (FAILED(hr)) CMSSQLDataProvider::LogBindingStatus(columns, status.data());
    }
    return hr;
  }

  // The next row into the buffer: S_OK, S_FALSE at the end, or a failure.
  HRESULT Next(MSSQLRow* row) {
    HROW hrow = 0;
    // Passing the address of local storage makes the provider write the handle there instead of
    // allocating an array that would need freeing.
    HROW* rows = &hrow;
    DBCOUNTITEM got = 0;
    HRESULT hr = rowset->GetNextRows(DB_NULL_HCHAPTER, 0, 1, &got, &rows);
    if (hr == DB_S_ENDOFROWSET || (SUCCEEDED(hr) && got == 0)) return S_FALSE;
    // Any failure to fetch becomes E_OUTOFMEMORY, the code on which LoadDataItems stops. A failure
    // of GetData below normally keeps its own code, and LoadDataItems then goes on to the next
    // row.
    if (FAILED(hr)) return E_OUTOFMEMORY;
    // Zeroing the whole buffer removes the previous row's values and stream pointers, so nothing
    // from that row can be read or released by way of this one.
    buffer.assign(std::max<DBLENGTH>(rowSize, 1), 0);
    hr = rowset->GetData(hrow, handle, buffer.data());
    // GetData has copied the values into the buffer, so the row handle is no longer needed. It is
    // given back on failure too, before the next row is asked for.
    rowset->ReleaseRows(1, &hrow, nullptr, nullptr, nullptr);
    *row = MSSQLRow{buffer.data(), bindings.p, columns, info.p};
    // Success codes with a warning are reduced to S_OK. A column that could not be delivered shows
    // this in its own status word, and IsNull reports it.
    return FAILED(hr) ? hr : S_OK;
  }

  std::u16string ColumnName(DBORDINAL i) const {
    return info.p[i].pwszName != nullptr ? info.p[i].pwszName : u"";
  }
};

// Runs the statement on a new command asking for a rowset.
HRESULT Query(CMSSQLDataProvider* store, LPCTSTR statement, OpenRowset* open, DBROWCOUNT* rowCount) {
  ComPtr<ICommandText> command;
  HRESULT hr = store->CreateCommand(command.Out());
  if (SUCCEEDED(hr)) hr = command->SetCommandText(DBGUID_SQL, statement);
  DBROWCOUNT count = 0;
  if (SUCCEEDED(hr)) {
    // Asking for IRowset makes the command return rows. The rowset keeps what it needs, so the
    // command may be released when this function ends.
    hr = command->Execute(nullptr, IID_IRowset, nullptr, &count, reinterpret_cast<IUnknown**>(open->rowset.Out()));
  }
  if (rowCount != nullptr) *rowCount = count;
  return hr;
}

}  // namespace

// Returns the first column of the first row. No row and a NULL both end in S_OK with value left
// VT_EMPTY, so callers must check vt before using the number.
HRESULT CMSSQLDataProvider::ExecuteScalar(LPCTSTR statement, VARIANT* value, DBROWCOUNT* rowCount) {
  CLog* log = GetLog();
  log->Enter(u"CMSSQLDataProvider::ExecuteScalar('%s'), %i", statement, rowCount != nullptr ? 1 : 0);
  // The old content is freed here, so value must be an initialized VARIANT on entry.
  VariantClear(value);
  ClearLastErrorText();
  OpenRowset open;
  HRESULT hr = Query(this, statement, &open, rowCount);
  if (SUCCEEDED(hr)) hr = open.Bind();
  MSSQLRow row{};
  if (SUCCEEDED(hr)) hr = open.Next(&row);
  if (hr == S_OK && !IsNull(row, 0)) {
    const BYTE* p = ValueOf(row, 0);
    switch (row.bindings[0].wType) {
      case DBTYPE_I2: value->vt = VT_I2, value->iVal = Load<SHORT>(p); break;
      case DBTYPE_I4: value->vt = VT_I4, value->lVal = Load<LONG>(p); break;
      case DBTYPE_R8: value->vt = VT_R8, value->dblVal = Load<double>(p); break;
      case DBTYPE_CY: value->vt = VT_CY, value->llVal = Load<LONGLONG>(p); break;
      case DBTYPE_BOOL: value->vt = VT_BOOL, value->boolVal = Load<SHORT>(p); break;
      case DBTYPE_I1: value->vt = VT_I1, value->bVal = Load<BYTE>(p); break;
      case DBTYPE_UI1: value->vt = VT_UI1, value->bVal = Load<BYTE>(p); break;
      case DBTYPE_UI2: value->vt = VT_UI2, value->uiVal = Load<USHORT>(p); break;
      case DBTYPE_UI4: value->vt = VT_UI4, value->ulVal = Load<ULONG>(p); break;
      case DBTYPE_I8: value->vt = VT_I8, value->llVal = Load<LONGLONG>(p); break;
      case DBTYPE_UI8: value->vt = VT_UI8, value->ullVal = Load<ULONGLONG>(p); break;
      case DBTYPE_WSTR: {
        std::u16string text = GetStringValue(row, 0);
        value->vt = VT_BSTR;
        // The text is allocated anew for the variant; the caller frees it with VariantClear, as it
        // does the byte array below.
        value->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        break;
      }
      case DBTYPE_IUNKNOWN: {
        std::vector<BYTE> bytes;
        // Every long column comes out as a byte array, long text included; its bytes are then the
        // UTF-16 units.
        ReadStream(row, 0, &bytes);
        SAFEARRAY* array = nullptr;
        if (SUCCEEDED(MakeByteArray(bytes.data(), static_cast<ULONG>(bytes.size()), &array))) {
          value->vt = VT_ARRAY | VT_UI1;
          value->parray = array;
        }
        break;
      }
      case DBTYPE_DBDATE:
      case DBTYPE_DBTIMESTAMP: value->vt = VT_DATE, value->date = GetDoubleValue(row, 0, 0.0); break;
      default: break;
    }
  }
  // Only a row that was really read can hold streams. The one in the first column has been
  // consumed above, so this takes care of the remaining columns.
  if (hr == S_OK) ReleaseRowObjects(row);
  if (hr == S_FALSE) hr = S_OK;
  if (FAILED(hr)) {
    std::u16string text = GetOleDbErrorText();
    SetLastErrorText(0, text.c_str());
    log->Error(u"Failure: `%s`, hr = 0x%.8x", text.c_str(), hr);
  }
  log->Leave(u"CMSSQLDataProvider::ExecuteScalar() = 0x%.8x", hr);
  return hr;
}

HRESULT CMSSQLDataProvider::ExecuteScalarRetry(LPCTSTR statement, VARIANT* value, DBROWCOUNT* rowCount) {
  // Repeats the call once, and only after a C++ exception. A failure code is returned as it is,
  // and an exception from the second attempt reaches the caller. ExecuteScalar clears value at its
  // start, so the repetition does not see remains of the first run.
  try {
    return ExecuteScalar(statement, value, rowCount);
  } catch (const std::exception&) {
    GetLog()->Error(u"An unhandled exception in ExecuteScalar(), retrying...");
    return ExecuteScalar(statement, value, rowCount);
  }
}

// For statements without a result set. Each call makes its own command, so it can run between the
// steps of a prepared one, as SaveDataItem does. The last error text is cleared first and, on
// failure, replaced by the provider's description.
HRESULT CMSSQLDataProvider::ExecuteNonQuery(LPCTSTR statement) {
  CLog* log = GetLog();
  log->Enter(u"CMSSQLDataProvider::ExecuteNonQuery('%s')", statement);
  ClearLastErrorText();
  ComPtr<ICommandText> command;
  HRESULT hr = CreateCommand(command.Out());
  if (SUCCEEDED(hr)) hr = command->SetCommandText(DBGUID_SQL, statement);
  DBROWCOUNT affected = 0;
  if (SUCCEEDED(hr)) {
    hr = command->Execute(nullptr, IID_NULL, nullptr, &affected, nullptr);
    log->Write(u"%i rows affected.", static_cast<int>(affected));
  }
  if (FAILED(hr)) SetLastErrorText(0, GetOleDbErrorText().c_str());
  log->Leave(u"CMSSQLDataProvider::ExecuteNonQuery() = 0x%.8x", hr);
  return hr;
}

void CMSSQLDataProvider::DeleteStrayRows(LPCTSTR statement) {
  // The last error text is cleared even when the statement succeeds, because ExecuteNonQuery does
  // so at its start. Call this before setting a text that must survive.
  const HRESULT hr = ExecuteNonQuery(statement);
  if (SUCCEEDED(hr)) return;
  GetLog()->Error(u"Unable to run `%s', hr = 0x%.8x", statement, static_cast<unsigned>(hr));
  ClearLastErrorText();  // the operation that ran it did not fail
}

HRESULT CMSSQLDataProvider::ForEachRow(LPCTSTR statement, const std::function<HRESULT(const MSSQLRow& row)>& each,
                                       std::vector<std::u16string>* columnNames) {
  // Calls each for every row in the order of the statement. The row and its streams are valid only
  // during the call. A failure returned by each ends the loop and becomes the result; other
  // success codes let it continue. No message is set here, so that is up to the caller.
  OpenRowset open;
  HRESULT hr = Query(this, statement, &open, nullptr);
  if (SUCCEEDED(hr)) hr = open.Bind();
  // The names are filled before the first row is fetched, so they are available for an empty
  // result too.
  if (SUCCEEDED(hr) && columnNames != nullptr) {
    columnNames->clear();
    for (DBORDINAL i = 0; i < open.columns; ++i) columnNames->push_back(open.ColumnName(i));
  }
  MSSQLRow row{};
  while (SUCCEEDED(hr) && (hr = open.Next(&row)) == S_OK) {
    hr = each(row);
    // Runs before the result of each is tested, so streams the callback did not read are released
    // after its failure as well.
    ReleaseRowObjects(row);
  }
  return hr == S_FALSE ? S_OK : hr;
}

HRESULT CMSSQLDataProvider::LoadDataItems(LPCTSTR statement, CDataItem* record, std::list<CDataItem*>* list,
                                          const RowReader& reader, LPCTSTR errorFormat, UINT errorID) {
  // Works in two ways. Without a list, the first row is read into record and S_FALSE tells that
  // there was none. With a list, record is just a scratch object: each row is read into it and a
  // clone appended, so the list ends up owning separate objects and an empty result is S_OK.
  ClearLastErrorText();
  OpenRowset open;
  DBROWCOUNT count = 0;
  HRESULT hr = Query(this, statement, &open, &count);
  bool commandFailed = FAILED(hr);
  if (SUCCEEDED(hr) && list != nullptr) PostProgressRange(0, static_cast<LONG>(count));
  if (SUCCEEDED(hr)) hr = open.Bind();
  MSSQLRow row{};
  if (SUCCEEDED(hr)) {
    hr = open.Next(&row);
    if (hr == S_FALSE) {
      hr = list == nullptr ? S_FALSE : S_OK;
    } else {
      LONG position = 0;
      // A row whose data could not be read does not end the loading. If the second of three rows
      // fails in GetData with a code other than E_OUTOFMEMORY, the progress still goes 1, 2, 3,
      // the list receives the first and the third, and the result is S_OK.
      while (hr == S_OK || (FAILED(hr) && hr != E_OUTOFMEMORY)) {
        if (list != nullptr) PostProgressPos(++position);
        if (hr == S_OK) {
          if (list != nullptr) {
            // The same object serves all rows, so it is reset first; otherwise a column that is
            // NULL would keep the value of the row before.
            record->Reset();
            // A row the reader refuses is left out of the list without failing the load.
            if (SUCCEEDED(reader(row, record))) {
              CDataItem* copy = record->Clone();
              if (copy != nullptr) list->push_back(copy);
            }
          } else {
            reader(row, record);
          }
          ReleaseRowObjects(row);
        }
        if (list == nullptr) {
          hr = S_OK;
          break;
        }
        hr = open.Next(&row);
      }
      if (hr == S_FALSE) hr = S_OK;
    }
  }
  if (commandFailed || FAILED(hr)) SetErrorText(errorID, errorFormat, hr);
  return hr;
}

HRESULT CMSSQLDataProvider::ExecuteWithParams(const ComPtr<ICommandText>& text,
                                              const ComPtr<ICommandWithParameters>& withParameters,
                                              const ComPtr<ICommandPrepare>& prepare, LPCTSTR statement,
                                              CDataItem* record,
                                              const ParamWriter& writer, const SizeList* sizes,
                                              DBROWCOUNT* affected) {
  *affected = 0;
  // Runs one statement with parameters: set the text, prepare it, ask for its parameters, bind
  // them, let writer fill the buffer, execute. The three interfaces must belong to the same
  // command, as CreateCommand returns them. They can be used again with another statement, since
  // bindings and accessor are built anew on each call.
  HRESULT hr = text->SetCommandText(DBGUID_SQL, statement);
  if (hr != S_OK) return hr;
  // Preparing comes before GetParameterInfo because the engine works out the number and types of
  // the parameters from the prepared statement.
  hr = prepare->Prepare(1);
  DB_UPARAMS count = 0;
  TaskMem<DBPARAMINFO> info;
  TaskMem<OLECHAR> names;
  TaskMem<DBBINDING> bindings;
  TaskMem<DBOBJECT> object;
  DBLENGTH size = 0;
  ComPtr<IAccessor> accessor;
  HACCESSOR handle = DB_NULL_HACCESSOR;
  if (SUCCEEDED(hr)) hr = withParameters->GetParameterInfo(&count, info.Out(), names.Out());
  // The accessor is created on the command, not on a rowset, because it describes parameters.
  if (SUCCEEDED(hr)) hr = text.As(IID_IAccessor, &accessor);
  if (SUCCEEDED(hr)) hr = CreateParamBindings(count, info.p, bindings.Out(), sizes, object.Out(), &size);
  if (SUCCEEDED(hr)) {
    std::vector<DBBINDSTATUS> status(std::max<size_t>(count, 1), DBBINDSTATUS_OK);
    hr = accessor->CreateAccessor(DBACCESSOR_PARAMETERDATA, count, bindings.p, size, &handle, status.data());
    if (FAILED(hr)) LogBindingStatus(count, status.data());
  }
  std::vector<BYTE> buffer;
  if (SUCCEEDED(hr)) {
    buffer.assign(std::max<DBLENGTH>(size, 1), 0);
    MSSQLParams params{buffer.data(), bindings.p, count};
    // The writer must give every parameter a value or a NULL; the indexes start at 0 in statement
    // order. When it fails, the statement is not executed.
    hr = writer(params, record);
  }
  if (SUCCEEDED(hr)) {
    // One parameter set, read from the buffer during Execute. The buffer and the bindings
    // therefore live until the end of this function.
    DBPARAMS parameters{buffer.data(), 1, handle};
    hr = text->Execute(nullptr, IID_NULL, &parameters, affected, nullptr);
  }
  if (handle != DB_NULL_HACCESSOR) accessor->ReleaseAccessor(handle, nullptr);
  return hr;
}

HRESULT CMSSQLDataProvider::SaveDataItem(LPCTSTR existence, LPCTSTR insert, LPCTSTR update, CDataItem* record,
                                         const ParamWriter& writer, LPCTSTR errorFormat, UINT errorID,
                                         bool getIdentity, const SizeList* sizes, const KeyedInsert* keyed) {
  // Decides between insert and update, runs the statement and settles the record's ID. An
  // existence query, when given, has the last word on whether the row is there; otherwise the
  // record's own state counts. An update that meets no row turns into an insert in tables with an
  // identity column. After a failure the record has its original ID again.
  CLog* log = GetLog();
  log->Enter(u"CMSSQLDataProvider::SaveDataItem()");
  ComPtr<ICommandText> text;
  ComPtr<ICommandWithParameters> withParameters;
  ComPtr<ICommandPrepare> prepare;
  HRESULT hr = CreateCommand(text.Out(), withParameters.Out(), prepare.Out());
  // Kept for two purposes: to restore the ID after a failure, and to insert a vanished row again
  // under the ID it had.
  LONG originalID = record->GetID();
  if (SUCCEEDED(hr) && existence != nullptr) {
    log->Write(u"Checking item existence...");
    VARIANT value;
    VariantInit(&value);
    // The query runs on a command of its own, so the one created above stays free for the insert
    // or update.
    hr = ExecuteScalarRetry(existence, &value);
    // The query must return the row's ID as a 32-bit or 64-bit integer, because a positive result
    // is taken over as the record's ID. No row leaves the variant empty and counts as 0.
    LONG found = value.vt == VT_I4 ? value.lVal : (value.vt == VT_I8 ? static_cast<LONG>(value.llVal) : 0);
    VariantClear(&value);
    if (SUCCEEDED(hr) && found > 0) {
      log->Write(u"Item exists.");
      record->SetID(found);
    } else if (SUCCEEDED(hr)) {
      log->Write(u"Item does not exist.");
      if (!record->IsNew()) record->SetID(-1);
    }
  }
  // Read only now, since the existence check may have changed the ID. The value is held in a local
  // because the ID changes again further down.
  bool wasNew = record->IsNew();
  // Without an update statement an existing row is left as it is, and S_FALSE tells the caller
  // that nothing was written.
  if (SUCCEEDED(hr) && !wasNew && update == nullptr) {
    log->Leave(u"CMSSQLDataProvider::SaveDataItem() = 0x%.8x", S_FALSE);
    return S_FALSE;
  }
  DBROWCOUNT affected = 0;
  if (SUCCEEDED(hr)) {
    log->Write(wasNew ? u"Going to INSERT" : u"Going to UPDATE");
    hr = ExecuteWithParams(text, withParameters, prepare, wasNew ? insert : update, record, writer,
                           sizes, &affected);
  }
  // Takes a record with ID 7 whose row has been deleted: the update succeeds with 0 rows affected,
  // and the keyed insert writes the row again with 7. As wasNew stays false, no identity is read
  // afterwards and the record keeps its 7.
  if (hr == S_OK && !wasNew && getIdentity && affected == 0 && keyed != nullptr && originalID > 0) {
    // The record's row is gone (an undo puts a deleted record back): an
    // update would write nothing and succeed. It goes in under its ID,
    // which the engine takes only while the table's switch is on.
    log->Write(u"No row to update, going to INSERT under ID %i", originalID);
    const std::u16string table(keyed->table);
    hr = ExecuteNonQuery((u"SET IDENTITY_INSERT " + table + u" ON").c_str());
    if (SUCCEEDED(hr)) {
      hr = ExecuteWithParams(text, withParameters, prepare, keyed->insert, record, writer, sizes, &affected);
      // Switched off even if the insert failed, because the setting belongs to the session and
      // would otherwise affect later inserts. The insert's own failure is reported in preference
      // to one from this statement.
      const HRESULT off = ExecuteNonQuery((u"SET IDENTITY_INSERT " + table + u" OFF").c_str());
      if (SUCCEEDED(hr)) hr = off;
    }
  } else if (hr == S_OK && !wasNew && getIdentity && affected == 0) {
    // The same without a keyed insert: it goes in under a new ID.
    log->Write(u"No row to update, going to INSERT");
    // The record is treated as new from here on, so the ID given by the engine is fetched below.
    record->SetID(-1);
    wasNew = true;
    hr = ExecuteWithParams(text, withParameters, prepare, insert, record, writer, sizes, &affected);
  }
  if (SUCCEEDED(hr)) {
    if (getIdentity && wasNew) {
      log->Write(u"Getting identity...");
      LONG id = -1;
      // Must follow the insert directly on the same session: @@identity is the last value
      // generated there, and another insert in between would replace it.
      hr = GetIdentity(&id);
      if (SUCCEEDED(hr)) {
        log->Write(u"Setting new ID %i", id);
        record->SetID(id);
      }
    } else if (!getIdentity) {
      // Tables without an identity column have no ID to fetch. The 1 only marks the record as
      // saved.
      record->SetID(1);
    }
  }
  if (FAILED(hr)) {
    // Takes back the -1 or the found ID set on the way, so the caller can try again with the
    // record it passed in.
    record->SetID(originalID);
    SetErrorText(errorID, errorFormat, hr);
    CBstr last = GetLastErrorText();
    log->Error(u"%s", last.Get() != nullptr ? last.Get() : u"");
  }
  log->Leave(u"CMSSQLDataProvider::SaveDataItem() = 0x%.8x", hr);
  return hr;
}

HRESULT CMSSQLDataProvider::GetIdentity(LONG* id) {
  OpenRowset open;
  // The cast makes the column arrive as DBTYPE_I4, the one type accepted below.
  HRESULT hr = Query(this, u"select cast(@@identity as int)", &open, nullptr);
  if (SUCCEEDED(hr)) hr = open.Bind();
  MSSQLRow row{};
  if (SUCCEEDED(hr)) hr = open.Next(&row);
  // No row: no identity to read back, which is a failure of its own kind.
  if (hr == S_FALSE) hr = E_FAIL;
  if (hr == S_OK && !IsNull(row, 0) && row.bindings[0].wType == DBTYPE_I4) *id = Load<LONG>(ValueOf(row, 0));
  // A NULL means that no identity was generated on this session. It is a failure, and id keeps the
  // value the caller gave it.
  if (hr == S_OK && (IsNull(row, 0) || row.bindings[0].wType != DBTYPE_I4)) hr = E_FAIL;
  if (FAILED(hr)) SetLastErrorText(0, GetOleDbErrorText().c_str());
  return hr;
}
