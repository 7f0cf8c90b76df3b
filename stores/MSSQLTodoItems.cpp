// CMSSQLDataProvider: to-do items, their context links and predecessor
// links. The TodoItems row maps to the task by the field table
// (model/TodoFields.h): the 46 columns below, in the file's order, with the
// rules where this store reads or writes a field its own way. The file has
// no LeadTime and no Satisfaction column.
#include "model/ColorCodingItem.h"
#include "model/ReminderItem.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoLink.h"
#include "model/TodoTree.h"
#include "platform/base/Utf.h"
#include "storage/MainLog.h"
#include "storage/StoreStrings.h"
#include "storage/TodoColumnText.h"
#include "stores/MSSQLDataProvider.h"
#include "stores/MSSQLRows.h"
#include "stores/TodoTreeAssembly.h"

#include <memory>
#include <span>
#include <vector>

namespace {

constexpr auto kTable = TodoNullRule::Table;
constexpr auto kPresent = TodoReadRule::WhenPresent;
constexpr auto kAlways = TodoReadRule::Always;
constexpr auto kFlag = TodoReadRule::Flag;

// Position ties this table to the database. ReadTodoItem pairs entry i with column i of a "select
// *", and WriteTodoItem pairs entry i + 1 with parameter i, so an entry moved here without the
// same move in the database table would put values into the wrong fields. The key has to stay
// first, because ValueColumns leaves out the first entry.
const TodoColumn kColumns[] = {
    {TodoField::TodoItemID, "INT IDENTITY PRIMARY KEY NOT NULL"},
    {TodoField::ParentItemID, "INT"},
    {TodoField::ItemIndex, "INT"},
    {TodoField::Caption, "NVARCHAR(255)", kTable, kAlways},
    {TodoField::IsComplete, "INT", kTable, kFlag},
    {TodoField::Importance, "INT", TodoNullRule::BelowZero},
    {TodoField::Urgency, "INT", TodoNullRule::BelowZero},
    {TodoField::HideInToDo, "INT"},
    {TodoField::HideInToDoThisTask, "INT"},
    {TodoField::GoalFor, "INT"},
    {TodoField::ScheduleType, "INT"},
    {TodoField::CompletionDateTime, "Datetime", kTable, kAlways},
    {TodoField::DueDateTime, "Datetime"},
    {TodoField::EstimateMin, "FLOAT", kTable, kPresent},
    {TodoField::EstimateMax, "FLOAT", kTable, kPresent},
    {TodoField::RecType, "INT"},
    {TodoField::RecStartDate, "Datetime"},
    {TodoField::RecEndDate, "Datetime"},
    {TodoField::RecOccurrences, "INT"},
    {TodoField::RecInterval, "INT"},
    {TodoField::RecInstance, "INT"},
    {TodoField::RecDOWMask, "INT"},
    {TodoField::RecDayOfMonth, "INT"},
    {TodoField::RecMonthOfYear, "INT"},
    {TodoField::RecUseCompletionDate, "INT", kTable, kFlag},
    {TodoField::RecUncompleteSubtasks, "INT"},
    {TodoField::RecGeneratedCount, "INT"},
    {TodoField::CompleteInOrder, "INT", kTable, kFlag},
    {TodoField::Effort, "INT", kTable, kPresent},
    {TodoField::IsProject, "INT", kTable, kFlag},
    {TodoField::ProjectStatus, "INT", TodoNullRule::BelowOne, kPresent},
    {TodoField::NoteID, "INT", kTable, kPresent},
    {TodoField::CreatedDate, "Datetime", kTable, kAlways},
    {TodoField::LastModified, "Datetime"},
    {TodoField::IsExpanded, "INT", kTable, kFlag},
    {TodoField::RecUncomplIfCompl, "INT"},
    {TodoField::RecHourDelta, "FLOAT", kTable, kPresent},
    {TodoField::RecDNCCCopy, "INT", kTable, TodoReadRule::Positive},
    {TodoField::RecRecurWSC, "INT", kTable, kPresent},
    {TodoField::UID, "NVARCHAR(38)", TodoNullRule::EmptyText, kAlways},
    {TodoField::Ver, "BIGINT"},
    {TodoField::DependOper, "INT", kTable, kPresent},
    {TodoField::StartDateTime, "Datetime"},
    {TodoField::FlagID, "INT", kTable, kAlways},
    {TodoField::Starred, "INT", kTable, kFlag},
    {TodoField::StarToggleDateTime, "Datetime"},
};
// Catches an entry lost or added by accident, but not two entries that changed places.
static_assert(std::size(kColumns) == 46);

// Every column but the key, in the file's order: the insert's parameters.
std::span<const TodoColumn> ValueColumns() { return std::span<const TodoColumn>(kColumns).subspan(1); }

// The text is built on the first call and kept, so the returned reference stays valid for later
// calls. It names 45 columns; WriteTodoItem compares that number with the statement's parameter
// count to decide whether an ID has to follow.
const std::u16string& InsertStatement() {
  static const std::u16string text = platform::Utf8ToUtf16(
      "insert into TodoItems(\t" + TodoColumnNames(ValueColumns(), ",\t") + ")values( " +
      TodoColumnParameters(ValueColumns()) + ")");
  return text;
}

// A task whose row went (an undo puts a deleted task back) comes back
// under its own ID; the ID is the last parameter, as in the update.
const std::u16string& InsertWithIDStatement() {
  // After the 45 value columns the ID lands at parameter index 45, counted from zero, where
  // WriteTodoItem puts it once its loop is done.
  static const std::u16string text = platform::Utf8ToUtf16(
      "insert into TodoItems(\t" + TodoColumnNames(ValueColumns(), ",\t") + ",\tTodoItemID)values( " +
      TodoColumnParameters(ValueColumns()) + ", ?)");
  return text;
}

// The assignments keep the order of ValueColumns and the key comes last, so one writer,
// WriteTodoItem, can fill the plain insert, the keyed insert and this update alike.
const std::u16string& UpdateStatement() {
  static const std::u16string text = platform::Utf8ToUtf16(
      "update TodoItems set \t" + TodoColumnAssignments(ValueColumns(), ",\t") + " where TodoItemID = ?");
  return text;
}

TodoValue ValueAt(const MSSQLRow& row, int index) {
  if (CMSSQLDataProvider::IsNull(row, index)) return TodoValue();
  switch (row.bindings[index].wType) {
    case DBTYPE_WSTR: return TodoValue::MakeText(CMSSQLDataProvider::GetStringValue(row, index).c_str());
    case DBTYPE_I8: return TodoValue::MakeInt64(CMSSQLDataProvider::GetInt64Value(row, index, 0));
    case DBTYPE_R8:
    case DBTYPE_DBTIMESTAMP:
    case DBTYPE_DBDATE: return TodoValue::MakeDouble(CMSSQLDataProvider::GetDoubleValue(row, index, 0.0));
    default: return TodoValue::MakeInt(CMSSQLDataProvider::GetIntValue(row, index, 0));
  }
}

HRESULT ReadTodoItem(const MSSQLRow& row, CDataItem* record) {
  // The cast is unchecked, so this reader may be passed only together with records that are
  // CTodoItem objects.
  auto* item = static_cast<CTodoItem*>(record);
  CTodoRowReader reader(item);
  // The loop ends at the shorter of the two lists. A table with fewer columns leaves the remaining
  // fields of the item as they were, and columns past the 46th are passed over.
  for (size_t i = 0; i < std::size(kColumns) && i < row.count; ++i) {
    reader.Apply(kColumns[i], ValueAt(row, static_cast<int>(i)));
  }
  return S_OK;
}

// Fills the parameters of the insert, the keyed insert or the update from one task. Parameter i
// belongs to entry i of ValueColumns, so ParentItemID is 0, ItemIndex 1 and Caption 2. The null
// rule of the column has been applied by the time GetTodoColumnValue returns, so a value that is
// null here is written as NULL without further tests.
HRESULT WriteTodoItem(MSSQLParams& params, CDataItem* record) {
  auto* item = static_cast<CTodoItem*>(record);
  int index = 0;
  for (const TodoColumn& column : ValueColumns()) {
    TodoValue value = GetTodoColumnValue(*item, column);
    if (value.IsNull()) {
      params.Null(index);
    } else if (params.bindings[index].wType == DBTYPE_DBTIMESTAMP) {
      // The binding decides here, not the type of the value, and this test has to stay ahead of
      // the one for Double: otherwise a date held as a day number would be bound as a plain float.
      params.Date(index, COleDateTime(value.AsDouble()));
    } else if (value.type == TodoValue::Text) {
      params.Text(index, value.text.GetString());
    } else if (value.type == TodoValue::Double) {
      params.Double(index, value.real);
    } else if (value.type == TodoValue::Int64) {
      params.Int64(index, value.number);
    } else {
      params.Int(index, value.AsInt());
    }
    ++index;
  }
  // The loop leaves index at 45. The plain insert has 45 parameters, so 45 < 45 fails and nothing
  // more is written; the update and the keyed insert have 46, and the ID goes into the last one. A
  // new item has no ID to give, hence the first test.
  if (!item->IsNew() && static_cast<DBCOUNTITEM>(index) < params.count) params.Int(index, item->GetID());
  return S_OK;
}

// Sizes are in bytes and include the closing zero: the caption "Milk" needs (4 + 1) * 2 = 10. The
// two entries stand in the order in which the text columns Caption and UID appear in kColumns, and
// a further text column would need its entry at the matching place.
CMSSQLDataProvider::SizeList TodoSizes(const CTodoItem* item) {
  auto units = [](const CString& text) { return static_cast<DBLENGTH>((text.GetLength() + 1) * sizeof(char16_t)); };
  return {units(item->GetCaption()), units(item->GetUID())};
}

template <class Record>
void DeleteTodoRecords(std::list<Record*>* records) {
  // Meant for lists that still own their records. Clearing the list afterwards keeps freed
  // pointers from being reached again, and a list whose records were handed on must be emptied
  // before it gets here.
  for (Record* record : *records) delete record;
  records->clear();
}

}  // namespace

// Reads the rows of the top-level tasks and nothing else: contexts, reminders, color codings and
// predecessors are not attached. Caption and CreatedDate settle the order between tasks that share
// an ItemIndex.
HRESULT CMSSQLDataProvider::GetRootTodoItems(CTodoItemList* list) {
  ClearLastErrorText();
  return LoadList(u"select * from TodoItems where ParentItemID = 0 or ParentItemID IS NULL order by ItemIndex, "
                  u"Caption, CreatedDate",
                  list, &ReadTodoItem, u"Error while loading root to-do items, hr = 0x%.8x", IDS_STORE_TASK_LIST_ERROR);
}

// Loads the whole task tree with one query for each table instead of queries for each task. The
// rows are then shared out to the tasks by ID, top-level tasks go straight into the tree and the
// others are hung under their parents afterwards. Nothing is added to the tree until the reads
// have succeeded, so after a failed load the caller holds an empty tree, not a partial one.
HRESULT CMSSQLDataProvider::GetTodoItemList(CTodoTree* tree) {
  CLog* log = GetLog();
  log->Enter(u"CMSSQLDataProvider::GetTodoItemList()");
  PostProgressText(IDS_STORE_LOADING_TASKS);
  PostProgressPos(0);
  ClearLastErrorText();
  tree->RemoveAll();
  log->Write(u"Querying the db...");
  std::list<CTodoItem*> items;
  // Sorting by parent and ItemIndex brings siblings out in their manual order, and pending below
  // keeps that row order.
  HRESULT hr = LoadList(u"select * from TodoItems order by ParentItemID, ItemIndex, Caption, CreatedDate", &items,
                        &ReadTodoItem, u"Error obtaining the to-do item, hr = 0x%.8x", IDS_STORE_TASK_LIST_ERROR);
  CTodoItemPlaceList places;
  CReminderItemList reminders;
  CColorCodingItemList colorCodings;
  CTodoLinkList links;
  // With no tasks the other tables are not read. Their lists then stay empty, so the cleanup
  // further down finds nothing to delete in that case.
  if (SUCCEEDED(hr) && !items.empty()) {
    log->Write(u"Reading all to-do places...");
    hr = LoadList(u"select * from TodoItemPlaces order by TodoItemID", &places, &MSSQLRows::ReadTodoItemPlace,
                  u"Error while loading item contexts, hr = 0x%.8x", IDS_STORE_TASK_LIST_ERROR);
    if (SUCCEEDED(hr)) {
      log->Write(u"Reading reminders...");
      hr = LoadList(u"select * from Reminders order by TodoItemID DESC, ReminderID DESC", &reminders,
                    &MSSQLRows::ReadReminder, u"Error while loading reminders, hr = 0x%.8x",
                    IDS_STORE_READ_REMINDER_ERROR);
    }
    if (SUCCEEDED(hr)) {
      log->Write(u"Reading color codings...");
      hr = LoadList(u"select * from ColorCoding order by TodoItemID DESC, ColorCodingID DESC", &colorCodings,
                    &MSSQLRows::ReadColorCoding, u"Error while loading color coding, hr = 0x%.8x",
                    IDS_STORE_READ_COLOR_CODING_ERROR);
    }
    if (SUCCEEDED(hr)) {
      log->Write(u"Reading linked items...");
      hr = LoadList(u"select * from TodoPredecessors order by TodoItemID", &links, &MSSQLRows::ReadTodoLink,
                    u"Error while loading item links, hr = 0x%.8x", IDS_STORE_TASK_LIST_ERROR);
    }
  }
  std::vector<CTodoItem*> pending;  // items with a parent, in row order
  {
    // These four indexes hand out the rows by task ID. They live in a block of their own, so they
    // are gone before the lists are walked and freed below.
    RowsOfItems<CTodoItemPlace> placesOf(&places);
    RowsOfItems<CReminderItem> remindersOf(&reminders);
    RowsOfItems<CColorCodingItem> colorCodingsOf(&colorCodings);
    RowsOfItems<CTodoLink> linksOf(&links);
    if (SUCCEEDED(hr)) {
      log->Write(u"Setting items properties...");
      for (CTodoItem* item : items) {
        LONG id = item->GetID();
        AttachTodoItemPlaces(item, placesOf.Of(id));
        AttachReminder(item, remindersOf.Of(id));
        AttachColorCoding(item, colorCodingsOf.Of(id));
        AttachTodoPredecessors(item, linksOf.Of(id));
        // A child waits in pending, because its parent is looked up only when the whole table has
        // been gone through. Zero, negative and NULL parents count as top level.
        if (item->GetParentItemID() > 0) {
          pending.push_back(item);
        } else {
          tree->Add(item);
        }
      }
      // Cleared without deleting: each task now belongs to the tree or to pending. Had a read
      // failed, the list would still be full and DeleteTodoRecords below would free the tasks.
      items.clear();
    }
    // What no task claimed returns to the lists, where the loops below treat it as stray. After a
    // failed read nothing was claimed, and the rows come back just to be freed.
    remindersOf.GiveBack(&reminders);
    colorCodingsOf.GiveBack(&colorCodings);
  }
  DeleteTodoRecords(&items);
  if (SUCCEEDED(hr)) {
    PostProgressText(IDS_STORE_BUILDING_HIERARCHY);
    PostProgressPos(0);
    log->Write(u"Building the hierarchy...");
    // Entries that found their parent are set to null in pending. A task 7 whose ParentItemID is
    // 99, with no row 99 in the table, stays there and is handled as an orphan.
    AttachPendingChildren(tree, pending, [this](LONG attached) { PostProgressPos(attached); });
  }
  log->Write(u"Removing orphans...");
  for (CTodoItem* orphan : pending) {
    if (orphan == nullptr) continue;
    log->Error(u"Orphan to-do item in the DB: %i", orphan->GetID());
    // The orphan is dropped from memory only; its row stays in the database. The reminder and
    // color coding attached to it above do not count as stray either, so their rows stay too.
    delete orphan;
  }
  // The test matters: after a failed read the lists come back unclaimed, every reminder in them
  // would look stray, and this cleanup would delete good rows.
  if (SUCCEEDED(hr)) {
    for (CReminderItem* reminder : reminders) {
      log->Error(u"Orphan reminder in the DB: %i", reminder->GetID());
      // The outcome of the delete is not taken into hr, so a load that went well is still reported
      // as such when the cleanup is not possible.
      DeleteStrayRows((MSSQLStatement(u"delete from Reminders where ReminderID=") << reminder->GetID()).c_str());
    }
    for (CColorCodingItem* colorCoding : colorCodings) {
      log->Error(u"Orphan color coding in the DB: %i", colorCoding->GetID());
      DeleteStrayRows((MSSQLStatement(u"delete from ColorCoding where ColorCodingID=") << colorCoding->GetID()).c_str());
    }
  }
  DeleteTodoRecords(&places);
  DeleteTodoRecords(&reminders);
  DeleteTodoRecords(&colorCodings);
  DeleteTodoRecords(&links);
  log->Leave(u"CMSSQLDataProvider::GetTodoItemList() = 0x%.8x", hr);
  return hr;
}

HRESULT CMSSQLDataProvider::LoadItemPlaces(LONG id, CTodoItem* item) {
  CTodoItemPlaceList places;
  HRESULT hr = LoadList((MSSQLStatement(u"select * from TodoItemPlaces where TodoItemID=") << id).c_str(), &places,
                        &MSSQLRows::ReadTodoItemPlace, u"Error reading the to-do item context, hr = 0x%.8x",
                        IDS_STORE_TASK_LIST_ERROR);
  // The item takes over the records, so the list is not freed here. The loop runs whatever hr
  // says, which gives rows read before an error an owner too.
  for (CTodoItemPlace* place : places) item->AddPlace(place);
  return hr;
}

// Fills one task and, as the flags ask, its parts. Any result but S_OK ends the call at once,
// S_FALSE included, so the parts are not queried when the task's own row was not read. After an
// error in a later part the item keeps what was read before it.
HRESULT CMSSQLDataProvider::GetTodoItem(LONG id, CTodoItem* item, BOOL bPlaces, BOOL bReminders, BOOL bPredecessors,
                                        BOOL bColorCodings) {
  HRESULT hr = LoadDataItems((MSSQLStatement(u"select * from TodoItems where TodoItemID=") << id).c_str(), item,
                             nullptr, &ReadTodoItem, u"Error reading the to-do item, hr = 0x%.8x",
                             IDS_STORE_TASK_LIST_ERROR);
  if (hr != S_OK) return hr;
  if (bPlaces) {
    hr = LoadItemPlaces(id, item);
    if (hr != S_OK) return hr;
  }
  if (bReminders) {
    CReminderItemList reminders;
    hr = LoadList((MSSQLStatement(u"select * from Reminders where TodoItemID=") << id << u" order by ReminderID").c_str(),
                  &reminders, &MSSQLRows::ReadReminder, u"Error reading the reminder, hr = 0x%.8x",
                  IDS_STORE_READ_REMINDER_ERROR);
    // A task keeps one reminder, the one with the lowest ReminderID. Given rows 4, 9 and 12,
    // number 4 goes to the item while 9 and 12 are deleted from the database, so this read may
    // write. The result is tested after the loop, so that the records have been handed over or
    // freed by then.
    bool first = true;
    for (CReminderItem* reminder : reminders) {
      if (first) {
        item->SetReminder(std::unique_ptr<CReminderItem>(reminder));
        first = false;
      } else {
        DeleteReminder(reminder->GetID());
        delete reminder;
      }
    }
    if (hr != S_OK) return hr;
  }
  if (bColorCodings) {
    CColorCodingItemList colorCodings;
    hr = LoadList(
        (MSSQLStatement(u"select * from ColorCoding where TodoItemID=") << id << u" order by ColorCodingID").c_str(),
        &colorCodings, &MSSQLRows::ReadColorCoding, u"Error reading the color coding, hr = 0x%.8x",
        IDS_STORE_READ_COLOR_CODING_ERROR);
    // Handled as the reminders are: the lowest ColorCodingID wins and the further rows are removed
    // from the table.
    bool first = true;
    for (CColorCodingItem* colorCoding : colorCodings) {
      if (first) {
        item->SetColorCoding(std::unique_ptr<CColorCodingItem>(colorCoding));
        first = false;
      } else {
        DeleteColorCoding(colorCoding->GetID());
        delete colorCoding;
      }
    }
    if (hr != S_OK) return hr;
  }
  if (bPredecessors) {
    CTodoLinkList links;
    hr = LoadList((MSSQLStatement(u"select * from TodoPredecessors where TodoItemID=") << id).c_str(), &links,
                  &MSSQLRows::ReadTodoLink, u"Error reading the to-do item links, hr = 0x%.8x",
                  IDS_STORE_TASK_LIST_ERROR);
    // The links belong to the item from here on, so the list must not be freed.
    for (CTodoLink* link : links) item->AddPredecessor(link);
  }
  return hr;
}

HRESULT CMSSQLDataProvider::FindTodoItemByCaption(LPCTSTR caption, LONG parentID, CTodoItem* item, BOOL bWithPlaces) {
  MSSQLStatement query(u"select * from TodoItems where Caption = ");
  // A null caption searches for an empty one. The text goes through Quoted because a caption may
  // hold quotes of its own. The query sets no order, so it does not fix which row counts when
  // siblings share a caption.
  query.Quoted(caption != nullptr ? caption : u"");
  // The parent test in parentheses: without them it would match every
  // top-level row whatever its caption.
  if (parentID > 0) {
    query << u" and ParentItemID =" << parentID;
  } else {
    query << u" and (ParentItemID IS NULL or ParentItemID <= 0)";
  }
  HRESULT hr = LoadDataItems(query.c_str(), item, nullptr, &ReadTodoItem, u"Error reading the to-do item, hr = 0x%.8x",
                             IDS_STORE_TASK_LIST_ERROR);
  if (hr == S_OK && bWithPlaces) hr = LoadItemPlaces(item->GetID(), item);
  return hr;
}

HRESULT CMSSQLDataProvider::GetMaxItemIndex(LONG parentID, LONG* index) {
  *index = 0;
  // Sorted downwards, the first value is the highest: siblings at 0, 3 and 5 give 5. NULL sorts
  // lowest in SQL Server, so it comes first only when no sibling has an index.
  MSSQLStatement query(u"select ItemIndex from TodoItems where ");
  // Top-level items are stored without a parent.
  if (parentID > 0) {
    query << u"ParentItemID=" << parentID;
  } else {
    query << u"(ParentItemID IS NULL or ParentItemID <= 0)";
  }
  query << u" order by ItemIndex DESC";
  VARIANT value;
  VariantInit(&value);
  HRESULT hr = ExecuteScalar(query.c_str(), &value);
  // Without a matching row, or with a NULL index, the value is no VT_I4 and the index stays 0. A
  // caller cannot tell that from a highest index of 0.
  if (SUCCEEDED(hr) && value.vt == VT_I4) *index = value.lVal;
  VariantClear(&value);
  return hr;
}

HRESULT CMSSQLDataProvider::SaveTodoItem(CTodoItem* item, BOOL bAddToDeleted) {
  CLog* log = GetLog();
  log->Enter(u"CMSSQLDataProvider::SaveTodoItem(), is new: %i, is deleted %i", item->IsNew(), item->IsDeleted());
  ClearLastErrorText();
  HRESULT hr;
  if (item->IsDeleted()) {
    log->Write(u"Deleting to-do item...");
    // A deletion runs many statements over the task and its subtasks. Inside one transaction a
    // failure half way takes the earlier ones back.
    hr = RunAtomically([&] { return DeleteTodoItem(item, bAddToDeleted); });
  } else {
    log->Write(u"Inserting/updating to-do item...");
    SizeList sizes = TodoSizes(item);
    // A task whose row went comes back under its ID.
    const KeyedInsert keyed{u"TodoItems", InsertWithIDStatement().c_str()};
    hr = SaveDataItem(nullptr, InsertStatement().c_str(), UpdateStatement().c_str(), item, &WriteTodoItem,
                      u"Error saving the to-do item, hr = 0x%.8x", IDS_STORE_SAVE_TASK_ERROR, true, &sizes, &keyed);
  }
  log->Leave(u"CMSSQLDataProvider::SaveTodoItem() = 0x%.8x", hr);
  return hr;
}

// Deletes depth first: subtasks, then the rows that refer to the task, then its own row, then the
// tombstone. The first failure skips whatever follows and leaves undoing to the transaction opened
// by SaveTodoItem. Subtasks come from the object in memory, so the item must carry its children
// when it gets here.
HRESULT CMSSQLDataProvider::DeleteTodoItem(CTodoItem* item, BOOL bAddToDeleted) {
  CLog* log = GetLog();
  log->Enter(u"CMSSQLDataProvider::DeleteTodoItem(bAddToDeleted: %i)", bAddToDeleted);
  HRESULT hr = S_OK;
  for (int i = 0; SUCCEEDED(hr) && i < item->GetChildCount(); ++i) hr = DeleteTodoItem(item->GetChild(i), bAddToDeleted);
  LONG id = item->GetID();
  if (SUCCEEDED(hr) && item->GetNoteID() > 0) {
    hr = ExecuteNonQuery((MSSQLStatement(u"delete from Notes where NoteID=") << item->GetNoteID()).c_str());
  }
  if (SUCCEEDED(hr)) hr = ExecuteNonQuery((MSSQLStatement(u"delete from TodoItemPlaces where TodoItemID=") << id).c_str());
  if (SUCCEEDED(hr)) {
    // Both directions go: for task 5 the rows that name its predecessors and the rows in which
    // other tasks name 5 as theirs.
    hr = ExecuteNonQuery(
        (MSSQLStatement(u"delete from TodoPredecessors where TodoItemID=") << id << u" OR LinkedItemID=" << id).c_str());
  }
  // Reached through the object, not by a query, so the reminder and color coding must have been
  // loaded with the task to be deleted with it.
  if (SUCCEEDED(hr) && item->GetReminder() != nullptr) hr = DeleteReminder(item->GetReminder()->GetID());
  if (SUCCEEDED(hr) && item->GetColorCoding() != nullptr) hr = DeleteColorCoding(item->GetColorCoding()->GetID());
  // Its places in the manual orders go too: a later task may be given its ID
  // and must not find them.
  if (SUCCEEDED(hr)) hr = ExecuteNonQuery((MSSQLStatement(u"delete from ViewIndexes where TodoItemID=") << id).c_str());
  if (SUCCEEDED(hr)) hr = ExecuteNonQuery((MSSQLStatement(u"delete from TodoItems where TodoItemID=") << id).c_str());
  if (SUCCEEDED(hr) && bAddToDeleted) {
    log->Write(u"Adding the item to the deleted items...");
    // The recursion passes the flag on, so each subtask gets a tombstone of its own, with its own
    // UID and version.
    hr = SaveDeletedItem(SysAllocString(item->GetUID().GetString()), 1, COleDateTime::GetCurrentTime().m_dt,
                         item->GetVer());
    if (hr == S_FALSE) hr = S_OK;  // an item without a UID leaves no tombstone
  }
  log->Leave(u"CMSSQLDataProvider::DeleteTodoItem() = 0x%.8x", hr);
  return hr;
}

HRESULT CMSSQLDataProvider::SaveItemRows(CTodoItem* item, LONG* counter) {
  // Every row goes in under a new ID, whatever ID the item carried: an
  // update of a row that is not there would write nothing and succeed.
  item->SetID(-1);
  if (item->GetReminder() != nullptr) item->GetReminder()->SetID(-1);
  if (item->GetColorCoding() != nullptr) item->GetColorCoding()->SetID(-1);
  // The task goes first, because the rows below refer to it by an ID that exists only after the
  // insert.
  HRESULT hr = SaveTodoItem(item, FALSE);
  LONG id = item->GetID();
  for (int i = 0; SUCCEEDED(hr) && i < item->GetPlaceCount(); ++i) {
    CTodoItemPlace* place = item->GetPlace(i);
    if (place == nullptr) continue;
    place->SetTodoItemID(id);
    hr = SaveTodoItemPlace(place);
  }
  if (SUCCEEDED(hr) && item->GetReminder() != nullptr) {
    item->GetReminder()->SetTodoItemID(id);
    hr = SaveReminder(item->GetReminder());
  }
  if (SUCCEEDED(hr) && item->GetColorCoding() != nullptr) {
    item->GetColorCoding()->SetTodoItemID(id);
    hr = SaveColorCoding(item->GetColorCoding());
  }
  // Progress counts tasks, not rows, and moves on only when the task and its parts are written.
  if (SUCCEEDED(hr)) PostProgressPos(++*counter);
  return hr;
}

// Expects a parent that is already saved, since the children take its new ID: if a parent that
// carried 12 was inserted as 40, its children are written with ParentItemID 40.
HRESULT CMSSQLDataProvider::InsertChildItems(CTodoItem* parent, LONG* counter) {
  HRESULT hr = S_OK;
  for (int i = 0; SUCCEEDED(hr) && i < parent->GetChildCount(); ++i) {
    CTodoItem* child = parent->GetChild(i);
    child->SetParentItemID(parent->GetID());
    hr = SaveItemRows(child, counter);
  }
  // A second loop, so the siblings go in one after another before any of their own subtasks.
  for (int i = 0; SUCCEEDED(hr) && i < parent->GetChildCount(); ++i) hr = InsertChildItems(parent->GetChild(i), counter);
  return hr;
}

// Writes a whole tree as new rows, top-level tasks first and then level by level below each of
// them. Predecessor links are not written here, and no transaction is opened, so rows written
// before a failure stay unless the caller runs this inside one.
HRESULT CMSSQLDataProvider::InsertTodoItems(CTodoTree* tree) {
  ClearLastErrorText();
  PostProgressRange(0, tree->GetItemCount(nullptr));
  LONG counter = 0;
  HRESULT hr = S_OK;
  for (int i = 0; SUCCEEDED(hr) && i < tree->GetCount(); ++i) hr = SaveItemRows(tree->GetAt(i), &counter);
  for (int i = 0; SUCCEEDED(hr) && i < tree->GetCount(); ++i) hr = InsertChildItems(tree->GetAt(i), &counter);
  if (FAILED(hr)) SetErrorText(IDS_STORE_SAVE_TASK_ERROR, u"Error saving the to-do item, hr = 0x%.8x", hr, false);
  return hr;
}

// Sets this one column and leaves Ver alone, so folding a task open or shut does not give it a new
// version.
HRESULT CMSSQLDataProvider::SaveIsExpanded(LONG todoItemID, BOOL bExpanded) {
  return ExecuteNonQuery((MSSQLStatement(u"update TodoItems set IsExpanded=")
                          << static_cast<LONG>(bExpanded ? 1 : 0) << u" where TodoItemID=" << todoItemID)
                             .c_str());
}

HRESULT CMSSQLDataProvider::SaveTodoItemPlace(CTodoItemPlace* place) {
  ClearLastErrorText();
  if (place->IsDeleted()) {
    return ExecuteNonQuery((MSSQLStatement(u"delete from TodoItemPlaces where TodoItemID=")
                            << place->GetTodoItemID() << u" and PlaceID=" << place->GetPlaceID())
                               .c_str());
  }
  // The pair of IDs is the whole content of the row. That is why no update statement is passed: a
  // pair that is already there has nothing to change.
  MSSQLStatement existence(u"select count(1) from TodoItemPlaces where TodoItemID=");
  existence << place->GetTodoItemID() << u" AND PlaceID=" << place->GetPlaceID();
  return SaveDataItem(existence.c_str(), u"insert into TodoItemPlaces (TodoItemID,\tPlaceID) values (?, ?)", nullptr,
                      place, &MSSQLRows::WriteTodoItemPlace, u"Error saving the to-do item place, hr = 0x%.8x",
                      IDS_STORE_SAVE_TASK_PLACE_ERROR, false, nullptr);
}

HRESULT CMSSQLDataProvider::SaveTodoPredecessor(CTodoLink* link) {
  ClearLastErrorText();
  if (link->IsDeleted()) {
    return ExecuteNonQuery((MSSQLStatement(u"delete from TodoPredecessors where TodoItemID=")
                            << link->GetTodoItemID() << u" and LinkedItemID=" << link->GetLinkedItemID())
                               .c_str());
  }
  // Works like the context rows. The direction counts: a link from 5 to 8 and one from 8 to 5 are
  // different pairs.
  MSSQLStatement existence(u"select count(1) from TodoPredecessors where TodoItemID=");
  existence << link->GetTodoItemID() << u" AND LinkedItemID=" << link->GetLinkedItemID();
  return SaveDataItem(existence.c_str(), u"insert into TodoPredecessors (TodoItemID,\tLinkedItemID) values (?, ?)",
                      nullptr, link, &MSSQLRows::WriteTodoLink, u"Error saving the to-do predecessor, hr = 0x%.8x",
                      IDS_STORE_SAVE_PREDECESSOR_ERROR, false, nullptr);
}
