#include "platform/rc/ImageBase.h"

#include <dlfcn.h>
#include <sys/auxv.h>

namespace platform::rc {

HINSTANCE ModuleOfAddress(const void* address) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0) return nullptr;
  return static_cast<HINSTANCE>(info.dli_fbase);
}

HINSTANCE ExecutableModule() {
  // The kernel tells every process where the executable's program headers
  // were mapped; they lie inside the executable's own image.
  static const HINSTANCE executable = ModuleOfAddress(reinterpret_cast<const void*>(getauxval(AT_PHDR)));
  return executable;
}

}  // namespace platform::rc
