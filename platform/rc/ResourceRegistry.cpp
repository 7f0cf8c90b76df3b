#include "platform/rc/ResourceRegistry.h"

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
  std::map<HINSTANCE, std::vector<const ResourceScript*>> scripts;
};

// Built on first use, so registrations from other images' static constructors
// find it whatever the order of initialisation.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

ScriptRegistration::ScriptRegistration(const ResourceScript* script)
    : ScriptRegistration(ModuleOfAddress(script) ? ModuleOfAddress(script) : ExecutableModule(), script) {}

ScriptRegistration::ScriptRegistration(HINSTANCE module, const ResourceScript* script)
    : module_(module), script_(script) {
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
  list.erase(std::remove(list.begin(), list.end(), script_), list.end());
  if (list.empty()) registry.scripts.erase(it);
}

const StringResource* FindStringResource(HINSTANCE module, UINT id) {
  if (module == nullptr) module = ExecutableModule();
  Registry& registry = TheRegistry();
  std::shared_lock lock(registry.mutex);
  auto it = registry.scripts.find(module);
  if (it == registry.scripts.end()) return nullptr;
  for (const ResourceScript* script : it->second) {
    const StringResource* end = script->strings + script->string_count;
    const StringResource* found =
        std::lower_bound(script->strings, end, id, [](const StringResource& s, UINT key) { return s.id < key; });
    if (found != end && found->id == id) return found;
  }
  return nullptr;
}

}  // namespace platform::rc
