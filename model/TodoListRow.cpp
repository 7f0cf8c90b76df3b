#include "model/TodoListRow.h"

#include <algorithm>

CTodoListRow::CTodoListRow(CTodoItem* item, LONG rowType, LONG groupID, LPCTSTR text, LONG groupOrder)
    : m_pItem(item), m_nRowType(rowType), m_nGroupID(groupID), m_nGroupOrder(groupOrder) {
  if (text != nullptr) {
    size_t length = 0;
    while (text[length] != 0) ++length;
    m_pszText.reset(new TCHAR[length + 1]);
    std::copy(text, text + length + 1, m_pszText.get());
  }
}

// The task belongs to the tree; only our own copies go.
CTodoListRow::~CTodoListRow() { m_pItem = nullptr; }
