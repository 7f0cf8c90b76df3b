// CMySliderCtrl: the wrapper of the sliders of the program's dialogs and pages.
// It adds nothing to CSliderCtrl: it is there so that every control of the
// program is subclassed by a class of the program's own. UI thread only.
#pragma once

#include "platform/gui/controls/SliderCtrl.h"

class CMySliderCtrl : public CSliderCtrl {
  DECLARE_DYNAMIC(CMySliderCtrl)
};
