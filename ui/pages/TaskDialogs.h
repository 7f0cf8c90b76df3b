// ITaskDialogs: the dialogs of the dialogs subsystem that the task pages and
// the row painter open, reached through one replaceable object. The pages
// build and run before those dialogs exist, and tests answer them; the
// dialogs subsystem installs the real object at start (SetTaskDialogs).
//
// Until then the stand-in opens nothing, writes a log line and answers as a
// dialog closed without changes would. UI thread only.
#pragma once

#include "platform/base/Types.h"
#include "ui/pages/AdjacentItemData.h"

class CDataProvider;
class CPlaceItems;
class CTodoTree;

class ITaskDialogs {
 public:
  virtual ~ITaskDialogs() = default;

  // The modal Task Properties dialog of the task in record->pItem (a
  // CTodoItem). It pages with record through WM_GET_ADJACENT_ITEM and saves
  // what it changes itself. TRUE when it created a new context.
  virtual BOOL ShowItemProperties(ADJACENT_ITEM_DATA* record, CDataProvider* provider, CTodoTree* tree,
                                  CPlaceItems* places) = 0;
};

// The installed object, or the stand-in.
ITaskDialogs& GetTaskDialogs();
// Installs `dialogs` (not owned); null puts the stand-in back.
void SetTaskDialogs(ITaskDialogs* dialogs);
