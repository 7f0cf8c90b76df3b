/*
 * Gives CMyButton the runtime class information by which it can be identified.
 */
#include "ui/pages/MyButton.h"

IMPLEMENT_DYNAMIC(CMyButton, CWnd)
