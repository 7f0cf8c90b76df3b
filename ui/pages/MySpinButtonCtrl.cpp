/*
 * Defines the run-time class data of the spin button wrapper.
 */
#include "ui/pages/MySpinButtonCtrl.h"

IMPLEMENT_DYNAMIC(CMySpinButtonCtrl, CWnd)
