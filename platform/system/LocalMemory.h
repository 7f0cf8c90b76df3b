// The platform's local heap: LocalAlloc / LocalFree. Blocks that the
// platform hands to a caller (FormatMessage texts, protected data) come from
// here and are given back with LocalFree. Only fixed blocks exist.
// Thread-safe.
#pragma once

#include "platform/base/Types.h"

using HLOCAL = void*;

#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// Null (last error ERROR_NOT_ENOUGH_MEMORY) when the block cannot be had.
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
// Null on success, as on the platform; null is accepted.
HLOCAL LocalFree(HLOCAL memory);
