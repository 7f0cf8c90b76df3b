/*
 * Keeps, for each module handle, the list of compiled resource scripts registered under it, and
 * answers lookups by id or by name from their tables. A ScriptRegistration adds its script when
 * constructed and takes it out when destroyed. Lookups walk a module's scripts in registration
 * order, so the first match wins, and return pointers straight into the script's own data. One
 * shared mutex guards the map: registration changes hold it exclusively, lookups share it.
 */
#include "platform/rc/ResourceRegistry.h"

#include "platform/base/HResult.h"
#include "platform/base/WideString.h"
#include "platform/rc/ImageBase.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace platform::rc {

namespace {

struct Registry {
  std::shared_mutex mutex;
  // The scripts are not owned, so each must stay valid while it is registered.
  std::map<HINSTANCE, std::vector<const ResourceScript*>> scripts;
};

// Built on first use, so registrations from other images' static constructors
// find it whatever the order of initialisation.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

// The script's own address tells which image it belongs to; an address that lies in no loaded
// image, such as heap memory, is filed under the executable.
ScriptRegistration::ScriptRegistration(const ResourceScript* script)
    : ScriptRegistration(ModuleOfAddress(script) ? ModuleOfAddress(script) : ExecutableModule(), script) {}

ScriptRegistration::ScriptRegistration(HINSTANCE module, const ResourceScript* script)
    : module_(module), script_(script) {
  // This call completes the registry before the registration itself is complete, so a static
  // registration is destroyed first and its destructor still finds the registry.
  Registry& registry = TheRegistry();
  std::unique_lock lock(registry.mutex);
  registry.scripts[module_].push_back(script_);
}

ScriptRegistration::~ScriptRegistration() {
  Registry& registry = TheRegistry();
  std::unique_lock lock(registry.mutex);
  auto it = registry.scripts.find(module_);
  if (it == registry.scripts.end()) return;
  auto& list = it->second;
  // std::remove keeps the order of the remaining scripts, and with it their precedence in lookups.
  list.erase(std::remove(list.begin(), list.end(), script_), list.end());
  if (list.empty()) registry.scripts.erase(it);
}

namespace {

// Looks `id` up in one table of every script of `module`, the first
// registered first; each table is sorted by id.
template <class T>
const T* FindInTables(HINSTANCE module, UINT id, const T* ResourceScript::*table, std::size_t ResourceScript::*count) {
  if (module == nullptr) module = ExecutableModule();
  Registry& registry = TheRegistry();
  std::shared_lock lock(registry.mutex);
  auto it = registry.scripts.find(module);
  if (it == registry.scripts.end()) return nullptr;
  for (const ResourceScript* script : it->second) {
    // The member pointers choose the table, so one search serves every resource kind; a null table
    // means the script has none of that kind.
    const T* begin = script->*table;
    if (begin == nullptr) continue;
    const T* end = begin + script->*count;
    // Finds the first entry not below the id: with ids 100, 105 and 110, key 107 stops at 110,
    // fails the equality test and moves on to the next script.
    const T* found = std::lower_bound(begin, end, id, [](const T& entry, UINT key) { return entry.id < key; });
    if (found != end && found->id == id) return found;
  }
  return nullptr;
}

// The typed lookups set the last error as the platform's loaders do.
template <class T>
const T* FindResourceOf(HINSTANCE module, UINT id, const T* ResourceScript::*table, std::size_t ResourceScript::*count) {
  const T* found = FindInTables(module, id, table, count);
  // Set only on a miss; a successful lookup leaves the last error as it was.
  if (found == nullptr) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return found;
}

}  // namespace

// Returns a copy of the list, so the caller can walk it without holding the lock.
std::vector<const ResourceScript*> ScriptsOf(HINSTANCE module) {
  if (module == nullptr) module = ExecutableModule();
  Registry& registry = TheRegistry();
  std::shared_lock lock(registry.mutex);
  auto it = registry.scripts.find(module);
  return it != registry.scripts.end() ? it->second : std::vector<const ResourceScript*>{};
}

const StringResource* FindStringResource(HINSTANCE module, UINT id) {
  // Goes to the tables directly, so a missing string does not set the last error, unlike the other
  // lookups by id.
  return FindInTables(module, id, &ResourceScript::strings, &ResourceScript::string_count);
}

const DialogTemplate* FindDialogTemplate(HINSTANCE module, UINT id) {
  return FindResourceOf(module, id, &ResourceScript::dialogs, &ResourceScript::dialog_count);
}

const DialogInitData* FindDialogInitData(HINSTANCE module, UINT id) {
  return FindResourceOf(module, id, &ResourceScript::dialog_inits, &ResourceScript::dialog_init_count);
}

const MenuTemplate* FindMenuTemplate(HINSTANCE module, UINT id) {
  return FindResourceOf(module, id, &ResourceScript::menus, &ResourceScript::menu_count);
}

const AcceleratorTable* FindAccelerators(HINSTANCE module, UINT id) {
  return FindResourceOf(module, id, &ResourceScript::accelerators, &ResourceScript::accelerator_count);
}

const ImageResource* FindBitmapBytes(HINSTANCE module, UINT id) {
  return FindResourceOf(module, id, &ResourceScript::bitmaps, &ResourceScript::bitmap_count);
}

const ImageResource* FindIcon(HINSTANCE module, UINT id) {
  return FindResourceOf(module, id, &ResourceScript::icons, &ResourceScript::icon_count);
}

const ToolbarResource* FindToolbar(HINSTANCE module, UINT id) {
  return FindResourceOf(module, id, &ResourceScript::toolbars, &ResourceScript::toolbar_count);
}

const CustomResource* FindCustomResource(HINSTANCE module, const char16_t* name, const char16_t* type) {
  if (module == nullptr) module = ExecutableModule();
  if (name != nullptr && type != nullptr) {
    Registry& registry = TheRegistry();
    std::shared_lock lock(registry.mutex);
    auto it = registry.scripts.find(module);
    if (it != registry.scripts.end()) {
      for (const ResourceScript* script : it->second) {
        // A linear scan, as these entries have no id to search by.
        for (std::size_t i = 0; i < script->custom_count; ++i) {
          const CustomResource& custom = script->customs[i];
          if (_wcsicmp(custom.name, name) == 0 && _wcsicmp(custom.type, type) == 0) return &custom;
        }
      }
    }
  }
  // Null arguments, an unknown module and an unmatched name all end here.
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

}  // namespace platform::rc
