/*
 * Defines the run-time class data of the slider wrapper.
 */
#include "ui/pages/MySliderCtrl.h"

IMPLEMENT_DYNAMIC(CMySliderCtrl, CWnd)
