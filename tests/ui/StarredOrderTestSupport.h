// The starred order (view 1's manual order) as the task pages' tests write
// and read it: a task's place saved, and the order read back as text, of the
// list in memory or of the file read again by a store of its own.
#pragma once

#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "model/TodoViewIndexItem.h"
#include "model/TodoViewIndexItems.h"
#include "platform/base/Utf.h"
#include "storage/DataProvider.h"
#include "storage/SQLiteDataProvider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace vorbel::test {

// "caption position" per place, by position (tied ones by caption), a
// completed task's caption marked "(done)" and a place of no task "<no task>".
using StarredOrder = std::vector<std::string>;

inline StarredOrder StarredOrderLines(CTodoViewIndexItems& entries, CTodoTree& tree) {
  std::vector<std::pair<LONG, std::string>> lines;
  for (int i = 0; i < entries.GetCount(); ++i) {
    const CTodoViewIndexItem* entry = entries.GetAt(i);
    const CTodoItem* task = tree.FindItem(nullptr, entry->GetTodoItemID());
    std::string line = task == nullptr ? "<no task>" : platform::Utf16ToUtf8(static_cast<LPCTSTR>(task->GetCaption()));
    if (task != nullptr && task->GetIsComplete()) line += " (done)";
    lines.emplace_back(entry->GetItemIndex(), line + " " + std::to_string(entry->GetItemIndex()));
  }
  std::sort(lines.begin(), lines.end());
  StarredOrder order;
  for (auto& [position, line] : lines) order.push_back(std::move(line));
  return order;
}

// The same of the file at `path` (a platform path).
inline StarredOrder StarredOrderInFile(const std::u16string& path) {
  CSQLiteDataProvider reader;
  if (reader.Open(path.c_str(), nullptr, nullptr, 0, FALSE) != S_OK) return {"<cannot open>"};
  CTodoTree tree;
  CTodoViewIndexItems entries;
  if (reader.GetTodoItemList(&tree) != S_OK || reader.GetViewIndexes(1, &entries) != S_OK) return {"<cannot read>"};
  return StarredOrderLines(entries, tree);
}

// The task's place at `position`, saved by `store` and added to `order`.
inline void SaveStarredPlace(CDataProvider& store, CTodoViewIndexItems& order, const CTodoItem& task, LONG position) {
  CTodoViewIndexItem entry;
  entry.SetViewID(1);
  entry.SetTodoItemID(task.GetID());
  entry.SetUID(task.GetUID());
  entry.SetItemIndex(position);
  ASSERT_EQ(store.SaveViewIndex(&entry), S_OK);
  order.Add(entry);
}

}  // namespace vorbel::test
