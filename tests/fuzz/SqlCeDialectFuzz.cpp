// The SQL Server Compact dialect through the whole provider: a statement is
// translated, prepared and run on a small database of the store's kinds of
// tables, with parameter values of any type, and its rows are read through
// bindings of the types the columns report.
// Input: the statement as UTF-8 up to a zero byte, then for each parameter
// a type pick, a NULL flag and its value's bytes.
//
// Properties: a translation binds exactly the '?' marks of its SQLite text;
// a failure leaves an error object with a description; nothing is read or
// written outside the buffers; every change is rolled back.
// fuzz-link: platform_data
#include "platform/base/Bstr.h"
#include "platform/base/Utf.h"
#include "platform/data/OleDb.h"
#include "platform/data/SqlCeTranslator.h"
#include "platform/system/Path.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Run in this order by LLVMFuzzerInitialize, so each table exists before its insert. Every table
// gets one row, which lets a plain select reach the row reading. OpenHours is left out of the
// insert, while Note has a value.
const char16_t* const kSchema[] = {
    u"create table Places (\t PlaceID INT IDENTITY PRIMARY KEY NOT NULL,\t Caption NVARCHAR(100),\t NoteID INT,"
    u"\t OpenHours IMAGE,\t UID NVARCHAR(38),\t Ver BIGINT,\t Latitude FLOAT\t )",
    u"create table Notes (\t NoteID INT IDENTITY PRIMARY KEY NOT NULL,\t Note NTEXT\t )",
    u"create table DeletedItems (\t UID NVARCHAR(38) NOT NULL,\t ObjectType INT NOT NULL,\t DeleteDate Datetime,"
    u"\t Ver BIGINT,\t constraint pkDeletedItems PRIMARY KEY (UID, ObjectType)\t )",
    u"insert into Places (Caption, NoteID, UID, Ver, Latitude) values ('Home', 1, '{A}', 5, 48.5)",
    u"insert into Notes (Note) values ('a note')",
    u"insert into DeletedItems (UID, ObjectType, DeleteDate, Ver) values ('{B}', 1, '2010-03-15', 7)",
};

// Both are set once in LLVMFuzzerInitialize and shared by every input. The transaction interface
// comes from this same session, so it covers the commands Run creates from it.
IDBCreateCommand* g_session = nullptr;
ITransactionLocal* g_transaction = nullptr;

// Run picks from this table by index, so reordering or extending it changes what an existing input
// means.
const DBTYPE kTypes[] = {DBTYPE_I2,   DBTYPE_I4,    DBTYPE_R8,     DBTYPE_BOOL,   DBTYPE_UI1,         DBTYPE_I8,
                         DBTYPE_WSTR, DBTYPE_BYTES, DBTYPE_DBDATE, DBTYPE_DBTIME, DBTYPE_DBTIMESTAMP, DBTYPE_UI8};

// Counts the marks outside double-quoted names: "a?b" = ? gives 1. A doubled quote inside a name
// flips the flag twice and so leaves it as it was.
size_t QuestionMarks(const std::string& sql) {
  size_t count = 0;
  bool quoted = false;
  for (char c : sql) {
    if (c == '"') quoted = !quoted;
    if (c == '?' && !quoted) ++count;
  }
  return count;
}

// Translates the text on its own, without the database. On failure there must be a message and no
// SQL left in the plan; on success there must be SQL.
void CheckTranslation(const std::u16string& text) {
  platform::data::SqlCePlan plan;
  std::u16string error;
  // Answers every column with a default-constructed type, so the translator has to cope without
  // knowing the tables.
  auto lookup = [](const std::u16string&, const std::u16string&) { return platform::data::SqlCeColumnType(); };
  HRESULT hr = platform::data::TranslateSqlCe(text, lookup, &plan, &error);
  if (FAILED(hr)) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(plan.sql.empty());
    return;
  }
  FUZZ_CHECK(!plan.sql.empty());
  // Schema plans are left out of this comparison; for the other kinds a mark without a binding, or
  // a binding without a mark, stops the run.
  if (plan.kind != platform::data::SqlCePlan::Kind::kSchema) FUZZ_CHECK(QuestionMarks(plan.sql) == plan.bindings.size());
}

// Fetching the error object also clears it for the thread, so a later failure is not judged by an
// old one. Having none is accepted, but one that exists must carry a non-empty description. The
// object and its text are released here.
void TakeError() {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK) return;
  BSTR text = nullptr;
  info->GetDescription(&text);
  FUZZ_CHECK(text != nullptr && text[0] != 0);
  SysFreeString(text);
  info->Release();
}

// Reads every row with bindings of the reported types.
void ReadRows(IUnknown* unknown) {
  ComPtr<IRowset> rowset;
  FUZZ_CHECK(unknown->QueryInterface(IID_IRowset, rowset.OutVoid()) == S_OK);
  ComPtr<IColumnsInfo> columns;
  FUZZ_CHECK(rowset.As(IID_IColumnsInfo, &columns) == S_OK);
  DBORDINAL count = 0;
  DBCOLUMNINFO* info = nullptr;
  OLECHAR* names = nullptr;
  FUZZ_CHECK(columns->GetColumnInfo(&count, &info, &names) == S_OK);
  std::vector<DBBINDING> bindings(count);
  // One object description serves all long columns. The bindings point to it, so it has to outlive
  // CreateAccessor.
  DBOBJECT stream{STGM_READ, IID_ISequentialStream};
  DBLENGTH size = 0;
  // Lays the columns out one after another, each starting at a multiple of 8. A first column INT
  // of 4 bytes has its length at 0, status at 4 and value at 8, and the next column starts at (8 +
  // 4 + 7) / 8 * 8 = 16.
  for (DBORDINAL i = 0; i < count; ++i) {
    DBBINDING& b = bindings[i];
    std::memset(&b, 0, sizeof(b));
    bool isLong = (info[i].dwFlags & DBCOLUMNFLAGS_ISLONG) != 0;
    b.iOrdinal = i + 1;
    b.obLength = size;
    b.obStatus = size + 4;
    b.obValue = size + 8;
    b.dwPart = DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS;
    b.wType = isLong ? DBTYPE(DBTYPE_IUNKNOWN) : info[i].wType;
    b.pObject = isLong ? &stream : nullptr;
    // A text column's size is in characters, so NVARCHAR(100) needs (100 + 1) * 2 = 202 bytes with
    // its terminator. A long column needs room only for a stream pointer.
    b.cbMaxLen = isLong ? sizeof(void*) : info[i].wType == DBTYPE_WSTR ? (info[i].ulColumnSize + 1) * 2 : info[i].ulColumnSize;
    size = (b.obValue + b.cbMaxLen + 7) / 8 * 8;
  }
  // The provider allocated both blocks and the caller frees them, which has to wait until the loop
  // above has read the column types.
  CoTaskMemFree(info);
  CoTaskMemFree(names);
  ComPtr<IAccessor> accessor;
  FUZZ_CHECK(rowset.As(IID_IAccessor, &accessor) == S_OK);
  HACCESSOR handle = 0;
  if (FAILED(accessor->CreateAccessor(DBACCESSOR_ROWDATA, count, bindings.data(), size, &handle, nullptr))) {
    TakeError();
    return;
  }
  std::vector<BYTE> buffer(size);
  // The cap bounds the time spent on a statement that yields very many rows.
  for (int rows = 0; rows < 100; ++rows) {
    HROW row = 0;
    // Passing a pointer that is not null makes the provider store the handle in `row` instead of
    // allocating an array.
    HROW* rowPointer = &row;
    DBCOUNTITEM got = 0;
    HRESULT hr = rowset->GetNextRows(DB_NULL_HCHAPTER, 0, 1, &got, &rowPointer);
    if (got == 0) {
      if (FAILED(hr)) TakeError();
      break;
    }
    // The buffer is reused, so this wipes the previous row's stream pointers, which have already
    // been released.
    std::fill(buffer.begin(), buffer.end(), BYTE{0});
    if (FAILED(rowset->GetData(row, handle, buffer.data()))) TakeError();
    for (const DBBINDING& b : bindings) {
      DBSTATUS status;
      std::memcpy(&status, buffer.data() + b.obStatus, sizeof(status));
      // Only a long column with an OK status holds an interface pointer; the other slots are plain
      // data or NULL.
      if (b.wType != DBTYPE_IUNKNOWN || status != DBSTATUS_S_OK) continue;
      ISequentialStream* value = nullptr;
      std::memcpy(&value, buffer.data() + b.obValue, sizeof(value));
      BYTE chunk[1024];
      ULONG read = 0;
      // Reads the stream to its end for the sake of the reading itself; the data is dropped. The
      // reference belongs to this function and is released once.
      while (value->Read(chunk, sizeof(chunk), &read) == S_OK && read > 0) {
      }
      value->Release();
    }
    rowset->ReleaseRows(1, &row, nullptr, nullptr, nullptr);
  }
  accessor->ReleaseAccessor(handle, nullptr);
}

// Prepares the statement first, because its parameter count decides how much more of the input is
// used. Then it binds, executes and reads any rows. A refused statement is a normal outcome that
// only has its error checked.
void Run(const std::u16string& text, fuzz::Input& in) {
  ComPtr<ICommandText> command;
  FUZZ_CHECK(g_session->CreateCommand(nullptr, IID_ICommandText, reinterpret_cast<IUnknown**>(command.Out())) == S_OK);
  FUZZ_CHECK(command->SetCommandText(DBGUID_SQL, text.c_str()) == S_OK);
  ComPtr<ICommandPrepare> prepare;
  ComPtr<ICommandWithParameters> withParameters;
  FUZZ_CHECK(command.As(IID_ICommandPrepare, &prepare) == S_OK);
  FUZZ_CHECK(command.As(IID_ICommandWithParameters, &withParameters) == S_OK);
  if (FAILED(prepare->Prepare(1))) {
    TakeError();
    return;
  }
  DB_UPARAMS count = 0;
  DBPARAMINFO* info = nullptr;
  // Only the count matters here, so the descriptions are freed unread.
  FUZZ_CHECK(withParameters->GetParameterInfo(&count, &info, nullptr) == S_OK);
  CoTaskMemFree(info);
  // Each parameter: a type, NULL or not, and up to 40 bytes of value in a slot of 48.
  std::vector<DBBINDING> bindings(count);
  // Each parameter takes 56 bytes: status at 0, length at 4, value at 8 with room for 48. The
  // second one therefore has them at 56, 60 and 64.
  std::vector<BYTE> buffer(count * 56);
  for (DB_UPARAMS i = 0; i < count; ++i) {
    DBBINDING& b = bindings[i];
    std::memset(&b, 0, sizeof(b));
    b.iOrdinal = i + 1;
    b.obStatus = i * 56;
    b.obLength = i * 56 + 4;
    b.obValue = i * 56 + 8;
    b.dwPart = DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS;
    b.eParamIO = DBPARAMIO_INPUT;
    b.wType = kTypes[in.Pick(sizeof(kTypes) / sizeof(kTypes[0]))];
    b.cbMaxLen = 48;
    // A NULL parameter still takes value bytes from the input and stores them, so the flag does
    // not shift what follows.
    DBSTATUS status = in.Bool() ? DBSTATUS_S_ISNULL : DBSTATUS_S_OK;
    std::vector<std::uint8_t> value = in.Bytes(in.Pick(41));
    // With 40 bytes and 15 more claimed the length is 55, beyond the slot's 48. For the last
    // parameter that would lead past the buffer, so cbMaxLen has to limit the read.
    DBLENGTH length = static_cast<DBLENGTH>(value.size()) + in.Pick(16);  // may claim more than there is
    std::memcpy(buffer.data() + b.obStatus, &status, sizeof(status));
    std::memcpy(buffer.data() + b.obLength, &length, sizeof(length));
    if (!value.empty()) std::memcpy(buffer.data() + b.obValue, value.data(), value.size());
  }
  ComPtr<IAccessor> accessor;
  FUZZ_CHECK(command.As(IID_IAccessor, &accessor) == S_OK);
  HACCESSOR handle = 0;
  // Without parameters no accessor is made: the handle stays 0, and Execute gets a null pointer
  // for the parameters.
  if (count > 0 &&
      FAILED(accessor->CreateAccessor(DBACCESSOR_PARAMETERDATA, count, bindings.data(), 0, &handle, nullptr))) {
    TakeError();
    return;
  }
  DBPARAMS params{buffer.data(), 1, handle};
  ComPtr<IUnknown> rowset;
  DBROWCOUNT rows = 0;
  HRESULT hr = command->Execute(nullptr, IID_IRowset, count > 0 ? &params : nullptr, &rows, rowset.Out());
  // Success without a rowset is fine too, as for a statement that returns no rows.
  if (FAILED(hr)) {
    TakeError();
  } else if (rowset) {
    ReadRows(rowset.get());
  }
  if (handle != 0) accessor->ReleaseAccessor(handle, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::filesystem::path& folder = fuzz::UseScratchFolders();
  std::u16string path = platform::PlatformPath(folder / "Dialect.vbdx");
  // A file left by an earlier run would get in the way of creating the data source.
  std::filesystem::remove(platform::HostPath(path));
  ComPtr<IDBDataSourceAdmin> admin;
  FUZZ_CHECK(CreateSqlCeInstance(CLSID_SQLSERVERCE_3_5, nullptr, CLSCTX_INPROC_SERVER, IID_IDBDataSourceAdmin,
                                 admin.OutVoid()) == S_OK);
  DBPROP property;
  std::memset(&property, 0, sizeof(property));
  property.dwPropertyID = DBPROP_INIT_DATASOURCE;
  property.vValue.vt = VT_BSTR;
  // The property owns this string until VariantClear below, after CreateDataSource has used it.
  property.vValue.bstrVal = SysAllocString(path.c_str());
  DBPROPSET set{&property, 1, DBPROPSET_DBINIT};
  IUnknown* session = nullptr;
  FUZZ_CHECK(admin->CreateDataSource(1, &set, nullptr, IID_IDBCreateCommand, &session) == S_OK);
  VariantClear(&property.vValue);
  // The cast holds because IID_IDBCreateCommand was the interface asked for.
  g_session = static_cast<IDBCreateCommand*>(session);
  FUZZ_CHECK(session->QueryInterface(IID_ITransactionLocal, reinterpret_cast<void**>(&g_transaction)) == S_OK);
  // These statements run before any transaction is started, so aborting an input's transaction
  // leaves the tables and rows in place.
  for (const char16_t* statement : kSchema) {
    ComPtr<ICommandText> command;
    g_session->CreateCommand(nullptr, IID_ICommandText, reinterpret_cast<IUnknown**>(command.Out()));
    command->SetCommandText(DBGUID_SQL, statement);
    FUZZ_CHECK(command->Execute(nullptr, IID_NULL, nullptr, nullptr, nullptr) == S_OK);
  }
  return 0;  // the data source lives as long as the process
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  std::string utf8;
  // The loop needs Byte() to give zero at the end of the input as well, or a statement without a
  // closing zero byte would never finish.
  for (std::uint8_t c = in.Byte(); c != 0; c = in.Byte()) utf8.push_back(static_cast<char>(c));
  std::u16string text = platform::Utf8ToUtf16(utf8);
  CheckTranslation(text);
  // This must succeed for every input, so the transaction of the input before has to be over by
  // now. Run's early returns all come back here, and the abort follows in each case.
  FUZZ_CHECK(g_transaction->StartTransaction(ISOLATIONLEVEL_READCOMMITTED, 0, nullptr, nullptr) == S_OK);
  Run(text, in);
  // A statement may have ended the transaction itself (COMMIT is no statement
  // of the dialect, so it has not); whatever it changed goes.
  if (FAILED(g_transaction->Abort(nullptr, FALSE, FALSE))) TakeError();
  return 0;
}
