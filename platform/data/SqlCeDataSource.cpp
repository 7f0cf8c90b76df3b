// The data source, the session and the engine object of the SQL Server
// Compact provider, and the creation of its objects.
#include "platform/base/Bstr.h"
#include "platform/base/Utf.h"
#include "platform/data/SqlCeProvider.h"

#include <openssl/crypto.h>

namespace platform::data {
namespace {

// IID_NULL is how a caller of CreateDataSource asks for the database file without a session
// object.
bool IsUnset(REFIID riid) { return riid == IID_NULL; }

// A property the data source knows: sets its status; false when it is not one.
bool ApplyProperty(DBPROP& property, REFGUID set, std::u16string* path, std::u16string* password, bool* encrypt) {
  const VARIANT& value = property.vValue;
  if (set == DBPROPSET_DBINIT && property.dwPropertyID == DBPROP_INIT_DATASOURCE) {
    // A value of the wrong VARIANT type is refused like an unknown property, and the stored path
    // keeps its earlier value. A null BSTR is a valid empty string in COM, hence the test before
    // the copy.
    if (value.vt != VT_BSTR) return false;
    *path = value.bstrVal != nullptr ? value.bstrVal : u"";
    return true;
  }
  if (set == DBPROPSET_SSCE_DBINIT && property.dwPropertyID == DBPROP_SSCE_DBPASSWORD) {
    if (value.vt != VT_BSTR) return false;
    *password = value.bstrVal != nullptr ? value.bstrVal : u"";
    return true;
  }
  if (set == DBPROPSET_SSCE_DBINIT && property.dwPropertyID == DBPROP_SSCE_ENCRYPTDATABASE) {
    // VARIANT_TRUE is -1, so the flag is compared with 0 and not with 1. It matters only to
    // CreateDataSource; Initialize does not pass it on.
    if (value.vt != VT_BOOL) return false;
    *encrypt = value.boolVal != 0;
    return true;
  }
  return false;
}

// Overwrites the characters before clearing, because clear by itself may leave them in memory.
// OPENSSL_cleanse is used since a compiler may drop a plain memset on memory that is not read
// again.
void Wipe(std::u16string* text) {
  if (!text->empty()) OPENSSL_cleanse(text->data(), text->size() * sizeof(char16_t));
  text->clear();
}

}  // namespace

// --- data source ---

SqlCeDataSource::~SqlCeDataSource() { Wipe(&m_password); }

// COM compares objects by their IUnknown pointer, so that request must give the same base each
// time; here it is the IDBInitialize one. *ppv is nulled first so that a refused interface leaves
// no stale pointer.
HRESULT SqlCeDataSource::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_INVALIDARG;
  *ppv = nullptr;
  if (riid == IID_IUnknown || riid == IID_IDBInitialize) return Give(static_cast<IDBInitialize*>(this), ppv);
  if (riid == IID_IDBProperties) return Give(static_cast<IDBProperties*>(this), ppv);
  if (riid == IID_IDBCreateSession) return Give(static_cast<IDBCreateSession*>(this), ppv);
  if (riid == IID_IDBDataSourceAdmin) return Give(static_cast<IDBDataSourceAdmin*>(this), ppv);
  return E_NOINTERFACE;
}

// Only stores values for a later Initialize or CreateDataSource. Each property gets its own status
// and the result sums them up: one unknown among three gives failed 1 of total 3 and
// DB_S_ERRORSOCCURRED, one unknown alone gives 1 of 1 and DB_E_ERRORSOCCURRED, and no properties
// give S_OK.
HRESULT SqlCeDataSource::SetProperties(ULONG cPropertySets, DBPROPSET rgPropertySets[]) {
  ClearError();
  if (cPropertySets > 0 && rgPropertySets == nullptr) return E_INVALIDARG;
  if (m_database != nullptr) return ReportError(DB_E_ALREADYINITIALIZED, u"The data source is open already.");
  ULONG total = 0, failed = 0;
  for (ULONG s = 0; s < cPropertySets; ++s) {
    DBPROPSET& set = rgPropertySets[s];
    // Sets handled before this one have been applied already and stay applied.
    if (set.cProperties > 0 && set.rgProperties == nullptr) return E_INVALIDARG;
    for (ULONG p = 0; p < set.cProperties; ++p) {
      DBPROP& property = set.rgProperties[p];
      ++total;
      if (ApplyProperty(property, set.guidPropertySet, &m_path, &m_password, &m_encrypt)) {
        property.dwStatus = DBPROPSTATUS_OK;
      } else {
        property.dwStatus = DBPROPSTATUS_NOTSUPPORTED;
        ++failed;
      }
    }
  }
  if (failed == 0) return S_OK;
  return failed == total ? ReportError(DB_E_ERRORSOCCURRED, u"No property could be set.")
                         : DB_S_ERRORSOCCURRED;
}

// Opens with whatever SetProperties stored; an empty path is turned down by Open. The password is
// kept afterwards, so the data source can be initialized again after Uninitialize.
HRESULT SqlCeDataSource::Initialize() {
  ClearError();
  if (m_database != nullptr) return ReportError(DB_E_ALREADYINITIALIZED, u"The data source is open already.");
  SqlCeError error;
  HRESULT hr = SqlCeDatabase::Open(m_path.c_str(), m_password, &m_database, &error);
  return FAILED(hr) ? ReportError(error) : S_OK;
}

HRESULT SqlCeDataSource::Uninitialize() {
  ClearError();
  // Sessions work on the same database object, so it must not be closed beneath them. With nothing
  // open the call succeeds and does nothing.
  if (m_sessions > 0) return ReportError(DB_E_OBJECTOPEN, u"A session of the data source is still open.");
  if (m_database != nullptr) m_database->Close();
  m_database.reset();
  return S_OK;
}

HRESULT SqlCeDataSource::CreateSession(IUnknown* pUnkOuter, REFIID riid, IUnknown** ppDBSession) {
  ClearError();
  if (ppDBSession == nullptr) return E_INVALIDARG;
  *ppDBSession = nullptr;
  if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
  if (m_database == nullptr || !m_database->IsOpen()) {
    return ReportError(E_UNEXPECTED, u"The data source is not open.");
  }
  // The count rises before the session exists, because the session's destructor calls SessionEnded
  // even when the interface asked for below is refused.
  ++m_sessions;
  auto* session = new SqlCeSession(this);
  HRESULT hr = session->QueryInterface(riid, reinterpret_cast<void**>(ppDBSession));
  // Drops the creator's reference. After success the caller's is left; after a refused interface
  // the session ends here.
  session->Release();
  return hr;
}

// Stores the properties, makes the file and leaves it open in m_database, so no Initialize
// follows; one would get DB_E_ALREADYINITIALIZED.
HRESULT SqlCeDataSource::CreateDataSource(ULONG cPropertySets, DBPROPSET rgPropertySets[], IUnknown* pUnkOuter,
                                          REFIID riid, IUnknown** ppDBSession) {
  ClearError();
  if (ppDBSession != nullptr) *ppDBSession = nullptr;
  if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
  HRESULT hr = SetProperties(cPropertySets, rgPropertySets);
  // DB_S_ERRORSOCCURRED is a success code, so the test is against S_OK. A partly applied set stops
  // here, before a file is made that lacks, say, the encryption asked for.
  if (hr != S_OK) return FAILED(hr) ? hr : ReportError(DB_E_ERRORSOCCURRED, u"A property could not be set.");
  SqlCeError error;
  hr = SqlCeDatabase::Create(m_path.c_str(), m_password, m_encrypt, &m_database, &error);
  if (FAILED(hr)) return ReportError(error);
  if (IsUnset(riid) || ppDBSession == nullptr) return S_OK;
  return CreateSession(nullptr, riid, ppDBSession);
}

// --- session ---

SqlCeSession::SqlCeSession(SqlCeDataSource* dataSource) : m_database(dataSource->Database()) {
  // The session needs its own reference, since its destructor still calls the data source.
  dataSource->AddRef();
  m_dataSource = ComPtr<SqlCeDataSource>(dataSource);
}

// m_transaction tells this session's transaction from one that another session began on the same
// database. InTransaction is asked too, because SQLite ends a transaction by itself after some
// errors.
SqlCeSession::~SqlCeSession() {
  // A transaction the session left open is given up with it.
  if (m_transaction && m_database->InTransaction()) m_database->RollbackTransaction();
  // Comes after the rollback: once no session is counted, Uninitialize may close the database.
  m_dataSource->SessionEnded();
}

HRESULT SqlCeSession::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_INVALIDARG;
  *ppv = nullptr;
  if (riid == IID_IUnknown || riid == IID_IDBCreateCommand) return Give(static_cast<IDBCreateCommand*>(this), ppv);
  if (riid == IID_ITransactionLocal) return Give(static_cast<ITransactionLocal*>(this), ppv);
  if (riid == IID_ITransaction) return Give(static_cast<ITransaction*>(this), ppv);
  return E_NOINTERFACE;
}

HRESULT SqlCeSession::CreateCommand(IUnknown* pUnkOuter, REFIID riid, IUnknown** ppCommand) {
  ClearError();
  if (ppCommand == nullptr) return E_INVALIDARG;
  *ppCommand = nullptr;
  if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
  auto* command = new SqlCeCommand(this);
  HRESULT hr = command->QueryInterface(riid, reinterpret_cast<void**>(ppCommand));
  command->Release();
  return hr;
}

// The isolation level, flags and options are ignored. Transactions do not nest, so the reported
// level is 1, and one begun by another session on this database also blocks a new one.
HRESULT SqlCeSession::StartTransaction(ISOLEVEL, ULONG, ITransactionOptions*, ULONG* pulTransactionLevel) {
  ClearError();
  if (m_database->InTransaction()) return ReportError(XACT_E_XTIONEXISTS, u"A transaction is open already.");
  HRESULT hr = m_database->BeginTransaction();
  if (FAILED(hr)) return ReportError(m_database->LastError());
  m_transaction = true;
  if (pulTransactionLevel != nullptr) *pulTransactionLevel = 1;
  return S_OK;
}

HRESULT SqlCeSession::Commit(BOOL fRetaining, DWORD, DWORD) {
  ClearError();
  // The flag may outlive the transaction it stands for, so it is reset here before the error is
  // reported.
  if (!m_transaction || !m_database->InTransaction()) {
    m_transaction = false;
    return ReportError(XACT_E_NOTRANSACTION, u"No transaction is open.");
  }
  HRESULT hr = m_database->CommitTransaction();
  // After a failed commit m_transaction stays true, so the caller can try again or call Abort.
  if (FAILED(hr)) return ReportError(m_database->LastError());
  m_transaction = false;
  // Retaining means that a new transaction follows at once; if that cannot start, its error is
  // returned although the commit is done.
  return fRetaining ? StartTransaction(ISOLATIONLEVEL_READCOMMITTED, 0, nullptr, nullptr) : S_OK;
}

HRESULT SqlCeSession::Abort(BOID*, BOOL fRetaining, BOOL) {
  ClearError();
  if (!m_transaction || !m_database->InTransaction()) {
    m_transaction = false;
    return ReportError(XACT_E_NOTRANSACTION, u"No transaction is open.");
  }
  // Follows the same steps as Commit, with the flag dropped only after the rollback succeeded.
  HRESULT hr = m_database->RollbackTransaction();
  if (FAILED(hr)) return ReportError(m_database->LastError());
  m_transaction = false;
  return fRetaining ? StartTransaction(ISOLATIONLEVEL_READCOMMITTED, 0, nullptr, nullptr) : S_OK;
}

HRESULT SqlCeSession::GetTransactionInfo(XACTTRANSINFO*) { return E_NOTIMPL; }

HRESULT SqlCeSession::GetOptionsObject(ITransactionOptions** ppOptions) {
  if (ppOptions != nullptr) *ppOptions = nullptr;
  return E_NOTIMPL;
}

// --- engine ---

HRESULT SqlCeEngine::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_INVALIDARG;
  *ppv = nullptr;
  if (riid == IID_IUnknown || riid == IID_ISSCEEngine) return Give(static_cast<ISSCEEngine*>(this), ppv);
  return E_NOINTERFACE;
}

// Copies the source into a new file. The destination is encrypted exactly when its connection text
// has a password, whatever the source was.
HRESULT SqlCeEngine::CompactDatabase(BSTR bstrSourceConnection, BSTR bstrDestConnection) {
  ClearError();
  std::u16string source, sourcePassword, target, targetPassword;
  if (!ParseConnectionText(bstrSourceConnection != nullptr ? bstrSourceConnection : u"", &source, &sourcePassword) ||
      !ParseConnectionText(bstrDestConnection != nullptr ? bstrDestConnection : u"", &target, &targetPassword) ||
      source.empty() || target.empty()) {
    // Parsing may have stored a password before it failed, so both are wiped on this path too.
    Wipe(&sourcePassword);
    Wipe(&targetPassword);
    return ReportError(E_INVALIDARG, u"A connection text names no data source.");
  }
  std::shared_ptr<SqlCeDatabase> database;
  SqlCeError error;
  HRESULT hr = SqlCeDatabase::Open(source.c_str(), sourcePassword, &database, &error);
  Wipe(&sourcePassword);
  if (SUCCEEDED(hr)) {
    hr = database->Compact(target.c_str(), targetPassword, !targetPassword.empty());
    // The error is copied while the database object still holds it.
    if (FAILED(hr)) error = database->LastError();
    database->Close();
  }
  Wipe(&targetPassword);
  return FAILED(hr) ? ReportError(error) : S_OK;
}

// Reads "key=value" pairs parted by semicolons. The text `Data Source = 'a;b.sdf'; Pwd=x` gives
// the data source a;b.sdf and the password x. False means malformed text; the outputs may then be
// partly filled.
bool ParseConnectionText(std::u16string_view text, std::u16string* dataSource, std::u16string* password) {
  dataSource->clear();
  password->clear();
  auto trim = [](std::u16string_view piece) {
    while (!piece.empty() && (piece.front() == u' ' || piece.front() == u'\t')) piece.remove_prefix(1);
    while (!piece.empty() && (piece.back() == u' ' || piece.back() == u'\t')) piece.remove_suffix(1);
    return piece;
  };
  size_t i = 0;
  while (i < text.size()) {
    size_t equals = text.find(u'=', i);
    // With no further '=' only blanks may remain, as after a closing "; ".
    if (equals == std::u16string_view::npos) return trim(text.substr(i)).empty();
    std::u16string key(trim(text.substr(i, equals - i)));
    i = equals + 1;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    std::u16string value;
    if (i < text.size() && (text[i] == u'\'' || text[i] == u'"')) {
      char16_t quote = text[i++];
      bool closed = false;
      while (i < text.size()) {
        if (text[i] == quote) {
          // A doubled quote stands for one quote character: 'it''s' gives it's.
          if (i + 1 < text.size() && text[i + 1] == quote) {
            value.push_back(quote);
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        value.push_back(text[i++]);
      }
      if (!closed) return false;
      while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
      // After a closing quote only blanks may come before the ';' or the end.
      if (i < text.size() && text[i] != u';') return false;
    } else {
      size_t end = text.find(u';', i);
      if (end == std::u16string_view::npos) end = text.size();
      value = trim(text.substr(i, end - i));
      i = end;
    }
    if (i < text.size()) ++i;  // the ';'
    // Keys match in any letter case, unknown keys are skipped, and a repeated key replaces the
    // earlier value.
    if (CompareNoCase(key, u"Data Source") == 0) {
      *dataSource = value;
    } else if (CompareNoCase(key, u"Password") == 0 || CompareNoCase(key, u"Pwd") == 0 ||
               CompareNoCase(key, u"SSCE:Database Password") == 0) {
      *password = value;
    }
    // The value may have been a password.
    Wipe(&value);
  }
  return true;
}

}  // namespace platform::data

HRESULT CreateSqlCeInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv) {
  using namespace platform::data;
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  // The objects live in the calling process, so the context must include the in-process bit;
  // CLSCTX_ALL does.
  if ((dwClsContext & CLSCTX_INPROC_SERVER) == 0) return E_INVALIDARG;
  if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
  IUnknown* object = nullptr;
  if (rclsid == CLSID_SQLSERVERCE_3_5) {
    // The cast picks one of several IUnknown bases; without it the conversion is ambiguous.
    object = static_cast<IDBInitialize*>(new SqlCeDataSource());
  } else if (rclsid == CLSID_Engine) {
    object = new SqlCeEngine();
  } else {
    return REGDB_E_CLASSNOTREG;
  }
  HRESULT hr = object->QueryInterface(riid, ppv);
  // When QueryInterface refused the interface, this was the last reference and the object is
  // destroyed.
  object->Release();
  return hr;
}
