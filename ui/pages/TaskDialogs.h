// ITaskDialogs: the dialogs of the dialogs subsystem that the task pages and
// the row painter open, reached through one replaceable object. The pages
// build and run before those dialogs exist, and tests answer them; the
// dialogs subsystem installs the real object at start (SetTaskDialogs).
//
// Until then the stand-in opens nothing, writes a log line and answers as a
// dialog closed without changes would; the note editor and the custom
// period, which exist, it opens. UI thread only.
#pragma once

#include "model/TodoTree.h"
#include "platform/base/ProcessHook.h"
#include "platform/base/Types.h"
#include "ui/pages/AdjacentItemData.h"

class CDataProvider;
class CNoteItem;
class CPlaceItems;
class CRecurrencePattern;
class CTodoItem;
class CTodoTree;
class CWnd;

class ITaskDialogs {
 public:
  virtual ~ITaskDialogs() = default;

  // The modal Task Properties dialog of the task in record->pItem (a
  // CTodoItem). It pages with record through WM_GET_ADJACENT_ITEM and saves
  // what it changes itself. TRUE when it created a new context.
  virtual BOOL ShowItemProperties(ADJACENT_ITEM_DATA* record, CDataProvider* provider, CTodoTree* tree,
                                  CPlaceItems* places) = 0;

  // The modal note editor over `note`, captioned `heading`, over the main
  // window: the text is changed in `note` itself. IDOK when confirmed;
  // *modified then says whether the text was changed.
  virtual INT_PTR ShowNote(CNoteItem* note, LPCTSTR heading, BOOL* modified);
  // The custom period of the outline's hide-completed filter, over the main
  // window: on IDOK the dialog has stored the new interval in the file's settings.
  virtual INT_PTR ShowHideCompletedPeriod();
  // The to-do list's context filter over the main window, with the page's
  // per-context counts: on IDOK the dialog has stored the chosen contexts
  // and their rule in the file's settings.
  virtual INT_PTR ShowContextFilter(const CPlaceCountMap* counts);
  // The Skip Recurrence dialog of a recurring task over the main window; it
  // saves what it skips itself.
  virtual INT_PTR ShowSkipRecurrence(CTodoItem* task);
  // The recurrence wizard of a task over `parent`, editing `pattern` (loaded
  // from the task). IDOK when confirmed; *datesChanged then says whether it
  // changed the task's dates.
  virtual INT_PTR ShowRecurrenceWizard(CTodoItem* task, CRecurrencePattern* pattern, CWnd* parent,
                                       BOOL* datesChanged);
};

// The installed object, or the stand-in.
ITaskDialogs& GetTaskDialogs();
// Installs `dialogs` (not owned); null puts the stand-in back.
void SetTaskDialogs(ITaskDialogs* dialogs);
// Installs `dialogs` (or null) and answers the installed one it replaced (or null).
ITaskDialogs* ExchangeTaskDialogs(ITaskDialogs* dialogs);

using CScopedTaskDialogs = platform::ScopedHook<&ExchangeTaskDialogs>;
