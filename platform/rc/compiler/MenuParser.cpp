/*
 * Reads MENU, MENUEX and ACCELERATORS blocks from the token cursor into the syntax tree. For
 * menus, Block collects entries until the block closes, and Entry calls Block again for a POPUP,
 * so nested menus become nested entry lists. A flag set at construction selects between the
 * keyword options of MENU and the positional fields of MENUEX. Accelerators are flat, so one
 * function reads each row, gathers its options and then checks that key and options fit together.
 * Both entry points expect the cursor on the block's opening and leave it past the end.
 */
#include "MenuParser.h"

#include "PlatformValues.h"

namespace vorbelrc {

namespace {

using namespace values;

class MenuReader {
 public:
  MenuReader(Cursor& c, bool extended) : c_(c), extended_(extended) {}

  // Calls itself through Entry for pop-ups, so nesting in the script becomes recursion here.
  // `opened` is where the block began, handed on for the end check. The closing token is still
  // current when the loop stops, and Advance steps over it so that the outer block goes on with
  // its next item.
  void Block(std::vector<MenuEntry>& entries, const SourceLocation& opened, const std::string& what) {
    c_.ExpectBegin(what);
    while (!c_.AtBlockEnd(opened, what)) entries.push_back(Entry());
    c_.Advance();
  }

 private:
  MenuEntry Entry() {
    MenuEntry entry;
    entry.where = c_.Current().where;
    if (c_.AcceptKeyword("MENUITEM")) {
      // A separator returns before any text or fields are read, so its id and state keep their
      // defaults in both menu forms.
      if (c_.AcceptKeyword("SEPARATOR")) {
        entry.type = MFT_SEPARATOR;
        return entry;
      }
      entry.text = c_.Text("the menu item text");
      if (extended_) {
        Fields(entry, false);
      } else {
        c_.ExpectComma("the menu item text");
        entry.id = static_cast<std::uint16_t>(c_.Number("menu item id", 0, 0xFFFF));
        Options(entry);
      }
      return entry;
    }
    if (c_.AcceptKeyword("POPUP")) {
      entry.popup = true;
      entry.text = c_.Text("the pop-up text");
      if (extended_) Fields(entry, true);
      else Options(entry);
      Block(entry.children, entry.where, "POPUP");
      return entry;
    }
    // Entry has no return after this call and so relies on Fail not returning.
    c_.Fail("expected MENUITEM or POPUP, found " + Describe(c_.Current()));
  }

  // Commas between options are optional, but one that is present must be followed by an option.
  // The loop ends at the first token that is neither. For example `, CHECKED GRAYED` gives state
  // 0x8 | 0x1 = 0x9.
  void Options(MenuEntry& entry) {
    while (true) {
      bool comma = c_.AcceptPunct(",");
      if (c_.AcceptKeyword("CHECKED")) entry.state |= MF_CHECKED;
      else if (c_.AcceptKeyword("GRAYED")) entry.state |= MF_GRAYED;
      else if (c_.AcceptKeyword("INACTIVE")) entry.state |= MF_DISABLED;
      else if (c_.AcceptKeyword("MENUBARBREAK")) entry.type |= MFT_MENUBARBREAK;
      else if (c_.AcceptKeyword("MENUBREAK")) entry.type |= MFT_MENUBREAK;
      else if (c_.AcceptKeyword("HELP")) entry.type |= MFT_RIGHTJUSTIFY;
      else if (comma) c_.Fail("expected a menu option (CHECKED, GRAYED, ...), found " + Describe(c_.Current()));
      else return;
    }
  }

  // MENUEX's positional fields; an empty field keeps its default.
  void Fields(MenuEntry& entry, bool popup) {
    // Both arrays follow the order of the fields in the script and must stay in step. Just the id
    // may be negative: -1 is stored as 0xFFFFFFFF.
    std::uint32_t* fields[] = {&entry.id, &entry.type, &entry.state, &entry.help_id};
    const char* names[] = {"menu item id", "menu item type", "menu item state", "help id"};
    int count = popup ? 4 : 3;
    for (int i = 0; i < count; ++i) {
      if (!c_.AcceptPunct(",")) return;
      // With `"Open", , 8` the first comma is followed by another, so the id is skipped and 8
      // becomes the type. A comma right before the block's opening is accepted in the same way.
      if (c_.IsPunct(",") || c_.IsKeyword("BEGIN") || c_.IsPunct("{")) continue;
      *fields[i] = static_cast<std::uint32_t>(c_.Number(names[i], i == 0 ? -0x80000000ll : 0, 0xFFFFFFFFll));
    }
  }

  Cursor& c_;
  bool extended_;
};

}  // namespace

Menu ParseMenu(Cursor& c, std::uint16_t id, bool extended, const SourceLocation& where) {
  Menu menu;
  menu.id = id;
  menu.extended = extended;
  menu.where = where;
  MenuReader(c, extended).Block(menu.entries, where, extended ? "MENUEX" : "MENU");
  return menu;
}

Accelerators ParseAccelerators(Cursor& c, std::uint16_t id, const SourceLocation& where) {
  Accelerators table;
  table.id = id;
  table.where = where;
  c.ExpectBegin("ACCELERATORS");
  while (!c.AtBlockEnd(where, "ACCELERATORS")) {
    AcceleratorEntry entry;
    entry.where = c.Current().where;
    std::u16string text;
    bool is_text = c.IsString();
    std::int64_t code = 0;
    if (is_text) {
      text = c.Text("the accelerator key");
      bool control = text.size() == 2 && text[0] == u'^';
      if (text.size() != 1 && !control) {
        throw CompileError(entry.where, "an accelerator key is one character or ^ and a letter");
      }
      if (control) {
        // Folds lower case first, so "^c" and "^C" both give 'C' - '@' = 67 - 64 = 3. The accepted
        // range '@' to '_' yields codes 0 to 31.
        char16_t letter = text[1] >= u'a' && text[1] <= u'z' ? text[1] - 32 : text[1];
        if (letter < u'@' || letter > u'_') throw CompileError(entry.where, "^ must be followed by a letter");
        code = letter - u'@';
      } else {
        code = text[0];
      }
    } else {
      code = c.Number("the accelerator key", 0, 0xFFFF);
    }
    c.ExpectComma("the accelerator key");
    entry.command = static_cast<std::uint16_t>(c.Number("the command id", 0, 0xFFFF));
    // Remembered here and checked after the loop, because VIRTKEY may come after SHIFT or CONTROL
    // in the list. Of VIRTKEY and ASCII, the later one wins.
    bool shift_or_control = false;
    while (true) {
      bool comma = c.AcceptPunct(",");
      if (c.AcceptKeyword("VIRTKEY")) entry.flags |= FVIRTKEY;
      else if (c.AcceptKeyword("ASCII")) entry.flags &= static_cast<std::uint8_t>(~FVIRTKEY);
      else if (c.AcceptKeyword("NOINVERT")) entry.flags |= FNOINVERT;
      else if (c.AcceptKeyword("ALT")) entry.flags |= FALT;
      else if (c.AcceptKeyword("SHIFT")) { entry.flags |= FSHIFT; shift_or_control = true; }
      else if (c.AcceptKeyword("CONTROL")) { entry.flags |= FCONTROL; shift_or_control = true; }
      else if (comma) c.Fail("expected an accelerator option (VIRTKEY, ALT, SHIFT, ...), found " + Describe(c.Current()));
      else break;
    }
    bool virtkey = (entry.flags & FVIRTKEY) != 0;
    if (virtkey && is_text && text[0] == u'^') {
      throw CompileError(entry.where, "a ^ key cannot be VIRTKEY");
    }
    if (shift_or_control && !virtkey) throw CompileError(entry.where, "SHIFT and CONTROL need VIRTKEY");
    // "a" (97) becomes 65. A key given as a number is left as written, since 97 may be meant as a
    // virtual-key code.
    if (virtkey && is_text && code >= u'a' && code <= u'z') code -= 32;  // virtual keys of letters are upper case
    entry.key = static_cast<std::uint16_t>(code);
    table.entries.push_back(entry);
  }
  c.Advance();
  return table;
}

}  // namespace vorbelrc
