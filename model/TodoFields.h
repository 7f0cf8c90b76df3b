// The task's stored fields, listed once.
//
// Using it from a store: name your TodoItems columns as an array of
// TodoColumn in your own order (a subset is fine), e.g.
//   constexpr TodoColumn kMyColumns[] = {{TodoField::TodoItemID, "INT IDENTITY"},
//                                        {TodoField::Caption}, ...};
// then take the texts from storage/TodoColumnText.h (creation text, column
// and "Name=?" lists), write each column's GetTodoColumnValue() and read a
// row by handing each column's value, in your order, to one CTodoRowReader.
// A column keeps the field's null and read rules unless it names its own;
// `half` splits the 64-bit Ver into two 32-bit columns.
//
// Each line of TODO_ITEM_FIELDS says, for one field:
//   Name     the field's name: its column in every store and dataset, and the
//            stem of its accessors (GetName / SetName).
//   Kind     the value's kind (TodoKind).
//   Default  the value CTodoItem::Reset gives.
//   Access   Plain: a member with generated accessors; Custom: a member whose
//            accessors CTodoItem writes (clamps, schedule rules); Derived: no
//            member of its own (the record ID, the lead time).
//   Size     the longest text in characters (texts only).
//   Read     how a store applies a value it read (TodoReadRule).
//   Null     when a store writes NULL instead of the value (TodoNullRule).
//   Change   how the database updater compares a dataset item with the stored
//            one (TodoChangeRule).
//   Csv      how a dataset carries it: Number, or Date as date text.
//   Home     where CTodoItem keeps the member: Own, in the task; Rare, in a
//            block the task makes only when one of these fields leaves its
//            default (goals and recurrence: most tasks have neither).
// The lines are in the order of the SQLite TodoItems table. The byte record
// (CTodoItem::ToByteArray) is frozen and written by hand: a new field goes
// there as well, behind a new record version.
//
// Thread rules: constant data and functions of their arguments; any thread.
#pragma once

#include "model/TodoDates.h"
#include "model/TodoText.h"
#include "platform/base/OleDateTime.h"
#include "platform/base/OleDateTimeSpan.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <cstddef>

// clang-format off
#define TODO_ITEM_FIELDS(X)                                                                                  \
  /* Name                 Kind    Default                 Access   Size Read           Null           Change  Csv     Home */ \
  X(TodoItemID,            Id,     0,                      Derived, 0,   Always,        Never,         No,     Number, Own) \
  X(ParentItemID,          Int,    -1,                     Plain,   0,   Positive,      BelowOne,      Parent, Number, Own) \
  X(ItemIndex,             Int,    -1,                     Plain,   0,   Always,        Never,         Exact,  Number, Own) \
  X(Caption,               Text,   {},                     Custom,  255, WhenPresent,   EmptyText,     Exact,  Number, Own) \
  X(IsComplete,            Flag,   FALSE,                  Custom,  0,   WhenPresent,   Never,         Exact,  Number, Own) \
  X(Importance,            Int,    100,                    Custom,  0,   WhenPresent,   Never,         Exact,  Number, Own) \
  X(Urgency,               Int,    100,                    Custom,  0,   WhenPresent,   Never,         Exact,  Number, Own) \
  X(HideInToDo,            Flag,   FALSE,                  Custom,  0,   WhenPresent,   Never,         Exact,  Number, Own) \
  X(HideInToDoThisTask,    Flag,   FALSE,                  Custom,  0,   WhenPresent,   Never,         Exact,  Number, Own) \
  X(GoalFor,               Int,    0,                      Plain,   0,   WhenPresent,   BelowOne,      Exact,  Number, Rare) \
  X(ScheduleType,          Int,    0,                      Plain,   0,   ScheduleType,  Never,         Exact,  Number, Own) \
  X(CompletionDateTime,    Date,   NullDate(),             Plain,   0,   Date,          UnsetDate,     No,     Date,   Own) \
  X(DueDateTime,           Date,   NullDate(),             Custom,  0,   ScheduledDate, UnscheduledUnsetDate, Second, Date,   Own) \
  X(LeadTime,              Double, 0.0,                    Derived, 0,   Never,         NotPositive,   Second, Number, Own) \
  X(EstimateMin,           Double, 0.0,                    Custom,  0,   Always,        NotPositive,   Second, Number, Own) \
  X(EstimateMax,           Double, 0.0,                    Custom,  0,   Always,        NotPositive,   Second, Number, Own) \
  X(RecType,               Int,    -1,                     Custom,  0,   RecType,       BelowZero,     Exact,  Number, Own) \
  X(RecStartDate,          Date,   NullDate(),             Plain,   0,   Date,          UnsetDate,     Second, Number, Rare) \
  X(RecEndDate,            Date,   NullDate(),             Plain,   0,   Date,          UnsetDate,     Second, Number, Rare) \
  X(RecOccurrences,        Int,    -1,                     Plain,   0,   WhenPresent,   BelowOne,      Exact,  Number, Rare) \
  X(RecInterval,           Int,    -1,                     Plain,   0,   WhenPresent,   BelowOne,      Exact,  Number, Rare) \
  X(RecInstance,           Int,    -1,                     Plain,   0,   WhenPresent,   BelowOne,      Exact,  Number, Rare) \
  X(RecDOWMask,            Int,    -1,                     Plain,   0,   WhenPresent,   BelowOne,      Exact,  Number, Rare) \
  X(RecDayOfMonth,         Int,    -1,                     Plain,   0,   WhenPresent,   BelowOne,      Exact,  Number, Rare) \
  X(RecMonthOfYear,        Int,    -1,                     Plain,   0,   WhenPresent,   BelowOne,      Exact,  Number, Rare) \
  X(RecUseCompletionDate,  Flag,   FALSE,                  Custom,  0,   Always,        BelowOne,      Exact,  Number, Rare) \
  X(RecUncompleteSubtasks, Flag,   0,                      Plain,   0,   Flag,          Never,         Exact,  Number, Rare) \
  X(RecGeneratedCount,     Int,    -1,                     Plain,   0,   WhenPresent,   BelowOne,      Exact,  Number, Rare) \
  X(CompleteInOrder,       Flag,   FALSE,                  Custom,  0,   Always,        Never,         Exact,  Number, Own) \
  X(Effort,                Int,    50,                     Custom,  0,   Always,        BelowZero,     Exact,  Number, Own) \
  X(Satisfaction,          Int,    -1,                     Plain,   0,   WhenPresent,   BelowOne,      No,     Number, Own) \
  X(IsProject,             Flag,   FALSE,                  Custom,  0,   Always,        Never,         Exact,  Number, Own) \
  X(ProjectStatus,         Int,    0,                      Plain,   0,   Always,        Never,         Exact,  Number, Own) \
  X(NoteID,                Int,    -1,                     Plain,   0,   Always,        BelowOne,      No,     Number, Own) \
  X(CreatedDate,           Date,   NullDate(),             Plain,   0,   Date,          UnsetDate,     Second, Date,   Own) \
  X(LastModified,          Date,   NullDate(),             Plain,   0,   Date,          UnsetDate,     No,     Date,   Own) \
  X(IsExpanded,            Flag,   FALSE,                  Custom,  0,   Always,        Never,         No,     Number, Own) \
  X(RecUncomplIfCompl,     Flag,   0,                      Plain,   0,   Flag,          Never,         No,     Number, Rare) \
  X(RecHourDelta,          Span,   COleDateTimeSpan(0.0),  Custom,  0,   Always,        UnsetDate,     Second, Number, Rare) \
  X(RecDNCCCopy,           Flag,   0,                      Plain,   0,   Always,        Never,         Exact,  Number, Rare) \
  X(RecRecurWSC,           Int,    0,                      Plain,   0,   Always,        Never,         Exact,  Number, Rare) \
  X(UID,                   Text,   {},                     Custom,  38,  WhenPresent,   Never,         No,     Number, Own) \
  X(Ver,                   Int64,  0,                      Custom,  0,   Always,        Never,         No,     Number, Own) \
  X(DependOper,            Int,    0,                      Plain,   0,   Always,        Never,         Exact,  Number, Own) \
  X(StartDateTime,         Date,   NullDate(),             Custom,  0,   ScheduledDate, UnscheduledUnsetDate, Second, Date,   Own) \
  X(FlagID,                Int,    -1,                     Plain,   0,   Always,        BelowOne,      Exact,  Number, Own) \
  X(Starred,               Flag,   FALSE,                  Custom,  0,   Always,        Never,         FromV3, Number, Own) \
  X(StarToggleDateTime,    Date,   NullDate(),             Plain,   0,   Date,          UnsetDate,     No,     Date,   Own)
// clang-format on

enum class TodoField : int {
#define TODO_FIELD_ID(Name, ...) Name,
  TODO_ITEM_FIELDS(TODO_FIELD_ID)
#undef TODO_FIELD_ID
};

#define TODO_FIELD_COUNT_ONE(...) +1
constexpr int kTodoFieldCount = 0 TODO_ITEM_FIELDS(TODO_FIELD_COUNT_ONE);
#undef TODO_FIELD_COUNT_ONE

// What a field holds. Flags are 32-bit integers whose meaning is 0 or not 0.
enum class TodoKind : BYTE { Id, Int, Flag, Int64, Double, Date, Span, Text };

// How a store applies a value it read from a row, in the row's column order.
enum class TodoReadRule : BYTE {
  Table,          // in a TodoColumn: the field's rule from the table
  Never,          // not read
  Always,         // a NULL reads as 0, 0.0 or empty
  WhenPresent,    // a NULL leaves the item's value
  Positive,       // only a value above 0
  Flag,           // always, anything but 0 as 1
  Date,           // only a value above 100.0
  ScheduledDate,  // as Date, and only when the row's ScheduleType is not 0
  ScheduleType,   // always; the row's ScheduleType for the rules after it
  RecType,        // when present and not -1; then the row's ScheduleType again
};

// When a store writes NULL instead of the field's value.
enum class TodoNullRule : BYTE {
  Table,                 // in a TodoColumn: the field's rule from the table
  Never,                 // always the value (an empty text as an empty text)
  BelowOne,              // an integer below 1
  BelowZero,             // an integer below 0
  NotPositive,           // a number of 0.0 or less
  EmptyText,             // an empty text
  UnsetDate,             // a date that is not set, a span that is not valid
  UnscheduledUnsetDate,  // an unscheduled item's date that is not set
};

// How the database updater compares a field of a dataset item with the stored one.
enum class TodoChangeRule : BYTE {
  No,      // not compared: a change here alone is no change
  Exact,   // equal values
  Second,  // numbers within one second (1/86400 day)
  Parent,  // both top-level (not above 0) or the same parent
  FromV3,  // equal values, compared only for datasets of file version 3 and later
};

enum class TodoCsv : BYTE { Number, Date };

enum class TodoAccess : BYTE { Plain, Custom, Derived };

struct TodoFieldInfo {
  const char* name;
  const char16_t* wideName;
  TodoKind kind;
  TodoAccess access;
  int size;
  TodoReadRule read;
  TodoNullRule null;
  TodoChangeRule change;
  TodoCsv csv;
};

const TodoFieldInfo& GetTodoFieldInfo(TodoField field);
inline const char* GetTodoFieldName(TodoField field) { return GetTodoFieldInfo(field).name; }

// One column of a store's TodoItems table.
struct TodoColumn {
  enum Half : BYTE { Whole, Low32, High32 };

  TodoField field;
  const char* type = nullptr;  // the store's type text in its creation statement
  TodoNullRule null = TodoNullRule::Table;
  TodoReadRule read = TodoReadRule::Table;
  Half half = Whole;             // Int64 fields: the whole value or one 32-bit half
  const char* name = nullptr;  // the column's name when not the field's

  const char* Name() const { return name != nullptr ? name : GetTodoFieldName(field); }
  TodoNullRule NullRule() const { return null != TodoNullRule::Table ? null : GetTodoFieldInfo(field).null; }
  TodoReadRule ReadRule() const { return read != TodoReadRule::Table ? read : GetTodoFieldInfo(field).read; }
};

// A field's value as it crosses to a store or a dataset.
struct TodoValue {
  enum Type : BYTE { Null, Int, Int64, Double, Text };

  Type type = Null;
  LONGLONG number = 0;  // Int and Int64
  double real = 0.0;    // Double
  CString text;         // Text

  static TodoValue MakeInt(LONG value) { return {Int, value, 0.0, {}}; }
  static TodoValue MakeInt64(LONGLONG value) { return {Int64, value, 0.0, {}}; }
  static TodoValue MakeDouble(double value) { return {Double, 0, value, {}}; }
  static TodoValue MakeText(CString value) { return {Text, 0, 0.0, std::move(value)}; }

  bool IsNull() const { return type == Null; }
  // The value as the other kinds read it; NULL as 0, 0.0 or empty.
  LONG AsInt() const { return static_cast<LONG>(AsInt64()); }
  LONGLONG AsInt64() const { return type == Double ? static_cast<LONGLONG>(real) : number; }
  double AsDouble() const { return type == Double ? real : static_cast<double>(number); }
};

class CTodoItem;

// The field as the item's getter gives it (own values, never inherited): a
// date as its value when set and 0.0 when not, a span as its days, a flag as
// the getter's 0 or 1. Never NULL.
TodoValue GetTodoFieldValue(const CTodoItem& item, TodoField field);
// Sets the field through the item's setter (so clamps and the schedule rules
// apply); NULL sets 0, 0.0 or empty.
void SetTodoFieldValue(CTodoItem& item, TodoField field, const TodoValue& value);

// The value a store writes into the column: the field's value, NULL by the
// column's null rule, or one 32-bit half of it.
TodoValue GetTodoColumnValue(const CTodoItem& item, const TodoColumn& column);

// Applies the values of one row to an item, column by column in the store's
// order, by each column's read rule. One reader serves one row.
class CTodoRowReader {
 public:
  explicit CTodoRowReader(CTodoItem* item) : m_item(item) {}
  void Apply(const TodoColumn& column, const TodoValue& value);

 private:
  CTodoItem* m_item;
  LONG m_scheduleType = 0;
  LONGLONG m_verLow = 0;
  LONGLONG m_verHigh = 0;
};

// --- What CTodoItem builds from the table.

template <TodoKind>
struct TodoMember;
template <> struct TodoMember<TodoKind::Int> { using Type = LONG; };
template <> struct TodoMember<TodoKind::Flag> { using Type = BOOL; };
template <> struct TodoMember<TodoKind::Int64> { using Type = LONGLONG; };
template <> struct TodoMember<TodoKind::Double> { using Type = double; };
template <> struct TodoMember<TodoKind::Date> { using Type = COleDateTime; };
template <> struct TodoMember<TodoKind::Span> { using Type = COleDateTimeSpan; };
template <> struct TodoMember<TodoKind::Text> { using Type = CTodoText; };

// Inside CTodoItem: a member per field that has one, with its default.
// TODO_MEMBERS(Home) declares the fields of that home, the 8-byte ones
// before the 4-byte ones so that no padding falls between them. The dates
// of the task's own home have no member of their own: their values and
// statuses lie together in one CTodoDates (TodoDates.h), at the slots of
// TodoOwnDate.
template <TodoField>
struct TodoFieldMember {
  template <TodoKind Kind>
  using Type = typename TodoMember<Kind>::Type;
};
// The UID: 16 bytes for one in GUID form instead of a text.
template <>
struct TodoFieldMember<TodoField::UID> {
  template <TodoKind>
  using Type = CTodoUid;
};
#define TODO_MEMBER_DECL(Name, Kind, Default) \
  TodoFieldMember<TodoField::Name>::Type<TodoKind::Kind> Name = Default;
#define TODO_IF_WIDE_Id(code)
#define TODO_IF_WIDE_Int(code)
#define TODO_IF_WIDE_Flag(code)
#define TODO_IF_WIDE_Int64(code) code
#define TODO_IF_WIDE_Double(code) code
#define TODO_IF_WIDE_Date(code) code
#define TODO_IF_WIDE_Span(code) code
#define TODO_IF_WIDE_Text(code) code
#define TODO_IF_NARROW_Id(code)
#define TODO_IF_NARROW_Int(code) code
#define TODO_IF_NARROW_Flag(code) code
#define TODO_IF_NARROW_Int64(code)
#define TODO_IF_NARROW_Double(code)
#define TODO_IF_NARROW_Date(code)
#define TODO_IF_NARROW_Span(code)
#define TODO_IF_NARROW_Text(code)
#define TODO_IF_HOME_Own_Own(code) code
#define TODO_IF_HOME_Own_Rare(code)
#define TODO_IF_HOME_Rare_Own(code)
#define TODO_IF_HOME_Rare_Rare(code) code
// `own_date` for a date of the task's own home, else `other`.
#define TODO_IF_OWN_DATE(Kind, Home, own_date, other) TODO_IF_OWN_DATE_##Home(TODO_IF_DATE_##Kind, own_date, other)
#define TODO_IF_OWN_DATE_Own(is_date, own_date, other) is_date(own_date, other)
#define TODO_IF_OWN_DATE_Rare(is_date, own_date, other) other
#define TODO_IF_DATE_Id(date, other) other
#define TODO_IF_DATE_Int(date, other) other
#define TODO_IF_DATE_Flag(date, other) other
#define TODO_IF_DATE_Int64(date, other) other
#define TODO_IF_DATE_Double(date, other) other
#define TODO_IF_DATE_Date(date, other) date
#define TODO_IF_DATE_Span(date, other) other
#define TODO_IF_DATE_Text(date, other) other
#define TODO_MEMBER_OF(Width, Wanted, Name, Kind, Default, Access, Home) \
  TODO_IF_OWN_DATE(Kind, Home, ,                                        \
                   TODO_IF_MEMBER_##Access(TODO_IF_HOME_##Wanted##_##Home(TODO_IF_##Width##_##Kind(TODO_MEMBER_DECL(Name, Kind, Default)))))
#define TODO_WIDE_MEMBER_Own(Name, Kind, Default, Access, Size, Read, Null, Change, Csv, Home) \
  TODO_MEMBER_OF(WIDE, Own, Name, Kind, Default, Access, Home)
#define TODO_NARROW_MEMBER_Own(Name, Kind, Default, Access, Size, Read, Null, Change, Csv, Home) \
  TODO_MEMBER_OF(NARROW, Own, Name, Kind, Default, Access, Home)
#define TODO_WIDE_MEMBER_Rare(Name, Kind, Default, Access, Size, Read, Null, Change, Csv, Home) \
  TODO_MEMBER_OF(WIDE, Rare, Name, Kind, Default, Access, Home)
#define TODO_NARROW_MEMBER_Rare(Name, Kind, Default, Access, Size, Read, Null, Change, Csv, Home) \
  TODO_MEMBER_OF(NARROW, Rare, Name, Kind, Default, Access, Home)
#define TODO_MEMBERS(Home) TODO_ITEM_FIELDS(TODO_WIDE_MEMBER_##Home) TODO_ITEM_FIELDS(TODO_NARROW_MEMBER_##Home)

// The slots of the task's own dates in its CTodoDates: kTodoOwnDate<field>.
#define TODO_IS_OWN_DATE(Name, Kind, Default, Access, Size, Read, Null, Change, Csv, Home) \
  TODO_IF_OWN_DATE(Kind, Home, true, false),
constexpr bool kTodoIsOwnDate[] = {TODO_ITEM_FIELDS(TODO_IS_OWN_DATE)};
#undef TODO_IS_OWN_DATE
constexpr int TodoOwnDateSlot(int fieldIndex) {
  int slot = 0;
  for (int i = 0; i < fieldIndex; ++i) slot += kTodoIsOwnDate[i] ? 1 : 0;
  return slot;
}
template <TodoField Field>
inline constexpr int kTodoOwnDate = TodoOwnDateSlot(static_cast<int>(Field));
constexpr int kTodoOwnDateCount = TodoOwnDateSlot(kTodoFieldCount);

// `code` for the fields that are members of CTodoItem.
#define TODO_IF_MEMBER_Plain(code) code
#define TODO_IF_MEMBER_Custom(code) code
#define TODO_IF_MEMBER_Derived(code)

// `own` or `rare` by the field's home.
#define TODO_BY_HOME_Own(own, rare) own
#define TODO_BY_HOME_Rare(own, rare) rare

// Inside CTodoItem: the accessors of the Plain fields. A rare field is read
// from the task's rare block (or the defaults) and written through
// SetRareField, which makes the block only for a value other than the default.
#define TODO_GET_FIELD(Name, Home) TODO_BY_HOME_##Home(m_f.Name, Rare().Name)
#define TODO_SET_FIELD(Name, Home, value) TODO_BY_HOME_##Home(m_f.Name = (value), SetRareField(&RareFields::Name, value))
#define TODO_GET_DATE(Name, Home) TODO_BY_HOME_##Home(m_f.Dates.Get(kTodoOwnDate<TodoField::Name>), Rare().Name)
#define TODO_SET_DATE(Name, Home, value) \
  TODO_BY_HOME_##Home(m_f.Dates.Set(kTodoOwnDate<TodoField::Name>, value), SetRareField(&RareFields::Name, value))
#define TODO_ACCESSORS_Int(Name, Home)                      \
  LONG Get##Name() const { return TODO_GET_FIELD(Name, Home); } \
  void Set##Name(LONG value) { TODO_SET_FIELD(Name, Home, value); }
#define TODO_ACCESSORS_Flag(Name, Home) TODO_ACCESSORS_Int(Name, Home)
#define TODO_ACCESSORS_Date(Name, Home)                                                   \
  COleDateTime Get##Name() const { return TODO_GET_DATE(Name, Home); }                    \
  void Set##Name(const COleDateTime& date) { TODO_SET_DATE(Name, Home, date); }           \
  BOOL Is##Name##Null() const { return IsDateSet(TODO_GET_DATE(Name, Home)) ? FALSE : TRUE; } \
  void Set##Name##Null() { TODO_SET_DATE(Name, Home, NullDate()); }
#define TODO_ACCESSORS_Plain(Name, Kind, Home) TODO_ACCESSORS_##Kind(Name, Home)
#define TODO_ACCESSORS_Custom(Name, Kind, Home)
#define TODO_ACCESSORS_Derived(Name, Kind, Home)
#define TODO_ACCESSORS(Name, Kind, Default, Access, Size, Read, Null, Change, Csv, Home) \
  TODO_ACCESSORS_##Access(Name, Kind, Home)
