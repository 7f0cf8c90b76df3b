// The creation script of a SQLite data file.
#include "storage/SQLiteSchema.h"

#include "storage/TodoColumnText.h"

#include <string>

namespace {

// The column types of TodoItems by the field's kind; the key and Starred have their own.
std::string SQLiteTypeOf(TodoKind kind, int size) {
  // SQLite takes the declared type as an affinity: it converts a value where it can and stores
  // other values as they come. The types chosen here should stay in step with ColumnValue and
  // ReadDirect, which fetch each field by the same kind.
  switch (kind) {
    case TodoKind::Double:
    case TodoKind::Date:
    case TodoKind::Span:
      // Dates and spans are kept as plain floating-point numbers, so they share the type of Double
      // and are read back with sqlite3_value_double.
      return "DOUBLE";
    case TodoKind::Text:
      // The size matters in this branch alone; 255 gives "VARCHAR(255)". SQLite does not enforce
      // that length, so a longer text is stored whole.
      return "VARCHAR(" + std::to_string(size) + ")";
    default:
      // Int64 lands here too: an INTEGER in SQLite holds up to 64 bits, so one type serves both
      // LONG and LONGLONG fields.
      return "INTEGER";
  }
}

constexpr const char* SQLiteTypeOverride(TodoField field) {
  return field == TodoField::TodoItemID ? "INTEGER PRIMARY KEY NOT NULL" : field == TodoField::Starred ? "INT" : nullptr;
}

// TodoItems: every field of the task, in the table's order.
const TodoColumn kTodoItemColumns[] = {
#define TODO_SQLITE_COLUMN(Name, ...) {TodoField::Name, SQLiteTypeOverride(TodoField::Name)},
    TODO_ITEM_FIELDS(TODO_SQLITE_COLUMN)
#undef TODO_SQLITE_COLUMN
};
static_assert(std::size(kTodoItemColumns) == CSQLiteSchema::kTodoItemColumnCount);

// This text fills the gap at number 4 of kCreateStatements. Building it from the same column list
// that the reads, inserts and updates use keeps the table and those statements in the same order.
const std::string& CreateTodoItems() {
  // Built on the first call and kept until the program ends, so the c_str() handed out by
  // GetCreateStatement stays valid. C++ guards the initialisation of a local static, which lets
  // several threads make the first call at once.
  static const std::string text =
      "create table TodoItems (" + TodoColumnDefinitions(kTodoItemColumns, SQLiteTypeOf) + ")";
  return text;
}

// The order of the statements and of the columns inside them is the file
// format; do not reorder.
const char* const kCreateStatements[CSQLiteSchema::kStatementCount] = {
    // 0
    "create table VorbelSys (PropName VARCHAR(50) PRIMARY KEY NOT NULL COLLATE NOCASE, PropValue VARCHAR(255))",
    // 1
    "create table Notes (NoteID INTEGER PRIMARY KEY NOT NULL, Note TEXT)",
    // 2
    "create table Places (PlaceID INTEGER PRIMARY KEY NOT NULL, Caption VARCHAR(100), NoteID INTEGER, "
    "HideFromTodo INTEGER, HideFromItemProps INTEGER, OpenHours BLOB, UID VARCHAR(38), Ver INTEGER, "
    "Latitude DOUBLE, Longitude DOUBLE, Radius INTEGER)",
    // 3
    "create table PlaceRelations (PlaceID INTEGER NOT NULL, ParentPlaceID INTEGER NOT NULL, "
    "constraint pkPlaceRelations PRIMARY KEY (PlaceID, ParentPlaceID))",
    // 4: the TodoItems table, made from its column list below
    nullptr,
    // 5
    "create table TodoItemPlaces (TodoItemID INTEGER NOT NULL, PlaceID INTEGER NOT NULL, "
    "constraint pkTodoItemPlaces PRIMARY KEY (TodoItemID, PlaceID))",
    // 6
    "create table DeletedItems (UID VARCHAR(38) NOT NULL COLLATE NOCASE, ObjectType INTEGER NOT NULL, "
    "DeleteDate DOUBLE, Ver INTEGER, constraint pkDeletedItems PRIMARY KEY (UID, ObjectType))",
    // 7
    "create index idx_TodoItems_ParentID on TodoItems (ParentItemID)",
    // 8
    "create table Reminders (ReminderID INTEGER PRIMARY KEY NOT NULL, TodoItemID INTEGER NOT NULL, "
    "Reminder DOUBLE, NextAlert DOUBLE, AutoAlert INTEGER, AutoAlertDelta DOUBLE, LimitAutoAlertCount INTEGER, "
    "MaxAutoAlertCount INTEGER, AutoAlertIndex INTEGER, ReminderState INTEGER, AlertAction INTEGER, "
    "Email VARCHAR(255), AppPath VARCHAR(255), AudioFile VARCHAR(255), PPCAudioFile VARCHAR(255))",
    // 9
    "create index idx_Reminders_TodoItemID on Reminders (TodoItemID)",
    // 10
    "create table TodoPredecessors (TodoItemID INTEGER NOT NULL, LinkedItemID INTEGER NOT NULL, "
    "constraint pkTodoPredecessors PRIMARY KEY (TodoItemID, LinkedItemID))",
    // 11
    "create index idx_TodoPredecessors_TodoItemID on TodoPredecessors (TodoItemID)",
    // 12
    "create table InetSync (Server VARCHAR(255) NOT NULL COLLATE NOCASE, FileUID VARCHAR(50) NOT NULL COLLATE NOCASE, "
    "FileName VARCHAR(50), FileDescription TEXT, LastSentTS INTEGER, LastRecvTS INTEGER, LastSyncDate DOUBLE, "
    "LastDirection INTEGER, LastConflRes INTEGER, constraint pkInetSync PRIMARY KEY (Server, FileUID))",
    // 13
    "create index v3_idx_Notes_NoteID on Notes (NoteID)",
    // 14
    "create index v3_idx_Places_PlaceID on Places (PlaceID)",
    // 15
    "create index v3_idx_TodoItems_TodoItemID on TodoItems (TodoItemID)",
    // 16
    "create index v3_idx_Reminders_ReminderID on Reminders (ReminderID)",
    // 17
    "create table Flags (FlagID INTEGER PRIMARY KEY NOT NULL, Caption VARCHAR(100), HideInSelector INTEGER, "
    "\"Index\" INTEGER, Shortcut INTEGER, Icon BLOB, UID VARCHAR(38), Ver INTEGER)",
    // 18
    "create table ColorCoding (ColorCodingID INTEGER PRIMARY KEY NOT NULL, TodoItemID INTEGER NOT NULL, "
    "Font VARCHAR(50) COLLATE NOCASE, Size INTEGER, Bold INTEGER, Italic INTEGER, Underline INTEGER, "
    "StrikeThrough INTEGER, FontColor INTEGER, HighlightColor INTEGER, ChildrenIheritColorCoding INTEGER, "
    "UnderlineColor INTEGER, SideBarColor INTEGER, BackgroundColor1_1 INTEGER, BackgroundColor1_2 INTEGER, "
    "BackgroundColor2_1 INTEGER, BackgroundColor2_2 INTEGER, UnderlineEntireRowColor INTEGER, "
    "UnderlineEntireRowthickness INTEGER, UnderlineDotted INTEGER, BackgroundGradientToCenter INTEGER, "
    "IndentRowLineAndBackground INTEGER)",
    // 19
    "create index idx_ColorCoding_TodoItemID on ColorCoding (TodoItemID)",
    // 20
    "create table ViewIndexes (ViewID INTEGER NOT NULL, TodoItemID INTEGER NOT NULL, ItemIndex INTEGER NOT NULL, "
    "Ver INTEGER NOT NULL, constraint pkViewIndexes PRIMARY KEY (ViewID, TodoItemID))",
    // 21
    "create index idx_ViewIndexes_ViewID on ViewIndexes (ViewID)",
    // 22
    "create index idx_ViewIndexes_TodoItemID on ViewIndexes (TodoItemID)",
    // 23
    "create table Bookmarks (BookmarkID INTEGER PRIMARY KEY NOT NULL, TodoItemID INTEGER NOT NULL, "
    "BookmarkIndex INTEGER NOT NULL, UID VARCHAR(38), Ver INTEGER)",
};

// The position here is not the statement number, because indexes are created between the tables:
// Reminders is entry 7 but statement 8, and Bookmarks is entry 13 but statement 23. A new table
// needs its name here and a higher kTableCount; raising the count alone still compiles and leaves
// a null pointer at the end.
const std::array<const char*, CSQLiteSchema::kTableCount> kTableNames = {
    "VorbelSys", "Notes",       "Places",       "PlaceRelations", "TodoItems",   "TodoItemPlaces", "DeletedItems",
    "Reminders", "TodoPredecessors", "InetSync", "Flags",          "ColorCoding", "ViewIndexes",    "Bookmarks",
};

}  // namespace

const char* CSQLiteSchema::GetCreateStatement(int number) {
  // Checked before the array is touched: -1 and 24 give null, 0 and 23 are the outermost valid
  // numbers.
  if (number < 0 || number >= kStatementCount) return nullptr;
  // Has to come before the array lookup, since entry 4 is null there and a caller could not tell
  // it from a number out of range.
  if (number == kTodoItemsTable) return CreateTodoItems().c_str();
  return kCreateStatements[number];
}

const std::array<const char*, CSQLiteSchema::kTableCount>& CSQLiteSchema::GetTableNames() { return kTableNames; }

std::span<const TodoColumn> CSQLiteSchema::GetTodoItemColumns() { return kTodoItemColumns; }
