// Module handles. An HINSTANCE/HMODULE is the load base address of an image:
// the main executable and each shared library have their own, the value
// dladdr reports as dli_fbase for any address inside the image.
//
// Thread-safe.
#pragma once

#include "platform/system/Handle.h"

namespace platform::rc {

// The image that holds `address` (code or data), or null when no image does.
HINSTANCE ModuleOfAddress(const void* address);

// The main executable's image; what a null module handle stands for.
HINSTANCE ExecutableModule();

}  // namespace platform::rc
