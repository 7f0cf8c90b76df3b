// ADJACENT_ITEM_DATA: the record with which a properties dialog walks the
// rows of the page that opened it. The page fills it before the dialog opens;
// the dialog's Previous and Next send WM_GET_ADJACENT_ITEM (wParam 0 previous,
// 1 next; lParam the record) to pOwner, which moves its selection, puts the
// new row's item and entry in and sets both flags again. In-process only.
#pragma once

#include "platform/base/Types.h"

class CDataItem;
class CWnd;

struct ADJACENT_ITEM_DATA {
  CWnd* pOwner = nullptr;      // the page or dialog that answers WM_GET_ADJACENT_ITEM
  CDataItem* pItem = nullptr;  // the current task (CTodoItem) or context (CPlaceItem)
  UINT_PTR entry = 0;          // its tree entry (HTREEITEM), or its list row on the contexts page
  BOOL bHasPrevious = FALSE;
  BOOL bHasNext = FALSE;
};
