/*
 * Holds what the sync providers of every engine share: the row counters, the version stamps, the
 * [Config] section and the factories. The two factories pick an engine, from flags or from an open
 * store's provider name, and build the member directly for SQLite or through the table of
 * registered constructors for the others. A member built on an open store is then given that store
 * as its version source, and its five version methods forward there. Registration must therefore
 * come before the first factory call that needs the engine.
 */
#include "exchange/SyncDataProvider.h"

#include "exchange/CsvDataset.h"
#include "exchange/DatasetFormat.h"
#include "exchange/DatasetWriter.h"
#include "platform/base/Bstr.h"
#include "storage/DatabaseConfig.h"
#include "storage/MainLog.h"

#include <atomic>
#include <cstdint>
#include <new>

namespace {

// Static storage leaves each slot null until an engine registers, and Construct() reads null as
// "not available".
std::atomic<CSyncDataProvider::Constructor> g_constructors[CSyncDataProvider::kEngineCount];

const char16_t* EngineName(CSyncDataProvider::Engine engine) {
  switch (engine) {
    case CSyncDataProvider::kEngineSQLCe:
      return u"SQL Server Compact";
    case CSyncDataProvider::kEngineADOCE31:
      return u"ADO CE 3.1";
    default:
      return u"ADO CE 3.0";
  }
}

// Keeps the low 32 bits to match the %x in the log format; on a 64-bit build the value identifies
// an object but is not its full address.
DWORD PointerForLog(const void* p) { return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(p)); }

}  // namespace

CSyncDataProvider::CSyncDataProvider() { ResetCounters(); }

CSyncDataProvider::~CSyncDataProvider() { ResetCounters(); }

void CSyncDataProvider::NoteCountersUnread(HRESULT hr) {
  GetLog()->Error(u"The sync provider cannot read the data file's counters, hr = 0x%.8x", static_cast<unsigned>(hr));
  SetLastErrorText(0, u"The data file's version counter cannot be read.");
}

void CSyncDataProvider::ResetCounters() {
  for (LONG& counter : m_counters) counter = 0;
}

// A member on a borrowed connection must not keep a counter of its own: the
// store would hand out the stamps this member hands out, and vice versa.
HRESULT CSyncDataProvider::GetNextVersion(LONGLONG* version) {
  if (m_pVersionSource != nullptr) return m_pVersionSource->GetNextVersion(version);
  // The qualified name calls the base version directly. An unqualified call would be dispatched
  // back to this override and never end.
  return CDataProvider::GetNextVersion(version);
}

LONGLONG CSyncDataProvider::GetCurrentVersion() {
  if (m_pVersionSource != nullptr) return m_pVersionSource->GetCurrentVersion();
  return CDataProvider::GetCurrentVersion();
}

HRESULT CSyncDataProvider::DecrementNextVersion() {
  if (m_pVersionSource != nullptr) return m_pVersionSource->DecrementNextVersion();
  return CDataProvider::DecrementNextVersion();
}

HRESULT CSyncDataProvider::RaiseNextVersion(LONGLONG next) {
  if (m_pVersionSource != nullptr) return m_pVersionSource->RaiseNextVersion(next);
  return CDataProvider::RaiseNextVersion(next);
}

HRESULT CSyncDataProvider::ReloadNextVersion(LONGLONG* next) {
  if (m_pVersionSource != nullptr) return m_pVersionSource->ReloadNextVersion(next);
  return CDataProvider::ReloadNextVersion(next);
}

// The [Config] section. Unsaved settings are written with the defaults the
// per-file settings themselves use, so a file that never saved a setting
// sends exactly what it shows and cannot overwrite a receiver's choice with
// some other default. The project prefix and suffix go only when the file
// holds them (an empty text included): without a row the receiver keeps its
// own.
HRESULT CSyncDataProvider::GetModifiedConfig(CTextFile* file, LONGLONG nVersion, LONGLONG* pMaxVersion) {
  // Cleared before the stamp is read, so a failed read or an unchanged configuration reports 0
  // rows.
  m_counters[kConfig] = 0;
  // A stamp that cannot be read is not "never stamped" (0).
  LONGLONG configVersion = 0;
  const HRESULT read = ReadPropertyInt64(u"CFGVER", 0, &configVersion);
  if (FAILED(read)) return read;
  if (pMaxVersion != nullptr && configVersion > *pMaxVersion) *pMaxVersion = configVersion;
  // With nVersion 50, a stamp of 40 sends nothing and 60 sends the section. A stamp of 0 means the
  // settings were never stamped, and the section is then sent whatever nVersion is.
  if (configVersion <= nVersion && configVersion != 0) return S_OK;

  CDatabaseConfig config(this);
  CDatasetWriter writer(file);
  // Refers to the writer's own buffer, which a flush empties but does not replace, so the
  // reference stays good for every row.
  std::u16string& line = writer.Line();
  auto row = [&](const char16_t* name) {
    line += name;
    line += u',';
  };
  auto endRow = [&]() {
    // The result can be ignored here because the writer keeps its first error, and the final
    // Flush() returns it.
    writer.EndLine();
    ++m_counters[kConfig];
  };

  writer.WriteLine(u"[Config]");
  writer.WriteLine(u"Name,Value");
  row(u"SORT_TYPE");
  AppendInt64(line, config.GetSortType());
  endRow();
  row(u"COMPUTEDSORTPRIORITY");
  AppendInt64(line, config.GetComputedSortPriority());
  endRow();
  row(u"DDW");
  // Nine decimals with a point in any locale: 1.5 is written as "1.500000000".
  AppendFixed(line, config.GetDueDateWeight(), 9);
  endRow();
  row(u"SDW");
  AppendFixed(line, config.GetStartDateWeight(), 9);
  endRow();
  row(u"WDW");
  AppendFixed(line, config.GetWeeklyGoalWeight(), 9);
  endRow();
  // 1 for on: the receiving side stores no negative setting.
  row(u"OVERDUEBOOST");
  AppendInt64(line, config.GetOverdueBoost() ? 1 : 0);
  endRow();
  row(u"ENCPROJ");
  AppendInt64(line, config.GetEncodeProjectName() ? 1 : 0);
  endRow();
  row(u"EPTOPLEV");
  AppendInt64(line, config.GetEncodeTopLevelProject() ? 1 : 0);
  endRow();
  for (const char16_t* name : {u"EPPREFIX", u"EPSUFFIX"}) {
    CBstr stored;
    // Only S_OK counts as a stored value; every other result, other success codes included, leaves
    // the row out.
    if (GetSysProperty(name, stored.Out()) != S_OK) continue;
    row(name);
    // Quoted because this is free text: a comma or line break in it would otherwise split the row.
    AppendQuotedValue(line, stored.Text());
    endRow();
  }
  row(u"EPPREFIXNOT");
  AppendInt64(line, config.GetPrefixNotation() ? 1 : 0);
  endRow();
  return writer.Flush();
}

void CSyncDataProvider::RegisterSyncProvider(Engine engine, Constructor constructor) {
  // The engine value indexes the table, so anything outside it is ignored. Construct() has no such
  // check and must be given a real engine, as both factories do.
  if (engine < 0 || engine >= kEngineCount) return;
  g_constructors[engine].store(constructor);
}

CSyncDataProvider* CSyncDataProvider::Construct(Engine engine, CDataProvider* openStore, BOOL bCheck) {
  Constructor constructor = g_constructors[engine].load();
  if (constructor == nullptr) {
    GetLog()->Error(u"CSyncDataProvider: the %s engine is not available", EngineName(engine));
    // Set after the log call, so that writing the log cannot replace the error the caller is meant
    // to see.
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  return constructor(openStore, bCheck);
}

CSyncDataProvider* CSyncDataProvider::CreateSyncDataProvider(BOOL bADOCE31, BOOL bSQLite, BOOL bSQLCE) {
  CLog* log = GetLog();
  log->Write(u"CSyncDataProvider::CreateSyncDataProvider(3.1: %i, SQLite: %i, SQLCE: %i)", bADOCE31, bSQLite,
             bSQLCE);
  CSyncDataProvider* provider = nullptr;
  try {
    // The flags are tested in a fixed order: SQLite wins over SQL Server Compact, which wins over
    // ADO CE 3.1, and with none set the choice is ADO CE 3.0.
    if (bSQLite) {
      provider = CreateSQLiteMember(nullptr, FALSE);
    } else if (bSQLCE) {
      provider = Construct(kEngineSQLCe, nullptr, FALSE);
    } else if (bADOCE31) {
      provider = Construct(kEngineADOCE31, nullptr, FALSE);
    } else {
      provider = Construct(kEngineADOCE30, nullptr, FALSE);
    }
  } catch (const std::bad_alloc&) {
    provider = nullptr;
  }
  log->Write(u"CSyncDataProvider::CreateSyncDataProvider() = 0x%.8x", PointerForLog(provider));
  return provider;
}

CSyncDataProvider* CSyncDataProvider::CreateFromDataProvider(CDataProvider* provider, BOOL bCheck) {
  if (provider == nullptr) return nullptr;
  LPCTSTR kind = provider->GetProviderName();
  // A null name becomes empty text, which matches none of the names below and so selects ADO CE
  // 3.0, as any unknown name does.
  CString name(kind != nullptr ? kind : u"");
  CSyncDataProvider* member = nullptr;
  try {
    if (name.CompareNoCase(u"sqlite3") == 0) {
      member = CreateSQLiteMember(provider, bCheck);
    } else if (name.CompareNoCase(u"mssql") == 0) {
      member = Construct(kEngineSQLCe, provider, bCheck);
    } else if (name.CompareNoCase(u"cdb31") == 0) {
      member = Construct(kEngineADOCE31, provider, bCheck);
    } else {
      member = Construct(kEngineADOCE30, provider, bCheck);
    }
  } catch (const std::bad_alloc&) {
    member = nullptr;
  }
  if (member == nullptr) return nullptr;
  member->StoreOpenArguments(provider->GetFilePath(), provider->GetLogin(), provider->GetPassword(),
                             provider->GetOpenOptions());
  // While the source is null the version methods use the member's own counter; from here on they
  // go to the open store.
  member->SetVersionSource(provider);
  return member;
}
