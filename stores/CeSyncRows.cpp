// CCeDataProvider: the tombstones of deleted records (DeletedItems, one row
// per UID and kind) and the internet-sync rows (InetSync, one row per server
// and server file). UIDs and server names come from outside (change sets,
// the server's file list, the settings): they reach a statement quoted, and
// the engine binds them as values.
#include "model/DeletedItem.h"
#include "model/InetSyncItems.h"
#include "platform/base/Bstr.h"
#include "storage/StoreStrings.h"
#include "stores/CeDataProvider.h"
#include "stores/CeValues.h"

namespace {

// The pairing's file name is shown, not matched: a longer one is cut to the column.
constexpr size_t kFileNameWidth = 50;

// Turns a null BSTR, which by convention means empty text, into an empty view, because a string
// view must not be built from a null pointer. The view points into the BSTR and ends with it, so
// copy or use it before SysFreeString.
std::u16string_view TextOf(BSTR text) { return text != nullptr ? std::u16string_view(text) : std::u16string_view(); }

}  // namespace

namespace {

// ReadDeletedItemRow: UID, ObjectType and DeleteDate in turn (the first that
// cannot be fetched skips the rest), then the version.
HRESULT ReadDeletedItemRow(CCeDataProvider& store, ADOFields* fields, CDeletedItem* item) {
  // `value` is reused for one column after another and ends up holding the low half of the
  // version, so each column has to be converted before the next fetch.
  AdoVariant value, high;
  HRESULT hr = store.GetFieldValue(fields, u"UID", value.Out());
  std::u16string text;
  // A value that does not convert to text is no error: the item keeps the UID it had. The kind and
  // the date below follow the same rule.
  if (SUCCEEDED(hr) && CeValues::ToText(value.get(), &text)) item->SetUID(text.c_str());
  if (SUCCEEDED(hr)) hr = store.GetFieldValue(fields, u"ObjectType", value.Out());
  LONG number = 0;
  if (SUCCEEDED(hr) && CeValues::ToLong(value.get(), &number)) item->SetObjectType(static_cast<SHORT>(number));
  if (SUCCEEDED(hr)) hr = store.GetFieldValue(fields, u"DeleteDate", value.Out());
  double date = 0.0;
  // A date must lie above 100.0 to be taken. A DATE counts days from 30 December 1899, so 100.0 is
  // 9 April 1900; a stored 0 therefore leaves the item's own date alone.
  if (SUCCEEDED(hr) && CeValues::ToDouble(value.get(), &date) && date > 100.0) item->SetDeleteDate(date);
  if (SUCCEEDED(hr)) hr = store.GetFieldValue(fields, u"Ver", value.Out());
  if (SUCCEEDED(hr)) hr = store.GetFieldValue(fields, u"VerHi", high.Out());
  // The version is set only when both halves were fetched, so it is never joined from one new half
  // and one missing one.
  if (SUCCEEDED(hr)) item->SetVer(CeValues::Version(value.get(), high.get()));
  return hr;
}

// ReadInetSyncRow: the four texts (the first failure ends the read), the two
// stamps, and then the date, direction and conflict rule.
HRESULT ReadInetSyncRow(CCeDataProvider& store, ADOFields* fields, CInetSyncItem* item) {
  // `value` holds the low half and `high` the high half of each stamp; `value` also serves every
  // other column in turn.
  AdoVariant value, high;
  std::u16string text;
  using Setter = void (CInetSyncItem::*)(BSTR);
  // Pairs each text column with its setter, so one loop handles the four alike. The setters
  // receive a newly allocated BSTR that this function does not free.
  const std::pair<LPCTSTR, Setter> texts[] = {{u"Server", &CInetSyncItem::SetServer},
                                              {u"FileUID", &CInetSyncItem::SetFileUID},
                                              {u"FileName", &CInetSyncItem::SetFileName},
                                              {u"FileDescription", &CInetSyncItem::SetFileDescription}};
  // A value that does not convert becomes empty text here, unlike in ReadDeletedItemRow, where the
  // item keeps its old value.
  for (const auto& [column, set] : texts) {
    HRESULT hr = store.GetFieldValue(fields, column, value.Out());
    if (FAILED(hr)) return hr;
    (item->*set)(SysAllocString(CeValues::ToText(value.get(), &text) ? text.c_str() : u""));
  }
  // Both halves must arrive before the stamp is set; a failure on either returns with the stamp
  // untouched.
  HRESULT hr = store.GetFieldValue(fields, u"LastSentTSLo", value.Out());
  if (SUCCEEDED(hr)) hr = store.GetFieldValue(fields, u"LastSentTSHi", high.Out());
  if (FAILED(hr)) return hr;
  item->SetLastSentTS(CeValues::Version(value.get(), high.get()));
  hr = store.GetFieldValue(fields, u"LastRecvTSLo", value.Out());
  if (SUCCEEDED(hr)) hr = store.GetFieldValue(fields, u"LastRecvTSHi", high.Out());
  if (FAILED(hr)) return hr;
  item->SetLastRecvTS(CeValues::Version(value.get(), high.get()));
  hr = store.GetFieldValue(fields, u"LastSyncDate", value.Out());
  double date = 0.0;
  // The same lower bound as for tombstones: a missing date, or one of 100.0 or less, leaves the
  // item's date and its status as they were.
  if (SUCCEEDED(hr) && CeValues::ToDouble(value.get(), &date) && date > 100.0) {
    item->SetLastSyncDate(date, COleDateTime::valid);
  }
  // Direction and conflict rule share this variable, but each setter runs only after its own
  // conversion succeeded, so a direction cannot slip into the conflict rule.
  LONG number = 0;
  if (SUCCEEDED(hr)) hr = store.GetFieldValue(fields, u"LastDirection", value.Out());
  if (SUCCEEDED(hr) && CeValues::ToLong(value.get(), &number)) item->SetLastDirection(number);
  if (SUCCEEDED(hr)) hr = store.GetFieldValue(fields, u"LastConflRes", value.Out());
  if (SUCCEEDED(hr) && CeValues::ToLong(value.get(), &number)) item->SetLastConflRes(number);
  // On failure the item may be partly filled; GetInetSyncList deletes it then.
  return hr;
}

// Fills the row for SaveInetSyncItem. Columns are set by name, so their order here need not match
// the table.
HRESULT WriteInetSyncRow(CCeDataProvider& store, ADOFields* fields, const CInetSyncItem* item) {
  std::u16string_view fileName = item->FileName().GetString();
  // A name of 60 characters is stored as its first 50. FileUID has a column of the same width but
  // is not cut, because SaveInetSyncItem finds the row by it.
  if (fileName.size() > kFileNameWidth) fileName = fileName.substr(0, kFileNameWidth);
  // Each 64-bit stamp goes into two 32-bit columns: 4294967301 (2^32 + 5) is stored as Hi 1 and Lo
  // 5, and ReadInetSyncRow joins them again.
  const std::pair<LPCTSTR, AdoVariant> values[] = {
      {u"Server", AdoVariant::Text(item->Server().GetString())},
      {u"FileUID", AdoVariant::Text(item->FileUID().GetString())},
      {u"FileName", AdoVariant::Text(fileName)},
      {u"FileDescription", AdoVariant::Text(item->FileDescription().GetString())},
      {u"LastSentTSHi", CeValues::HighWord(item->GetLastSentTS())},
      {u"LastSentTSLo", CeValues::LowWord(item->GetLastSentTS())},
      {u"LastRecvTSHi", CeValues::HighWord(item->GetLastRecvTS())},
      {u"LastRecvTSLo", CeValues::LowWord(item->GetLastRecvTS())},
      {u"LastSyncDate", AdoVariant::R8(item->GetLastSyncDate())},
      {u"LastDirection", AdoVariant::I4(item->GetLastDirection())},
      {u"LastConflRes", AdoVariant::I4(item->GetLastConflRes())},
  };
  for (const auto& [column, value] : values) {
    // Stops at the first column that is refused and passes the error to SaveRowWhere through the
    // callback.
    HRESULT hr = store.SetFieldValue(fields, column, value.get());
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace

// Looks up by UID alone, with a null UID searched as empty text. The kind is not part of the
// query, so callers learn it from the item that was read.
HRESULT CCeDataProvider::GetDeletedItem(LPCTSTR uid, CDeletedItem* item) {
  ClearLastErrorText();
  CeStatement query(u"select * from DeletedItems where UID = ");
  query.Quoted(uid != nullptr ? uid : u"");
  HRESULT hr = ReadFirstRow(query, [this, item](CeRow& row) { return ReadDeletedItemRow(*this, row.Fields(), item); });
  if (FAILED(hr)) SetErrorText(IDS_STORE_READ_DELETED_ITEM_ERROR, u"Error reading deleted item, hr = 0x%.8x", hr);
  return hr;
}

// Takes ownership of `uid` and frees it on every path. The row is keyed by UID and kind together,
// so the same UID may have one tombstone for each kind.
HRESULT CCeDataProvider::SaveDeletedItem(BSTR uid, SHORT objectType, DATE deleteDate, LONGLONG version) {
  ClearLastErrorText();
  // Copied before the BSTR is freed, because both the query and the row values need the text
  // afterwards.
  std::u16string text(TextOf(uid));
  SysFreeString(uid);
  // Without a UID there is nothing to find the row by later, so nothing is written; S_FALSE tells
  // the caller so without being an error.
  if (text.empty()) return S_FALSE;
  CeStatement query(u"select * from DeletedItems where UID = ");
  query.Quoted(text) << u" AND ObjectType = " << static_cast<LONG>(objectType);
  const std::pair<LPCTSTR, AdoVariant> values[] = {
      {u"UID", AdoVariant::Text(text)},       {u"ObjectType", AdoVariant::I2(objectType)},
      {u"DeleteDate", AdoVariant::R8(deleteDate)}, {u"Ver", CeValues::LowWord(version)},
      {u"VerHi", CeValues::HighWord(version)},
  };
  // The callback ignores its bool and sets all five columns, the key ones included, so the row
  // ends up complete whatever it held before.
  HRESULT hr = SaveRowWhere(query, [&](CeRow& row, bool) {
    HRESULT written = S_OK;
    for (const auto& [column, value] : values) {
      // After the first failure the remaining columns are skipped and that error is kept.
      if (SUCCEEDED(written)) written = row.Set(column, value.get());
    }
    return written;
  });
  if (FAILED(hr)) SetErrorText(IDS_STORE_SAVE_DELETED_ITEM_ERROR, u"Error saving the deleted item, hr = 0x%.8x", hr);
  return hr;
}

// Takes ownership of `uid` and frees it. No kind is given, so the tombstones of every kind under
// this UID go.
HRESULT CCeDataProvider::RemoveDeletedItem(BSTR uid) {
  CeStatement statement(u"delete from DeletedItems where UID = ");
  statement.Quoted(TextOf(uid));
  SysFreeString(uid);
  return ExecuteNonQuery(statement);
}

// For a date of 10 March 15:30, a row deleted on 9 March goes and one deleted on 10 March at 08:00
// stays. Rows with a NULL date stay too, since the comparison is not true for them.
HRESULT CCeDataProvider::PurgeDeletedItems(DATE date) {
  // The day alone: rows deleted before its start go.
  CeStatement statement(u"delete from DeletedItems where DeleteDate < ");
  // A date that cannot be written as a literal ends the call before anything is executed, so an
  // unfinished delete never reaches the engine.
  if (!statement.DateLiteral(date)) return E_INVALIDARG;
  return ExecuteNonQuery(statement);
}

// Replaces the list's contents. If a later row fails, the items read before it stay in the list
// and the error is returned.
HRESULT CCeDataProvider::GetInetSyncList(CInetSyncItems* items) {
  ClearLastErrorText();
  items->RemoveAll();
  AdoPtr<ADORecordset> recordset;
  HRESULT hr = OpenReadOnlyRecordset(recordset, Connection(), CeStatement(u"select * from InetSync"));
  if (SUCCEEDED(hr)) {
    AdoPtr<ADOFields> fields;
    // Fetched once for the whole walk: an ADO Fields object follows the recordset's current row,
    // so MoveNext is enough to see the next values.
    hr = recordset->get_Fields(fields.Out());
    VARIANT_BOOL eof = VARIANT_FALSE;
    // `hr` is assigned inside the condition, so a failed get_EOF or a failed MoveNext from the
    // previous pass ends the loop and is still reported below.
    while (SUCCEEDED(hr) && SUCCEEDED(hr = recordset->get_EOF(&eof)) && eof == VARIANT_FALSE) {
      auto* item = new CInetSyncItem();
      hr = ReadInetSyncRow(*this, fields.get(), item);
      // The item is not in the list yet, so it has to be deleted here.
      if (FAILED(hr)) {
        delete item;
        break;
      }
      items->Add(item);
      hr = recordset->MoveNext();
    }
    // The result of Close is not looked at, which keeps `hr` as the outcome of the read.
    recordset->Close();
  }
  if (FAILED(hr)) SetErrorText(IDS_STORE_READ_INET_SYNC_ERROR, u"Error while loading internet sync data, hr = 0x%.8x", hr);
  return hr;
}

// Writes one pairing. An item marked deleted reports success without touching the table.
HRESULT CCeDataProvider::SaveInetSyncItem(CInetSyncItem* item) {
  ClearLastErrorText();
  // Pairings are never removed from the file.
  if (item->IsDeleted()) return S_OK;
  // Server and file UID together identify the row, so two files on one server keep separate
  // stamps.
  CeStatement query(u"select * from InetSync where Server=");
  query.Quoted(item->Server().GetString()) << u" AND FileUID=";
  query.Quoted(item->FileUID().GetString());
  HRESULT hr = SaveRowWhere(query, [this, item](CeRow& row, bool) { return WriteInetSyncRow(*this, row.Fields(), item); });
  if (FAILED(hr)) {
    SetErrorText(IDS_STORE_SAVE_INET_SYNC_ERROR, u"Error saving the internet sync information, hr = 0x%.8x", hr);
  }
  return hr;
}
