// Loading resources the way the platform does: string tables by id from a
// module (null = the executable), and the framework's "current resource
// module" that CString::LoadString and the framework's loaders read from.
//
// Thread-safe. The current resource module is shared by all threads of an
// image. The platform library is static, so each shared library that links it
// has its own tables registry: it finds its own strings and nobody else's.
#pragma once

#include "platform/base/Types.h"
#include "platform/system/Handle.h"

// Copies string resource `id` of `instance` (null: the executable) into
// `buffer`, at most max - 1 units, always NUL-terminated; returns the number
// of units copied. A missing string returns 0 with last error
// ERROR_RESOURCE_NAME_NOT_FOUND (the buffer then holds ""). With max == 0 the
// buffer receives a read-only pointer to the text itself (LPCTSTR) and the
// result is its full length. A null buffer or a negative max return 0 with
// ERROR_INVALID_PARAMETER.
int LoadString(HINSTANCE instance, UINT id, LPTSTR buffer, int max);
inline int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int max) {
  return LoadString(instance, id, buffer, max);
}

// The module resources are loaded from by default: the image this code is
// linked into (the executable; for a shared library that links the platform
// library, that library, as a framework library sees its own resources) until
// AfxSetResourceHandle names another. A null handle goes back to the default.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE instance);
