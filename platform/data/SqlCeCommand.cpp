// The command of the SQL Server Compact provider, and the accessors that
// commands and rowsets share.
#include "platform/base/Utf.h"
#include "platform/data/SqlCeProvider.h"

#include <sqlite3.h>

#include <cstring>

namespace platform::data {
namespace {

// Finalizes a statement that is not handed on.
struct StatementGuard {
  sqlite3_stmt* statement = nullptr;
  // sqlite3_finalize does nothing with a null pointer, so a guard that was never filled or was
  // released needs no test.
  ~StatementGuard() { sqlite3_finalize(statement); }
  sqlite3_stmt* Release() { return std::exchange(statement, nullptr); }
};

// The description of a parameter that goes with no column.
SqlCeColumnType ParameterType(const SqlCeColumnType& column) {
  return column.known ? column : SqlCeExpressionFallbackType();
}

}  // namespace

// --- accessors ---

HRESULT SqlCeAccessors::Create(DBACCESSORFLAGS flags, DBCOUNTITEM count, const DBBINDING bindings[],
                               DBORDINAL columns, HACCESSOR* handle, DBBINDSTATUS status[]) {
  // A null `bindings` is accepted with a count of 0, which makes an accessor without bindings.
  if (handle == nullptr || (count > 0 && bindings == nullptr)) return E_INVALIDARG;
  *handle = DB_NULL_HACCESSOR;
  bool rowData = (flags & DBACCESSOR_ROWDATA) != 0;
  bool parameterData = (flags & DBACCESSOR_PARAMETERDATA) != 0;
  // The two flags being equal covers both wrong cases, neither set and both set. The mask then
  // refuses any further flag, DBACCESSOR_PASSBYREF among them.
  if (rowData == parameterData || (flags & ~(DBACCESSOR_ROWDATA | DBACCESSOR_PARAMETERDATA)) != 0) {
    return ReportError(DB_E_BADACCESSORFLAGS, u"An accessor is for rows or for parameters.");
  }
  Accessor accessor;
  accessor.flags = flags;
  accessor.bindings.assign(bindings, bindings + count);
  // Runs parallel to the bindings: objects[i] belongs to bindings[i] and stays as constructed
  // where the binding has no object.
  accessor.objects.resize(count);
  bool failed = false;
  // The loop goes on after a bad binding, so that the consumer finds a status for every one of
  // them.
  for (DBCOUNTITEM i = 0; i < count; ++i) {
    DBBINDSTATUS check = CheckBinding(bindings[i], rowData);
    // Ordinals count from 1. A `columns` of 0 means that the upper limit is not known here, and
    // only the 0 ordinal is refused.
    if (check == DBBINDSTATUS_OK && (bindings[i].iOrdinal == 0 || (columns > 0 && bindings[i].iOrdinal > columns))) {
      check = DBBINDSTATUS_BADORDINAL;
    }
    // The comparison is exact, so input combined with output (3) is refused as well.
    if (check == DBBINDSTATUS_OK && parameterData && bindings[i].eParamIO != DBPARAMIO_INPUT) {
      check = DBBINDSTATUS_BADBINDINFO;  // input parameters only
    }
    if (status != nullptr) status[i] = check;
    failed = failed || check != DBBINDSTATUS_OK;
    if (bindings[i].pObject != nullptr) accessor.objects[i] = *bindings[i].pObject;
  }
  // Nothing has been stored yet, so a failure leaves the handle at DB_NULL_HACCESSOR.
  if (failed) return ReportError(DB_E_ERRORSOCCURRED, u"A binding of the accessor cannot be used.");
  HACCESSOR made = m_next++;
  Accessor& stored = m_accessors.emplace(made, std::move(accessor)).first->second;
  // The copies point at their own object descriptions, never at the consumer's.
  for (size_t i = 0; i < stored.bindings.size(); ++i) {
    // Done only now, when the accessor lies in its final place in the map; the old pointer is
    // merely tested for null, as its target was copied in the loop above.
    stored.bindings[i].pObject = stored.bindings[i].pObject != nullptr ? &stored.objects[i] : nullptr;
    stored.bindings[i].pTypeInfo = nullptr;
    stored.bindings[i].pBindExt = nullptr;
  }
  *handle = made;
  return S_OK;
}

HRESULT SqlCeAccessors::Release(HACCESSOR handle, DBREFCOUNT* refs) {
  auto it = m_accessors.find(handle);
  if (it == m_accessors.end()) return ReportError(DB_E_BADACCESSORHANDLE, u"No such accessor.");
  // The count is kept in a local because erasing the entry ends the life of the accessor that
  // holds it.
  ULONG left = --it->second.refs;
  if (left == 0) m_accessors.erase(it);
  if (refs != nullptr) *refs = left;
  return S_OK;
}

HRESULT SqlCeAccessors::AddRef(HACCESSOR handle, DBREFCOUNT* refs) {
  auto it = m_accessors.find(handle);
  if (it == m_accessors.end()) return ReportError(DB_E_BADACCESSORHANDLE, u"No such accessor.");
  ULONG count = ++it->second.refs;
  if (refs != nullptr) *refs = count;
  return S_OK;
}

// Gives the consumer a copy that is independent of the stored accessor. It is one block of task
// memory, so a single CoTaskMemFree of *bindings releases the object descriptions too. An accessor
// without bindings succeeds with a count of 0 and a null pointer.
HRESULT SqlCeAccessors::GetBindings(HACCESSOR handle, DBACCESSORFLAGS* flags, DBCOUNTITEM* count,
                                    DBBINDING** bindings) const {
  if (flags == nullptr || count == nullptr || bindings == nullptr) return E_INVALIDARG;
  *count = 0;
  *bindings = nullptr;
  const Accessor* accessor = Find(handle);
  if (accessor == nullptr) return ReportError(DB_E_BADACCESSORHANDLE, u"No such accessor.");
  *flags = accessor->flags;
  size_t n = accessor->bindings.size();
  if (n == 0) return S_OK;
  // The copies and their object descriptions in one block.
  auto* block = static_cast<BYTE*>(CoTaskMemAlloc(n * (sizeof(DBBINDING) + sizeof(DBOBJECT))));
  if (block == nullptr) return E_OUTOFMEMORY;
  auto* copies = reinterpret_cast<DBBINDING*>(block);
  // The descriptions follow the last binding: with 3 bindings they begin 3 * sizeof(DBBINDING)
  // bytes into the block.
  auto* objects = reinterpret_cast<DBOBJECT*>(block + n * sizeof(DBBINDING));
  for (size_t i = 0; i < n; ++i) {
    copies[i] = accessor->bindings[i];
    objects[i] = accessor->objects[i];
    // Without this the copy would point into the stored accessor and dangle once that is released.
    if (copies[i].pObject != nullptr) copies[i].pObject = &objects[i];
  }
  *count = n;
  *bindings = copies;
  return S_OK;
}

// The pointer belongs to the map and holds until the accessor's last reference is released; null
// stands for an unknown handle.
const SqlCeAccessors::Accessor* SqlCeAccessors::Find(HACCESSOR handle) const {
  auto it = m_accessors.find(handle);
  return it != m_accessors.end() ? &it->second : nullptr;
}

// --- command ---

SqlCeCommand::SqlCeCommand(SqlCeSession* session) {
  // Counts a reference for the command itself, which needs the session for its database, the last
  // identity and the IDENTITY_INSERT table.
  session->AddRef();
  m_session = ComPtr<SqlCeSession>(session);
}

HRESULT SqlCeCommand::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_INVALIDARG;
  *ppv = nullptr;
  // The object has several interface bases, each with an IUnknown of its own. COM tells objects
  // apart by their IUnknown pointer, so that question must be answered through the same base each
  // time.
  if (riid == IID_IUnknown || riid == IID_ICommandText) return Give(static_cast<ICommandText*>(this), ppv);
  if (riid == IID_ICommand) return Give(static_cast<ICommand*>(this), ppv);
  if (riid == IID_ICommandPrepare) return Give(static_cast<ICommandPrepare*>(this), ppv);
  if (riid == IID_ICommandWithParameters) return Give(static_cast<ICommandWithParameters*>(this), ppv);
  if (riid == IID_IAccessor) return Give(static_cast<IAccessor*>(this), ppv);
  return E_NOINTERFACE;
}

HRESULT SqlCeCommand::Cancel() { return S_OK; }  // nothing runs in the background

HRESULT SqlCeCommand::GetDBSession(REFIID riid, IUnknown** ppSession) {
  if (ppSession == nullptr) return E_INVALIDARG;
  return m_session->QueryInterface(riid, reinterpret_cast<void**>(ppSession));
}

HRESULT SqlCeCommand::GetCommandText(GUID* pguidDialect, LPOLESTR* ppwszCommand) {
  ClearError();
  if (ppwszCommand == nullptr) return E_INVALIDARG;
  *ppwszCommand = nullptr;
  if (!m_hasText) return ReportError(DB_E_NOCOMMAND, u"The command has no text.");
  // The extra character is the terminating zero, which the copy below takes along. The consumer
  // frees the text with CoTaskMemFree.
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((m_text.size() + 1) * sizeof(OLECHAR)));
  if (copy == nullptr) return E_OUTOFMEMORY;
  std::memcpy(copy, m_text.c_str(), (m_text.size() + 1) * sizeof(OLECHAR));
  *ppwszCommand = copy;
  if (pguidDialect != nullptr) *pguidDialect = DBGUID_SQL;
  return S_OK;
}

HRESULT SqlCeCommand::SetCommandText(REFGUID rguidDialect, LPCOLESTR pwszCommand) {
  ClearError();
  if (!(rguidDialect == DBGUID_SQL) && !(rguidDialect == DBGUID_DEFAULT)) {
    return ReportError(DB_E_DIALECTNOTSUPPORTED, u"The provider reads the SQL dialect only.");
  }
  // The old plan belongs to the old text. Dropping it makes the next Prepare or Execute translate
  // anew, and GetParameterInfo fails until then.
  m_prepared = false;
  m_plan = SqlCePlan{};
  // A null or empty text leaves the command without one, and preparing or running it then gives
  // DB_E_NOCOMMAND.
  m_hasText = pwszCommand != nullptr && pwszCommand[0] != 0;
  m_text = m_hasText ? pwszCommand : u"";
  return S_OK;
}

// Translates the text into m_plan, once for as long as m_prepared holds. Prepare and Execute both
// come through here, so a consumer may run a command without preparing it. After a failure
// m_prepared stays false, and the next call starts again from the text.
HRESULT SqlCeCommand::PrepareText() {
  if (!m_hasText) return ReportError(DB_E_NOCOMMAND, u"The command has no text.");
  if (m_prepared) return S_OK;
  const auto& database = m_session->Database();
  HRESULT hr = database->Translate(m_text, &m_plan);
  if (FAILED(hr)) return ReportError(database->LastError());
  // Preparing checks the names against the tables now, not at the first run.
  if (m_plan.kind != SqlCePlan::Kind::kSchema && m_plan.kind != SqlCePlan::Kind::kIdentityInsert) {
    // This statement serves the check alone and is finalized at the end of the block; Execute
    // prepares one of its own for each run.
    StatementGuard guard;
    hr = database->Prepare(m_plan, &guard.statement);
    if (FAILED(hr)) return ReportError(database->LastError());
  }
  m_prepared = true;
  return S_OK;
}

HRESULT SqlCeCommand::Prepare(ULONG) {
  ClearError();
  return PrepareText();
}

HRESULT SqlCeCommand::Unprepare() {
  // The text stays, so a later Execute prepares it again by itself.
  m_prepared = false;
  m_plan = SqlCePlan{};
  return S_OK;
}

// Describes the parameters from the plan, so it needs a prepared command. A plan without
// parameters succeeds with a count of 0 and no memory to free.
HRESULT SqlCeCommand::GetParameterInfo(DB_UPARAMS* pcParams, DBPARAMINFO** prgParamInfo, OLECHAR** ppNamesBuffer) {
  ClearError();
  if (pcParams == nullptr || prgParamInfo == nullptr) return E_INVALIDARG;
  *pcParams = 0;
  *prgParamInfo = nullptr;
  if (ppNamesBuffer != nullptr) *ppNamesBuffer = nullptr;
  if (!m_prepared) return ReportError(DB_E_NOTPREPARED, u"The command is not prepared.");
  size_t count = m_plan.parameters.size();
  if (count == 0) return S_OK;
  auto* info = static_cast<DBPARAMINFO*>(CoTaskMemAlloc(count * sizeof(DBPARAMINFO)));
  if (info == nullptr) return E_OUTOFMEMORY;
  for (size_t i = 0; i < count; ++i) {
    SqlCeColumnType type = ParameterType(m_plan.parameters[i]);
    DBPARAMINFO& p = info[i];
    // Also leaves the name and the type info null: the description carries the ordinal alone, and
    // *ppNamesBuffer stays null.
    std::memset(&p, 0, sizeof(p));
    p.dwFlags = DBPARAMFLAGS_ISINPUT | DBPARAMFLAGS_ISNULLABLE;
    // DBTYPE_UI1 and DBTYPE_BOOL are left out, so TINYINT and BIT parameters are not reported as
    // signed.
    if (type.type == DBTYPE_I2 || type.type == DBTYPE_I4 || type.type == DBTYPE_I8 || type.type == DBTYPE_R8) {
      p.dwFlags |= DBPARAMFLAGS_ISSIGNED;
    }
    // Long binary values are written in the parameter buffer like short
    // ones, so IMAGE is described as plain bytes: the consumer gives their
    // size. Long text says so; its slot is sized by the consumer too.
    if (type.isLong && type.type == DBTYPE_WSTR) p.dwFlags |= DBPARAMFLAGS_ISLONG;
    p.iOrdinal = i + 1;
    // For text this counts characters: a parameter that goes with an NVARCHAR(100) column reports
    // 100, not 200 bytes.
    p.ulParamSize = type.size;
    p.wType = type.type;
    p.bPrecision = type.precision;
    p.bScale = type.scale;
  }
  *pcParams = count;
  *prgParamInfo = info;
  return S_OK;
}

HRESULT SqlCeCommand::AddRefAccessor(HACCESSOR hAccessor, DBREFCOUNT* pcRefCount) {
  ClearError();
  return m_accessors.AddRef(hAccessor, pcRefCount);
}

HRESULT SqlCeCommand::CreateAccessor(DBACCESSORFLAGS dwAccessorFlags, DBCOUNTITEM cBindings,
                                     const DBBINDING rgBindings[], DBLENGTH, HACCESSOR* phAccessor,
                                     DBBINDSTATUS rgStatus[]) {
  ClearError();
  // The 0 says that the number of parameters is not known, since the accessor may be made before
  // the text is prepared. Ordinals that are too high are found by BindAll when the command runs.
  return m_accessors.Create(dwAccessorFlags, cBindings, rgBindings, 0, phAccessor, rgStatus);
}

HRESULT SqlCeCommand::GetBindings(HACCESSOR hAccessor, DBACCESSORFLAGS* pdwAccessorFlags, DBCOUNTITEM* pcBindings,
                                  DBBINDING** prgBindings) {
  ClearError();
  return m_accessors.GetBindings(hAccessor, pdwAccessorFlags, pcBindings, prgBindings);
}

HRESULT SqlCeCommand::ReleaseAccessor(HACCESSOR hAccessor, DBREFCOUNT* pcRefCount) {
  ClearError();
  return m_accessors.Release(hAccessor, pcRefCount);
}

// Works in two steps: it reads the consumer's buffer into `values`, ordered by parameter, then
// walks the plan's bindings and gives SQLite one value for each. The two lists differ, because a
// binding may also be a literal or the last identity, and several may name the same parameter.
// With bindings of parameter 0, a literal and parameter 0 again, one consumer value fills the
// SQLite positions 1 and 3.
HRESULT SqlCeCommand::BindAll(sqlite3_stmt* statement, DBPARAMS* params) {
  const auto& database = m_session->Database();
  // The parameters, by their ordinal, from the consumer's buffer.
  std::vector<SqlCeValue> values(m_plan.parameters.size());
  std::vector<bool> given(m_plan.parameters.size(), false);
  if (!m_plan.parameters.empty()) {
    // Exactly one parameter set is taken. A command without parameters does not look at `params`,
    // which may then be null.
    if (params == nullptr || params->pData == nullptr || params->cParamSets != 1) {
      return ReportError(DB_E_PARAMNOTOPTIONAL, u"The command's parameters have no values.", u"07002");
    }
    const SqlCeAccessors::Accessor* accessor = m_accessors.Find(params->hAccessor);
    if (accessor == nullptr || (accessor->flags & DBACCESSOR_PARAMETERDATA) == 0) {
      return ReportError(DB_E_BADACCESSORHANDLE, u"The parameters' accessor is not one of this command.");
    }
    const auto* buffer = static_cast<const BYTE*>(params->pData);
    for (const DBBINDING& binding : accessor->bindings) {
      // Cannot wrap round: SqlCeAccessors::Create refuses ordinal 0. The test below supplies the
      // upper limit that Create was not given.
      size_t index = binding.iOrdinal - 1;
      if (index >= values.size()) {
        return ReportError(DB_E_BADBINDINFO, u"A binding names a parameter the command does not have.");
      }
      DBSTATUS status = ReadParameter(binding, buffer, m_plan.parameters[index], &values[index]);
      if (status != DBSTATUS_S_OK && status != DBSTATUS_S_ISNULL) {
        return ReportError(DB_E_ERRORSOCCURRED,
                           u"Parameter " + Utf8ToUtf16(std::to_string(index + 1)) + u" cannot be read.", u"22018");
      }
      // A null sent by the consumer counts as given; only a parameter that no binding names is
      // missing.
      given[index] = true;
    }
    // Bindings may come in any order and leave gaps: with three parameters and bindings for 1 and
    // 3, this reports parameter 2.
    for (size_t i = 0; i < given.size(); ++i) {
      if (!given[i]) {
        return ReportError(DB_E_PARAMNOTOPTIONAL,
                           u"Parameter " + Utf8ToUtf16(std::to_string(i + 1)) + u" has no value.", u"07002");
      }
    }
  }
  int index = 1;
  for (const SqlCeBinding& binding : m_plan.bindings) {
    SqlCeValue value;
    switch (binding.kind) {
      case SqlCeBinding::Kind::kParameter:
        value = values[binding.parameter];
        break;
      case SqlCeBinding::Kind::kLiteral:
        value = binding.literal.isText ? SqlCeValue::Text(binding.literal.text)
                                       : SqlCeValue::Real(binding.literal.number);
        break;
      case SqlCeBinding::Kind::kIdentity:
        // Before the first insert, or after one that gave no key, the value stays as constructed.
        if (m_session->Identity().has_value()) value = SqlCeValue::Integer(*m_session->Identity());
        break;
    }
    // SQLite numbers its parameters from 1, and the order of the plan's bindings decides which
    // value goes where.
    HRESULT hr = database->Result(BindValue(statement, index++, value));
    if (FAILED(hr)) return ReportError(database->LastError());
  }
  return S_OK;
}

// Handles the IDENTITY_INSERT switch, which is session state and not a statement for SQLite, and
// holds inserts to it. The session remembers one table name, empty when the switch is off. With
// table A on, switching B on fails, switching B off changes nothing, and switching A off clears
// the name.
HRESULT SqlCeCommand::CheckIdentityInsert() {
  const auto& database = m_session->Database();
  const std::u16string& current = m_session->IdentityInsertTable();
  if (m_plan.kind == SqlCePlan::Kind::kIdentityInsert) {
    if (database->IdentityColumn(m_plan.table).empty()) {
      return ReportError(DB_E_ERRORSINCOMMAND,
                         u"Table `" + m_plan.table + u"` does not have the identity property.", u"42000");
    }
    const bool same = CompareNoCase(current, m_plan.table) == 0;
    // Switching on the table that is already on passes.
    if (m_plan.identityInsert && !current.empty() && !same) {
      return ReportError(DB_E_ERRORSINCOMMAND, u"IDENTITY_INSERT is already ON for table `" + current + u"`.",
                         u"42000");
    }
    if (m_plan.identityInsert)
      m_session->SetIdentityInsertTable(m_plan.table);
    else if (same)
      m_session->SetIdentityInsertTable(u"");
    return S_OK;
  }
  if (m_plan.kind != SqlCePlan::Kind::kInsert) return S_OK;
  const std::u16string column = database->IdentityColumn(m_plan.table);
  // Two kinds of insert need no look at their columns: those into a table without an identity
  // column, and those into the table that is switched on.
  if (column.empty() || (!current.empty() && CompareNoCase(current, m_plan.table) == 0)) return S_OK;
  for (const std::u16string& listed : m_plan.insertColumns) {
    if (CompareNoCase(listed, column) != 0) continue;
    return ReportError(DB_E_ERRORSINCOMMAND,
                       u"An explicit value for the identity column `" + listed +
                           u"` can be given only when IDENTITY_INSERT is ON.",
                       u"42000");
  }
  return S_OK;
}

// Runs the command in a fixed order: prepare the text, apply the identity rules, prepare a fresh
// statement, bind, then step. A select hands its statement to a rowset unstepped; any other
// statement runs to its end here. The outputs are set first, so an early return leaves a null
// rowset and DB_COUNTUNAVAILABLE.
HRESULT SqlCeCommand::Execute(IUnknown* pUnkOuter, REFIID riid, DBPARAMS* pParams, DBROWCOUNT* pcRowsAffected,
                              IUnknown** ppRowset) {
  ClearError();
  if (ppRowset != nullptr) *ppRowset = nullptr;
  if (pcRowsAffected != nullptr) *pcRowsAffected = DB_COUNTUNAVAILABLE;
  if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
  bool wantRowset = !(riid == IID_NULL);
  if (wantRowset && ppRowset == nullptr) return E_INVALIDARG;
  HRESULT hr = PrepareText();
  if (FAILED(hr)) return hr;
  const auto& database = m_session->Database();
  if (!database->IsOpen()) return ReportError(E_UNEXPECTED, u"The data source is closed.");
  hr = CheckIdentityInsert();
  // An IDENTITY_INSERT command is complete at this point, as it changed the session and has
  // nothing to step.
  if (FAILED(hr) || m_plan.kind == SqlCePlan::Kind::kIdentityInsert) return hr;
  StatementGuard guard;
  hr = database->Prepare(m_plan, &guard.statement);
  if (FAILED(hr)) return ReportError(database->LastError());
  hr = BindAll(guard.statement, pParams);
  if (FAILED(hr)) return hr;

  if (m_plan.kind == SqlCePlan::Kind::kSelect) {
    if (pcRowsAffected != nullptr) {
      // The number of rows a select gives: the same query, counted.
      SqlCePlan count = m_plan;
      // The whole select becomes a subquery with its parameters in the same places, so BindAll can
      // fill the counter just as it filled the statement itself. A consumer that passes no
      // pcRowsAffected is spared this second query.
      count.sql = "select count(*) from (" + m_plan.sql + ")";
      StatementGuard counter;
      hr = database->Prepare(count, &counter.statement);
      if (FAILED(hr)) return ReportError(database->LastError());
      hr = BindAll(counter.statement, pParams);
      if (FAILED(hr)) return hr;
      int rc = sqlite3_step(counter.statement);
      // A count gives one row even over an empty result, so any other code is an error. Result is
      // called for its record of the error, which LastError then returns.
      if (rc != SQLITE_ROW) {
        database->Result(rc);
        return ReportError(database->LastError());
      }
      *pcRowsAffected = static_cast<DBROWCOUNT>(sqlite3_column_int64(counter.statement, 0));
    }
    // With IID_NULL the select itself is not stepped; at most its rows were counted.
    if (!wantRowset) return S_OK;
    // From here the rowset has the statement, and the guard holds null and finalizes nothing.
    auto* rowset = new SqlCeRowset(m_session.get(), guard.Release(), m_plan);
    hr = rowset->QueryInterface(riid, reinterpret_cast<void**>(ppRowset));
    // Gives up the creating reference in both cases: after success the consumer's reference keeps
    // the rowset, after a failed QueryInterface nothing does.
    rowset->Release();
    return hr;
  }

  // Rows that such a statement gives are passed over; it has to be stepped until SQLITE_DONE to
  // take full effect.
  int rc = sqlite3_step(guard.statement);
  while (rc == SQLITE_ROW) rc = sqlite3_step(guard.statement);
  if (rc != SQLITE_DONE) {
    database->Result(rc);
    return ReportError(database->LastError());
  }
  if (m_plan.kind == SqlCePlan::Kind::kSchema) {
    database->SchemaChanged();
    // The plan was made against the tables as they were before, so the next run translates the
    // text again. The row count stays at DB_COUNTUNAVAILABLE.
    m_prepared = false;
    return S_OK;
  }
  // sqlite3_changes speaks of the connection's latest insert, update or delete, so it is read
  // before anything else runs there.
  if (pcRowsAffected != nullptr) *pcRowsAffected = sqlite3_changes(database->Handle());
  if (m_plan.kind == SqlCePlan::Kind::kInsert) {
    // @@identity: the key the insert gave, or none for a table without one.
    bool identity = database->HasIdentity(m_plan.table) && sqlite3_changes(database->Handle()) > 0;
    m_session->SetIdentity(identity ? std::optional<LONGLONG>(sqlite3_last_insert_rowid(database->Handle()))
                                    : std::nullopt);
  }
  return S_OK;
}

}  // namespace platform::data
