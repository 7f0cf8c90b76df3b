// ADO CE recordsets: what the stores rely on of reading, counting and
// changing rows.
#include "tests/platform/data/AdoTestSupport.h"

#include "platform/base/SafeArray.h"

namespace {

using vorbel::test::DoubleValue;
using vorbel::test::NameValue;
using vorbel::test::TextValue;
using vorbel::test::Var;
using vorbel::test::VolumeTest;

// Gives each test a fresh table with one column for every type the tests read or write.
class RecordsetTest : public VolumeTest {
 protected:
  void SetUp() override {
    // Must come first: the statement below needs the base fixture's open volume.
    VolumeTest::SetUp();
    ASSERT_EQ(Run(u"create table Things (ThingID INTEGER, Caption Varchar(10), Flag Bit, Kind SmallInt, "
                  u"Amount Float, Due Datetime, Note TEXT, Pic Varbinary(4), Blob Long Varbinary)"),
              S_OK);
  }
  // Adds a row through a recordset, the way the tests themselves do, and leaves the other columns
  // unset. The condition "ThingID < 0" matches none of the ids used here, so the recordset starts
  // empty and serves only for adding. A failed assertion leaves this helper, not the calling test.
  void AddThing(LONG id, const char16_t* caption) {
    AdoPtr<ADORecordset> recordset = Open(u"select * from Things where ThingID < 0");
    ASSERT_EQ(recordset->AddNew(), S_OK);
    Var idValue = Var::I4(id);
    ASSERT_EQ(Set(recordset.get(), u"ThingID", idValue.v), S_OK);
    Var text = TextValue(caption);
    ASSERT_EQ(Set(recordset.get(), u"Caption", text.v), S_OK);
    ASSERT_EQ(recordset->Update(), S_OK);
  }
  // Builds a byte array with lower bound 0. An empty list still gives an array, of length zero,
  // which is not the same as NULL.
  static Var Bytes(std::initializer_list<BYTE> bytes) {
    Var var;
    var.v.vt = VT_ARRAY | VT_UI1;
    var.v.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), static_cast<BYTE*>(var.v.parray->pvData));
    return var;
  }
};

TEST_F(RecordsetTest, EachColumnTypeGivesItsVariantType) {
  AdoPtr<ADORecordset> recordset = Open(u"select * from Things where ThingID < 0");
  ASSERT_EQ(recordset->AddNew(), S_OK);
  // The text in the last member starts with the type that comes back, which is the column's and
  // not that of the value put in. The number 5 in a Bit column reads as BOOL -1, an I4 in a
  // SmallInt column as I2, and the double 40617.75 in a Datetime column as a DATE, 2011-03-15
  // 18:00.
  const struct {
    const char16_t* column;
    Var value;
    const char* reads;
  } cases[] = {
      {u"ThingID", Var::I4(7), "I4:7"},
      {u"Caption", TextValue(u"Täst"), "BSTR:Täst"},
      {u"Flag", Var::I4(5), "BOOL:-1"},
      {u"Kind", Var::I4(-2), "I2:-2"},
      {u"Amount", DoubleValue(2.5), "R8:2.500000"},
      {u"Due", DoubleValue(40617.75), "DATE:40617.750000"},
      {u"Note", TextValue(u"long text"), "BSTR:long text"},
      {u"Pic", Bytes({1, 2, 3}), "BYTES:1.2.3."},
      {u"Blob", Bytes({}), "BYTES:"},
  };
  for (const auto& c : cases) ASSERT_EQ(Set(recordset.get(), c.column, c.value.v), S_OK) << c.reads;
  ASSERT_EQ(recordset->Update(), S_OK);
  // Drops the writer, so that the values below come from a newly opened recordset and not from a
  // pending row.
  recordset.Reset();
  AdoPtr<ADORecordset> reader = Open(u"select * from Things", adLockReadOnly, adOpenForwardOnly);
  for (const auto& c : cases) EXPECT_EQ(Value(reader.get(), c.column), c.reads);
  // NULL in, VT_NULL out.
  AdoPtr<ADORecordset> editor = Open(u"select * from Things");
  Var null;
  null.v.vt = VT_NULL;
  ASSERT_EQ(Set(editor.get(), u"Caption", null.v), S_OK);
  ASSERT_EQ(editor->Update(), S_OK);
  EXPECT_EQ(Value(editor.get(), u"Caption"), "NULL");
}

TEST_F(RecordsetTest, ValuesThatDoNotFitTheirColumnAreRefused) {
  AdoPtr<ADORecordset> recordset = Open(u"select * from Things where ThingID < 0");
  ASSERT_EQ(recordset->AddNew(), S_OK);
  // Eleven characters for a Varchar(10) column; the picture below has five bytes for a
  // Varbinary(4). Both are refused when the value is set, not cut short or left for Update to
  // find.
  Var longText = TextValue(u"eleven char");
  EXPECT_EQ(Set(recordset.get(), u"Caption", longText.v), DB_E_DATAOVERFLOW);
  Var bigPicture = Bytes({1, 2, 3, 4, 5});
  EXPECT_EQ(Set(recordset.get(), u"Pic", bigPicture.v), DB_E_DATAOVERFLOW);
  Var word = TextValue(u"twelve");
  EXPECT_EQ(Set(recordset.get(), u"ThingID", word.v), ADO_E_DATACONVERSION);
  // Text converts to a number when it reads as one. The refusals before it have not spoiled the
  // pending row, which still takes this value.
  Var number = TextValue(u"12");
  EXPECT_EQ(Set(recordset.get(), u"ThingID", number.v), S_OK);
  Var notBytes = Var::I4(3);
  EXPECT_EQ(Set(recordset.get(), u"Pic", notBytes.v), ADO_E_DATACONVERSION);
}

// ADO commonly answers -1 for the count of a forward-only cursor. Here each combination must give
// the real number of rows, 2 of the 3 for "ThingID >= 2".
TEST_F(RecordsetTest, RecordCountIsTrueForEveryCursorAndLock) {
  for (LONG id = 1; id <= 3; ++id) AddThing(id, u"x");
  const struct {
    CursorTypeEnum cursor;
    LockTypeEnum lock;
  } cases[] = {{adOpenForwardOnly, adLockReadOnly}, {adOpenForwardOnly, adLockOptimistic},
               {adOpenKeyset, adLockReadOnly},      {adOpenDynamic, adLockOptimistic},
               {adOpenKeyset, adLockPessimistic}};
  for (const auto& c : cases) {
    AdoPtr<ADORecordset> recordset = Open(u"select ThingID from Things where ThingID >= 2", c.lock, c.cursor);
    LONG count = -1;
    ASSERT_EQ(recordset->get_RecordCount(&count), S_OK);
    EXPECT_EQ(count, 2) << c.cursor << "/" << c.lock;
    // Counting has not moved the cursor: it still stands on the first matching row.
    EXPECT_EQ(Value(recordset.get(), u"ThingID"), "I4:2");
  }
  AdoPtr<ADORecordset> none = Open(u"select * from Things where ThingID > 10", adLockReadOnly, adOpenForwardOnly);
  LONG count = -1;
  ASSERT_EQ(none->get_RecordCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  VARIANT_BOOL eof = VARIANT_FALSE;
  EXPECT_EQ(none->get_EOF(&eof), S_OK);
  EXPECT_EQ(eof, VARIANT_TRUE);
  // Without any row the cursor is at the end from the start, and moving on from there is an error.
  EXPECT_EQ(none->MoveNext(), ADO_E_NOCURRENTRECORD);
}

TEST_F(RecordsetTest, FieldsByNameIgnoreCaseAndByPositionCountFromZero) {
  AddThing(1, u"one");
  AdoPtr<ADORecordset> recordset = Open(u"select ThingID, Caption from Things", adLockReadOnly);
  AdoPtr<ADOFields> fields;
  ASSERT_EQ(recordset->get_Fields(fields.Out()), S_OK);
  LONG count = 0;
  EXPECT_EQ(fields->get_Count(&count), S_OK);
  EXPECT_EQ(count, 2);
  AdoPtr<ADOField> field;
  Var upper = NameValue(u"CAPTION");
  ASSERT_EQ(fields->get_Item(upper.v, field.Out()), S_OK);
  BSTR name = nullptr;
  EXPECT_EQ(field->get_Name(&name), S_OK);
  // The name comes back in the column's own spelling, not in that of the lookup.
  EXPECT_EQ(std::u16string(name), u"Caption");
  // The caller owns the returned string.
  SysFreeString(name);
  Var second = Var::I4(1);
  ASSERT_EQ(fields->get_Item(second.v, field.Out()), S_OK);
  Var missing = NameValue(u"Flag");  // in the table, not in the query
  EXPECT_EQ(fields->get_Item(missing.v, field.Out()), ADO_E_ITEMNOTFOUND);
  // Two fields have the positions 0 and 1, so 2 is the first one out of range.
  Var beyond = Var::I4(2);
  EXPECT_EQ(fields->get_Item(beyond.v, field.Out()), ADO_E_ITEMNOTFOUND);
  Var negative = Var::I4(-1);
  EXPECT_EQ(fields->get_Item(negative.v, field.Out()), ADO_E_ITEMNOTFOUND);
}

TEST_F(RecordsetTest, ReadOnlyRecordsetsTakeNoChanges) {
  AddThing(1, u"one");
  // A keyset cursor could take changes, so it is the read-only lock that refuses them.
  AdoPtr<ADORecordset> recordset = Open(u"select * from Things", adLockReadOnly, adOpenKeyset);
  Var value = Var::I4(2);
  EXPECT_EQ(Set(recordset.get(), u"ThingID", value.v), ADO_E_FEATURENOTAVAILABLE);
  EXPECT_EQ(recordset->AddNew(), ADO_E_FEATURENOTAVAILABLE);
  EXPECT_EQ(recordset->Delete(adAffectCurrent), ADO_E_FEATURENOTAVAILABLE);
}

TEST_F(RecordsetTest, AddNewSavesThePendingNewRowFirst) {
  AdoPtr<ADORecordset> recordset = Open(u"select * from Things where ThingID < 0");
  for (LONG id = 1; id <= 3; ++id) {
    // From the second round on, this call saves the row of the round before: row 1 when row 2
    // begins, row 2 when row 3 begins.
    ASSERT_EQ(recordset->AddNew(), S_OK);
    Var value = Var::I4(id);
    ASSERT_EQ(Set(recordset.get(), u"ThingID", value.v), S_OK);
  }
  // Two saved by the AddNew calls after them; the third waits for Update.
  EXPECT_EQ(Rows(u"select ThingID from Things").size(), 2u);
  ASSERT_EQ(recordset->Update(), S_OK);
  EXPECT_EQ(Rows(u"select ThingID from Things").size(), 3u);
  // Requery brings back the empty result of "< 0".
  ASSERT_EQ(recordset->Requery(0), S_OK);
  LONG count = -1;
  recordset->get_RecordCount(&count);
  EXPECT_EQ(count, 0);
  // Requery has replaced the added rows by an empty result, so there is no row left to save.
  EXPECT_EQ(recordset->Update(), ADO_E_NOCURRENTRECORD);
}

TEST_F(RecordsetTest, MovingOnSavesAnEditedRowAndDeleteRemovesTheCurrentOne) {
  for (LONG id = 1; id <= 3; ++id) AddThing(id, u"old");
  AdoPtr<ADORecordset> recordset = Open(u"select * from Things order by ThingID");
  Var changed = TextValue(u"new");
  ASSERT_EQ(Set(recordset.get(), u"Caption", changed.v), S_OK);
  EXPECT_EQ(Value(recordset.get(), u"Caption"), "BSTR:new");  // the pending value reads back
  // Saves the new caption of row 1 without an Update and moves to row 2.
  ASSERT_EQ(recordset->MoveNext(), S_OK);
  ASSERT_EQ(recordset->Delete(adAffectCurrent), S_OK);
  EXPECT_EQ(Value(recordset.get(), u"Caption"), "<error>");  // no current record after a delete
  // After a delete the cursor keeps its place, so this step leads to row 3 and does not skip it.
  ASSERT_EQ(recordset->MoveNext(), S_OK);
  ASSERT_EQ(recordset->Delete(adAffectCurrent), S_OK);
  // Moving on from the deleted last row reaches the end without an error.
  ASSERT_EQ(recordset->MoveNext(), S_OK);
  VARIANT_BOOL eof = VARIANT_FALSE;
  recordset->get_EOF(&eof);
  EXPECT_EQ(eof, VARIANT_TRUE);
  EXPECT_EQ(recordset->Update(), ADO_E_NOCURRENTRECORD);
  // Rows 2 and 3 are deleted, and row 1 carries the caption that only MoveNext saved.
  EXPECT_EQ(Rows(u"select ThingID, Caption from Things"), std::vector<std::string>({"I4:1|BSTR:new"}));
}

TEST_F(RecordsetTest, FieldObjectsFollowTheRecordsetAndCloseDropsWhatWasNotSaved) {
  for (LONG id = 1; id <= 3; ++id) AddThing(id, u"x");
  {
    AdoPtr<ADORecordset> recordset = Open(u"select ThingID, Kind from Things");
    Var index = Var::I4(1);
    // Fetched once, before the loop. The field object stands for the column in whatever row is
    // current, so the same object writes 10, 11 and 12 into three different rows.
    AdoPtr<ADOField> kind = Field(recordset.get(), index.v);
    VARIANT_BOOL eof = VARIANT_FALSE;
    SHORT next = 10;
    while (recordset->get_EOF(&eof) == S_OK && eof == VARIANT_FALSE) {
      Var value = Var::I4(next++);
      ASSERT_EQ(kind->put_Value(value.v), S_OK);
      ASSERT_EQ(recordset->Update(), S_OK);
      ASSERT_EQ(recordset->MoveNext(), S_OK);
    }
  }
  EXPECT_EQ(Rows(u"select Kind from Things"), std::vector<std::string>({"I2:10", "I2:11", "I2:12"}));
  {
    AdoPtr<ADORecordset> recordset = Open(u"select * from Things where ThingID < 0");
    ASSERT_EQ(recordset->AddNew(), S_OK);
    Var value = Var::I4(99);
    ASSERT_EQ(Set(recordset.get(), u"ThingID", value.v), S_OK);
    // Unlike AddNew and MoveNext, Close does not save a pending row; the row with id 99 never
    // reaches the table.
    EXPECT_EQ(recordset->Close(), S_OK);
  }
  EXPECT_EQ(Rows(u"select * from Things where ThingID = 99").size(), 0u);
}

TEST_F(RecordsetTest, TablesOpenByNameAndStatementsWithoutRowsLeaveAnEmptyRecordset) {
  AddThing(1, u"x");
  // With adCmdTable the text is a table name and not a statement.
  AdoPtr<ADORecordset> table = Open(u"Things", adLockPessimistic, adOpenKeyset, adCmdTable);
  ASSERT_EQ(table->AddNew(), S_OK);
  Var index = Var::I4(0);
  AdoPtr<ADOField> first = Field(table.get(), index.v);
  Var value = Var::I4(2);
  ASSERT_EQ(first->put_Value(value.v), S_OK);
  ASSERT_EQ(table->Update(), S_OK);
  LONG count = 0;
  // The open recordset counts the row it has just added: one from before and one new.
  table->get_RecordCount(&count);
  EXPECT_EQ(count, 2);
  HRESULT hr = S_OK;
  // The text as a whole must be a table name, so nothing after the semicolon is run. The table is
  // still there for the statements below.
  Open(u"Things; drop table Things", adLockReadOnly, adOpenForwardOnly, adCmdTable, nullptr, &hr);
  EXPECT_EQ(hr, DB_E_ERRORSINCOMMAND);
  Open(u"NoSuchTable", adLockReadOnly, adOpenForwardOnly, adCmdTable, nullptr, &hr);
  EXPECT_EQ(hr, DB_E_NOTABLE);

  // The statement runs as part of Open. What comes back is an open recordset with no rows, so a
  // caller can count and close it as after a query.
  AdoPtr<ADORecordset> deleted = Open(u"delete from Things where ThingID = 1");
  LONG state = 0;
  deleted->get_State(&state);
  EXPECT_EQ(state, adStateOpen);
  deleted->get_RecordCount(&count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(deleted->Close(), S_OK);
  EXPECT_EQ(Rows(u"select ThingID from Things"), std::vector<std::string>({"I4:2"}));
}

TEST_F(RecordsetTest, TextComparesAndSortsWithoutRegardToCaseAndNullSortsFirst) {
  AddThing(1, u"banana");
  AddThing(2, u"Apple");
  AddThing(3, u"cherry");
  // Leaves Caption as NULL, which sorts before every text: the ascending order is NULL, Apple,
  // banana, cherry, or ids 4, 2, 1, 3. Descending order puts it last.
  ASSERT_EQ(Run(u"insert into Things (ThingID) values (4)"), S_OK);
  EXPECT_EQ(Rows(u"select ThingID from Things order by Caption"),
            std::vector<std::string>({"I4:4", "I4:2", "I4:1", "I4:3"}));
  EXPECT_EQ(Rows(u"select ThingID from Things order by Caption DESC").back(), "I4:4");
  EXPECT_EQ(Rows(u"select ThingID from Things where Caption = 'APPLE'"), std::vector<std::string>({"I4:2"}));
}

TEST_F(RecordsetTest, DatesCompareWithDateLiteralsAndDateTexts) {
  AdoPtr<ADORecordset> recordset = Open(u"select * from Things where ThingID < 0");
  // Whole numbers are midnights, and 40617 is the start of 2011-03-15. The two values lie just
  // before and just after it, so a comparison that dropped the time of day would lose row 2 from
  // the "greater than" query.
  const double dates[] = {40616.999, 40617.0006};  // 2011-03-14 23:58, 2011-03-15 00:01
  LONG id = 1;
  for (double date : dates) {
    // The second AddNew saves row 1; the Update after the loop saves row 2.
    ASSERT_EQ(recordset->AddNew(), S_OK);
    Var idValue = Var::I4(id++);
    Set(recordset.get(), u"ThingID", idValue.v);
    Var due = DoubleValue(date);
    Set(recordset.get(), u"Due", due.v);
  }
  ASSERT_EQ(recordset->Update(), S_OK);
  EXPECT_EQ(Rows(u"select ThingID from Things where Due < #2011/03/15#"), std::vector<std::string>({"I4:1"}));
  // The quoted text is compared as a date, just like the literal between number signs.
  EXPECT_EQ(Rows(u"select ThingID from Things where Due > '2011-03-15'"), std::vector<std::string>({"I4:2"}));
}

TEST_F(RecordsetTest, AnotherConnectionSeesEverySavedRowAtOnce) {
  // Opened before the row is written, so it must notice a change made after its own start.
  AdoPtr<ADOConnection> other = Connect(CLSID_ADOCE30Connection);
  AdoPtr<ADORecordset> writer = Open(u"select * from Things where ThingID < 0");
  ASSERT_EQ(writer->AddNew(), S_OK);
  Var id = Var::I4(1);
  Set(writer.get(), u"ThingID", id.v);
  ASSERT_EQ(writer->Update(), S_OK);
  // The writer is still open here: Update alone makes the row visible to others, without closing
  // the recordset or its connection.
  AdoPtr<ADORecordset> reader = Open(u"select * from Things", adLockReadOnly, adOpenForwardOnly, adCmdText, other.get());
  LONG count = 0;
  reader->get_RecordCount(&count);
  EXPECT_EQ(count, 1);
}

}  // namespace
