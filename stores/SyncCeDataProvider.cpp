/*
 * Exports what changed in a CE database store since a given version as text sections of a dataset,
 * and answers a sync's questions about counts, empty parents and moved children. The export
 * methods turn the caller's version into a Stamp, select roughly by it in SQL, test each row's
 * full version in code and write through a CDatasetWriter that is flushed before they return. Rows
 * refer to one another by UID instead of ID, so tasks, contexts and flags found without one are
 * given one on the way. The counters in m_counters are reset when an export starts and also decide
 * when a section title is due.
 */
#include "stores/SyncCeDataProvider.h"

#include "exchange/DatasetFormat.h"
#include "exchange/DatasetWriter.h"
#include "model/FlagItem.h"
#include "model/FlagItems.h"
#include "model/NoteItem.h"
#include "model/TodoFields.h"
#include "model/UIDMap.h"
#include "model/Uid.h"
#include "platform/base/Bstr.h"
#include "platform/base/SafeArray.h"
#include "platform/base/Utf.h"
#include "storage/CommonHelpers.h"
#include "storage/MainLog.h"
#include "storage/StoreStrings.h"
#include "stores/CeSyncStructure.h"
#include "stores/CeValues.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

// Named, not anonymous: the lambdas of the store's member templates capture it.
namespace SyncCeStamp {

// The stamp's two words: VerHi and Ver.
struct Stamp {
  // The version whole and as the two signed 32-bit columns that store it. 4294967301, which is
  // 2^32 + 5, gives high 1 and low 5; 3000000000 gives high 0 and low -1294967296, which is why
  // the low word cannot simply be compared.
  LONGLONG whole;
  LONG high;
  LONG low;
  explicit Stamp(LONGLONG version)
      : whole(version),
        high(static_cast<LONG>(static_cast<ULONGLONG>(version) >> 32)),
        low(static_cast<LONG>(static_cast<ULONG>(static_cast<ULONGLONG>(version) & 0xFFFFFFFFu))) {}

  // What a statement selects by: every row that may be newer. Rows whose
  // low word has its top bit set, or that have a high word, are newer than
  // any stamp whose high word is 0, whatever the low word's sign says.
  std::u16string Condition(const char16_t* prefix = u"") const {
    CeStatement text;
    // No stamp means a full export, so there is no condition at all.
    if (whole <= 0) return {};
    if (high == 0) {
      // A stamp of 100 gives (Ver > 100 or Ver < 0 or VerHi > 0). The parentheses are needed
      // because And puts this behind another condition, where a bare "or" would let rows through
      // that fail the first one.
      text << u"(" << prefix << u"Ver > " << low << u" or " << prefix << u"Ver < 0 or " << prefix << u"VerHi > 0)";
    } else {
      // Rows with the same high word stay in whatever their low word is. The result is too wide on
      // purpose; IsOlder sorts out the rest.
      text << prefix << u"VerHi >= " << high;
    }
    return text.Text();
  }
  // The exact test that goes with the rough condition. A row at the stamp's own version counts as
  // older, since it was covered last time; with a stamp of 0 or less nothing is older.
  bool IsOlder(LONGLONG version) const { return whole > 0 && version <= whole; }
};

}  // namespace SyncCeStamp

namespace {

using SyncCeStamp::Stamp;

// Stays empty for a full export, so the query does not end in a bare "where".
std::u16string Where(const Stamp& stamp) {
  std::u16string condition = stamp.Condition();
  return condition.empty() ? condition : u" where " + condition;
}

// For queries that already have a condition. The prefix names the table in a join in which Ver
// alone would be ambiguous.
std::u16string And(const Stamp& stamp, const char16_t* prefix = u"") {
  std::u16string condition = stamp.Condition(prefix);
  return condition.empty() ? condition : u" and " + condition;
}

bool Contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

void AppendUid(std::u16string& line, const std::u16string& uid) { AppendQuotedValue(line, uid.data(), uid.size()); }

// One line of a section of UID pairs; the section's title and column names
// come before its first line (`written` counts the lines).
HRESULT WriteUidPair(CDatasetWriter& writer, LONG* written, const char16_t* title, const char16_t* names,
                     const std::u16string& first, const std::u16string& second) {
  // Writing the title this late means a section without pairs leaves nothing in the dataset. The
  // counter must therefore be 0 when a new section starts.
  if (*written == 0) {
    writer.WriteLine(title);
    writer.WriteLine(names);
  }
  AppendUid(writer.Line(), first);
  writer.Line() += u',';
  AppendUid(writer.Line(), second);
  writer.EndLine();
  ++*written;
  // Handing back the writer's error lets the row loop that called this stop as soon as the output
  // fails.
  return writer.GetError();
}

LONG LongOf(const AdoVariant& value, LONG fallback = 0) {
  // The result of ToLong is not looked at: a value that is no number, such as NULL, leaves the
  // fallback in place.
  LONG number = fallback;
  CeValues::ToLong(value.get(), &number);
  return number;
}

}  // namespace

// The columns of an open recordset: their names and their values on the
// current row, by position.
template <class Store>
struct CSyncCeDataProvider<Store>::Columns {
  // Index i of names belongs to field i of the recordset, so a position found once holds for every
  // row.
  CeRow row;
  std::vector<std::u16string> names;

  // Reads the names once, when the recordset is opened. A field without a name still gets an
  // entry, an empty one, because a gap would shift the positions behind it.
  HRESULT Attach(ADORecordset* recordset) {
    HRESULT hr = row.Attach(recordset);
    if (FAILED(hr)) return hr;
    LONG count = 0;
    hr = row.Fields()->get_Count(&count);
    names.clear();
    for (LONG i = 0; SUCCEEDED(hr) && i < count; ++i) {
      AdoPtr<ADOField> field;
      AdoVariant index = AdoVariant::I4(i);
      BSTR name = nullptr;
      hr = row.Fields()->get_Item(index.get(), field.Out());
      if (SUCCEEDED(hr)) hr = field->get_Name(&name);
      names.emplace_back(name != nullptr ? name : u"");
      SysFreeString(name);
    }
    return hr;
  }
  // Ignores case and returns -1 for a column the table does not have; callers test for that before
  // they ask for a value.
  int Find(std::u16string_view name) const {
    for (size_t i = 0; i < names.size(); ++i) {
      if (platform::CompareNoCase(names[i], name) == 0) return static_cast<int>(i);
    }
    return -1;
  }
  HRESULT Value(int position, AdoVariant* value) { return row.Get(static_cast<LONG>(position), value->Out()); }
  // The row's version from its Ver and VerHi columns (0 without them).
  LONGLONG Version() {
    // Looked up by name, as the place of the two columns differs from query to query. A column
    // that is absent leaves its value empty.
    int low = Find(u"Ver");
    int high = Find(u"VerHi");
    AdoVariant lowValue, highValue;
    if (low >= 0) Value(low, &lowValue);
    if (high >= 0) Value(high, &highValue);
    return CeValues::Version(lowValue.get(), highValue.get());
  }
};

// --- construction ---

template <class Store>
CSyncCeDataProvider<Store>::CSyncCeDataProvider() = default;

// Works on the connection of a store that is already open. The connection is only borrowed, so its
// release is switched off before it is attached. A constructor cannot return a result, so a
// failure is kept as the last error or as counters not read. Without bCheckStructure neither the
// structure check nor the counters run.
template <class Store>
CSyncCeDataProvider<Store>::CSyncCeDataProvider(ADOConnection* connection, BOOL bCheckStructure) {
  this->SetReleaseConnection(FALSE);
  this->AttachConnection(connection);
  if (!bCheckStructure) return;
  HRESULT hr = CheckSyncDBStructure(connection);
  if (FAILED(hr)) {
    this->SetLastErrorText(IDS_STORE_STRUCTURE_ERROR, u"Error updating DB structure.");
    CheckResult(hr, this->GetLastErrorText().Get(), nullptr);
  } else if (FAILED(hr = Store::InitCounters())) {
    this->NoteCountersUnread(hr);
  }
}

template <class Store>
CSyncCeDataProvider<Store>::~CSyncCeDataProvider() = default;

template <class Store>
std::u16string CSyncCeDataProvider<Store>::Name(LPCTSTR method) const {
  // One template serves two stores, so the class name in the log comes from the store's identity.
  return std::u16string(this->Identity().syncClassName) + u"::" + method;
}

// Looks for InetSync in the system table and creates it when it is absent. A table that is already
// there is left as it is, so the call can be repeated.
template <class Store>
HRESULT CSyncCeDataProvider<Store>::CheckSyncDBStructure(ADOConnection* connection) {
  CLog* log = GetLog();
  log->Enter(u"%s(0x%.8x)", Name(u"CheckSyncDBStructure").c_str(),
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(connection)));
  if (this->Identity().reopenAfterMount) this->ClearLastErrorText();
  AdoPtr<ADORecordset> catalog;
  HRESULT hr = this->OpenReadOnlyRecordset(catalog, connection,
                                           CeStatement(u"select * from MSysTables where TableName = \"InetSync\""));
  if (SUCCEEDED(hr)) {
    LONG rows = 0;
    hr = catalog->get_RecordCount(&rows);
    // Closed before the create statement runs, so no open recordset is left on the system table.
    catalog->Close();
    if (SUCCEEDED(hr) && rows == 0) hr = this->ExecuteNonQuery(CeStatement(CeSyncStructure::CreateStatement()));
  }
  log->Leave(u"%s() = 0x%.8x", Name(u"CheckSyncDBStructure").c_str(), hr);
  return hr;
}

// --- UIDs and IDs ---

template <class Store>
HRESULT CSyncCeDataProvider<Store>::GetUIDs(LPCTSTR query, CUIDMap* map) {
  IdToUid uids;
  AdoPtr<ADORecordset> recordset;
  HRESULT hr = this->OpenReadOnlyRecordset(recordset, this->Connection(), CeStatement(query));
  if (FAILED(hr)) return hr;
  CeRow row;
  AdoVariant id, uid;
  hr = this->ForEachRow(recordset.get(), row, [&] {
    HRESULT read = row.Get(LONG{0}, id.Out());
    if (SUCCEEDED(read)) read = row.Get(LONG{1}, uid.Out());
    std::u16string text;
    // Columns are read by position, so the query must give the ID first and the UID second. A row
    // without a UID is added with an empty text, which keeps its ID in the map.
    if (SUCCEEDED(read)) map->Add(LongOf(id), CeValues::ToText(uid.get(), &text) ? text.c_str() : u"");
    return read;
  });
  recordset->Close();
  return hr;
}

// The same reading as GetUIDs, but into a hash map for lookups during an export. Empty UIDs are
// kept, so callers have to test for an empty text as well as for a missing ID. For an ID that
// turns up twice, the first row counts.
template <class Store>
HRESULT CSyncCeDataProvider<Store>::LoadUIDs(LPCTSTR query, IdToUid* map) {
  AdoPtr<ADORecordset> recordset;
  HRESULT hr = this->OpenReadOnlyRecordset(recordset, this->Connection(), CeStatement(query));
  if (FAILED(hr)) return hr;
  CeRow row;
  AdoVariant id, uid;
  hr = this->ForEachRow(recordset.get(), row, [&] {
    HRESULT read = row.Get(LONG{0}, id.Out());
    if (SUCCEEDED(read)) read = row.Get(LONG{1}, uid.Out());
    std::u16string text;
    if (SUCCEEDED(read)) map->emplace(LongOf(id), CeValues::ToText(uid.get(), &text) ? text : std::u16string());
    return read;
  });
  recordset->Close();
  return hr;
}

// Collects the first column of the query. NULLs are passed over, while an ID that occurs in
// several rows is added several times.
template <class Store>
HRESULT CSyncCeDataProvider<Store>::GetIDs(LPCTSTR query, CIntList* list) {
  AdoPtr<ADORecordset> recordset;
  HRESULT hr = this->OpenReadOnlyRecordset(recordset, this->Connection(), CeStatement(query));
  if (FAILED(hr)) return hr;
  CeRow row;
  AdoVariant id;
  hr = this->ForEachRow(recordset.get(), row, [&] {
    HRESULT read = row.Get(LONG{0}, id.Out());
    LONG number = 0;
    if (SUCCEEDED(read) && CeValues::ToLong(id.get(), &number)) list->Add(number);
    return read;
  });
  recordset->Close();
  return hr;
}

template <class Store>
HRESULT CSyncCeDataProvider<Store>::GetTodoItemUIDs(CUIDMap* map) {
  return GetUIDs(u"select TodoItemID, UID from TodoItems", map);
}

template <class Store>
HRESULT CSyncCeDataProvider<Store>::GetPlaceUIDs(CUIDMap* map) {
  return GetUIDs(u"select PlaceID, UID from Places", map);
}

template <class Store>
HRESULT CSyncCeDataProvider<Store>::GetTodoItemIDsWithReminders(CIntList* list) {
  return GetIDs(u"select TodoItemID from Reminders", list);
}

// Returns the UID of the current row, or creates one and stores it at once. The recordset must
// have been opened for writing. Callers run this before they write the row's values, so that a new
// UID already appears in the exported line. Ver is not touched, so the repair does not make the
// row look modified.
template <class Store>
std::u16string CSyncCeDataProvider<Store>::RepairUID(ADORecordset* recordset, CeRow& row, LPCTSTR idColumn,
                                                     LPCTSTR kind, LONG* pMissing) {
  AdoVariant value;
  std::u16string uid;
  if (SUCCEEDED(row.Get(u"UID", value.Out())) && CeValues::ToText(value.get(), &uid) && !uid.empty()) return uid;
  CLog* log = GetLog();
  AdoVariant id;
  row.Get(idColumn, id.Out());
  log->Error(u"The %s %i UID is empty!", kind, LongOf(id));
  CString fresh;
  // An empty text tells the caller that the row still has no UID. The same goes for a failed
  // update below: a new UID is handed out only once it is stored, as one known to the dataset
  // alone would match no row.
  if (FAILED(CreateUIDText(&fresh))) return uid;
  log->Write(u"Saving the %s...", kind);
  HRESULT hr = row.Set(u"UID", AdoVariant::Text(fresh.GetString()).get());
  if (SUCCEEDED(hr)) hr = recordset->Update();
  if (FAILED(hr)) {
    log->Error(u"Error updating the %s item 0x%.8x.", kind, hr);
    return uid;
  }
  // Counts the UIDs repaired, not the ones found empty.
  ++*pMissing;
  return fresh.GetString();
}

// --- value texts ---

template <class Store>
HRESULT CSyncCeDataProvider<Store>::WriteColumnNames(Columns& columns, CDatasetWriter& writer, bool lineEnd,
                                                     const ColumnList& skip) {
  std::u16string& line = writer.Line();
  int count = static_cast<int>(columns.names.size());
  for (int i = 0; i < count; ++i) {
    if (Contains(skip, i)) continue;
    AppendQuotedValue(line, columns.names[static_cast<size_t>(i)].data(), columns.names[static_cast<size_t>(i)].size());
    // The comma follows each name except that of the last column of the recordset. Of the columns
    // a, b, c, d with 0 and 1 skipped, c and d remain with one comma between them. The skip list
    // should therefore not hold the last column, or the line would end in a comma.
    if (i != count - 1) line += u',';
  }
  if (lineEnd) writer.EndLine();
  return writer.GetError();
}

// Writes the current row in the column order of WriteColumnNames, so both must be given the same
// skip list. NULL leaves an empty field and the commas still mark its place. With lineEnd false
// the line stays open, for callers that add fields of their own.
template <class Store>
HRESULT CSyncCeDataProvider<Store>::WriteRowValues(Columns& columns, CDatasetWriter& writer, bool lineEnd,
                                                   bool complement, const ColumnList& datesAsNumbers,
                                                   const ColumnList& skip, int digits) {
  std::u16string& line = writer.Line();
  int count = static_cast<int>(columns.names.size());
  AdoVariant value;
  for (int i = 0; i < count; ++i) {
    if (Contains(skip, i)) continue;
    HRESULT hr = columns.Value(i, &value);
    if (FAILED(hr)) return hr;
    const VARIANT& v = value.get();
    switch (v.vt) {
      case VT_I2:
      case VT_I4:
      case VT_INT:
      case VT_I8: {
        LONG number = 0;
        // Read directly, because going through a LONG would cut a 64-bit number.
        if (v.vt == VT_I8) {
          AppendInt64(line, v.llVal);
        } else if (CeValues::ToLong(v, &number)) {
          AppendInt64(line, number);
        }
        break;
      }
      case VT_R8:
        // A digits value below 1 means the usual 9; the context export asks for 6.
        AppendFixed(line, v.dblVal, digits < 1 ? 9 : digits);
        break;
      case VT_DATE:
        // A date at or below the limit means that none is set, and its field stays empty. For the
        // others the column decides between a day number and a date text.
        if (v.date > kUnsetDateLimit) {
          if (Contains(datesAsNumbers, i)) {
            AppendFixed(line, v.date, 9);
          } else {
            AppendDateText(line, v.date);
          }
        }
        break;
      case VT_BSTR:
        AppendQuotedValue(line, v.bstrVal != nullptr ? v.bstrVal : u"");
        break;
      case VT_BOOL:
        line += v.boolVal != VARIANT_FALSE ? u'1' : u'0';
        break;
      case VT_ARRAY | VT_UI1:
        // Expects an array of one dimension, as the length is taken from the first bound.
        AppendHex(line, static_cast<const BYTE*>(v.parray->pvData), v.parray->rgsabound[0].cElements, complement);
        break;
      default:  // NULL: an empty field
        break;
    }
    if (i != count - 1) line += u',';
  }
  if (lineEnd) writer.EndLine();
  return writer.GetError();
}

template <class Store>
HRESULT CSyncCeDataProvider<Store>::WriteNote(LONG noteID, CDatasetWriter& writer) {
  // The comma comes before any test, so the field exists even when the task or context has no
  // note.
  writer.Line() += u',';
  if (noteID < 1) return writer.GetError();
  CNoteItem note;
  HRESULT hr = this->GetNote(noteID, &note);
  if (FAILED(hr)) return hr;
  // A note ID whose note is not found leaves the field empty; only a read that fails ends the
  // export.
  if (hr == S_OK && !note.IsEmpty()) AppendQuotedValue(writer.Line(), note.GetNote().GetString());
  return writer.GetError();
}

// Adds the icon of one flag to the open line. The pieces follow each other without a separator and
// so form one run of hex digits; a row whose icon is NULL adds nothing.
template <class Store>
HRESULT CSyncCeDataProvider<Store>::WriteFlagIcon(CDatasetWriter& writer, LONG flagID, bool complement) {
  // Every row's piece, in SequenceNo order.
  AdoPtr<ADORecordset> recordset;
  HRESULT hr = this->OpenReadOnlyRecordset(
      recordset, this->Connection(),
      CeStatement(u"select Icon, SequenceNo from Flags where FlagID=") << flagID << u" order by SequenceNo");
  if (FAILED(hr)) return hr;
  CeRow row;
  AdoVariant icon;
  hr = this->ForEachRow(recordset.get(), row, [&] {
    HRESULT read = row.Get(LONG{0}, icon.Out());
    const VARIANT& v = icon.get();
    if (SUCCEEDED(read) && v.vt == (VT_ARRAY | VT_UI1)) {
      AppendHex(writer.Line(), static_cast<const BYTE*>(v.parray->pvData), v.parray->rgsabound[0].cElements, complement);
    }
    return read;
  });
  recordset->Close();
  return hr;
}

// Writes the tombstones of one object type as a list of UIDs. Shared by the exports of contexts,
// flags and tasks, which pass their own title and counter.
template <class Store>
HRESULT CSyncCeDataProvider<Store>::WriteDeletedItems(CDatasetWriter& writer, SHORT objectType, LONGLONG nVersion,
                                                      LONGLONG* pMaxVersion, LPCTSTR sectionLine, LPCTSTR columnLine,
                                                      LONG* pCount) {
  if (pCount != nullptr) *pCount = 0;
  Stamp stamp(nVersion);
  CeStatement query(u"select * from DeletedItems where ObjectType = ");
  query << static_cast<LONG>(objectType) << And(stamp);
  AdoPtr<ADORecordset> recordset;
  HRESULT hr = this->OpenReadOnlyRecordset(recordset, this->Connection(), query);
  if (FAILED(hr)) return hr;
  LONG rows = 0;
  hr = recordset->get_RecordCount(&rows);
  // The count is that of the rough condition, before the full versions are tested.
  if (SUCCEEDED(hr) && rows > 0) {
    writer.WriteLine(sectionLine);
    writer.WriteLine(columnLine);
    Columns columns;
    int uidColumn = -1;
    hr = columns.Attach(recordset.get());
    if (SUCCEEDED(hr)) uidColumn = columns.Find(u"UID");
    VARIANT_BOOL eof = VARIANT_FALSE;
    AdoVariant uid;
    while (SUCCEEDED(hr) && SUCCEEDED(hr = recordset->get_EOF(&eof)) && eof == VARIANT_FALSE) {
      LONGLONG version = columns.Version();
      if (!stamp.IsOlder(version)) {
        // Raised before the UID is looked at, so a tombstone without a UID still moves the version
        // on and is not selected again next time.
        if (pMaxVersion != nullptr && version > *pMaxVersion) *pMaxVersion = version;
        std::u16string text;
        if (uidColumn >= 0 && SUCCEEDED(columns.Value(uidColumn, &uid)) && CeValues::ToText(uid.get(), &text) &&
            !text.empty()) {
          AppendUid(writer.Line(), text);
          writer.EndLine();
          if (pCount != nullptr) ++*pCount;
        }
      }
      // Reached for skipped rows too, otherwise the loop would stay on them forever. An error of
      // the writer takes the place of the move and ends the loop.
      if (SUCCEEDED(hr)) hr = FAILED(writer.GetError()) ? writer.GetError() : recordset->MoveNext();
    }
  }
  recordset->Close();
  return hr;
}

// --- slot 3: contexts ---

template <class Store>
HRESULT CSyncCeDataProvider<Store>::GetModifiedPlaces(CTextFile* file, LONGLONG nVersion, LONGLONG* pMaxVersion,
                                                      LONG* pMissingUIDCount) {
  CLog* log = GetLog();
  log->Enter(u"%s(nVersion: %I64i)", Name(u"GetModifiedPlaces").c_str(), nVersion);
  LONG missing = 0;
  // Starts from the caller's value and only grows, so several exports can be run one after another
  // with the same variable.
  LONGLONG maxVersion = pMaxVersion != nullptr ? *pMaxVersion : nVersion;
  // The relation counter has to be 0 here, because WriteUidPair takes 0 as the sign to write the
  // title.
  m_counters[kPlaces] = m_counters[kDeletedPlaces] = m_counters[kPlaceRelations] = 0;
  CDatasetWriter writer(file);
  Stamp stamp(nVersion);
  AdoPtr<ADORecordset> recordset;
  // Opened for writing, as RepairUID may have to store a UID in the row.
  HRESULT hr = this->OpenRecordset(recordset, this->Connection(), CeStatement(u"select * from Places") << Where(stamp));
  LONG rows = 0;
  std::unordered_set<LONG> written;
  if (FAILED(hr)) {
    log->Error(u"OpenRecordset() failed: 0x%.8x", hr);
  } else {
    hr = recordset->get_RecordCount(&rows);
    if (SUCCEEDED(hr) && rows > 0) {
      writer.WriteLine(u"[Places]");
      Columns columns;
      hr = columns.Attach(recordset.get());
      if (SUCCEEDED(hr)) hr = WriteColumnNames(columns, writer, false, {});
      // The line of names was left open for this extra column; WriteNote adds the matching field
      // to each row.
      writer.WriteLine(u",Note");
      int idColumn = columns.Find(u"PlaceID");
      int noteColumn = columns.Find(u"NoteID");
      VARIANT_BOOL eof = VARIANT_FALSE;
      AdoVariant value;
      while (SUCCEEDED(hr) && SUCCEEDED(hr = recordset->get_EOF(&eof)) && eof == VARIANT_FALSE) {
        LONGLONG version = columns.Version();
        if (!stamp.IsOlder(version)) {
          if (version > maxVersion) maxVersion = version;
          // The returned UID is not needed here: WriteRowValues reads it from the row again, right
          // after the repair.
          RepairUID(recordset.get(), columns.row, u"PlaceID", u"place", &missing);
          hr = WriteRowValues(columns, writer, false, true, {}, {}, 6);
          if (FAILED(hr)) break;
          ++m_counters[kPlaces];
          // Remembers which contexts went out; the relations below are chosen by it.
          if (idColumn >= 0 && SUCCEEDED(columns.Value(idColumn, &value))) written.insert(LongOf(value));
          LONG noteID = -1;
          if (noteColumn >= 0 && SUCCEEDED(columns.Value(noteColumn, &value))) noteID = LongOf(value, -1);
          hr = WriteNote(noteID, writer);
          if (FAILED(hr)) break;
          writer.EndLine();
        }
        hr = recordset->MoveNext();
      }
    }
    recordset->Close();
    // The relations of a context travel with the including one.
    if (SUCCEEDED(hr) && rows > 0) {
      IdToUid placeUids;
      // Loaded after the loop above, so the UIDs repaired there are in the map.
      hr = LoadUIDs(u"select PlaceID, UID from Places", &placeUids);
      AdoPtr<ADORecordset> relations;
      if (SUCCEEDED(hr)) {
        hr = this->OpenReadOnlyRecordset(relations, this->Connection(), CeStatement(u"select * from PlaceRelations"));
      }
      if (SUCCEEDED(hr)) {
        CeRow row;
        AdoVariant place, parent;
        hr = this->ForEachRow(relations.get(), row, [&] {
          HRESULT read = row.Get(u"PlaceID", place.Out());
          if (SUCCEEDED(read)) read = row.Get(u"ParentPlaceID", parent.Out());
          if (FAILED(read)) return read;
          auto placeUid = placeUids.find(LongOf(place));
          LONG parentID = 0;
          // A relation goes out when its including context did, whether or not the included one
          // changed. If context 3 was exported and 8 lies within it, the pair is written; if only
          // 8 was exported, it is not. S_OK just moves on to the next row.
          if (!CeValues::ToLong(parent.get(), &parentID) || written.count(parentID) == 0) return S_OK;
          auto parentUid = placeUids.find(parentID);
          if (placeUid == placeUids.end() || placeUid->second.empty() || parentUid == placeUids.end() ||
              parentUid->second.empty()) {
            return S_OK;
          }
          return WriteUidPair(writer, &m_counters[kPlaceRelations], u"[PlaceRelations]", u"PlaceUID,ParentPlaceUID",
                              placeUid->second, parentUid->second);
        });
        relations->Close();
      }
    }
    if (SUCCEEDED(hr)) {
      hr = WriteDeletedItems(writer, DeletedPlace, nVersion, &maxVersion, u"[Places.Deleted]", u"PlaceUID",
                             &m_counters[kDeletedPlaces]);
    }
  }
  // Flushed even after an error, so the lines finished so far reach the file. The earlier error is
  // the one returned.
  HRESULT flushed = writer.Flush();
  if (SUCCEEDED(hr)) hr = flushed;
  // Set after a failure too, so the caller should look at the result before keeping this version.
  if (pMaxVersion != nullptr) *pMaxVersion = maxVersion;
  if (pMissingUIDCount != nullptr) *pMissingUIDCount = missing;
  log->Leave(u"%s(MaxVersion: %I64i, MissingUIDCount: %i) = 0x%.8x", Name(u"GetModifiedPlaces").c_str(), maxVersion,
             missing, hr);
  return hr;
}

// --- slot 4: flags ---

template <class Store>
HRESULT CSyncCeDataProvider<Store>::GetModifiedFlags(CTextFile* file, LONGLONG nVersion, LONGLONG* pMaxVersion,
                                                     LONG* pMissingUIDCount) {
  CLog* log = GetLog();
  log->Enter(u"%s(nVersion: %I64i)", Name(u"GetModifiedFlags").c_str(), nVersion);
  LONG missing = 0;
  LONGLONG maxVersion = pMaxVersion != nullptr ? *pMaxVersion : nVersion;
  m_counters[kFlags] = m_counters[kDeletedFlags] = 0;
  CDatasetWriter writer(file);
  Stamp stamp(nVersion);
  AdoPtr<ADORecordset> recordset;
  // The columns are listed to keep the icon out of them, since it may be spread over several rows
  // and is added as the last field. Index is a reserved word and needs the brackets. FlagID must
  // stay first, as the loop reads it by position 0.
  HRESULT hr = this->OpenRecordset(
      recordset, this->Connection(),
      CeStatement(u"select FlagID, Caption, HideInSelector, [Index], Shortcut, UID, Ver, VerHi from Flags")
          << Where(stamp));
  if (FAILED(hr)) {
    log->Error(u"OpenRecordset() failed: 0x%.8x", hr);
  } else {
    LONG rows = 0;
    hr = recordset->get_RecordCount(&rows);
    if (SUCCEEDED(hr) && rows > 0) {
      writer.WriteLine(u"[Flags]");
      Columns columns;
      hr = columns.Attach(recordset.get());
      if (SUCCEEDED(hr)) hr = WriteColumnNames(columns, writer, false, {});
      writer.WriteLine(u",Icon");
      LONG lastWritten = -1;
      // Needed beside lastWritten because the start value -1 would otherwise match a flag whose ID
      // is -1.
      bool any = false;
      VARIANT_BOOL eof = VARIANT_FALSE;
      AdoVariant id;
      while (SUCCEEDED(hr) && SUCCEEDED(hr = recordset->get_EOF(&eof)) && eof == VARIANT_FALSE) {
        LONGLONG version = columns.Version();
        columns.Value(0, &id);
        LONG flagID = LongOf(id);
        // A further row of the flag written last carries only more of its icon.
        if (!stamp.IsOlder(version) && !(any && flagID == lastWritten)) {
          if (version > maxVersion) maxVersion = version;
          RepairUID(recordset.get(), columns.row, u"FlagID", u"Flag", &missing);
          hr = WriteRowValues(columns, writer, false, true, {}, {}, 9);
          if (FAILED(hr)) break;
          ++m_counters[kFlags];
          writer.Line() += u',';
          // Runs a query of its own, so the icon is complete whichever of the flag's rows the loop
          // stands on.
          hr = WriteFlagIcon(writer, flagID, true);
          if (FAILED(hr)) break;
          writer.EndLine();
          lastWritten = flagID;
          any = true;
        }
        hr = recordset->MoveNext();
      }
    }
    recordset->Close();
    if (SUCCEEDED(hr)) {
      // Runs after the flags themselves, with the same stamp, and may raise maxVersion further.
      hr = WriteDeletedItems(writer, DeletedFlag, nVersion, &maxVersion, u"[Flags.Deleted]", u"FlagUID",
                             &m_counters[kDeletedFlags]);
    }
  }
  HRESULT flushed = writer.Flush();
  if (SUCCEEDED(hr)) hr = flushed;
  if (pMaxVersion != nullptr) *pMaxVersion = maxVersion;
  if (pMissingUIDCount != nullptr) *pMissingUIDCount = missing;
  log->Leave(u"%s(MaxVersion: %I64i, MissingUIDCount: %i) = 0x%.8x", Name(u"GetModifiedFlags").c_str(), maxVersion,
             missing, hr);
  return hr;
}

// --- slot 5: to-do items ---

template <class Store>
HRESULT CSyncCeDataProvider<Store>::GetModifiedTodoItems(CTextFile* file, LONGLONG nVersion, LONGLONG* pMaxVersion,
                                                         LONG* pMissingUIDCount) {
  // Works in three stages: the changed tasks with their note, flag, reminder and color coding on
  // one line each, then the contexts and predecessors of those tasks, then the tombstones. The
  // parts of a line have fixed places, so whatever a task lacks is filled with empty fields.
  LONG missing = 0;
  LONGLONG maxVersion = pMaxVersion != nullptr ? *pMaxVersion : nVersion;
  m_counters[kTodoItems] = m_counters[kDeletedTodoItems] = 0;
  m_counters[kTodoItemPlaces] = m_counters[kTodoDependencies] = 0;
  CDatasetWriter writer(file);
  Stamp stamp(nVersion);
  AdoPtr<ADORecordset> recordset;
  HRESULT hr = this->OpenRecordset(recordset, this->Connection(), CeStatement(u"select * from TodoItems") << Where(stamp));
  if (FAILED(hr)) return hr;
  LONG rows = 0;
  hr = recordset->get_RecordCount(&rows);
  CUIDMap allItems;
  // Holds the UIDs of the whole table, for parents and predecessors that did not change
  // themselves. The map after it holds only the tasks written in this run.
  IdToUid todoUids;
  IdToUid exported;
  if (SUCCEEDED(hr) && rows > 0) {
    writer.WriteLine(u"[TodoItems]");
    CIntList withReminder, withColorCoding;
    hr = LoadUIDs(u"select TodoItemID, UID from TodoItems", &todoUids);
    if (SUCCEEDED(hr)) hr = GetTodoItemIDsWithReminders(&withReminder);
    if (SUCCEEDED(hr)) hr = GetIDs(u"select TodoItemID from ColorCoding", &withColorCoding);
    // Gathered up front, so that the reminder and color coding queries below run only for tasks
    // that have such a row.
    std::unordered_set<LONG> reminderItems, colorItems;
    for (int i = 0; i < withReminder.GetCount(); ++i) reminderItems.insert(withReminder.GetAt(i));
    for (int i = 0; i < withColorCoding.GetCount(); ++i) colorItems.insert(withColorCoding.GetAt(i));

    Columns columns;
    if (SUCCEEDED(hr)) hr = columns.Attach(recordset.get());
    if (SUCCEEDED(hr)) hr = WriteColumnNames(columns, writer, false, {});
    writer.Line() += u",ParentUID,Note,FlagUID,";
    size_t reminderColumns = 0;
    if (SUCCEEDED(hr)) {
      AdoPtr<ADORecordset> shape;
      // The condition is there to match no row: only the column names are wanted, and they are
      // known even when the table is empty.
      hr = this->OpenReadOnlyRecordset(shape, this->Connection(), CeStatement(u"select * from Reminders where ReminderID < 0"));
      if (SUCCEEDED(hr)) {
        Columns reminder;
        hr = reminder.Attach(shape.get());
        reminderColumns = reminder.names.size();
        // The first two columns are left out here and again when the values are written; the two
        // lists have to agree.
        if (SUCCEEDED(hr)) hr = WriteColumnNames(reminder, writer, false, {0, 1});
        shape->Close();
      }
    }
    writer.WriteLine(
        u",ccUseCustomColorCoding,ccFont,ccSize,ccBold,ccItalic,ccUnderline,ccStrikethrough,ccFontColor,"
        u"ccHighlightColor,ccChildrenIheritColorCoding,ccUnderlineColor,ccSideBarColor,ccBackgroundColor1_1,"
        u"ccBackgroundColor1_2,ccBackgroundColor2_1,ccBackgroundColor2_2,ccUnderlineEntireRowColor,"
        u"ccUnderlineEntireRowthickness,ccUnderlineDotted,ccBackgroundGradientToCenter,ccIndentRowLineAndBackground");
    // The dates that datasets carry as day numbers.
    ColumnList datesAsNumbers;
    // The field table decides which dates travel as day numbers. A date field this store has no
    // column for gives -1 and is left out.
    for (int field = 0; field < kTodoFieldCount; ++field) {
      const TodoFieldInfo& info = GetTodoFieldInfo(static_cast<TodoField>(field));
      int column = info.kind == TodoKind::Date && info.csv == TodoCsv::Number ? columns.Find(info.wideName) : -1;
      if (column >= 0) datesAsNumbers.push_back(column);
    }
    int idColumn = columns.Find(u"TodoItemID");
    int parentColumn = columns.Find(u"ParentItemID");
    int noteColumn = columns.Find(u"NoteID");
    int flagColumn = columns.Find(u"FlagID");
    // Two of the n columns are skipped, so n - 2 fields remain, and they need n - 3 commas between
    // them: 10 columns make 8 fields and 7 commas. The test keeps the subtraction from going below
    // zero.
    const std::u16string emptyReminder(reminderColumns > 2 ? reminderColumns - 3 : 0, u',');
    // The names above list 21 color fields. The first is the 0 or 1 written on its own, and the
    // other 20 take 19 commas.
    const std::u16string emptyColors(19, u',');
    std::unique_ptr<CFlagItems> flagList;
    VARIANT_BOOL eof = VARIANT_FALSE;
    AdoVariant value;
    while (SUCCEEDED(hr) && SUCCEEDED(hr = recordset->get_EOF(&eof)) && eof == VARIANT_FALSE) {
      LONGLONG version = columns.Version();
      if (!stamp.IsOlder(version)) {
        if (version > maxVersion) maxVersion = version;
        columns.Value(idColumn, &value);
        LONG id = LongOf(value);
        std::u16string uid = RepairUID(recordset.get(), columns.row, u"TodoItemID", u"to-do", &missing);
        // Puts a UID created just now into the map, so that rows handled later and the predecessor
        // section can find it.
        if (!uid.empty()) todoUids[id] = uid;
        hr = WriteRowValues(columns, writer, false, false, datesAsNumbers, {}, 9);
        if (FAILED(hr)) break;
        ++m_counters[kTodoItems];
        std::u16string& line = writer.Line();
        line += u',';
        LONG parent = 0;
        if (parentColumn >= 0 && SUCCEEDED(columns.Value(parentColumn, &value)) && CeValues::ToLong(value.get(), &parent)) {
          // A top-level task, or a parent that has no row, leaves the field empty.
          auto parentUid = todoUids.find(parent);
          if (parentUid != todoUids.end()) AppendUid(line, parentUid->second);
        }
        // A task whose UID could not be repaired is still written above, but its contexts and
        // predecessors are not, as nothing could refer to it.
        if (!uid.empty()) exported.emplace(id, uid);
        LONG noteID = -1;
        if (noteColumn >= 0 && SUCCEEDED(columns.Value(noteColumn, &value))) noteID = LongOf(value, -1);
        hr = WriteNote(noteID, writer);
        if (FAILED(hr)) break;
        writer.Line() += u',';
        LONG flagID = 0;
        if (flagColumn >= 0 && SUCCEEDED(columns.Value(flagColumn, &value))) flagID = LongOf(value);
        if (flagID > 0) {
          // The flags are loaded at the first task that has one and kept for the rest, so an
          // export without flagged tasks never reads them.
          if (!flagList) {
            flagList = std::make_unique<CFlagItems>();
            this->GetFlagList(flagList.get(), FALSE);
          }
          CFlagItem* flag = flagList->FindByID(flagID);
          // An ID that is not in the list leaves the field empty and the export goes on.
          if (flag != nullptr) AppendQuotedValue(writer.Line(), flag->GetUID().GetString());
        }
        writer.Line() += u',';
        bool wroteReminder = false;
        if (id >= 1 && reminderItems.count(id) != 0) {
          AdoPtr<ADORecordset> reminder;
          hr = this->OpenReadOnlyRecordset(reminder, this->Connection(),
                                           CeStatement(u"select * from Reminders where TodoItemID = ") << id);
          if (FAILED(hr)) break;
          VARIANT_BOOL none = VARIANT_TRUE;
          Columns reminderColumnsOfRow;
          hr = reminderColumnsOfRow.Attach(reminder.get());
          // The line has room for one reminder, so only the first row is written.
          if (SUCCEEDED(hr) && SUCCEEDED(reminder->get_EOF(&none)) && none == VARIANT_FALSE) {
            hr = WriteRowValues(reminderColumnsOfRow, writer, false, false, {}, {0, 1}, 9);
            wroteReminder = true;
          }
          reminder->Close();
          if (FAILED(hr)) break;
        }
        // Also covers a reminder row that was gone by the time it was queried. Without the filler
        // the color fields would slide into the reminder's places.
        if (!wroteReminder) writer.Line() += emptyReminder;
        bool wroteColors = false;
        if (id >= 1 && colorItems.count(id) != 0) {
          AdoPtr<ADORecordset> colors;
          hr = this->OpenReadOnlyRecordset(colors, this->Connection(),
                                           CeStatement(u"select * from ColorCoding where TodoItemID = ") << id);
          if (FAILED(hr)) break;
          VARIANT_BOOL none = VARIANT_TRUE;
          Columns colorColumns;
          hr = colorColumns.Attach(colors.get());
          if (SUCCEEDED(hr) && SUCCEEDED(colors->get_EOF(&none)) && none == VARIANT_FALSE) {
            // The 1 fills ccUseCustomColorCoding. The values that follow come in the table's own
            // order, from its third column on, so that order must match the fixed names written
            // above.
            writer.Line() += u",1,";
            hr = WriteRowValues(colorColumns, writer, false, false, {}, {0, 1}, 9);
            wroteColors = true;
          }
          colors->Close();
          if (FAILED(hr)) break;
        }
        if (!wroteColors) writer.Line() += u",0," + emptyColors;
        hr = writer.EndLine();
        if (FAILED(hr)) break;
      }
      hr = recordset->MoveNext();
    }
  }
  recordset->Close();

  // Both sections depend on tasks written above and are passed over when the query found none.
  if (SUCCEEDED(hr) && rows > 0) {
    IdToUid placeUids;
    hr = LoadUIDs(u"select PlaceID, UID from Places", &placeUids);
    AdoPtr<ADORecordset> links;
    if (SUCCEEDED(hr)) hr = this->OpenReadOnlyRecordset(links, this->Connection(), CeStatement(u"select * from TodoItemPlaces"));
    if (SUCCEEDED(hr)) {
      CeRow row;
      AdoVariant todo, place;
      hr = this->ForEachRow(links.get(), row, [&] {
        HRESULT read = row.Get(u"TodoItemID", todo.Out());
        if (SUCCEEDED(read)) read = row.Get(u"PlaceID", place.Out());
        if (FAILED(read)) return read;
        auto todoUid = exported.find(LongOf(todo));
        auto placeUid = placeUids.find(LongOf(place));
        // An exported task sends its full set of contexts, not just new pairs, as the table is
        // read without a version test.
        if (todoUid == exported.end() || placeUid == placeUids.end() || placeUid->second.empty()) return S_OK;
        return WriteUidPair(writer, &m_counters[kTodoItemPlaces], u"[TodoItemPlaces]", u"TodoItemUID,PlaceUID",
                            todoUid->second, placeUid->second);
      });
      links->Close();
    }
    AdoPtr<ADORecordset> predecessors;
    if (SUCCEEDED(hr)) {
      hr = this->OpenReadOnlyRecordset(predecessors, this->Connection(),
                                       CeStatement(u"select TodoItemID, LinkedItemID from TodoPredecessors"));
    }
    if (SUCCEEDED(hr)) {
      CeRow row;
      AdoVariant todo, linked;
      hr = this->ForEachRow(predecessors.get(), row, [&] {
        HRESULT read = row.Get(LONG{0}, todo.Out());
        if (SUCCEEDED(read)) read = row.Get(LONG{1}, linked.Out());
        if (FAILED(read)) return read;
        auto todoUid = exported.find(LongOf(todo));
        // The predecessor is looked up among all tasks. If 5 was exported and waits for an
        // unchanged 8, the pair goes out; a link from 8 to 5 does not, because 8 was not exported.
        auto linkedUid = todoUids.find(LongOf(linked));
        if (todoUid == exported.end() || linkedUid == todoUids.end() || linkedUid->second.empty()) return S_OK;
        return WriteUidPair(writer, &m_counters[kTodoDependencies], u"[TodoItems.Dependency]",
                            u"TaskUID,DependencyUID", todoUid->second, linkedUid->second);
      });
      predecessors->Close();
    }
  }
  if (SUCCEEDED(hr)) {
    hr = WriteDeletedItems(writer, DeletedTodoItem, nVersion, &maxVersion, u"[TodoItems.Deleted]", u"TodoItemUID",
                           &m_counters[kDeletedTodoItems]);
  }
  HRESULT flushed = writer.Flush();
  if (SUCCEEDED(hr)) hr = flushed;
  if (pMaxVersion != nullptr) *pMaxVersion = maxVersion;
  if (pMissingUIDCount != nullptr) *pMissingUIDCount = missing;
  return hr;
}

// --- slot 7: view order ---

template <class Store>
HRESULT CSyncCeDataProvider<Store>::GetModifiedTodoViewIndexes(CTextFile* file, LONG viewID, LPCTSTR sectionLine,
                                                               LONGLONG nVersion, LONGLONG* pMaxVersion) {
  m_counters[kViewIndexes] = 0;
  Stamp stamp(nVersion);
  // The inner join drops places whose task has no row. Both tables have Ver and VerHi, so the
  // columns carry the table name here and in the condition.
  CeStatement query(u"select TodoItems.UID, ViewIndexes.ItemIndex, ViewIndexes.Ver, ViewIndexes.VerHi FROM ViewIndexes "
                    u"INNER JOIN TodoItems ON TodoItems.TodoItemID = ViewIndexes.TodoItemID WHERE ViewIndexes.ViewID = ");
  query << viewID << And(stamp, u"ViewIndexes.");
  AdoPtr<ADORecordset> recordset;
  HRESULT hr = this->OpenReadOnlyRecordset(recordset, this->Connection(), query);
  if (FAILED(hr)) return hr;
  CDatasetWriter writer(file);
  LONG rows = 0;
  hr = recordset->get_RecordCount(&rows);
  if (SUCCEEDED(hr) && rows > 0) {
    writer.WriteLine(sectionLine);
    writer.WriteLine(u"UID,ItemIndex");
    CeRow row;
    AdoVariant uid, index, low, high;
    hr = this->ForEachRow(recordset.get(), row, [&] {
      HRESULT read = row.Get(LONG{0}, uid.Out());
      if (SUCCEEDED(read)) read = row.Get(LONG{1}, index.Out());
      if (SUCCEEDED(read)) read = row.Get(LONG{2}, low.Out());
      if (SUCCEEDED(read)) read = row.Get(LONG{3}, high.Out());
      if (FAILED(read)) return read;
      LONGLONG version = CeValues::Version(low.get(), high.get());
      if (stamp.IsOlder(version)) return S_OK;
      // Comes before the UID test, so a place whose task has no UID still moves the version on.
      if (pMaxVersion != nullptr && version > *pMaxVersion) *pMaxVersion = version;
      std::u16string text;
      if (!CeValues::ToText(uid.get(), &text) || text.empty()) return S_OK;
      AppendUid(writer.Line(), text);
      writer.Line() += u',';
      AppendInt64(writer.Line(), LongOf(index));
      writer.EndLine();
      ++m_counters[kViewIndexes];
      return writer.GetError();
    });
  }
  recordset->Close();
  HRESULT flushed = writer.Flush();
  // An error of the query or the rows goes before one of the flush.
  return SUCCEEDED(hr) ? flushed : hr;
}

// --- slots 8 to 10: the updater's questions ---

template <class Store>
HRESULT CSyncCeDataProvider<Store>::MoveChildTodoItems(LONG fromParentID, LONG toParentID) {
  CeStatement query(u"select ParentItemID, Ver, VerHi from TodoItems where ");
  if (fromParentID < 1) {
    // Any ID below 1 stands for the top level, which the table may hold as NULL, 0 or a negative
    // number.
    query << u"ParentItemID IS NULL or ParentItemID <= 0";
  } else {
    query << u"ParentItemID = " << fromParentID;
  }
  AdoPtr<ADORecordset> recordset;
  HRESULT hr = this->OpenRecordset(recordset, this->Connection(), query);
  if (FAILED(hr)) return hr;
  // Every moved row gets a version of its own.
  CeRow row;
  // The new version and the new parent go out in the same update, so a moved row is picked up by
  // the next export. Rows moved before a failure stay moved.
  hr = this->ForEachRow(recordset.get(), row, [&] {
    LONGLONG version = 0;
    HRESULT step = this->GetNextVersion(&version);
    if (SUCCEEDED(step)) step = row.Set(u"ParentItemID", AdoVariant::I4(toParentID).get());
    if (SUCCEEDED(step)) step = row.Set(u"Ver", CeValues::LowWord(version).get());
    // Both words have to be set. With only the low one written, the row would take a mixed version
    // once the high word changes.
    if (SUCCEEDED(step)) step = row.Set(u"VerHi", CeValues::HighWord(version).get());
    if (SUCCEEDED(step)) step = recordset->Update();
    return step;
  });
  recordset->Close();
  return hr;
}

template <class Store>
HRESULT CSyncCeDataProvider<Store>::IsTodoItemEmpty(LONG parentID) {
  AdoPtr<ADORecordset> recordset;
  HRESULT hr = this->OpenReadOnlyRecordset(
      recordset, this->Connection(), CeStatement(u"select TodoItemID from TodoItems where ParentItemID = ") << parentID);
  if (FAILED(hr)) return hr;
  LONG rows = 0;
  hr = recordset->get_RecordCount(&rows);
  recordset->Close();
  if (FAILED(hr)) return hr;
  // The answer is a number, not a plain success code: 1 for no children, 0 for some, negative for
  // an error. Both answers pass SUCCEEDED, so callers must compare the value.
  return rows == 0 ? 1 : 0;
}

template <class Store>
HRESULT CSyncCeDataProvider<Store>::GetModifiedCount(LONGLONG nVersion, LONG* pTodoItems, LONG* pPlaces, LONG* pFlags,
                                                     LONG* pViewIndexes, LONG* pDeletedItems) {
  CLog* log = GetLog();
  log->Enter(u"%s(nVersion: %I64i)", Name(u"GetModifiedCount").c_str(), nVersion);
  Stamp stamp(nVersion);
  // A caller passes null for a count it does not want, and that table is not queried. The counts
  // are filled in this order, and after a failure the later ones keep what they held.
  const std::pair<LONG*, LPCTSTR> counts[] = {{pTodoItems, u"TodoItems"},
                                              {pPlaces, u"Places"},
                                              {pFlags, u"Flags"},
                                              {pViewIndexes, u"ViewIndexes"},
                                              {pDeletedItems, u"DeletedItems"}};
  HRESULT hr = S_OK;
  for (const auto& [target, table] : counts) {
    if (target == nullptr) continue;
    // Rows, each tested whole: a flag whose icon fills several rows counts several times.
    AdoPtr<ADORecordset> recordset;
    // The rows are fetched rather than counted in SQL, because the condition lets through some
    // that only the full version can rule out.
    hr = this->OpenReadOnlyRecordset(recordset, this->Connection(),
                                     CeStatement(u"select Ver, VerHi from ") << table << Where(stamp));
    if (FAILED(hr)) break;
    LONG newer = 0;
    CeRow row;
    AdoVariant low, high;
    hr = this->ForEachRow(recordset.get(), row, [&] {
      HRESULT read = row.Get(LONG{0}, low.Out());
      if (SUCCEEDED(read)) read = row.Get(LONG{1}, high.Out());
      if (SUCCEEDED(read) && !stamp.IsOlder(CeValues::Version(low.get(), high.get()))) ++newer;
      return read;
    });
    recordset->Close();
    if (FAILED(hr)) break;
    *target = newer;
  }
  log->Leave(u"%s() = 0x%.8x", Name(u"GetModifiedCount").c_str(), hr);
  return hr;
}

// --- slot 11: dump ---

template <class Store>
HRESULT CSyncCeDataProvider<Store>::WriteSection(LPCTSTR sectionLine, LPCTSTR query, CDatasetWriter& writer) {
  // Copies a whole query result, without any version test, under a title and a line of column
  // names. An empty table leaves no section.
  AdoPtr<ADORecordset> recordset;
  HRESULT hr = this->OpenReadOnlyRecordset(recordset, this->Connection(), CeStatement(query));
  if (FAILED(hr)) return hr;
  LONG rows = 0;
  hr = recordset->get_RecordCount(&rows);
  if (SUCCEEDED(hr) && rows > 0) {
    writer.WriteLine(sectionLine);
    Columns columns;
    hr = columns.Attach(recordset.get());
    if (SUCCEEDED(hr)) hr = WriteColumnNames(columns, writer, true, {});
    VARIANT_BOOL eof = VARIANT_FALSE;
    while (SUCCEEDED(hr) && SUCCEEDED(hr = recordset->get_EOF(&eof)) && eof == VARIANT_FALSE) {
      hr = WriteRowValues(columns, writer, true, true, {}, {}, 9);
      if (SUCCEEDED(hr)) hr = recordset->MoveNext();
    }
  }
  recordset->Close();
  return hr;
}

template <class Store>
HRESULT CSyncCeDataProvider<Store>::DumpDatabase(CTextFile* file) {
  CLog* log = GetLog();
  CDatasetWriter writer(file);
  // The sections are written in this order. Unlike the exports above, a dump keeps the plain IDs
  // and repairs nothing.
  const struct {
    LPCTSTR logLine;
    LPCTSTR query;
    LPCTSTR section;
  } sections[] = {
      {u"Dumping places...", u"select * from Places", u"[Places]"},
      {u"Dumping place relations...", u"select * from PlaceRelations", u"[PlaceRelations]"},
      {u"Dumping to-do items...", u"select * from TodoItems", u"[TodoItems]"},
      {u"Dumping to-do places...", u"select * from TodoItemPlaces", u"[TodoItemPlaces]"},
      {u"Dumping deleted items...", u"select * from DeletedItems", u"[DeletedItems]"},
      {u"Dumping settings...", u"select * from VorbelSys", u"[Settings]"},
      {u"Dumping reminders...", u"select * from Reminders", u"[Reminders]"},
      {u"Dumping flags...", u"select * from Flags", u"[Flags]"},
      {u"Dumping Color Coding...", u"select * from ColorCoding", u"[ColorCoding]"},
      {u"Dumping views...", u"select * from ViewIndexes", u"[ViewIndexes]"},
      {u"Dumping inet sync...", u"select * from InetSync", u"[InetSync]"},
  };
  HRESULT hr = S_OK;
  for (const auto& section : sections) {
    log->Write(u"%s", section.logLine);
    hr = WriteSection(section.section, section.query, writer);
    // Stops at the first table that fails; the sections before it are still flushed to the file.
    if (FAILED(hr)) break;
  }
  HRESULT flushed = writer.Flush();
  if (SUCCEEDED(hr)) hr = flushed;
  log->Write(u"Done, hr = 0x%.8X.", hr);
  return hr;
}

// The method bodies live in this file, so the template can be linked only for the stores named
// here. A further store needs a line of its own.
template class CSyncCeDataProvider<CADOCE31DataProvider>;
template class CSyncCeDataProvider<CCDBDataProvider>;
