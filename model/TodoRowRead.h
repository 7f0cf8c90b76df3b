// Reading a store's row into a task, column by column. CTodoRowReader
// (TodoFields.h) applies any column of any store through ApplyTodoRead; a
// store that knows a column's field and rule ahead may call it with the
// field's own setter (SetTodoFieldNumber) and a number read straight from its
// engine, so that a row of a large load passes through no TodoValue.
//
// Thread rules: functions of their arguments; as the task they set.
#pragma once

#include "model/TodoFields.h"
#include "model/TodoItem.h"

// A value as the read rules test it: a number of the field's kind (0 for
// NULL) or a TodoValue.
inline LONG TodoReadInt(LONG value) { return value; }
inline LONG TodoReadInt(LONGLONG value) { return static_cast<LONG>(value); }
inline LONG TodoReadInt(double value) { return static_cast<LONG>(static_cast<LONGLONG>(value)); }
inline LONG TodoReadInt(const TodoValue& value) { return value.AsInt(); }
inline double TodoReadDouble(LONG value) { return value; }
inline double TodoReadDouble(LONGLONG value) { return static_cast<double>(value); }
inline double TodoReadDouble(double value) { return value; }
inline double TodoReadDouble(const TodoValue& value) { return value.AsDouble(); }
// The value a Flag rule sets: 1 for anything but 0.
inline LONG TodoReadFlag(LONG value) { return value != 0 ? 1 : 0; }
inline LONGLONG TodoReadFlag(LONGLONG value) { return TodoReadInt(value) != 0 ? 1 : 0; }
inline double TodoReadFlag(double value) { return TodoReadInt(value) != 0 ? 1.0 : 0.0; }
inline TodoValue TodoReadFlag(const TodoValue& value) { return TodoValue::MakeInt(value.AsInt() != 0 ? 1 : 0); }

// Applies one column's value by its read rule; `set` hands a value to the
// field's setter. `scheduleType` carries the row's ScheduleType from its
// column to the rules after it.
template <class Value, class Set>
void ApplyTodoRead(TodoReadRule rule, bool isNull, const Value& value, CTodoItem& item, LONG& scheduleType,
                   Set set) {
  switch (rule) {
    case TodoReadRule::Table:
    case TodoReadRule::Never:
      return;
    case TodoReadRule::Always:
      set(value);
      return;
    case TodoReadRule::WhenPresent:
      if (!isNull) set(value);
      return;
    case TodoReadRule::Positive:
      if (TodoReadInt(value) > 0) set(value);
      return;
    case TodoReadRule::Flag:
      set(TodoReadFlag(value));
      return;
    case TodoReadRule::Date:
      if (TodoReadDouble(value) > 100.0) set(value);
      return;
    case TodoReadRule::ScheduledDate:
      if (scheduleType != 0 && TodoReadDouble(value) > 100.0) set(value);
      return;
    case TodoReadRule::ScheduleType:
      scheduleType = TodoReadInt(value);
      item.SetScheduleType(scheduleType);
      return;
    case TodoReadRule::RecType:
      if (!isNull && TodoReadInt(value) != -1) {
        set(value);
        item.SetScheduleType(scheduleType);  // the setter changed it
      }
      return;
  }
}

// Sets a field that is not a text through its setter, from a number of the
// field's kind: SetTodoFieldNumber(TodoFieldTag<TodoField::Name>(), item, number).
template <TodoField>
struct TodoFieldTag {};
#define TODO_SET_NUMBER(Name, Type, call) \
  inline void SetTodoFieldNumber(TodoFieldTag<TodoField::Name>, CTodoItem& item, Type value) { item.call; }
#define TODO_SET_NUMBER_Id(Name) TODO_SET_NUMBER(Name, LONG, SetID(value))
#define TODO_SET_NUMBER_Int(Name) TODO_SET_NUMBER(Name, LONG, Set##Name(value))
#define TODO_SET_NUMBER_Flag(Name) TODO_SET_NUMBER(Name, LONG, Set##Name(value))
#define TODO_SET_NUMBER_Int64(Name) TODO_SET_NUMBER(Name, LONGLONG, Set##Name(value))
#define TODO_SET_NUMBER_Double(Name) TODO_SET_NUMBER(Name, double, Set##Name(value))
#define TODO_SET_NUMBER_Date(Name) TODO_SET_NUMBER(Name, double, Set##Name(COleDateTime(value)))
#define TODO_SET_NUMBER_Span(Name) TODO_SET_NUMBER(Name, double, Set##Name(COleDateTimeSpan(value)))
#define TODO_SET_NUMBER_Text(Name)
#define TODO_SET_NUMBER_OF(Name, Kind, ...) TODO_SET_NUMBER_##Kind(Name)
TODO_ITEM_FIELDS(TODO_SET_NUMBER_OF)
#undef TODO_SET_NUMBER_OF
#undef TODO_SET_NUMBER_Id
#undef TODO_SET_NUMBER_Int
#undef TODO_SET_NUMBER_Flag
#undef TODO_SET_NUMBER_Int64
#undef TODO_SET_NUMBER_Double
#undef TODO_SET_NUMBER_Date
#undef TODO_SET_NUMBER_Span
#undef TODO_SET_NUMBER_Text
#undef TODO_SET_NUMBER
