// The database updater's to-do step, first part: the step's driver, the
// readers of [TodoItems], [TodoItems.Deleted], [TodoItemPlaces] and
// [TodoItems.Dependency], the resolution of IDs and parents, and the to-do
// item built from a dataset row.
#include "exchange/CsvDataset.h"
#include "exchange/DBUpdater.h"
#include "model/ColorCodingItem.h"
#include "model/FlagItem.h"
#include "model/FlagItems.h"
#include "model/PlaceItem.h"
#include "model/PlaceItems.h"
#include "model/ReminderItem.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoLink.h"
#include "model/UIDMap.h"
#include "platform/base/OleDateTimeSpan.h"
#include "storage/Log.h"
#include "storage/MainLog.h"

#include <unordered_set>

// Where each column of the [TodoItems] reader is (-1: absent).
struct CDBUpdater::TodoColumns {
  // Looks up each column once by its header name, so that reading a row needs no further name
  // searches.
  explicit TodoColumns(const CCsvDataset& d) {
    auto at = [&d](LPCTSTR name) { return d.GetColumnIndex(name); };
    for (int i = 0; i < kTodoFieldCount; ++i) Fields[i] = at(GetTodoFieldInfo(static_cast<TodoField>(i)).wideName);
    Note = at(u"Note");
    FlagUID = at(u"FlagUID");
    Reminder = at(u"Reminder");
    NextAlert = at(u"NextAlert");
    AutoAlert = at(u"AutoAlert");
    AutoAlertDelta = at(u"AutoAlertDelta");
    LimitAutoAlertCount = at(u"LimitAutoAlertCount");
    MaxAutoAlertCount = at(u"MaxAutoAlertCount");
    AutoAlertIndex = at(u"AutoAlertIndex");
    ReminderState = at(u"ReminderState");
    AlertAction = at(u"AlertAction");
    Email = at(u"Email");
    AppPath = at(u"AppPath");
    AudioFile = at(u"AudioFile");
    PPCAudioFile = at(u"PPCAudioFile");
    UseColorCoding = at(u"ccUseCustomColorCoding");
    Font = at(u"ccFont");
    // The order must follow CColorCodingItem::Value, since ReadCSVTodoItem uses the same index for
    // the column and the value. The strings are matched against the dataset's header: a changed
    // spelling would make its column absent.
    static const char16_t* const kValues[CColorCodingItem::kValueCount] = {
        u"ccSize", u"ccBold", u"ccItalic", u"ccUnderline", u"ccStrikeThrough", u"ccFontColor", u"ccHighlightColor",
        u"ccChildrenIheritColorCoding", u"ccUnderlineColor", u"ccSideBarColor", u"ccBackgroundColor1_1",
        u"ccBackgroundColor1_2", u"ccBackgroundColor2_1", u"ccBackgroundColor2_2", u"ccUnderlineEntireRowColor",
        u"ccUnderlineEntireRowthickness", u"ccUnderlineDotted", u"ccBackgroundGradientToCenter",
        u"ccIndentRowLineAndBackground"};
    for (int i = 0; i < CColorCodingItem::kValueCount; ++i) ColorValues[i] = at(kValues[i]);
  }
  int operator[](TodoField field) const { return Fields[static_cast<int>(field)]; }

  int Fields[kTodoFieldCount];  // the task's own columns, by field
  int Note, FlagUID, Reminder, NextAlert, AutoAlert, AutoAlertDelta,
      LimitAutoAlertCount, MaxAutoAlertCount, AutoAlertIndex, ReminderState, AlertAction, Email, AppPath, AudioFile,
      PPCAudioFile, UseColorCoding, Font;
  int ColorValues[CColorCodingItem::kValueCount];
};

namespace {

// Dates count only above 100.0, as in the stores.
bool IsDate(double value) { return value > 100.0; }

// The fields that ReadCSVTodoItem reads by their own rules (or not at all);
// every other field of the table is read by its kind.
bool IsReadApart(TodoField field) {
  // A field listed here is passed over by the general loop in ReadCSVTodoItem. Adding one without
  // reading it there leaves the new item's initial value in place.
  switch (field) {
    case TodoField::TodoItemID:
    case TodoField::ParentItemID:
    case TodoField::IsComplete:
    case TodoField::CompletionDateTime:
    case TodoField::ScheduleType:
    case TodoField::DueDateTime:
    case TodoField::LeadTime:
    case TodoField::RecType:
    case TodoField::StartDateTime:
    case TodoField::NoteID:
    case TodoField::UID:
    case TodoField::Ver:
    case TodoField::FlagID:
    case TodoField::Starred:
    case TodoField::StarToggleDateTime:
      return true;
    default:
      return false;
  }
}

// One field from the row: a missing or empty value leaves the item's own, a
// flag reads as 0 or 1, a date only above 100.0.
void ReadField(CCsvDataset* dataset, int column, TodoField field, CTodoItem* item) {
  const TodoFieldInfo& info = GetTodoFieldInfo(field);
  // The item's present value is handed to the getters below as the default, which is how a missing
  // or empty cell leaves it unchanged.
  const TodoValue current = GetTodoFieldValue(*item, field);
  switch (info.kind) {
    case TodoKind::Id:
    case TodoKind::Int:
      SetTodoFieldValue(*item, field, TodoValue::MakeInt(dataset->GetIntAt(column, current.AsInt())));
      break;
    case TodoKind::Flag:
      // A cell of -1 or 5 is stored as 1, so flags written in different ways compare as equal
      // later.
      SetTodoFieldValue(*item, field, TodoValue::MakeInt(dataset->GetIntAt(column, current.AsInt()) != 0 ? 1 : 0));
      break;
    case TodoKind::Int64:
      SetTodoFieldValue(*item, field, TodoValue::MakeInt64(dataset->GetInt64At(column, current.AsInt64())));
      break;
    case TodoKind::Double:
    case TodoKind::Span:
      SetTodoFieldValue(*item, field, TodoValue::MakeDouble(dataset->GetDoubleAt(column, current.AsDouble())));
      break;
    case TodoKind::Date: {
      // Some dates travel as date text, others as day numbers.
      double date = info.csv == TodoCsv::Date ? dataset->GetDateAt(column) : dataset->GetDoubleAt(column, 0.0);
      // Day 100 of the OLE count is 9 April 1900; a smaller number is taken as no date, and the
      // item keeps the one it has.
      if (IsDate(date)) SetTodoFieldValue(*item, field, TodoValue::MakeDouble(date));
      break;
    }
    case TodoKind::Text:
      if (LPCTSTR text = dataset->GetStringAt(column)) SetTodoFieldValue(*item, field, TodoValue::MakeText(text));
      break;
  }
}

}  // namespace

// Runs the step in a fixed order: stored places, flags and UIDs, then the dataset's records, then
// their IDs, then the comparison, then the writing. Each stage relies on the one before. A dataset
// without to-do items is a success.
BOOL CDBUpdater::DoApplyTodos(CTextFile* file, CSyncDataProvider* provider) {
  CLog* log = GetLog();
  log->Enter(u"DoApplyTodos()");
  log->Write(u"Reading place list from db...");
  CPlaceItems dbPlaces;
  HRESULT hr = provider->GetPlaceList(&dbPlaces);
  CFlagItems dbFlags;
  // The flags are read only after the places succeeded, so hr holds the first failure and the one
  // check below serves both readings.
  if (SUCCEEDED(hr)) {
    log->Write(u"Reading flags from db...");
    hr = provider->GetFlagList(&dbFlags, FALSE);
  }
  if (FAILED(hr)) {
    log->Error(u"Error reading updated place list from the database, hr = 0x%.8X.", hr);
    log->Leave(u"DoApplyTodos() = 0x%.8x", hr);
    return FALSE;
  }
  log->Write(u"Reading to-do UIDs from db...");
  UIDIndex dbTodos;
  {
    CUIDMap map;
    hr = provider->GetTodoItemUIDs(&map);
    if (FAILED(hr)) {
      log->Error(u"Error reading the list of to-do item IDs from the database, hr = 0x%.8X.", hr);
      log->Leave(u"DoApplyTodos() = 0x%.8x", hr);
      return FALSE;
    }
    dbTodos.Fill(map);
  }

  log->Write(u"Reading to-do list from csv...");
  TodoInfoList list;
  // Temporary IDs start again at -1 in each run. An old entry left in the map would send a new
  // record's -1 to the stored ID of another item.
  m_todoInfoIndex.clear();
  m_todoIDMap.clear();
  std::unique_ptr<CCsvDataset> todoSection;
  GetCSVTodoInfos(file, &dbPlaces, dbTodos, &list, &todoSection);
  log->Write(u"Csv to-do list read");
  BOOL result = TRUE;
  if (list.empty()) {
    log->Write(u"There is 0 to-do items in the CSV file.");
  } else {
    log->Write(u"Updating to-do info IDs...");
    // Must come before either prepare method, as both load stored items by the IDs set here.
    UpdateTodoInfoIDs(&list, dbTodos, provider);
    // "<Inbox>" may have been created just now: only then are the UIDs read again.
    m_pStoredTodos = bInboxCreated ? nullptr : &dbTodos;
    if (todoSection) {
      // Must be known before the comparison: it decides whether colour coding is loaded and
      // compared at all.
      m_bColorCodingColumns = todoSection->GetColumnIndex(u"ccUseCustomColorCoding") >= 0 ? TRUE : FALSE;
      if (!PrepareCSVTodosForUpdate(&list, &dbPlaces, provider, todoSection.get(), &dbFlags)) {
        log->Error(u"PrepareCSVTodosForUpdate() failed.");
        result = FALSE;
      } else if (!UpdateTodos(todoSection.get(), &list, provider, &dbFlags)) {
        log->Error(u"UpdateTodos() failed.");
        result = FALSE;
      }
    } else if (!PrepareDeletedCSVTodosForUpdate(&list, provider)) {
      result = FALSE;
    } else if (!UpdateTodos(nullptr, &list, provider, &dbFlags)) {
      log->Error(u"UpdateTodos() failed.");
      result = FALSE;
    }
  }
  // The members reset below point to the records, the local UID index or the dataset. They are
  // cleared while the step ends so that no later call follows a dead pointer or takes a new
  // dataset at the same address for the old one.
  list.clear();
  m_pStoredTodos = nullptr;
  m_todoInfoIndex.clear();
  m_todoIDMap.clear();
  m_pTodoColumns.reset();
  m_pTodoColumnsOf = nullptr;
  log->Leave(u"DoApplyTodos() = 0x%.8x", result ? S_OK : E_FAIL);
  return result;
}

// Collects one record per accepted row without building the items yet. The record keeps the row's
// position, and ReadCSVTodoItem goes back to it when the values are needed.
void CDBUpdater::GetCSVTodoInfos(CTextFile* file, CPlaceItems* dbPlaces, const UIDIndex& dbTodos,
                                 TodoInfoList* list, std::unique_ptr<CCsvDataset>* todoSection) {
  CLog* log = GetLog();
  log->Write(u"Locating the [TodoItems] section...");
  todoSection->reset(GetDataset(file, u"TodoItems"));
  CCsvDataset* dataset = todoSection->get();
  // Places and dependencies attach only to rows of this section, so without it just the deletions
  // are read.
  if (dataset == nullptr) {
    GetCSVDeletedTodoInfos(file, list);
    return;
  }
  m_pTodoColumns = std::make_shared<TodoColumns>(*dataset);
  m_pTodoColumnsOf = dataset;
  int uidColumn = dataset->GetColumnIndex(u"UID");
  int parentColumn = dataset->GetColumnIndex(u"ParentUID");
  // Without these columns no row is read, but the other sections still are; their links then find
  // no record, while deletions are collected as usual.
  if (uidColumn < 0 || parentColumn < 0) {
    log->Error(u"One of required fields is missing in the [TodoItems] section.");
  } else {
    LONG temporaryID = 0;
    int read = 0;
    for (;;) {
      // The position is taken before the record is read, so setting it again and reading once
      // gives this same row.
      DWORD position = dataset->GetPosition();
      if (!dataset->ReadRecord()) break;
      LPCTSTR uid = dataset->GetStringAt(uidColumn);
      if (uid == nullptr || uid[0] == 0) {
        log->Error(u"Missing to-do item UID.");
        continue;
      }
      if (!AcceptUID(uid, u"to-do item")) continue;
      LPCTSTR parentUID = dataset->GetStringAt(parentColumn);
      bool hasParent = parentUID != nullptr && parentUID[0] != 0;
      // A parent UID that is not accepted drops the whole row, not just its parent.
      if (hasParent && !AcceptUID(parentUID, u"to-do item parent")) continue;
      // The first row of a UID wins; later ones are ignored.
      if (FindTodoInfo(uid) != nullptr) {
        log->Write(u"The to-do item %s has already been read from CSV.", uid);
        continue;
      }
      auto info = std::make_unique<TodoInfo>();
      info->position = position;
      // Rows get -1, -2, -3 and so on. Stored IDs are at least 1 and 0 means none, so a temporary
      // ID cannot be mistaken for either.
      info->id = --temporaryID;
      info->uid = uid;
      if (hasParent) info->parentUID = parentUID;
      // The index keeps the raw pointer. Moving the owner into the list does not move the record,
      // so the pointer stays good until RemoveTodoInfo or the end of the step.
      IndexTodoInfo(info.get());
      list->push_back(std::move(info));
      ++read;
    }
    log->Write(u"%i to-do items read.", read);
  }
  // The links need the records indexed above. Deletions are read last so that they can give way to
  // a row of the same item.
  GetCSVTodoItemPlaces(file, dbPlaces, list);
  GetCSVTodoDependencies(file, dbTodos, list);
  GetCSVDeletedTodoInfos(file, list);
  log->Write(u"GetCSVTodoInfos() = %i", static_cast<int>(list->size()));
}

void CDBUpdater::GetCSVDeletedTodoInfos(CTextFile* file, TodoInfoList* list) {
  CLog* log = GetLog();
  log->Write(u"Locating the [TodoItems.Deleted] section...");
  std::unique_ptr<CCsvDataset> dataset(GetDataset(file, u"TodoItems.Deleted"));
  if (!dataset) {
    log->Write(u"There is no [TodoItems.Deleted] section.");
    return;
  }
  int uidColumn = dataset->GetColumnIndex(u"TodoItemUID");
  if (uidColumn < 0) {
    log->Error(u"One of required fields is missing in the [TodoItems.Deleted] section.");
    return;
  }
  // Deletions are not entered in m_todoInfoIndex, so a repeated one is caught by this set of its
  // own.
  std::unordered_set<std::u16string> deleted;
  int read = 0;
  while (dataset->ReadRecord()) {
    LPCTSTR uid = dataset->GetStringAt(uidColumn);
    if (uid == nullptr || uid[0] == 0) {
      log->Error(u"Missing deleted to-do item UID.");
      continue;
    }
    if (!AcceptUID(uid, u"deleted to-do item")) continue;
    // A [TodoItems] row of the same item wins over its deletion.
    if (FindTodoInfo(uid) != nullptr || !deleted.insert(UIDKey(uid)).second) {
      log->Write(u"The to-do item %s has already been read from CSV.", uid);
      continue;
    }
    // No temporary ID is given here; UpdateTodoInfoIDs fills in the stored one if the item exists.
    auto info = std::make_unique<TodoInfo>();
    info->uid = uid;
    info->deleted = TRUE;
    list->push_back(std::move(info));
    ++read;
  }
  log->Write(u"%i deleted to-do items read.", read);
}

void CDBUpdater::GetCSVTodoItemPlaces(CTextFile* file, CPlaceItems* dbPlaces, TodoInfoList*) {
  CLog* log = GetLog();
  log->Write(u"Locating the [TodoItemPlaces] section...");
  std::unique_ptr<CCsvDataset> dataset(GetDataset(file, u"TodoItemPlaces"));
  if (!dataset) {
    log->Write(u"There is no [TodoItemPlaces] section.");
    return;
  }
  int placeColumn = dataset->GetColumnIndex(u"PlaceUID");
  int todoColumn = dataset->GetColumnIndex(u"TodoItemUID");
  if (placeColumn < 0 || todoColumn < 0) {
    log->Error(u"One of required fields is missing in the [TodoItemPlaces] section.");
    return;
  }
  // The places are keyed by UID once, so each row costs one lookup. If two places share a UID,
  // emplace keeps the first.
  std::unordered_map<std::u16string, LONG> places;
  for (int i = 0; i < dbPlaces->GetCount(); ++i) {
    CPlaceItem* place = dbPlaces->GetAt(i);
    if (place != nullptr && !place->IsUIDEmpty()) places.emplace(UIDKey(place->GetUID()), place->GetID());
  }
  int read = 0;
  while (dataset->ReadRecord()) {
    LPCTSTR placeUID = dataset->GetStringAt(placeColumn);
    LPCTSTR todoUID = dataset->GetStringAt(todoColumn);
    if (placeUID == nullptr || placeUID[0] == 0 || todoUID == nullptr || todoUID[0] == 0) {
      log->Error(u"Missing either place UID or to-do item UID.");
      continue;
    }
    if (!AcceptUID(placeUID, u"to-do place") || !AcceptUID(todoUID, u"to-do place")) continue;
    // Deleted items are not indexed, so a place row that names one is skipped here like an unknown
    // item.
    TodoInfo* info = FindTodoInfo(todoUID);
    if (info == nullptr) {
      log->Write(u"The to-do item %s is not found in the CSV file.", todoUID);
      continue;
    }
    auto place = places.find(UIDKey(placeUID));
    if (place == places.end()) {
      log->Write(u"The place %s is not found in the database (to-do %s).", placeUID, todoUID);
      continue;
    }
    // A repeated place must not get in: MergeTodoItemPlaces erases one match per stored link, and
    // a second copy would be left over as an addition.
    bool known = false;
    for (const auto& link : info->places) known = known || link->GetPlaceID() == place->second;
    if (known) continue;
    auto link = std::make_unique<CTodoItemPlace>();
    link->SetTodoItemID(info->id);
    link->SetPlaceID(place->second);
    info->places.push_back(std::move(link));
    ++read;
  }
  log->Write(u"%i to-do place assignments read.", read);
}

// Attaches each predecessor to its task by ID. Rows are skipped if the task is not among the
// dataset's records or if the predecessor is found neither in the database nor in the dataset.
void CDBUpdater::GetCSVTodoDependencies(CTextFile* file, const UIDIndex& dbTodos, TodoInfoList*) {
  CLog* log = GetLog();
  log->Write(u"Locating the [TodoItems.Dependency] section...");
  std::unique_ptr<CCsvDataset> dataset(GetDataset(file, u"TodoItems.Dependency"));
  if (!dataset) {
    log->Write(u"There is no [TodoItems.Dependencies] section.");
    return;
  }
  int taskColumn = dataset->GetColumnIndex(u"TaskUID");
  int dependencyColumn = dataset->GetColumnIndex(u"DependencyUID");
  if (taskColumn < 0 || dependencyColumn < 0) {
    log->Error(u"One of required fields is missing in the [TodoItems.Dependencies] section.");
    return;
  }
  int read = 0;
  while (dataset->ReadRecord()) {
    LPCTSTR taskUID = dataset->GetStringAt(taskColumn);
    LPCTSTR dependencyUID = dataset->GetStringAt(dependencyColumn);
    if (taskUID == nullptr || taskUID[0] == 0 || dependencyUID == nullptr || dependencyUID[0] == 0) {
      log->Error(u"Missing either linked to-do UID or to-do item UID.");
      continue;
    }
    if (!AcceptUID(taskUID, u"to-do dependency") || !AcceptUID(dependencyUID, u"to-do dependency")) continue;
    TodoInfo* info = FindTodoInfo(taskUID);
    if (info == nullptr) {
      log->Write(u"The linked to-do item %s is not found in the CSV file.", taskUID);
      continue;
    }
    // The stored ID is preferred, 0 meaning not found. A predecessor that is new in this dataset
    // gives its temporary ID instead, so the third record read is linked as -3.
    LONG linked = dbTodos.GetID(dependencyUID);
    if (linked == 0) {
      TodoInfo* other = FindTodoInfo(dependencyUID);
      if (other != nullptr) linked = other->id;
    }
    if (linked == 0) {
      log->Write(u"The linked to-do %s is not found in the database (to-do %s).", dependencyUID, taskUID);
      continue;
    }
    bool known = false;
    // The same UID gives the same ID on each row, so comparing IDs is enough to find a repeated
    // dependency.
    for (const auto& link : info->predecessors) known = known || link->GetLinkedItemID() == linked;
    if (known) continue;
    auto link = std::make_unique<CTodoLink>();
    link->SetTodoItemID(info->id);
    link->SetLinkedItemID(linked);
    info->predecessors.push_back(std::move(link));
    ++read;
  }
  log->Write(u"%i to-do dependencies read.", read);
}

CDBUpdater::TodoInfo* CDBUpdater::FindTodoInfo(LPCTSTR uid) const {
  if (uid == nullptr || uid[0] == 0) return nullptr;
  auto it = m_todoInfoIndex.find(UIDKey(uid));
  return it != m_todoInfoIndex.end() ? it->second : nullptr;
}

void CDBUpdater::IndexTodoInfo(TodoInfo* info) {
  // Leaving deletions out keeps them from serving as a parent, a predecessor or the owner of
  // links.
  if (!info->deleted && !info->uid.IsEmpty()) m_todoInfoIndex.emplace(UIDKey(info->uid), info);
}

// Only notes the replacement. Links and parents hold the old ID until ResolveTodoInfoIDs goes over
// the whole list.
void CDBUpdater::ReplaceTodoInfoID(TodoInfoList*, LONG oldID, LONG newID) {
  if (oldID == newID) return;
  m_todoIDMap[oldID] = newID;
}

// Positive IDs and 0 come back unchanged. With -3 mapped to 57, one lookup gives 57 and the loop
// ends; a temporary ID without an entry belongs to a new item and is returned as it is.
LONG CDBUpdater::ResolveTodoID(LONG id) const {
  // A replaced ID may itself have been replaced; the chain is short and has no loop
  // (every replacement goes from a temporary ID to a stored one).
  for (int guard = 0; id < 0 && guard < 4; ++guard) {
    auto it = m_todoIDMap.find(id);
    if (it == m_todoIDMap.end()) break;
    id = it->second;
  }
  return id;
}

// Each record is used without a null test, so the list must have been compacted before.
void CDBUpdater::ResolveTodoInfoIDs(TodoInfoList* list) {
  for (auto& info : *list) {
    // The ID of a deletion does not come from the temporary range and is not looked up.
    info->id = info->deleted ? info->id : ResolveTodoID(info->id);
    info->parentID = ResolveTodoID(info->parentID);
    for (auto& link : info->predecessors) {
      link->SetTodoItemID(ResolveTodoID(link->GetTodoItemID()));
      link->SetLinkedItemID(ResolveTodoID(link->GetLinkedItemID()));
    }
  }
}

// Gives records of existing items their stored IDs and finds each parent. Replacements are
// collected first and applied at the end, because a link may name a record that comes later in the
// list.
void CDBUpdater::UpdateTodoInfoIDs(TodoInfoList* list, const UIDIndex& dbTodos, CSyncDataProvider* provider) {
  CLog* log = GetLog();
  for (auto& info : *list) {
    LONG stored = dbTodos.GetID(info->uid);
    // With UID already stored as 57 and a temporary ID of -3, the record becomes 57 and the pair
    // is noted for the links that still say -3.
    if (stored >= 1 && stored != info->id) {
      LONG old = info->id;
      info->id = stored;
      if (info->deleted) continue;
      ReplaceTodoInfoID(list, old, stored);
    }
    if (info->deleted || info->parentUID.IsEmpty() || info->parentID != 0) continue;
    // The parent is sought in the same order as a predecessor: the database first, then the
    // dataset's own records, whose temporary ID may stand for a parent not yet written.
    LONG parent = dbTodos.GetID(info->parentUID);
    if (parent == 0) {
      TodoInfo* other = FindTodoInfo(info->parentUID);
      if (other != nullptr) parent = other->id;
    }
    if (parent == 0) {
      // An item whose parent is unknown goes under the inbox. Clearing the parent UID when there
      // is none matters for the next loop, which drops records that name a parent but have no ID
      // for it.
      parent = GetInboxID(provider);
      // Without an "<Inbox>" the item goes to the top level.
      if (parent == 0) info->parentUID.Empty();
    }
    info->parentID = parent;
  }
  for (size_t i = list->size(); i-- > 0;) {
    TodoInfo* info = (*list)[i].get();
    if (!info->deleted && !info->parentUID.IsEmpty() && info->parentID == 0) {
      log->Write(u"The to-do item %s belongs to an invalid parent item %s.", info->uid.GetString(),
                 info->parentUID.GetString());
      RemoveTodoInfo(i, list);
    }
  }
  // The emptied slots must go before ResolveTodoInfoIDs, which dereferences each entry.
  CompactTodoInfos(list);
  ResolveTodoInfoIDs(list);
}

// The tag with the note text is released while the item still exists, since the item is what leads
// to it.
void CDBUpdater::FreeCSVTodoItem(CTodoItem* item) {
  if (item == nullptr) return;
  FreeTag(item);
  delete item;
}

// Builds a new item from the record's row, or returns null if the row cannot be found again. The
// caller owns the result and has to free it together with its tag. The stored item, if given,
// supplies the owner ID and, for older datasets, the star values.
CTodoItem* CDBUpdater::ReadCSVTodoItem(CCsvDataset* dataset, TodoInfo* info, CSyncDataProvider*,
                                       CFlagItems* dbFlags, const CTodoItem* stored) {
  if (info->deleted || dataset == nullptr) return nullptr;
  if (!dataset->SetPosition(info->position) || !dataset->ReadRecord()) return nullptr;
  // The column table fits one dataset only, so it is built anew when another one comes in.
  if (m_pTodoColumnsOf != dataset || !m_pTodoColumns) {
    m_pTodoColumns = std::make_shared<TodoColumns>(*dataset);
    m_pTodoColumnsOf = dataset;
  }
  const TodoColumns& c = *m_pTodoColumns;
  // The row must still be the record's own.
  LPCTSTR rowUID = dataset->GetStringAt(c[TodoField::UID]);
  // Case is ignored as the row and the record may spell the UID differently. A mismatch means that
  // the position led to another row, whose values must not be applied to this item.
  if (rowUID == nullptr || info->uid.CompareNoCase(rowUID) != 0) return nullptr;

  CSVTodoItemPtr item(new CTodoItem());
  CTodoItem* t = item.get();
  if (info->parentID != 0) t->SetParentItemID(info->parentID);
  for (int i = 0; i < kTodoFieldCount; ++i) {
    auto field = static_cast<TodoField>(i);
    if (!IsReadApart(field)) ReadField(dataset, c[field], field, t);
  }
  DATE completion = dataset->GetDateAt(c[TodoField::CompletionDateTime]);
  if (IsDate(completion)) t->SetCompletionDateTime(COleDateTime(completion));
  // Completion is derived from the completion date, not read from a column of its own.
  t->SetIsComplete(completion > 0.0 ? TRUE : FALSE);

  // Version 0 means not known yet. A start date column makes it 2, its absence 1, and the result
  // stays in the member for the rows and comparisons that follow.
  if (m_nFileVersion == 0) m_nFileVersion = c[TodoField::StartDateTime] >= 0 ? 2 : 1;
  // The type is kept in a constant because it is needed again below, after the setters have run.
  const LONG scheduleType = dataset->GetIntAt(c[TodoField::ScheduleType], 0);
  if (scheduleType == 2) t->SetRecType(dataset->GetIntAt(c[TodoField::RecType], t->GetRecType()));
  // Type 0 leaves the due date, start date and lead time of the new item untouched, even if the
  // row has values for them.
  if (scheduleType != 0) {
    DATE due = dataset->GetDateAt(c[TodoField::DueDateTime]);
    if (IsDate(due)) t->SetDueDateTime(COleDateTime(due));
    // From version 2 on the row gives a start date; version 1 gives a lead time, taken only when
    // above 0.
    if (m_nFileVersion >= 2) {
      DATE start = dataset->GetDateAt(c[TodoField::StartDateTime]);
      if (IsDate(start)) t->SetStartDateTime(COleDateTime(start));
    } else {
      double lead = dataset->GetDoubleAt(c[TodoField::LeadTime], t->GetLeadTime());
      if (lead > 0.0) t->SetLeadTime(lead);
    }
  }
  // Older datasets carry no star. Copying it from the stored item keeps the comparison from
  // reporting a change that nobody made.
  if (m_nFileVersion >= 3 && c.UseColorCoding >= 0) {
    t->SetStarred(dataset->GetIntAt(c[TodoField::Starred], t->GetStarred()) != 0 ? TRUE : FALSE);
    DATE toggled = dataset->GetDateAt(c[TodoField::StarToggleDateTime]);
    if (IsDate(toggled)) t->SetStarToggleDateTime(COleDateTime(toggled));
  } else if (stored != nullptr) {
    t->SetStarred(stored->GetStarred());
    t->SetStarToggleDateTime(stored->GetStarToggleDateTime());
  }
  // The setters above derive it; the row's value is what was stored.
  t->SetScheduleType(scheduleType);

  t->SetUID(info->uid);
  // The dataset has the note's text but no ID, so the ID is 0 and the text travels as the tag.
  // IsTodoItemModified compares it from there.
  t->SetNoteID(0);
  LPCTSTR note = dataset->GetStringAt(c.Note);
  if (note != nullptr && note[0] != 0) SetTag(t, note);

  // The dataset names a flag by UID, the item by ID. A flag that is empty or not found leaves 0.
  t->SetFlagID(0);
  LPCTSTR flagUID = dataset->GetStringAt(c.FlagUID);
  if (flagUID != nullptr && flagUID[0] != 0 && dbFlags != nullptr) {
    CFlagItem* flag = dbFlags->FindByUID(flagUID);
    if (flag != nullptr) t->SetFlagID(flag->GetID());
  }

  // Reminder and colour coding of a known item must refer to the stored ID; for an addition the
  // new item's own ID stands in.
  const LONG ownerID = stored != nullptr ? stored->GetID() : t->GetID();
  double reminderDate = dataset->GetDoubleAt(c.Reminder, 0.0);
  // The reminder exists only if it has a time above 0. The remaining columns fall back on the
  // values of a fresh CReminderItem when a cell is missing.
  if (reminderDate > 0.0) {
    auto reminder = std::make_unique<CReminderItem>();
    reminder->SetReminderDateTime(reminderDate);
    reminder->SetTodoItemID(ownerID);
    reminder->SetNextAlertDateTime(dataset->GetDoubleAt(c.NextAlert, reminder->GetNextAlertDateTime()));
    reminder->SetIsAutoAlertEnabled(dataset->GetIntAt(c.AutoAlert, reminder->GetIsAutoAlertEnabled()) != 0 ? TRUE
                                                                                                          : FALSE);
    reminder->SetAutoAlertDelta(dataset->GetDoubleAt(c.AutoAlertDelta, reminder->GetAutoAlertDelta()));
    reminder->SetLimitAutoAlertCount(
        dataset->GetIntAt(c.LimitAutoAlertCount, reminder->GetLimitAutoAlertCount()) != 0 ? TRUE : FALSE);
    reminder->SetMaxAutoAlertCount(dataset->GetIntAt(c.MaxAutoAlertCount, reminder->GetMaxAutoAlertCount()));
    reminder->SetAutoAlertIndex(dataset->GetIntAt(c.AutoAlertIndex, reminder->GetAutoAlertIndex()));
    reminder->SetReminderState(dataset->GetIntAt(c.ReminderState, reminder->GetReminderState()));
    reminder->SetAlertAction(
        static_cast<DWORD>(dataset->GetIntAt(c.AlertAction, static_cast<LONG>(reminder->GetAlertAction()))));
    // Program, sound and mail texts are kept as data: nothing here starts them.
    auto text = [&](int column) {
      // A missing cell becomes an empty string, so the setters below get a proper text.
      LPCTSTR value = dataset->GetStringAt(column);
      return CString(value != nullptr ? value : u"");
    };
    reminder->SetEmail(text(c.Email));
    reminder->SetAppPath(text(c.AppPath));
    reminder->SetAudioFile(text(c.AudioFile));
    reminder->SetPPCAudioFile(text(c.PPCAudioFile));
    t->SetReminder(std::move(reminder));
  }

  // A row that switches colour coding off gives an item without any. If the stored item has one,
  // IsTodoItemModified sees the difference in presence.
  if (m_nFileVersion >= 3 && c.UseColorCoding >= 0 && dataset->GetIntAt(c.UseColorCoding, 0) != 0) {
    auto coding = std::make_unique<CColorCodingItem>();
    coding->SetTodoItemID(ownerID);
    LPCTSTR font = dataset->GetStringAt(c.Font);
    coding->SetFont(font != nullptr ? font : u"");
    // The loop index is both the position in ColorValues and the value's number. A missing column
    // keeps the default of the fresh colour coding.
    for (int i = 0; i < CColorCodingItem::kValueCount; ++i) {
      auto which = static_cast<CColorCodingItem::Value>(i);
      coding->SetValue(which, dataset->GetIntAt(c.ColorValues[i], coding->GetValue(which)));
    }
    t->SetColorCoding(std::move(coding));
  }
  return item.release();
}
