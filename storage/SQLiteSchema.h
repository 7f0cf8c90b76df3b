// CSQLiteSchema: the contents of a SQLite data file, as text.
//
// A data file of the SQLite kind holds fourteen tables and ten indexes. A new
// file is made by running the 24 creation statements below one by one, in
// order; the structure check of an opened file reuses statements 13 to 23 to
// add what older files lack (the four "v3_" indexes, Flags, ColorCoding,
// ViewIndexes, Bookmarks) and adds the columns that came later with ALTER.
//
// The loaders read rows with "select *" and take values by position, so the
// column order is part of the format; columns added by upgrades are last.
//
// Thread rules: constant data; any thread.
#pragma once

#include "model/TodoFields.h"

#include <array>
#include <span>

class CSQLiteSchema {
 public:
  static constexpr int kStatementCount = 24;

  // Statement numbers the structure check uses.
  static constexpr int kTodoItemsTable = 4;
  static constexpr int kFirstV3Index = 13;     // 13..16: the v3_ indexes
  static constexpr int kFlagsTable = 17;
  static constexpr int kColorCodingTable = 18;  // 18, 19
  static constexpr int kViewIndexesTable = 20;  // 20, 21, 22
  static constexpr int kBookmarksTable = 23;

  // The creation statement with number 0..23; null outside.
  static const char* GetCreateStatement(int number);

  // The fourteen tables of the current schema, in creation order. Copying a
  // data file copies exactly these (never names read from the file).
  static constexpr int kTableCount = 14;
  static const std::array<const char*, kTableCount>& GetTableNames();

  // Columns of TodoItems, in table order (48): every field of the task
  // (model/TodoFields.h), TodoItemID first.
  static constexpr int kTodoItemColumnCount = 48;
  static std::span<const TodoColumn> GetTodoItemColumns();
};
