/*
 * Defines the run-time class data of the label and picture wrapper.
 */
#include "ui/pages/MyStatic.h"

IMPLEMENT_DYNAMIC(CMyStatic, CWnd)
