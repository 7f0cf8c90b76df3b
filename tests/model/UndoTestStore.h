// CUndoTestStore: an in-memory data file for the undo and completion tests.
// It keeps every record kind that completion and undo write (task rows,
// context and predecessor links, reminders, colour codings, notes,
// contexts with their inclusions, view-order rows, tombstones) with the
// store rules of the SQLite store: a deleted task takes its in-memory
// subtree with its note, links, reminder, colour coding and places in the
// manual orders; a record that is not new but has no row is inserted (under
// its own ID, as the stores put a task back, or under a new one with keepIds
// off, as some put back other records).
//
// A transaction is kept as the file stood at its start: a rollback gives it
// back whole, records, tombstones, properties and row IDs alike. A rollback
// with none open fails, and is counted.
//
// failAt makes the n-th write (0-based, every Save*) fail with E_FAIL, so a
// test can walk a failure through every write of an operation; failFrom
// makes that write and every later one fail; failCommit fails the next
// commit, which ends its transaction as every store ends a refused one,
// rolling it back. While held (another connection reading the file), every
// commit fails so, and every write outside a transaction, which would have
// to commit at once. Differences() lists where the tree, the context list
// and the manual order disagree with the file.
#pragma once

#include "model/ColorCodingItem.h"
#include "model/NoteItem.h"
#include "model/PlaceItem.h"
#include "model/PlaceItems.h"
#include "model/ReminderItem.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoLink.h"
#include "model/TodoTree.h"
#include "model/TodoViewIndexItem.h"
#include "model/TodoViewIndexItems.h"
#include "platform/base/Bstr.h"
#include "tests/storage/MemoryDataProvider.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CUndoTestStore : public CMemoryDataProvider {
 public:
  using Pair = std::pair<LONG, LONG>;

  std::map<LONG, std::unique_ptr<CTodoItem>> tasks;  // the rows only
  std::set<Pair> taskPlaces;                         // (task, context)
  std::set<Pair> predecessors;                       // (task, predecessor)
  std::map<LONG, std::unique_ptr<CReminderItem>> reminders;
  std::map<LONG, std::unique_ptr<CColorCodingItem>> codings;
  std::map<LONG, std::u16string> notes;
  std::map<LONG, std::unique_ptr<CPlaceItem>> contexts;  // without their inclusions
  std::set<Pair> relations;                              // (included, including)
  struct ViewRow {
    LONG index;
    LONGLONG ver;
  };
  std::map<Pair, ViewRow> viewIndexes;  // (view, task) -> its place
  // (view, task) -> index
  std::map<Pair, LONGLONG> ViewPlaces() const {
    std::map<Pair, LONGLONG> places;
    for (const auto& [key, row] : viewIndexes) places[key] = row.index;
    return places;
  }
  std::set<std::u16string> tombstones;
  bool keepIds = true;
  // With keepIds off: a new task row takes the largest ID left in the table
  // plus one (SQLite's rowid), so it may get a deleted row's ID.
  bool reuseIds = false;
  int failAt = -1;
  int failFrom = -1;
  int writes = 0;
  int begun = 0;
  int committed = 0;
  int rolledBack = 0;
  int strayRollbacks = 0;  // with no transaction open
  bool failCommit = false;  // the next commit fails
  bool held = false;

  CUndoTestStore() { InitCounters(); }

  // --- seeding: the tree and the contexts as they stand, without counting writes ---
  void Import(CTodoTree& tree) {
    tree.TraversePreOrder(
        [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
          static_cast<CUndoTestStore*>(context)->ImportItem(item);
          return 0;
        },
        nullptr, this);
  }
  void ImportItem(CTodoItem* item) {
    tasks[item->GetID()] = Row(item);
    for (int i = 0; i < item->GetPlaceCount(); ++i) taskPlaces.insert({item->GetID(), item->GetPlace(i)->GetPlaceID()});
    for (int i = 0; i < item->GetPredecessorCount(); ++i)
      predecessors.insert({item->GetID(), item->GetPredecessor(i)->GetLinkedItemID()});
    if (CReminderItem* reminder = item->GetReminder()) {
      if (reminder->GetID() <= 0) reminder->SetID(++m_nextId);
      reminder->SetTodoItemID(item->GetID());
      reminders[reminder->GetID()].reset(static_cast<CReminderItem*>(reminder->Clone()));
    }
    if (CColorCodingItem* coding = item->GetColorCoding()) {
      if (coding->GetID() <= 0) coding->SetID(++m_nextId);
      coding->SetTodoItemID(item->GetID());
      codings[coding->GetID()].reset(static_cast<CColorCodingItem*>(coding->Clone()));
    }
    Seen(item->GetID());
  }
  LONG AddNote(const char16_t* text) {
    notes[++m_nextId] = text;
    return m_nextId;
  }
  void ImportPlaces(CPlaceItems& places) {
    for (int i = 0; i < places.GetCount(); ++i) {
      CPlaceItem* place = places.GetAt(i);
      contexts[place->GetID()] = PlaceRow(place);
      for (int r = 0; r < place->GetRelationCount(); ++r)
        relations.insert({place->GetRelationAt(r)->GetPlaceID(), place->GetID()});
      Seen(place->GetID());
    }
  }

  HRESULT BeginTransaction() override {
    if (m_start) return E_FAIL;  // no nesting, as in the stores
    ++begun;
    m_start = std::make_unique<Contents>(Copy());
    return S_OK;
  }
  HRESULT CommitTransaction() override {
    if (!m_start) return S_OK;
    if (failCommit || held) {
      failCommit = false;
      RollbackTransaction();
      return E_FAIL;
    }
    ++committed;
    m_start.reset();
    return S_OK;
  }
  HRESULT RollbackTransaction() override {
    if (!m_start) {
      ++strayRollbacks;
      return E_FAIL;
    }
    ++rolledBack;
    Put(std::move(*m_start));
    m_start.reset();
    return S_OK;
  }
  bool InTransaction() const { return m_start != nullptr; }

  // --- reading rows back, as the file has them ---
  HRESULT GetTodoItem(LONG id, CTodoItem* item, BOOL withPlaces, BOOL, BOOL withPredecessors, BOOL) override {
    auto row = tasks.find(id);
    if (row == tasks.end()) return S_FALSE;
    row->second->CopyToEx(item, FALSE, FALSE, FALSE);
    item->SetID(id);
    for (const Pair& link : taskPlaces) {
      if (!withPlaces || link.first != id) continue;
      auto* place = new CTodoItemPlace();
      place->SetID(1);
      place->SetTodoItemID(id);
      place->SetPlaceID(link.second);
      item->AddPlace(place);
    }
    for (const Pair& link : predecessors) {
      if (!withPredecessors || link.first != id) continue;
      auto* predecessor = new CTodoLink();
      predecessor->SetID(1);
      predecessor->SetTodoItemID(id);
      predecessor->SetLinkedItemID(link.second);
      item->AddPredecessor(predecessor);
    }
    return S_OK;
  }
  // The view's rows of tasks in the file, by ItemIndex.
  HRESULT ReadViewIndexes(LONG viewID, CTodoViewIndexItems* items) override {
    items->RemoveAll();
    for (const auto& [key, row] : viewIndexes) {
      if (key.first != viewID || !tasks.count(key.second)) continue;
      CTodoViewIndexItem entry;
      entry.SetViewID(viewID);
      entry.SetTodoItemID(key.second);
      entry.SetItemIndex(row.index);
      entry.SetVer(row.ver);
      entry.SetID(1);
      items->Add(entry);
    }
    items->Sort();
    return S_OK;
  }
  HRESULT GetPlaceList(CPlaceItems* list) override {
    for (const auto& [id, row] : contexts) {
      auto* place = static_cast<CPlaceItem*>(row->Clone());
      for (const Pair& relation : relations) {
        if (relation.second != id) continue;
        auto* link = new CPlaceRelationItem();
        link->SetID(1);
        link->SetPlaceID(relation.first);
        link->SetParentPlaceID(id);
        place->AddRelation(link);
      }
      list->Add(place);
    }
    return S_OK;
  }

  // --- the provider's record operations ---
  HRESULT SaveTodoItem(CTodoItem* item, BOOL addToDeleted) override {
    if (Fail()) return E_FAIL;
    if (item->IsDeleted()) {
      DeleteTree(item, addToDeleted);
      return S_OK;
    }
    Upsert(item);
    tasks[item->GetID()] = Row(item);
    return S_OK;
  }
  HRESULT SaveTodoItemPlace(CTodoItemPlace* place) override {
    if (Fail()) return E_FAIL;
    SaveLink(taskPlaces, {place->GetTodoItemID(), place->GetPlaceID()}, place);
    return S_OK;
  }
  HRESULT SaveTodoPredecessor(CTodoLink* link) override {
    if (Fail()) return E_FAIL;
    SaveLink(predecessors, {link->GetTodoItemID(), link->GetLinkedItemID()}, link);
    return S_OK;
  }
  HRESULT SaveReminder(CReminderItem* reminder) override { return SaveRow(reminders, reminder); }
  HRESULT SaveColorCoding(CColorCodingItem* coding) override { return SaveRow(codings, coding); }
  HRESULT GetNote(LONG id, CNoteItem* note) override {
    auto it = notes.find(id);
    if (it == notes.end()) return S_FALSE;
    note->SetNote(it->second.c_str());
    note->SetID(id);
    return S_OK;
  }
  HRESULT SaveNote(CNoteItem* note) override {
    if (Fail()) return E_FAIL;
    if (note->IsDeleted()) {
      notes.erase(note->GetID());
      return S_OK;
    }
    Upsert(note, notes.count(note->GetID()) != 0);
    notes[note->GetID()] = static_cast<LPCTSTR>(note->GetNote());
    return S_OK;
  }
  HRESULT SavePlace(CPlaceItem* place) override {
    if (Fail()) return E_FAIL;
    const LONG id = place->GetID();
    if (place->IsDeleted()) {
      std::erase_if(relations, [id](const Pair& r) { return r.first == id || r.second == id; });
      std::erase_if(taskPlaces, [id](const Pair& p) { return p.second == id; });
      if (place->GetNoteID() > 0) notes.erase(place->GetNoteID());
      contexts.erase(id);
      return S_OK;
    }
    Upsert(place, contexts.count(id) != 0);
    contexts[place->GetID()] = PlaceRow(place);
    return S_OK;
  }
  HRESULT SavePlaceRelation(CPlaceRelationItem* relation) override {
    if (Fail()) return E_FAIL;
    SaveLink(relations, {relation->GetPlaceID(), relation->GetParentPlaceID()}, relation);
    return S_OK;
  }
  HRESULT SaveViewIndex(CTodoViewIndexItem* entry) override {
    if (Fail()) return E_FAIL;
    const Pair key{entry->GetViewID(), entry->GetTodoItemID()};
    if (entry->IsDeleted())
      viewIndexes.erase(key);
    else
      viewIndexes[key] = {entry->GetItemIndex(), entry->GetVer()};
    return S_OK;
  }
  HRESULT SetSysProperty(LPCTSTR name, BSTR value) override {
    if (held && !m_start) {
      SysFreeString(value);
      return E_FAIL;
    }
    return CMemoryDataProvider::SetSysProperty(name, value);
  }
  HRESULT SaveDeletedItem(BSTR uid, SHORT, DATE, LONGLONG) override {
    if (held && !m_start) {
      SysFreeString(uid);
      return E_FAIL;
    }
    if (uid) tombstones.insert(uid);
    SysFreeString(uid);
    return S_OK;
  }
  HRESULT RemoveDeletedItem(BSTR uid) override {
    if (held && !m_start) {
      SysFreeString(uid);
      return E_FAIL;
    }
    if (uid) tombstones.erase(uid);
    SysFreeString(uid);
    return S_OK;
  }

  // --- comparing with memory ---
  static std::vector<BYTE> Bytes(const CDataItem* record) {
    std::vector<BYTE> bytes(record->GetByteSize());
    record->ToByteArray(bytes.data());
    return bytes;
  }
  static std::unique_ptr<CTodoItem> Row(const CTodoItem* item) {
    std::unique_ptr<CTodoItem> row(item->CloneEx(FALSE, FALSE, FALSE));
    row->SetReminder(nullptr);
    row->SetColorCoding(nullptr);
    row->SetParent(nullptr);
    return row;
  }
  static std::unique_ptr<CPlaceItem> PlaceRow(const CPlaceItem* place) {
    std::unique_ptr<CPlaceItem> row(static_cast<CPlaceItem*>(place->Clone()));
    while (row->GetRelationCount() > 0) row->DeleteRelationAt(0);
    return row;
  }

  // Every disagreement between memory and the file, in words; empty when
  // they agree (reloading the file would give the same tree and lists).
  std::vector<std::string> Differences(CTodoTree& tree, CPlaceItems* places = nullptr,
                                       CTodoViewIndexItems* order = nullptr) const {
    std::vector<std::string> out;
    std::set<LONG> seenTasks, seenNotes, seenReminders, seenCodings;
    struct Walk {
      const CUndoTestStore* store;
      std::vector<std::string>* out;
      std::set<LONG>* tasks;
      std::set<LONG>* notes;
      std::set<LONG>* reminders;
      std::set<LONG>* codings;
    } walk{this, &out, &seenTasks, &seenNotes, &seenReminders, &seenCodings};
    tree.TraversePreOrder(
        [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
          static_cast<Walk*>(context)->store->CompareItem(item, *static_cast<Walk*>(context));
          return 0;
        },
        nullptr, &walk);
    for (const auto& [id, row] : tasks)
      if (!seenTasks.count(id)) out.push_back("task row " + std::to_string(id) + " is not in the tree");
    for (const auto& [id, reminder] : reminders)
      if (!seenReminders.count(id)) out.push_back("reminder row " + std::to_string(id) + " belongs to no task");
    for (const auto& [id, coding] : codings)
      if (!seenCodings.count(id)) out.push_back("colour coding row " + std::to_string(id) + " belongs to no task");
    if (places) {
      std::set<LONG> seenContexts;
      for (int i = 0; i < places->GetCount(); ++i) {
        const CPlaceItem* place = places->GetAt(i);
        const std::string name = "context " + std::to_string(place->GetID());
        seenContexts.insert(place->GetID());
        if (place->GetNoteID() > 0) seenNotes.insert(place->GetNoteID());
        auto row = contexts.find(place->GetID());
        if (row == contexts.end()) {
          out.push_back(name + " has no row");
          continue;
        }
        if (Bytes(row->second.get()) != Bytes(PlaceRow(place).get()) || row->second->GetNoteID() != place->GetNoteID())
          out.push_back(name + " differs from its row");
        std::set<Pair> held;
        for (int r = 0; r < place->GetRelationCount(); ++r) held.insert({place->GetRelationAt(r)->GetPlaceID(), place->GetID()});
        std::set<Pair> stored;
        for (const Pair& relation : relations)
          if (relation.second == place->GetID()) stored.insert(relation);
        if (held != stored) out.push_back(name + " inclusions differ");
      }
      for (const auto& [id, row] : contexts)
        if (!seenContexts.count(id)) out.push_back("context row " + std::to_string(id) + " is not in the list");
    }
    for (const auto& [id, text] : notes)
      if (!seenNotes.count(id)) out.push_back("note row " + std::to_string(id) + " is referred to by nothing");
    if (order) CompareOrder(*order, &out);
    return out;
  }

 private:
  template <class Walk>
  void CompareItem(const CTodoItem* item, Walk& walk) const {
    const LONG id = item->GetID();
    const std::string name = "task " + std::to_string(id) + " (" + CStringToUtf8(item) + ")";
    if (item->IsDeleted()) {
      walk.out->push_back(name + " is still marked deleted");
      return;
    }
    walk.tasks->insert(id);
    auto row = tasks.find(id);
    if (row == tasks.end()) {
      walk.out->push_back(name + " has no row");
      return;
    }
    if (Bytes(row->second.get()) != Bytes(Row(item).get())) walk.out->push_back(name + " differs from its row");
    std::set<Pair> links, storedLinks, preds, storedPreds;
    for (int i = 0; i < item->GetPlaceCount(); ++i) links.insert({id, item->GetPlace(i)->GetPlaceID()});
    for (const Pair& link : taskPlaces)
      if (link.first == id) storedLinks.insert(link);
    if (links != storedLinks) walk.out->push_back(name + " context links differ");
    for (int i = 0; i < item->GetPredecessorCount(); ++i) preds.insert({id, item->GetPredecessor(i)->GetLinkedItemID()});
    for (const Pair& link : predecessors)
      if (link.first == id) storedPreds.insert(link);
    if (preds != storedPreds) walk.out->push_back(name + " predecessor links differ");
    if (item->GetNoteID() > 0) {
      walk.notes->insert(item->GetNoteID());
      if (!notes.count(item->GetNoteID())) walk.out->push_back(name + " note has no row");
    }
    CompareSub(name + " reminder", id, item->GetReminder(), reminders, walk.reminders, walk.out);
    CompareSub(name + " colour coding", id, item->GetColorCoding(), codings, walk.codings, walk.out);
  }
  // The starred order as memory holds it against the file's rows of tasks
  // it keeps: each entry's place and stamp.
  void CompareOrder(CTodoViewIndexItems& order, std::vector<std::string>* out) const {
    auto line = [](LONG view, LONG task, LONG index, LONGLONG ver) {
      return "view " + std::to_string(view) + " task " + std::to_string(task) + " at " + std::to_string(index) +
             " version " + std::to_string(ver);
    };
    std::set<std::string> held, stored;
    for (int i = 0; i < order.GetCount(); ++i) {
      const CTodoViewIndexItem* entry = order.GetAt(i);
      held.insert(line(entry->GetViewID(), entry->GetTodoItemID(), entry->GetItemIndex(), entry->GetVer()));
    }
    for (const auto& [key, row] : viewIndexes)
      if (key.first == 1 && tasks.count(key.second)) stored.insert(line(key.first, key.second, row.index, row.ver));
    for (const std::string& entry : held)
      if (!stored.count(entry)) out->push_back("starred order: " + entry + " is not in the file");
    for (const std::string& row : stored)
      if (!held.count(row)) out->push_back("starred order: row " + row + " is not in memory");
  }
  template <class T>
  static void CompareSub(const std::string& name, LONG taskId, const T* sub,
                         const std::map<LONG, std::unique_ptr<T>>& rows, std::set<LONG>* seen,
                         std::vector<std::string>* out) {
    int owned = 0;
    for (const auto& [rowId, row] : rows)
      if (row->GetTodoItemID() == taskId) {
        ++owned;
        seen->insert(rowId);
      }
    if (sub == nullptr) {
      if (owned) out->push_back(name + ": rows in the file, none in memory");
      return;
    }
    auto row = rows.find(sub->GetID());
    if (row == rows.end()) {
      out->push_back(name + " " + std::to_string(sub->GetID()) + " has no row");
      return;
    }
    if (owned != 1) out->push_back(name + ": " + std::to_string(owned) + " rows in the file");
    if (Bytes(row->second.get()) != Bytes(sub)) out->push_back(name + " differs from its row");
  }
  static std::string CStringToUtf8(const CTodoItem* item) {
    std::string text;
    for (char16_t c : std::u16string(static_cast<LPCTSTR>(item->GetCaption()))) text += c < 128 ? static_cast<char>(c) : '?';
    return text;
  }

  bool Fail() {
    const int write = writes++;
    return write == failAt || (failFrom >= 0 && write >= failFrom) || (held && !m_start);
  }

  // What a rollback puts back.
  struct Contents {
    std::map<LONG, std::unique_ptr<CTodoItem>> tasks;
    std::set<Pair> taskPlaces, predecessors, relations;
    std::map<LONG, std::unique_ptr<CReminderItem>> reminders;
    std::map<LONG, std::unique_ptr<CColorCodingItem>> codings;
    std::map<LONG, std::u16string> notes;
    std::map<LONG, std::unique_ptr<CPlaceItem>> contexts;
    std::map<Pair, ViewRow> viewIndexes;
    std::set<std::u16string> tombstones;
    std::map<std::u16string, std::u16string> properties;
    LONG nextId = 0;
  };
  template <class T>
  static std::map<LONG, std::unique_ptr<T>> Clones(const std::map<LONG, std::unique_ptr<T>>& rows) {
    std::map<LONG, std::unique_ptr<T>> copy;
    for (const auto& [id, row] : rows) copy[id].reset(static_cast<T*>(row->Clone()));
    return copy;
  }
  Contents Copy() const {
    Contents c;
    for (const auto& [id, row] : tasks) c.tasks[id] = Row(row.get());
    c.taskPlaces = taskPlaces;
    c.predecessors = predecessors;
    c.relations = relations;
    c.reminders = Clones(reminders);
    c.codings = Clones(codings);
    c.notes = notes;
    for (const auto& [id, row] : contexts) c.contexts[id] = PlaceRow(row.get());
    c.viewIndexes = viewIndexes;
    c.tombstones = tombstones;
    c.properties = rows;
    c.nextId = m_nextId;
    return c;
  }
  void Put(Contents&& c) {
    tasks = std::move(c.tasks);
    taskPlaces = std::move(c.taskPlaces);
    predecessors = std::move(c.predecessors);
    relations = std::move(c.relations);
    reminders = std::move(c.reminders);
    codings = std::move(c.codings);
    notes = std::move(c.notes);
    contexts = std::move(c.contexts);
    viewIndexes = std::move(c.viewIndexes);
    tombstones = std::move(c.tombstones);
    rows = std::move(c.properties);
    m_nextId = c.nextId;
  }
  void Seen(LONG id) {
    if (id > m_nextId) m_nextId = id;
  }
  // Gives a record without a row its ID: its own (keepIds) or a new one.
  void Upsert(CDataItem* record, bool found) {
    if (found) return;
    if (!keepIds || record->IsNew() || record->GetID() <= 0)
      record->SetID(++m_nextId);
    else
      Seen(record->GetID());
  }
  void Upsert(CTodoItem* item) {
    const bool found = !item->IsNew() && tasks.count(item->GetID()) != 0;
    if (!found && reuseIds && !keepIds) {
      item->SetID(tasks.empty() ? 1 : tasks.rbegin()->first + 1);
      return;
    }
    Upsert(item, found);
  }
  template <class T>
  HRESULT SaveRow(std::map<LONG, std::unique_ptr<T>>& rows, T* record) {
    if (Fail()) return E_FAIL;
    if (record->IsDeleted()) {
      rows.erase(record->GetID());
      return S_OK;
    }
    Upsert(record, !record->IsNew() && rows.count(record->GetID()) != 0);
    rows[record->GetID()].reset(static_cast<T*>(record->Clone()));
    return S_OK;
  }
  static void SaveLink(std::set<Pair>& links, const Pair& key, CDataItem* link) {
    if (link->IsDeleted()) {
      links.erase(key);
    } else {
      links.insert(key);
      link->SetID(1);
    }
  }
  void DeleteTree(CTodoItem* item, BOOL addToDeleted) {
    for (int i = 0; i < item->GetChildCount(); ++i)
      if (item->GetChild(i)) DeleteTree(item->GetChild(i), addToDeleted);
    const LONG id = item->GetID();
    if (item->GetNoteID() > 0) notes.erase(item->GetNoteID());
    std::erase_if(taskPlaces, [id](const Pair& p) { return p.first == id; });
    std::erase_if(predecessors, [id](const Pair& p) { return p.first == id || p.second == id; });
    if (item->GetReminder()) reminders.erase(item->GetReminder()->GetID());
    if (item->GetColorCoding()) codings.erase(item->GetColorCoding()->GetID());
    std::erase_if(viewIndexes, [id](const auto& entry) { return entry.first.second == id; });
    tasks.erase(id);
    if (addToDeleted) tombstones.insert(static_cast<LPCTSTR>(item->GetUID()));
  }

  LONG m_nextId = 0;
  std::unique_ptr<Contents> m_start;  // the file as the open transaction found it
};
