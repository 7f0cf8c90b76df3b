// The framework's current resource module (see Resources.h).
#include "platform/rc/ImageBase.h"
#include "platform/rc/Resources.h"

#include <atomic>

namespace {
std::atomic<HINSTANCE> g_resource_module{nullptr};  // null: the executable
}  // namespace

HINSTANCE AfxGetResourceHandle() {
  HINSTANCE module = g_resource_module.load();
  return module != nullptr ? module : platform::rc::ExecutableModule();
}

void AfxSetResourceHandle(HINSTANCE instance) { g_resource_module.store(instance); }
