// CCeDataProvider: copying the open file into a new one, reopening it,
// backing it up and restoring it, and the report on the engine.
// Backup and restore are DataFileRestore's (stores/DataFileRestore.h).
#include "platform/base/Bstr.h"
#include "platform/base/Utf.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Module.h"
#include "platform/system/Path.h"
#include "storage/FileVersionInfo.h"
#include "storage/MainLog.h"
#include "storage/ProgressMessages.h"
#include "storage/StoreStrings.h"
#include "stores/CeDataProvider.h"
#include "stores/CeSyncStructure.h"
#include "stores/DataFileRestore.h"

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A null or non-string variant becomes an empty text; bstrVal is read only when the type says it
// is there.
std::u16string TextOf(const VARIANT& value) {
  return value.vt == VT_BSTR && value.bstrVal != nullptr ? std::u16string(value.bstrVal) : std::u16string();
}

}  // namespace

// Creates the new file, opens it on a second connection and walks this store's MSysTables, giving
// each table to CopyTable. The first failure ends the walk, and the new file is left as far as it
// got. Apart from the sync table, the tables must already stand in the new file after
// CreateDatabase, since CopyTable only opens them.
HRESULT CCeDataProvider::CopyDatabase(LPCTSTR targetPath, LPCTSTR login, LPCTSTR password) {
  // The copy reads through the store's connection, changes not yet committed included.
  if (m_inTransaction) return RefuseInTransaction(Name(u"CopyDatabase()").c_str());
  PostProgressText(IDS_STORE_CREATING_DATABASE);
  AdoPtr<ADOConnection> target;
  HRESULT hr = CreateDatabase(targetPath, login, password);
  if (SUCCEEDED(hr)) hr = InternalOpen(targetPath, login, password, 0, target.Out());
  if (SUCCEEDED(hr)) {
    AdoPtr<ADORecordset> catalog;
    hr = OpenRecordsetAs(catalog, Connection(), u"MSysTables", adOpenForwardOnly, adLockReadOnly, adCmdTable);
    if (SUCCEEDED(hr)) {
      PostProgressText(IDS_STORE_CREATING_TABLES);
      LONG count = 0;
      LONG position = 0;
      // A recordset without a count is no failure: hr stays as it was, and count 0 turns off the
      // position messages in the loop.
      if (SUCCEEDED(catalog->get_RecordCount(&count))) {
        PostProgressPos(0);
        PostProgressRange(0, count);
      } else {
        count = 0;
        if (GetProgressWindow() != nullptr) PostProgressMessage(GetProgressWindow(), WM_PROGRESS_SHOWBAR, 0, 0);
      }
      AdoPtr<ADOFields> fields;
      hr = catalog->get_Fields(fields.Out());
      while (SUCCEEDED(hr)) {
        if (count > 0) PostProgressPos(++position);
        VARIANT_BOOL eof = VARIANT_FALSE;
        hr = catalog->get_EOF(&eof);
        if (FAILED(hr) || eof != VARIANT_FALSE) break;
        AdoVariant name;
        hr = GetFieldValue(fields.get(), u"TableName", name.Out());
        std::u16string table = TextOf(name.get());
        // The engine's own catalog tables are made with every volume.
        if (SUCCEEDED(hr) && table.compare(0, 2, u"MS") != 0) hr = CopyTable(table.c_str(), Connection(), target.get());
        if (SUCCEEDED(hr)) hr = catalog->MoveNext();
      }
      catalog->Close();
    }
    target->Close();
  }
  if (FAILED(hr) && !HasErrorText()) SetErrorText(IDS_STORE_COPY_ERROR, u"Error while copying the database, hr = 0x%.8x", hr);
  return hr;
}

// Opens the table on both sides, pairs the columns by name, then adds one target row for each
// source row. Rows added before a failure are not taken back here.
HRESULT CCeDataProvider::CopyTable(LPCTSTR table, ADOConnection* source, ADOConnection* target) {
  AdoPtr<ADORecordset> from, to;
  HRESULT hr = CreateRecordset(from.Out());
  if (SUCCEEDED(hr)) hr = CreateRecordset(to.Out());
  if (FAILED(hr)) return hr;
  hr = OpenRecordsetAs(from, source, table, adOpenForwardOnly, adLockReadOnly, adCmdTable);
  if (FAILED(hr)) return hr;
  hr = OpenRecordsetAs(to, target, table, adOpenKeyset, adLockPessimistic, adCmdTable);
  // A table that the sync providers add to a file is added to the copy too.
  if (hr == DB_E_NOTABLE && CeSyncStructure::IsSyncTable(table)) {
    AdoPtr<ADORecordset> create;
    // The table is created first and then opened again; the new result replaces DB_E_NOTABLE, so
    // the copy goes on only if both steps succeed.
    hr = OpenRecordsetAs(create, target, CeSyncStructure::CreateStatement(), adOpenForwardOnly, adLockOptimistic,
                         adCmdText);
    if (SUCCEEDED(hr)) hr = OpenRecordsetAs(to, target, table, adOpenKeyset, adLockPessimistic, adCmdTable);
  }
  AdoPtr<ADOFields> fromFields, toFields;
  LONG fromCount = 0, toCount = 0;
  if (SUCCEEDED(hr)) hr = from->get_Fields(fromFields.Out());
  if (SUCCEEDED(hr)) hr = to->get_Fields(toFields.Out());
  if (SUCCEEDED(hr)) hr = fromFields->get_Count(&fromCount);
  if (SUCCEEDED(hr)) hr = toFields->get_Count(&toCount);
  // Columns go by name: a file upgraded from an older version has its
  // columns in another order (or legacy columns between them), and going by
  // position would put values into the wrong columns. A column that only one
  // side has is left out.
  std::vector<std::pair<LONG, LONG>> columns;  // source position, target position
  // A source with Title, ID and a target with ID, Title give the pairs (1, 0) and (0, 1). The
  // first failure stays in hr and stops the loop.
  for (LONG i = 0; SUCCEEDED(hr) && i < toCount; ++i) {
    AdoPtr<ADOField> field;
    AdoVariant index = AdoVariant::I4(i);
    BSTR name = nullptr;
    hr = toFields->get_Item(index.get(), field.Out());
    if (SUCCEEDED(hr)) hr = field->get_Name(&name);
    if (SUCCEEDED(hr)) {
      AdoVariant byName = AdoVariant::Text(name);
      AdoPtr<ADOField> sourceField;
      for (LONG k = 0; k < fromCount; ++k) {
        AdoVariant position = AdoVariant::I4(k);
        BSTR sourceName = nullptr;
        // A source column that cannot be read counts as no match and does not fail the copy. Names
        // are compared without regard to case, and the first match wins.
        if (SUCCEEDED(fromFields->get_Item(position.get(), sourceField.Out())) &&
            SUCCEEDED(sourceField->get_Name(&sourceName)) &&
            platform::CompareNoCase(sourceName != nullptr ? sourceName : u"", name) == 0) {
          columns.emplace_back(k, i);
          SysFreeString(sourceName);
          break;
        }
        SysFreeString(sourceName);
      }
    }
    SysFreeString(name);
  }
  VARIANT_BOOL eof = VARIANT_FALSE;
  // The condition also stores the result of get_EOF in hr, so a failed read ends the loop as a
  // failure and not as the end of the rows.
  while (SUCCEEDED(hr) && SUCCEEDED(hr = from->get_EOF(&eof)) && eof == VARIANT_FALSE) {
    hr = to->AddNew();
    for (size_t c = 0; SUCCEEDED(hr) && c < columns.size(); ++c) {
      AdoVariant value;
      hr = GetFieldValueAt(fromFields.get(), columns[c].first, value.Out());
      if (SUCCEEDED(hr)) {
        AdoVariant index = AdoVariant::I4(columns[c].second);
        AdoPtr<ADOField> field;
        hr = toFields->get_Item(index.get(), field.Out());
        if (SUCCEEDED(hr)) hr = field->put_Value(value.get());
      }
    }
    if (SUCCEEDED(hr)) hr = to->Update();
    if (SUCCEEDED(hr)) hr = from->MoveNext();
  }
  // Only recordsets that did open are closed, and the results of closing are not put into hr,
  // which keeps the first failure.
  LONG state = adStateClosed;
  if (SUCCEEDED(from->get_State(&state)) && state == adStateOpen) from->Close();
  if (SUCCEEDED(to->get_State(&state)) && state == adStateOpen) to->Close();
  return hr;
}

// Closes the connection and opens it again, either with OpenDirectly or through the full Open with
// the stored path, login, password and options.
HRESULT CCeDataProvider::Reopen(BOOL bFastReopen) {
  CLog* log = GetLog();
  log->Enter(u"%s(bFastReopen: %i)", Name(u"Reopen").c_str(), bFastReopen);
  // Stays S_FALSE when the store is not open; SUCCEEDED accepts that value, so a caller that needs
  // the difference must compare.
  HRESULT hr = S_FALSE;
  if (m_inTransaction) {
    hr = RefuseInTransaction(Name(u"Reopen()").c_str());
  } else if (IsOpen()) {
    ReleaseConnection();
    if (bFastReopen) {
      hr = OpenDirectly();
    } else {
      // Copies: Open replaces the stored texts.
      std::u16string path = GetFilePath() != nullptr ? GetFilePath() : u"";
      BSTR login = GetLogin() != nullptr ? SysAllocString(GetLogin()) : nullptr;
      BSTR password = GetPassword() != nullptr ? SysAllocString(GetPassword()) : nullptr;
      hr = Open(path.c_str(), login, password, GetOpenOptions(), FALSE);
      SysFreeString(login);
      SysFreeString(password);
    }
  }
  log->Leave(u"%s() = 0x%.8x", Name(u"Reopen").c_str(), hr);
  return hr;
}

HRESULT CCeDataProvider::Backup() {
  CLog* log = GetLog();
  log->Enter(u"%s()", Name(u"Backup").c_str());
  if (m_inTransaction) {
    HRESULT hr = RefuseInTransaction(Name(u"Backup()").c_str());
    log->Leave(u"%s() = 0x%.8x", Name(u"Backup").c_str(), hr);
    return hr;
  }
  // The copy is taken with this store's own connection closed, so the reopening below has to
  // follow a failed copy as well.
  if (IsOpen()) ReleaseConnection();
  CBstr backup(GetBackupFileName());
  HRESULT hr = DataFileRestore::CopyToBackup(GetFilePath() != nullptr ? GetFilePath() : u"",
                                             backup.Get() != nullptr ? backup.Get() : u"");
  // Opened again whether or not it was open; the store must not look
  // saved-to while it is closed.
  HRESULT reopened = OpenDirectly();
  // A failed copy keeps its own code; the result of reopening counts only when the copy succeeded.
  if (FAILED(reopened) && SUCCEEDED(hr)) hr = reopened;
  log->Leave(u"%s() = 0x%.8x", Name(u"Backup").c_str(), hr);
  return hr;
}

// Closes the store and leaves the order of the steps to DataFileRestore::Restore, which gets three
// callbacks: a full Open of the data file, a close, and a direct reopening. The first one captures
// locals by reference, so it is valid only until this method returns.
HRESULT CCeDataProvider::Restore() {
  CLog* log = GetLog();
  log->Enter(u"%s()", Name(u"Restore").c_str());
  if (m_inTransaction) {
    HRESULT hr = RefuseInTransaction(Name(u"Restore()").c_str());
    log->Leave(u"%s() = 0x%.8x", Name(u"Restore").c_str(), hr);
    return hr;
  }
  if (IsOpen()) ReleaseConnection();
  CBstr backup(GetBackupFileName());
  // A copy, because Open replaces the stored path while the callback still passes it as an
  // argument.
  std::u16string data = GetFilePath() != nullptr ? GetFilePath() : u"";
  HRESULT hr = DataFileRestore::Restore(
      log, data, backup.Get() != nullptr ? backup.Get() : u"",
      [&] {
        CBstr login = CBstr::Copy(GetLogin() != nullptr ? GetLogin() : u"");
        CBstr password = CBstr::Copy(GetPassword() != nullptr ? GetPassword() : u"");
        return Open(data.c_str(), login.Get(), password.Get(), GetOpenOptions(), TRUE);
      },
      [this] {
        if (IsOpen()) ReleaseConnection();
      },
      [this] { return OpenDirectly(); });
  log->Leave(u"%s() = 0x%.8x", Name(u"Restore").c_str(), hr);
  return hr;
}

HRESULT CCeDataProvider::RegisterEngineComponents() {
  // The engine is part of the program: nothing is copied into a system
  // folder and no code is registered.
  return S_OK;
}

// Answers a new BSTR that the caller frees with SysFreeString. It has one block for the program
// module, left out when its name cannot be found, and one for the engine, which is there in either
// case.
BSTR CCeDataProvider::GetEngineVersionInfo() {
  std::u16string text;
  TCHAR module[MAX_PATH] = {};
  if (GetModuleFileName(nullptr, module, MAX_PATH) > 0) {
    text += u"Module: ";
    text += module;
    text += u"\r\n";
    std::error_code error;
    auto size = std::filesystem::file_size(platform::HostPath(module), error);
    if (!error) text += u"Size: " + platform::Utf8ToUtf16(std::to_string(size)) + u" b\r\n";
    CFileVersionInfo version(module);
    LPCTSTR product = version.GetProductVersion();
    text += u"Ver: ";
    // Adding a null pointer to a u16string is not allowed, so a missing version leaves the rest of
    // the line empty.
    text += product != nullptr ? product : u"";
    text += u"\r\n";
  }
  // The Windows CE database engine is ours, built into the program.
  text += u"Module: ";
  text += Identity().providerName;
  text += u": Windows CE database over SQLite\r\nVer: ";
  text += platform::Utf8ToUtf16(sqlite3_libversion());
  text += u"\r\n";
  return SysAllocString(text.c_str());
}
