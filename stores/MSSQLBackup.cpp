// CMSSQLDataProvider: the compacting copy, backup and restore, and the
// report on the engine.
#include "platform/base/Bstr.h"
#include "platform/base/Utf.h"
#include "storage/MainLog.h"
#include "storage/StoreStrings.h"
#include "stores/DataFileRestore.h"
#include "stores/MSSQLDataProvider.h"

#include <sqlite3.h>

#include <string>

namespace {

// "Data Source='<path>'" with a password when there is one; quotes inside
// the values are doubled, so no path or password can add a key.
std::u16string ConnectionText(LPCTSTR path, LPCTSTR password) {
  auto quoted = [](LPCTSTR value) {
    std::u16string text = u"'";
    for (const char16_t* c = value != nullptr ? value : u""; *c != 0; ++c) {
      text += *c;
      if (*c == u'\'') text += u'\'';
    }
    return text + u"'";
  };
  std::u16string text = u"Data Source=" + quoted(path);
  if (password != nullptr && password[0] != 0) text += u";Password=" + quoted(password);
  return text;
}

}  // namespace

HRESULT CMSSQLDataProvider::CopyDatabase(LPCTSTR targetPath, LPCTSTR, LPCTSTR) {
  if (m_transaction) return RefuseInTransaction(u"CMSSQLDataProvider::CopyDatabase()");
  Close();
  PostProgressText(IDS_STORE_CREATING_DATABASE);
  ComPtr<ISSCEEngine> engine;
  HRESULT hr = CreateSqlCeInstance(CLSID_Engine, nullptr, CLSCTX_INPROC_SERVER, IID_ISSCEEngine, engine.OutVoid());
  if (SUCCEEDED(hr)) {
    // A file with a password opens only with it, and its copy keeps it.
    CBstr source = CBstr::Copy(ConnectionText(GetFilePath(), GetPassword()).c_str());
    CBstr target = CBstr::Copy(ConnectionText(targetPath, GetPassword()).c_str());
    hr = engine->CompactDatabase(source.Get(), target.Get());
  }
  engine.Reset();
  if (FAILED(hr)) SetErrorText(IDS_STORE_COPY_ERROR, u"Error while copying the database, hr = 0x%.8x", hr);
  HRESULT reopened = OpenKept(FALSE);
  return FAILED(hr) ? hr : reopened;
}

HRESULT CMSSQLDataProvider::Backup() {
  CLog* log = GetLog();
  log->Enter(u"CMSSQLDataProvider::Backup()");
  if (m_transaction) {
    HRESULT hr = RefuseInTransaction(u"CMSSQLDataProvider::Backup()");
    log->Leave(u"CMSSQLDataProvider::Backup() = 0x%.8x", hr);
    return hr;
  }
  if (IsOpen()) Close();
  CBstr backup(GetBackupFileName());
  HRESULT hr = DataFileRestore::CopyToBackup(GetFilePath() != nullptr ? GetFilePath() : u"",
                                             backup.Get() != nullptr ? backup.Get() : u"");
  OpenKept(FALSE);
  log->Leave(u"CMSSQLDataProvider::Backup() = 0x%.8x", hr);
  return hr;
}

HRESULT CMSSQLDataProvider::Restore() {
  CLog* log = GetLog();
  log->Enter(u"CMSSQLDataProvider::Restore()");
  if (m_transaction) {
    HRESULT hr = RefuseInTransaction(u"CMSSQLDataProvider::Restore()");
    log->Leave(u"CMSSQLDataProvider::Restore() = 0x%.8x", hr);
    return hr;
  }
  if (IsOpen()) Close();
  CBstr backup(GetBackupFileName());
  std::u16string data = GetFilePath() != nullptr ? GetFilePath() : u"";
  // A restore that fails reports its own failure, also when the old file
  // opens again.
  HRESULT hr = DataFileRestore::Restore(
      log, data, backup.Get() != nullptr ? backup.Get() : u"", [this] { return OpenKept(TRUE); },
      [this] {
        if (IsOpen()) Close();
      },
      [this] { return OpenKept(TRUE); });
  log->Leave(u"CMSSQLDataProvider::Restore() = 0x%.8x", hr);
  return hr;
}

HRESULT CMSSQLDataProvider::RegisterEngineComponents() {
  // The engine is part of the program: no module is copied or registered.
  return S_OK;
}

BSTR CMSSQLDataProvider::GetEngineVersionInfo() {
  // No engine module of its own is loaded: the provider is built in.
  return SysAllocString(u"");
}
