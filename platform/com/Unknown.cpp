/*
 * Backs the COM task allocator with the C heap, raising zero-byte requests to one byte.
 */
#include "platform/com/Unknown.h"

#include <cstdlib>

void* CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb != 0 ? cb : 1); }

void* CoTaskMemRealloc(void* pv, SIZE_T cb) { return std::realloc(pv, cb != 0 ? cb : 1); }

void CoTaskMemFree(void* pv) { std::free(pv); }
