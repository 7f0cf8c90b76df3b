// A shared library with its own string table and templates, loaded by ResourceTest to show
// that each image keeps its own resources.
#include "platform/rc/DialogTemplate.h"
#include "platform/rc/MenuTemplate.h"
#include "platform/rc/Resources.h"

extern "C" int ResourceLibraryLoadString(UINT id, char16_t* buffer, int max) {
  return LoadString(AfxGetResourceHandle(), id, buffer, max);
}

extern "C" HINSTANCE ResourceLibraryResourceHandle() { return AfxGetResourceHandle(); }

extern "C" const platform::rc::DialogTemplate* ResourceLibraryFindDialog(UINT id) {
  return platform::rc::FindDialogTemplate(AfxGetResourceHandle(), id);
}

extern "C" const platform::rc::MenuTemplate* ResourceLibraryFindMenu(UINT id) {
  return platform::rc::FindMenuTemplate(AfxGetResourceHandle(), id);
}
