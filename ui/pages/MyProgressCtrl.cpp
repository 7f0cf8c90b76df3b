/*
 * Defines the run-time class data of the progress bar wrapper.
 */
#include "ui/pages/MyProgressCtrl.h"

IMPLEMENT_DYNAMIC(CMyProgressCtrl, CWnd)
