// Where the resources compiled by vorbelrc live at run time. The generated
// source of each resource script defines a ResourceScript and one static
// ScriptRegistration, which files the script under the image (module) it is
// linked into while that image is loaded; lookups go by module handle.
//
// The tables are constant data of the image: pointers handed out stay valid
// while the image is loaded. Thread-safe.
#pragma once

#include "platform/base/Types.h"
#include "platform/rc/DialogTemplate.h"
#include "platform/rc/ImageResource.h"
#include "platform/rc/MenuTemplate.h"
#include "platform/system/Handle.h"

#include <cstddef>
#include <vector>

namespace platform::rc {

// One entry of a string table. `text` holds `length` UTF-16 units followed by
// a terminating NUL (the length does not count it; a text may contain NULs).
struct StringResource {
  UINT id;
  UINT length;
  const char16_t* text;
};

// Everything one script compiled into. Each table is sorted by id, ids unique
// within it; an empty table is null with count 0.
struct ResourceScript {
  const char* name;  // the script's file name, for messages
  const StringResource* strings;
  std::size_t string_count;
  const DialogTemplate* dialogs = nullptr;
  std::size_t dialog_count = 0;
  const DialogInitData* dialog_inits = nullptr;
  std::size_t dialog_init_count = 0;
  const MenuTemplate* menus = nullptr;
  std::size_t menu_count = 0;
  const AcceleratorTable* accelerators = nullptr;
  std::size_t accelerator_count = 0;
  const ImageResource* bitmaps = nullptr;
  std::size_t bitmap_count = 0;
  const ImageResource* icons = nullptr;
  std::size_t icon_count = 0;
  const ToolbarResource* toolbars = nullptr;
  std::size_t toolbar_count = 0;
  const CustomResource* customs = nullptr;  // in script order
  std::size_t custom_count = 0;
};

// Files a script under a module for as long as the object lives.
class ScriptRegistration {
 public:
  // Under the image that holds `script` (what generated code uses).
  explicit ScriptRegistration(const ResourceScript* script);
  // Under the given module: lets tests stand in for a second image.
  ScriptRegistration(HINSTANCE module, const ResourceScript* script);
  ~ScriptRegistration();

  ScriptRegistration(const ScriptRegistration&) = delete;
  ScriptRegistration& operator=(const ScriptRegistration&) = delete;

  HINSTANCE module() const { return module_; }

 private:
  HINSTANCE module_;
  const ResourceScript* script_;
};

// Every script filed under `module` (null: the executable), the first
// registered first: for tools and tests that look through all of them.
std::vector<const ResourceScript*> ScriptsOf(HINSTANCE module);

// The string resource `id` of `module` (null: the executable), or null when
// the module has none. With several scripts in one module the first
// registered that has the id wins (so it is for the Find* calls of the
// template headers).
const StringResource* FindStringResource(HINSTANCE module, UINT id);

}  // namespace platform::rc
