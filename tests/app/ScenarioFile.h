// What the application scenario tests share: a real SQLite data file opened
// through the application context, a store that can be told to fail one of
// its coming saves, a notifier that records what the reminder service would
// be told, a user interface that answers the context's dialogs, and a
// snapshot of a task tree that compares what memory holds with what the file
// gives back when it is loaded again.
#pragma once

#include "app/AppContext.h"
#include "model/DataItem.h"
#include "model/NoteItem.h"
#include "model/PlaceItems.h"
#include "model/ReminderItem.h"
#include "model/ReminderNotifier.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoTree.h"
#include "model/TodoViewIndexItems.h"
#include "platform/base/Bstr.h"
#include "platform/base/Utf.h"
#include "storage/SQLiteDataProvider.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vorbel::test {

// The SQLite store, with one coming save that fails: `FailSave(n)` lets n
// saves through and fails the next one (without touching the file); the
// saves after it succeed again.
class CFaultyStore : public CSQLiteDataProvider {
 public:
  // The disk full: a code no other step of a command gives, so that a
  // test can tell it came back from the failed save.
  static constexpr HRESULT kInjected = static_cast<HRESULT>(0x80070070);

  void FailSave(int after) { m_failAfter = after; }
  bool Failed() const { return m_failed; }
  void ResetFailure() {
    m_failAfter = -1;
    m_failed = false;
  }
  int SaveCount() const { return m_saves; }

  HRESULT SaveTodoItem(CTodoItem* item, BOOL bAddToDeleted) override {
    return Gate() ? kInjected : CSQLiteDataProvider::SaveTodoItem(item, bAddToDeleted);
  }
  HRESULT SaveTodoItemPlace(CTodoItemPlace* place) override {
    return Gate() ? kInjected : CSQLiteDataProvider::SaveTodoItemPlace(place);
  }
  HRESULT SaveTodoPredecessor(CTodoLink* link) override {
    return Gate() ? kInjected : CSQLiteDataProvider::SaveTodoPredecessor(link);
  }
  HRESULT SaveNote(CNoteItem* note) override { return Gate() ? kInjected : CSQLiteDataProvider::SaveNote(note); }
  HRESULT SaveReminder(CReminderItem* reminder) override {
    return Gate() ? kInjected : CSQLiteDataProvider::SaveReminder(reminder);
  }
  HRESULT SaveColorCoding(CColorCodingItem* coding) override {
    return Gate() ? kInjected : CSQLiteDataProvider::SaveColorCoding(coding);
  }
  HRESULT SaveViewIndex(CTodoViewIndexItem* entry) override {
    return Gate() ? kInjected : CSQLiteDataProvider::SaveViewIndex(entry);
  }
  HRESULT SavePlace(CPlaceItem* place) override { return Gate() ? kInjected : CSQLiteDataProvider::SavePlace(place); }
  HRESULT SavePlaceRelation(CPlaceRelationItem* relation) override {
    return Gate() ? kInjected : CSQLiteDataProvider::SavePlaceRelation(relation);
  }
  HRESULT RemoveDeletedItem(BSTR uid) override {
    if (Gate()) {
      SysFreeString(uid);
      return kInjected;
    }
    return CSQLiteDataProvider::RemoveDeletedItem(uid);
  }

 private:
  bool Gate() {
    ++m_saves;
    if (m_failAfter < 0) return false;
    if (m_failAfter-- > 0) return false;
    m_failed = true;
    return true;
  }
  int m_failAfter = -1;
  bool m_failed = false;
  int m_saves = 0;
};

// What the reminder service would have been told.
class CRecordingNotifier : public IReminderNotifier {
 public:
  struct Change {
    DWORD kind;
    LONG reminderId;
    LONG itemId;  // 0 without an item
    bool operator==(const Change&) const = default;
  };
  std::vector<Change> changes;

  void NotifyReminderServiceItemChange(DWORD changeKind, LONG reminderId, CTodoItem* item) override {
    changes.push_back({changeKind, reminderId, item != nullptr ? item->GetID() : 0});
  }
};

inline std::ostream& operator<<(std::ostream& out, const CRecordingNotifier::Change& change) {
  return out << "{kind " << change.kind << ", reminder " << change.reminderId << ", item " << change.itemId << "}";
}

// Answers the context's dialogs and keeps the messages it was given.
class CTestUi : public IAppContextUi, public IPurgeListFill {
 public:
  std::vector<std::u16string> information;
  int purgeAnswer = 1;  // IDOK
  std::vector<LONG> purgeRows;
  struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool posted;
  };
  std::vector<Message> messages;
  // What WM_TASK_COMPLETED carried: item, copy (0 none), subtasks re-opened.
  std::vector<std::vector<LONG>> completions;
  int waitDepth = 0;

  void ShowInformation(LPCTSTR text) override { information.emplace_back(text); }
  int ShowPurgeList(const std::function<void(IPurgeListFill&)>& fill) override {
    purgeRows.clear();
    fill(*this);
    return purgeAnswer;
  }
  void AddItem(CTodoItem* item) override {
    if (item != nullptr) purgeRows.push_back(item->GetID());
  }
  void BeginWaitCursor() override { ++waitDepth; }
  void EndWaitCursor() override { --waitDepth; }
  void SendToDescendants(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostToMainFrame(UINT message, WPARAM wParam, LPARAM lParam) override {
    messages.push_back({message, wParam, lParam, true});
  }
  int Count(UINT message) const {
    int count = 0;
    for (const Message& m : messages) count += m.message == message ? 1 : 0;
    return count;
  }
};

// A new context saved by `store` and added to `places`, and the task linked
// to it, the link saved; the context's ID in `id` when given.
void LinkNewContext(CDataProvider& store, CPlaceItems& places, CTodoItem* task, LPCTSTR caption, LONG* id = nullptr);

// One line per task that is not marked deleted, parents before children in
// order: depth, ID, and the task's whole byte record in hexadecimal (fields,
// contexts, predecessors, reminder and colour coding).
std::string Snapshot(CTodoTree* tree);
// The rows of the manual order of view 1 (the starred list): "task:index".
std::string ViewOrderSnapshot(CTodoViewIndexItems* entries);

// A data file opened through a fresh application context.
class ScenarioTest : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  CAppContext& Context() { return *m_context; }
  CFaultyStore& Store() { return *m_store; }
  CTodoTree* Tree() { return m_context->GetTodoTree(); }
  LPCTSTR Path() const { return m_path.c_str(); }

  // A task saved to the file under `parent` (null: top level), last among
  // its siblings, and added to the tree in memory.
  CTodoItem* AddTask(LPCTSTR caption, CTodoItem* parent = nullptr);
  // Saves the task after a change made by the test (a new version first).
  void SaveTask(CTodoItem* item);
  // Gives the task a saved reminder (state armed) at the date.
  CReminderItem* AddReminder(CTodoItem* item, DATE when);
  // Gives the task a saved note.
  void AddNote(CTodoItem* item, LPCTSTR text);
  // Links the task to a new saved context.
  LONG AddContext(CTodoItem* item, LPCTSTR caption);
  // Stars the task with an entry of the starred list's manual order.
  void Star(CTodoItem* item);
  // Replaces the context's lists by those loaded from the file now, as the
  // document's load does; the undo history starts anew.
  void LoadFromFile();
  // The task of that caption in memory (the first in pre-order), or null.
  CTodoItem* Find(LPCTSTR caption);
  // The tree snapshot of what a second store reads from the file now.
  std::string FileSnapshot();
  std::string FileViewOrder();
  // A note's text read from the file ("<none>" when missing).
  std::u16string FileNote(LONG noteId);
  // Memory and file hold the same tasks and the same starred order.
  void ExpectMemoryMatchesFile(const std::string& where);

  std::unique_ptr<CAppContext> m_context;
  CFaultyStore* m_store = nullptr;  // owned by the context
  CRecordingNotifier m_notifier;
  CScopedReminderNotifier m_notifierInstalled{&m_notifier};
  CTestUi m_ui;
  std::u16string m_path;
};

}  // namespace vorbel::test
