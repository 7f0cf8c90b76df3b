// The TodoItems table of a data file in a CE database volume: its 49
// columns in the file's order, from the task's field table. The row reader
// takes them by position (a file of an older release may have up to two
// legacy columns after UID, which the reader skips); the writer sets them by
// name. Where the CE stores differ from a field's own rules, the column says
// so: a NULL read leaves the item's value where the field would take 0, the
// version is two 32-bit columns, flags read as 0 or 1 whatever the engine's
// boolean is.
//
// Thread rules: constants; any thread.
#pragma once

#include "model/TodoFields.h"

#include <span>
#include <string>

std::span<const TodoColumn> CeTodoItemColumns();
// The position of UID: the legacy columns stand right after it.
constexpr int kCeTodoUidPosition = 41;
// "create table TodoItems (...)".
std::u16string CeTodoItemsCreateStatement();
