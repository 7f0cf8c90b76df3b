// The parsed form of a resource script: one statement per resource block, each
// remembering where it was written so that later checks can point at it.
//
// Values are already resolved here: styles carry their defaults, texts are
// UTF-16, image files have been read. The writer only lays them out.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vorbelrc {

struct SourceLocation {
  std::string file;
  int line = 0;
};

// "file:line" as compilers print it.
std::string ToString(const SourceLocation& where);

struct StringEntry {
  std::uint16_t id = 0;
  std::u16string text;
  SourceLocation where;
};

// STRINGTABLE [options] BEGIN id "text" ... END
struct StringTable {
  std::vector<StringEntry> entries;
  std::uint16_t language = 0;  // LANGUAGE primary, sub packed as the platform does; 0 = neutral
  SourceLocation where;
};

// LANGUAGE primary, sub at the top level: the default for the blocks after it.
struct LanguageStatement {
  std::uint16_t language = 0;
  SourceLocation where;
};

// One control of a dialog, short forms already turned into class and style.
struct DialogControl {
  std::u16string class_name;  // "BUTTON", "SysListView32", ... as written (short forms: upper case)
  std::u16string text;
  bool text_is_id = false;    // ICON 128, ... or CONTROL 128, ...: the text names a resource
  std::uint16_t text_id = 0;
  std::uint16_t id = 0;       // -1 is 0xFFFF, the platform's "no id"
  std::uint32_t style = 0;
  std::uint32_t ex_style = 0;
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::uint32_t help_id = 0;
  SourceLocation where;
};

// id DIALOG[EX] x, y, cx, cy  statements  BEGIN controls END
struct Dialog {
  std::uint16_t id = 0;
  bool extended = false;
  std::uint32_t style = 0;  // with WS_CAPTION and DS_SETFONT added where CAPTION and FONT say so
  std::uint32_t ex_style = 0;
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::uint32_t help_id = 0;
  std::u16string caption;
  std::uint16_t menu_id = 0;  // 0: no menu
  std::u16string class_name;  // empty: the dialog class
  bool has_font = false;
  std::uint16_t point_size = 0;
  std::uint16_t weight = 0;
  bool italic = false;
  std::uint8_t charset = 0;
  std::u16string face;
  std::vector<DialogControl> controls;
  SourceLocation where;
};

// One entry of a menu. Separators have type MFT_SEPARATOR; pop-ups have children.
struct MenuEntry {
  std::u16string text;
  std::uint32_t id = 0;
  std::uint32_t type = 0;   // MFT_* bits
  std::uint32_t state = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MFS_DEFAULT, MFS_HILITE
  std::uint32_t help_id = 0;
  bool popup = false;
  std::vector<MenuEntry> children;
  SourceLocation where;
};

// id MENU / MENUEX BEGIN entries END
struct Menu {
  std::uint16_t id = 0;
  bool extended = false;
  std::vector<MenuEntry> entries;
  SourceLocation where;
};

struct AcceleratorEntry {
  std::uint8_t flags = 0;  // FVIRTKEY, FNOINVERT, FSHIFT, FCONTROL, FALT
  std::uint16_t key = 0;
  std::uint16_t command = 0;
  SourceLocation where;
};

// id ACCELERATORS BEGIN event, id [, type] [options] ... END
struct Accelerators {
  std::uint16_t id = 0;
  std::vector<AcceleratorEntry> entries;
  SourceLocation where;
};

enum class ImageKind { kBitmap, kIcon };

// id BITMAP "file" / id ICON "file": the file's bytes as they are.
struct Image {
  ImageKind kind = ImageKind::kBitmap;
  std::uint16_t id = 0;
  std::string path;  // as found on disk
  std::vector<std::uint8_t> bytes;
  SourceLocation where;
};

// id TOOLBAR width, height BEGIN BUTTON id | SEPARATOR ... END; 0 is a separator.
struct Toolbar {
  std::uint16_t id = 0;
  std::uint16_t width = 0, height = 0;
  std::vector<std::uint16_t> buttons;
  SourceLocation where;
};

struct DialogInitEntry {
  std::uint16_t control_id = 0;
  std::uint16_t message = 0;  // CB_ADDSTRING or LB_ADDSTRING, from the control's class (filled in by the writer)
  std::u16string text;
  SourceLocation where;
};

// id DLGINIT BEGIN control-id, "text" {, "text"} ... END: list entries of the
// combo and list boxes of dialog `id`, in the order they are added.
struct DialogInit {
  std::uint16_t id = 0;
  std::vector<DialogInitEntry> entries;
  SourceLocation where;
};

// name TYPE BEGIN word, ... END: a named resource of a type of its own (the
// shell's HI_RES_AWARE CEUX, say); each number is a little-endian 16-bit word.
struct CustomResource {
  std::u16string name;  // upper case, as the loader compares names
  std::u16string type;
  std::vector<std::uint8_t> bytes;
  SourceLocation where;
};

using Statement =
    std::variant<StringTable, LanguageStatement, Dialog, Menu, Accelerators, Image, Toolbar, DialogInit, CustomResource>;

struct Script {
  std::string path;
  std::vector<Statement> statements;
  std::vector<std::string> sources;  // the script and every file it included, for dependency lists
};

}  // namespace vorbelrc
