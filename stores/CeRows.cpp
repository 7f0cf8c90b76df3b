/*
 * Moves records between database rows and model items, with one read and one write function per
 * kind of record. A read fetches a column through CeRow into a variant, converts it and calls the
 * item's setter; a write goes the other way. The caller opens and positions the recordset: nothing
 * here moves it or calls Update, so a write only sets fields of the current row. A failure midway
 * leaves the earlier columns or setters applied. Columns are found by name, except when to-do
 * items and view indexes are read, where the column order of the query counts.
 */
#include "stores/CeRows.h"

#include "model/ColorCodingItem.h"
#include "model/FlagItem.h"
#include "model/NoteItem.h"
#include "model/PlaceItem.h"
#include "model/PlaceRelationItem.h"
#include "model/ReminderItem.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoLink.h"
#include "model/TodoViewIndexItem.h"
#include "platform/base/SafeArray.h"
#include "platform/base/Utf.h"
#include "stores/CeTodoColumns.h"
#include "stores/CeValues.h"

#include <algorithm>
#include <string>
#include <vector>

using CeValues::ToDouble;
using CeValues::ToLong;
using CeValues::ToText;

namespace {

// Column widths of the texts that the writers cut.
constexpr size_t kCaptionWidth = 255;
constexpr size_t kPlaceCaptionWidth = 100;
constexpr size_t kFlagCaptionWidth = 100;
constexpr size_t kReminderTextWidth = 255;
constexpr size_t kFontWidth = 50;

// The value of a column, read into `value`; false when it cannot be fetched
// (the status is kept in `hr`).
struct Reader {
  explicit Reader(CeRow& fields) : row(fields) {}
  CeRow& row;
  HRESULT hr = S_OK;
  AdoVariant value;

  // Each call replaces both `value` and `hr`. A value, or a reference into it, must be used before
  // the next Fetch, and `hr` tells only about the latest column.
  bool Fetch(LPCTSTR column) {
    hr = row.Get(column, value.Out());
    return SUCCEEDED(hr);
  }
  bool Fetch(LONG position) {
    hr = row.Get(position, value.Out());
    return SUCCEEDED(hr);
  }
  // Fetches and reads a kind of value; false also for NULL.
  bool Long(LPCTSTR column, LONG* number) { return Fetch(column) && ToLong(value.get(), number); }
  // After false, `hr` tells the two cases apart: a failure status when the column could not be
  // fetched, a success status when it was NULL or not convertible.
  bool Double(LPCTSTR column, double* number) { return Fetch(column) && ToDouble(value.get(), number); }
  bool Text(LPCTSTR column, std::u16string* text) { return Fetch(column) && ToText(value.get(), text); }
  // A Bit column as 0 or 1.
  bool Flag(LPCTSTR column, BOOL* flag) {
    // Both 1 and -1 become TRUE and 0 becomes FALSE; for a NULL the caller's flag keeps its value.
    LONG number = 0;
    if (!Long(column, &number)) return false;
    *flag = number != 0 ? TRUE : FALSE;
    return true;
  }
  // Ver and VerHi; a NULL half counts as 0.
  bool Version(LONGLONG* version) {
    AdoVariant low;
    if (!Fetch(u"Ver")) return false;
    // The next Fetch reuses `value`, so the low half has to be moved out first.
    low = std::move(value);
    if (!Fetch(u"VerHi")) return false;
    *version = CeValues::Version(low.get(), value.get());
    return true;
  }
};

// Sets columns until one cannot be set.
struct Writer {
  explicit Writer(CeRow& fields) : row(fields) {}
  CeRow& row;
  HRESULT hr = S_OK;

  // Once a column has failed, later calls in the chain do nothing, so `hr` keeps the first
  // failure. The arguments of those later calls are still evaluated.
  Writer& Set(LPCTSTR column, const AdoVariant& value) {
    if (SUCCEEDED(hr)) hr = row.Set(column, value.get());
    return *this;
  }
  Writer& Int(LPCTSTR column, LONG number) { return Set(column, AdoVariant::I4(number)); }
  Writer& IntOrNull(LPCTSTR column, LONG number, bool null) {
    return Set(column, null ? AdoVariant::Null() : AdoVariant::I4(number));
  }
  Writer& Real(LPCTSTR column, double number) { return Set(column, AdoVariant::R8(number)); }
  Writer& Text(LPCTSTR column, const CString& text, size_t width) {
    return Set(column, CeValues::TextOrNull(text.GetString(), width));
  }
  // Both halves are written together, matching Reader::Version, which joins Ver as the low half
  // and VerHi as the high one.
  Writer& Version(LONGLONG version) { return Set(u"Ver", CeValues::LowWord(version)).Set(u"VerHi", CeValues::HighWord(version)); }
};

// --- to-do items ---

TodoValue ToTodoValue(const VARIANT& value) {
  switch (value.vt) {
    case VT_BSTR:
      // A null BSTR is a valid empty string in COM, so it becomes empty text and not a null value.
      return TodoValue::MakeText(value.bstrVal != nullptr ? value.bstrVal : u"");
    case VT_R8:
    case VT_DATE:
      return TodoValue::MakeDouble(value.vt == VT_R8 ? value.dblVal : value.date);
    case VT_I8:
      // Handled ahead of the default case, which goes through a LONG and could not hold a number
      // such as 5000000000.
      return TodoValue::MakeInt64(value.llVal);
    default: {
      LONG number = 0;
      return ToLong(value, &number) ? TodoValue::MakeInt(number) : TodoValue();
    }
  }
}

// Turns a to-do value into what the field object takes. A `width` of 0 means no limit.
AdoVariant ToVariant(const TodoValue& value, size_t width) {
  switch (value.type) {
    case TodoValue::Int:
      return AdoVariant::I4(static_cast<LONG>(value.number));
    case TodoValue::Int64:
      return AdoVariant::I4(static_cast<LONG>(value.number));
    case TodoValue::Double:
      return AdoVariant::R8(value.real);
    case TodoValue::Text: {
      std::u16string_view text = value.text.GetString();
      // With a width of 255, a text of 300 UTF-16 units goes out as its first 255; one of exactly
      // 255 is not cut.
      if (width > 0 && text.size() > width) text = text.substr(0, width);
      return AdoVariant::Text(text);
    }
    case TodoValue::Null:
      break;
  }
  return AdoVariant::Null();
}

// The columns' names as the field objects take them.
const std::vector<std::u16string>& TodoColumnNames() {
  // Built on the first call and kept for the life of the program. The order is that of
  // CeTodoItemColumns(), so names[i] belongs to columns[i]; WriteTodoItemRow relies on that.
  static const std::vector<std::u16string> names = [] {
    std::vector<std::u16string> list;
    for (const TodoColumn& column : CeTodoItemColumns()) list.push_back(platform::Utf8ToUtf16(column.Name()));
    return list;
  }();
  return names;
}

}  // namespace

namespace CeRows {

// Reads by position, so the query must deliver the columns in the order of CeTodoItemColumns().
// `legacyColumns` is the number of extra columns the recordset has directly after the UID column.
// The first column that cannot be fetched ends the read, with the earlier ones already applied to
// the item.
HRESULT ReadTodoItemRow(CeRow& row, CTodoItem* item, LONG legacyColumns) {
  CTodoRowReader reader(item);
  std::span<const TodoColumn> columns = CeTodoItemColumns();
  AdoVariant value;
  for (size_t i = 0; i < columns.size(); ++i) {
    const TodoColumn& column = columns[i];
    // The column is skipped but still counts in `i`, so it must be present in the recordset for
    // later positions to fit.
    if (column.ReadRule() == TodoReadRule::Never) continue;
    // With legacyColumns at 2 and UID at position p, table column p is read from p, while column p
    // + 1 is read from p + 3.
    LONG position = static_cast<LONG>(i) + (static_cast<LONG>(i) > kCeTodoUidPosition ? legacyColumns : 0);
    HRESULT hr = row.Get(position, value.Out());
    if (FAILED(hr)) return hr;
    reader.Apply(column, ToTodoValue(value.get()));
  }
  return S_OK;
}

// Writes by name, so extra columns in the recordset do not matter here. Columns that the reader
// skips are written as well.
HRESULT WriteTodoItemRow(CeRow& row, const CTodoItem* item) {
  std::span<const TodoColumn> columns = CeTodoItemColumns();
  const std::vector<std::u16string>& names = TodoColumnNames();
  for (size_t i = 0; i < columns.size(); ++i) {
    const TodoColumn& column = columns[i];
    // A modification time that is not set leaves the stored one.
    if (column.field == TodoField::LastModified && !CTodoItem::IsDateSet(item->GetLastModified())) continue;
    // Only the caption is cut to its column width; for the other columns 0 turns the cut off.
    size_t width = column.field == TodoField::Caption ? kCaptionWidth : 0;
    HRESULT hr = row.Set(names[i].c_str(), ToVariant(GetTodoColumnValue(*item, column), width).get());
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT ReadTodoItemPlaceRow(CeRow& row, CTodoItemPlace* link) {
  Reader r(row);
  LONG number = 0;
  // No ID column is read for these links, so each one gets the same 1. It cannot be used to tell
  // two links apart.
  link->SetID(1);
  if (!r.Fetch(u"TodoItemID")) return r.hr;
  // A NULL leaves the ID that the object already had, so an object reused for several rows can
  // carry a value over from the row before.
  if (ToLong(r.value.get(), &number)) link->SetTodoItemID(number);
  if (!r.Fetch(u"PlaceID")) return r.hr;
  if (ToLong(r.value.get(), &number)) link->SetPlaceID(number);
  return S_OK;
}

HRESULT WriteTodoItemPlaceRow(CeRow& row, const CTodoItemPlace* link) {
  Writer w(row);
  // IDs start at 1: a PlaceID of 7 is written as 7, while 0 or a negative one becomes NULL.
  w.Int(u"TodoItemID", link->GetTodoItemID()).IntOrNull(u"PlaceID", link->GetPlaceID(), link->GetPlaceID() < 1);
  return w.hr;
}

HRESULT ReadTodoLinkRow(CeRow& row, CTodoLink* link) {
  Reader r(row);
  LONG number = 0;
  // As with place links, a fixed ID, since the row is known by its two item IDs.
  link->SetID(1);
  if (!r.Fetch(u"TodoItemID")) return r.hr;
  if (ToLong(r.value.get(), &number)) link->SetTodoItemID(number);
  if (!r.Fetch(u"LinkedItemID")) return r.hr;
  if (ToLong(r.value.get(), &number)) link->SetLinkedItemID(number);
  return S_OK;
}

HRESULT WriteTodoLinkRow(CeRow& row, const CTodoLink* link) {
  Writer w(row);
  // The item itself is written as it is; a linked item below 1 means none and is stored as NULL.
  w.Int(u"TodoItemID", link->GetTodoItemID())
      .IntOrNull(u"LinkedItemID", link->GetLinkedItemID(), link->GetLinkedItemID() < 1);
  return w.hr;
}

// --- places, relations, notes ---

HRESULT ReadPlaceRow(CeRow& row, CPlaceItem* place) {
  Reader r(row);
  LONG number = 0;
  double real = 0.0;
  std::u16string text;
  BOOL flag = FALSE;
  // A column that cannot be fetched is left as it was; PlaceID, Caption and
  // NoteID go together, as do OpenHours, UID and the version.
  if (r.Fetch(u"PlaceID")) {
    if (ToLong(r.value.get(), &number)) place->SetID(number);
    if (r.Fetch(u"Caption")) {
      if (ToText(r.value.get(), &text)) place->SetCaption(text.c_str());
      if (r.Long(u"NoteID", &number)) place->SetNoteID(number);
    }
  }
  if (r.Flag(u"HideFromTodo", &flag)) place->SetHideFromTodo(flag);
  if (r.Flag(u"HideFromItemProps", &flag)) place->SetHideFromItemProps(flag);
  if (r.Fetch(u"OpenHours")) {
    const VARIANT& hours = r.value.get();
    // Only a byte array of at least OPEN_HOURS_BYTES counts, because the setter gets a bare
    // pointer without a length. NULL, another type or a shorter array passes nullptr instead.
    bool bitmap = hours.vt == (VT_ARRAY | VT_UI1) && hours.parray->rgsabound[0].cElements >= OPEN_HOURS_BYTES;
    place->SetOpenHours(bitmap ? static_cast<const BYTE*>(hours.parray->pvData) : nullptr);
    if (r.Fetch(u"UID")) {
      if (ToText(r.value.get(), &text)) place->SetUID(text.c_str());
      LONGLONG version = 0;
      if (r.Version(&version)) place->SetVer(version);
    }
  }
  // Values outside the range are ignored: 90.0 is taken, 90.5 leaves the place's latitude as it
  // was.
  if (r.Double(u"Latitude", &real) && real >= -90.0 && real <= 90.0) place->SetLatitude(real);
  if (r.Double(u"Longitude", &real) && real >= -180.0 && real <= 180.0) place->SetLongitude(real);
  // The read's status is that of its last column.
  if (r.Fetch(u"Radius") && ToLong(r.value.get(), &number)) place->SetRadius(number);
  return r.hr;
}

HRESULT WritePlaceRow(CeRow& row, const CPlaceItem* place) {
  Writer w(row);
  double latitude = place->GetLatitude();
  double longitude = place->GetLongitude();
  // The limits mirror those of ReadPlaceRow: a latitude of 90.5, or a NaN, which fails both
  // comparisons, is stored as NULL. A NoteID below 1 is NULL, but a radius of 0 is a real value
  // and only a negative one is NULL.
  w.Int(u"PlaceID", place->GetID())
      .Text(u"Caption", place->GetCaption(), kPlaceCaptionWidth)
      .IntOrNull(u"NoteID", place->GetNoteID(), place->GetNoteID() < 1)
      .Int(u"HideFromTodo", place->GetHideFromTodo() ? 1 : 0)
      .Int(u"HideFromItemProps", place->GetHideFromItemProps() ? 1 : 0)
      .Set(u"OpenHours", place->HasOpenHours() ? AdoVariant::Bytes(place->GetOpenHours(), OPEN_HOURS_BYTES)
                                               : AdoVariant::Null())
      .Text(u"UID", place->GetUID(), 0)
      .Version(place->GetVer())
      .Set(u"Latitude", latitude >= -90.0 && latitude <= 90.0 ? AdoVariant::R8(latitude) : AdoVariant::Null())
      .Set(u"Longitude", longitude >= -180.0 && longitude <= 180.0 ? AdoVariant::R8(longitude) : AdoVariant::Null())
      .IntOrNull(u"Radius", place->GetRadius(), place->GetRadius() < 0);
  return w.hr;
}

HRESULT ReadPlaceRelationRow(CeRow& row, CPlaceRelationItem* relation) {
  Reader r(row);
  LONG number = 0;
  // Relations have no ID column read either; the pair of place IDs identifies the row.
  relation->SetID(1);
  if (!r.Fetch(u"PlaceID")) return r.hr;
  if (ToLong(r.value.get(), &number)) relation->SetPlaceID(number);
  if (!r.Fetch(u"ParentPlaceID")) return r.hr;
  if (ToLong(r.value.get(), &number)) relation->SetParentPlaceID(number);
  return S_OK;
}

HRESULT WritePlaceRelationRow(CeRow& row, const CPlaceRelationItem* relation) {
  Writer w(row);
  // A parent below 1 stands for no parent and is stored as NULL, which the reader then skips.
  w.Int(u"PlaceID", relation->GetPlaceID())
      .IntOrNull(u"ParentPlaceID", relation->GetParentPlaceID(), relation->GetParentPlaceID() < 1);
  return w.hr;
}

// Reads the piece of the note held in the current row. SetNote gets the text of this row alone, so
// pieces spread over several rows have to be joined by the caller.
HRESULT ReadNoteRow(CeRow& row, CNoteItem* note) {
  Reader r(row);
  LONG number = 0;
  if (!r.Fetch(u"NoteID")) return r.hr;
  if (ToLong(r.value.get(), &number)) note->SetID(number);
  if (!r.Fetch(u"Note")) return r.hr;
  std::u16string text;
  const VARIANT& bytes = r.value.get();
  // NULL or any other type leaves `text` empty, and the note is then set to empty text.
  if (bytes.vt == (VT_ARRAY | VT_UI1)) {
    // Whole code units, little-endian, up to the first zero; an odd last byte is dropped.
    size_t units = bytes.parray->rgsabound[0].cElements / 2;
    const auto* data = static_cast<const BYTE*>(bytes.parray->pvData);
    for (size_t i = 0; i < units; ++i) {
      // The low byte comes first: bytes AC 20 give 0x20AC. Building the unit from bytes keeps this
      // independent of the machine's byte order and alignment.
      char16_t unit = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
      if (unit == 0) break;
      text += unit;
    }
  }
  note->SetNote(text.c_str());
  return S_OK;
}

// Writes one row of a note, starting at code unit `first`. The caller chooses `first` and
// `sequence` for each row; a piece holds at most kNotePiece units, counted in UTF-16 units and not
// in bytes.
HRESULT WriteNoteRow(CeRow& row, const CNoteItem* note, size_t first, LONG sequence) {
  CString text = note->GetNote();
  size_t length = static_cast<size_t>(text.GetLength());
  AdoVariant piece = AdoVariant::Null();
  // An empty note, or a start past the end, is written as NULL. The test also keeps `length -
  // first` from wrapping below zero.
  if (length > 0 && first <= length) {
    // The piece ends with the text's terminating zero when it fits.
    size_t units = std::min(length - first + 1, kNotePiece);
    std::vector<BYTE> bytes(units * 2);
    const char16_t* data = text.GetString() + first;
    for (size_t i = 0; i < units; ++i) {
      // The unit at `length` is the terminating zero, supplied here and not read from the text.
      char16_t unit = first + i < length ? data[i] : 0;
      bytes[2 * i] = static_cast<BYTE>(unit & 0xFF);
      bytes[2 * i + 1] = static_cast<BYTE>(unit >> 8);
    }
    piece = AdoVariant::Bytes(bytes.data(), bytes.size());
  }
  Writer w(row);
  w.Int(u"NoteID", note->GetID()).Int(u"SequenceNo", sequence).Set(u"Note", piece);
  return w.hr;
}

// --- reminders, colour codings, flags, view indexes ---

HRESULT ReadReminderRow(CeRow& row, CReminderItem* reminder) {
  Reader r(row);
  LONG number = 0;
  double real = 0.0;
  std::u16string text;
  BOOL flag = FALSE;
  // The first three go together; NextAlert and AutoAlert are read whatever
  // happened before; from AutoAlertDelta on, a failure ends the read.
  if (r.Fetch(u"ReminderID")) {
    if (ToLong(r.value.get(), &number)) reminder->SetID(number);
    if (r.Fetch(u"TodoItemID")) {
      if (ToLong(r.value.get(), &number)) reminder->SetTodoItemID(number);
      if (r.Double(u"Reminder", &real)) reminder->SetReminderDateTime(real);
    }
  }
  // Fetch sets `hr` anew, so a failure among the first three columns does not stop the read here.
  if (r.Double(u"NextAlert", &real)) reminder->SetNextAlertDateTime(real);
  if (r.Flag(u"AutoAlert", &flag)) reminder->SetIsAutoAlertEnabled(flag);
  if (!r.Fetch(u"AutoAlertDelta")) return r.hr;
  // From here on a NULL is not a failure: the setter is skipped and the reminder keeps what it
  // had.
  if (ToDouble(r.value.get(), &real)) reminder->SetAutoAlertDelta(real);
  if (!r.Fetch(u"LimitAutoAlertCount")) return r.hr;
  if (ToLong(r.value.get(), &number)) reminder->SetLimitAutoAlertCount(number);
  if (!r.Fetch(u"MaxAutoAlertCount")) return r.hr;
  if (ToLong(r.value.get(), &number)) reminder->SetMaxAutoAlertCount(number);
  if (!r.Fetch(u"AutoAlertIndex")) return r.hr;
  if (ToLong(r.value.get(), &number)) reminder->SetAutoAlertIndex(number);
  if (!r.Fetch(u"ReminderState")) return r.hr;
  if (ToLong(r.value.get(), &number)) reminder->SetReminderState(number);
  if (!r.Fetch(u"AlertAction")) return r.hr;
  // The column is a signed integer, so the bits are cast both ways: 0x80000000 is stored as
  // -2147483648 and comes back as 0x80000000.
  if (ToLong(r.value.get(), &number)) reminder->SetAlertAction(static_cast<DWORD>(number));
  // Pairs each text column with its setter, so that the four share one loop and the same rule for
  // failures and NULL.
  const struct {
    LPCTSTR column;
    void (CReminderItem::*set)(LPCTSTR);
  } texts[] = {{u"Email", &CReminderItem::SetEmail},
               {u"AppPath", &CReminderItem::SetAppPath},
               {u"AudioFile", &CReminderItem::SetAudioFile},
               {u"PPCAudioFile", &CReminderItem::SetPPCAudioFile}};
  for (const auto& [column, set] : texts) {
    if (!r.Fetch(column)) return r.hr;
    if (ToText(r.value.get(), &text)) (reminder->*set)(text.c_str());
  }
  return S_OK;
}

HRESULT WriteReminderRow(CeRow& row, const CReminderItem* reminder) {
  Writer w(row);
  // Dates go out as plain doubles, the form in which ReadReminderRow takes them back. The numbers
  // are written as they are, with no value turned into NULL.
  w.Int(u"ReminderID", reminder->GetID())
      .Int(u"TodoItemID", reminder->GetTodoItemID())
      .Real(u"Reminder", reminder->GetReminderDateTime())
      .Real(u"NextAlert", reminder->GetNextAlertDateTime())
      .Int(u"AutoAlert", reminder->GetIsAutoAlertEnabled())
      .Real(u"AutoAlertDelta", reminder->GetAutoAlertDelta())
      .Int(u"LimitAutoAlertCount", reminder->GetLimitAutoAlertCount())
      .Int(u"MaxAutoAlertCount", reminder->GetMaxAutoAlertCount())
      .Int(u"AutoAlertIndex", reminder->GetAutoAlertIndex())
      .Int(u"ReminderState", reminder->GetReminderState())
      .Int(u"AlertAction", static_cast<LONG>(reminder->GetAlertAction()))
      .Text(u"Email", reminder->GetEmail(), kReminderTextWidth)
      .Text(u"AppPath", reminder->GetAppPath(), kReminderTextWidth)
      .Text(u"AudioFile", reminder->GetAudioFile(), kReminderTextWidth)
      .Text(u"PPCAudioFile", reminder->GetPPCAudioFile(), kReminderTextWidth);
  return w.hr;
}

namespace {

// The nineteen values of a colour coding in column order, and whether a
// value of -1 alone (a colour) or any negative value is written as NULL.
struct ColorColumn {
  LPCTSTR name;
  CColorCodingItem::Value value;
  bool colour;
};
// Size, Bold and Italic must stay the first three rows, since ReadColorCodingRow handles them by
// hand and starts its loop at index 3.
const ColorColumn kColorColumns[] = {
    {u"Size", CColorCodingItem::kSize, false},
    {u"Bold", CColorCodingItem::kBold, false},
    {u"Italic", CColorCodingItem::kItalic, false},
    {u"Underline", CColorCodingItem::kUnderline, false},
    {u"StrikeThrough", CColorCodingItem::kStrikeThrough, false},
    {u"FontColor", CColorCodingItem::kFontColor, true},
    {u"HighlightColor", CColorCodingItem::kHighlightColor, true},
    {u"ChildrenIheritColorCoding", CColorCodingItem::kChildrenIheritColorCoding, false},
    {u"UnderlineColor", CColorCodingItem::kUnderlineColor, true},
    {u"SideBarColor", CColorCodingItem::kSideBarColor, true},
    {u"BackgroundColor1_1", CColorCodingItem::kBackgroundColor1_1, true},
    {u"BackgroundColor1_2", CColorCodingItem::kBackgroundColor1_2, true},
    {u"BackgroundColor2_1", CColorCodingItem::kBackgroundColor2_1, true},
    {u"BackgroundColor2_2", CColorCodingItem::kBackgroundColor2_2, true},
    {u"UnderlineEntireRowColor", CColorCodingItem::kUnderlineEntireRowColor, true},
    {u"UnderlineEntireRowthickness", CColorCodingItem::kUnderlineEntireRowthickness, false},
    {u"UnderlineDotted", CColorCodingItem::kUnderlineDotted, false},
    {u"BackgroundGradientToCenter", CColorCodingItem::kBackgroundGradientToCenter, false},
    {u"IndentRowLineAndBackground", CColorCodingItem::kIndentRowLineAndBackground, false},
};
// Stops the build when a value is added without a row here, or the reverse. It checks the count
// only, not that the names and values match.
static_assert(std::size(kColorColumns) == CColorCodingItem::kValueCount);

}  // namespace

HRESULT ReadColorCodingRow(CeRow& row, CColorCodingItem* colorCoding) {
  Reader r(row);
  LONG number = 0;
  std::u16string text;
  // ID, TodoItemID, Font and Size go together; Bold and Italic each on
  // their own; from Underline on, a failure ends the read.
  if (r.Fetch(u"ColorCodingID")) {
    if (ToLong(r.value.get(), &number)) colorCoding->SetID(number);
    if (r.Fetch(u"TodoItemID")) {
      if (ToLong(r.value.get(), &number)) colorCoding->SetTodoItemID(number);
      if (r.Fetch(u"Font")) {
        if (ToText(r.value.get(), &text)) colorCoding->SetFont(text.c_str());
        if (r.Long(u"Size", &number)) colorCoding->SetSize(number);
      }
    }
  }
  if (r.Long(u"Bold", &number)) colorCoding->SetBold(number);
  if (r.Long(u"Italic", &number)) colorCoding->SetItalic(number);
  // Index 3 is Underline; the loop takes the remaining sixteen columns, up to
  // IndentRowLineAndBackground.
  for (size_t i = 3; i < std::size(kColorColumns); ++i) {
    if (!r.Fetch(kColorColumns[i].name)) return r.hr;
    // A NULL skips the setter, so the colour coding keeps the value it had before the read.
    if (ToLong(r.value.get(), &number)) colorCoding->SetValue(kColorColumns[i].value, number);
  }
  return S_OK;
}

HRESULT WriteColorCodingRow(CeRow& row, const CColorCodingItem* colorCoding) {
  Writer w(row);
  w.Int(u"ColorCodingID", colorCoding->GetID())
      .Int(u"TodoItemID", colorCoding->GetTodoItemID())
      .Text(u"Font", colorCoding->GetFont(), kFontWidth);
  for (const ColorColumn& column : kColorColumns) {
    LONG value = colorCoding->GetValue(column.value);
    // The writer's name of the strike-through column differs in case.
    LPCTSTR name = column.value == CColorCodingItem::kStrikeThrough ? u"Strikethrough" : column.name;
    // For -1 both kinds give NULL. For -5 a colour is stored as -5, while a size or a style
    // becomes NULL; 0 is stored for both.
    w.IntOrNull(name, value, column.colour ? value == -1 : value < 0);
  }
  return w.hr;
}

HRESULT ReadFlagRow(CeRow& row, CFlagItem* flag) {
  Reader r(row);
  LONG number = 0;
  std::u16string text;
  // The caption is tried only when FlagID could be fetched, but the columns below are read in
  // either case.
  if (r.Fetch(u"FlagID")) {
    if (ToLong(r.value.get(), &number)) flag->SetID(number);
    if (r.Text(u"Caption", &text)) flag->SetCaption(text.c_str());
  }
  // These three are optional: a failed fetch or a NULL leaves the flag's value and the read goes
  // on.
  if (r.Long(u"HideInSelector", &number)) flag->SetHideInSelector(number);
  if (r.Long(u"Index", &number)) flag->SetIndex(number);
  if (r.Long(u"Shortcut", &number)) flag->SetShortcut(number);
  if (r.Fetch(u"Icon")) {
    const VARIANT& icon = r.value.get();
    // An empty or NULL icon leaves the flag's icon alone. Otherwise SetIcon gets the bytes of this
    // row only, which may be one piece of a longer icon.
    if (icon.vt == (VT_ARRAY | VT_UI1) && icon.parray->rgsabound[0].cElements > 0) {
      flag->SetIcon(static_cast<const BYTE*>(icon.parray->pvData), icon.parray->rgsabound[0].cElements);
    }
  } else if (r.hr != ADO_E_ITEMNOTFOUND) {
    return r.hr;  // only a query without the icon may lack it
  }
  if (!r.Fetch(u"UID")) return r.hr;
  if (ToText(r.value.get(), &text)) flag->SetUID(text.c_str());
  LONGLONG version = 0;
  // Version returns false only after a failed Fetch, never for a NULL half, so `hr` holds a
  // failure here.
  if (!r.Version(&version)) return r.hr;
  flag->SetVer(version);
  return S_OK;
}

// Writes one row of a flag, with the icon bytes from `first` on, at most kIconPiece of them. The
// other columns are written in full in each row, whatever the piece; `sequence` comes from the
// caller.
HRESULT WriteFlagRow(CeRow& row, const CFlagItem* flag, size_t first, LONG sequence) {
  size_t length = flag->GetIconLength();
  AdoVariant icon = AdoVariant::Null();
  // With 10 bytes and first = 8, two bytes are left to write. At first = 10, or without an icon,
  // the column is NULL; the test also keeps the subtraction from wrapping.
  if (first < length) icon = AdoVariant::Bytes(flag->GetIcon() + first, std::min(length - first, kIconPiece));
  Writer w(row);
  w.Int(u"FlagID", flag->GetID())
      .Int(u"SequenceNo", sequence)
      .Text(u"Caption", flag->GetCaption(), kFlagCaptionWidth)
      .Int(u"HideInSelector", flag->GetHideInSelector())
      .Int(u"Index", flag->GetIndex())
      .Int(u"Shortcut", flag->GetShortcut())
      .Set(u"Icon", icon)
      .Text(u"UID", flag->GetUID(), 0)
      .Version(flag->GetVer());
  return w.hr;
}

// Reads by position: the query must select view ID, to-do item ID, item index, low version half
// and high version half, in this order. Another order would fill the wrong members without an
// error.
HRESULT ReadViewIndexRow(CeRow& row, CTodoViewIndexItem* entry) {
  Reader r(row);
  LONG number = 0;
  entry->SetID(1);
  // LONG{0} selects the overload by position exactly; a bare 0 is also a null pointer constant and
  // could stand for a name.
  if (!r.Fetch(LONG{0})) return r.hr;
  if (ToLong(r.value.get(), &number)) entry->SetViewID(number);
  if (!r.Fetch(LONG{1})) return r.hr;
  if (ToLong(r.value.get(), &number)) entry->SetTodoItemID(number);
  if (!r.Fetch(LONG{2})) return r.hr;
  if (ToLong(r.value.get(), &number)) entry->SetItemIndex(number);
  AdoVariant low;
  if (!r.Fetch(LONG{3})) return r.hr;
  // Moved out because the next Fetch overwrites r.value, and both halves are needed at once below.
  low = std::move(r.value);
  if (!r.Fetch(LONG{4})) return r.hr;
  entry->SetVer(CeValues::Version(low.get(), r.value.get()));
  return S_OK;
}

HRESULT WriteViewIndexRow(CeRow& row, const CTodoViewIndexItem* entry) {
  Writer w(row);
  // Unlike the reader, this goes by column name, so the recordset used for writing may have its
  // columns in any order.
  w.Int(u"ViewID", entry->GetViewID())
      .Int(u"TodoItemID", entry->GetTodoItemID())
      .Int(u"ItemIndex", entry->GetItemIndex())
      .Version(entry->GetVer());
  return w.hr;
}

}  // namespace CeRows
