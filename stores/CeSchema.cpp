// CCeDataProvider: the tables of a data file in a CE database volume,
// creating a file, bringing an older file up to date, and the next-ID
// counters and version stamp loaded after every open.
#include "platform/base/Bstr.h"
#include "platform/base/Locale.h"
#include "platform/base/VarConvert.h"
#include "platform/data/CeVolume.h"
#include "platform/system/FileSystem.h"
#include "storage/MainLog.h"
#include "storage/StoreStrings.h"
#include "stores/CeDataProvider.h"
#include "stores/CeSchemaText.h"
#include "stores/CeValues.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A column that the probes of a table ask for.
struct Probe {
  LPCTSTR column;
  // Stays false until a probe query finds the column, so the columns of a table that was never
  // probed read as absent. CheckDBStructure therefore tests the flag for the table before it looks
  // at the columns of DeletedItems or Reminders.
  bool present = false;
};

}  // namespace

// Works in two stages: an empty volume is made and unmounted, then the file is opened like any
// other through InternalOpen and the schema statements run over that connection. A failure in
// either stage ends in the same cleanup at the bottom.
HRESULT CCeDataProvider::CreateDatabase(LPCTSTR path, LPCTSTR, LPCTSTR) {
  CLog* log = GetLog();
  log->Enter(u"%s(`%s`)", Name(u"CreateDatabase").c_str(), path != nullptr ? path : u"");
  ClearLastErrorText();
  AdoPtr<ADORecordset> recordset;
  HRESULT hr = CreateRecordset(recordset.Out());
  bool created = false;
  if (SUCCEEDED(hr)) {
    // Tells a file made by this call from one that was there before. CREATE_NEW fails when the
    // path already exists, the flag then stays false, and the cleanup leaves the existing file
    // alone.
    CEGUID volume{};
    if (!CeMountDBVol(&volume, path, CREATE_NEW)) {
      hr = HRESULT_FROM_WIN32(GetLastError());
      SetErrorTextWithPath(IDS_STORE_CREATE_ERROR, path);
    } else {
      // The mount served only to create the file. It is given up here, before InternalOpen opens
      // the same path.
      CeUnmountDBVol(&volume);
      created = true;
    }
  }
  if (SUCCEEDED(hr)) {
    AdoPtr<ADOConnection> connection;
    hr = InternalOpen(path, u"", u"", -1, connection.Out());
    if (FAILED(hr)) {
      SetErrorText(IDS_STORE_SCHEMA_ERROR, u"Error createing the database schema, hr = 0x%.8x", hr);
    } else {
      // Statements run in index order and stop at the first failure. The log counts from 1, so
      // "Statement 7 failed" means CeSchemaText::Statement(6), the same numbering that
      // CheckDBStructure uses for its schema numbers.
      for (int n = 0; n < CeSchemaText::kStatementCount && SUCCEEDED(hr); ++n) {
        std::u16string statement = CeSchemaText::Statement(n);
        hr = OpenRecordsetAs(recordset, connection.get(), statement.c_str(), adOpenDynamic, adLockOptimistic, adCmdText);
        if (FAILED(hr)) {
          log->Error(u"Statement %i failed, hr = 0x%.8x", n + 1, hr);
          SetErrorTextWithPath(IDS_STORE_CREATE_ERROR, path);
        } else {
          // One recordset serves all statements, and ADO refuses to open a recordset that is still
          // open.
          recordset->Close();
        }
      }
      // Runs after a failed statement too, so that the file is no longer held open when it is
      // deleted below.
      LONG state = adStateClosed;
      if (SUCCEEDED(connection->get_State(&state)) && state == adStateOpen) connection->Close();
    }
  }
  recordset.Reset();
  if (FAILED(hr)) {
    if (created) DeleteFile(path);
    // A fallback for failures that have not set a text of their own, such as CreateRecordset. The
    // more exact texts set above are kept.
    if (!HasErrorText()) SetErrorText(IDS_STORE_NEW_DATABASE_ERROR, u"Error createing the database, hr = 0x%.8x", hr);
  }
  log->Leave(u"%s() = 0x%.8x", Name(u"CreateDatabase").c_str(), hr);
  return hr;
}

// First probes everything, then changes the schema. All the lambdas report through the one hr,
// which is also the result. If any probe fails, no upgrade statement runs and the file keeps its
// structure.
HRESULT CCeDataProvider::CheckDBStructure(ADOConnection* connection) {
  CLog* log = GetLog();
  log->Enter(u"%s(0x%.8x)", Name(u"CheckDBStructure").c_str(),
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(connection)));
  m_legacyColumns = 0;

  // Modified1 and Modified2 are probed only to be counted as legacy columns. Each other name here
  // has an upgrade step below that adds it when it is absent.
  Probe todoColumns[] = {{u"RecUncomplIfCompl"}, {u"RecHourDelta"}, {u"RecDNCCCopy"}, {u"RecRecurWSC"},
                         {u"UID"},               {u"Modified1"},    {u"Modified2"},   {u"Ver"},
                         {u"VerHi"},             {u"DependOper"},   {u"StartDateTime"}, {u"FlagID"},
                         {u"Starred"}};
  Probe placeColumns[] = {{u"HideFromTodo"}, {u"HideFromItemProps"}, {u"OpenHours"}, {u"UID"},
                          {u"Ver"},          {u"VerHi"},             {u"Latitude"}};
  Probe deletedColumns[] = {{u"Ver"}, {u"VerHi"}};
  Probe reminderColumns[] = {{u"PPCAudioFile"}};
  Probe noteColumns[] = {{u"SequenceNo"}};
  bool hasDeletedItems = false, hasReminders = false, hasPredecessors = false, hasFlags = false,
       hasColorCoding = false, hasViewIndexes = false;

  AdoPtr<ADORecordset> recordset;
  HRESULT hr = CreateRecordset(recordset.Out());
  // Opens a probe query and notes which of the columns it has.
  auto probeColumns = [&](LPCTSTR query, Probe* probes, size_t count, bool updatable) {
    hr = updatable ? OpenRecordsetAs(recordset, connection, query, adOpenDynamic, adLockOptimistic, adCmdText)
                   : OpenRecordsetAs(recordset, connection, query, adOpenForwardOnly, adLockReadOnly, adCmdText);
    if (FAILED(hr)) return false;
    AdoPtr<ADOFields> fields;
    hr = recordset->get_Fields(fields.Out());
    // A failed get_Item means that the column is absent and is not an error, so its result goes
    // into the probe and not into hr. Only a failed open or get_Fields fails the probe as a whole.
    for (size_t i = 0; SUCCEEDED(hr) && i < count; ++i) {
      AdoVariant name = AdoVariant::Text(probes[i].column);
      AdoPtr<ADOField> field;
      probes[i].present = SUCCEEDED(fields->get_Item(name.get(), field.Out()));
    }
    recordset->Close();
    return SUCCEEDED(hr);
  };
  // Whether the catalog lists the table.
  auto probeTable = [&](LPCTSTR table, bool* exists, bool updatable) {
    CeStatement query(u"select * from MSysTables where TableName = \"");
    query << table << u"\"";
    hr = updatable ? OpenRecordsetAs(recordset, connection, query.c_str(), adOpenDynamic, adLockOptimistic, adCmdText)
                   : OpenRecordsetAs(recordset, connection, query.c_str(), adOpenForwardOnly, adLockReadOnly,
                                     adCmdText);
    if (FAILED(hr)) return false;
    LONG count = 0;
    hr = recordset->get_RecordCount(&count);
    *exists = count > 0;
    recordset->Close();
    return SUCCEEDED(hr);
  };

  bool early = m_identity.updatableProbes;
  // The chain stops at the first probe that fails and leaves its error in hr. A table that may be
  // absent is looked up in the catalog before its columns are queried, as selecting from it would
  // fail. The conditions ask for negative IDs, whereas the counters in this class start at 1, so
  // the field list is what matters and not the rows.
  bool probed = SUCCEEDED(hr) &&
                probeColumns(u"select * from TodoItems where TodoItemID < 0", todoColumns, std::size(todoColumns), early) &&
                probeColumns(u"select * from Places where PlaceID < 0", placeColumns, std::size(placeColumns), early) &&
                probeTable(u"DeletedItems", &hasDeletedItems, early) &&
                (!hasDeletedItems || probeColumns(u"select * from DeletedItems where ObjectType < 0", deletedColumns,
                                                  std::size(deletedColumns), early)) &&
                probeTable(u"Reminders", &hasReminders, early) &&
                (!hasReminders || probeColumns(u"select * from Reminders where ReminderID < 0", reminderColumns,
                                               std::size(reminderColumns), early)) &&
                probeColumns(u"select * from Notes where NoteID < 0", noteColumns, std::size(noteColumns), false) &&
                probeTable(u"TodoPredecessors", &hasPredecessors, false) && probeTable(u"Flags", &hasFlags, false) &&
                probeTable(u"ColorCoding", &hasColorCoding, false) && probeTable(u"ViewIndexes", &hasViewIndexes, false);
  // Lets go of the probing recordset before any statement alters the tables it was opened on.
  recordset.Reset();

  if (probed) {
    // A name that is not in the probe array counts as not missing. A new upgrade step therefore
    // needs its column in the array as well, or the step never runs.
    auto missing = [](const Probe* probes, size_t count, LPCTSTR column) {
      for (size_t i = 0; i < count; ++i) {
        if (std::u16string_view(probes[i].column) == column) return !probes[i].present;
      }
      return false;
    };
    auto todoMissing = [&](LPCTSTR column) { return missing(todoColumns, std::size(todoColumns), column); };
    auto placeMissing = [&](LPCTSTR column) { return missing(placeColumns, std::size(placeColumns), column); };
    // Old columns stand between UID and the later ones and shift what is read by position. A file
    // with both gives 2, one with neither gives 0, the range that ReadTodoItemRow takes as
    // legacyColumns.
    if (!todoMissing(u"Modified1")) ++m_legacyColumns;
    if (!todoMissing(u"Modified2")) ++m_legacyColumns;

    // The statements of one upgrade step; the first failure ends the upgrade.
    auto run = [&](std::initializer_list<std::u16string> statements) {
      for (const std::u16string& statement : statements) {
        hr = ExecuteNonQuery(CeStatement(statement));
        if (FAILED(hr)) return false;
      }
      return true;
    };
    // Numbers count from 1, so schema(7) is Statement(6). They depend on the order of the
    // statements in CeSchemaText: inserting one in the middle means changing the numbers used
    // below.
    auto schema = [](int number) { return CeSchemaText::Statement(number - 1); };
    [&] {
      if (todoMissing(u"RecUncomplIfCompl") && !run({u"ALTER TABLE TodoItems ADD RecUncomplIfCompl Bit"})) return;
      if (todoMissing(u"RecHourDelta") && !run({u"ALTER TABLE TodoItems ADD RecHourDelta Float"})) return;
      if (todoMissing(u"RecDNCCCopy") && !run({u"ALTER TABLE TodoItems ADD RecDNCCCopy Bit"})) return;
      if (todoMissing(u"RecRecurWSC") && !run({u"ALTER TABLE TodoItems ADD RecRecurWSC INTEGER"})) return;
      if (todoMissing(u"UID") && !run({u"ALTER TABLE TodoItems ADD UID Varchar(38)"})) return;
      if (todoMissing(u"Ver") && !run({u"ALTER TABLE TodoItems ADD Ver INTEGER"})) return;
      if (todoMissing(u"VerHi") && !run({u"ALTER TABLE TodoItems ADD VerHi INTEGER"})) return;
      if (todoMissing(u"DependOper") && !run({u"ALTER TABLE TodoItems ADD DependOper INTEGER"})) return;
      if (todoMissing(u"StartDateTime")) {
        if (!run({u"ALTER TABLE TodoItems ADD StartDateTime Datetime"})) return;
        // Must follow the ALTER, because the migration selects and writes the new column.
        hr = MigrateStartDates(connection);
        if (FAILED(hr)) return;
      }
      if (todoMissing(u"FlagID") && !run({u"ALTER TABLE TodoItems ADD FlagID INTEGER"})) return;
      // Starred speaks for StarToggleDateTime too, which is not probed itself.
      if (todoMissing(u"Starred") &&
          !run({u"ALTER TABLE TodoItems ADD Starred INTEGER", u"ALTER TABLE TodoItems ADD StarToggleDateTime Datetime"})) {
        return;
      }
      if (placeMissing(u"HideFromTodo") && !run({u"ALTER TABLE Places ADD HideFromTodo Bit"})) return;
      if (placeMissing(u"HideFromItemProps") && !run({u"ALTER TABLE Places ADD HideFromItemProps Bit"})) return;
      if (placeMissing(u"OpenHours") && !run({u"ALTER TABLE Places ADD OpenHours Varbinary(84)"})) return;
      if (placeMissing(u"UID") && !run({u"ALTER TABLE Places ADD UID Varchar(38)"})) return;
      if (placeMissing(u"Ver") && !run({u"ALTER TABLE Places ADD Ver INTEGER"})) return;
      if (placeMissing(u"VerHi") && !run({u"ALTER TABLE Places ADD VerHi INTEGER"})) return;
      // Latitude stands for all three position columns; Longitude and Radius are not probed.
      if (placeMissing(u"Latitude") &&
          !run({u"ALTER TABLE Places ADD Latitude FLOAT", u"ALTER TABLE Places ADD Longitude FLOAT",
                u"ALTER TABLE Places ADD Radius INTEGER"})) {
        return;
      }
      // A table created here comes from the current schema statement and needs no columns added.
      // Only a table that already existed is checked column by column; index 0 is Ver and 1 is
      // VerHi, as in the probe array.
      if (!hasDeletedItems) {
        if (!run({schema(7)})) return;
      } else {
        if (!deletedColumns[0].present && !run({u"ALTER TABLE DeletedItems ADD Ver INTEGER"})) return;
        if (!deletedColumns[1].present && !run({u"ALTER TABLE DeletedItems ADD VerHi INTEGER"})) return;
      }
      if (!hasReminders) {
        if (!run({schema(15), schema(16)})) return;
      } else if (!reminderColumns[0].present && !run({u"ALTER TABLE Reminders ADD PPCAudioFile VARCHAR(255)"})) {
        return;
      }
      // A long note is spread over several rows of up to kNotePiece code units, so its rows need
      // an order. For example, 70000 units take three rows of 32000, 32000 and 6000.
      if (!noteColumns[0].present && !run({u"ALTER TABLE Notes ADD SequenceNo INTEGER"})) return;
      if (!hasPredecessors && !run({schema(17), schema(18)})) return;
      if (!hasFlags && !run({schema(19)})) return;
      if (!hasColorCoding && !run({schema(20), schema(21)})) return;
      if (!hasViewIndexes && !run({schema(22), schema(23), schema(24)})) return;
    }();
  }
  log->Leave(u"%s() = 0x%.8x", Name(u"CheckDBStructure").c_str(), hr);
  return hr;
}

// Fills StartDateTime as due date minus lead time, both in days. A due value of 39000.5 with a
// lead of 2.0 gives 38998.5, two days earlier at the same time of day. Rows without a due date, or
// with one not after 1900-01-01, are not selected and keep NULL.
HRESULT CCeDataProvider::MigrateStartDates(ADOConnection* connection) {
  AdoPtr<ADORecordset> recordset;
  HRESULT hr = OpenRecordset(recordset, connection,
                             CeStatement(u"select TodoItemID, DueDateTime, LeadTime, StartDateTime from TodoItems "
                                         u"where DueDateTime is not null and DueDateTime > '1900-01-01'"));
  if (FAILED(hr)) return hr;
  LONG count = 0;
  hr = recordset->get_RecordCount(&count);
  if (SUCCEEDED(hr) && count > 0) {
    AdoPtr<ADOFields> fields;
    hr = recordset->get_Fields(fields.Out());
    VARIANT_BOOL eof = VARIANT_FALSE;
    while (SUCCEEDED(hr) && SUCCEEDED(hr = recordset->get_EOF(&eof)) && eof == VARIANT_FALSE) {
      AdoVariant due, lead;
      hr = GetFieldValueAt(fields.get(), 1, due.Out());
      if (SUCCEEDED(hr)) hr = GetFieldValueAt(fields.get(), 2, lead.Out());
      if (FAILED(hr)) break;
      // A missing lead time is no lead time: the start is the due date.
      double dueDay = due.vt() == VT_DATE ? due.get().date : 0.0;
      double leadDays = lead.vt() == VT_R8 ? lead.get().dblVal : 0.0;
      hr = SetFieldValue(fields.get(), u"StartDateTime", AdoVariant::R8(dueDay - leadDays).get());
      // The change is stored before the cursor moves on. A failure in either call ends the loop
      // through its condition, and hr keeps the error past the Close below.
      if (SUCCEEDED(hr)) hr = recordset->Update();
      if (SUCCEEDED(hr)) hr = recordset->MoveNext();
    }
  }
  recordset->Close();
  return hr;
}

LPCTSTR CCeDataProvider::CounterProperty(Counter counter) {
  // Indexed directly by the Counter value, so the names must stand in the order of that enum.
  static const LPCTSTR kNames[kCounterCount] = {u"MAXTODOITEMID", u"MAXPLACEID", u"MAXNOTEID",
                                                u"MAXREMINDERID", u"MAXFLAGID",  u"MAXCOLORCODINGID"};
  return kNames[counter];
}

HRESULT CCeDataProvider::InitCounters() {
  return ReloadCounters([this] { return ReloadIDCounters(); });
}

// Each counter holds the next ID to hand out. Apart from the colour codings, the stored property
// is asked first, and the table is searched only when the property gives no usable number. The
// members are set in the last loop, once every counter has been found.
HRESULT CCeDataProvider::ReloadIDCounters() {
  // Read into their own places first: a failure leaves the counters as they
  // were (after an open: none, so saves refuse to number rows).
  LONG loaded[kCounterCount] = {};
  // Zero means that the content of the property is not known, for instance because writing it
  // failed. The final loop copies it, and any counter in use then counts as ahead of its property
  // at the next reload.
  LONG stored[kCounterCount] = {};  // what the property now holds, when known

  // A counter from its property: the highest ID handed out, as text.
  auto fromProperty = [&](Counter counter) {
    BSTR text = nullptr;
    HRESULT hr = GetSysProperty(CounterProperty(counter), &text);
    // A property that is absent, empty, not a number or not positive leaves loaded at 0, which
    // sends the caller to the table. Only a failing call is passed on as an error.
    if (hr == S_OK && text != nullptr && text[0] != 0) {
      LONG number = 0;
      if (SUCCEEDED(VarI4FromStr(text, LOCALE_USER_DEFAULT, 0, &number)) && number > 0) {
        // The property has the last ID used and the counter the next one: "41" gives 42.
        loaded[counter] = stored[counter] = number + 1;
      }
    }
    SysFreeString(text);
    return SUCCEEDED(hr) ? S_OK : hr;
  };
  // A counter from the highest ID of its table, written back as its property.
  auto fromTable = [&](Counter counter, LPCTSTR query, LONG* noted) {
    AdoVariant first;
    LONG rows = 0;
    HRESULT hr = ExecuteScalar(CeStatement(query), first.Out(), &rows);
    if (FAILED(hr)) return hr;  // a counter that cannot be had fails the open
    // The query sorts downwards, so the first value is the highest ID. An empty table yields no
    // VT_I4 and counts as 0, which makes the first ID 1; a highest ID of 57 gives 58.
    LONG highest = first.vt() == VT_I4 ? first.get().lVal : 0;
    loaded[counter] = std::max<LONG>(highest, 0) + 1;
    if (noted != nullptr) *noted = rows;
    // A failed write does not fail the load, since the counter itself is known. It only leaves
    // stored at 0.
    if (SUCCEEDED(WriteCounterText(counter, loaded[counter]))) stored[counter] = loaded[counter];
    return S_OK;
  };

  const struct {
    Counter counter;
    LPCTSTR query;
    LONG* noted;
  } tables[] = {
      {kTodoItemCounter, u"select TodoItemID from TodoItems order by TodoItemID DESC", &m_notedTodoItems},
      {kPlaceCounter, u"select PlaceID from Places order by PlaceID DESC", &m_notedPlaces},
      {kNoteCounter, u"select NoteID from Notes order by NoteID DESC", nullptr},
      {kReminderCounter, u"select ReminderID from Reminders order by ReminderID DESC", nullptr},
  };
  for (const auto& table : tables) {
    HRESULT hr = fromProperty(table.counter);
    // The noted member is filled only on this path. When the property supplied the counter, the
    // table is not read and the member keeps its value.
    if (SUCCEEDED(hr) && loaded[table.counter] == 0) hr = fromTable(table.counter, table.query, table.noted);
    if (FAILED(hr)) return hr;
  }
  HRESULT hr = fromProperty(kFlagCounter);
  // Colour codings are counted from their table on every open.
  if (SUCCEEDED(hr)) {
    // fromTable writes the property for this counter as well, but nothing in this method reads it
    // back.
    hr = fromTable(kColorCodingCounter, u"select ColorCodingID from ColorCoding order by ColorCodingID DESC", nullptr);
  }
  if (SUCCEEDED(hr) && loaded[kFlagCounter] == 0) {
    hr = fromTable(kFlagCounter, u"select FlagID from Flags order by FlagID DESC", &m_notedFlags);
  }
  if (FAILED(hr)) return hr;

  for (int k = 0; k < kCounterCount; ++k) {
    // IDs handed out beyond what the property held (a save between taking
    // its ID and storing the counter, or rows the load saw) stay handed out.
    const LONG next = m_nextIDs[k] > m_storedNextIDs[k] ? std::max<LONG>(loaded[k], m_nextIDs[k]) : loaded[k];
    m_nextIDs[k] = next;
    m_storedNextIDs[k] = stored[k];
  }
  return S_OK;
}

// Reads each row of the versioned tables and keeps the largest stamp; with no rows at all the
// result is 0. After a failure *newest may hold the maximum of only some of the rows, so it counts
// only when the call succeeds.
HRESULT CCeDataProvider::FindNewestStamp(LONGLONG* newest) {
  *newest = 0;
  for (LPCTSTR table : kVersionedTables) {
    AdoPtr<ADORecordset> recordset;
    CeStatement query(u"select Ver, VerHi from ");
    query << table;
    HRESULT hr = OpenReadOnlyRecordset(recordset, m_connection, query);
    // The open failed, so there is no recordset to close before going on to the next table.
    if (hr == DB_E_NOTABLE) continue;  // a table an older file does not have yet
    if (FAILED(hr)) return hr;
    AdoPtr<ADOFields> fields;
    hr = recordset->get_Fields(fields.Out());
    VARIANT_BOOL eof = VARIANT_FALSE;
    while (SUCCEEDED(hr) && SUCCEEDED(hr = recordset->get_EOF(&eof)) && eof == VARIANT_FALSE) {
      AdoVariant low, high;
      hr = GetFieldValueAt(fields.get(), 0, low.Out());
      if (SUCCEEDED(hr)) hr = GetFieldValueAt(fields.get(), 1, high.Out());
      // The two halves are joined before comparing, because a larger low half says nothing when
      // the high halves differ. The arguments follow the select list, Ver at 0 and VerHi at 1.
      if (SUCCEEDED(hr)) *newest = std::max(*newest, CeValues::Version(low.get(), high.get()));
      if (SUCCEEDED(hr)) hr = recordset->MoveNext();
    }
    // Closes the table after a failed read as well, and only then is hr checked.
    recordset->Close();
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}
