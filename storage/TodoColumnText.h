// The texts of a store's TodoItems statements, made from its list of columns
// (model/TodoFields.h), so that a column list is written once per store.
//
// Thread rules: functions of their arguments; any thread.
#pragma once

#include "model/TodoFields.h"

#include <span>
#include <string>

// "A, B, C": the columns' names joined by `separator`.
std::string TodoColumnNames(std::span<const TodoColumn> columns, const char* separator = ", ");
// "A=?, B=?": each name followed by "=?", joined by `separator`.
std::string TodoColumnAssignments(std::span<const TodoColumn> columns, const char* separator = ", ");
// "?,?,?": one parameter per column.
std::string TodoColumnParameters(std::span<const TodoColumn> columns, const char* separator = ",");
// "A INTEGER, B DOUBLE": each name with the column's type, or, where the
// column names none, the store's type for the field's kind and size.
std::string TodoColumnDefinitions(std::span<const TodoColumn> columns, std::string (*typeOf)(TodoKind kind, int size),
                                  const char* separator = ", ");
// The position of the field's first column in the list; -1 when absent.
int FindTodoColumn(std::span<const TodoColumn> columns, TodoField field);
