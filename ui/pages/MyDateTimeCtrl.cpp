/*
 * Gives CMyDateTimeCtrl the runtime class information by which it can be identified.
 */
#include "ui/pages/MyDateTimeCtrl.h"

IMPLEMENT_DYNAMIC(CMyDateTimeCtrl, CWnd)
