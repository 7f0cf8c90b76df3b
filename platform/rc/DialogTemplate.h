// Dialog templates and dialog initialisation data as the resource tool
// compiles them: already parsed, so the framework reads fields instead of
// walking the platform's packed binary layout.
//
// Positions and sizes are in dialog units; turning them into pixels needs
// the dialog font and is the window manager's job. Control ids are 16-bit, as
// WM_COMMAND carries them: an unnamed control (-1 in a script) is 0xFFFF.
// Class names are kept as written ("BUTTON", "SysListView32", ...); the
// short forms give upper-case names. Compare them without regard to case.
//
// The data is constant and lives as long as its image. Thread-safe.
#pragma once

#include "platform/base/Types.h"
#include "platform/system/Handle.h"

#include <cstddef>

namespace platform::rc {

struct DialogItemTemplate {
  const char16_t* class_name;
  const char16_t* text;  // "" when the control names an image instead
  bool text_is_id;       // ICON and image statics: text_id is a bitmap or icon resource
  WORD text_id;
  WORD id;
  DWORD style;  // WS_CHILD | WS_VISIBLE and the short form's defaults included
  DWORD ex_style;
  SHORT x, y, cx, cy;
  DWORD help_id;
};

struct DialogTemplate {
  UINT id;
  bool extended;  // written as DIALOGEX
  DWORD style;    // WS_CAPTION when captioned, DS_SETFONT when a font is given
  DWORD ex_style;
  SHORT x, y, cx, cy;
  DWORD help_id;
  const char16_t* caption;     // "" without CAPTION
  WORD menu_id;                // 0: no menu
  const char16_t* class_name;  // "": the dialog class
  WORD point_size;             // 0 without FONT
  WORD weight;                 // 0: normal
  bool italic;
  BYTE charset;
  const char16_t* face;  // "" without FONT
  const DialogItemTemplate* items;
  std::size_t item_count;
};

// One string to add to a combo or list box of the dialog with the same id,
// with the message that adds it (CB_ADDSTRING or LB_ADDSTRING, chosen from
// the control's class by the resource tool).
struct DialogInitEntry {
  WORD control_id;
  WORD message;
  const char16_t* text;
};

struct DialogInitData {
  UINT id;
  const DialogInitEntry* entries;  // in the order the items are added
  std::size_t entry_count;
};

// Template `id` of `module` (null: the executable), or null with last error
// ERROR_RESOURCE_NAME_NOT_FOUND.
const DialogTemplate* FindDialogTemplate(HINSTANCE module, UINT id);

// The initialisation data of dialog `id`, or null (most dialogs have none)
// with last error ERROR_RESOURCE_NAME_NOT_FOUND.
const DialogInitData* FindDialogInitData(HINSTANCE module, UINT id);

}  // namespace platform::rc
