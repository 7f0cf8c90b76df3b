// CMySpinButtonCtrl: the wrapper of the spin buttons of the program's dialogs and pages.
// It adds nothing to CSpinButtonCtrl: it is there so that every control of the
// program is subclassed by a class of the program's own. UI thread only.
#pragma once

#include "platform/gui/controls/SpinButtonCtrl.h"

class CMySpinButtonCtrl : public CSpinButtonCtrl {
  DECLARE_DYNAMIC(CMySpinButtonCtrl)
};
