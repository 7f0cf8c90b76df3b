// The framework's current resource module (see Resources.h).
#include "platform/rc/ImageBase.h"
#include "platform/rc/Resources.h"

#include <atomic>

namespace {
std::atomic<HINSTANCE> g_resource_module{nullptr};  // null: the image holding this code

// The platform library is static: the executable and each shared library that
// links it have their own copy of this code, and their own default.
HINSTANCE OwnImage() {
  static const HINSTANCE own = platform::rc::ModuleOfAddress(&g_resource_module);
  return own != nullptr ? own : platform::rc::ExecutableModule();
}
}  // namespace

HINSTANCE AfxGetResourceHandle() {
  HINSTANCE module = g_resource_module.load();
  return module != nullptr ? module : OwnImage();
}

void AfxSetResourceHandle(HINSTANCE instance) { g_resource_module.store(instance); }
