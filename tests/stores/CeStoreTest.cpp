/*
 * Builds the data files the store tests start from and turns what a store holds into text that can
 * be compared. The volume makers write through a separate raw store that skips the structure
 * check, so a file can lack tables or columns; that store is gone before the test opens the file
 * with its own. The query helpers instead read through the test's store, which must be open. The
 * instantiation at the end runs each test of the fixture once per engine.
 */
#include "tests/stores/CeStoreTest.h"

#include "platform/base/SafeArray.h"
#include "platform/data/CeVolume.h"

namespace vorbel::test {

// Numbers keep their type's usual text: doubles and dates get six decimals, so 40615.25 as a date
// reads "date 40615.250000". A null BSTR reads as '', distinct from NULL.
std::string DescribeValue(const VARIANT& value) {
  switch (value.vt) {
    case VT_NULL: return "NULL";
    case VT_EMPTY: return "EMPTY";
    case VT_I4: return std::to_string(value.lVal);
    case VT_I2: return std::to_string(value.iVal);
    case VT_BOOL: return value.boolVal != VARIANT_FALSE ? "true" : "false";
    case VT_R8: return std::to_string(value.dblVal);
    case VT_DATE: return "date " + std::to_string(value.date);
    case VT_BSTR: return "'" + platform::Utf16ToUtf8(value.bstrVal != nullptr ? value.bstrVal : u"") + "'";
    // Only the length is shown, so two blobs of equal size with different bytes compare as equal.
    case VT_ARRAY | VT_UI1: return std::to_string(value.parray->rgsabound[0].cElements) + " bytes";
    default: return "?";
  }
}

void CeStoreTest::MakeVolume(LPCTSTR path, std::initializer_list<const char16_t*> statements) {
  CEGUID volume{};
  // CREATE_NEW is meant for a path without a file, so call this once per path. A failed ASSERT
  // leaves only this function; the calling test runs on.
  ASSERT_TRUE(CeMountDBVol(&volume, path, CREATE_NEW));
  CeUnmountDBVol(&volume);
  CADOCE31DataProvider raw;
  // A checking open would try to upgrade the file or refuse it, and FALSE keeps the counters from
  // being loaded from tables that do not exist yet.
  ASSERT_EQ(raw.OpenWithoutCheck(path, u"", u"", -1, FALSE), S_OK);
  for (const char16_t* statement : statements) {
    ASSERT_EQ(raw.ExecuteNonQuery(CeStatement(statement)), S_OK) << platform::Utf16ToUtf8(statement);
  }
}

void CeStoreTest::MakeOldVolume(LPCTSTR path, std::initializer_list<const char16_t*> statements) {
  MakeVolume(path,
             {u"create table VorbelSys (PropName Varchar(50), PropValue Varchar(255))",
              u"create table Notes (NoteID INTEGER, Note Long Varbinary)",
              u"create table Places (PlaceID INTEGER, Caption Varchar(100), NoteID INTEGER)",
              u"create table PlaceRelations (PlaceID INTEGER, ParentPlaceID INTEGER)",
              u"create table TodoItems (TodoItemID INTEGER, ParentItemID INTEGER, ItemIndex INTEGER, "
              u"Caption VARCHAR(255), IsComplete Bit, Importance INTEGER, Urgency INTEGER, HideInToDo Bit, "
              u"HideInToDoThisTask Bit, GoalFor INTEGER, ScheduleType INTEGER, CompletionDateTime Datetime, "
              u"DueDateTime Datetime, LeadTime Float, EstimateMin Float, EstimateMax Float, RecType INTEGER, "
              u"RecStartDate Datetime, RecEndDate Datetime, RecOccurrences INTEGER, RecInterval INTEGER, "
              u"RecInstance INTEGER, RecDOWMask INTEGER, RecDayOfMonth INTEGER, RecMonthOfYear INTEGER, "
              u"RecUseCompletionDate Bit, RecUncompleteSubtasks Bit, RecGeneratedCount INTEGER, CompleteInOrder Bit, "
              u"Effort INTEGER, Satisfaction INTEGER, IsProject Bit, ProjectStatus INTEGER, NoteID INTEGER, "
              u"CreatedDate Datetime, LastModified Datetime, IsExpanded Bit, RecUncomplIfCompl Bit, "
              u"RecHourDelta Float, RecDNCCCopy Bit, RecRecurWSC INTEGER, UID Varchar(38), Modified1 Datetime, "
              u"Modified2 Datetime)",
              u"create table TodoItemPlaces (TodoItemID INTEGER, PlaceID INTEGER)"});
  // A second raw store adds the rows, since the one that made the tables went away with
  // MakeVolume.
  CADOCE31DataProvider raw;
  ASSERT_EQ(raw.OpenWithoutCheck(path, u"", u"", -1, FALSE), S_OK);
  for (const char16_t* statement : statements) {
    ASSERT_EQ(raw.ExecuteNonQuery(CeStatement(statement)), S_OK) << platform::Utf16ToUtf8(statement);
  }
}

std::vector<std::string> CeStoreTest::Rows(const char16_t* query) {
  std::vector<std::string> rows;
  AdoPtr<ADORecordset> recordset;
  HRESULT hr = m_store->OpenReadOnlyRecordset(recordset, m_store->Connection(), CeStatement(query));
  // ASSERT cannot be used in a function that returns a value. A failed query marks the test as
  // failed and yields an empty list, just like a query without rows.
  EXPECT_EQ(hr, S_OK) << platform::Utf16ToUtf8(query);
  if (FAILED(hr)) return rows;
  AdoPtr<ADOFields> fields;
  recordset->get_Fields(fields.Out());
  LONG count = 0;
  fields->get_Count(&count);
  VARIANT_BOOL eof = VARIANT_FALSE;
  // An error from get_EOF also ends the loop, so it cannot run forever on a broken recordset.
  while (recordset->get_EOF(&eof) == S_OK && eof == VARIANT_FALSE) {
    std::string row;
    for (LONG i = 0; i < count; ++i) {
      AdoVariant value;
      m_store->GetFieldValueAt(fields.get(), i, value.Out());
      row += (i > 0 ? "|" : "") + DescribeValue(value.get());
    }
    rows.push_back(row);
    recordset->MoveNext();
  }
  return rows;
}

std::string CeStoreTest::Property(const char16_t* name) {
  BSTR value = nullptr;
  HRESULT hr = m_store->GetSysProperty(name, &value);
  // The text is taken before the result is looked at, so the string is dealt with on both paths.
  std::string text = platform::Utf16ToUtf8(TakeText(value));
  // Only S_OK counts as found; any other code, even a success code, reads as "<missing>", which
  // keeps an absent property apart from an empty one.
  return hr == S_OK ? text : "<missing>";
}

// This covers the TEST_P cases of the other source files too, because googletest expands them when
// the program starts; a second instantiation elsewhere would run them again.
INSTANTIATE_TEST_SUITE_P(BothAdoCeVersions, CeStoreTest,
                         ::testing::Values(&CADOCE31DataProvider::kIdentity, &CCDBDataProvider::kIdentity),
                         [](const auto& info) {
                           return std::string(info.param == &CCDBDataProvider::kIdentity ? "AdoCe30" : "AdoCe31");
                         });

}  // namespace vorbel::test
