// CMyStatic: the wrapper of the labels and pictures of the program's dialogs and pages.
// It adds nothing to CStatic: it is there so that every control of the
// program is subclassed by a class of the program's own. UI thread only.
#pragma once

#include "platform/gui/controls/Static.h"

class CMyStatic : public CStatic {
  DECLARE_DYNAMIC(CMyStatic)
};
