// A shared library with its own string table, loaded by ResourceTest to show
// that each image keeps its own resources.
#include "platform/rc/Resources.h"

extern "C" int ResourceLibraryLoadString(UINT id, char16_t* buffer, int max) {
  return LoadString(AfxGetResourceHandle(), id, buffer, max);
}

extern "C" HINSTANCE ResourceLibraryResourceHandle() { return AfxGetResourceHandle(); }
