// The SQL Server Compact OLE DB provider: the calls, buffers, type codes
// and results the store relies on.
#include "platform/data/CeVolume.h"
#include "platform/data/SqlCeProvider.h"
#include "tests/platform/data/SqlCeTestSupport.h"

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace {

using vorbel::test::Borrow;
using vorbel::test::ReadAll;
using vorbel::test::SlotLayout;
using vorbel::test::SlotLength;
using vorbel::test::SlotStatus;
using vorbel::test::SlotValue;
using vorbel::test::SqlCeConnection;
using vorbel::test::SqlCePath;
using vorbel::test::TakeErrorText;

// A table with one column of each type the store uses.
constexpr char16_t kCreate[] =
    u"create table Kinds (\t ID INT IDENTITY PRIMARY KEY NOT NULL,\t Count INT,\t Ver BIGINT,\t Rate FLOAT,"
    u"\t Made Datetime,\t Name NVARCHAR(10),\t Body NTEXT,\t Icon IMAGE\t )";
// ID is left out so that the engine numbers the rows. The seven markers stand in the order Insert
// fills its slots 0 to 6, so a column moved here must move there as well.
constexpr char16_t kInsert[] =
    u"insert into Kinds (Count, Ver, Rate, Made, Name, Body, Icon) values (?,?,?,?,?,?,?)";

// Each test starts on a database file of its own making with an empty Kinds table. Insert writes
// through bound parameters, Open and Reader read back through bound columns, and statements that
// need no values go straight through m_db.
class SqlCeProviderTest : public ::testing::Test {
 protected:
  // The file is created rather than opened, and Connect refuses a path that is already there. A
  // fatal failure here keeps the test body from running on a missing session.
  void SetUp() override {
    m_path = SqlCePath("Work.vbdx");
    ASSERT_EQ(m_db.Connect(m_path, u"", true), S_OK) << TakeErrorText();
    ASSERT_EQ(m_db.Run(kCreate), S_OK) << TakeErrorText();
  }

  // Inserts one row through a prepared command with the store's parameter
  // layout; a null text or an empty icon is written as NULL.
  HRESULT Insert(LONG count, LONGLONG ver, double rate, const DBTIMESTAMP* made, const char16_t* name,
                 const std::u16string* body, const std::vector<BYTE>& icon) {
    ComPtr<ICommandText> text;
    HRESULT hr = m_db.Session()->CreateCommand(nullptr, IID_ICommandText,
                                               reinterpret_cast<IUnknown**>(text.Out()));
    ComPtr<ICommandWithParameters> withParameters;
    ComPtr<ICommandPrepare> prepare;
    if (SUCCEEDED(hr)) hr = text.As(IID_ICommandWithParameters, &withParameters);
    if (SUCCEEDED(hr)) hr = text.As(IID_ICommandPrepare, &prepare);
    // The order is fixed: the text must be set before Prepare, and the parameters can be described
    // only for a prepared command.
    if (SUCCEEDED(hr)) hr = text->SetCommandText(DBGUID_SQL, kInsert);
    if (SUCCEEDED(hr)) hr = prepare->Prepare(1);
    DB_UPARAMS count_ = 0;
    DBPARAMINFO* info = nullptr;
    if (SUCCEEDED(hr)) hr = withParameters->GetParameterInfo(&count_, &info, nullptr);
    // Past this point info holds the provider's array; a failed call leaves nothing to read or
    // free.
    if (FAILED(hr)) return hr;
    EXPECT_EQ(count_, 7u);
    // Sizes are in bytes with room for the NUL: "Anna" takes (4 + 1) * 2 = 10. A null text still
    // gets a slot of 2 bytes.
    size_t nameBytes = name != nullptr ? (std::char_traits<char16_t>::length(name) + 1) * 2 : 2;
    size_t bodyBytes = body != nullptr ? (body->size() + 1) * 2 : 2;
    SlotLayout layout;
    for (DB_UPARAMS i = 0; i < count_; ++i) {
      DBLENGTH size = info[i].ulParamSize;
      // For texts the provider reports a size in characters, the column's limit, so the byte size
      // of the actual value replaces it. Index 4 is Name; the only other text parameter is Body.
      if (info[i].wType == DBTYPE_WSTR) size = static_cast<DBLENGTH>(i == 4 ? nameBytes : bodyBytes);
      if (info[i].wType == DBTYPE_BYTES) size = static_cast<DBLENGTH>(icon.size());
      // Ordinals count from 1 while the loop and the bindings count from 0. The last argument
      // picks the parameter order, with status before length.
      layout.Add(i + 1, info[i].wType, size, false);
    }
    // The descriptions are copied before the provider's array is freed, so that a test can look at
    // them after Insert returns.
    m_parameterTypes.assign(info, info + count_);
    CoTaskMemFree(info);
    layout.Finish();
    // The size is known only when the last slot has been added. Zero filling leaves the value
    // bytes of a NULL parameter defined.
    std::vector<BYTE> buffer(layout.size, 0);
    // Writes one slot at the offsets of its binding. For a NULL the status alone decides, so the
    // value bytes stay zero and a null pointer is never copied from.
    auto put = [&](size_t i, const void* value, DBLENGTH length, bool isNull) {
      const DBBINDING& b = layout.bindings[i];
      DBSTATUS status = isNull ? DBSTATUS_S_ISNULL : DBSTATUS_S_OK;
      std::memcpy(buffer.data() + b.obStatus, &status, sizeof(status));
      std::memcpy(buffer.data() + b.obLength, &length, sizeof(length));
      if (!isNull && value != nullptr) std::memcpy(buffer.data() + b.obValue, value, length);
    };
    put(0, &count, 4, false);
    put(1, &ver, 8, false);
    put(2, &rate, 8, false);
    put(3, made, sizeof(DBTIMESTAMP), made == nullptr);
    // The length of Name leaves out the NUL: 8 for "Anna" in a slot of 10 bytes. The terminator
    // goes in separately, at offset 8 of the value.
    put(4, name, static_cast<DBLENGTH>(nameBytes - 2), name == nullptr);
    if (name != nullptr) std::memset(buffer.data() + layout.bindings[4].obValue + nameBytes - 2, 0, 2);
    // Unlike Name, Body is sent with its NUL counted: 700 characters give 1,402 bytes. c_str()
    // guarantees that the extra character is there to copy.
    put(5, body != nullptr ? body->c_str() : nullptr, static_cast<DBLENGTH>(bodyBytes), body == nullptr);
    put(6, icon.data(), static_cast<DBLENGTH>(icon.size()), icon.empty());
    ComPtr<IAccessor> accessor;
    hr = text.As(IID_IAccessor, &accessor);
    HACCESSOR handle = 0;
    std::vector<DBBINDSTATUS> status(layout.bindings.size());
    if (SUCCEEDED(hr)) {
      hr = accessor->CreateAccessor(DBACCESSOR_PARAMETERDATA, layout.bindings.size(), layout.bindings.data(),
                                    layout.size, &handle, status.data());
    }
    // Without an accessor there is no handle to release, so returning here leaks nothing.
    if (FAILED(hr)) return hr;
    // One parameter set, read from the buffer through the accessor. The buffer has to outlive the
    // Execute call.
    DBPARAMS params{buffer.data(), 1, handle};
    DBROWCOUNT rows = 0;
    // IID_NULL asks for no rowset; the number of inserted rows comes back in rows instead.
    hr = text->Execute(nullptr, IID_NULL, &params, &rows, nullptr);
    // The handle is released whether or not Execute succeeded, and hr keeps the result of Execute
    // for the caller.
    accessor->ReleaseAccessor(handle, nullptr);
    if (SUCCEEDED(hr)) {
      EXPECT_EQ(rows, 1);
    }
    return hr;
  }

  // A rowset of the query, its column descriptions and the store's row layout.
  struct Reader {
    ComPtr<IRowset> rowset;
    ComPtr<IAccessor> accessor;
    std::vector<DBCOLUMNINFO> columns;
    // Stream bindings point into this layout's own object list, so a Reader is filled in place
    // through a pointer and is not meant to be copied.
    SlotLayout layout;
    HACCESSOR handle = 0;
    std::vector<BYTE> buffer;
    // Zero means that no row is held; Next and the destructor both go by this.
    HROW row = 0;
    DBROWCOUNT count = 0;

    // The handles are given back here, while rowset and accessor are still alive: members are
    // destroyed only after the destructor body has run.
    ~Reader() {
      if (row != 0) rowset->ReleaseRows(1, &row, nullptr, nullptr, nullptr);
      if (handle != 0) accessor->ReleaseAccessor(handle, nullptr);
    }
    // Fetches the next row into the buffer; false at the end.
    bool Next() {
      // The row before is released first, so the reader never holds more than one row handle.
      if (row != 0) {
        EXPECT_EQ(rowset->ReleaseRows(1, &row, nullptr, nullptr, nullptr), S_OK);
      }
      // Cleared before the fetch, so that at the end of the rowset the destructor does not release
      // the same handle twice.
      row = 0;
      DBCOUNTITEM got = 0;
      // A non-null array pointer makes the provider write the handle straight into row instead of
      // allocating an array that would have to be freed.
      HROW* rows = &row;
      HRESULT hr = rowset->GetNextRows(DB_NULL_HCHAPTER, 0, 1, &got, &rows);
      if (got == 0) {
        EXPECT_EQ(hr, DB_S_ENDOFROWSET);
        return false;
      }
      // Wipes the previous row, so a slot the provider does not write reads as zero and not as an
      // old value or stream pointer.
      buffer.assign(layout.size, 0);
      EXPECT_EQ(rowset->GetData(row, handle, buffer.data()), S_OK);
      return true;
    }
    // Takes the zero-based place in the select list, one less than the column's ordinal.
    const DBBINDING& Slot(size_t column) const { return layout.bindings[column]; }
  };

  // Needs a fresh Reader, since the slots are appended to its layout. An ASSERT in here ends only
  // Open, not the calling test, which then goes on with a half-filled reader.
  void Open(const char16_t* query, Reader* reader) {
    ComPtr<ICommandText> command = m_db.Command(query);
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(command->Execute(nullptr, IID_IRowset, nullptr, &reader->count, unknown.Out()), S_OK) << TakeErrorText();
    // The cast holds because Execute was asked for IID_IRowset. Detach hands the one reference
    // over, so the count does not change.
    reader->rowset = ComPtr<IRowset>(static_cast<IRowset*>(unknown.Detach()));
    ComPtr<IColumnsInfo> info;
    ASSERT_EQ(reader->rowset.As(IID_IColumnsInfo, &info), S_OK);
    DBORDINAL n = 0;
    DBCOLUMNINFO* columns = nullptr;
    OLECHAR* strings = nullptr;
    ASSERT_EQ(info->GetColumnInfo(&n, &columns, &strings), S_OK);
    reader->columns.assign(columns, columns + n);
    for (DBORDINAL i = 0; i < n; ++i) {
      const DBCOLUMNINFO& c = columns[i];
      bool isLong = (c.dwFlags & DBCOLUMNFLAGS_ISLONG) != 0;
      // Text columns report characters: Name needs (10 + 1) * 2 = 22 bytes with its NUL. The huge
      // result for NTEXT does no harm, as a stream slot holds just a pointer.
      DBLENGTH size = c.wType == DBTYPE_WSTR ? (c.ulColumnSize + 1) * 2 : c.ulColumnSize;
      reader->layout.Add(i + 1, c.wType, size, true, isLong);
      // The names point into the strings block freed below, so the copied descriptions must not
      // keep them.
      reader->columns[i].pwszName = nullptr;
    }
    CoTaskMemFree(columns);
    CoTaskMemFree(strings);
    // The stream bindings get their object pointers here, after the loop because a growing list
    // may move, and before CreateAccessor reads them.
    reader->layout.Finish();
    ASSERT_EQ(reader->rowset.As(IID_IAccessor, &reader->accessor), S_OK);
    std::vector<DBBINDSTATUS> status(n);
    ASSERT_EQ(reader->accessor->CreateAccessor(DBACCESSOR_ROWDATA, n, reader->layout.bindings.data(),
                                               reader->layout.size, &reader->handle, status.data()),
              S_OK);
  }

  std::u16string m_path;
  SqlCeConnection m_db;
  // The descriptions from the latest Insert whose parameters could be described.
  std::vector<DBPARAMINFO> m_parameterTypes;
};

TEST_F(SqlCeProviderTest, ParametersAndColumnsCarryTheTypeCodesOfTheColumns) {
  DBTIMESTAMP made{2010, 3, 15, 13, 30, 5, 0};
  std::u16string body(700, u'x');  // 1,400 bytes: more than one stream chunk
  // Character 600 lies at byte 1,200, in the second 1,024-byte chunk of ReadAll, so a fault in
  // joining chunks or in wide characters would show.
  body[600] = u'\u00e9';
  // The leading zero byte shows that the data is carried by length and not ended at a NUL.
  std::vector<BYTE> icon = {0x00, 0xFF, 0x10};
  ASSERT_EQ(Insert(42, 0x123456789LL, 2.5, &made, u"Anna", &body, icon), S_OK) << TakeErrorText();
  ASSERT_EQ(m_parameterTypes.size(), 7u);
  const DBTYPE parameterTypes[] = {DBTYPE_I4, DBTYPE_I8, DBTYPE_R8, DBTYPE_DBTIMESTAMP, DBTYPE_WSTR, DBTYPE_WSTR,
                                   DBTYPE_BYTES};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(m_parameterTypes[i].wType, parameterTypes[i]) << i;
    EXPECT_EQ(m_parameterTypes[i].iOrdinal, i + 1);
  }
  // Ten characters as declared for the column, not bytes and not the length of "Anna".
  EXPECT_EQ(m_parameterTypes[4].ulParamSize, 10u);
  EXPECT_NE(m_parameterTypes[5].dwFlags & DBPARAMFLAGS_ISLONG, 0u);   // NTEXT
  EXPECT_EQ(m_parameterTypes[6].dwFlags & DBPARAMFLAGS_ISLONG, 0u);   // IMAGE goes in the buffer

  Reader reader;
  Open(u"select * from Kinds", &reader);
  EXPECT_EQ(reader.count, 1);
  ASSERT_EQ(reader.columns.size(), 8u);
  // Sizes as the provider reports them: bytes for fixed types and IMAGE, characters for Name and
  // NTEXT.
  const struct {
    DBTYPE type;
    DBLENGTH size;
    bool isLong;
  } expected[] = {{DBTYPE_I4, 4, false},          {DBTYPE_I4, 4, false},  {DBTYPE_I8, 8, false},
                  {DBTYPE_R8, 8, false},          {DBTYPE_DBTIMESTAMP, sizeof(DBTIMESTAMP), false},
                  {DBTYPE_WSTR, 10, false},       {DBTYPE_WSTR, 536870911, true}, {DBTYPE_BYTES, 1073741823, true}};
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(reader.columns[i].wType, expected[i].type) << i;
    EXPECT_EQ(reader.columns[i].ulColumnSize, expected[i].size) << i;
    EXPECT_EQ((reader.columns[i].dwFlags & DBCOLUMNFLAGS_ISLONG) != 0, expected[i].isLong) << i;
    EXPECT_EQ(reader.columns[i].iOrdinal, i + 1);
  }
  // The row slots: [length][status][value], each on an 8-byte boundary.
  EXPECT_EQ(reader.Slot(1).obValue, 24u);
  // Slot 0 ends at byte 12 and is rounded up to 16, so slot 1 has its value at 16 + 8 = 24.
  // Carried on through the 8-byte numbers and the 16-byte timestamp, the value of slot 5 starts at
  // 96.
  EXPECT_EQ(reader.Slot(5).obValue % 8, 0u);
  ASSERT_TRUE(reader.Next());
  EXPECT_EQ(SlotValue<LONG>(reader.buffer, reader.Slot(0)), 1);
  EXPECT_EQ(SlotValue<LONG>(reader.buffer, reader.Slot(1)), 42);
  EXPECT_EQ(SlotLength(reader.buffer, reader.Slot(1)), 4u);
  EXPECT_EQ(SlotValue<LONGLONG>(reader.buffer, reader.Slot(2)), 0x123456789LL);
  EXPECT_DOUBLE_EQ(SlotValue<double>(reader.buffer, reader.Slot(3)), 2.5);
  auto stamp = SlotValue<DBTIMESTAMP>(reader.buffer, reader.Slot(4));
  EXPECT_EQ(std::vector<int>({stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second}),
            std::vector<int>({2010, 3, 15, 13, 30, 5}));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(reader.buffer.data() + reader.Slot(5).obValue)), u"Anna");
  // The length leaves out the NUL, although the line above relies on one being written.
  EXPECT_EQ(SlotLength(reader.buffer, reader.Slot(5)), 8u);
  // GetData hands over a reference with the stream and ReadAll releases it, so each stream slot
  // may be read only once per row.
  std::vector<BYTE> bodyBytes = ReadAll(SlotValue<ISequentialStream*>(reader.buffer, reader.Slot(6)));
  EXPECT_EQ(bodyBytes.size(), 1400u);
  // For a stream slot the length is that of the whole data, not of the pointer in the slot. The
  // NUL sent with Body is not part of it: 1,402 bytes went in and 1,400 come back.
  EXPECT_EQ(SlotLength(reader.buffer, reader.Slot(6)), 1400u);
  // The count is passed because the stream's bytes end without a NUL.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(bodyBytes.data()), 700), body);
  EXPECT_EQ(ReadAll(SlotValue<ISequentialStream*>(reader.buffer, reader.Slot(7))), icon);
  EXPECT_FALSE(reader.Next());
}

TEST_F(SqlCeProviderTest, NullStatusGoesInAndComesBack) {
  // The three numbers are real zeros; only the null pointers and the empty icon are sent as NULL.
  ASSERT_EQ(Insert(0, 0, 0, nullptr, nullptr, nullptr, {}), S_OK) << TakeErrorText();
  Reader reader;
  Open(u"select Made, Name, Body, Icon, Count from Kinds", &reader);
  ASSERT_TRUE(reader.Next());
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(SlotStatus(reader.buffer, reader.Slot(i)), DBSTATUS_S_ISNULL) << i;
  // Count was stored as 0, which must stay distinct from NULL.
  EXPECT_EQ(SlotStatus(reader.buffer, reader.Slot(4)), DBSTATUS_S_OK);
  // A NULL long column hands out no stream.
  EXPECT_EQ(SlotValue<ISequentialStream*>(reader.buffer, reader.Slot(2)), nullptr);
}

TEST_F(SqlCeProviderTest, TheIdentityOfTheLastInsertIsReadBack) {
  auto identity = [&](LONG* value) {
    // The reader lives for one call only, so its rowset is gone before the next statement runs.
    Reader reader;
    // The cast settles the column type as a 32-bit integer, which is what SlotValue<LONG> reads
    // below.
    Open(u"select cast(@@identity as int)", &reader);
    EXPECT_EQ(reader.columns.at(0).wType, DBTYPE_I4);
    EXPECT_TRUE(reader.Next());
    *value = SlotValue<LONG>(reader.buffer, reader.Slot(0));
    return SlotStatus(reader.buffer, reader.Slot(0));
  };
  LONG value = 0;
  EXPECT_EQ(identity(&value), DBSTATUS_S_ISNULL);  // nothing inserted yet
  ASSERT_EQ(m_db.Run(u"insert into Kinds (Count) values (1)"), S_OK);
  ASSERT_EQ(m_db.Run(u"insert into Kinds (Count) values (2)"), S_OK);
  ASSERT_EQ(identity(&value), DBSTATUS_S_OK);
  EXPECT_EQ(value, 2);
  // Deleted keys are not given again.
  ASSERT_EQ(m_db.Run(u"delete from Kinds where ID = 2"), S_OK);
  ASSERT_EQ(m_db.Run(u"insert into Kinds (Count) values (3)"), S_OK);
  ASSERT_EQ(identity(&value), DBSTATUS_S_OK);
  EXPECT_EQ(value, 3);
  // An insert into a table without identity leaves none.
  ASSERT_EQ(m_db.Run(u"create table Pairs (A INT NOT NULL, B INT NOT NULL, constraint pk PRIMARY KEY (A, B))"), S_OK);
  ASSERT_EQ(m_db.Run(u"insert into Pairs (A, B) values (1, 2)"), S_OK);
  // The insert into Pairs resets the identity to NULL; the 3 from Kinds does not linger.
  EXPECT_EQ(identity(&value), DBSTATUS_S_ISNULL);
}

// An explicit value for an identity column goes in only while the session
// has the table's switch on, and for one table at a time.
TEST_F(SqlCeProviderTest, AnExplicitIdentityValueNeedsTheTablesSwitch) {
  ASSERT_EQ(m_db.Run(u"insert into Kinds (Count) values (1)"), S_OK);
  ASSERT_EQ(m_db.Run(u"insert into Kinds (Count) values (2)"), S_OK);
  // Frees key 1 while 2 stays, so the refusal that follows comes from the switch and not from a
  // duplicate key.
  ASSERT_EQ(m_db.Run(u"delete from Kinds where ID = 1"), S_OK);
  EXPECT_EQ(m_db.Run(u"insert into Kinds (ID, Count) values (1, 10)"), DB_E_ERRORSINCOMMAND);
  ASSERT_EQ(m_db.Run(u"SET IDENTITY_INSERT Kinds ON"), S_OK);
  EXPECT_EQ(m_db.Run(u"insert into Kinds (ID, Count) values (1, 10)"), S_OK);
  ASSERT_EQ(m_db.Run(u"create table Others (N INT IDENTITY PRIMARY KEY NOT NULL, V INT)"), S_OK);
  // Kinds still has its switch on, so a second table is refused until that one is off.
  EXPECT_EQ(m_db.Run(u"set identity_insert Others on"), DB_E_ERRORSINCOMMAND);
  ASSERT_EQ(m_db.Run(u"set identity_insert Kinds off"), S_OK);
  // Refused, so 7 never becomes the highest key; the 3 expected at the end depends on that.
  EXPECT_EQ(m_db.Run(u"insert into Kinds (ID, Count) values (7, 70)"), DB_E_ERRORSINCOMMAND);
  EXPECT_EQ(m_db.Run(u"set identity_insert Others on"), S_OK);
  EXPECT_EQ(m_db.Run(u"insert into Others (N, V) values (4, 40)"), S_OK);
  EXPECT_EQ(m_db.Run(u"set identity_insert Others off"), S_OK);
  // A table without an identity column has no switch.
  ASSERT_EQ(m_db.Run(u"create table Pairs (A INT NOT NULL, B INT NOT NULL, constraint pk PRIMARY KEY (A, B))"), S_OK);
  EXPECT_EQ(m_db.Run(u"set identity_insert Pairs on"), DB_E_ERRORSINCOMMAND);
  // Neither on nor off is given, which makes the statement itself invalid.
  EXPECT_EQ(m_db.Run(u"set identity_insert Kinds"), DB_E_ERRORSINCOMMAND);
  TakeErrorText();
  // The key went in under its own ID; numbering goes on after the highest.
  ASSERT_EQ(m_db.Run(u"insert into Kinds (Count) values (3)"), S_OK);
  Reader reader;
  Open(u"select ID, Count from Kinds order by ID", &reader);
  std::vector<std::pair<LONG, LONG>> rows;
  while (reader.Next())
    rows.emplace_back(SlotValue<LONG>(reader.buffer, reader.Slot(0)), SlotValue<LONG>(reader.buffer, reader.Slot(1)));
  EXPECT_EQ(rows, (std::vector<std::pair<LONG, LONG>>{{1, 10}, {2, 2}, {3, 3}}));
}

TEST_F(SqlCeProviderTest, RowsetsReadForwardAndCountTheirRows) {
  for (int i = 1; i <= 5; ++i) {
    std::u16string text = u"insert into Kinds (Count) values (" + platform::Utf8ToUtf16(std::to_string(i)) + u")";
    ASSERT_EQ(m_db.Run(text.c_str()), S_OK);
  }
  DBROWCOUNT changed = 0;
  // Counts 3, 4 and 5 match, hence three changed rows.
  ASSERT_EQ(m_db.Run(u"update Kinds set Rate = 1.5 where Count > 2", &changed), S_OK);
  EXPECT_EQ(changed, 3);
  Reader reader;
  Open(u"select Count from Kinds where Count > 1 order by Count DESC", &reader);
  // The count is known before any row is fetched. The rows come as 5, 4, 3, 2.
  EXPECT_EQ(reader.count, 4);
  DBCOUNTITEM got = 0;
  HROW* rows = nullptr;  // the provider allocates the handles
  // Skips one row, the 5, and fetches two: rows[0] is the 4 and rows[1] the 3.
  ASSERT_EQ(reader.rowset->GetNextRows(DB_NULL_HCHAPTER, 1, 2, &got, &rows), S_OK);
  ASSERT_EQ(got, 2u);
  std::vector<BYTE> buffer(reader.layout.size);
  // The second row is read before the first: held handles can be read in any order.
  ASSERT_EQ(reader.rowset->GetData(rows[1], reader.handle, buffer.data()), S_OK);
  EXPECT_EQ(SlotValue<LONG>(buffer, reader.Slot(0)), 3);
  ASSERT_EQ(reader.rowset->GetData(rows[0], reader.handle, buffer.data()), S_OK);
  EXPECT_EQ(SlotValue<LONG>(buffer, reader.Slot(0)), 4);
  EXPECT_EQ(reader.rowset->ReleaseRows(2, rows, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(reader.rowset->GetData(rows[0], reader.handle, buffer.data()), DB_E_BADROWHANDLE);
  // Releasing the rows does not free the array of handles. That belongs to the caller, and a null
  // pointer then asks for a new one.
  CoTaskMemFree(rows);
  rows = nullptr;
  // Five are asked for and one is left, the 2. The end code is a success code that can come with
  // rows, so got has to be checked as well.
  EXPECT_EQ(reader.rowset->GetNextRows(DB_NULL_HCHAPTER, 0, 5, &got, &rows), DB_S_ENDOFROWSET);
  EXPECT_EQ(got, 1u);
  reader.rowset->ReleaseRows(got, rows, nullptr, nullptr, nullptr);
  CoTaskMemFree(rows);
  EXPECT_EQ(reader.rowset->GetNextRows(DB_NULL_HCHAPTER, -1, 1, &got, &rows), DB_E_CANTSCROLLBACKWARDS);
}

TEST_F(SqlCeProviderTest, TextsAreCutToTheirSlotAndSaySo) {
  ASSERT_EQ(m_db.Run(u"insert into Kinds (Name) values ('abcdefghij')"), S_OK);
  Reader reader;
  Open(u"select Name from Kinds", &reader);
  // Open has already made an accessor with the full size, so the smaller limit takes effect only
  // through a new one.
  reader.layout.bindings[0].cbMaxLen = 8;  // three characters and the NUL
  HACCESSOR small = 0;
  ASSERT_EQ(reader.accessor->CreateAccessor(DBACCESSOR_ROWDATA, 1, reader.layout.bindings.data(), 0, &small, nullptr),
            S_OK);
  // Next now reads through the small accessor, which the reader's destructor will release. The
  // first handle ends up in small and is released by hand below.
  std::swap(small, reader.handle);
  ASSERT_TRUE(reader.Next());
  EXPECT_EQ(SlotStatus(reader.buffer, reader.Slot(0)), DBSTATUS_S_TRUNCATED);
  // The length tells the full size, 10 characters * 2 = 20 bytes, not the 6 bytes of text that
  // fitted.
  EXPECT_EQ(SlotLength(reader.buffer, reader.Slot(0)), 20u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(reader.buffer.data() + reader.Slot(0).obValue)), u"abc");
  reader.accessor->ReleaseAccessor(small, nullptr);
}

TEST_F(SqlCeProviderTest, FailuresLeaveTheirDescriptionAndSqlState) {
  // GetErrorInfo takes the error object off the thread, so this can be called once after each
  // failure and before any other call that might set a new one.
  auto state = [] {
    ComPtr<IErrorInfo> info;
    EXPECT_EQ(GetErrorInfo(0, info.Out()), S_OK);
    ComPtr<IErrorRecords> records;
    EXPECT_EQ(info.As(IID_IErrorRecords, &records), S_OK);
    ULONG count = 0;
    records->GetRecordCount(&count);
    EXPECT_EQ(count, 1u);
    ComPtr<IUnknown> custom;
    EXPECT_EQ(records->GetCustomErrorObject(0, IID_ISQLErrorInfo, custom.Out()), S_OK);
    BSTR sqlState = nullptr;
    LONG native = 0;
    // The object was requested as ISQLErrorInfo, so the pointer kept as IUnknown can be cast back
    // without another query.
    static_cast<ISQLErrorInfo*>(static_cast<IUnknown*>(custom.get()))->GetSQLInfo(&sqlState, &native);
    std::string text = platform::Utf16ToUtf8(sqlState != nullptr ? sqlState : u"");
    SysFreeString(sqlState);
    ComPtr<IErrorInfo> record;
    EXPECT_EQ(records->GetErrorInfo(0, 0, record.Out()), S_OK);
    BSTR description = nullptr;
    record->GetDescription(&description);
    EXPECT_NE(description, nullptr);
    EXPECT_NE(description != nullptr ? description[0] : 0, 0);
    SysFreeString(description);
    return text;
  };
  EXPECT_EQ(m_db.Run(u"select * form Kinds"), DB_E_ERRORSINCOMMAND);
  EXPECT_EQ(state(), "42000");
  // A missing table has a result code of its own but shares the SQL state of a syntax error.
  EXPECT_EQ(m_db.Run(u"select * from Missing"), DB_E_NOTABLE);
  EXPECT_EQ(state(), "42000");
  ASSERT_EQ(m_db.Run(u"create table Keys (K NVARCHAR(5) PRIMARY KEY NOT NULL)"), S_OK);
  ASSERT_EQ(m_db.Run(u"insert into Keys (K) values ('a')"), S_OK);
  EXPECT_EQ(m_db.Run(u"insert into Keys (K) values ('A')"), DB_E_INTEGRITYVIOLATION);  // keys compare without case
  EXPECT_EQ(state(), "23000");
  // A statement with parameters needs their values.
  EXPECT_EQ(m_db.Run(u"delete from Keys where K = ?"), DB_E_PARAMNOTOPTIONAL);
  TakeErrorText();
}

TEST_F(SqlCeProviderTest, TransactionsCommitOrRollBack) {
  ComPtr<ITransactionLocal> transaction;
  // Session() lends its pointer without a reference. Borrow adds one, which the temporary gives
  // back.
  ASSERT_EQ(Borrow(m_db.Session()).As(IID_ITransactionLocal, &transaction), S_OK);
  ASSERT_EQ(transaction->StartTransaction(ISOLATIONLEVEL_READCOMMITTED, 0, nullptr, nullptr), S_OK);
  EXPECT_EQ(transaction->StartTransaction(ISOLATIONLEVEL_READCOMMITTED, 0, nullptr, nullptr), XACT_E_XTIONEXISTS);
  TakeErrorText();
  ASSERT_EQ(m_db.Run(u"insert into Kinds (Count) values (1)"), S_OK);
  // The first FALSE means not retaining: no new transaction follows, as the second Abort shows.
  ASSERT_EQ(transaction->Abort(nullptr, FALSE, FALSE), S_OK);
  EXPECT_EQ(transaction->Abort(nullptr, FALSE, FALSE), XACT_E_NOTRANSACTION);
  TakeErrorText();
  ASSERT_EQ(transaction->StartTransaction(ISOLATIONLEVEL_READCOMMITTED, 0, nullptr, nullptr), S_OK);
  ASSERT_EQ(m_db.Run(u"insert into Kinds (Count) values (2)"), S_OK);
  ASSERT_EQ(transaction->Commit(FALSE, 0, 0), S_OK);
  Reader reader;
  Open(u"select Count, ID from Kinds", &reader);
  ASSERT_TRUE(reader.Next());
  EXPECT_EQ(SlotValue<LONG>(reader.buffer, reader.Slot(0)), 2);
  EXPECT_EQ(SlotValue<LONG>(reader.buffer, reader.Slot(1)), 1);  // the rolled-back key is given again
  EXPECT_FALSE(reader.Next());
}

TEST_F(SqlCeProviderTest, TheDataSourceClosesOnlyWhenNoSessionIsLeft) {
  // A second reference to the same session, which outlives the one m_db holds.
  ComPtr<IDBCreateCommand> kept = Borrow(m_db.Session());
  EXPECT_EQ(m_db.Source()->Uninitialize(), DB_E_OBJECTOPEN);
  TakeErrorText();
  // The refused Uninitialize must leave the session fully usable.
  ASSERT_EQ(m_db.Run(u"insert into Kinds (Count) values (7)"), S_OK);
  // Close drops only its own references and ignores that Uninitialize is refused again while kept
  // is held.
  m_db.Close();
  // The session that is still held keeps the file open for it.
  ComPtr<IUnknown> command;
  ASSERT_EQ(kept->CreateCommand(nullptr, IID_ICommandText, command.Out()), S_OK);
  // Both the session and the command made from it are let go before the file is opened anew.
  kept.Reset();
  command.Reset();
  ASSERT_EQ(m_db.Connect(m_path, u"", false), S_OK) << TakeErrorText();
  Reader reader;
  Open(u"select Count from Kinds", &reader);
  ASSERT_TRUE(reader.Next());
  EXPECT_EQ(SlotValue<LONG>(reader.buffer, reader.Slot(0)), 7);
}

TEST_F(SqlCeProviderTest, FilesAreMadeOnceAndOpenedOnlyWhenTheyAreDatabases) {
  m_db.Close();
  SqlCeConnection other;
  EXPECT_EQ(other.Connect(m_path, u"", true), HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
  TakeErrorText();
  EXPECT_EQ(other.Connect(SqlCePath("Missing.vbdx"), u"", false), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  TakeErrorText();
  // A file with a foreign header, 15 + 8,000 bytes long, so it is turned down for its content and
  // not for being empty.
  std::u16string plain = SqlCePath("Plain.vbdx");
  {
    std::ofstream out(platform::HostPath(plain), std::ios::binary);
    out << "SQLite format 3" << std::string(8000, '\0');
  }
  EXPECT_EQ(other.Connect(plain, u"", false), HRESULT_FROM_WIN32(ERROR_BAD_FORMAT));
  EXPECT_NE(TakeErrorText(), "");
  // The store's own file is checked too: its first 13 bytes must not be the start of an SQLite
  // header.
  std::ifstream in(platform::HostPath(m_path), std::ios::binary);
  std::string head(13, '\0');
  in.read(head.data(), 13);
  EXPECT_NE(head, "SQLite format");
}

TEST_F(SqlCeProviderTest, TheEngineWritesACompactedCopy) {
  for (int i = 0; i < 200; ++i) ASSERT_EQ(m_db.Run(u"insert into Kinds (Body) values ('some text of a note')"), S_OK);
  // Keys 1 to 3 stay and 197 rows go, which leaves unused space for the compaction to drop.
  ASSERT_EQ(m_db.Run(u"delete from Kinds where ID > 3"), S_OK);
  m_db.Close();
  ComPtr<ISSCEEngine> engine;
  ASSERT_EQ(CreateSqlCeInstance(CLSID_Engine, nullptr, CLSCTX_INPROC_SERVER, IID_ISSCEEngine, engine.OutVoid()), S_OK);
  // The quote and the semicolon would break a bare connection text, so the target path is put in
  // double quotes below. Connect takes the same path plain, as a property.
  std::u16string copy = SqlCePath("Copy's; copy.vbdx");
  BSTR source = SysAllocString((u"Data Source=" + m_path).c_str());
  BSTR target = SysAllocString((u"Data Source=\"" + copy + u"\"").c_str());
  ASSERT_EQ(engine->CompactDatabase(source, target), S_OK) << TakeErrorText();
  // Not over a file that is there.
  EXPECT_EQ(engine->CompactDatabase(source, target), HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
  TakeErrorText();
  SysFreeString(source);
  SysFreeString(target);
  ASSERT_EQ(m_db.Connect(copy, u"", false), S_OK) << TakeErrorText();
  Reader reader;
  Open(u"select count(*) from Kinds", &reader);
  ASSERT_TRUE(reader.Next());
  EXPECT_EQ(SlotValue<LONG>(reader.buffer, reader.Slot(0)), 3);
  // The same three rows in less space: deleting rows did not shrink the source file to the size of
  // the copy.
  EXPECT_LT(std::filesystem::file_size(platform::HostPath(copy)), std::filesystem::file_size(platform::HostPath(m_path)));
}

TEST(SqlCeObjectsTest, OnlyTheProviderAndTheEngineAreMade) {
  ComPtr<IUnknown> object;
  EXPECT_EQ(CreateSqlCeInstance(GUID_NULL, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.OutVoid()),
            REGDB_E_CLASSNOTREG);
  // The class is a known one here; what is refused is the request for a server in another process.
  EXPECT_EQ(CreateSqlCeInstance(CLSID_SQLSERVERCE_3_5, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, object.OutVoid()),
            E_INVALIDARG);
  EXPECT_EQ(CreateSqlCeInstance(CLSID_Engine, nullptr, CLSCTX_INPROC_SERVER, IID_IRowset, object.OutVoid()),
            E_NOINTERFACE);
  // None of the three failures may leave a pointer behind.
  EXPECT_EQ(object.get(), nullptr);
}

TEST(SqlCeConnectionTextTest, KeysAndQuotedValues) {
  std::u16string source, password;
  // Blanks around keys and values are dropped but kept within them, and the key may be in lower
  // case. Inside quotes a semicolon is plain text and a doubled quote stands for one.
  ASSERT_TRUE(platform::data::ParseConnectionText(u"Data Source = a b.vbdx ; password='it''s;x'", &source, &password));
  EXPECT_EQ(source, u"a b.vbdx");
  EXPECT_EQ(password, u"it's;x");
  // A quote that is never closed fails the whole text, and so does anything but a separator after
  // a closing quote, as in the next case.
  EXPECT_FALSE(platform::data::ParseConnectionText(u"Data Source=\"open", &source, &password));
  EXPECT_FALSE(platform::data::ParseConnectionText(u"Data Source='x' y", &source, &password));
}

}  // namespace
