/*
 * Exports the rows of a SQL Server store that are newer than a version stamp, as sections of a
 * text dataset, and answers small queries about UIDs, children and counts. Each change export
 * starts its maximum version at the stamp or higher, writes the main rows through WriteSection,
 * then any link pairs, then the deleted UIDs, and flushes at the end. The UID maps tie these steps
 * together: the row callbacks note which IDs were exported, and WritePairs uses that to choose the
 * links. Row counts go into m_counters, which each export resets for its own sections.
 */
#include "stores/SyncMSSQLDataProvider.h"

#include "exchange/CsvDataset.h"
#include "exchange/DatasetFormat.h"
#include "exchange/DatasetWriter.h"
#include "model/IntList.h"
#include "model/UIDMap.h"
#include "platform/base/Printf.h"
#include "platform/base/Utf.h"
#include "storage/CommonHelpers.h"
#include "storage/MainLog.h"
#include "storage/StoreStrings.h"

#include <algorithm>
#include <cstring>

namespace {


// Compared without case, so a column listed in a section still matches when the database reports
// its name in another case.
bool NameIn(const std::vector<std::u16string>& list, const std::u16string& name) {
  return std::any_of(list.begin(), list.end(), [&](const std::u16string& item) { return platform::CompareNoCase(item, name) == 0; });
}

// The first match wins, which matters for joined queries where two tables could deliver the same
// name. The result is -1 when the column is absent; WriteSection tests for that before it reads
// Ver.
int FindColumn(const std::vector<std::u16string>& names, const char16_t* name) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (platform::CompareNoCase(names[i], name) == 0) return static_cast<int>(i);
  }
  return -1;
}

// The whole bytes of a long column (its stream is released).
std::vector<BYTE> LongBytes(const MSSQLRow& row, int index) {
  std::vector<BYTE> bytes;
  CMSSQLDataProvider::GetBlobValue(row, index, &bytes);
  return bytes;
}

// " where Ver > n" for a stamp above 0, else nothing.
std::u16string NewerThan(LPCTSTR column, LONGLONG version) {
  // The text starts with a space so that it can be appended straight to a statement: a stamp of 42
  // on Ver gives " where Ver > 42". With no condition at stamp 0, a full export also takes rows
  // whose Ver is null, which a comparison would drop.
  std::u16string text;
  if (version > 0) platform::FormatAppend(text, u" where %s > %I64i", column, version);
  return text;
}

}  // namespace

CSyncMSSQLDataProvider::CSyncMSSQLDataProvider() = default;

CSyncMSSQLDataProvider::CSyncMSSQLDataProvider(IDBCreateCommand* session, BOOL bCheckStructure) {
  // The session belongs to the caller, so its release is switched off before it is attached.
  SetReleaseConnection(FALSE);
  AttachSession(session);
  if (!bCheckStructure) return;
  HRESULT hr = CheckSyncDBStructure(session);
  if (FAILED(hr)) {
    // A constructor can't return an HRESULT, so a failure is left in the store's error state. The
    // counters are loaded only after the structure check has succeeded.
    SetLastErrorText(IDS_STORE_STRUCTURE_ERROR, u"Error updating DB structure.");
    CheckResult(hr, GetLastErrorText().Get(), nullptr);
  } else if (FAILED(hr = CMSSQLDataProvider::InitCounters())) {
    NoteCountersUnread(hr);
  }
}

CSyncMSSQLDataProvider::~CSyncMSSQLDataProvider() = default;

HRESULT CSyncMSSQLDataProvider::CheckSyncDBStructure(IDBCreateCommand* session) {
  CLog* log = GetLog();
  // The pointer is cut to 32 bits for the log; on a 64-bit build it only helps to tell sessions
  // apart and is not a full address.
  log->Write(u"CSyncMSSQLDataProvider::CheckSyncDBStructure(0x%.8x)",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(session)));
  log->Write(u"CSyncMSSQLDataProvider::CheckSyncDBStructure() = 0x%.8x", S_OK);
  return S_OK;
}

// --- small questions ---

HRESULT CSyncMSSQLDataProvider::GetUIDs(LPCTSTR query, CUIDMap* map) {
  // The query must deliver the ID as column 0 and a text as column 1. The text need not be a UID:
  // GetModifiedPlaces loads notes by PlaceID the same way. Entries are added to whatever the map
  // already holds, and rows with an ID below 1 or an empty text are left out, so a lookup can't
  // tell them from missing rows.
  CLog* log = GetLog();
  log->Enter(u"CSyncMSSQLDataProvider::GetUIDs()");
  ClearLastErrorText();
  HRESULT hr = ForEachRow(query, [map](const MSSQLRow& row) {
    LONG id = GetIntValue(row, 0, 0);
    std::u16string uid = GetStringValue(row, 1);
    if (id >= 1 && !uid.empty()) map->Add(id, uid.c_str());
    return S_OK;
  });
  if (FAILED(hr)) {
    std::u16string text = GetOleDbErrorText();
    SetLastErrorText(0, text.c_str());
    if (!text.empty()) log->Error(u"%s", text.c_str());
  }
  log->Leave(u"CSyncMSSQLDataProvider::GetUIDs() = 0x%.8x", hr);
  return hr;
}

HRESULT CSyncMSSQLDataProvider::GetTodoItemUIDs(CUIDMap* map) {
  return GetUIDs(u"select TodoItemID, UID from TodoItems", map);
}

HRESULT CSyncMSSQLDataProvider::GetPlaceUIDs(CUIDMap* map) { return GetUIDs(u"select PlaceID, UID from Places", map); }

HRESULT CSyncMSSQLDataProvider::GetTodoItemIDsWithReminders(CIntList* list) {
  // IDs are appended to the caller's list, which is not emptied first.
  return ForEachRow(u"select TodoItemID from Reminders", [list](const MSSQLRow& row) {
    LONG id = GetIntValue(row, 0, 0);
    if (id > 0) list->Add(id);
    return S_OK;
  });
}

HRESULT CSyncMSSQLDataProvider::Count(const std::u16string& query, LONG* count) {
  VARIANT value;
  VariantInit(&value);
  HRESULT hr = ExecuteScalar(query.c_str(), &value);
  // On failure the caller's count keeps its old value. SQL Server returns count() as a 32-bit
  // integer, hence VT_I4; a result of another type counts as 0.
  if (SUCCEEDED(hr)) *count = value.vt == VT_I4 ? value.lVal : 0;
  VariantClear(&value);
  return hr;
}

// Returns 1 (S_FALSE) when the item has no children, 0 (S_OK) when it has some, and a negative
// code on failure. Both answers pass SUCCEEDED, so callers have to compare the value itself.
HRESULT CSyncMSSQLDataProvider::IsTodoItemEmpty(LONG parentID) {
  std::u16string query;
  platform::FormatAppend(query, u"select count(*) from TodoItems where ParentItemID = %i", parentID);
  // Top-level items may have no parent stored at all, and "= 0" never matches null in SQL, so the
  // null case is added for a parent ID below 1.
  if (parentID < 1) query += u" or ParentItemID is null";
  LONG count = 0;
  HRESULT hr = Count(query, &count);
  if (FAILED(hr)) return hr;
  return count < 1 ? 1 : 0;
}

HRESULT CSyncMSSQLDataProvider::MoveChildTodoItems(LONG fromParentID, LONG toParentID) {
  // One new version is drawn and given to all moved rows, so that the next export by stamp picks
  // them up. Only direct children are updated; deeper levels keep their parents and so move along
  // without a new version.
  LONGLONG version = 0;
  HRESULT hr = GetNextVersion(&version);
  if (FAILED(hr)) return hr;
  // A target of 0 or less makes the items top level, stored as NULL. Moving from 7 to 0 runs "set
  // ParentItemID = NULL, ... where ParentItemID = 7".
  std::u16string parent = u"NULL";
  if (toParentID > 0) parent = platform::Utf8ToUtf16(std::to_string(toParentID));
  std::u16string statement;
  // Top level as the source covers null as well as zero and negative parents, so it needs its own
  // condition.
  if (fromParentID > 0) {
    platform::FormatAppend(statement, u"UPDATE TodoItems set ParentItemID = %s, Ver = %I64i where ParentItemID = %i",
                           parent.c_str(), version, fromParentID);
  } else {
    platform::FormatAppend(statement,
                           u"UPDATE TodoItems set ParentItemID = %s, Ver = %I64i where ParentItemID IS NULL or "
                           u"ParentItemID <= 0",
                           parent.c_str(), version);
  }
  return ExecuteNonQuery(statement.c_str());
}

HRESULT CSyncMSSQLDataProvider::GetModifiedCount(LONGLONG nVersion, LONG* pTodoItems, LONG* pPlaces, LONG* pFlags,
                                                 LONG* pViewIndexes, LONG* pDeletedItems) {
  CLog* log = GetLog();
  log->Enter(u"CSyncMSSQLDataProvider::GetModifiedCount(nVersion: %I64i)", nVersion);
  const struct {
    LPCTSTR table;
    LONG* count;
  } counts[] = {{u"TodoItems", pTodoItems},
                {u"Places", pPlaces},
                {u"Flags", pFlags},
                {u"ViewIndexes", pViewIndexes},
                {u"DeletedItems", pDeletedItems}};
  HRESULT hr = S_OK;
  for (const auto& [table, count] : counts) {
    // A null pointer means the caller doesn't want that count, and no query is run for it. After a
    // failure the loop stops, and the remaining counts keep the values the caller put in.
    if (count == nullptr) continue;
    std::u16string query;
    platform::FormatAppend(query, u"select count(1) from %s where Ver > %I64i", table, nVersion);
    hr = Count(query, count);
    if (FAILED(hr)) break;
  }
  log->Leave(u"CSyncMSSQLDataProvider::GetModifiedCount() = 0x%.8x", hr);
  return hr;
}

// --- sections ---

HRESULT CSyncMSSQLDataProvider::WriteSection(CDatasetWriter& writer, const Section& section, const RowEnd& rowEnd,
                                             LONGLONG* pMaxVersion) {
  // Reset before the query runs, so a section without rows reports 0 and not the count of an
  // earlier export.
  if (section.counter != nullptr) *section.counter = 0;
  // Filled by ForEachRow through its last argument and read by the callback through the reference,
  // so it must be complete by the time the first row arrives.
  std::vector<std::u16string> names;
  int verColumn = -1;
  bool first = true;
  HRESULT hr = ForEachRow(
      section.query,
      [&](const MSSQLRow& row) {
        // The section and column lines wait for the first row; a query that selects nothing leaves
        // no trace in the file.
        if (first) {
          first = false;
          writer.WriteLine(section.name);
          std::u16string& line = writer.Line();
          for (size_t i = 0; i < names.size(); ++i) {
            if (i > 0) line += u',';
            AppendQuotedValue(line, names[i].c_str());
          }
          // Appended as it stands, so the text must bring its own leading comma. The rowEnd
          // callback has to add the same number of fields to each row, or values and column names
          // no longer line up.
          if (section.extraColumns != nullptr) line += section.extraColumns;
          writer.EndLine();
          verColumn = FindColumn(names, u"Ver");
          // Runs only when there is at least one row, and before that row is written, so lookups
          // needed by rowEnd are loaded just when they are used. A failure is returned before any
          // values are written.
          if (section.beforeRows) {
            HRESULT hr = section.beforeRows();
            if (FAILED(hr)) return hr;
          }
        }
        // The maximum only rises: starting at 40, rows with Ver 43 and 41 leave it at 43. A query
        // without a Ver column, or a caller without pMaxVersion, skips this.
        if (pMaxVersion != nullptr && verColumn >= 0) {
          *pMaxVersion = std::max(*pMaxVersion, GetInt64Value(row, verColumn, 0));
        }
        std::u16string& line = writer.Line();
        for (DBCOUNTITEM i = 0; i < row.count; ++i) {
          int index = static_cast<int>(i);
          // The comma comes before the null test, so a null still takes up its field: 5, null, 7
          // becomes "5,,7".
          if (i > 0) line += u',';
          if (IsNull(row, index)) continue;
          const BYTE* value = row.buffer + row.bindings[i].obValue;
          switch (row.bindings[i].wType) {
            case DBTYPE_WSTR: AppendQuotedValue(line, GetStringValue(row, index).c_str()); break;
            case DBTYPE_I2:
            case DBTYPE_UI2:
            case DBTYPE_I4:
            case DBTYPE_UI4:
            case DBTYPE_I1:
            case DBTYPE_UI1: AppendInt64(line, GetIntValue(row, index, 0)); break;
            case DBTYPE_I8:
            case DBTYPE_UI8: AppendInt64(line, GetInt64Value(row, index, 0)); break;
            case DBTYPE_R8: {
              double number = 0.0;
              // Copied bytewise because the value sits at an arbitrary offset in the row buffer,
              // where reading it through a double pointer would not be well defined.
              std::memcpy(&number, value, sizeof(number));
              AppendFixed(line, number, section.digits);
              break;
            }
            case DBTYPE_BOOL: line += GetIntValue(row, index, 0) != 0 ? u"1" : u"0"; break;
            case DBTYPE_DBDATE:
            case DBTYPE_DBTIMESTAMP: {
              double date = GetDoubleValue(row, index, 0.0);
              // A date at or below the limit counts as not set and leaves its field empty, like a
              // null.
              if (date <= kUnsetDateLimit) break;
              // Columns named in dateNumbers keep the plain number with nine decimals; other dates
              // go out as date text.
              if (NameIn(section.dateNumbers, names[i])) {
                AppendFixed(line, date, 9);
              } else {
                AppendDateText(line, date);
              }
              break;
            }
            case DBTYPE_IUNKNOWN: {
              // A long column arrives as a stream, so its bound type doesn't tell text from
              // binary. The column's native type decides when the row carries column information;
              // otherwise the names in hexColumns do.
              bool binary = row.columns != nullptr ? row.columns[i].wType == DBTYPE_BYTES : NameIn(section.hexColumns, names[i]);
              std::vector<BYTE> bytes = LongBytes(row, index);
              if (binary) {
                AppendHex(line, bytes.data(), bytes.size(), section.complement);
              } else {
                // The bytes are UTF-16 units of two bytes each, and an odd last byte is dropped: 7
                // bytes give 3 units. Passing on a bare pointer also ends the text at the first
                // zero unit.
                std::u16string text(bytes.size() / 2, u'\0');
                if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * sizeof(char16_t));
                AppendQuotedValue(line, text.c_str());
              }
              break;
            }
            // A type not handled above leaves an empty field; its comma is already written, so the
            // later columns stay in place.
            default: break;
          }
        }
        // The line is ended before the callback's result is looked at, so even a failing row
        // doesn't run into the text that follows.
        HRESULT end = rowEnd ? rowEnd(row, names) : S_OK;
        writer.EndLine();
        if (section.counter != nullptr) ++*section.counter;
        // A write error is returned from the callback like a database error, so it fails the
        // section instead of being noticed only at the flush.
        return FAILED(end) ? end : writer.GetError();
      },
      &names);
  if (FAILED(hr)) {
    // The statement is logged only together with an OLE DB text, since without one it would say
    // nothing about the cause.
    std::u16string text = GetOleDbErrorText();
    SetLastErrorText(0, text.c_str());
    if (!text.empty()) {
      GetLog()->Error(u"%s", text.c_str());
      GetLog()->Error(u"%s", section.query);
    }
  } else if (section.counter != nullptr && !first) {
    GetLog()->Write(u"%i rows written", *section.counter);
  }
  return hr;
}

HRESULT CSyncMSSQLDataProvider::WritePairs(CDatasetWriter& writer, LPCTSTR name, LPCTSTR query, LPCTSTR columnLine,
                                           LONG* counter, const CUIDMap& firstUids, const CUIDMap& secondUids) {
  *counter = 0;
  // The header depends on a row being read, not on a pair being written. A section may therefore
  // hold just its two header lines when none of the pairs passes the UID test.
  bool first = true;
  HRESULT hr = ForEachRow(query, [&](const MSSQLRow& row) {
    if (first) {
      first = false;
      writer.WriteLine(name);
      writer.WriteLine(columnLine);
    }
    CString a = firstUids.GetUID(GetIntValue(row, 0, 0));
    CString b = secondUids.GetUID(GetIntValue(row, 1, 0));
    // Both IDs must be known to their maps. This is also the change filter: a caller passes a map
    // of exported rows for the side that must have changed, and pairs whose ID is not in it drop
    // out here.
    if (a.IsEmpty() || b.IsEmpty()) return S_OK;
    AppendQuotedValue(writer.Line(), a.GetString());
    writer.Line() += u',';
    AppendQuotedValue(writer.Line(), b.GetString());
    writer.EndLine();
    ++*counter;
    return writer.GetError();
  });
  if (FAILED(hr)) SetLastErrorText(0, GetOleDbErrorText().c_str());
  return hr;
}

HRESULT CSyncMSSQLDataProvider::WriteDeletedItems(CDatasetWriter& writer, SHORT objectType, LONGLONG nVersion,
                                                  LONGLONG* pMaxVersion, LPCTSTR sectionLine, LPCTSTR columnLine,
                                                  LONG* counter) {
  if (pMaxVersion != nullptr && *pMaxVersion < nVersion) *pMaxVersion = nVersion;
  std::u16string query;
  platform::FormatAppend(query, u"select UID from DeletedItems where ObjectType=%i", static_cast<int>(objectType));
  // Continues the where clause already begun for the object type, which is why NewerThan, with its
  // own "where", isn't used. Without a stamp the deletions of this type are listed in full.
  if (nVersion > 0) platform::FormatAppend(query, u" and Ver>%I64i", nVersion);
  *counter = 0;
  bool first = true;
  HRESULT hr = ForEachRow(query.c_str(), [&](const MSSQLRow& row) {
    if (first) {
      first = false;
      writer.WriteLine(sectionLine);
      writer.WriteLine(columnLine);
    }
    // A UID as stored; the quoting keeps a stray comma or quote from
    // splitting the line.
    AppendQuotedValue(writer.Line(), GetStringValue(row, 0).c_str());
    writer.EndLine();
    ++*counter;
    return writer.GetError();
  });
  if (FAILED(hr)) SetLastErrorText(0, GetOleDbErrorText().c_str());
  return hr;
}

// --- the change sections ---

HRESULT CSyncMSSQLDataProvider::GetModifiedPlaces(CTextFile* file, LONGLONG nVersion, LONGLONG* pMaxVersion,
                                                  LONG* pMissingUIDCount) {
  // Order matters here: the rows fill the exported map, the relations are then filtered by it, and
  // the deletions come last.
  CLog* log = GetLog();
  log->Enter(u"CSyncMSSQLDataProvider::GetModifiedPlaces(nVersion: %I64i)", nVersion);
  if (pMissingUIDCount != nullptr) *pMissingUIDCount = 0;
  // Starts at the higher of the caller's value and the stamp, so an export without rows never
  // hands back less than it was asked from: 10 passed in with stamp 40 gives 40.
  LONGLONG maxVersion = pMaxVersion != nullptr ? std::max(*pMaxVersion, nVersion) : nVersion;
  m_counters[kPlaces] = m_counters[kDeletedPlaces] = m_counters[kPlaceRelations] = 0;
  CDatasetWriter writer(file);
  std::u16string query = u"select * from Places" + NewerThan(u"Ver", nVersion);
  // lookup holds the UIDs of the stored contexts and is loaded only if a row is selected, exported
  // holds those written in this run, and notes holds note texts by PlaceID.
  CUIDMap lookup;
  CUIDMap exported;
  CUIDMap notes;
  // The section keeps only a pointer to the query text, so the string must stay alive and
  // unchanged until WriteSection returns.
  Section places{u"[Places]", query.c_str(), {u"OpenHours"}, {}, 6, true, u",Note", &m_counters[kPlaces]};
  // The notes of the rows the section selects, by the section's own
  // condition: every row keeps its note, whatever the highest Ver so far.
  places.beforeRows = [&] {
    HRESULT hr = GetPlaceUIDs(&lookup);
    if (FAILED(hr)) return hr;
    std::u16string noteQuery = u"select p.PlaceID,n.Note from Places p join Notes n on n.NoteID = p.NoteID" +
                               NewerThan(u"p.Ver", nVersion);
    return GetUIDs(noteQuery.c_str(), &notes);
  };
  HRESULT hr = WriteSection(
      writer, places,
      [&](const MSSQLRow& row, const std::vector<std::u16string>& names) {
        LONG id = GetIntValue(row, FindColumn(names, u"PlaceID"), 0);
        // The comma is written with or without a note, to match the extra Note column in the
        // column line.
        writer.Line() += u',';
        CString note = notes.GetUID(id);
        if (!note.IsEmpty()) AppendQuotedValue(writer.Line(), note.GetString());
        CString uid = lookup.GetUID(id);
        // A context without a UID is still written as a row, but can't be named in a relation and
        // so stays out of the map.
        if (!uid.IsEmpty()) exported.Add(id, uid.GetString());
        return S_OK;
      },
      &maxVersion);
  CUIDMap all;
  // A map that cannot be read whole would write the relations of some
  // contexts only: the change set fails instead.
  if (hr == S_OK) hr = GetPlaceUIDs(&all);
  if (hr == S_OK) {
    // A relation travels with the including context.
    hr = WritePairs(writer, u"[PlaceRelations]", u"select PlaceID, ParentPlaceID from PlaceRelations",
                    u"PlaceUID,ParentPlaceUID", &m_counters[kPlaceRelations], all, exported);
  }
  if (SUCCEEDED(hr)) {
    hr = WriteDeletedItems(writer, DeletedPlace, nVersion, &maxVersion, u"[Places.Deleted]", u"PlaceUID",
                           &m_counters[kDeletedPlaces]);
  }
  // Flushed after a failure too, but the earlier error takes precedence over the flush result.
  HRESULT flushed = writer.Flush();
  if (SUCCEEDED(hr)) hr = flushed;
  // The maximum is handed back on failure as well, so a caller must check the result before
  // keeping it as the new stamp.
  if (pMaxVersion != nullptr) *pMaxVersion = maxVersion;
  log->Leave(u"CSyncMSSQLDataProvider::GetModifiedPlaces(MaxVersion: %I64i, MissingUIDCount: %i) = 0x%.8x", maxVersion,
             0, hr);
  return hr;
}

HRESULT CSyncMSSQLDataProvider::GetModifiedFlags(CTextFile* file, LONGLONG nVersion, LONGLONG* pMaxVersion,
                                                 LONG* pMissingUIDCount) {
  CLog* log = GetLog();
  log->Enter(u"CSyncMSSQLDataProvider::GetModifiedFlags(nVersion: %I64i)", nVersion);
  if (pMissingUIDCount != nullptr) *pMissingUIDCount = 0;
  LONGLONG maxVersion = pMaxVersion != nullptr ? std::max(*pMaxVersion, nVersion) : nVersion;
  m_counters[kFlags] = m_counters[kDeletedFlags] = 0;
  CDatasetWriter writer(file);
  std::u16string query = u"select * from Flags" + NewerThan(u"Ver", nVersion);
  Section flags{u"[Flags]", query.c_str(), {u"Icon"}, {}, 9, true, nullptr, &m_counters[kFlags]};
  // Flags have no links and no extra fields, so no row callback and no UID maps are needed.
  HRESULT hr = WriteSection(writer, flags, nullptr, &maxVersion);
  if (SUCCEEDED(hr)) {
    hr = WriteDeletedItems(writer, DeletedFlag, nVersion, &maxVersion, u"[Flags.Deleted]", u"FlagUID",
                           &m_counters[kDeletedFlags]);
  }
  HRESULT flushed = writer.Flush();
  if (SUCCEEDED(hr)) hr = flushed;
  if (pMaxVersion != nullptr) *pMaxVersion = maxVersion;
  log->Leave(u"CSyncMSSQLDataProvider::GetModifiedFlags(MaxVersion: %I64i, MissingUIDCount: %i) = 0x%.8x", maxVersion,
             0, hr);
  return hr;
}

HRESULT CSyncMSSQLDataProvider::GetModifiedTodoItems(CTextFile* file, LONGLONG nVersion, LONGLONG* pMaxVersion,
                                                     LONG* pMissingUIDCount) {
  CLog* log = GetLog();
  log->Enter(u"CSyncMSSQLDataProvider::GetModifiedTodoItems(nVersion: %I64i)", nVersion);
  if (pMissingUIDCount != nullptr) *pMissingUIDCount = 0;
  LONGLONG maxVersion = pMaxVersion != nullptr ? std::max(*pMaxVersion, nVersion) : nVersion;
  m_counters[kTodoItems] = m_counters[kDeletedTodoItems] = m_counters[kTodoItemPlaces] = 0;
  m_counters[kTodoDependencies] = 0;
  CDatasetWriter writer(file);
  // Left joins keep items that have no reminder, note, flag or colors. The joined tables must hold
  // at most one row per item, or the item would be written more than once. t.* stands first, so a
  // lookup by column name finds the item's own column first. ccUseCustomColorCoding is 1 exactly
  // when a ColorCoding row was joined, which tells null colors from no coding at all.
  std::u16string query =
      u"select t.*,r.Reminder,r.NextAlert,r.AutoAlert,r.AutoAlertDelta,r.LimitAutoAlertCount,r.MaxAutoAlertCount,"
      u"r.AutoAlertIndex,r.ReminderState,r.AlertAction,r.Email,r.AppPath,r.AudioFile,r.PPCAudioFile,n.Note,f.UID as "
      u"FlagUID,(case when c.ColorCodingID is null then 0 else 1 end) as ccUseCustomColorCoding,c.Font as ccFont,c.Size "
      u"as ccSize, c.Bold as ccBold, c.Italic as ccItalic, c.Underline as ccUnderline,c.Strikethrough as "
      u"ccStrikethrough, c.FontColor as ccFontColor, c.HighlightColor as ccHighlightColor,c.ChildrenIheritColorCoding "
      u"as ccChildrenIheritColorCoding,c.UnderlineColor as ccUnderlineColor,c.SideBarColor as ccSideBarColor, "
      u"c.BackgroundColor1_1 as ccBackgroundColor1_1,c.BackgroundColor1_2 as ccBackgroundColor1_2,c.BackgroundColor2_1 "
      u"as ccBackgroundColor2_1,c.BackgroundColor2_2 as ccBackgroundColor2_2, c.UnderlineEntireRowColor as "
      u"ccUnderlineEntireRowColor,c.UnderlineEntireRowthickness as ccUnderlineEntireRowthickness, c.UnderlineDotted as "
      u"ccUnderlineDotted,c.BackgroundGradientToCenter as ccBackgroundGradientToCenter,c.IndentRowLineAndBackground as "
      u"ccIndentRowLineAndBackground from TodoItems t left join Reminders r on r.TodoItemID = t.TodoItemID left join "
      u"Notes n on n.NoteID = t.NoteID left join Flags f on f.FlagID = t.FlagID left join ColorCoding c on "
      u"c.TodoItemID = t.TodoItemID" +
      NewerThan(u"t.Ver", nVersion);
  CUIDMap items;
  CUIDMap exported;
  // Remembers whether the section had rows and so loaded the items map; if not, the dependencies
  // step loads it later.
  bool mapLoaded = false;
  // The two recurrence dates go out as numbers, and any long binary value is written without
  // complementing.
  Section todos{u"[TodoItems]", query.c_str(), {}, {u"RecStartDate", u"RecEndDate"}, 9, false, u",ParentUID",
                &m_counters[kTodoItems]};
  todos.beforeRows = [&] {
    // Set before the load has succeeded, which does no harm: a failed load fails the section, and
    // the later steps run only on S_OK.
    mapLoaded = true;
    return GetTodoItemUIDs(&items);
  };
  HRESULT hr = WriteSection(
      writer, todos,
      [&](const MSSQLRow& row, const std::vector<std::u16string>& names) {
        LONG parent = GetIntValue(row, FindColumn(names, u"ParentItemID"), 0);
        writer.Line() += u',';
        // A top-level item gets an empty ParentUID field after the comma. The parent is looked up
        // among the stored items, so it need not have changed itself.
        if (parent > 0) AppendQuotedValue(writer.Line(), items.GetUID(parent).GetString());
        LONG id = GetIntValue(row, FindColumn(names, u"TodoItemID"), 0);
        CString uid = items.GetUID(id);
        if (!uid.IsEmpty()) exported.Add(id, uid.GetString());
        return S_OK;
      },
      &maxVersion);
  // As for the contexts' relations: a map read in part fails the change set.
  CUIDMap places;
  if (hr == S_OK) hr = GetPlaceUIDs(&places);
  if (hr == S_OK) {
    // Here the first column must be exported: the places of a changed item are sent, whether or
    // not the places changed.
    hr = WritePairs(writer, u"[TodoItemPlaces]", u"select TodoItemID, PlaceID from TodoItemPlaces",
                    u"TodoItemUID,PlaceUID", &m_counters[kTodoItemPlaces], exported, places);
  }
  if (hr == S_OK && !mapLoaded) hr = GetTodoItemUIDs(&items);
  if (hr == S_OK) {
    // A dependency goes with the item that has it. If item 12 depends on 5, the pair is written
    // when 12 was exported; a change to 5 alone doesn't send it.
    hr = WritePairs(writer, u"[TodoItems.Dependency]", u"select TodoItemID, LinkedItemID from TodoPredecessors",
                    u"TaskUID,DependencyUID", &m_counters[kTodoDependencies], exported, items);
  }
  if (SUCCEEDED(hr)) {
    hr = WriteDeletedItems(writer, DeletedTodoItem, nVersion, &maxVersion, u"[TodoItems.Deleted]", u"TodoItemUID",
                           &m_counters[kDeletedTodoItems]);
  }
  HRESULT flushed = writer.Flush();
  if (SUCCEEDED(hr)) hr = flushed;
  if (pMaxVersion != nullptr) *pMaxVersion = maxVersion;
  log->Leave(u"CSyncMSSQLDataProvider::GetModifiedTodoItems(MaxVersion: %I64i, MissingUIDCount: %i) = 0x%.8x",
             maxVersion, 0, hr);
  return hr;
}

HRESULT CSyncMSSQLDataProvider::GetModifiedTodoViewIndexes(CTextFile* file, LONG viewID, LPCTSTR sectionLine,
                                                           LONGLONG nVersion, LONGLONG* pMaxVersion) {
  LONGLONG maxVersion = pMaxVersion != nullptr ? std::max(*pMaxVersion, nVersion) : nVersion;
  std::u16string query;
  // The inner join supplies the item's UID and drops index rows whose item no longer exists. v.Ver
  // is selected so that WriteSection can raise the maximum from it.
  platform::FormatAppend(query,
                         u"select t.UID,v.ItemIndex,v.Ver from ViewIndexes v join TodoItems t on t.TodoItemID = "
                         u"v.TodoItemID where v.ViewID=%i and v.Ver>%I64i",
                         viewID, nVersion);
  CDatasetWriter writer(file);
  // The counter is reset on each call, so after exporting several views it holds the rows of the
  // last one only.
  Section views{sectionLine, query.c_str(), {}, {}, 9, false, nullptr, &m_counters[kViewIndexes]};
  HRESULT hr = WriteSection(writer, views, nullptr, &maxVersion);
  HRESULT flushed = writer.Flush();
  if (SUCCEEDED(hr)) hr = flushed;
  if (pMaxVersion != nullptr) *pMaxVersion = maxVersion;
  return hr;
}

HRESULT CSyncMSSQLDataProvider::DumpDatabase(CTextFile* file) {
  CLog* log = GetLog();
  // Whole tables are dumped with their raw IDs: no stamp, no UID lookup and no joined columns. The
  // order here is the order of the sections in the file, and an empty table leaves out its
  // section.
  const struct {
    LPCTSTR logLine;
    LPCTSTR section;
    LPCTSTR table;
  } tables[] = {
      {u"Dumping places...", u"[Places]", u"Places"},
      {u"Dumping place relations...", u"[PlaceRelations]", u"PlaceRelations"},
      {u"Dumping to-do items...", u"[TodoItems]", u"TodoItems"},
      {u"Dumping to-do places...", u"[TodoItemPlaces]", u"TodoItemPlaces"},
      {u"Dumping to-do dependencies...", u"[TodoItems.Dependency]", u"TodoPredecessors"},
      {u"Dumping deleted items...", u"[DeletedItems]", u"DeletedItems"},
      {u"Dumping settings...", u"[Settings]", u"VorbelSys"},
      {u"Dumping reminders...", u"[Reminders]", u"Reminders"},
      {u"Dumping flags...", u"[Flags]", u"Flags"},
      {u"Dumping color coding...", u"[ColorCoding]", u"ColorCoding"},
      {u"Dumping views...", u"[ViewIndexes]", u"ViewIndexes"},
      {u"Dumping inet sync...", u"[InetSync]", u"InetSync"},
  };
  CDatasetWriter writer(file);
  HRESULT hr = S_OK;
  for (const auto& [logLine, section, table] : tables) {
    log->Write(u"%s", logLine);
    std::u16string query = std::u16string(u"select * from ") + table;
    // Long binary columns are written as hex, complemented, as in the change sets.
    Section dump{section, query.c_str(), {}, {}, 9, true, nullptr, nullptr};
    hr = WriteSection(writer, dump, nullptr);
    // The first failing table ends the dump; the sections written before it are still flushed to
    // the file.
    if (FAILED(hr)) break;
  }
  HRESULT flushed = writer.Flush();
  if (SUCCEEDED(hr)) hr = flushed;
  log->Write(u"Done, hr = 0x%.8X.", hr);
  return hr;
}
