// Menu templates and accelerator tables as the resource tool compiles them.
//
// A menu is a tree: pop-ups hold their items. `type` carries the MFT_* bits
// (MFT_SEPARATOR for separators, MFT_MENUBREAK, MFT_MENUBARBREAK,
// MFT_RADIOCHECK, MFT_RIGHTJUSTIFY, ...), `state` MF_GRAYED (1), MF_DISABLED
// (2), MF_CHECKED (8), MFS_HILITE and MFS_DEFAULT; a MENU's GRAYED is
// MF_GRAYED, INACTIVE MF_DISABLED, a MENUEX's MFS_GRAYED both.
//
// The data is constant and lives as long as its image. Thread-safe.
#pragma once

#include "platform/base/Types.h"
#include "platform/system/Handle.h"

#include <cstddef>

namespace platform::rc {

struct MenuItemTemplate {
  const char16_t* text;  // "&File\tCtrl+F" as written; "" for a separator
  UINT id;
  UINT type;
  UINT state;
  DWORD help_id;
  bool popup;
  const MenuItemTemplate* children;  // pop-ups only
  std::size_t child_count;
};

struct MenuTemplate {
  UINT id;
  bool extended;  // written as MENUEX
  const MenuItemTemplate* items;
  std::size_t item_count;
};

// Shaped like the platform's ACCEL: fVirt holds FVIRTKEY (1), FNOINVERT (2),
// FSHIFT (4), FCONTROL (8) and FALT (0x10); key is a virtual key with
// FVIRTKEY, else a character.
struct AcceleratorEntry {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};

struct AcceleratorTable {
  UINT id;
  const AcceleratorEntry* entries;
  std::size_t entry_count;
};

// Menu or accelerator table `id` of `module` (null: the executable), or null
// with last error ERROR_RESOURCE_NAME_NOT_FOUND.
const MenuTemplate* FindMenuTemplate(HINSTANCE module, UINT id);
const AcceleratorTable* FindAccelerators(HINSTANCE module, UINT id);

}  // namespace platform::rc
