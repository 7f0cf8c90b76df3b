// GetTickCount: milliseconds since an arbitrary start (the host's monotonic
// clock), wrapping after about 49.7 days as the platform's does; only
// differences between two readings mean anything. Thread-safe.
#pragma once

#include "platform/base/Types.h"

DWORD GetTickCount();
