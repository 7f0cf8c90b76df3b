// IRecurrenceWizard: what the pages of the Task Recurrence wizard ask of the
// wizard that hosts them (CDlgRecurrence): whether the pattern page is set
// to regenerate a new task after each completion, the due date the start and
// end page shows (the first occurrence), and the pattern collected from all
// pages. A page without a wizard (null) works on its own values.
//
// Thread rules: the user-interface thread.
#pragma once

#include "platform/base/Types.h"

class IRecurrenceWizard {
 public:
  virtual ~IRecurrenceWizard() = default;
  virtual BOOL IsRegenerate() = 0;
  // FALSE (and *date untouched) before the start and end page exists.
  virtual BOOL GetOccurrenceDate(DATE* date) = 0;
  virtual void CollectPattern() = 0;
};
