// CSQLiteDataProvider: to-do items. Reading and binding a TodoItems row,
// the lookups, saving and deleting one task (with its subtree), the bulk
// insert under new IDs, and the task's context and predecessor links.
//
// Deleting a task and its subtree is one change (a savepoint), with their
// notes, links, reminders, colour codings and places in the manual orders:
// a failure half-way leaves every row in place. Every row read and every step is
// checked; a failure ends the operation with its code.
#include "model/LargeBlocks.h"
#include "model/TodoItem.h"
#include "model/TodoRowRead.h"
#include "platform/base/Bstr.h"
#include "platform/base/Printf.h"
#include "storage/MainLog.h"
#include "storage/SQLiteDataProvider.h"
#include "storage/SQLiteSchema.h"
#include "storage/SQLiteStatement.h"
#include "storage/StoreStrings.h"
#include "storage/TodoColumnText.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The columns after TodoItemID, in table order; the statements of a task
// bind them from parameter 1, the update adds the ID as the last one.
std::span<const TodoColumn> ValueColumns() { return CSQLiteSchema::GetTodoItemColumns().subspan(1); }

const std::string& InsertTodoItemSql() {
  static const std::string text = "insert into TodoItems(" + TodoColumnNames(ValueColumns()) + ") values (" +
                                  TodoColumnParameters(ValueColumns()) + ")";
  return text;
}

// A task whose row went (an undo puts a deleted task back) comes back
// under its own ID; the ID is the last parameter, as in the update.
const std::string& InsertTodoItemWithIDSql() {
  static const std::string text = "insert into TodoItems(" + TodoColumnNames(ValueColumns()) + ", TodoItemID) values (" +
                                  TodoColumnParameters(ValueColumns()) + ", ?)";
  return text;
}

const std::string& UpdateTodoItemSql() {
  static const std::string text =
      "update TodoItems set " + TodoColumnAssignments(ValueColumns()) + " where TodoItemID = ?";
  return text;
}

const char kReplaceTodoItemPlace[] = "replace into TodoItemPlaces (TodoItemID,\tPlaceID) values (?, ?)";
const char kReplaceTodoPredecessor[] = "replace into TodoPredecessors (TodoItemID,\tLinkedItemID) values (?, ?)";

// Column positions of TodoItems that the load orders by.
int TodoColumnAt(TodoField field) { return FindTodoColumn(CSQLiteSchema::GetTodoItemColumns(), field); }

// A column's value as the field's kind reads it.
TodoValue ColumnValue(const CSQLiteStatement& s, int column, TodoKind kind) {
  sqlite3_value* value = s.Value(column);
  if (value == nullptr || sqlite3_value_type(value) == SQLITE_NULL) return {};
  switch (kind) {
    case TodoKind::Int64:
      return TodoValue::MakeInt64(sqlite3_value_int64(value));
    case TodoKind::Double:
    case TodoKind::Date:
    case TodoKind::Span:
      return TodoValue::MakeDouble(sqlite3_value_double(value));
    case TodoKind::Text: {
      const auto* text = static_cast<const char16_t*>(sqlite3_value_text16(value));
      if (text == nullptr) return TodoValue::MakeText(CString());
      const auto units = static_cast<size_t>(sqlite3_value_bytes16(value)) / sizeof(char16_t);
      return TodoValue::MakeText(CString(std::u16string_view(text, units)));
    }
    default:
      return TodoValue::MakeInt(sqlite3_value_int(value));
  }
}

// UTF-8 as the engine turns it into UTF-16, malformed sequences included:
// a lead byte takes every continuation byte after it; an overlong form, a
// surrogate or U+FFFE/U+FFFF becomes U+FFFD; a stray continuation byte
// stands for itself. `out` has room for `bytes` + 1 units; it ends with a
// terminator.
void EngineUtf8To16(const unsigned char* in, size_t bytes, char16_t* out) {
  static constexpr unsigned char kLeadBits[64] = {
      0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
      0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f,
      0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
      0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00};
  const unsigned char* end = in + bytes;
  while (in < end) {
    std::uint32_t c = *in++;
    if (c >= 0xC0) {
      c = kLeadBits[c - 0xC0];
      while (in < end && (*in & 0xC0) == 0x80) c = (c << 6) + (0x3Fu & *in++);
      if (c < 0x80 || (c & 0xFFFFF800u) == 0xD800 || (c & 0xFFFFFFFEu) == 0xFFFE) c = 0xFFFD;
    }
    if (c <= 0xFFFF) {
      *out++ = static_cast<char16_t>(c);
    } else {
      // The engine's surrogate pair, byte by byte (beyond U+10FFFF as well).
      const unsigned low = ((c >> 10) & 0x3Fu) + (((c - 0x10000) >> 10) & 0xC0u);
      const unsigned high = 0xD8u + (((c - 0x10000) >> 18) & 0x03u);
      *out++ = static_cast<char16_t>(low | (high << 8));
      *out++ = static_cast<char16_t>((c & 0xFFu) | ((0xDCu + ((c >> 8) & 0x03u)) << 8));
    }
  }
  *out = 0;
}

// A text column read straight from the engine's copy into the task's text,
// as its setter takes it (up to a NUL); false for a rule that the general
// path applies. Texts are a large part of a load: a short one is turned
// into UTF-16 here, on the stack, instead of in a copy the engine allocates.
bool ReadText(const CSQLiteStatement& s, int column, const TodoColumn& info, CTodoItem* item) {
  const TodoReadRule rule = info.ReadRule();
  if (info.half != TodoColumn::Whole || (rule != TodoReadRule::Always && rule != TodoReadRule::WhenPresent)) {
    return false;
  }
  if (info.field != TodoField::Caption && info.field != TodoField::UID) return false;
  constexpr size_t kShortText = 1024;  // bytes of UTF-8
  char16_t units[kShortText + 1];
  sqlite3_value* value = s.Value(column);
  const int type = value != nullptr ? sqlite3_value_type(value) : SQLITE_NULL;
  LPCTSTR text = nullptr;
  if (type == SQLITE_TEXT) {
    const unsigned char* bytes = sqlite3_value_text(value);
    const auto size = static_cast<size_t>(sqlite3_value_bytes(value));
    if (bytes != nullptr && size <= kShortText) {
      EngineUtf8To16(bytes, size, units);
      text = units;
    }
  }
  if (text == nullptr && type != SQLITE_NULL) {
    text = static_cast<LPCTSTR>(sqlite3_value_text16(value));
    if (text == nullptr) text = u"";
  }
  if (text == nullptr) {
    if (rule == TodoReadRule::WhenPresent) return true;
    text = u"";
  }
  if (info.field == TodoField::Caption) {
    item->SetCaption(text);
  } else {
    item->SetUID(text);
  }
  return true;
}

// A column read straight into the task: the engine's value as the field's
// kind reads it, through the field's read rule to its setter, each chosen
// once per field; a row of a large load so passes through no TodoValue.
// Texts, a column with a rule of its own and the halves of a split field take
// the general path.
using DirectRead = void (*)(sqlite3_value* value, CTodoItem* item, LONG* scheduleType);

template <TodoField Field, TodoKind Kind, TodoReadRule Rule>
void ReadDirect(sqlite3_value* value, CTodoItem* item, LONG* scheduleType) {
  const bool isNull = value == nullptr || sqlite3_value_type(value) == SQLITE_NULL;
  auto apply = [&](auto number) {
    ApplyTodoRead(Rule, isNull, number, *item, *scheduleType,
                  [item](auto read) { SetTodoFieldNumber(TodoFieldTag<Field>(), *item, read); });
  };
  if constexpr (Kind == TodoKind::Int64) {
    apply(isNull ? LONGLONG{0} : static_cast<LONGLONG>(sqlite3_value_int64(value)));
  } else if constexpr (Kind == TodoKind::Double || Kind == TodoKind::Date || Kind == TodoKind::Span) {
    apply(isNull ? 0.0 : sqlite3_value_double(value));
  } else {
    apply(isNull ? LONG{0} : static_cast<LONG>(sqlite3_value_int(value)));
  }
}

DirectRead DirectReadOf(TodoField field) {
  switch (field) {
#define TODO_DIRECT_READ_Text(Name, Kind, Read) nullptr
#define TODO_DIRECT_READ_Number(Name, Kind, Read) &ReadDirect<TodoField::Name, TodoKind::Kind, TodoReadRule::Read>
#define TODO_DIRECT_READ_Id TODO_DIRECT_READ_Number
#define TODO_DIRECT_READ_Int TODO_DIRECT_READ_Number
#define TODO_DIRECT_READ_Flag TODO_DIRECT_READ_Number
#define TODO_DIRECT_READ_Int64 TODO_DIRECT_READ_Number
#define TODO_DIRECT_READ_Double TODO_DIRECT_READ_Number
#define TODO_DIRECT_READ_Date TODO_DIRECT_READ_Number
#define TODO_DIRECT_READ_Span TODO_DIRECT_READ_Number
#define TODO_DIRECT_READ(Name, Kind, Default, Access, Size, Read, ...) \
  case TodoField::Name:                                                \
    return TODO_DIRECT_READ_##Kind(Name, Kind, Read);
    TODO_ITEM_FIELDS(TODO_DIRECT_READ)
#undef TODO_DIRECT_READ
  }
  return nullptr;
}

CSQLiteStatement& BindValue(CSQLiteStatement& s, const TodoValue& value) {
  switch (value.type) {
    case TodoValue::Int:
      return s.BindInt(static_cast<LONG>(value.number));
    case TodoValue::Int64:
      return s.BindInt64(value.number);
    case TodoValue::Double:
      return s.BindDouble(value.real);
    case TodoValue::Text:
      return s.BindText(value.text.GetString());
    case TodoValue::Null:
      break;
  }
  return s.BindNull();
}

template <class Link>
void ReadLink(const CSQLiteStatement& s, Link* link);

template <>
void ReadLink(const CSQLiteStatement& s, CTodoItemPlace* link) {
  link->SetID(1);
  link->SetTodoItemID(s.ColumnInt(0));
  link->SetPlaceID(s.ColumnInt(1));
}

template <>
void ReadLink(const CSQLiteStatement& s, CTodoLink* link) {
  link->SetID(1);
  link->SetTodoItemID(s.ColumnInt(0));
  link->SetLinkedItemID(s.ColumnInt(1));
}

int BindPlaceLink(const CTodoItemPlace* link, CSQLiteStatement& s) {
  s.BeginBind();
  s.BindInt(link->GetTodoItemID()).BindInt(link->GetPlaceID());
  return s.BindResult();
}

}  // namespace

void CSQLiteDataProvider::ReadTodoItem(const CSQLiteStatement& s, CTodoItem* item) {
  // The columns that are read, with their kinds and direct reads, looked up once.
  struct ReadColumn {
    const TodoColumn* column;
    int position;
    TodoKind kind;
    DirectRead direct;
  };
  static const std::vector<ReadColumn> read = [] {
    std::vector<ReadColumn> columns;
    int position = 0;
    for (const TodoColumn& column : CSQLiteSchema::GetTodoItemColumns()) {
      if (column.ReadRule() != TodoReadRule::Never) {
        const bool asTable = column.half == TodoColumn::Whole && column.read == TodoReadRule::Table;
        columns.push_back(
            {&column, position, GetTodoFieldInfo(column.field).kind, asTable ? DirectReadOf(column.field) : nullptr});
      }
      ++position;
    }
    // The row's ScheduleType passes from its column to the dates after it on
    // one path only: all numbers direct, or none.
    const bool allDirect = std::all_of(columns.begin(), columns.end(), [](const ReadColumn& c) {
      return c.kind == TodoKind::Text || c.direct != nullptr;
    });
    if (!allDirect) {
      for (ReadColumn& c : columns) c.direct = nullptr;
    }
    return columns;
  }();
  CTodoRowReader reader(item);
  LONG scheduleType = 0;
  for (const ReadColumn& c : read) {
    if (c.direct != nullptr) {
      c.direct(s.Value(c.position), item, &scheduleType);
    } else if (c.kind != TodoKind::Text || !ReadText(s, c.position, *c.column, item)) {
      reader.Apply(*c.column, ColumnValue(s, c.position, c.kind));
    }
  }
}

int CSQLiteDataProvider::BindTodoItem(CTodoItem* item, CSQLiteStatement& s, BOOL bWithID) {
  s.BeginBind();
  if (bWithID) s.BindInt(item->GetID());
  for (const TodoColumn& column : ValueColumns()) BindValue(s, GetTodoColumnValue(*item, column));
  return s.BindResult();
}

// --- lookups ---

int CSQLiteDataProvider::LoadChildRows(CTodoItem* item, BOOL bPlaces, BOOL bReminders, BOOL bPredecessors,
                                       BOOL bColorCodings) {
  LONG id = item->GetID();
  int rc = SQLITE_OK;
  if (bPlaces) {
    CSQLiteStatement s;
    rc = s.Prepare(m_db, Sql("select * from TodoItemPlaces where TodoItemID = %i", id).c_str());
    while (rc == SQLITE_OK && (rc = s.Step()) == SQLITE_ROW) {
      auto* link = new CTodoItemPlace();
      ReadLink(s, link);
      item->AddPlace(link);
      rc = SQLITE_OK;
    }
    if ((rc = Finished(rc)) != SQLITE_OK) return rc;
  }
  // The first reminder and colour coding are the task's; further rows are surplus.
  auto firstOnly = [&](const char* select, const char* remove, auto read, auto take) {
    std::vector<LONG> surplus;
    {
      CSQLiteStatement s;
      int r = s.Prepare(m_db, Sql(select, id).c_str());
      bool first = true;
      while (r == SQLITE_OK && (r = s.Step()) == SQLITE_ROW) {
        if (first) {
          take(read(s));
          first = false;
        } else {
          surplus.push_back(s.ColumnInt(0));
        }
        r = SQLITE_OK;
      }
      if ((r = Finished(r)) != SQLITE_OK) return r;
    }
    for (LONG extra : surplus) {
      int r = ExecuteNonQuery(Sql(remove, extra).c_str());
      if (r != SQLITE_OK) return r;
    }
    return SQLITE_OK;
  };
  if (bReminders) {
    rc = firstOnly(
        "select * from Reminders where TodoItemID = %i order by ReminderID", "delete from Reminders where ReminderID = %i",
        [](const CSQLiteStatement& s) {
          auto* reminder = new CReminderItem();
          ReadReminder(s, reminder);
          return reminder;
        },
        [item](CReminderItem* reminder) { item->SetReminder(std::unique_ptr<CReminderItem>(reminder)); });
    if (rc != SQLITE_OK) return rc;
  }
  if (bColorCodings) {
    rc = firstOnly(
        "select * from ColorCoding where TodoItemID = %i order by ColorCodingID",
        "delete from ColorCoding where ColorCodingID = %i",
        [](const CSQLiteStatement& s) {
          auto* coding = new CColorCodingItem();
          ReadColorCoding(s, coding);
          return coding;
        },
        [item](CColorCodingItem* coding) { item->SetColorCoding(std::unique_ptr<CColorCodingItem>(coding)); });
    if (rc != SQLITE_OK) return rc;
  }
  if (bPredecessors) {
    CSQLiteStatement s;
    rc = s.Prepare(m_db, Sql("select * from TodoPredecessors where TodoItemID = %i", id).c_str());
    while (rc == SQLITE_OK && (rc = s.Step()) == SQLITE_ROW) {
      auto* link = new CTodoLink();
      ReadLink(s, link);
      item->AddPredecessor(link);
      rc = SQLITE_OK;
    }
    if ((rc = Finished(rc)) != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

HRESULT CSQLiteDataProvider::GetTodoItem(LONG id, CTodoItem* item, BOOL bPlaces, BOOL bReminders, BOOL bPredecessors,
                                         BOOL bColorCodings) {
  ClearLastErrorText();
  bool found = false;
  int rc = SQLITE_OK;
  {
    CSQLiteStatement s;
    rc = s.Prepare(m_db, Sql("select * from TodoItems where TodoItemID = %i", id).c_str());
    if (rc == SQLITE_OK) {
      rc = s.Step();
      if (rc == SQLITE_ROW) {
        ReadTodoItem(s, item);
        found = true;
      }
      rc = Finished(rc);
    }
  }
  if (rc == SQLITE_OK && found) rc = LoadChildRows(item, bPlaces, bReminders, bPredecessors, bColorCodings);
  if (rc != SQLITE_OK) return SQLiteResultToHResult(rc);
  return found ? S_OK : S_FALSE;
}

HRESULT CSQLiteDataProvider::FindTodoItemByCaption(LPCTSTR caption, LONG parentID, CTodoItem* item,
                                                   BOOL bWithPlaces) {
  ClearLastErrorText();
  bool found = false;
  int rc = SQLITE_OK;
  {
    CSQLiteStatement s;
    rc = s.Prepare(m_db, parentID > 0
                             ? "select * from TodoItems where Caption = ? and ParentItemID = ?"
                             : "select * from TodoItems where Caption = ? and (ParentItemID IS NULL or ParentItemID <= 0)");
    if (rc == SQLITE_OK) {
      s.BeginBind();
      s.BindText(caption);
      if (parentID > 0) s.BindInt(parentID);
      rc = s.BindResult();
    }
    if (rc == SQLITE_OK) {
      rc = s.Step();
      if (rc == SQLITE_ROW) {
        ReadTodoItem(s, item);
        found = true;
      }
      rc = Finished(rc);
    }
  }
  if (rc == SQLITE_OK && found && bWithPlaces) rc = LoadChildRows(item, TRUE, FALSE, FALSE, FALSE);
  if (rc != SQLITE_OK) return SQLiteResultToHResult(rc);
  return found ? S_OK : S_FALSE;
}

HRESULT CSQLiteDataProvider::GetMaxItemIndex(LONG parentID, LONG* index) {
  *index = 0;
  LONGLONG value = 0;
  // Top-level tasks are stored with no parent.
  int rc = ExecuteScalar(parentID > 0 ? Sql("select ItemIndex from TodoItems where ParentItemID = %i order by "
                                            "ItemIndex DESC",
                                            parentID)
                                            .c_str()
                                      : "select ItemIndex from TodoItems where ParentItemID IS NULL or "
                                        "ParentItemID <= 0 order by ItemIndex DESC",
                         &value);
  if (rc == SQLITE_OK) *index = static_cast<LONG>(value);
  return SQLiteResultToHResult(rc);
}

HRESULT CSQLiteDataProvider::GetRootTodoItems(CTodoItemList* list) {
  ClearLastErrorText();
  CSQLiteStatement s;
  int rc = s.Prepare(m_db,
                     "select * from TodoItems where ParentItemID = 0 or ParentItemID IS NULL order by ItemIndex, "
                     "Caption, CreatedDate");
  while (rc == SQLITE_OK && (rc = s.Step()) == SQLITE_ROW) {
    auto* item = new CTodoItem();
    ReadTodoItem(s, item);
    list->push_back(item);
    rc = SQLITE_OK;
  }
  rc = Finished(rc);
  if (rc != SQLITE_OK) SetErrorText(IDS_STORE_TASK_LIST_ERROR, u"Error obtaining a to-do item, error = %i", rc);
  return SQLiteResultToHResult(rc);
}

// --- saving ---

HRESULT CSQLiteDataProvider::SaveTodoItem(CTodoItem* item, BOOL bAddToDeleted) {
  ClearLastErrorText();
  int rc = SQLITE_OK;
  if (item->IsDeleted()) {
    rc = RunAtomically([&] { return DeleteTodoItemTree(item, bAddToDeleted); });
  } else {
    bool found = false;
    if (!item->IsNew()) {
      LONGLONG id = 0;
      rc = ExecuteScalar(Sql("select TodoItemID from TodoItems where TodoItemID = %i", item->GetID()).c_str(), &id);
      found = id != 0;
    }
    if (rc == SQLITE_OK) {
      const bool keyed = found || (!item->IsNew() && item->GetID() > 0);
      CSQLiteStatement s;
      rc = PrepareStatement(found   ? UpdateTodoItemSql().c_str()
                            : keyed ? InsertTodoItemWithIDSql().c_str()
                                    : InsertTodoItemSql().c_str(),
                            &s);
      if (rc == SQLITE_OK) rc = BindTodoItem(item, s, FALSE);
      if (rc == SQLITE_OK && keyed) rc = s.BindInt(item->GetID()).BindResult();
      if (rc == SQLITE_OK) rc = Finished(s.Step());
      if (rc == SQLITE_OK && !found) {
        LONG id = static_cast<LONG>(sqlite3_last_insert_rowid(m_db) & 0xFFFFFFFF);
        if (id > 0) item->SetID(id);
      }
    }
  }
  if (rc != SQLITE_OK) SetErrorText(IDS_STORE_SAVE_TASK_ERROR, u"Error saving the to-do item, hr = %i", rc);
  return SQLiteResultToHResult(rc);
}

int CSQLiteDataProvider::DeleteTodoItemTree(CTodoItem* item, BOOL bAddToDeleted) {
  // Children before their parent, without recursion (a deep subtree must not
  // exhaust the stack).
  std::vector<std::pair<CTodoItem*, int>> stack{{item, 0}};
  while (!stack.empty()) {
    auto& [task, next] = stack.back();
    if (next < task->GetChildCount()) {
      CTodoItem* child = task->GetChild(next++);
      if (child != nullptr) stack.push_back({child, 0});
      continue;
    }
    LONG id = task->GetID();
    int rc = SQLITE_OK;
    if (task->GetNoteID() > 0) rc = ExecuteNonQuery(Sql("delete from Notes where NoteID = %i", task->GetNoteID()).c_str());
    if (rc == SQLITE_OK) rc = ExecuteNonQuery(Sql("delete from TodoItemPlaces where TodoItemID = %i", id).c_str());
    if (rc == SQLITE_OK) {
      rc = ExecuteNonQuery(Sql("delete from TodoPredecessors where TodoItemID = %i OR LinkedItemID = %i", id, id).c_str());
    }
    if (rc == SQLITE_OK && task->GetReminder() != nullptr) {
      rc = ExecuteNonQuery(Sql("delete from Reminders where ReminderID = %i", task->GetReminder()->GetID()).c_str());
    }
    if (rc == SQLITE_OK && task->GetColorCoding() != nullptr) {
      rc = ExecuteNonQuery(
          Sql("delete from ColorCoding where ColorCodingID = %i", task->GetColorCoding()->GetID()).c_str());
    }
    // Its places in the manual orders go too: the store may give its ID to
    // the next new task, which must not find them.
    if (rc == SQLITE_OK) rc = ExecuteNonQuery(Sql("delete from ViewIndexes where TodoItemID = %i", id).c_str());
    if (rc == SQLITE_OK) rc = ExecuteNonQuery(Sql("delete from TodoItems where TodoItemID = %i", id).c_str());
    if (rc == SQLITE_OK && bAddToDeleted) {
      HRESULT hr = SaveDeletedItem(SysAllocString(task->GetUID().GetString()), 1,
                                   COleDateTime::GetCurrentTime().m_dt, task->GetVer());
      if (FAILED(hr)) rc = static_cast<int>(hr & 0xFFFF) != 0 ? static_cast<int>(hr & 0xFFFF) : SQLITE_ERROR;
    }
    if (rc != SQLITE_OK) return rc;
    stack.pop_back();
  }
  return SQLITE_OK;
}

int CSQLiteDataProvider::InsertOneTodoItem(CTodoItem* item, CSQLiteStatement& insertItem,
                                           CSQLiteStatement& insertPlace, CSQLiteStatement& insertReminder,
                                           CSQLiteStatement& insertColor) {
  int rc = BindTodoItem(item, insertItem, FALSE);
  if (rc == SQLITE_OK) rc = Finished(insertItem.Step());
  if (rc != SQLITE_OK) return rc;
  item->SetID(static_cast<LONG>(sqlite3_last_insert_rowid(m_db) & 0xFFFFFFFF));
  for (int i = 0; i < item->GetPlaceCount(); ++i) {
    CTodoItemPlace* link = item->GetPlace(i);
    if (link == nullptr) continue;
    link->SetTodoItemID(item->GetID());
    rc = BindPlaceLink(link, insertPlace);
    if (rc == SQLITE_OK) rc = Finished(insertPlace.Step());
    if (rc != SQLITE_OK) return rc;
  }
  if (CReminderItem* reminder = item->GetReminder()) {
    reminder->SetTodoItemID(item->GetID());
    rc = BindReminder(reminder, insertReminder);
    if (rc == SQLITE_OK) rc = Finished(insertReminder.Step());
    if (rc != SQLITE_OK) return rc;
    reminder->SetID(static_cast<LONG>(sqlite3_last_insert_rowid(m_db) & 0xFFFFFFFF));
  }
  if (CColorCodingItem* coding = item->GetColorCoding()) {
    coding->SetTodoItemID(item->GetID());
    rc = BindColorCoding(coding, insertColor);
    if (rc == SQLITE_OK) rc = Finished(insertColor.Step());
    if (rc != SQLITE_OK) return rc;
    coding->SetID(static_cast<LONG>(sqlite3_last_insert_rowid(m_db) & 0xFFFFFFFF));
  }
  return SQLITE_OK;
}

HRESULT CSQLiteDataProvider::InsertTodoItemList(const CTodoItemList& topLevel, LONG total) {
  ClearLastErrorText();
  PostProgressRange(0, total);
  CSQLiteStatement insertItem, insertPlace, insertReminder, insertColor;
  int rc = PrepareStatement(InsertTodoItemSql().c_str(), &insertItem);
  if (rc == SQLITE_OK) rc = insertPlace.Prepare(m_db, kReplaceTodoItemPlace);
  if (rc == SQLITE_OK) rc = insertReminder.Prepare(m_db, kInsertReminder);
  if (rc == SQLITE_OK) rc = insertColor.Prepare(m_db, kInsertColorCoding);
  // One commit for the whole run; what was inserted before a failure stays.
  bool grouped = rc == SQLITE_OK && sqlite3_exec(m_db, "savepoint vbq_insert", nullptr, nullptr, nullptr) == SQLITE_OK;
  LONG counter = 0;
  auto insert = [&](CTodoItem* item) {
    rc = InsertOneTodoItem(item, insertItem, insertPlace, insertReminder, insertColor);
    PostProgressPos(++counter);
    return rc == SQLITE_OK;
  };
  for (CTodoItem* item : topLevel) {
    if (rc != SQLITE_OK) break;
    if (item != nullptr) insert(item);
  }
  // Then level by level under each parent: all children of a parent, then
  // the children of each of those in turn.
  for (CTodoItem* top : topLevel) {
    if (rc != SQLITE_OK || top == nullptr) break;
    std::vector<CTodoItem*> parents{top};
    while (rc == SQLITE_OK && !parents.empty()) {
      CTodoItem* parent = parents.back();
      parents.pop_back();
      for (int i = 0; i < parent->GetChildCount() && rc == SQLITE_OK; ++i) {
        CTodoItem* child = parent->GetChild(i);
        if (child == nullptr) continue;
        child->SetParentItemID(parent->GetID());
        insert(child);
      }
      for (int i = parent->GetChildCount() - 1; i >= 0; --i) {
        if (parent->GetChild(i) != nullptr) parents.push_back(parent->GetChild(i));
      }
    }
  }
  if (grouped) {
    int released = sqlite3_exec(m_db, "release vbq_insert", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = released;
  }
  if (rc != SQLITE_OK) SetErrorText(IDS_STORE_SAVE_TASK_ERROR, u"Error saving the to-do item, hr = %i", rc);
  return SQLiteResultToHResult(rc);
}

HRESULT CSQLiteDataProvider::SaveIsExpanded(LONG todoItemID, BOOL bExpanded) {
  return SQLiteResultToHResult(ExecuteNonQuery(
      Sql("update TodoItems set IsExpanded = %i where TodoItemID = %i", bExpanded ? 1 : 0, todoItemID).c_str()));
}

HRESULT CSQLiteDataProvider::SaveTodoItemPlace(CTodoItemPlace* place) {
  ClearLastErrorText();
  int rc = SQLITE_OK;
  if (place->IsDeleted()) {
    rc = ExecuteNonQuery(Sql("delete from TodoItemPlaces where TodoItemID = %i and PlaceID = %i",
                             place->GetTodoItemID(), place->GetPlaceID())
                             .c_str());
  } else {
    CSQLiteStatement s;
    rc = PrepareStatement(kReplaceTodoItemPlace, &s);
    if (rc == SQLITE_OK) rc = BindPlaceLink(place, s);
    if (rc == SQLITE_OK) rc = Finished(s.Step());
    if (rc == SQLITE_OK) place->SetID(1);
  }
  if (rc != SQLITE_OK) {
    SetErrorText(IDS_STORE_SAVE_TASK_PLACE_ERROR, u"Error saving the to-do item place, error = %i", rc);
  }
  return SQLiteResultToHResult(rc);
}

HRESULT CSQLiteDataProvider::SaveTodoPredecessor(CTodoLink* link) {
  ClearLastErrorText();
  int rc = SQLITE_OK;
  if (link->IsDeleted()) {
    rc = ExecuteNonQuery(Sql("delete from TodoPredecessors where TodoItemID = %i and LinkedItemID = %i",
                             link->GetTodoItemID(), link->GetLinkedItemID())
                             .c_str());
  } else {
    CSQLiteStatement s;
    rc = PrepareStatement(kReplaceTodoPredecessor, &s);
    if (rc == SQLITE_OK) {
      s.BeginBind();
      s.BindInt(link->GetTodoItemID()).BindInt(link->GetLinkedItemID());
      rc = s.BindResult();
    }
    if (rc == SQLITE_OK) rc = Finished(s.Step());
    if (rc == SQLITE_OK) link->SetID(1);
  }
  if (rc != SQLITE_OK) {
    SetErrorText(IDS_STORE_SAVE_PREDECESSOR_ERROR, u"Error saving the to-do predecessor, error = %i", rc);
  }
  return SQLiteResultToHResult(rc);
}

// --- the whole-tree load ---

namespace {

// Rows of one side table by owning task: in the order of the statement, then
// stably sorted by task, so that a task's rows are found and keep their
// order. A row that a task takes leaves an empty place. Tasks asked for in
// ascending order (as the engine hands out rows by their key) find their
// rows by walking on from the last ones; any other order by a binary search.
template <class Row>
class RowsByTask {
 public:
  void Add(Row* row) { m_rows.emplace_back(row->GetTodoItemID(), row); }
  void Sort() {
    auto byTask = [](const Entry& a, const Entry& b) { return a.first < b.first; };
    // Mostly read in this order already; a sort would copy them all.
    if (!std::is_sorted(m_rows.begin(), m_rows.end(), byTask)) std::stable_sort(m_rows.begin(), m_rows.end(), byTask);
  }
  // Hands the task's rows to `take`, in the order of the statement, after
  // telling `reserve` how many there are (when there are any).
  template <class Take, class Reserve = void (*)(size_t)>
  void Attach(LONG todoItemID, Take take, Reserve reserve = [](size_t) {}) {
    auto first = m_rows.begin() + static_cast<std::ptrdiff_t>(m_next);
    if (m_next > 0 && m_rows[m_next - 1].first >= todoItemID) {
      first = std::lower_bound(m_rows.begin(), m_rows.end(), todoItemID,
                               [](const Entry& entry, LONG id) { return entry.first < id; });
    } else {
      while (first != m_rows.end() && first->first < todoItemID) ++first;
    }
    auto last = first;
    size_t count = 0;
    for (; last != m_rows.end() && last->first == todoItemID; ++last) count += last->second != nullptr ? 1 : 0;
    if (count > 0) reserve(count);
    for (; first != last; ++first) {
      if (Row* row = std::exchange(first->second, nullptr)) take(row);
    }
    m_next = static_cast<size_t>(last - m_rows.begin());
  }
  // What no task took; the caller deletes it.
  std::vector<Row*> TakeLeftOvers() {
    std::vector<Row*> rows;
    for (Entry& entry : m_rows) {
      if (entry.second != nullptr) rows.push_back(entry.second);
    }
    m_rows.clear();
    m_next = 0;
    return rows;
  }
  ~RowsByTask() {
    for (Row* row : TakeLeftOvers()) delete row;
  }

 private:
  using Entry = std::pair<LONG, Row*>;
  std::vector<Entry, CLargeBlockAllocator<Entry>> m_rows;
  size_t m_next = 0;  // just past the rows of the task asked for last
};

// The order of the loaded tasks: first the parent each task is loaded under
// (top-level tasks first), then the order of the rows: ParentItemID,
// ItemIndex, Caption, CreatedDate, each as the engine orders values (NULL
// first, then numbers, then text; text by its UTF-8 bytes). The children of a
// parent so stand together, in the order of their rows. Sorting here instead
// of in the statement keeps the engine from copying every whole row into a
// sorter.
struct RowOrder {
  enum Kind : BYTE { Null, Number, Text, Blob };

  double parent = 0.0;
  double index = 0.0;
  double created = 0.0;
  LONG parentID = 0;  // the parent it is loaded under; 0 for a top-level task
  ULONG position = 0;  // of the row in the statement's order
  Kind parentKind = Null;
  Kind indexKind = Null;
  Kind createdKind = Null;
  bool captionNull = true;
  std::unique_ptr<CTodoItem> item;

  static Kind Read(const CSQLiteStatement& s, int column, double* number) {
    sqlite3_value* value = s.Value(column);
    switch (value != nullptr ? sqlite3_value_type(value) : SQLITE_NULL) {
      case SQLITE_INTEGER:
      case SQLITE_FLOAT:
        *number = sqlite3_value_double(value);
        return Number;
      case SQLITE_TEXT:
        return Text;
      case SQLITE_BLOB:
        return Blob;
      default:
        return Null;
    }
  }
  static int Compare(Kind ka, double a, Kind kb, double b) {
    if (ka != kb) return ka < kb ? -1 : 1;
    if (ka != Number || a == b) return 0;
    return a < b ? -1 : 1;
  }
  // UTF-16 in code-point order, which is the order of the UTF-8 bytes.
  static int CompareText(std::u16string_view x, std::u16string_view y) {
    auto fix = [](char16_t unit) -> unsigned {
      if (unit >= 0xE000) return unit - 0x800u;
      if (unit >= 0xD800) return unit + 0x2000u;
      return unit;
    };
    size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
      if (x[i] != y[i]) return fix(x[i]) < fix(y[i]) ? -1 : 1;
    }
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
  }
  static bool Less(const RowOrder& a, const RowOrder& b) {
    if (a.parentID != b.parentID) return a.parentID < b.parentID;
    if (int c = Compare(a.parentKind, a.parent, b.parentKind, b.parent)) return c < 0;
    if (int c = Compare(a.indexKind, a.index, b.indexKind, b.index)) return c < 0;
    if (a.captionNull != b.captionNull) return a.captionNull;
    if (int c = CompareText(a.item->GetCaptionView(), b.item->GetCaptionView())) return c < 0;
    if (int c = Compare(a.createdKind, a.created, b.createdKind, b.created)) return c < 0;
    return a.position < b.position;
  }
  // For the rows of one parent in the sorted rows.
  struct ByParent {
    bool operator()(const RowOrder& row, LONG id) const { return row.parentID < id; }
    bool operator()(LONG id, const RowOrder& row) const { return id < row.parentID; }
  };
};

// The next row of a load, or SQLITE_INTERRUPT once the process's exit is
// requested: the end of the program does not wait for a large file, and a
// load that stops so hands back nothing.
int StepLoad(CSQLiteStatement& s) { return CDataProvider::IsExitRequested() ? SQLITE_INTERRUPT : s.Step(); }

template <class Row, class Read>
int LoadRows(sqlite3* db, const char* sql, RowsByTask<Row>& rows, Read read) {
  CSQLiteStatement s;
  int rc = s.Prepare(db, sql);
  while (rc == SQLITE_OK) {
    CSQLiteConnectionScope scope(db);
    if ((rc = StepLoad(s)) != SQLITE_ROW) break;
    auto* row = new Row();
    read(s, row);
    rows.Add(row);
    rc = SQLITE_OK;
  }
  rows.Sort();
  return Finished(rc);
}

}  // namespace

HRESULT CSQLiteDataProvider::LoadTodoItems(CTodoItemList* topLevel) {
  PostProgressText(IDS_STORE_LOADING_TASKS);
  PostProgressRange(0, 0);
  PostProgressPos(0);
  ClearLastErrorText();
  CLog* log = GetLog();

  RowsByTask<CTodoItemPlace> places;
  RowsByTask<CReminderItem> reminders;
  RowsByTask<CColorCodingItem> colorCodings;
  RowsByTask<CTodoLink> predecessors;
  CSQLiteStatement tasks;
  int rc = tasks.Prepare(m_db, "select * from TodoItems");
  if (rc == SQLITE_OK) {
    rc = LoadRows(m_db, "select * from TodoItemPlaces order by TodoItemID", places,
                  [](const CSQLiteStatement& s, CTodoItemPlace* row) { ReadLink(s, row); });
  }
  if (rc == SQLITE_OK) {
    rc = LoadRows(m_db, "select * from Reminders order by TodoItemID DESC, ReminderID DESC", reminders,
                  [](const CSQLiteStatement& s, CReminderItem* row) { ReadReminder(s, row); });
  }
  if (rc == SQLITE_OK) {
    rc = LoadRows(m_db, "select * from ColorCoding order by TodoItemID DESC, ColorCodingID DESC", colorCodings,
                  [](const CSQLiteStatement& s, CColorCodingItem* row) { ReadColorCoding(s, row); });
  }
  if (rc == SQLITE_OK) {
    rc = LoadRows(m_db, "select * from TodoPredecessors order by TodoItemID", predecessors,
                  [](const CSQLiteStatement& s, CTodoLink* row) { ReadLink(s, row); });
  }

  LONG counter = 0;
  // Filled at once, so on pages faulted in at once.
  std::vector<RowOrder, CLargeBlockAllocator<RowOrder>> rows;
  const int parentColumn = TodoColumnAt(TodoField::ParentItemID);
  const int indexColumn = TodoColumnAt(TodoField::ItemIndex);
  const int createdColumn = TodoColumnAt(TodoField::CreatedDate);
  const int captionColumn = TodoColumnAt(TodoField::Caption);
  if (rc == SQLITE_OK) {
    // Room for every row at once: a growing list would touch its memory again with every move.
    LONGLONG count = 0;
    CSQLiteStatement counting;
    if (counting.Prepare(m_db, "select count(*) from TodoItems") == SQLITE_OK && counting.Step() == SQLITE_ROW) {
      count = counting.ColumnInt64(0);
    }
    rows.reserve(static_cast<size_t>(std::clamp<LONGLONG>(count, 0, 1 << 24)));
    PostProgressRange(0, 0);
    for (;;) {
      CSQLiteConnectionScope scope(m_db);
      if ((rc = StepLoad(tasks)) != SQLITE_ROW) break;
      PostProgressPos(++counter);
      RowOrder& row = rows.emplace_back();
      row.position = static_cast<ULONG>(rows.size());
      // The kinds before the values are read: reading may convert them.
      row.parentKind = RowOrder::Read(tasks, parentColumn, &row.parent);
      row.indexKind = RowOrder::Read(tasks, indexColumn, &row.index);
      row.createdKind = RowOrder::Read(tasks, createdColumn, &row.created);
      row.captionNull = tasks.IsNull(captionColumn);
      row.item = std::make_unique<CTodoItem>();
      CTodoItem* item = row.item.get();
      ReadTodoItem(tasks, item);
      row.parentID = std::max<LONG>(item->GetParentItemID(), 0);
      // Its links while the task is at hand (a failed load deletes them with it).
      const LONG id = item->GetID();
      places.Attach(
          id, [item](CTodoItemPlace* link) { item->AddPlace(link); },
          [item](size_t count) { item->ReservePlaces(static_cast<int>(count)); });
      // Each reminder and colour coding replaces the one held (which the task deletes).
      reminders.Attach(id, [item](CReminderItem* reminder) { item->SetReminder(std::unique_ptr<CReminderItem>(reminder)); });
      colorCodings.Attach(
          id, [item](CColorCodingItem* coding) { item->SetColorCoding(std::unique_ptr<CColorCodingItem>(coding)); });
      predecessors.Attach(id, [item](CTodoLink* link) { item->AddPredecessor(link); });
    }
    rc = Finished(rc);
  }
  tasks.Finalize();
  // Ties keep the statement's order by the rows' positions; a stable sort
  // would fault in a second array as large.
  std::sort(rows.begin(), rows.end(), RowOrder::Less);
  // A failed load hands back no partial tree: the rows' tasks go with them.
  for (RowOrder& row : rows) {
    if (rc != SQLITE_OK) break;
    if (row.parentID == 0) topLevel->push_back(row.item.release());
  }

  if (rc == SQLITE_OK) {
    PostProgressText(IDS_STORE_BUILDING_HIERARCHY);
    PostProgressPos(0);
    counter = 0;
    // Each task takes its children from the sorted rows; without recursion,
    // so that a deep tree cannot exhaust the stack.
    std::vector<CTodoItem*> parents(topLevel->rbegin(), topLevel->rend());
    while (!parents.empty()) {
      CTodoItem* parent = parents.back();
      parents.pop_back();
      if (parent->GetID() < 1) continue;
      auto [first, last] = std::equal_range(rows.begin(), rows.end(), parent->GetID(), RowOrder::ByParent());
      const size_t before = parents.size();
      parent->ReserveChildren(static_cast<int>(last - first));
      for (auto row = first; row != last; ++row) {
        if (row->item == nullptr) continue;
        CTodoItem* child = row->item.get();
        child->SetParent(parent);
        parent->AddChild(std::move(row->item));
        parents.push_back(child);
        PostProgressPos(++counter);
      }
      std::reverse(parents.begin() + static_cast<std::ptrdiff_t>(before), parents.end());
    }
  }
  // A task still here has no parent among the loaded tasks (or the load
  // failed): it leaves memory, its row stays in the file.
  if (rc == SQLITE_OK) {
    for (const RowOrder& row : rows) {
      if (row.item != nullptr) log->Error(u"Orphan to-do item in the DB: %i", row.item->GetID());
    }
  }
  rows.clear();

  // Only after a complete pass: reminders and colour codings of no task.
  if (rc == SQLITE_OK) {
    std::vector<CReminderItem*> orphanReminders = reminders.TakeLeftOvers();
    std::vector<CColorCodingItem*> orphanCodings = colorCodings.TakeLeftOvers();
    if (!orphanReminders.empty() || !orphanCodings.empty()) {
      rc = RunAtomically([&] {
        for (CReminderItem* reminder : orphanReminders) {
          log->Error(u"Orphan reminder in the DB: %i", reminder->GetID());
          int r = ExecuteNonQuery(("delete from Reminders where ReminderID = " + std::to_string(reminder->GetID())).c_str());
          if (r != SQLITE_OK) return r;
        }
        for (CColorCodingItem* coding : orphanCodings) {
          log->Error(u"Orphan color coding in the DB: %i", coding->GetID());
          int r = ExecuteNonQuery(
              ("delete from ColorCoding where ColorCodingID = " + std::to_string(coding->GetID())).c_str());
          if (r != SQLITE_OK) return r;
        }
        return SQLITE_OK;
      });
    }
    for (CReminderItem* reminder : orphanReminders) delete reminder;
    for (CColorCodingItem* coding : orphanCodings) delete coding;
  }
  if (rc == SQLITE_INTERRUPT) log->Write(u"The load of the to-do items stops: the exit is requested");
  if (rc != SQLITE_OK) SetErrorText(IDS_STORE_TASK_LIST_ERROR, u"Error obtaining the to-do item, error = %i", rc);
  return SQLiteResultToHResult(rc);
}
