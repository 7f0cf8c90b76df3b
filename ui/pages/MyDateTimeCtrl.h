// CMyDateTimeCtrl: the wrapper of the date and time pickers of the program's dialogs and pages.
// It adds nothing to CDateTimeCtrl: it is there so that every control of the
// program is subclassed by a class of the program's own. UI thread only.
#pragma once

#include "platform/gui/controls/DateTimeCtrl.h"

class CMyDateTimeCtrl : public CDateTimeCtrl {
  DECLARE_DYNAMIC(CMyDateTimeCtrl)
};
