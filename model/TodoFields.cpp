#include "model/TodoFields.h"

#include "model/TodoItem.h"
#include "model/TodoRowRead.h"

#include <array>

namespace {

const std::array<TodoFieldInfo, kTodoFieldCount> kFields = {{
#define TODO_FIELD_INFO(Name, Kind, Default, Access, Size, Read, Null, Change, Csv, Home)                      \
  {#Name, u## #Name, TodoKind::Kind, TodoAccess::Access, Size, TodoReadRule::Read, TodoNullRule::Null, \
   TodoChangeRule::Change, TodoCsv::Csv},
    TODO_ITEM_FIELDS(TODO_FIELD_INFO)
#undef TODO_FIELD_INFO
}};

// A getter's value, and whether it counts as not there (a date not set, a
// span not valid, an empty text).
struct Raw {
  TodoValue value;
  bool unset = false;
};

Raw RawOf(LONG value) { return {TodoValue::MakeInt(value)}; }
Raw RawOf(LONGLONG value) { return {TodoValue::MakeInt64(value)}; }
Raw RawOf(double value) { return {TodoValue::MakeDouble(value)}; }
Raw RawOf(const COleDateTime& date) {
  bool set = CTodoItem::IsDateSet(date);
  return {TodoValue::MakeDouble(set ? date.m_dt : 0.0), !set};
}
Raw RawOf(const COleDateTimeSpan& span) {
  return {TodoValue::MakeDouble(static_cast<double>(span)), span.GetStatus() != COleDateTimeSpan::valid};
}
Raw RawOf(const CString& text) { return {TodoValue::MakeText(text), text.IsEmpty() != FALSE}; }

Raw GetRaw(const CTodoItem& item, TodoField field) {
  switch (field) {
    case TodoField::TodoItemID:
      return RawOf(item.GetID());
#define TODO_GET_CASE_Id(Name)
#define TODO_GET_CASE_Value(Name) \
  case TodoField::Name:           \
    return RawOf(item.Get##Name());
#define TODO_GET_CASE_Int TODO_GET_CASE_Value
#define TODO_GET_CASE_Flag TODO_GET_CASE_Value
#define TODO_GET_CASE_Int64 TODO_GET_CASE_Value
#define TODO_GET_CASE_Double TODO_GET_CASE_Value
#define TODO_GET_CASE_Date TODO_GET_CASE_Value
#define TODO_GET_CASE_Span TODO_GET_CASE_Value
#define TODO_GET_CASE_Text TODO_GET_CASE_Value
#define TODO_GET_CASE(Name, Kind, ...) TODO_GET_CASE_##Kind(Name)
      TODO_ITEM_FIELDS(TODO_GET_CASE)
#undef TODO_GET_CASE
  }
  return {};
}

// A value handed to a setter as the setter's parameter type.
struct Arg {
  // A reference, so an Arg must not outlive the value. The setter's parameter type picks the
  // conversion, which lets one macro serve every kind.
  const TodoValue& value;
  operator LONG() const { return value.AsInt(); }
  operator LONGLONG() const { return value.AsInt64(); }
  operator double() const { return value.AsDouble(); }
  operator COleDateTime() const { return COleDateTime(value.AsDouble()); }
  operator COleDateTimeSpan() const { return COleDateTimeSpan(value.AsDouble()); }
  operator LPCTSTR() const { return value.text.GetString(); }
};

}  // namespace

const TodoFieldInfo& GetTodoFieldInfo(TodoField field) { return kFields[static_cast<size_t>(field)]; }

TodoValue GetTodoFieldValue(const CTodoItem& item, TodoField field) { return GetRaw(item, field).value; }

void SetTodoFieldValue(CTodoItem& item, TodoField field, const TodoValue& value) {
  switch (field) {
    case TodoField::TodoItemID:
      item.SetID(value.AsInt());
      return;
#define TODO_SET_CASE_Id(Name)
#define TODO_SET_CASE_Value(Name)   \
  case TodoField::Name:             \
    item.Set##Name(Arg{value});     \
    return;
#define TODO_SET_CASE_Int TODO_SET_CASE_Value
#define TODO_SET_CASE_Flag TODO_SET_CASE_Value
#define TODO_SET_CASE_Int64 TODO_SET_CASE_Value
#define TODO_SET_CASE_Double TODO_SET_CASE_Value
#define TODO_SET_CASE_Date TODO_SET_CASE_Value
#define TODO_SET_CASE_Span TODO_SET_CASE_Value
#define TODO_SET_CASE_Text TODO_SET_CASE_Value
#define TODO_SET_CASE(Name, Kind, ...) TODO_SET_CASE_##Kind(Name)
    TODO_ITEM_FIELDS(TODO_SET_CASE)
#undef TODO_SET_CASE
  }
}

TodoValue GetTodoColumnValue(const CTodoItem& item, const TodoColumn& column) {
  Raw raw = GetRaw(item, column.field);
  if (column.half != TodoColumn::Whole) {
    auto whole = static_cast<ULONGLONG>(raw.value.AsInt64());
    // A whole of 0x0000000500000007 gives Low32 7 and High32 5; halves return here without passing
    // a null rule.
    return TodoValue::MakeInt(static_cast<LONG>(column.half == TodoColumn::Low32 ? whole & 0xFFFFFFFFu : whole >> 32));
  }
  bool isNull = false;
  switch (column.NullRule()) {
    case TodoNullRule::Table:
    case TodoNullRule::Never:
      break;
    case TodoNullRule::BelowOne:
      isNull = raw.value.AsInt64() < 1;
      break;
    case TodoNullRule::BelowZero:
      isNull = raw.value.AsInt64() < 0;
      break;
    case TodoNullRule::NotPositive:
      // The negated test also turns a NaN into NULL, which a plain `<= 0.0` would let through.
      isNull = !(raw.value.AsDouble() > 0.0);
      break;
    case TodoNullRule::EmptyText:
    case TodoNullRule::UnsetDate:
      isNull = raw.unset;
      break;
    case TodoNullRule::UnscheduledUnsetDate:
      // A scheduled item's unset date goes out as 0.0 instead of NULL.
      isNull = raw.unset && item.IsUnscheduled();
      break;
  }
  return isNull ? TodoValue() : std::move(raw.value);
}

void CTodoRowReader::Apply(const TodoColumn& column, const TodoValue& value) {
  CTodoItem& item = *m_item;
  if (column.half != TodoColumn::Whole) {
    // The halves of a 32-bit pair; a NULL half is 0.
    auto half = static_cast<LONGLONG>(static_cast<ULONG>(value.AsInt()));
    (column.half == TodoColumn::Low32 ? m_verLow : m_verHigh) = half;
    // Runs after each half, with the other as read so far or 0: Low32 7, then High32 5, sets 7 and
    // then 0x500000007. Widening through ULONG keeps a half of -1 to 32 bits, so it cannot spill
    // into the other.
    SetTodoFieldValue(item, column.field, TodoValue::MakeInt64(static_cast<LONGLONG>(
                                              (static_cast<ULONGLONG>(m_verHigh) << 32) | static_cast<ULONGLONG>(m_verLow))));
    return;
  }
  // The row's schedule type starts at 0, so the ScheduleType column has to come before the dates
  // read by the ScheduledDate rule.
  ApplyTodoRead(column.ReadRule(), value.IsNull(), value, item, m_scheduleType,
                [&](const TodoValue& read) { SetTodoFieldValue(item, column.field, read); });
}
