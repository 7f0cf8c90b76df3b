// CMyProgressCtrl: the wrapper of the progress bars of the program's dialogs and pages.
// It adds nothing to CProgressCtrl: it is there so that every control of the
// program is subclassed by a class of the program's own. UI thread only.
#pragma once

#include "platform/gui/controls/ProgressCtrl.h"

class CMyProgressCtrl : public CProgressCtrl {
  DECLARE_DYNAMIC(CMyProgressCtrl)
};
