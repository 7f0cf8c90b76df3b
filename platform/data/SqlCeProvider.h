// The objects of the SQL Server Compact OLE DB provider (platform/data/OleDb.h
// has the interfaces), over one SqlCeDatabase each:
//
//   SqlCeDataSource  DBPROP_INIT_DATASOURCE (the file's platform path), the
//                    password and the encryption switch; Initialize opens the
//                    file, CreateDataSource makes a new one (the file must
//                    not exist), Uninitialize closes it once no session is
//                    left (DB_E_OBJECTOPEN before that).
//   SqlCeSession     holds its data source; makes commands; one local
//                    transaction at a time (a transaction still open when the
//                    session goes is rolled back); keeps @@identity.
//   SqlCeCommand     text in the SQL dialect (platform/data/SqlCeTranslator.h),
//                    prepared or not; parameters through a parameter accessor
//                    and one parameter set. A select gives a rowset, any other
//                    statement the number of rows it changed.
//   SqlCeRowset      forward only; GetNextRows keeps a copy of each fetched
//                    row until ReleaseRows, so rows can be read in any order.
//   SqlCeEngine      the compacting copy.
// Every failure leaves an error object with the thread (GetErrorInfo): one
// record with the description, the SQL state and the engine's own code.
//
// Thread rules: see OleDb.h.
#pragma once

#include "platform/data/OleDb.h"
#include "platform/data/SqlCeDatabase.h"
#include "platform/data/SqlCeValues.h"

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::data {

// A COM object with the interfaces `Interfaces...`: one reference count;
// the derived class answers QueryInterface.
template <class... Interfaces>
class ComObject : public Interfaces... {
 public:
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;

  // Hands out `pointer` (an interface of this object) with a reference.
  HRESULT Give(void* pointer, void** ppv) {
    *ppv = pointer;
    AddRef();
    return S_OK;
  }

 private:
  std::atomic<ULONG> m_refs{1};
};

// Leaves the failure with the thread (null clears it) and returns its result.
HRESULT ReportError(const SqlCeError& error);
inline HRESULT ReportError(HRESULT hr, std::u16string description, const char16_t* sqlState = u"HY000") {
  return ReportError(SqlCeError{hr, std::move(description), 0, sqlState});
}
void ClearError();

// The accessors of a command or a rowset.
class SqlCeAccessors {
 public:
  struct Accessor {
    DBACCESSORFLAGS flags = 0;
    std::vector<DBBINDING> bindings;
    std::vector<DBOBJECT> objects;  // the bindings' object descriptions, copied
    ULONG refs = 1;
  };

  // `columns`: the row's column count, to check ordinals against (0: not known yet).
  HRESULT Create(DBACCESSORFLAGS flags, DBCOUNTITEM count, const DBBINDING bindings[], DBORDINAL columns,
                 HACCESSOR* handle, DBBINDSTATUS status[]);
  HRESULT AddRef(HACCESSOR handle, DBREFCOUNT* refs);
  HRESULT Release(HACCESSOR handle, DBREFCOUNT* refs);
  // Copies of the bindings in new memory (CoTaskMemAlloc, one block).
  HRESULT GetBindings(HACCESSOR handle, DBACCESSORFLAGS* flags, DBCOUNTITEM* count, DBBINDING** bindings) const;
  const Accessor* Find(HACCESSOR handle) const;

 private:
  std::map<HACCESSOR, Accessor> m_accessors;
  HACCESSOR m_next = 1;
};

class SqlCeSession;

class SqlCeDataSource final
    : public ComObject<IDBInitialize, IDBProperties, IDBCreateSession, IDBDataSourceAdmin> {
 public:
  SqlCeDataSource() = default;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  HRESULT Initialize() override;
  HRESULT Uninitialize() override;
  HRESULT SetProperties(ULONG cPropertySets, DBPROPSET rgPropertySets[]) override;
  HRESULT CreateSession(IUnknown* pUnkOuter, REFIID riid, IUnknown** ppDBSession) override;
  HRESULT CreateDataSource(ULONG cPropertySets, DBPROPSET rgPropertySets[], IUnknown* pUnkOuter, REFIID riid,
                           IUnknown** ppDBSession) override;

  const std::shared_ptr<SqlCeDatabase>& Database() const { return m_database; }
  void SessionEnded() { --m_sessions; }

 private:
  ~SqlCeDataSource() override;

  std::u16string m_path;
  std::u16string m_password;
  bool m_encrypt = false;
  std::shared_ptr<SqlCeDatabase> m_database;
  std::atomic<int> m_sessions{0};
};

class SqlCeSession final : public ComObject<IDBCreateCommand, ITransactionLocal> {
 public:
  explicit SqlCeSession(SqlCeDataSource* dataSource);

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  HRESULT CreateCommand(IUnknown* pUnkOuter, REFIID riid, IUnknown** ppCommand) override;
  HRESULT Commit(BOOL fRetaining, DWORD grfTC, DWORD grfRM) override;
  HRESULT Abort(BOID* pboidReason, BOOL fRetaining, BOOL fAsync) override;
  HRESULT GetTransactionInfo(XACTTRANSINFO* pinfo) override;
  HRESULT GetOptionsObject(ITransactionOptions** ppOptions) override;
  HRESULT StartTransaction(ISOLEVEL isoLevel, ULONG isoFlags, ITransactionOptions* pOtherOptions,
                           ULONG* pulTransactionLevel) override;

  const std::shared_ptr<SqlCeDatabase>& Database() const { return m_database; }
  // @@identity: the last identity value an insert of this session made
  // (none after an insert into a table without one).
  const std::optional<LONGLONG>& Identity() const { return m_identity; }
  void SetIdentity(std::optional<LONGLONG> identity) { m_identity = identity; }
  // The table whose identity column takes explicit values now (SET
  // IDENTITY_INSERT ... ON); empty for none.
  const std::u16string& IdentityInsertTable() const { return m_identityInsertTable; }
  void SetIdentityInsertTable(std::u16string table) { m_identityInsertTable = std::move(table); }

 private:
  ~SqlCeSession() override;

  ComPtr<SqlCeDataSource> m_dataSource;
  std::shared_ptr<SqlCeDatabase> m_database;
  std::optional<LONGLONG> m_identity;
  std::u16string m_identityInsertTable;
  bool m_transaction = false;  // this session started the database's open transaction
};

class SqlCeCommand final
    : public ComObject<ICommandText, ICommandPrepare, ICommandWithParameters, IAccessor> {
 public:
  explicit SqlCeCommand(SqlCeSession* session);

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  HRESULT Cancel() override;
  HRESULT Execute(IUnknown* pUnkOuter, REFIID riid, DBPARAMS* pParams, DBROWCOUNT* pcRowsAffected,
                  IUnknown** ppRowset) override;
  HRESULT GetDBSession(REFIID riid, IUnknown** ppSession) override;
  HRESULT GetCommandText(GUID* pguidDialect, LPOLESTR* ppwszCommand) override;
  HRESULT SetCommandText(REFGUID rguidDialect, LPCOLESTR pwszCommand) override;
  HRESULT Prepare(ULONG cExpectedRuns) override;
  HRESULT Unprepare() override;
  HRESULT GetParameterInfo(DB_UPARAMS* pcParams, DBPARAMINFO** prgParamInfo, OLECHAR** ppNamesBuffer) override;
  HRESULT AddRefAccessor(HACCESSOR hAccessor, DBREFCOUNT* pcRefCount) override;
  HRESULT CreateAccessor(DBACCESSORFLAGS dwAccessorFlags, DBCOUNTITEM cBindings, const DBBINDING rgBindings[],
                         DBLENGTH cbRowSize, HACCESSOR* phAccessor, DBBINDSTATUS rgStatus[]) override;
  HRESULT GetBindings(HACCESSOR hAccessor, DBACCESSORFLAGS* pdwAccessorFlags, DBCOUNTITEM* pcBindings,
                      DBBINDING** prgBindings) override;
  HRESULT ReleaseAccessor(HACCESSOR hAccessor, DBREFCOUNT* pcRefCount) override;

 private:
  ~SqlCeCommand() override = default;
  HRESULT PrepareText();
  // SET IDENTITY_INSERT, and an INSERT's explicit identity value, against
  // the session's switch.
  HRESULT CheckIdentityInsert();
  // Binds the plan's values: literals, @@identity and the consumer's parameters.
  HRESULT BindAll(sqlite3_stmt* statement, DBPARAMS* params);

  ComPtr<SqlCeSession> m_session;
  std::u16string m_text;
  bool m_hasText = false;
  bool m_prepared = false;
  SqlCePlan m_plan;
  SqlCeAccessors m_accessors;
};

class SqlCeRowset final : public ComObject<IRowset, IColumnsInfo, IAccessor> {
 public:
  // Takes over the statement, which is bound and not stepped yet.
  SqlCeRowset(SqlCeSession* session, sqlite3_stmt* statement, const SqlCePlan& plan);

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  HRESULT AddRefRows(DBCOUNTITEM cRows, const HROW rghRows[], DBREFCOUNT rgRefCounts[],
                     DBROWSTATUS rgRowStatus[]) override;
  HRESULT GetData(HROW hRow, HACCESSOR hAccessor, void* pData) override;
  HRESULT GetNextRows(HCHAPTER hReserved, DBROWOFFSET lRowsOffset, DBROWCOUNT cRows, DBCOUNTITEM* pcRowsObtained,
                      HROW** prghRows) override;
  HRESULT ReleaseRows(DBCOUNTITEM cRows, const HROW rghRows[], DBROWOPTIONS rgRowOptions[],
                      DBREFCOUNT rgRefCounts[], DBROWSTATUS rgRowStatus[]) override;
  HRESULT RestartPosition(HCHAPTER hReserved) override;
  HRESULT GetColumnInfo(DBORDINAL* pcColumns, DBCOLUMNINFO** prgInfo, OLECHAR** ppStringsBuffer) override;
  HRESULT AddRefAccessor(HACCESSOR hAccessor, DBREFCOUNT* pcRefCount) override;
  HRESULT CreateAccessor(DBACCESSORFLAGS dwAccessorFlags, DBCOUNTITEM cBindings, const DBBINDING rgBindings[],
                         DBLENGTH cbRowSize, HACCESSOR* phAccessor, DBBINDSTATUS rgStatus[]) override;
  HRESULT GetBindings(HACCESSOR hAccessor, DBACCESSORFLAGS* pdwAccessorFlags, DBCOUNTITEM* pcBindings,
                      DBBINDING** prgBindings) override;
  HRESULT ReleaseAccessor(HACCESSOR hAccessor, DBREFCOUNT* pcRefCount) override;

 private:
  struct Column {
    std::u16string name;
    SqlCeColumnType type;
  };
  struct Row {
    std::vector<SqlCeValue> values;
    ULONG refs = 1;
  };

  ~SqlCeRowset() override;

  ComPtr<SqlCeSession> m_session;
  std::shared_ptr<SqlCeDatabase> m_database;
  sqlite3_stmt* m_statement;
  bool m_ended = false;
  std::vector<Column> m_columns;
  std::map<HROW, Row> m_rows;
  HROW m_nextRow = 1;
  SqlCeAccessors m_accessors;
};

class SqlCeEngine final : public ComObject<ISSCEEngine> {
 public:
  SqlCeEngine() = default;
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  HRESULT CompactDatabase(BSTR bstrSourceConnection, BSTR bstrDestConnection) override;

 private:
  ~SqlCeEngine() override = default;
};

// The keys of a connection text ("Data Source", "Password"), without
// regard to case; false for a text that cannot be read.
bool ParseConnectionText(std::u16string_view text, std::u16string* dataSource, std::u16string* password);

}  // namespace platform::data
