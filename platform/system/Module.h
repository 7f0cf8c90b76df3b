// Modules: LoadLibrary, GetProcAddress, FreeLibrary, GetModuleHandle,
// GetModuleFileName over the host's dynamic loader (dlopen, dlsym, dladdr).
//
// An HMODULE (or HINSTANCE) is the load address of the image, as the loader's
// dladdr reports it (dli_fbase); GetModuleHandle(NULL) is the executable's.
//
// Names. The platform names libraries "X.dll" and programs "X.exe"; our
// builds name them "libX.so" and "x". LoadLibrary and GetModuleHandle try the
// name as given, then "libX.so" and "X.so" for "X.dll"; GetModuleHandle also
// matches "X.exe" to the executable "x"; all without regard to case. A name
// with a folder loads from that folder only; a bare name is looked for among
// the loaded images, in the running program's folder, then by the host's
// library search. Paths in and out are platform paths (`\` separators).
//
// Built-in libraries. The platform's own libraries that programs load by name
// (coredll.dll) are not files here: RegisterBuiltinLibrary gives such a name a
// table of platform functions, and LoadLibrary, GetModuleHandle and
// GetProcAddress resolve it from the table. A bare name is looked up there
// first. "coredll.dll" is always known (its functions are registered by the
// parts of the platform that provide them).
//
// Thread-safe.
#pragma once

#include "platform/base/Types.h"
#include "platform/system/Handle.h"

#include <initializer_list>
#include <string>
#include <string_view>

// A symbol's address, to be cast to its real type. Declared returning nothing
// (not the platform's INT_PTR) so that casting it to any function type is
// warning-free with -Wcast-function-type.
using FARPROC = void (*)();

HMODULE LoadLibrary(LPCTSTR name);
BOOL FreeLibrary(HMODULE module);
// Null with ERROR_PROC_NOT_FOUND when the module has no such symbol.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
FARPROC GetProcAddress(HMODULE module, LPCWSTR name);
// The handle of a module already loaded in this process (no reference is taken).
HMODULE GetModuleHandle(LPCTSTR name);
// The full platform path of a module (null: the executable), copied as the
// platform does: the length on success; cut to size - 1, terminated, answer
// `size` and ERROR_INSUFFICIENT_BUFFER when it does not fit; 0 when the module is unknown.
DWORD GetModuleFileName(HMODULE module, LPTSTR buffer, DWORD size);
#define LoadLibraryW LoadLibrary
#define GetModuleHandleW GetModuleHandle
#define GetModuleFileNameW GetModuleFileName

namespace platform {

// The file a platform module path stands for, as a platform path: the path
// itself when it exists, else the first existing of the host names of its
// module name ("X.dll": "libX.so", "X.so"; "X.exe": "X", then "x" in lower
// case) in the same folder. Empty when none exists.
std::u16string FindModuleFile(std::u16string_view platform_path);

struct BuiltinSymbol {
  const char* name;
  FARPROC address;
};

// Adds symbols to the built-in library `name` (created on first use). Later
// registrations of a symbol replace earlier ones.
void RegisterBuiltinLibrary(std::u16string_view name, std::initializer_list<BuiltinSymbol> symbols);

// How many libraries FreeLibrary has unloaded so far: what a cache keyed by
// addresses inside a library's code or data must check before it trusts them.
unsigned long long UnloadedLibraryCount();

template <typename Function>
FARPROC AsFarProc(Function* function) {
  return reinterpret_cast<FARPROC>(function);
}

}  // namespace platform
