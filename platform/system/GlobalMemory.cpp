/*
 * Passes the movable-block calls on to the local heap, with the block's own address as its handle.
 */
#include "platform/system/GlobalMemory.h"

#include <malloc.h>

// Only the zero-fill bit is passed on; a movable request gets a fixed block.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) { return LocalAlloc(flags & LMEM_ZEROINIT, bytes); }
HGLOBAL GlobalFree(HGLOBAL memory) { return LocalFree(memory); }
LPVOID GlobalLock(HGLOBAL memory) { return memory; }
BOOL GlobalUnlock(HGLOBAL) { return FALSE; }  // FALSE: no lock left, as the platform answers
SIZE_T GlobalSize(HGLOBAL memory) { return LocalSize(memory); }
LPVOID LocalLock(HLOCAL memory) { return memory; }
BOOL LocalUnlock(HLOCAL) { return FALSE; }
SIZE_T LocalSize(HLOCAL memory) { return memory ? malloc_usable_size(memory) : 0; }
