// Test stand-ins for the application around the model: a model host that
// hands out the test's lists and records the flags, messages and boxes the
// model raises, and a reminder notifier that records every change. Each
// installs itself for its lifetime.
#pragma once

#include "model/ModelHost.h"
#include "model/ReminderNotifier.h"
#include "model/TodoItem.h"

#include <functional>
#include <string>
#include <vector>

// Answers the model's questions from public fields that the test fills, and keeps what the model
// reports in other public fields for the test to read afterwards. The pointer fields start null
// and are handed out as they are, so a test sets just the lists its code path needs; nothing here
// deletes them. The purge list has a course of its own: it collects rows, lets the test change
// them and then gives the preset answer. The scoped member stands last in each class, so the
// recording fields exist before the object is installed and are still there when that member goes.
class CFakeModelHost : public IModelHost {
 public:
  CFakeModelHost() = default;
  CFakeModelHost(const CFakeModelHost&) = delete;
  CFakeModelHost& operator=(const CFakeModelHost&) = delete;

  struct Completed {
    CTodoItem* item;
    CTodoItem* copy;
    BOOL subtasksReopened;
  };

  CDataProvider* provider = nullptr;
  CTodoTree* tree = nullptr;
  CPlaceItems* places = nullptr;
  CTodoViewIndexItems* viewIndexes = nullptr;
  CUndoManager* undoManager = nullptr;
  int maxUndoCount = 10;
  LONG rememberedOutlineItem = -1;
  BOOL flags[OUTLINE_FLAG_COUNT] = {};
  BOOL restoreSelection = FALSE;
  int contextsChanged = 0;
  // Goes up at a begin and down at an end, so 0 after a call shows that the pairs matched.
  int waitCursorDepth = 0;
  std::vector<std::u16string> information;
  int purgeAnswer = 1;  // IDOK
  // Runs on the rows of the purge list before the answer (the user's taps).
  std::function<void(std::vector<CTodoItem*>&)> onPurgeList;
  std::vector<CTodoItem*> purgeRows;
  std::vector<Completed> completed;
  int dueReminderPosts = 0;

  // Resets just the flags and the selection request, so that one step can be watched alone;
  // counters, messages and completions keep adding up.
  void ClearFlags() {
    for (BOOL& flag : flags) flag = FALSE;
    restoreSelection = FALSE;
  }

  CDataProvider* GetCurrentProvider() override { return provider; }
  CDatabaseConfig* GetDatabaseConfig() override { return nullptr; }
  CTodoItem* GetZoomItem() override { return nullptr; }
  void BeginWaitCursor() override { ++waitCursorDepth; }
  void EndWaitCursor() override { --waitCursorDepth; }
  void ShowInformation(LPCTSTR text) override { information.emplace_back(text); }
  int ShowPurgeList(const std::function<void(IPurgeListFill&)>& fill) override {
    struct Rows : IPurgeListFill {
      std::vector<CTodoItem*>* rows;
      void AddItem(CTodoItem* item) override {
        if (item) rows->push_back(item);
      }
    } rows;
    // Without this a second purge would show the rows of the first among its own.
    purgeRows.clear();
    rows.rows = &purgeRows;
    fill(rows);
    if (onPurgeList) onPurgeList(purgeRows);
    return purgeAnswer;
  }
  CTodoTree* GetTodoTree() override { return tree; }
  CPlaceItems* GetPlaces() override { return places; }
  CTodoViewIndexItems* GetViewIndexItems() override { return viewIndexes; }
  CUndoManager* GetUndoManager() override { return undoManager; }
  int GetMaxUndoCount() override { return maxUndoCount; }
  LONG GetRememberedOutlineItemID() override { return rememberedOutlineItem; }
  void SetRememberedOutlineItemID(LONG id) override { rememberedOutlineItem = id; }
  void SetOutlineViewFlag(OutlineViewFlag flag, BOOL set) override { flags[flag] = set; }
  void SetRestoreRememberedSelection(BOOL set) override { restoreSelection = set; }
  void RaiseContextsChanged() override { ++contextsChanged; }
  void TaskCompleted(CTodoItem* item, CTodoItem* copy, BOOL subtasksReopened) override {
    completed.push_back({item, copy, subtasksReopened});
  }
  void DisplayDueReminders() override { ++dueReminderPosts; }

 private:
  CScopedModelHost m_installed{this};
};

// Keeps the changes in the order they arrive. The task is held as a bare pointer, so a test may
// look into it only while the task lives.
class CRecordingReminderNotifier : public IReminderNotifier {
 public:
  struct Change {
    DWORD kind;
    LONG reminderId;
    CTodoItem* item;
  };

  CRecordingReminderNotifier() = default;
  CRecordingReminderNotifier(const CRecordingReminderNotifier&) = delete;
  CRecordingReminderNotifier& operator=(const CRecordingReminderNotifier&) = delete;

  std::vector<Change> changes;

  void NotifyReminderServiceItemChange(DWORD kind, LONG reminderId, CTodoItem* item) override {
    changes.push_back({kind, reminderId, item});
  }

 private:
  CScopedReminderNotifier m_installed{this};
};
