// The menus' process-wide table, shared by the menu calls and the pop-up
// menu window: each HMENU names one entry, which holds its items in order.
// Every access takes the table's lock; readers get copies.
#pragma once

#include "platform/gui/WinTypes.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::gui::menus {

struct Item {
  UINT id = 0;
  UINT type = 0;   // MFT_* bits
  UINT state = 0;  // MFS_* bits
  std::u16string text;
  HMENU sub = nullptr;  // pop-up items
  ULONG_PTR data = 0;
};

// A copy of the menu's items; nullopt (and ERROR_INVALID_MENU_HANDLE) for a bad handle.
std::optional<std::vector<Item>> Items(HMENU menu);

}  // namespace platform::gui::menus
