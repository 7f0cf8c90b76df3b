/*
 * Exports the rows of a SQLite to-do store that changed after a given version as sections of
 * comma-separated lines, in which links between rows are written as UIDs instead of local ids. The
 * exports of places, flags and to-do items first give a UID to changed rows without one, then
 * write the rows, their links and the deleted items, and finally flush and hand out the highest
 * version met. They share the row writers, which all append to the one line held by a
 * CDatasetWriter, and the counts in m_counters. Other methods move child items, count changes and
 * dump whole tables.
 */
#include "exchange/SyncSQLiteDataProvider.h"

#include "exchange/DatasetFormat.h"
#include "exchange/DatasetWriter.h"
#include "model/FlagItem.h"
#include "model/FlagItems.h"
#include "model/TodoFields.h"
#include "model/UIDMap.h"
#include "model/Uid.h"
#include "platform/base/Bstr.h"
#include "platform/base/Utf.h"
#include "resources/include/store_strings.rh"
#include "storage/CommonHelpers.h"
#include "storage/MainLog.h"
#include "storage/SQLiteStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_set>

namespace {

// The tables whose rows carry UIDs that the export repairs. Statement texts
// take their identifiers from here only; every value is a bound parameter.
}  // namespace

// Declared inside the class, so the definition has to stand in a namespace that encloses the
// class; inside the unnamed namespace it would not compile. That is why the unnamed namespace is
// closed before it and opened again after it.
struct CSyncSQLiteDataProvider::UidTable {
  const char* table;
  const char* idColumn;
  const char16_t* kind;  // in the log lines
};

namespace {

using UidTable = CSyncSQLiteDataProvider::UidTable;
constexpr UidTable kPlacesTable{"Places", "PlaceID", u"place"};
constexpr UidTable kFlagsTable{"Flags", "FlagID", u"Flag"};
constexpr UidTable kTodoItemsTable{"TodoItems", "TodoItemID", u"to-do"};

// Steps a prepared, bound statement once: the first column of its row, 0
// without one.
int StepScalar(CSQLiteStatement& statement, LONGLONG* value) {
  *value = 0;
  int rc = statement.Step();
  if (rc == SQLITE_ROW) *value = statement.ColumnInt64(0);
  // Callers compare the result with SQLITE_OK, so the raw step code goes through Finished first; a
  // raw SQLITE_ROW or SQLITE_DONE would look like a failure to them.
  return Finished(rc);
}

// UTF-8 from the engine into UTF-16 at the end of `out`.
void AppendWide(std::u16string& out, const unsigned char* text, int bytes) {
  // A NULL column arrives here as a null pointer and adds nothing, so callers see NULL and empty
  // text as the same thing.
  if (text == nullptr || bytes <= 0) return;
  bool ascii = true;
  for (int i = 0; i < bytes; ++i) {
    if (text[i] >= 0x80) {
      ascii = false;
      break;
    }
  }
  // Bytes below 0x80 are the same number in UTF-16, so pure ASCII is widened byte by byte without
  // a temporary string. One higher byte sends the whole text through the converter: for "é",
  // stored as C3 A9, the scan already stops at the first byte.
  if (ascii) {
    out.append(text, text + bytes);
  } else {
    out += platform::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes)));
  }
}

std::u16string ColumnWide(sqlite3_stmt* statement, int column) {
  std::u16string text;
  AppendWide(text, sqlite3_column_text(statement, column), sqlite3_column_bytes(statement, column));
  return text;
}

bool Contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// The row's UID as a field: written through the quoting, which leaves a
// well-formed UID as it is and keeps a damaged one from breaking the line.
void AppendUid(std::u16string& line, const std::u16string& uid) { AppendQuotedValue(line, uid.data(), uid.size()); }

HRESULT StepFailure(int rc) { return CSQLiteDataProvider::SQLiteResultToHResult(rc); }

// The end of one section export: flushes the writer (its failure counts when
// nothing failed before), hands out the max version and the missing-UID
// count, and logs the leave line of `function`.
HRESULT FinishSectionExport(CDatasetWriter& writer, HRESULT result, LONGLONG maxVersion, LONG missing,
                            LONGLONG* pMaxVersion, LONG* pMissingUIDCount, CLog* log, const char16_t* function) {
  HRESULT flushed = writer.Flush();
  // The first failure is the one reported; a flush error replaces only a success.
  if (SUCCEEDED(result) && FAILED(flushed)) result = flushed;
  // Both results are handed out on failure too. The exports raise maxVersion before they write a
  // row, so after a failure it may already cover a row that never reached the file, and a caller
  // has to look at the result before relying on it.
  if (pMaxVersion != nullptr) *pMaxVersion = maxVersion;
  if (pMissingUIDCount != nullptr) *pMissingUIDCount = missing;
  log->Leave(u"CSyncSQLiteDataProvider::%s(MaxVersion: %I64i, MissingUIDCount: %i) = 0x%.8x", function, maxVersion,
             missing, result);
  return result;
}

}  // namespace

// --- construction ---

CSyncSQLiteDataProvider::CSyncSQLiteDataProvider() = default;

CSyncSQLiteDataProvider::CSyncSQLiteDataProvider(sqlite3* db, BOOL bCheck) {
  // The handle belongs to whoever passed it in; CreateSQLiteMember takes it from a store that is
  // already open. The flag is cleared before the handle is attached, so at no point is it held
  // with the release flag set by default.
  SetReleaseConnection(FALSE);
  AttachConnection(db);
  // Without bCheck neither the structure check nor the counter reading takes place. The counters
  // are read only after the check has succeeded, and a failure to read them is noted separately,
  // without setting the structure error text.
  if (bCheck) {
    HRESULT hr = CheckSyncDBStructure(db);
    if (FAILED(hr)) {
      SetLastErrorText(IDS_STORE_STRUCTURE_ERROR, u"Error updating DB structure.");
      CheckResult(hr, GetLastErrorText().Get(), nullptr);
    } else if (FAILED(hr = InitCounters())) {
      NoteCountersUnread(hr);
    }
  }
}

CSyncSQLiteDataProvider::~CSyncSQLiteDataProvider() = default;

HRESULT CSyncSQLiteDataProvider::CheckSyncDBStructure(sqlite3* db) {
  CLog* log = GetLog();
  // The cast cuts the pointer to 32 bits to fit the %.8x format. The number serves the log only
  // and may not be the full address in a 64-bit process.
  log->Enter(u"CSyncSQLiteDataProvider::CheckSyncDBStructure(0x%.8x)",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(db)));
  // No query is run here: the last error text is cleared, two log lines are written and the result
  // is S_OK for every connection.
  ClearLastErrorText();
  log->Leave(u"CSyncSQLiteDataProvider::CheckSyncDBStructure() = %i", 0);
  return S_OK;
}

CSyncDataProvider* CSyncDataProvider::CreateSQLiteMember(CDataProvider* openStore, BOOL bCheck) {
  // Without an open store the new provider has no connection and bCheck is not looked at. In both
  // cases the caller gets a plain pointer from new and has to delete it.
  if (openStore == nullptr) return new CSyncSQLiteDataProvider();
  // GetConnection is cast without a check, so openStore must be a store that runs on SQLite, and
  // its connection has to stay open while the new member uses it.
  return new CSyncSQLiteDataProvider(static_cast<sqlite3*>(openStore->GetConnection()), bCheck);
}

// --- UID maps ---

HRESULT CSyncSQLiteDataProvider::GetUIDs(const char* sql, CUIDMap* map) {
  CSQLiteStatement statement;
  int rc = PrepareStatement(sql, &statement);
  if (rc != SQLITE_OK) return SQLiteResultToHResult(rc);
  while ((rc = statement.Step()) == SQLITE_ROW) {
    map->Add(sqlite3_column_int(statement.Get(), 0), ColumnWide(statement.Get(), 1).c_str());
  }
  // The loop ends at the first result that is not a row. SQLITE_DONE means that the table was read
  // to its end; anything else is an error, and the entries added up to then stay in the map.
  return rc == SQLITE_DONE ? S_OK : StepFailure(rc);
}

HRESULT CSyncSQLiteDataProvider::LoadUIDs(const char* sql, IdToUid* map) {
  CSQLiteStatement statement;
  int rc = PrepareStatement(sql, &statement);
  if (rc != SQLITE_OK) return SQLiteResultToHResult(rc);
  while ((rc = statement.Step()) == SQLITE_ROW) {
    // emplace keeps the first UID if an id comes up twice. Rows without a UID enter the map with
    // an empty string, so users of the map must test for a missing entry and for an empty one.
    map->emplace(sqlite3_column_int(statement.Get(), 0), ColumnWide(statement.Get(), 1));
  }
  return rc == SQLITE_DONE ? S_OK : StepFailure(rc);
}

HRESULT CSyncSQLiteDataProvider::GetTodoItemUIDs(CUIDMap* map) {
  return GetUIDs("select TodoItemID, UID from TodoItems", map);
}

HRESULT CSyncSQLiteDataProvider::GetPlaceUIDs(CUIDMap* map) { return GetUIDs("select PlaceID, UID from Places", map); }

HRESULT CSyncSQLiteDataProvider::GetTodoItemIDsWithReminders(CIntList* list) {
  // An item with several reminders is listed once for each of them; the to-do export puts the ids
  // into a set, which removes the repeats.
  CSQLiteStatement statement;
  int rc = PrepareStatement("select TodoItemID from Reminders", &statement);
  if (rc != SQLITE_OK) return SQLiteResultToHResult(rc);
  while ((rc = statement.Step()) == SQLITE_ROW) list->Add(sqlite3_column_int(statement.Get(), 0));
  return rc == SQLITE_DONE ? S_OK : StepFailure(rc);
}

// Every exported row without a UID gets one before any row is written, so
// that the rows written before it (children, dependants) already refer to it.
void CSyncSQLiteDataProvider::RepairMissingUIDs(const UidTable& table, LONGLONG nVersion, LONG* pMissing) {
  // The ids are collected first and the select is closed at the end of its block before the first
  // update runs. SQLite does not define whether a running select sees rows of its table that are
  // changed under it.
  std::vector<LONG> ids;
  {
    CSQLiteStatement statement;
    // Only rows above nVersion are repaired, the same ones the export is about to write. An older
    // row without a UID stays as it is, and links to it are left out or left empty later on.
    std::string sql = std::string("select ") + table.idColumn + " from " + table.table +
                      " where Ver > ? and (UID is null or length(UID) = 0)";
    // A failure here is not reported to the caller: the rows keep their empty UIDs and the export
    // goes on.
    if (PrepareStatement(sql.c_str(), &statement) != SQLITE_OK) return;
    statement.BeginBind();
    if (statement.BindInt64(nVersion).BindResult() != SQLITE_OK) return;
    while (statement.Step() == SQLITE_ROW) ids.push_back(sqlite3_column_int(statement.Get(), 0));
  }
  CLog* log = GetLog();
  CSQLiteStatement update;
  // Only UID is set, not Ver, so the statement itself does not give the row a new version and the
  // export that follows still finds it by its old one.
  std::string sql = std::string("update ") + table.table + " set UID = ? where " + table.idColumn + " = ?";
  // One prepared update serves all ids. Its result is kept and tested for each row, so if the
  // preparation fails, every affected row gets its own error line in the log.
  int prepared = PrepareStatement(sql.c_str(), &update);
  for (LONG id : ids) {
    log->Write(u"The %s %i UID is empty!", table.kind, id);
    CString uid;
    if (FAILED(CreateUIDText(&uid))) continue;
    log->Write(u"Saving the %s...", table.kind);
    int rc = prepared;
    if (rc == SQLITE_OK) {
      update.BeginBind();
      rc = update.BindText(uid.GetString()).BindInt(id).BindResult();
    }
    if (rc == SQLITE_OK) rc = Finished(update.Step());
    if (rc != SQLITE_OK) {
      log->Error(u"Error updating the %s item %i.", table.kind, id);
      continue;
    }
    // Only saved UIDs are counted. With three empty rows, one of which cannot be updated, the
    // count rises by 2.
    ++*pMissing;
  }
}

// --- row writers ---

int CSyncSQLiteDataProvider::FindColumn(sqlite3_stmt* statement, const char* name) {
  // Compares without regard to ASCII case and returns the first match. In a join the order of the
  // selected columns therefore decides which of two equal names is found. Callers have to handle
  // -1, and most turn it into 0 or an empty text.
  int count = sqlite3_column_count(statement);
  for (int i = 0; i < count; ++i) {
    const char* column = sqlite3_column_name(statement, i);
    if (column != nullptr && sqlite3_stricmp(column, name) == 0) return i;
  }
  return -1;
}

HRESULT CSyncSQLiteDataProvider::WriteColumnNames(sqlite3_stmt* statement, CDatasetWriter& writer, bool lineEnd,
                                                  const ColumnList& skip) {
  std::u16string& line = writer.Line();
  int count = sqlite3_column_count(statement);
  for (int i = 0; i < count; ++i) {
    if (Contains(skip, i)) continue;
    std::u16string name = platform::Utf8ToUtf16(sqlite3_column_name(statement, i));
    AppendQuotedValue(line, name.data(), name.size());
    // The comma depends on the position in the statement, not on what was written, so a skip list
    // has to leave the last column in. With five columns and {0, 1} skipped, columns 2, 3 and 4
    // give three names and two commas.
    if (i != count - 1) line += u',';
  }
  // Without lineEnd the line stays open, so that the caller can add its own columns behind these.
  if (lineEnd) writer.EndLine();
  return writer.GetError();
}

HRESULT CSyncSQLiteDataProvider::WriteRowValues(sqlite3_stmt* statement, CDatasetWriter& writer, int* pColumnCount,
                                                bool lineEnd, bool complement, const ColumnList& skip,
                                                const ColumnList& dates, int decimals) {
  // A count below 0 means that it has not been read yet. The caller keeps the variable between
  // rows, so the engine is asked once per statement; each statement needs its own variable,
  // starting at -1.
  if (*pColumnCount < 0) *pColumnCount = sqlite3_column_count(statement);
  int count = *pColumnCount;
  std::u16string& line = writer.Line();
  std::u16string text;
  for (int i = 0; i < count; ++i) {
    if (Contains(skip, i)) continue;
    // The type of the stored value decides, not the declared type of the column, since SQLite lets
    // rows of one column hold different types. A date column holding an integer is thus written as
    // an integer.
    switch (sqlite3_column_type(statement, i)) {
      case SQLITE_INTEGER:
        AppendInt64(line, sqlite3_column_int64(statement, i));
        break;
      case SQLITE_FLOAT: {
        double value = sqlite3_column_double(statement, i);
        // A date that cannot be written as text leaves its field empty.
        if (value > kUnsetDateLimit && Contains(dates, i)) {
          AppendDateText(line, value);
        } else {
          AppendFixed(line, value, decimals);
        }
        break;
      }
      case SQLITE_TEXT:
        text.clear();
        AppendWide(text, sqlite3_column_text(statement, i), sqlite3_column_bytes(statement, i));
        AppendQuotedValue(line, text.data(), text.size());
        break;
      case SQLITE_BLOB:
        // complement concerns blob fields only. Places, flags and the dump pass true, to-do items
        // pass false, so the same bytes must be read back with the setting of their own section.
        AppendHex(line, static_cast<const BYTE*>(sqlite3_column_blob(statement, i)),
                  static_cast<size_t>(sqlite3_column_bytes(statement, i)), complement);
        break;
      default:  // NULL: an empty field
        break;
    }
    if (i != count - 1) line += u',';
  }
  if (lineEnd) writer.EndLine();
  return writer.GetError();
}

HRESULT CSyncSQLiteDataProvider::WriteNote(CSQLiteStatement& notes, LONG noteID, CDatasetWriter& writer) {
  std::u16string& line = writer.Line();
  // The comma comes before every test, so the Note field exists even when it is empty and the
  // fields after it keep their places.
  line += u',';
  // An id below 1 means no note. A notes statement that could not be prepared has the same effect:
  // the export continues with empty notes, which is why callers do not check that preparation.
  if (noteID < 1 || !notes.IsPrepared()) return writer.GetError();
  sqlite3_stmt* statement = notes.Get();
  // The statement is still standing on the row of the previous note. SQLite refuses to bind to a
  // statement that has been stepped and not reset, so the reset has to come first.
  sqlite3_reset(statement);
  sqlite3_bind_int(statement, 1, noteID);
  int rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) {
    std::u16string text = ColumnWide(statement, 0);
    AppendQuotedValue(line, text.data(), text.size());
  } else if (rc != SQLITE_DONE) {
    // SQLITE_DONE means that the note id has no row, which leaves the field empty; only other
    // results count as a failure.
    return StepFailure(rc);
  }
  return writer.GetError();
}

HRESULT CSyncSQLiteDataProvider::WriteDeletedItems(CDatasetWriter& writer, SHORT objectType, LONGLONG nVersion,
                                                   LONGLONG* pMaxVersion, LPCTSTR sectionLine, LPCTSTR columnLine,
                                                   LONG* pCount) {
  *pCount = 0;
  CSQLiteStatement statement;
  int rc = PrepareStatement("select * from DeletedItems where ObjectType = ? and Ver > ?", &statement);
  if (rc == SQLITE_OK) {
    statement.BeginBind();
    rc = statement.BindInt(objectType).BindInt64(nVersion).BindResult();
  }
  if (rc != SQLITE_OK) return SQLiteResultToHResult(rc);
  // The two heading lines are written once the query is ready, even if no row follows. The columns
  // are looked up before the first step, which works because SQLite knows them as soon as the
  // statement is prepared.
  writer.WriteLine(sectionLine);
  writer.WriteLine(columnLine);
  int uidColumn = FindColumn(statement.Get(), "UID");
  int verColumn = FindColumn(statement.Get(), "Ver");
  while ((rc = statement.Step()) == SQLITE_ROW) {
    LONGLONG ver = verColumn >= 0 ? sqlite3_column_int64(statement.Get(), verColumn) : 0;
    // The version is taken before the UID test, so a deleted row without a UID writes no line but
    // still moves the maximum forward.
    if (pMaxVersion != nullptr && ver > *pMaxVersion) *pMaxVersion = ver;
    std::u16string uid = uidColumn >= 0 ? ColumnWide(statement.Get(), uidColumn) : std::u16string();
    if (uid.empty()) continue;
    AppendUid(writer.Line(), uid);
    writer.EndLine();
    ++*pCount;
    if (FAILED(writer.GetError())) return writer.GetError();
  }
  if (rc != SQLITE_DONE) return StepFailure(rc);
  return writer.GetError();
}

// --- slot 3: contexts ---

HRESULT CSyncSQLiteDataProvider::GetModifiedPlaces(CTextFile* file, LONGLONG nVersion, LONGLONG* pMaxVersion,
                                                   LONG* pMissingUIDCount) {
  CLog* log = GetLog();
  log->Enter(u"CSyncSQLiteDataProvider::GetModifiedPlaces(nVersion: %I64i)", nVersion);
  LONG missing = 0;
  // The maximum starts from the caller's value and can only rise, so one variable can be passed
  // through several exports. If it comes in as 120 and the highest row here is 115, it goes out as
  // 120.
  LONGLONG maxVersion = pMaxVersion != nullptr ? *pMaxVersion : nVersion;
  // The relation count also tells whether the section heading has been written, so it must be back
  // at 0 before each export.
  m_counters[kPlaces] = m_counters[kDeletedPlaces] = m_counters[kPlaceRelations] = 0;
  CDatasetWriter writer(file);
  HRESULT hr = S_OK;

  // Captures by reference, so every exit hands out maxVersion and missing as they stand at that
  // moment. Each return below must go through it, or the flush and the leave line are lost.
  auto finish = [&](HRESULT result) {
    return FinishSectionExport(writer, result, maxVersion, missing, pMaxVersion, pMissingUIDCount, log,
                               u"GetModifiedPlaces");
  };

  // Must run before the select and before the UID map is loaded, so that both already see the new
  // UIDs.
  RepairMissingUIDs(kPlacesTable, nVersion, &missing);

  // Ids of the places written below; the relations are filtered by them.
  std::unordered_set<LONG> written;
  {
    CSQLiteStatement places;
    int rc = PrepareStatement("select * from Places where Ver > ?", &places);
    if (rc == SQLITE_OK) {
      places.BeginBind();
      rc = places.BindInt64(nVersion).BindResult();
    }
    if (rc != SQLITE_OK) {
      // The failure is only remembered here. The relations are skipped because of it, but the
      // deleted places are still tried.
      hr = SQLiteResultToHResult(rc);
      log->Error(u"ExecuteReader() failed: %i", rc);
    } else {
      CSQLiteStatement notes;
      PrepareStatement("select Note from Notes where NoteID = ?", &notes);
      sqlite3_stmt* s = places.Get();
      writer.WriteLine(u"[Places]");
      // The column line stays open here and is completed by ",Note", matching the rows, where
      // WriteNote adds the last field.
      WriteColumnNames(s, writer, false, {});
      writer.WriteLine(u",Note");
      int idColumn = FindColumn(s, "PlaceID");
      int verColumn = FindColumn(s, "Ver");
      int noteColumn = FindColumn(s, "NoteID");
      int columnCount = -1;
      while ((rc = places.Step()) == SQLITE_ROW) {
        LONGLONG ver = verColumn >= 0 ? sqlite3_column_int64(s, verColumn) : 0;
        if (ver > maxVersion) maxVersion = ver;
        hr = WriteRowValues(s, writer, &columnCount, false, true, {}, {}, 6);
        if (FAILED(hr)) break;
        ++m_counters[kPlaces];
        if (idColumn >= 0) written.insert(sqlite3_column_int(s, idColumn));
        hr = WriteNote(notes, noteColumn >= 0 ? sqlite3_column_int(s, noteColumn) : -1, writer);
        if (FAILED(hr)) break;
        writer.EndLine();
      }
      // After a break rc still holds SQLITE_ROW, which is not an engine error, so the step result
      // is judged only if the loop itself did not fail.
      if (SUCCEEDED(hr) && rc != SQLITE_DONE) hr = StepFailure(rc);
    }
  }

  if (SUCCEEDED(hr) && !written.empty()) {
    IdToUid placeUids;
    HRESULT mapped = LoadUIDs("select PlaceID, UID from Places", &placeUids);
    if (FAILED(mapped)) return finish(mapped);
    CSQLiteStatement relations;
    int rc = PrepareStatement("select * from PlaceRelations", &relations);
    if (rc != SQLITE_OK) {
      hr = SQLiteResultToHResult(rc);
    } else {
      sqlite3_stmt* s = relations.Get();
      int placeColumn = FindColumn(s, "PlaceID");
      int parentColumn = FindColumn(s, "ParentPlaceID");
      while ((rc = relations.Step()) == SQLITE_ROW) {
        LONG place = placeColumn >= 0 ? sqlite3_column_int(s, placeColumn) : 0;
        LONG parent = parentColumn >= 0 ? sqlite3_column_int(s, parentColumn) : 0;
        // A relation is written when its parent was exported now; the child only needs a UID. With
        // place 7 under parent 3, a change to 3 writes the line, while a change to 7 alone does
        // not.
        if (place < 1 || parent < 1 || written.count(parent) == 0) continue;
        auto placeUid = placeUids.find(place);
        auto parentUid = placeUids.find(parent);
        if (placeUid == placeUids.end() || placeUid->second.empty() || parentUid == placeUids.end() ||
            parentUid->second.empty()) {
          log->Write(u"Either place UID (%s) or parent place UID (%s) is empty!",
                     placeUid != placeUids.end() ? placeUid->second.c_str() : u"",
                     parentUid != placeUids.end() ? parentUid->second.c_str() : u"");
          continue;
        }
        // The heading waits for the first usable relation, so an export without one has no such
        // section.
        if (m_counters[kPlaceRelations] == 0) {
          writer.WriteLine(u"[PlaceRelations]");
          writer.WriteLine(u"PlaceUID,ParentPlaceUID");
        }
        AppendUid(writer.Line(), placeUid->second);
        writer.Line() += u',';
        AppendUid(writer.Line(), parentUid->second);
        writer.EndLine();
        ++m_counters[kPlaceRelations];
      }
      if (rc != SQLITE_DONE) hr = StepFailure(rc);
    }
  }

  // The tombstones are written even when the contexts could not be read.
  if (SUCCEEDED(writer.GetError())) {
    // Receives the local maxVersion and may raise it, so it has to run before finish hands the
    // value out. It is skipped once the writer has failed.
    HRESULT deleted = WriteDeletedItems(writer, DeletedPlace, nVersion, &maxVersion, u"[Places.Deleted]",
                                        u"PlaceUID", &m_counters[kDeletedPlaces]);
    if (SUCCEEDED(hr)) hr = deleted;
  }
  return finish(hr);
}

// --- slot 4: flags ---

HRESULT CSyncSQLiteDataProvider::GetModifiedFlags(CTextFile* file, LONGLONG nVersion, LONGLONG* pMaxVersion,
                                                  LONG* pMissingUIDCount) {
  CLog* log = GetLog();
  log->Enter(u"CSyncSQLiteDataProvider::GetModifiedFlags(nVersion: %I64i)", nVersion);
  LONG missing = 0;
  // As with places, the maximum starts at the caller's value, or at nVersion if the caller wants
  // none back.
  LONGLONG maxVersion = pMaxVersion != nullptr ? *pMaxVersion : nVersion;
  m_counters[kFlags] = m_counters[kDeletedFlags] = 0;
  CDatasetWriter writer(file);
  HRESULT hr = S_OK;

  RepairMissingUIDs(kFlagsTable, nVersion, &missing);
  {
    CSQLiteStatement flags;
    int rc = PrepareStatement("select * from Flags where Ver > ?", &flags);
    if (rc == SQLITE_OK) {
      flags.BeginBind();
      rc = flags.BindInt64(nVersion).BindResult();
    }
    if (rc != SQLITE_OK) {
      hr = SQLiteResultToHResult(rc);
      log->Error(u"ExecuteReader() failed: %i", rc);
    } else {
      sqlite3_stmt* s = flags.Get();
      writer.WriteLine(u"[Flags]");
      WriteColumnNames(s, writer, true, {});
      int verColumn = FindColumn(s, "Ver");
      int columnCount = -1;
      while ((rc = flags.Step()) == SQLITE_ROW) {
        LONGLONG ver = verColumn >= 0 ? sqlite3_column_int64(s, verColumn) : 0;
        if (ver > maxVersion) maxVersion = ver;
        // Flags have no added fields, so each row ends its own line here, and blobs use the
        // complement setting as in the places section.
        hr = WriteRowValues(s, writer, &columnCount, true, true, {}, {}, 9);
        if (FAILED(hr)) break;
        ++m_counters[kFlags];
      }
      if (SUCCEEDED(hr) && rc != SQLITE_DONE) hr = StepFailure(rc);
    }
  }
  if (SUCCEEDED(writer.GetError())) {
    HRESULT deleted = WriteDeletedItems(writer, DeletedFlag, nVersion, &maxVersion, u"[Flags.Deleted]", u"FlagUID",
                                        &m_counters[kDeletedFlags]);
    // An earlier failure stays the result, even if the deleted flags were written without trouble.
    if (SUCCEEDED(hr)) hr = deleted;
  }
  return FinishSectionExport(writer, hr, maxVersion, missing, pMaxVersion, pMissingUIDCount, log,
                             u"GetModifiedFlags");
}

// --- slot 5: to-do items ---

HRESULT CSyncSQLiteDataProvider::GetModifiedTodoItems(CTextFile* file, LONGLONG nVersion, LONGLONG* pMaxVersion,
                                                      LONG* pMissingUIDCount) {
  CLog* log = GetLog();
  log->Enter(u"CSyncSQLiteDataProvider::GetModifiedTodoItems(nVersion: %I64i)", nVersion);
  LONG missing = 0;
  LONGLONG maxVersion = pMaxVersion != nullptr ? *pMaxVersion : nVersion;
  m_counters[kTodoItems] = m_counters[kDeletedTodoItems] = 0;
  // Both counts double as marks for headings not yet written, so they are cleared with the others
  // before anything is exported.
  m_counters[kTodoItemPlaces] = m_counters[kTodoDependencies] = 0;
  CDatasetWriter writer(file);
  HRESULT hr = S_OK;

  auto finish = [&](HRESULT result) {
    return FinishSectionExport(writer, result, maxVersion, missing, pMaxVersion, pMissingUIDCount, log,
                               u"GetModifiedTodoItems");
  };

  RepairMissingUIDs(kTodoItemsTable, nVersion, &missing);

  CSQLiteStatement items;
  int rc = PrepareStatement(
      "select t.*, c.ColorCodingID is not null as ccUseCustomColorCoding,c.Font as ccFont,c.Size as ccSize, "
      "c.Bold as ccBold,c.Italic as ccItalic,c.Underline as ccUnderline,c.Strikethrough as ccStrikethrough,"
      "c.FontColor as ccFontColor,c.HighlightColor as ccHighlightColor,"
      "c.ChildrenIheritColorCoding as ccChildrenIheritColorCoding,c.UnderlineColor as ccUnderlineColor,"
      "c.SideBarColor as ccSideBarColor,c.BackgroundColor1_1 as ccBackgroundColor1_1,"
      "c.BackgroundColor1_2 as ccBackgroundColor1_2,c.BackgroundColor2_1 as ccBackgroundColor2_1,"
      "c.BackgroundColor2_2 as ccBackgroundColor2_2,c.UnderlineEntireRowColor as ccUnderlineEntireRowColor,"
      "c.UnderlineEntireRowthickness as ccUnderlineEntireRowthickness,c.UnderlineDotted as ccUnderlineDotted,"
      "c.BackgroundGradientToCenter as ccBackgroundGradientToCenter,"
      "c.IndentRowLineAndBackground as ccIndentRowLineAndBackground from TodoItems t left join ColorCoding c on "
      "c.TodoItemID = t.TodoItemID where t.Ver > ?",
      &items);
  if (rc == SQLITE_OK) {
    items.BeginBind();
    rc = items.BindInt64(nVersion).BindResult();
  }
  if (rc != SQLITE_OK) {
    log->Error(u"ExecuteReader() failed: %i", rc);
    return finish(SQLiteResultToHResult(rc));
  }

  IdToUid todoUids;
  IdToUid exported;
  writer.WriteLine(u"[TodoItems]");
  hr = LoadUIDs("select TodoItemID, UID from TodoItems", &todoUids);
  if (FAILED(hr)) return finish(hr);
  std::unordered_set<LONG> withReminder;
  {
    CIntList reminders;
    hr = GetTodoItemIDsWithReminders(&reminders);
    if (FAILED(hr)) return finish(hr);
    // The set lets the row loop skip the reminder query for items that have none.
    for (int i = 0; i < reminders.GetCount(); ++i) withReminder.insert(reminders.GetAt(i));
  }

  sqlite3_stmt* s = items.Get();
  // The column line: the item's own and colour-coding columns, the added
  // ones, then the reminder's columns without its two IDs.
  WriteColumnNames(s, writer, false, {});
  // The row loop must add its fields in just this order: parent UID, note, flag UID, then the
  // reminder columns. The last comma is already there for the first reminder column.
  writer.Line() += u",ParentUID,Note,FlagUID,";
  int reminderColumns = 0;
  {
    CSQLiteStatement reminderShape;
    // Never stepped: the statement serves only to learn the names and number of the reminder
    // columns, which are known without any row.
    rc = PrepareStatement("select * from Reminders where ReminderID < 0", &reminderShape);
    if (rc != SQLITE_OK) return finish(SQLiteResultToHResult(rc));
    reminderColumns = sqlite3_column_count(reminderShape.Get());
    WriteColumnNames(reminderShape.Get(), writer, true, {0, 1});
  }
  // The fields that datasets carry as date text.
  ColumnList dates;
  for (int field = 0; field < kTodoFieldCount; ++field) {
    const TodoFieldInfo& info = GetTodoFieldInfo(static_cast<TodoField>(field));
    // Only fields marked as dates in the field table are looked up. One that the query does not
    // return is left out of the list.
    int column = info.csv == TodoCsv::Date ? FindColumn(s, info.name) : -1;
    if (column >= 0) dates.push_back(column);
  }
  int idColumn = FindColumn(s, "TodoItemID");
  int parentColumn = FindColumn(s, "ParentItemID");
  int verColumn = FindColumn(s, "Ver");
  int noteColumn = FindColumn(s, "NoteID");
  int flagColumn = FindColumn(s, "FlagID");

  CSQLiteStatement notes;
  PrepareStatement("select Note from Notes where NoteID = ?", &notes);
  CSQLiteStatement reminder;
  PrepareStatement("select * from Reminders where TodoItemID = ?", &reminder);
  std::unique_ptr<CFlagItems> flagList;
  // Stands in for the fields of a missing reminder. Two of the reminder's columns are not written,
  // and n fields need n - 1 commas: with 8 columns, 6 fields remain and 5 commas are stored. The
  // test keeps the subtraction from going below 0.
  const std::u16string emptyReminder(reminderColumns > 2 ? static_cast<size_t>(reminderColumns - 3) : 0, u',');

  int columnCount = -1;
  // The items and the reminders have different column counts, so each statement keeps its own.
  int reminderCount = -1;
  while ((rc = items.Step()) == SQLITE_ROW) {
    LONGLONG ver = verColumn >= 0 ? sqlite3_column_int64(s, verColumn) : 0;
    if (ver > maxVersion) maxVersion = ver;
    LONG id = idColumn >= 0 ? sqlite3_column_int(s, idColumn) : 0;
    hr = WriteRowValues(s, writer, &columnCount, false, false, {}, dates, 9);
    if (FAILED(hr)) break;
    ++m_counters[kTodoItems];

    // Refers to the writer's own buffer, to which WriteNote and WriteRowValues append as well, so
    // the order of the calls below is the order of the fields. With parent UID P, no note, flag or
    // reminder and 8 reminder columns, the line ends in P and eight commas.
    std::u16string& line = writer.Line();
    line += u',';
    LONG parent = parentColumn >= 0 ? sqlite3_column_int(s, parentColumn) : 0;
    if (parent >= 1) {
      auto parentUid = todoUids.find(parent);
      // A parent missing from the map leaves the field empty; the item itself is still exported.
      if (parentUid != todoUids.end()) AppendUid(line, parentUid->second);
    }
    auto uid = todoUids.find(id);
    if (uid != todoUids.end() && !uid->second.empty()) exported.emplace(id, uid->second);

    hr = WriteNote(notes, noteColumn >= 0 ? sqlite3_column_int(s, noteColumn) : -1, writer);
    if (FAILED(hr)) break;

    line += u',';
    LONG flagID = flagColumn >= 0 ? sqlite3_column_int(s, flagColumn) : 0;
    if (flagID >= 1) {
      // The flag list is loaded once, at the first item that has a flag, so an export without
      // flagged items does not read it.
      if (!flagList) {
        flagList = std::make_unique<CFlagItems>();
        GetFlagList(flagList.get(), FALSE);
      }
      CFlagItem* flag = flagList->FindByID(flagID);
      // A flag id that is not in the list leaves the field empty instead of failing the export.
      if (flag != nullptr) AppendQuotedValue(line, flag->GetUID().GetString());
    }

    line += u',';
    bool wroteReminder = false;
    if (withReminder.count(id) != 0 && reminder.IsPrepared()) {
      sqlite3_stmt* r = reminder.Get();
      // Same rule as for the notes: reset before binding the next id, since the statement may
      // still stand on the previous item's row.
      sqlite3_reset(r);
      sqlite3_bind_int(r, 1, id);
      int step = sqlite3_step(r);
      // Only the first row is read, as the line has room for one reminder.
      if (step == SQLITE_ROW) {
        hr = WriteRowValues(r, writer, &reminderCount, false, false, {0, 1}, {}, 9);
        if (FAILED(hr)) break;
        wroteReminder = true;
      } else if (step != SQLITE_DONE) {
        hr = StepFailure(step);
        break;
      }
    }
    // Also covers an item whose reminder query returned no row, so every line has as many fields
    // as the column line.
    if (!wroteReminder) line += emptyReminder;
    writer.EndLine();
    if (FAILED(writer.GetError())) {
      hr = writer.GetError();
      break;
    }
  }
  // As above, rc is judged only when the loop did not end through a failure of its own, which
  // would leave SQLITE_ROW in it.
  if (SUCCEEDED(hr) && rc != SQLITE_DONE) hr = StepFailure(rc);
  // From here on s and the column indexes taken from it must not be used.
  items.Finalize();

  if (SUCCEEDED(hr) && m_counters[kTodoItems] > 0) {
    IdToUid placeUids;
    hr = LoadUIDs("select PlaceID, UID from Places", &placeUids);
    if (FAILED(hr)) return finish(hr);
    CSQLiteStatement links;
    rc = PrepareStatement("select * from TodoItemPlaces", &links);
    if (rc != SQLITE_OK) return finish(SQLiteResultToHResult(rc));
    int todoColumn = FindColumn(links.Get(), "TodoItemID");
    int placeColumn = FindColumn(links.Get(), "PlaceID");
    while ((rc = links.Step()) == SQLITE_ROW) {
      LONG todo = todoColumn >= 0 ? sqlite3_column_int(links.Get(), todoColumn) : 0;
      LONG place = placeColumn >= 0 ? sqlite3_column_int(links.Get(), placeColumn) : 0;
      if (todo < 1) continue;
      auto todoUid = exported.find(todo);
      auto placeUid = placeUids.find(place);
      // A link needs an item written in this run and a place with a UID. The place itself may be
      // unchanged, as the map covers all places.
      if (todoUid == exported.end() || placeUid == placeUids.end() || placeUid->second.empty()) continue;
      if (m_counters[kTodoItemPlaces] == 0) {
        writer.WriteLine(u"[TodoItemPlaces]");
        writer.WriteLine(u"TodoItemUID,PlaceUID");
      }
      AppendUid(writer.Line(), todoUid->second);
      writer.Line() += u',';
      AppendUid(writer.Line(), placeUid->second);
      writer.EndLine();
      ++m_counters[kTodoItemPlaces];
    }
    if (rc != SQLITE_DONE) return finish(StepFailure(rc));
    links.Finalize();

    CSQLiteStatement predecessors;
    rc = PrepareStatement("select TodoItemID, LinkedItemID from TodoPredecessors", &predecessors);
    if (rc != SQLITE_OK) return finish(SQLiteResultToHResult(rc));
    while ((rc = predecessors.Step()) == SQLITE_ROW) {
      LONG todo = sqlite3_column_int(predecessors.Get(), 0);
      LONG linked = sqlite3_column_int(predecessors.Get(), 1);
      auto todoUid = exported.find(todo);
      if (todoUid == exported.end() || linked < 1) continue;
      // Looked up among all items, not only the exported ones, so a dependency may name an item
      // that is not in this file.
      auto linkedUid = todoUids.find(linked);
      if (linkedUid == todoUids.end() || linkedUid->second.empty()) continue;
      if (m_counters[kTodoDependencies] == 0) {
        writer.WriteLine(u"[TodoItems.Dependency]");
        writer.WriteLine(u"TaskUID,DependencyUID");
      }
      AppendUid(writer.Line(), todoUid->second);
      writer.Line() += u',';
      AppendUid(writer.Line(), linkedUid->second);
      writer.EndLine();
      ++m_counters[kTodoDependencies];
    }
    if (rc != SQLITE_DONE) return finish(StepFailure(rc));
  }

  // Unlike places and flags, deleted to-do items are written only if everything before them
  // succeeded.
  if (SUCCEEDED(hr) && SUCCEEDED(writer.GetError())) {
    hr = WriteDeletedItems(writer, DeletedTodoItem, nVersion, &maxVersion, u"[TodoItems.Deleted]", u"TodoItemUID",
                           &m_counters[kDeletedTodoItems]);
  }
  return finish(hr);
}

// --- slot 7: view order ---

HRESULT CSyncSQLiteDataProvider::GetModifiedTodoViewIndexes(CTextFile* file, LONG viewID, LPCTSTR sectionLine,
                                                            LONGLONG nVersion, LONGLONG* pMaxVersion) {
  m_counters[kViewIndexes] = 0;
  CSQLiteStatement statement;
  // The inner join drops entries whose item no longer exists. Such rows are not seen at all, so
  // they do not raise the maximum version either.
  int rc = PrepareStatement(
      "select t.UID,v.ItemIndex,v.Ver from ViewIndexes v join TodoItems t on t.TodoItemID = v.TodoItemID "
      "where v.ViewID=? and v.Ver>?",
      &statement);
  if (rc == SQLITE_OK) {
    statement.BeginBind();
    rc = statement.BindInt(viewID).BindInt64(nVersion).BindResult();
  }
  if (rc != SQLITE_OK) return SQLiteResultToHResult(rc);
  CDatasetWriter writer(file);
  writer.WriteLine(sectionLine);
  writer.WriteLine(u"UID,ItemIndex");
  while ((rc = statement.Step()) == SQLITE_ROW) {
    LONGLONG ver = sqlite3_column_int64(statement.Get(), 2);
    // The caller's variable is raised directly while rows are read, so it may have moved even if
    // the call fails later.
    if (pMaxVersion != nullptr && ver > *pMaxVersion) *pMaxVersion = ver;
    std::u16string uid = ColumnWide(statement.Get(), 0);
    if (uid.empty()) continue;
    AppendUid(writer.Line(), uid);
    writer.Line() += u',';
    AppendInt64(writer.Line(), sqlite3_column_int(statement.Get(), 1));
    writer.EndLine();
    ++m_counters[kViewIndexes];
  }
  HRESULT hr = rc == SQLITE_DONE ? S_OK : StepFailure(rc);
  // The flush takes place even after a failed step, so the lines collected so far go out; the
  // step's failure remains the result.
  HRESULT flushed = writer.Flush();
  return SUCCEEDED(hr) ? flushed : hr;
}

// --- slots 8 to 10: the updater's questions ---

HRESULT CSyncSQLiteDataProvider::MoveChildTodoItems(LONG fromParentID, LONG toParentID) {
  // The top level is stored as NULL or a parent not above 0.
  const char* children = fromParentID > 0 ? " where ParentItemID = ?" : " where ParentItemID IS NULL or ParentItemID <= 0";
  LONGLONG count = 0;
  CSQLiteStatement counting;
  int rc = PrepareStatement((std::string("select count(*) from TodoItems") + children).c_str(), &counting);
  if (rc == SQLITE_OK && fromParentID > 0) {
    counting.BeginBind();
    rc = counting.BindInt(fromParentID).BindResult();
  }
  if (rc == SQLITE_OK) rc = StepScalar(counting, &count);
  if (rc != SQLITE_OK) return SQLiteResultToHResult(rc);
  // Counting first means that no new version is taken when there is nothing to move. Both
  // statements use the same condition, so they select the same rows.
  if (count == 0) return S_OK;
  LONGLONG version = 0;
  HRESULT hr = GetNextVersion(&version);
  if (FAILED(hr)) return hr;
  CSQLiteStatement update;
  rc = PrepareStatement((std::string("update TodoItems set ParentItemID = ?, Ver = ?") + children).c_str(), &update);
  if (rc == SQLITE_OK) {
    update.BeginBind();
    // Bound in the order of the question marks: new parent, version, then the old parent, which
    // exists only in the condition for a parent above 0. All moved items get the same version.
    update.BindInt(toParentID).BindInt64(version);
    if (fromParentID > 0) update.BindInt(fromParentID);
    rc = update.BindResult();
  }
  if (rc == SQLITE_OK) rc = Finished(update.Step());
  return SQLiteResultToHResult(rc);
}

HRESULT CSyncSQLiteDataProvider::IsTodoItemEmpty(LONG parentID) {
  LONGLONG children = 0;
  CSQLiteStatement counting;
  int rc = PrepareStatement("select count(*) from TodoItems where ParentItemID = ?", &counting);
  if (rc == SQLITE_OK) {
    counting.BeginBind();
    rc = counting.BindInt(parentID).BindResult();
  }
  if (rc == SQLITE_OK) rc = StepScalar(counting, &children);
  if (rc != SQLITE_OK) return SQLiteResultToHResult(rc);
  // Returns 1 if no item has this parent and 0 if at least one has. Both pass SUCCEEDED, so
  // callers must compare with the number itself.
  return children == 0 ? 1 : 0;
}

HRESULT CSyncSQLiteDataProvider::GetModifiedCount(LONGLONG nVersion, LONG* pTodoItems, LONG* pPlaces, LONG* pFlags,
                                                  LONG* pViewIndexes, LONG* pDeletedItems) {
  CLog* log = GetLog();
  log->Enter(u"CSyncSQLiteDataProvider::GetModifiedCount(nVersion: %I64i)", nVersion);
  const std::pair<LONG*, const char*> counts[] = {{pTodoItems, "TodoItems"},
                                                  {pPlaces, "Places"},
                                                  {pFlags, "Flags"},
                                                  {pViewIndexes, "ViewIndexes"},
                                                  {pDeletedItems, "DeletedItems"}};
  HRESULT hr = S_OK;
  for (const auto& [target, table] : counts) {
    // A null pointer means that the caller does not need this count, and its table is not queried.
    if (target == nullptr) continue;
    LONGLONG value = 0;
    CSQLiteStatement counting;
    int rc = PrepareStatement((std::string("select count(1) from ") + table + " where Ver > ?").c_str(), &counting);
    if (rc == SQLITE_OK) {
      counting.BeginBind();
      rc = counting.BindInt64(nVersion).BindResult();
    }
    if (rc == SQLITE_OK) rc = StepScalar(counting, &value);
    if (rc != SQLITE_OK) {
      hr = SQLiteResultToHResult(rc);
      // Stops at the first table that fails. Counts already stored stay, and the targets after it
      // are not touched.
      break;
    }
    *target = static_cast<LONG>(value);
  }
  log->Leave(u"CSyncSQLiteDataProvider::GetModifiedCount() = %i", hr);
  return hr;
}

// --- slot 11: dump ---

HRESULT CSyncSQLiteDataProvider::DumpTable(LPCTSTR sectionLine, const char* sql, CDatasetWriter& writer) {
  CSQLiteStatement statement;
  int rc = PrepareStatement(sql, &statement);
  if (rc != SQLITE_OK) return SQLiteResultToHResult(rc);
  writer.WriteLine(sectionLine);
  HRESULT hr = WriteColumnNames(statement.Get(), writer, true, {});
  int columnCount = -1;
  // rc is SQLITE_OK from the preparation until the first step. It is looked at below only when hr
  // is a success, and then the loop has stepped at least once.
  while (SUCCEEDED(hr) && (rc = statement.Step()) == SQLITE_ROW) {
    hr = WriteRowValues(statement.Get(), writer, &columnCount, true, true, {}, {}, 9);
  }
  if (FAILED(hr)) return hr;
  return rc == SQLITE_DONE ? writer.GetError() : StepFailure(rc);
}

HRESULT CSyncSQLiteDataProvider::DumpDatabase(CTextFile* file) {
  CLog* log = GetLog();
  log->Enter(u"CSyncSQLiteDataProvider::DumpDatabase()");
  struct Table {
    const char16_t* logLine;
    const char16_t* section;
    const char* sql;
  };
  // The order here is the order of the sections in the file. The queries have no version
  // condition, and links keep their local ids instead of UIDs.
  static const Table kTables[] = {
      {u"Dumping places...", u"[Places]", "select * from Places"},
      {u"Dumping place relations...", u"[PlaceRelations]", "select * from PlaceRelations"},
      {u"Dumping to-do items...", u"[TodoItems]", "select * from TodoItems"},
      {u"Dumping to-do places...", u"[TodoItemPlaces]", "select * from TodoItemPlaces"},
      {u"Dumping deleted items...", u"[DeletedItems]", "select * from DeletedItems"},
      {u"Dumping settings...", u"[Settings]", "select * from VorbelSys"},
      {u"Dumping reminders...", u"[Reminders]", "select * from Reminders"},
      {u"Dumping flags...", u"[Flags]", "select * from Flags"},
      {u"Dumping color coding...", u"[ColorCoding]", "select * from ColorCoding"},
      {u"Dumping views...", u"[ViewIndexes]", "select * from ViewIndexes"},
      {u"Dumping inet sync...", u"[InetSync]", "select * from InetSync"},
  };
  CDatasetWriter writer(file);
  HRESULT hr = S_OK;
  for (const Table& table : kTables) {
    log->Write(u"%s", table.logLine);
    hr = DumpTable(table.section, table.sql, writer);
    // The first table that fails ends the dump, but the flush below still runs, so the sections
    // before it are passed on to the file.
    if (FAILED(hr)) break;
  }
  HRESULT flushed = writer.Flush();
  if (SUCCEEDED(hr)) hr = flushed;
  log->Leave(u"Done, hr = 0x%.8X.", hr);
  return hr;
}
