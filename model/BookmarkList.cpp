/*
 * Empties the bookmark list, first deleting the items it owns.
 */
#include "model/BookmarkList.h"

void CBookmarkList::RemoveAll() {
  if (m_bAutoDelete)
    for (CBookmarkItem* bookmark : m_items) delete bookmark;
  m_items.clear();
}
