/*
 * Returns -1 at once and uses none of its arguments.
 */
#include "app/shell/RunApplication.h"

int RunApplication(HINSTANCE, HINSTANCE, LPTSTR, int) { return -1; }
