// The registrar: a COM server's registry script, kept as a table and run
// for registration or unregistration (DllRegisterServer/DllUnregisterServer).
//
// Each key has a handling:
//   kNormal    written on registration; on unregistration deleted, unless
//              keys that are not the script's own still lie below it;
//   kKept      opened (created when missing) but never deleted;
//   kReplaced  deleted with its whole subtree before it is written, and
//              deleted with its subtree on unregistration.
// Keys are written in table order and unregistered in reverse order, so a
// parent listed before its children goes after them. In paths and texts
// %MODULE% stands for the server's full path (%% for one %).
//
// Thread rules: the registry calls are thread-safe; a script is not shared.
#pragma once

#include "platform/base/Guid.h"
#include "platform/base/HResult.h"
#include "platform/system/Registry.h"

#include <map>
#include <span>
#include <string>
#include <vector>

namespace platform {

enum class RegistrarHandling { kNormal, kKept, kReplaced };

struct RegistrarValue {
  std::u16string name;   // empty: the key's default value
  DWORD type = REG_SZ;   // REG_SZ or REG_DWORD
  std::u16string text;   // REG_SZ
  DWORD number = 0;      // REG_DWORD
};

struct RegistrarKey {
  HKEY root = HKEY_CLASSES_ROOT;
  std::u16string path;
  RegistrarHandling handling = RegistrarHandling::kNormal;
  std::vector<RegistrarValue> values;  // a key without values is written empty
};

// A string default value, the common case.
inline RegistrarValue DefaultText(std::u16string text) { return RegistrarValue{u"", REG_SZ, std::move(text), 0}; }

// Runs the script: S_OK, or the first registry failure as an HRESULT (on
// registration the keys before it stay written). Unregistration skips keys
// already gone. `variables` maps names to texts ("MODULE" -> path).
HRESULT RunRegistrarScript(std::span<const RegistrarKey> script, bool bRegister,
                           const std::map<std::u16string, std::u16string>& variables);

// What a type library registers: HKCR\TypeLib\{libid}\<major>.<minor> with
// its help string, \0\win32 = the module path, FLAGS and HELPDIR; and for
// each interface HKCR\Interface\{iid} with its name and its TypeLib key.
struct TypeLibraryInterface {
  IID iid;
  std::u16string name;
};
struct TypeLibraryDescription {
  GUID libid;
  WORD major = 1;
  WORD minor = 0;
  LCID lcid = 0;
  std::u16string helpString;
  std::vector<TypeLibraryInterface> interfaces;
};
HRESULT RegisterTypeLibrary(const TypeLibraryDescription& library, const std::u16string& modulePath);
HRESULT UnregisterTypeLibrary(const TypeLibraryDescription& library);

}  // namespace platform
