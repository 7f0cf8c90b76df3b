// What the tests of the SQL Server Compact provider share: a data source
// and session on a file in the test's temporary folder, statements run
// straight, and rows read through bindings laid out as the store lays them
// out (row slot: 32-bit length, 32-bit status, value; parameter slot:
// status, length, value; each slot on an 8-byte boundary).
#pragma once

#include "platform/base/Bstr.h"
#include "platform/base/Utf.h"
#include "platform/data/OleDb.h"
#include "platform/system/Path.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vorbel::test {

// A reference of one's own to an object someone else holds.
template <class T>
ComPtr<T> Borrow(T* object) {
  object->AddRef();
  return ComPtr<T>(object);
}

inline std::u16string SqlCePath(const char* name) { return platform::PlatformPath(TempDir() / name); }

// The description the thread's error object holds ("" when there is none).
inline std::string TakeErrorText() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Out()) != S_OK) return {};
  BSTR text = nullptr;
  info->GetDescription(&text);
  std::string description = platform::Utf16ToUtf8(text != nullptr ? text : u"");
  SysFreeString(text);
  return description;
}

struct SqlCeProperty {
  GUID set;
  DBPROPID id;
  const char16_t* text;  // VT_BSTR when set
  int flag;              // VT_BOOL when >= 0 and text is null
};

// A data source with the path and password, as the store sets them.
class SqlCeConnection {
 public:
  // Creates the file (create) or opens it; the result of the last call.
  HRESULT Connect(const std::u16string& path, const std::u16string& password, bool create, bool encrypt = false) {
    m_session.Reset();
    m_source.Reset();
    HRESULT hr = CreateSqlCeInstance(CLSID_SQLSERVERCE_3_5, nullptr, CLSCTX_INPROC_SERVER, IID_IDBInitialize,
                                     m_source.OutVoid());
    if (FAILED(hr)) return hr;
    std::vector<DBPROP> init(1), provider;
    Property(&init[0], DBPROP_INIT_DATASOURCE, path.c_str(), -1);
    if (create) {
      provider.resize(1);
      Property(&provider[0], DBPROP_SSCE_ENCRYPTDATABASE, nullptr, encrypt ? 1 : 0);
    }
    if (!password.empty()) {
      provider.emplace_back();
      Property(&provider.back(), DBPROP_SSCE_DBPASSWORD, password.c_str(), -1);
    }
    DBPROPSET sets[2] = {{init.data(), 1, DBPROPSET_DBINIT},
                         {provider.data(), static_cast<ULONG>(provider.size()), DBPROPSET_SSCE_DBINIT}};
    ULONG setCount = provider.empty() ? 1 : 2;
    if (create) {
      ComPtr<IDBDataSourceAdmin> admin;
      hr = m_source.As(IID_IDBDataSourceAdmin, &admin);
      ComPtr<IUnknown> session;
      if (SUCCEEDED(hr)) hr = admin->CreateDataSource(setCount, sets, nullptr, IID_IUnknown, session.Out());
      if (SUCCEEDED(hr)) hr = session.As(IID_IDBCreateCommand, &m_session);
    } else {
      ComPtr<IDBProperties> properties;
      hr = m_source.As(IID_IDBProperties, &properties);
      if (SUCCEEDED(hr)) hr = properties->SetProperties(setCount, sets);
      if (SUCCEEDED(hr)) hr = m_source->Initialize();
      ComPtr<IDBCreateSession> creator;
      if (SUCCEEDED(hr)) hr = m_source.As(IID_IDBCreateSession, &creator);
      if (SUCCEEDED(hr)) hr = creator->CreateSession(nullptr, IID_IDBCreateCommand, reinterpret_cast<IUnknown**>(m_session.Out()));
    }
    for (DBPROP& p : init) VariantClear(&p.vValue);
    for (DBPROP& p : provider) VariantClear(&p.vValue);
    return hr;
  }

  void Close() {
    m_session.Reset();
    if (m_source) m_source->Uninitialize();
    m_source.Reset();
  }

  IDBCreateCommand* Session() const { return m_session.get(); }
  IDBInitialize* Source() const { return m_source.get(); }

  ComPtr<ICommandText> Command(const char16_t* text) {
    ComPtr<ICommandText> command;
    EXPECT_EQ(m_session->CreateCommand(nullptr, IID_ICommandText, reinterpret_cast<IUnknown**>(command.Out())), S_OK);
    EXPECT_EQ(command->SetCommandText(DBGUID_SQL, text), S_OK);
    return command;
  }

  // Runs a statement without parameters; *rows gets the changed rows.
  HRESULT Run(const char16_t* text, DBROWCOUNT* rows = nullptr) {
    return Command(text)->Execute(nullptr, IID_NULL, nullptr, rows, nullptr);
  }

 private:
  static void Property(DBPROP* p, DBPROPID id, const char16_t* text, int flag) {
    std::memset(p, 0, sizeof(*p));
    p->dwPropertyID = id;
    p->dwOptions = DBPROPOPTIONS_REQUIRED;
    if (text != nullptr) {
      p->vValue.vt = VT_BSTR;
      p->vValue.bstrVal = SysAllocString(text);
    } else {
      p->vValue.vt = VT_BOOL;
      p->vValue.boolVal = flag != 0 ? VARIANT_BOOL(-1) : VARIANT_BOOL(0);
    }
  }

  ComPtr<IDBInitialize> m_source;
  ComPtr<IDBCreateCommand> m_session;
};

// The store's slot layout for a list of types: value sizes, 8-byte slots.
struct SlotLayout {
  std::vector<DBBINDING> bindings;
  std::vector<DBOBJECT> objects;
  DBLENGTH size = 0;

  // Row data: [length][status][value]; parameters: [status][length][value].
  void Add(DBORDINAL ordinal, DBTYPE type, DBLENGTH valueSize, bool rowData, bool stream = false) {
    DBBINDING b;
    std::memset(&b, 0, sizeof(b));
    b.iOrdinal = ordinal;
    b.obLength = rowData ? size : size + 4;
    b.obStatus = rowData ? size + 4 : size;
    b.obValue = size + 8;
    b.dwPart = DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS;
    b.eParamIO = rowData ? DBPARAMIO_NOTPARAM : DBPARAMIO_INPUT;
    b.wType = stream ? DBTYPE(DBTYPE_IUNKNOWN) : type;
    b.cbMaxLen = stream ? sizeof(void*) : valueSize;
    if (stream) objects.push_back(DBOBJECT{STGM_READ, IID_ISequentialStream});
    bindings.push_back(b);
    size = (b.obValue + b.cbMaxLen + 7) / 8 * 8;
  }
  // After the last Add: the object descriptions' addresses are final.
  void Finish() {
    size_t next = 0;
    for (DBBINDING& b : bindings) {
      if (b.wType == DBTYPE_IUNKNOWN) b.pObject = &objects[next++];
    }
  }
};

template <class T>
T SlotValue(const std::vector<BYTE>& buffer, const DBBINDING& binding) {
  T value;
  std::memcpy(&value, buffer.data() + binding.obValue, sizeof(T));
  return value;
}

inline DBSTATUS SlotStatus(const std::vector<BYTE>& buffer, const DBBINDING& binding) {
  DBSTATUS status;
  std::memcpy(&status, buffer.data() + binding.obStatus, sizeof(status));
  return status;
}

inline DBLENGTH SlotLength(const std::vector<BYTE>& buffer, const DBBINDING& binding) {
  DBLENGTH length;
  std::memcpy(&length, buffer.data() + binding.obLength, sizeof(length));
  return length;
}

// Everything of a stream, read 1,024 bytes at a time; releases the stream.
inline std::vector<BYTE> ReadAll(ISequentialStream* stream) {
  std::vector<BYTE> bytes;
  BYTE chunk[1024];
  for (;;) {
    ULONG read = 0;
    HRESULT hr = stream->Read(chunk, sizeof(chunk), &read);
    bytes.insert(bytes.end(), chunk, chunk + read);
    if (hr != S_OK || read == 0) break;
  }
  stream->Release();
  return bytes;
}

}  // namespace vorbel::test
