// CTodoListRow: one row of the to-do list page. An item row points at the
// task it shows (not owned); a header row groups rows under a context or a
// project. The page keeps, per row, the handles of the tree entries that
// show it (a task can sit under several group headers) and deletes the row
// when the last entry goes.
// Thread rules: not locked; the user-interface thread builds and uses rows.
#pragma once

#include "platform/base/Types.h"

#include <memory>
#include <vector>

class CTodoItem;

enum TodoListRowType : LONG {
  TODOLIST_ROW_ITEM = 0,
  TODOLIST_ROW_PLACE_GROUP = 1,
  TODOLIST_ROW_PROJECT_GROUP = 2,
};

class CTodoListRow {
 public:
  // The text is copied; a null text stays null.
  CTodoListRow(CTodoItem* item, LONG rowType, LONG groupID, LPCTSTR text, LONG groupOrder);
  virtual ~CTodoListRow();
  CTodoListRow(const CTodoListRow&) = delete;
  CTodoListRow& operator=(const CTodoListRow&) = delete;

  CTodoItem* GetTodoItem() const { return m_pItem; }
  LONG GetRowType() const { return m_nRowType; }
  // The context's PlaceID or the project's ID for a header; -1 for an item row.
  LONG GetGroupID() const { return m_nGroupID; }
  // A project header's Importance (400 for the group without project); else -1.
  LONG GetGroupOrder() const { return m_nGroupOrder; }
  LPCTSTR GetText() const { return m_pszText.get(); }
  // Handles of the tree entries that show this row (pointer-sized, as
  // entry handles are); the page edits the list directly.
  using DisplayHandles = std::vector<UINT_PTR>;
  DisplayHandles& GetDisplayHandles() { return m_displayHandles; }

 private:
  DisplayHandles m_displayHandles;
  CTodoItem* m_pItem;
  LONG m_nRowType;
  LONG m_nGroupID;
  LONG m_nGroupOrder;
  std::unique_ptr<TCHAR[]> m_pszText;
};
