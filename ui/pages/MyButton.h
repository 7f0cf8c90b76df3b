// CMyButton: the wrapper of the push buttons, check boxes and radio buttons of the program's dialogs and pages.
// It adds nothing to CButton: it is there so that every control of the
// program is subclassed by a class of the program's own. UI thread only.
#pragma once

#include "platform/gui/controls/Button.h"

class CMyButton : public CButton {
  DECLARE_DYNAMIC(CMyButton)
};
