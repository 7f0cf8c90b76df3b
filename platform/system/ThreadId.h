// Ids of the calling thread and process (the kernel's tid and pid).
#pragma once

#include "platform/base/Types.h"

DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
