/*
 * Moves records between the rows of a SQL Server Compact store and the model's item objects, with
 * a reader and a writer for each record type. Readers take columns by position and writers bind
 * parameters by position; the two numberings differ where an identity column is read first but
 * bound last. Most columns pass through Reader, whose Has test keeps a NULL from overwriting what
 * the record already holds. Colour codings are driven by a table that reading and writing walk in
 * the same order. The casts are unchecked, so the caller must pass a record of the matching class.
 */
#include "stores/MSSQLRows.h"

#include "model/ColorCodingItem.h"
#include "model/DeletedItem.h"
#include "model/FlagItem.h"
#include "model/InetSyncItem.h"
#include "model/NoteItem.h"
#include "model/PlaceItem.h"
#include "model/PlaceRelationItem.h"
#include "model/ReminderItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoLink.h"
#include "model/TodoViewIndexItem.h"
#include "platform/base/Bstr.h"

#include <vector>

namespace {

using Store = CMSSQLDataProvider;

// Reads a column into a setter only when it holds a value.
struct Reader {
  // Only a reference, so a Reader must not outlive its row; each function builds its own on the
  // stack.
  const MSSQLRow& row;
  // Asked before the getters below, because they turn NULL into 0 and a stored 0 could no longer
  // be told from a missing value.
  bool Has(int index) const { return !Store::IsNull(row, index); }
  LONG Int(int index) const { return Store::GetIntValue(row, index, 0); }
  LONGLONG Int64(int index) const { return Store::GetInt64Value(row, index, 0); }
  double Double(int index) const { return Store::GetDoubleValue(row, index, 0.0); }
  std::u16string Text(int index) const { return Store::GetStringValue(row, index); }
};

// The nineteen values of a colour coding after TodoItemID and Font, in
// column order, and whether only -1 (a colour) or any negative value is
// written as NULL.
struct ColorColumn {
  CColorCodingItem::Value value;
  // Decides how negative numbers are written: -2 stays -2 in a colour column but becomes NULL in a
  // column such as kSize.
  bool colour;
};
// The position in this array fixes both numberings: entry i is read from column i + 3 and written
// to parameter i + 2. An entry inserted in the middle moves all later ones, so the table and its
// statements must change with it.
const ColorColumn kColorColumns[] = {
    {CColorCodingItem::kSize, false},
    {CColorCodingItem::kBold, false},
    {CColorCodingItem::kItalic, false},
    {CColorCodingItem::kUnderline, false},
    {CColorCodingItem::kStrikeThrough, false},
    {CColorCodingItem::kFontColor, true},
    {CColorCodingItem::kHighlightColor, true},
    {CColorCodingItem::kChildrenIheritColorCoding, false},
    {CColorCodingItem::kUnderlineColor, true},
    {CColorCodingItem::kSideBarColor, true},
    {CColorCodingItem::kBackgroundColor1_1, true},
    {CColorCodingItem::kBackgroundColor1_2, true},
    {CColorCodingItem::kBackgroundColor2_1, true},
    {CColorCodingItem::kBackgroundColor2_2, true},
    {CColorCodingItem::kUnderlineEntireRowColor, true},
    {CColorCodingItem::kUnderlineEntireRowthickness, false},
    {CColorCodingItem::kUnderlineDotted, false},
    {CColorCodingItem::kBackgroundGradientToCenter, false},
    {CColorCodingItem::kIndentRowLineAndBackground, false},
};
// Checks the count only. Two swapped entries still compile and would exchange two columns, so
// compare the order with the ColorCoding table by hand.
static_assert(std::size(kColorColumns) == CColorCodingItem::kValueCount);

}  // namespace

namespace MSSQLRows {

// The table has no identity column, its key being the pair of IDs, so the record gets the fixed ID
// 1 instead of one from the row.
HRESULT ReadTodoItemPlace(const MSSQLRow& row, CDataItem* record) {
  auto* link = static_cast<CTodoItemPlace*>(record);
  Reader r{row};
  link->SetID(1);
  if (r.Has(0)) link->SetTodoItemID(r.Int(0));
  if (r.Has(1)) link->SetPlaceID(r.Int(1));
  return S_OK;
}

// Both values are bound for new and old records alike; there is no separate key to append.
HRESULT WriteTodoItemPlace(MSSQLParams& params, CDataItem* record) {
  auto* link = static_cast<CTodoItemPlace*>(record);
  params.Int(0, link->GetTodoItemID());
  params.Int(1, link->GetPlaceID());
  return S_OK;
}

// Works like ReadTodoItemPlace: the pair of IDs is the key, and the record's own ID is the
// constant 1.
HRESULT ReadTodoLink(const MSSQLRow& row, CDataItem* record) {
  auto* link = static_cast<CTodoLink*>(record);
  Reader r{row};
  link->SetID(1);
  if (r.Has(0)) link->SetTodoItemID(r.Int(0));
  if (r.Has(1)) link->SetLinkedItemID(r.Int(1));
  return S_OK;
}

HRESULT WriteTodoLink(MSSQLParams& params, CDataItem* record) {
  auto* link = static_cast<CTodoLink*>(record);
  params.Int(0, link->GetTodoItemID());
  params.Int(1, link->GetLinkedItemID());
  return S_OK;
}

HRESULT ReadPlace(const MSSQLRow& row, CDataItem* record) {
  auto* place = static_cast<CPlaceItem*>(record);
  Reader r{row};
  // A NULL key gives -1, not the ID the record had before.
  place->SetID(Store::GetIntValue(row, 0, -1));
  if (r.Has(1)) place->SetCaption(r.Text(1).c_str());
  if (r.Has(2)) place->SetNoteID(r.Int(2));
  if (r.Has(3)) place->SetHideFromTodo(r.Int(3) != 0);
  if (r.Has(4)) place->SetHideFromItemProps(r.Int(4) != 0);
  // A bitmap shorter than its 84 bytes is no bitmap.
  std::vector<BYTE> hours;
  bool bitmap = Store::GetBlobValue(row, 5, &hours) && hours.size() >= OPEN_HOURS_BYTES;
  // Called for every row, with null when there is no usable bitmap, so that a record filled a
  // second time does not keep the hours of the earlier row.
  place->SetOpenHours(bitmap ? hours.data() : nullptr);
  // Set without a Has test, unlike the caption: the UID is replaced on every read.
  place->SetUID(Store::GetStringValue(row, 6).c_str());
  if (r.Has(7)) place->SetVer(r.Int64(7));
  // An out of range coordinate is treated like NULL: a stored 95.0 leaves the record's latitude
  // alone, while exactly 90.0 is taken. NaN fails both comparisons and is skipped as well.
  if (r.Has(8) && r.Double(8) >= -90.0 && r.Double(8) <= 90.0) place->SetLatitude(r.Double(8));
  if (r.Has(9) && r.Double(9) >= -180.0 && r.Double(9) <= 180.0) place->SetLongitude(r.Double(9));
  if (r.Has(10)) place->SetRadius(r.Int(10));
  return S_OK;
}

// Parameter n holds what ReadPlace takes from column n + 1, because PlaceID is column 0 there but
// comes last here.
HRESULT WritePlace(MSSQLParams& params, CDataItem* record) {
  auto* place = static_cast<CPlaceItem*>(record);
  double latitude = place->GetLatitude();
  double longitude = place->GetLongitude();
  params.Text(0, place->GetCaption().GetString());
  // Note IDs start at 1 for this rule: 0 and negative numbers mean no note and become NULL.
  params.IntOrNull(1, place->GetNoteID(), place->GetNoteID() < 1);
  params.Int(2, place->GetHideFromTodo() ? 1 : 0);
  params.Int(3, place->GetHideFromItemProps() ? 1 : 0);
  params.Bytes(4, place->GetOpenHours(), OPEN_HOURS_BYTES);
  params.Text(5, place->GetUID().GetString());
  params.Int64(6, place->GetVer());
  // The range test is negated as a whole so that NaN also becomes NULL; written as "below -90 or
  // above 90" it would let NaN through.
  params.DoubleOrNull(7, latitude, !(latitude >= -90.0 && latitude <= 90.0));
  params.DoubleOrNull(8, longitude, !(longitude >= -180.0 && longitude <= 180.0));
  // A radius of 0 is a value and is kept; only negative ones become NULL.
  params.IntOrNull(9, place->GetRadius(), place->GetRadius() < 0);
  // Parameters 0 to 9 are the row's values, so the key for the update takes position 10.
  if (!place->IsNew()) params.Int(10, place->GetID());
  return S_OK;
}

HRESULT ReadPlaceRelation(const MSSQLRow& row, CDataItem* record) {
  auto* relation = static_cast<CPlaceRelationItem*>(record);
  Reader r{row};
  relation->SetID(1);
  if (r.Has(0)) relation->SetPlaceID(r.Int(0));
  if (r.Has(1)) relation->SetParentPlaceID(r.Int(1));
  return S_OK;
}

HRESULT WritePlaceRelation(MSSQLParams& params, CDataItem* record) {
  auto* relation = static_cast<CPlaceRelationItem*>(record);
  params.Int(0, relation->GetPlaceID());
  params.Int(1, relation->GetParentPlaceID());
  return S_OK;
}

// Neither column is tested with Has: a NULL ID becomes -1, and the note text is replaced on every
// read.
HRESULT ReadNote(const MSSQLRow& row, CDataItem* record) {
  auto* note = static_cast<CNoteItem*>(record);
  note->SetID(Store::GetIntValue(row, 0, -1));
  note->SetNote(Store::GetStringValue(row, 1).c_str());
  return S_OK;
}

HRESULT WriteNote(MSSQLParams& params, CDataItem* record) {
  auto* note = static_cast<CNoteItem*>(record);
  // An empty note is an empty text, never NULL.
  params.Text(0, note->GetNote().GetString(), true);
  if (!note->IsNew()) params.Int(1, note->GetID());
  return S_OK;
}

HRESULT ReadReminder(const MSSQLRow& row, CDataItem* record) {
  auto* reminder = static_cast<CReminderItem*>(record);
  Reader r{row};
  reminder->SetID(Store::GetIntValue(row, 0, -1));
  if (r.Has(1)) reminder->SetTodoItemID(r.Int(1));
  // The times of a reminder are plain doubles in FLOAT columns, so they pass through without the
  // date conversion that WriteDeletedItem needs for its Datetime column.
  if (r.Has(2)) reminder->SetReminderDateTime(r.Double(2));
  if (r.Has(3)) reminder->SetNextAlertDateTime(r.Double(3));
  if (r.Has(4)) reminder->SetIsAutoAlertEnabled(r.Int(4) != 0);
  if (r.Has(5)) reminder->SetAutoAlertDelta(r.Double(5));
  if (r.Has(6)) reminder->SetLimitAutoAlertCount(r.Int(6));
  if (r.Has(7)) reminder->SetMaxAutoAlertCount(r.Int(7));
  if (r.Has(8)) reminder->SetAutoAlertIndex(r.Int(8));
  if (r.Has(9)) reminder->SetReminderState(r.Int(9));
  // The column is a signed INT, so the flags travel as the same 32 bits: 0x80000000 is stored as
  // -2147483648 and the cast brings it back.
  if (r.Has(10)) reminder->SetAlertAction(static_cast<DWORD>(r.Int(10)));
  if (r.Has(11)) reminder->SetEmail(r.Text(11).c_str());
  if (r.Has(12)) reminder->SetAppPath(r.Text(12).c_str());
  if (r.Has(13)) reminder->SetAudioFile(r.Text(13).c_str());
  if (r.Has(14)) reminder->SetPPCAudioFile(r.Text(14).c_str());
  return S_OK;
}

HRESULT WriteReminder(MSSQLParams& params, CDataItem* record) {
  auto* reminder = static_cast<CReminderItem*>(record);
  params.Int(0, reminder->GetTodoItemID());
  params.Double(1, reminder->GetReminderDateTime());
  params.Double(2, reminder->GetNextAlertDateTime());
  params.Int(3, reminder->GetIsAutoAlertEnabled());
  params.Double(4, reminder->GetAutoAlertDelta());
  params.Int(5, reminder->GetLimitAutoAlertCount());
  params.Int(6, reminder->GetMaxAutoAlertCount());
  params.Int(7, reminder->GetAutoAlertIndex());
  params.Int(8, reminder->GetReminderState());
  params.Int(9, static_cast<LONG>(reminder->GetAlertAction()));
  params.Text(10, reminder->GetEmail().GetString());
  params.Text(11, reminder->GetAppPath().GetString());
  params.Text(12, reminder->GetAudioFile().GetString());
  params.Text(13, reminder->GetPPCAudioFile().GetString());
  // Fourteen values fill positions 0 to 13, which puts the key at 14.
  if (!reminder->IsNew()) params.Int(14, reminder->GetID());
  return S_OK;
}

HRESULT ReadColorCoding(const MSSQLRow& row, CDataItem* record) {
  auto* colorCoding = static_cast<CColorCodingItem*>(record);
  Reader r{row};
  colorCoding->SetID(Store::GetIntValue(row, 0, -1));
  if (r.Has(1)) colorCoding->SetTodoItemID(r.Int(1));
  if (r.Has(2)) colorCoding->SetFont(r.Text(2).c_str());
  for (size_t i = 0; i < std::size(kColorColumns); ++i) {
    int index = static_cast<int>(i) + 3;
    if (r.Has(index)) colorCoding->SetValue(kColorColumns[i].value, r.Int(index));
  }
  return S_OK;
}

HRESULT WriteColorCoding(MSSQLParams& params, CDataItem* record) {
  auto* colorCoding = static_cast<CColorCodingItem*>(record);
  params.Int(0, colorCoding->GetTodoItemID());
  params.Text(1, colorCoding->GetFont().GetString());
  int index = 2;
  for (const ColorColumn& column : kColorColumns) {
    LONG value = colorCoding->GetValue(column.value);
    // NULL stands for "not set", and ReadColorCoding then leaves that value of the record as it
    // was.
    params.IntOrNull(index++, value, column.colour ? value == -1 : value < 0);
  }
  // After the nineteen values the index has gone from 2 to 21, which is the position of the key.
  if (!colorCoding->IsNew()) params.Int(index, colorCoding->GetID());
  return S_OK;
}

// The caller's query and withIcons must agree. With icons UID is column 6 and Ver column 7;
// without them they are columns 5 and 6, and a wrong flag would read the wrong columns.
HRESULT ReadFlag(const MSSQLRow& row, CDataItem* record, bool withIcons) {
  auto* flag = static_cast<CFlagItem*>(record);
  Reader r{row};
  flag->SetID(Store::GetIntValue(row, 0, -1));
  if (r.Has(1)) flag->SetCaption(r.Text(1).c_str());
  if (r.Has(2)) flag->SetHideInSelector(r.Int(2) != 0);
  if (r.Has(3)) flag->SetIndex(r.Int(3));
  if (r.Has(4)) flag->SetShortcut(r.Int(4));
  int next = 5;
  if (withIcons) {
    std::vector<BYTE> icon;
    // A NULL or zero-length icon leaves the record's icon untouched.
    if (Store::GetBlobValue(row, 5, &icon) && !icon.empty()) flag->SetIcon(icon.data(), static_cast<DWORD>(icon.size()));
    next = 6;
  }
  flag->SetUID(Store::GetStringValue(row, next).c_str());
  if (r.Has(next + 1)) flag->SetVer(r.Int64(next + 1));
  return S_OK;
}

HRESULT WriteFlag(MSSQLParams& params, CDataItem* record) {
  auto* flag = static_cast<CFlagItem*>(record);
  params.Text(0, flag->GetCaption().GetString());
  params.Int(1, flag->GetHideInSelector());
  params.Int(2, flag->GetIndex());
  params.Int(3, flag->GetShortcut());
  params.Bytes(4, flag->GetIcon(), flag->GetIconLength());
  params.Text(5, flag->GetUID().GetString());
  params.Int64(6, flag->GetVer());
  if (!flag->IsNew()) params.Int(7, flag->GetID());
  return S_OK;
}

HRESULT ReadViewIndex(const MSSQLRow& row, CDataItem* record) {
  auto* entry = static_cast<CTodoViewIndexItem*>(record);
  Reader r{row};
  entry->SetID(1);
  if (r.Has(0)) entry->SetViewID(r.Int(0));
  if (r.Has(1)) entry->SetTodoItemID(r.Int(1));
  if (r.Has(2)) entry->SetItemIndex(r.Int(2));
  if (r.Has(3)) entry->SetVer(r.Int64(3));
  return S_OK;
}

HRESULT WriteViewIndex(MSSQLParams& params, CDataItem* record) {
  auto* entry = static_cast<CTodoViewIndexItem*>(record);
  params.Int(0, entry->GetItemIndex());
  params.Int64(1, entry->GetVer());
  params.Int(2, entry->GetViewID());
  params.Int(3, entry->GetTodoItemID());
  return S_OK;
}

HRESULT ReadDeletedItem(const MSSQLRow& row, CDataItem* record) {
  auto* item = static_cast<CDeletedItem*>(record);
  Reader r{row};
  item->SetUID(Store::GetStringValue(row, 0).c_str());
  // The column is an INT but the record holds a SHORT, so only values from -32768 to 32767 survive
  // the cast.
  if (r.Has(1)) item->SetObjectType(static_cast<SHORT>(r.Int(1)));
  if (r.Has(2)) item->SetDeleteDate(r.Double(2));
  if (r.Has(3)) item->SetVer(r.Int64(3));
  return S_OK;
}

HRESULT WriteDeletedItem(MSSQLParams& params, CDataItem* record) {
  auto* item = static_cast<CDeletedItem*>(record);
  // The record keeps the date as a double, and the Datetime column needs a date parameter, hence
  // the conversion.
  params.Date(0, COleDateTime(item->GetDeleteDate()));
  params.Int64(1, item->GetVer());
  params.Text(2, item->GetUID().GetString());
  params.Int(3, item->GetObjectType());
  return S_OK;
}

HRESULT ReadInetSyncItem(const MSSQLRow& row, CDataItem* record) {
  auto* item = static_cast<CInetSyncItem*>(record);
  Reader r{row};
  // Makes a new BSTR for each call and hands it to the setter; nothing in this function frees it.
  auto text = [&](int index) { return SysAllocString(r.Text(index).c_str()); };
  if (r.Has(0)) item->SetServer(text(0));
  if (r.Has(1)) item->SetFileUID(text(1));
  if (r.Has(2)) item->SetFileName(text(2));
  if (r.Has(3)) item->SetFileDescription(text(3));
  if (r.Has(4)) item->SetLastSentTS(r.Int64(4));
  if (r.Has(5)) item->SetLastRecvTS(r.Int64(5));
  // The status is passed as valid because the column held a date; for NULL both the date and its
  // status stay as they were.
  if (r.Has(6)) item->SetLastSyncDate(r.Double(6), COleDateTime::valid);
  if (r.Has(7)) item->SetLastDirection(r.Int(7));
  if (r.Has(8)) item->SetLastConflRes(r.Int(8));
  return S_OK;
}

HRESULT WriteInetSyncItem(MSSQLParams& params, CDataItem* record) {
  auto* item = static_cast<CInetSyncItem*>(record);
  params.Text(0, item->FileName().GetString());
  params.Text(1, item->FileDescription().GetString());
  params.Int64(2, item->GetLastSentTS());
  params.Int64(3, item->GetLastRecvTS());
  params.Date(4, item->GetLastSyncDate());
  params.Int(5, item->GetLastDirection());
  params.Int(6, item->GetLastConflRes());
  // Server and FileUID form the table's primary key. They are columns 0 and 1 when read but
  // parameters 7 and 8 here, after the seven other values.
  params.Text(7, item->Server().GetString());
  params.Text(8, item->FileUID().GetString());
  return S_OK;
}

}  // namespace MSSQLRows
