// What the program's tests read back from a data file: a column of a query,
// read-only beside a running program, and the complete tasks as the store
// reads them.
#pragma once

#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "storage/SQLiteDataProvider.h"

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vorbel::test {

// One column of the rows a query on the file answers, as text, with `text`
// bound to the query's parameter when given; the file opened read-only, so
// that a running program's file is left as it is.
inline std::vector<std::string> ReadColumn(const std::filesystem::path& file, const char* sql,
                                           const char* text = nullptr) {
  std::vector<std::string> values;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
      if (text != nullptr) sqlite3_bind_text(statement, 1, text, -1, SQLITE_STATIC);
      while (sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* value = sqlite3_column_text(statement, 0);
        values.emplace_back(value != nullptr ? reinterpret_cast<const char*>(value) : "");
      }
      sqlite3_finalize(statement);
    }
  }
  sqlite3_close(db);
  return values;
}

// The IDs of the file's complete top-level tasks, read with the store ({-1}
// when it cannot be read).
inline std::vector<LONG> CompleteTaskIds(const std::u16string& path) {
  CSQLiteDataProvider store;
  if (store.Open(path.c_str(), u"", u"", -1, FALSE) != S_OK) return {-1};
  CTodoTree tree;
  if (store.GetTodoItemList(&tree) != S_OK) return {-1};
  std::vector<LONG> ids;
  for (int i = 0; i < tree.GetCount(); ++i) {
    if (tree.GetAt(i)->GetIsComplete()) ids.push_back(tree.GetAt(i)->GetID());
  }
  return ids;
}

}  // namespace vorbel::test
