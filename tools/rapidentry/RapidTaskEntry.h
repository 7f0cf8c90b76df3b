// vbqrapidtaskentry (the platform's "VBQRapidTaskEntry.exe"): opens the quick
// entry dialog of the New-menu library from a program icon. It creates the
// library's RapidTaskEntry class in process and calls CreateNewItem with the
// desktop window; a failure of COM is shown in a stop box. Always ends with 0.
#pragma once

#include "platform/base/Types.h"

int RapidTaskEntryMain();
