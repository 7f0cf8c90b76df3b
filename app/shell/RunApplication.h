// The main program's entry: the framework's start sequence with the
// single-instance check between the framework's and the application's start.
#pragma once

#include "platform/gui/WinTypes.h"

int RunApplication(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
