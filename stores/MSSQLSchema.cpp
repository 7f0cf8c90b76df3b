// CMSSQLDataProvider: the schema of a new file, creating, opening and closing
// it, the version counter, the property table and transactions.
//
// Transactions are real: BeginTransaction starts one on the session, and a
// rollback undoes every statement since, so a failed import leaves the file
// as it was.
#include "platform/base/Bstr.h"
#include "platform/base/Printf.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Thread.h"
#include "storage/MainLog.h"
#include "storage/StoreStrings.h"
#include "stores/MSSQLDataProvider.h"

#include <exception>
#include <string>

namespace {

// The 24 statements of a new file; the column order is the file format.
const LPCTSTR kSchema[] = {
    u"CREATE TABLE VorbelSys (\t PropName NVARCHAR(50) PRIMARY KEY NOT NULL,\t PropValue NVARCHAR(255)\t )",
    u"create table Notes (\t NoteID INT IDENTITY PRIMARY KEY NOT NULL,\t Note NTEXT\t )",
    u"create table Places (\t PlaceID INT IDENTITY PRIMARY KEY NOT NULL,\t Caption NVARCHAR(100),\t NoteID INT,\t "
    u"HideFromTodo INT,\t HideFromItemProps INT,\t OpenHours IMAGE,\t UID NVARCHAR(38),\t Ver BIGINT,\t Latitude "
    u"FLOAT,\t Longitude FLOAT,\t Radius INTEGER\t )",
    u"create table PlaceRelations (\t PlaceID INT NOT NULL,\t ParentPlaceID INT NOT NULL,\t constraint "
    u"pkPlaceRelations PRIMARY KEY (PlaceID, ParentPlaceID)\t )",
    u"create table TodoItems (TodoItemID INT IDENTITY PRIMARY KEY NOT NULL,ParentItemID INT,ItemIndex INT,Caption "
    u"NVARCHAR(255),IsComplete INT,Importance INT,Urgency INT,HideInToDo INT,HideInToDoThisTask INT,GoalFor "
    u"INT,ScheduleType INT,CompletionDateTime Datetime,DueDateTime Datetime,EstimateMin FLOAT,EstimateMax "
    u"FLOAT,RecType INT,RecStartDate Datetime,RecEndDate Datetime,RecOccurrences INT,RecInterval INT,RecInstance "
    u"INT,RecDOWMask INT,RecDayOfMonth INT,RecMonthOfYear INT,RecUseCompletionDate INT,RecUncompleteSubtasks "
    u"INT,RecGeneratedCount INT,CompleteInOrder INT,Effort INT,IsProject INT,ProjectStatus INT,NoteID "
    u"INT,CreatedDate Datetime,LastModified Datetime,IsExpanded INT,RecUncomplIfCompl INT,RecHourDelta "
    u"FLOAT,RecDNCCCopy INT,RecRecurWSC INT,UID NVARCHAR(38),Ver BIGINT,DependOper INT,StartDateTime "
    u"Datetime,FlagID INT,Starred INT,StarToggleDateTime Datetime)",
    u"create table TodoItemPlaces (\t TodoItemID INT NOT NULL,\t PlaceID INT NOT NULL,\t constraint "
    u"pkTodoItemPlaces PRIMARY KEY (TodoItemID, PlaceID)\t )",
    u"create table DeletedItems (\t UID NVARCHAR(38) NOT NULL,\t ObjectType INT NOT NULL,\t DeleteDate Datetime,\t "
    u"Ver BIGINT,\t constraint pkDeletedItems PRIMARY KEY (UID, ObjectType)\t )",
    u"create index idx_TodoItems_ParentID on TodoItems (ParentItemID)",
    u"create table Reminders (\t ReminderID INT IDENTITY PRIMARY KEY NOT NULL,\t TodoItemID INT NOT NULL,\t "
    u"Reminder FLOAT,\t NextAlert FLOAT,\t AutoAlert INT,\t AutoAlertDelta FLOAT,\t LimitAutoAlertCount INT,\t "
    u"MaxAutoAlertCount INT,\t AutoAlertIndex INT,\t ReminderState INT,\t AlertAction INT,\t Email "
    u"NVARCHAR(255),\t AppPath NVARCHAR(255),\t AudioFile NVARCHAR(255),\t PPCAudioFile NVARCHAR(255)\t )",
    u"create index idx_Reminders_TodoItemID on Reminders (TodoItemID)",
    u"create table TodoPredecessors (\t TodoItemID INT NOT NULL,\t LinkedItemID INT NOT NULL,\t constraint "
    u"pkTodoPredecessors PRIMARY KEY (TodoItemID, LinkedItemID)\t )",
    u"create index idx_TodoPredecessors_TodoItemID on TodoPredecessors (TodoItemID)",
    u"create table InetSync (\t Server NVARCHAR(255) NOT NULL,\t FileUID NVARCHAR(50) NOT NULL,\t FileName "
    u"NVARCHAR(50),\t FileDescription NTEXT,\t LastSentTS BIGINT,\t LastRecvTS BIGINT,\t LastSyncDate Datetime,\t "
    u"LastDirection INT,\t LastConflRes INT,\t constraint pkInetSync PRIMARY KEY (Server, FileUID)\t )",
    u"create index v3_idx_Notes_NoteID on Notes (NoteID)",
    u"create index v3_idx_Places_PlaceID on Places (PlaceID)",
    u"create index v3_idx_TodoItems_TodoItemID on TodoItems (TodoItemID)",
    u"create index v3_idx_Reminders_ReminderID on Reminders (ReminderID)",
    u"create table Flags (\t FlagID INT IDENTITY PRIMARY KEY NOT NULL,\t Caption NVARCHAR(100),\t HideInSelector "
    u"INT,\t [Index] INT,\t Shortcut INT,\t Icon IMAGE,\t UID NVARCHAR(38),\t Ver BIGINT\t )",
    u"create table ColorCoding (ColorCodingID INT IDENTITY PRIMARY KEY NOT NULL,TodoItemID INTEGER NOT NULL,Font "
    u"NVARCHAR(50),Size INT,Bold INT,Italic INT,Underline INT,Strikethrough INT,FontColor INT,HighlightColor "
    u"INT,ChildrenIheritColorCoding INT,UnderlineColor INT,SideBarColor INT,BackgroundColor1_1 "
    u"INT,BackgroundColor1_2 INT,BackgroundColor2_1 INT,BackgroundColor2_2 INT,UnderlineEntireRowColor "
    u"INT,UnderlineEntireRowthickness INT,UnderlineDotted INT,BackgroundGradientToCenter "
    u"INT,IndentRowLineAndBackground INT)",
    u"create index idx_ColorCoding_ColorCodingID on ColorCoding (ColorCodingID)",
    u"create index idx_ColorCoding_TodoItemID on ColorCoding (TodoItemID)",
    u"create table ViewIndexes (ViewID INT NOT NULL,TodoItemID INT NOT NULL,ItemIndex INT NOT NULL,Ver BIGINT NOT "
    u"NULL)",
    u"create index idx_ViewIndexes_ViewID on ViewIndexes (ViewID)",
    u"create index idx_ViewIndexes_TodoItemID on ViewIndexes (TodoItemID)",
};
// Also catches a lost comma: two neighbouring literals would join into one statement, the count
// would drop to 23 and the build would stop. A new statement needs this number raised.
static_assert(std::size(kSchema) == 24);

// Lets the methods below accept null strings, since the result can always be copied, logged or
// indexed. It returns the argument itself, so it lives no longer than that.
LPCTSTR OrEmpty(LPCTSTR text) { return text != nullptr ? text : u""; }

}  // namespace

BOOL CMSSQLDataProvider::IsValidFile(LPCTSTR path) {
  return CDataProvider::IsValidSQLCeFile(SysAllocString(OrEmpty(path)));
}

HRESULT CMSSQLDataProvider::CheckDBStructure(IDBCreateCommand* session) {
  CLog* log = GetLog();
  log->Write(u"CMSSQLDataProvider::CheckDBStructure(0x%.8x)", static_cast<unsigned>(reinterpret_cast<uintptr_t>(session)));
  log->Write(u"CMSSQLDataProvider::CheckDBStructure() = 0x%.8x", S_OK);
  return S_OK;
}

// Builds the file through a data source and session of its own; m_session and m_createSession are
// not touched, so the new file still has to be opened with Open. The login argument is ignored.
HRESULT CMSSQLDataProvider::CreateDatabase(LPCTSTR path, LPCTSTR, LPCTSTR password) {
  ClearLastErrorText();
  ComPtr<IDBInitialize> initializer;
  HRESULT hr = CreateSqlCeInstance(CLSID_SQLSERVERCE_3_5, nullptr, CLSCTX_INPROC_SERVER, IID_IDBInitialize,
                                   initializer.OutVoid());
  // The engine may be present but not registered. It is registered and the creation tried once
  // more; a second failure is final and skips all the steps below.
  if (hr == REGDB_E_CLASSNOTREG) {
    RegisterEngineComponents();
    hr = CreateSqlCeInstance(CLSID_SQLSERVERCE_3_5, nullptr, CLSCTX_INPROC_SERVER, IID_IDBInitialize,
                             initializer.OutVoid());
  }
  ComPtr<IDBDataSourceAdmin> admin;
  if (SUCCEEDED(hr)) hr = initializer.As(IID_IDBDataSourceAdmin, &admin);
  bool withPassword = password != nullptr && password[0] != 0;
  // The property variants below only borrow these two strings, so both must stay alive until
  // CreateDataSource has returned.
  CBstr pathText = CBstr::Copy(OrEmpty(path));
  CBstr passwordText = CBstr::Copy(OrEmpty(password));
  DBPROP dbProps[1] = {};
  dbProps[0].dwPropertyID = DBPROP_INIT_DATASOURCE;
  dbProps[0].vValue.vt = VT_BSTR;
  dbProps[0].vValue.bstrVal = pathText.Get();
  DBPROP providerProps[2] = {};
  providerProps[0].dwPropertyID = DBPROP_SSCE_ENCRYPTDATABASE;
  providerProps[0].vValue.vt = VT_BOOL;
  providerProps[0].vValue.boolVal = withPassword ? VARIANT_TRUE : VARIANT_FALSE;
  providerProps[1].dwPropertyID = DBPROP_SSCE_DBPASSWORD;
  providerProps[1].vValue.vt = VT_BSTR;
  providerProps[1].vValue.bstrVal = passwordText.Get();
  // The provider set always says whether to encrypt, but its count takes in the password entry
  // only when there is a password: 2 with one, 1 without.
  DBPROPSET sets[2] = {{dbProps, 1, DBPROPSET_DBINIT},
                       {providerProps, static_cast<ULONG>(withPassword ? 2 : 1), DBPROPSET_SSCE_DBINIT}};
  ComPtr<IUnknown> session;
  ComPtr<IDBCreateCommand> creator;
  ComPtr<ICommandText> command;
  if (SUCCEEDED(hr)) {
    // The new file replaces any file at this path. The deletion waits until the engine's
    // interfaces are there, directly before the creation that needs the name free.
    DeleteFile(OrEmpty(path));
    hr = admin->CreateDataSource(2, sets, nullptr, IID_IUnknown, session.Out());
  }
  if (SUCCEEDED(hr)) hr = session.As(IID_IDBCreateCommand, &creator);
  if (SUCCEEDED(hr)) hr = creator->CreateCommand(nullptr, IID_ICommandText, reinterpret_cast<IUnknown**>(command.Out()));
  // One command object runs the statements in array order, which puts each table before its
  // indexes. The first failure ends the loop through hr, and the message with the path is set
  // there.
  for (size_t i = 0; SUCCEEDED(hr) && i < std::size(kSchema); ++i) {
    hr = command->SetCommandText(DBGUID_SQL, kSchema[i]);
    if (SUCCEEDED(hr)) hr = command->Execute(nullptr, IID_NULL, nullptr, nullptr, nullptr);
    if (FAILED(hr)) SetErrorTextWithPath(IDS_STORE_CREATE_ERROR, path);
  }
  // The order matters: command and session must be gone before Uninitialize, because OLE DB
  // refuses to shut down a data source with open sessions. The file must also be let go before the
  // deletion below can succeed.
  command.Reset();
  creator.Reset();
  session.Reset();
  admin.Reset();
  if (initializer) initializer->Uninitialize();
  initializer.Reset();
  if (FAILED(hr)) {
    // Whichever step failed, the file is removed, so that a half-built schema is not left behind
    // to be opened later.
    DeleteFile(OrEmpty(path));
    // The general message is only a fallback. The text was cleared on entry, so any text found
    // here came from a step that knew more about the failure.
    if (GetLastErrorText().IsEmpty()) {
      SetErrorText(IDS_STORE_NEW_DATABASE_ERROR, u"Error creating the database, hr = 0x%.8x", hr);
    }
  }
  return hr;
}

// InternalOpen fills the two session members; if it fails, nothing further is done. The arguments
// are then kept for OpenKept, and the counters are loaded last because that takes queries on the
// open session. A counter failure closes the store and outranks the result of the structure check.
HRESULT CMSSQLDataProvider::Open(LPCTSTR path, LPCTSTR login, LPCTSTR password, LONG openOptions,
                                 BOOL bCheckStructure) {
  HRESULT hr = InternalOpen(path, login, password, openOptions, &m_createSession, &m_session);
  if (FAILED(hr)) return hr;
  if (bCheckStructure) hr = CheckDBStructure(m_session);
  StoreOpenArguments(path, login, password, openOptions);
  const HRESULT counters = InitCounters();
  return FAILED(counters) ? CloseFailedOpen(path, counters) : hr;
}

// Follows the path of Open without the structure check. With bInitCounters false, a counter
// failure is dropped and the store stays open with the success code of InternalOpen.
HRESULT CMSSQLDataProvider::OpenWithoutCheck(LPCTSTR path, LPCTSTR login, LPCTSTR password, LONG openOptions,
                                             BOOL bInitCounters) {
  HRESULT hr = InternalOpen(path, login, password, openOptions, &m_createSession, &m_session);
  if (FAILED(hr)) return hr;
  StoreOpenArguments(path, login, password, openOptions);
  // The counters are read either way; only an open that asked for them
  // fails without them.
  const HRESULT counters = InitCounters();
  return FAILED(counters) && bInitCounters ? CloseFailedOpen(path, counters) : hr;
}

// Counters that cannot be read would have stamps handed out from nothing:
// the open does not stand without them.
HRESULT CMSSQLDataProvider::CloseFailedOpen(LPCTSTR path, HRESULT hr) {
  GetLog()->Error(u"The counters of %s cannot be read, hr = 0x%.8x", OrEmpty(path), static_cast<unsigned>(hr));
  // Close clears the last error text, so it has to run before the message for the caller is set.
  Close();
  SetErrorTextWithPath(IDS_STORE_CONNECT_ERROR, path);
  return hr;
}

// Opens again with the arguments of the last open. They are copied first because Open stores its
// arguments anew, and the getters' own strings could be replaced while they are still being read.
HRESULT CMSSQLDataProvider::OpenKept(BOOL bCheckStructure) {
  CBstr path = CBstr::Copy(OrEmpty(GetFilePath()));
  CBstr login = CBstr::Copy(OrEmpty(GetLogin()));
  CBstr password = CBstr::Copy(OrEmpty(GetPassword()));
  return Open(path.Get(), login.Get(), password.Get(), GetOpenOptions(), bCheckStructure);
}

// Can be called on a closed store: with both session members null it only clears the error text
// and returns S_OK. Otherwise it commits, releases the session, then its creator, and shuts the
// data source down last.
HRESULT CMSSQLDataProvider::Close() {
  CLog* log = GetLog();
  log->Enter(u"CMSSQLDataProvider::Close()");
  ClearLastErrorText();
  HRESULT result = S_OK;
  try {
    if (m_session != nullptr || m_createSession != nullptr) {
      // As with every store, closing keeps what a transaction still open
      // changed; a commit that fails is the result of the close.
      if (m_transaction) result = CommitTransaction();
      // A failed commit is logged and remembered but does not stop the close; the references are
      // released all the same.
      if (FAILED(result)) log->Error(u"The open transaction was not committed, hr = 0x%.8x", result);
      // Fetched before the releases, since m_createSession is the way to reach it. This extra
      // reference keeps the data source alive until Uninitialize can be called on it.
      ComPtr<IDBInitialize> initializer;
      HRESULT hr = m_createSession != nullptr ? m_createSession->QueryInterface(IID_IDBInitialize, initializer.OutVoid())
                                              : E_UNEXPECTED;
      log->Write(u"DB Init = 0x%.8x, hr = 0x%.8x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(initializer.get())), hr);
      // Only the store's own references: a sync provider or command that
      // still holds the session keeps it alive until it lets go.
      if (m_session != nullptr) {
        log->Write(u"Releasing session intf");
        log->Write(u"Release result is %i", static_cast<int>(m_session->Release()));
        m_session = nullptr;
      }
      if (m_createSession != nullptr) {
        log->Write(u"Releasing create session intf");
        log->Write(u"Release result is %i", static_cast<int>(m_createSession->Release()));
        m_createSession = nullptr;
      }
      if (initializer) {
        log->Write(u"Uninitializing");
        // The outcome of the shutdown is only logged; the method's result speaks for the commit
        // alone.
        log->Write(u"Uninitialized, hr = 0x%.8x", initializer->Uninitialize());
      }
    }
  } catch (const std::exception&) {
    log->Error(u"An unhandled exception has occured in CMSSQLDataProvider::Close()");
  }
  log->Leave(u"CMSSQLDataProvider::Close() = 0x%.8x", result);
  return result;
}

HRESULT CMSSQLDataProvider::Reopen(BOOL bFastReopen) {
  CLog* log = GetLog();
  log->Enter(u"CMSSQLDataProvider::Reopen(bFastReopen: %i)", bFastReopen);
  // S_FALSE is the answer when the store was not open and there was nothing to reopen.
  HRESULT hr = S_FALSE;
  // Refused because Close would commit the open transaction, and its owner could then no longer
  // roll it back.
  if (m_transaction) {
    hr = RefuseInTransaction(u"CMSSQLDataProvider::Reopen()");
  } else if (IsOpen()) {
    Close();
    // The file passed through an open before, so the structure check is left out. If this open
    // fails, the store remains closed.
    hr = OpenKept(FALSE);
  }
  log->Leave(u"CMSSQLDataProvider::Reopen() = 0x%.8x", hr);
  return hr;
}

// --- transactions ---

HRESULT CMSSQLDataProvider::BeginTransaction() {
  // Transactions do not nest. A second begin returns S_OK and joins the running one, and the first
  // commit or rollback then ends it for everybody. Without a session there is nothing to start,
  // which counts as success too.
  if (m_session == nullptr || m_transaction) return S_OK;
  ComPtr<ITransactionLocal> transaction;
  HRESULT hr = m_session->QueryInterface(IID_ITransactionLocal, transaction.OutVoid());
  if (SUCCEEDED(hr)) hr = transaction->StartTransaction(ISOLATIONLEVEL_READCOMMITTED, 0, nullptr, nullptr);
  // Set only once the engine has really started, so that commit and rollback do nothing after a
  // failed begin.
  if (SUCCEEDED(hr)) m_transaction = true;
  return hr;
}

HRESULT CMSSQLDataProvider::RollbackTransaction() {
  // S_FALSE tells the caller that nothing was undone; CommitTransaction returns S_OK in the same
  // situation.
  if (m_session == nullptr || !m_transaction) return S_FALSE;
  // Cleared before the engine is asked, so even a failed abort leaves the store outside a
  // transaction and a later Close does not try to commit it.
  m_transaction = false;
  ComPtr<ITransactionLocal> transaction;
  HRESULT hr = m_session->QueryInterface(IID_ITransactionLocal, transaction.OutVoid());
  if (SUCCEEDED(hr)) hr = transaction->Abort(nullptr, FALSE, FALSE);
  // The counter is read again from the file: the stamps taken inside the
  // transaction went with the rows it undid.
  if (SUCCEEDED(hr)) DoInitCounters();
  return hr;
}

HRESULT CMSSQLDataProvider::CommitTransaction() {
  if (m_session == nullptr || !m_transaction) return S_OK;
  // Cleared up front as in RollbackTransaction, which also lets the counters below be read again
  // with no transaction marked as open.
  m_transaction = false;
  ComPtr<ITransactionLocal> transaction;
  HRESULT hr = m_session->QueryInterface(IID_ITransactionLocal, transaction.OutVoid());
  if (SUCCEEDED(hr)) hr = transaction->Commit(FALSE, 0, 0);
  // Without the interface there is nothing to call Abort on; a failed QueryInterface is simply
  // returned.
  if (FAILED(hr) && transaction) {
    // A refused commit ends the transaction all the same (the engine may
    // have ended it itself): no later write joins it, no close commits it,
    // and the counter is read again from the file. The refusal's text stays.
    const CBstr why = GetLastErrorText();
    transaction->Abort(nullptr, FALSE, FALSE);
    DoInitCounters();
    SetLastErrorText(0, why.Text());
  }
  // Returns the commit's own failure, not the outcome of the abort or of the counter reload.
  return hr;
}

// Runs the work in a transaction of its own, or inside the one already open. In the second case
// its result goes straight back, and whoever began the transaction decides on commit or rollback.
// With no session the work runs bare. If the begin fails, the work is not called at all.
HRESULT CMSSQLDataProvider::RunAtomically(const std::function<HRESULT()>& work) {
  if (m_transaction || m_session == nullptr) return work();
  const HRESULT hr = BeginTransaction();
  if (FAILED(hr)) return hr;
  // The work's result is handed to EndTransaction, whose return value becomes the result of the
  // whole.
  return EndTransaction(work());
}

// --- counters ---

HRESULT CMSSQLDataProvider::DoInitCounters() { return ReloadCounters(); }

HRESULT CMSSQLDataProvider::FindNewestStamp(LONGLONG* newest) {
  *newest = 0;
  // Takes the highest Ver over all versioned tables: with maxima of 12, NULL and 40 the result is
  // 40, and with no stamps at all it stays 0. If a query fails, the number found so far remains in
  // newest, so callers must look at the HRESULT first.
  for (LPCTSTR table : kVersionedTables) {
    // The cast fixes the result type as bigint, which is the VT_I8 tested below.
    const std::u16string query = std::u16string(u"select cast(Max(Ver) as bigint) from ") + table;
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = ExecuteScalar(query.c_str(), &value);
    if (FAILED(hr)) return hr;
    // Max over an empty table is NULL and arrives as another variant type, so such a table is
    // passed over.
    if (value.vt == VT_I8 && value.llVal > *newest) *newest = value.llVal;
    VariantClear(&value);
  }
  return S_OK;
}

// Retries only after an exception, once and after half a second. A failed HRESULT goes back at
// once, and an exception from the second attempt reaches the caller.
HRESULT CMSSQLDataProvider::InitCounters() {
  try {
    return DoInitCounters();
  } catch (const std::exception&) {
    Sleep(500);
    return DoInitCounters();
  }
}

// --- properties ---

HRESULT CMSSQLDataProvider::GetSysProperty(LPCTSTR name, BSTR* value) {
  // The old string is freed, so value must point to null or a valid BSTR, not to an uninitialised
  // variable. From here on it holds a string the caller owns, empty unless a value is found.
  SysFreeString(*value);
  *value = SysAllocString(u"");
  MSSQLStatement statement(u"select PropValue from VorbelSys where PropName = ");
  statement.Quoted(OrEmpty(name));
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = ExecuteScalar(statement.c_str(), &result);
  if (FAILED(hr)) return hr;
  // A property that is missing and one whose value is NULL look the same: neither gives a string,
  // and both return S_FALSE with the empty text. S_OK means a value was found, even an empty one.
  if (result.vt == VT_BSTR) {
    // Releases the empty placeholder from above before the found text takes its place.
    SysFreeString(*value);
    *value = SysAllocString(result.bstrVal != nullptr ? result.bstrVal : u"");
  } else {
    hr = S_FALSE;
  }
  VariantClear(&result);
  return hr;
}

HRESULT CMSSQLDataProvider::SetSysProperty(LPCTSTR name, BSTR value) {
  // The incoming BSTR is handed to owned at once, so it is released on every way out; the caller
  // must not free it or use it afterwards.
  CBstr owned;
  owned.Reset(value);
  MSSQLStatement count(u"select count(1) from VorbelSys where PropName = ");
  count.Quoted(OrEmpty(name));
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = ExecuteScalar(count.c_str(), &result);
  // A count of 1 leads to the update and 0 to the insert. A failed count also leads to the insert;
  // if the property exists after all, the primary key on PropName rejects the second row.
  bool exists = SUCCEEDED(hr) && result.vt == VT_I4 && result.lVal > 0;
  VariantClear(&result);
  MSSQLStatement statement;
  if (exists) {
    statement << u"update VorbelSys set PropValue=";
    statement.Quoted(OrEmpty(owned.Get())) << u" where PropName=";
    statement.Quoted(OrEmpty(name));
  } else {
    statement << u"insert into VorbelSys (PropValue, PropName) values (";
    // The value comes before the name, matching the column list (PropValue, PropName) in the line
    // above.
    statement.Quoted(OrEmpty(owned.Get())) << u", ";
    statement.Quoted(OrEmpty(name)) << u")";
  }
  // The result is that of the update or insert; a failure of the count is not reported separately.
  return ExecuteNonQuery(statement.c_str());
}

HRESULT CMSSQLDataProvider::DumpSysProperties() {
  ClearLastErrorText();
  CLog* log = GetLog();
  // Sorted by name, so that the dumps of two files can be compared line by line. The callback
  // answers S_OK for each row, so a failure returned here comes from running the query.
  return ForEachRow(u"select PropName, PropValue from VorbelSys order by PropName", [log](const MSSQLRow& row) {
    log->Write(u"name: `%s`\t\tvalue: `%s`", GetStringValue(row, 0).c_str(), GetStringValue(row, 1).c_str());
    return S_OK;
  });
}
