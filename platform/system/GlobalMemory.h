// Movable memory blocks as the clipboard calls take them: GlobalAlloc and
// LocalAlloc with the movable flag, locked to reach the bytes. Our blocks
// never move, so a handle is its block's address and locking answers it;
// they come from the local heap (platform/system/LocalMemory.h). Thread-safe.
#pragma once

#include "platform/base/Types.h"
#include "platform/system/LocalMemory.h"

using HGLOBAL = void*;

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define LMEM_MOVEABLE 0x0002
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL GlobalFree(HGLOBAL memory);
LPVOID GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
SIZE_T GlobalSize(HGLOBAL memory);  // at least the size asked for
LPVOID LocalLock(HLOCAL memory);
BOOL LocalUnlock(HLOCAL memory);
SIZE_T LocalSize(HLOCAL memory);
