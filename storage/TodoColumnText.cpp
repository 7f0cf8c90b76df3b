/*
 * Builds the column parts of SQL statements from one column list. A shared loop puts the separator
 * between the entries, and each text function passes it a lambda that appends one column. Since
 * they walk the list in the same order, the nth name belongs to the nth parameter mark.
 */
#include "storage/TodoColumnText.h"

namespace {

template <class Append>
std::string Join(std::span<const TodoColumn> columns, const char* separator, Append append) {
  std::string text;
  for (size_t i = 0; i < columns.size(); ++i) {
    // The separator goes before each entry but the first, so three columns get two and an empty
    // list gives an empty text.
    if (i != 0) text += separator;
    append(text, columns[i]);
  }
  return text;
}

}  // namespace

std::string TodoColumnNames(std::span<const TodoColumn> columns, const char* separator) {
  return Join(columns, separator, [](std::string& text, const TodoColumn& column) { text += column.Name(); });
}

std::string TodoColumnAssignments(std::span<const TodoColumn> columns, const char* separator) {
  return Join(columns, separator, [](std::string& text, const TodoColumn& column) {
    text += column.Name();
    text += "=?";
  });
}

std::string TodoColumnParameters(std::span<const TodoColumn> columns, const char* separator) {
  return Join(columns, separator, [](std::string& text, const TodoColumn&) { text += '?'; });
}

std::string TodoColumnDefinitions(std::span<const TodoColumn> columns, std::string (*typeOf)(TodoKind kind, int size),
                                  const char* separator) {
  return Join(columns, separator, [typeOf](std::string& text, const TodoColumn& column) {
    const TodoFieldInfo& info = GetTodoFieldInfo(column.field);
    text += column.Name();
    text += ' ';
    // typeOf is called only for a column without a type of its own.
    text += column.type != nullptr ? std::string(column.type) : typeOf(info.kind, info.size);
  });
}

int FindTodoColumn(std::span<const TodoColumn> columns, TodoField field) {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].field == field) return static_cast<int>(i);
  }
  return -1;
}
