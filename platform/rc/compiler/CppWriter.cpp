/*
 * Turns a parsed script into C++ source that defines its resources as constant tables, and writes
 * a make-style dependency rule for it. WriteCpp first gathers each kind of statement into a list,
 * checked for duplicates and, except for the custom resources, sorted by id; a fault there throws
 * CompileError. The lists hold pointers into the Script, so it has to outlive the call. Writer
 * then emits one table per list and hands back the name of each, and WriteCpp ties these names and
 * the counts together in kScript, which the generated kRegistration registers. Languages are
 * neither compared nor written out.
 */
#include "CppWriter.h"

#include "CompileError.h"
#include "PlatformValues.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

namespace vorbelrc {

namespace {

// Tells Utf16Literal which characters a preceding \x escape would swallow.
bool IsHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// A u"" literal that means exactly `text`: printable ASCII as it is, every
// other unit as \x with four digits (a lone surrogate stays representable);
// the literal is split where a hex digit would otherwise extend an escape.
std::string Utf16Literal(const std::u16string& text) {
  std::string out = "u\"";
  bool after_escape = false;
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      // A \x escape has no fixed length in C++, so it takes in every hex digit that follows. The
      // unit 0x00E9 followed by "a" would read as \x00E9a; closing and reopening the literal gives
      // "\x00E9" u"a", which the compiler joins only after it has decoded the escape. A second
      // escape needs no split, since its backslash ends the first.
      if (after_escape && IsHexDigit(c)) out += "\" u\"";
      if (c == u'"' || c == u'\\') out += '\\';
      if (c == u'?') out += '\\';  // no trigraphs, whatever the compiler's mood
      out += static_cast<char>(c);
      after_escape = false;
    } else {
      // The longest result is six characters, such as \xFFFF, and a NUL, as a char16_t never needs
      // more than four hex digits.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%04X", static_cast<unsigned>(c));
      out += escape;
      after_escape = true;
    }
  }
  return out + "\"";
}

// For file names and paths, which are narrow text. Quotes and backslashes are escaped and control
// characters dropped, so the result always stays on one line.
std::string CppStringLiteral(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    // The cast matters where char is signed: bytes from 0x80 up, as in a UTF-8 path, would be
    // negative there and be dropped along with the control characters.
    if (static_cast<unsigned char>(c) < 0x20) continue;
    out += c;
  }
  return out + "\"";
}

// Narrower values widen to 32 bits on the way in, so an 8-bit flags field prints as a number,
// where streaming it directly would print a character. The longest result, 0xFFFFFFFF, fits the
// buffer easily.
std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

const char* Bool(bool value) { return value ? "true" : "false"; }

// Only `a` is folded, and only its ASCII letters, so `b` has to be passed in upper case:
// "ComboBox" matches "COMBOBOX", but nothing containing a letter would match "combobox".
bool SameTextIgnoringCase(const std::u16string& a, const char* b) {
  size_t n = std::char_traits<char>::length(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char16_t c = a[i] >= u'a' && a[i] <= u'z' ? a[i] - 32 : a[i];
    if (c != static_cast<unsigned char>(b[i])) return false;
  }
  return true;
}

// The statements of one kind, sorted by id; a second use of an id is an error
// at the later one, naming the earlier.
template <class T>
std::vector<const T*> SortedById(const Script& script, const char* kind, const std::function<bool(const T&)>& keep = {}) {
  std::vector<const T*> found;
  for (const Statement& statement : script.statements) {
    if (const auto* item = std::get_if<T>(&statement)) {
      // The filter runs before the duplicate check, so statements it turns away cannot clash with
      // those kept: a bitmap and an icon may share an id.
      if (!keep || keep(*item)) found.push_back(item);
    }
  }
  // Sorting brings equal ids next to each other, so comparing neighbours finds every duplicate.
  // Being stable, it keeps those in script order: for ids 5, 3, 5 the list becomes 3, 5, 5 and the
  // error points at the 5 written last.
  std::stable_sort(found.begin(), found.end(), [](const T* a, const T* b) { return a->id < b->id; });
  for (size_t i = 1; i < found.size(); ++i) {
    if (found[i]->id == found[i - 1]->id) {
      throw CompileError(found[i]->where, std::string(kind) + " id " + std::to_string(found[i]->id) +
                                              " is already defined at " + ToString(found[i - 1]->where));
    }
  }
  return found;
}

// The named resources of the script; a name used twice for one type is an error.
std::vector<const CustomResource*> Customs(const Script& script) {
  std::vector<const CustomResource*> found;
  for (const Statement& statement : script.statements) {
    const auto* custom = std::get_if<CustomResource>(&statement);
    if (custom == nullptr) continue;
    // The list keeps script order, so equal names need not be neighbours and each resource is
    // compared with all those before it. Name and type must both match: one name may serve two
    // types.
    for (const CustomResource* earlier : found) {
      if (earlier->name == custom->name && earlier->type == custom->type) {
        throw CompileError(custom->where, "resource " + std::string(custom->name.begin(), custom->name.end()) +
                                              " is already defined at " + ToString(earlier->where));
      }
    }
    found.push_back(custom);
  }
  return found;
}

// Merges the entries of all string tables into one list, so an id has to be unique across the
// whole script and not just within its block. The same id in two tables is an error even when
// their languages differ.
std::vector<const StringEntry*> SortedStrings(const Script& script) {
  std::vector<const StringEntry*> strings;
  for (const Statement& statement : script.statements) {
    if (const auto* table = std::get_if<StringTable>(&statement)) {
      for (const StringEntry& entry : table->entries) strings.push_back(&entry);
    }
  }
  std::stable_sort(strings.begin(), strings.end(), [](const StringEntry* a, const StringEntry* b) { return a->id < b->id; });
  for (size_t i = 1; i < strings.size(); ++i) {
    if (strings[i]->id == strings[i - 1]->id) {
      // The sort is stable, so the later entry in reading order is the second.
      throw CompileError(strings[i]->where, "string id " + std::to_string(strings[i]->id) + " is already defined at " +
                                                ToString(strings[i - 1]->where));
    }
  }
  return strings;
}

// The message that fills each DLGINIT entry's control, from the dialog with
// the same id: the data means nothing without a combo or list box to fill.
std::vector<DialogInit> ResolveDialogInits(const std::vector<const DialogInit*>& inits,
                                           const std::vector<const Dialog*>& dialogs) {
  std::vector<DialogInit> resolved;
  for (const DialogInit* init : inits) {
    auto dialog = std::find_if(dialogs.begin(), dialogs.end(), [&](const Dialog* d) { return d->id == init->id; });
    if (dialog == dialogs.end()) {
      throw CompileError(init->where, "DLGINIT " + std::to_string(init->id) + " has no dialog " +
                                          std::to_string(init->id) + " in this script");
    }
    // The script is const, so the messages are filled in on a copy, and the result owns its
    // entries instead of pointing into the script.
    DialogInit copy = *init;
    for (DialogInitEntry& entry : copy.entries) {
      const auto& controls = (*dialog)->controls;
      // Where several controls share an id, the first in the dialog decides the message.
      auto control = std::find_if(controls.begin(), controls.end(),
                                  [&](const DialogControl& c) { return c.id == entry.control_id; });
      if (control == controls.end()) {
        throw CompileError(entry.where, "dialog " + std::to_string(init->id) + " has no control " +
                                            std::to_string(entry.control_id));
      }
      // The class name is kept as the script spells it, hence the comparison without regard to
      // case. The class decides the message because the two kinds of box take new entries through
      // different ones.
      if (SameTextIgnoringCase(control->class_name, "COMBOBOX")) {
        entry.message = values::CB_ADDSTRING;
      } else if (SameTextIgnoringCase(control->class_name, "LISTBOX")) {
        entry.message = values::LB_ADDSTRING;
      } else {
        throw CompileError(entry.where, "control " + std::to_string(entry.control_id) + " of dialog " +
                                            std::to_string(init->id) + " is not a combo box or list box");
      }
    }
    resolved.push_back(std::move(copy));
  }
  return resolved;
}

// Writes the tables to the stream as its methods are called. Each public method first emits the
// arrays its rows point to, then the table itself, and returns the expression that kScript uses
// for it: the table's name, or "nullptr" for an empty list. Names are built from ids that are
// unique within their kind, or from running numbers, so they don't collide in the generated
// source. The stream is held by reference and must outlive the object.
class Writer {
 public:
  explicit Writer(std::ostream& out) : out_(out) {}

  // Returns the table's name, or "nullptr" when there is nothing to write.
  std::string Strings(const std::vector<const StringEntry*>& strings) {
    if (strings.empty()) return "nullptr";
    out_ << "const platform::rc::StringResource kStrings[] = {\n";
    for (const StringEntry* entry : strings) {
      // The length is the number of UTF-16 units, NULs inside the text included; the NUL that the
      // literal adds at its end is not counted.
      out_ << "    {" << entry->id << ", " << entry->text.size() << ", " << Utf16Literal(entry->text) << "},\n";
    }
    out_ << "};\n\n";
    return "kStrings";
  }

  std::string Dialogs(const std::vector<const Dialog*>& dialogs) {
    if (dialogs.empty()) return "nullptr";
    std::vector<std::string> items;
    // DialogItems writes to the same stream, so all item arrays have to be out before the kDialogs
    // initializer is opened; otherwise they would land in the middle of it. items[i] belongs to
    // dialogs[i].
    for (const Dialog* d : dialogs) items.push_back(DialogItems(*d));
    out_ << "const platform::rc::DialogTemplate kDialogs[] = {\n";
    for (size_t i = 0; i < dialogs.size(); ++i) {
      const Dialog& d = *dialogs[i];
      // Designated initializers have to follow the order in which DialogTemplate declares its
      // members, so a change of order there has to be made here too. The charset is converted to
      // unsigned because a stream prints an 8-bit integer as a character.
      out_ << "    {.id = " << d.id << ", .extended = " << Bool(d.extended) << ", .style = " << Hex(d.style)
           << ", .ex_style = " << Hex(d.ex_style) << ",\n     .x = " << d.x << ", .y = " << d.y << ", .cx = " << d.cx
           << ", .cy = " << d.cy << ", .help_id = " << d.help_id << ",\n     .caption = " << Utf16Literal(d.caption)
           << ", .menu_id = " << d.menu_id << ", .class_name = " << Utf16Literal(d.class_name)
           << ",\n     .point_size = " << d.point_size << ", .weight = " << d.weight << ", .italic = " << Bool(d.italic)
           << ", .charset = " << unsigned(d.charset) << ", .face = " << Utf16Literal(d.face) << ",\n     .items = "
           << items[i] << ", .item_count = " << d.controls.size() << "},\n";
    }
    out_ << "};\n\n";
    return "kDialogs";
  }

  std::string DialogInits(const std::vector<DialogInit>& inits) {
    if (inits.empty()) return "nullptr";
    std::vector<std::string> names;
    for (const DialogInit& init : inits) {
      std::string name = "kDialogInit" + std::to_string(init.id);
      out_ << "const platform::rc::DialogInitEntry " << name << "[] = {\n";
      for (const DialogInitEntry& e : init.entries) {
        out_ << "    {" << e.control_id << ", " << Hex(e.message) << ", " << Utf16Literal(e.text) << "},\n";
      }
      out_ << "};\n\n";
      // A block without entries gets a null pointer in its row, matching its count of 0.
      names.push_back(init.entries.empty() ? "nullptr" : name);
    }
    out_ << "const platform::rc::DialogInitData kDialogInits[] = {\n";
    for (size_t i = 0; i < inits.size(); ++i) {
      out_ << "    {" << inits[i].id << ", " << names[i] << ", " << inits[i].entries.size() << "},\n";
    }
    out_ << "};\n\n";
    return "kDialogInits";
  }

  std::string Menus(const std::vector<const Menu*>& menus) {
    if (menus.empty()) return "nullptr";
    std::vector<std::string> names;
    // The items of every menu go out before kMenus is opened, and names[i] stays in step with
    // menus[i].
    for (const Menu* menu : menus) names.push_back(MenuItems(menu->entries));
    out_ << "const platform::rc::MenuTemplate kMenus[] = {\n";
    for (size_t i = 0; i < menus.size(); ++i) {
      out_ << "    {" << menus[i]->id << ", " << Bool(menus[i]->extended) << ", " << names[i] << ", "
           << menus[i]->entries.size() << "},\n";
    }
    out_ << "};\n\n";
    return "kMenus";
  }

  std::string AcceleratorTables(const std::vector<const struct Accelerators*>& tables) {
    if (tables.empty()) return "nullptr";
    std::vector<std::string> names;
    for (const struct Accelerators* table : tables) {
      std::string name = "kAccelerators" + std::to_string(table->id);
      // A table without entries gets no array, but it still gets a name in the list: names[i] has
      // to go on matching tables[i] in the loop below. Its row then reads nullptr with count 0.
      if (table->entries.empty()) {
        names.push_back("nullptr");
        continue;
      }
      out_ << "const platform::rc::AcceleratorEntry " << name << "[] = {\n";
      for (const AcceleratorEntry& e : table->entries) {
        out_ << "    {" << Hex(e.flags) << ", " << Hex(e.key) << ", " << e.command << "},\n";
      }
      out_ << "};\n\n";
      names.push_back(name);
    }
    out_ << "const platform::rc::AcceleratorTable kAcceleratorTables[] = {\n";
    for (size_t i = 0; i < tables.size(); ++i) {
      out_ << "    {" << tables[i]->id << ", " << names[i] << ", " << tables[i]->entries.size() << "},\n";
    }
    out_ << "};\n\n";
    return "kAcceleratorTables";
  }

  // Serves both bitmaps and icons; `table` is the name of the table and also the prefix of the
  // byte arrays. Bitmap 128 becomes kBitmaps128 and icon 128 becomes kIcons128, so equal ids in
  // the two kinds don't clash.
  std::string Images(const std::vector<const Image*>& images, const std::string& table) {
    if (images.empty()) return "nullptr";
    for (const Image* image : images) {
      // The path goes into a // comment as a quoted literal: with control characters dropped it
      // cannot break out onto a new line, and the closing quote keeps a backslash at its end from
      // joining the next line to the comment.
      out_ << "// " << CppStringLiteral(image->path) << "\n"
           << "const BYTE " << table << image->id << "[] = {";
      for (size_t i = 0; i < image->bytes.size(); ++i) {
        // Sixteen values to a row. The conversion to unsigned makes the stream print numbers and
        // not raw characters.
        out_ << (i % 16 == 0 ? "\n    " : " ") << unsigned(image->bytes[i]) << ",";
      }
      out_ << "\n};\n\n";
    }
    out_ << "const platform::rc::ImageResource " << table << "[] = {\n";
    for (const Image* image : images) {
      out_ << "    {" << image->id << ", " << table << image->id << ", " << image->bytes.size() << "},\n";
    }
    out_ << "};\n\n";
    return table;
  }

  std::string Customs(const std::vector<const CustomResource*>& customs) {
    if (customs.empty()) return "nullptr";
    for (size_t i = 0; i < customs.size(); ++i) {
      // Arrays are numbered by position because these resources are named by text, which need not
      // form a C++ identifier. The table below uses the same index to find them again.
      out_ << "const BYTE kCustom" << i << "[] = {";
      for (std::uint8_t byte : customs[i]->bytes) out_ << unsigned(byte) << ", ";
      out_ << "};\n";
    }
    out_ << "\nconst platform::rc::CustomResource kCustoms[] = {\n";
    for (size_t i = 0; i < customs.size(); ++i) {
      out_ << "    {" << Utf16Literal(customs[i]->name) << ", " << Utf16Literal(customs[i]->type) << ", "
           << (customs[i]->bytes.empty() ? "nullptr" : "kCustom" + std::to_string(i)) << ", "
           << customs[i]->bytes.size() << "},\n";
    }
    out_ << "};\n\n";
    return "kCustoms";
  }

  std::string Toolbars(const std::vector<const Toolbar*>& toolbars) {
    if (toolbars.empty()) return "nullptr";
    for (const Toolbar* toolbar : toolbars) {
      // A toolbar without buttons has no array, and its row below makes the same test to put
      // nullptr there.
      if (toolbar->buttons.empty()) continue;
      out_ << "const WORD kToolbar" << toolbar->id << "[] = {";
      for (std::uint16_t button : toolbar->buttons) out_ << button << ", ";
      out_ << "};\n";
    }
    out_ << "\nconst platform::rc::ToolbarResource kToolbars[] = {\n";
    for (const Toolbar* toolbar : toolbars) {
      out_ << "    {" << toolbar->id << ", " << toolbar->width << ", " << toolbar->height << ", "
           << (toolbar->buttons.empty() ? "nullptr" : "kToolbar" + std::to_string(toolbar->id)) << ", "
           << toolbar->buttons.size() << "},\n";
    }
    out_ << "};\n\n";
    return "kToolbars";
  }

 private:
  std::string DialogItems(const Dialog& d) {
    if (d.controls.empty()) return "nullptr";
    std::string name = "kDialog" + std::to_string(d.id) + "Items";
    out_ << "const platform::rc::DialogItemTemplate " << name << "[] = {\n";
    for (const DialogControl& c : d.controls) {
      out_ << "    {" << Utf16Literal(c.class_name) << ", " << Utf16Literal(c.text) << ", " << Bool(c.text_is_id) << ", "
           << c.text_id << ", " << c.id << ", " << Hex(c.style) << ", " << Hex(c.ex_style) << ", " << c.x << ", " << c.y
           << ", " << c.cx << ", " << c.cy << ", " << c.help_id << "},\n";
    }
    out_ << "};\n\n";
    return name;
  }

  // Children first, so that each pop-up can point at its items.
  std::string MenuItems(const std::vector<MenuEntry>& entries) {
    // Ends the recursion: a plain item and a pop-up with nothing in it both get nullptr as
    // children, and only the popup flag in their rows tells them apart.
    if (entries.empty()) return "nullptr";
    std::vector<std::string> children;
    for (const MenuEntry& entry : entries) children.push_back(MenuItems(entry.children));
    // The number is taken after the recursion, so children have lower numbers than their parent.
    // For a menu with a File pop-up holding two items, those two become kMenuItems0 and the top
    // level becomes kMenuItems1.
    std::string name = "kMenuItems" + std::to_string(menu_arrays_++);
    out_ << "const platform::rc::MenuItemTemplate " << name << "[] = {\n";
    for (size_t i = 0; i < entries.size(); ++i) {
      const MenuEntry& e = entries[i];
      out_ << "    {" << Utf16Literal(e.text) << ", " << e.id << ", " << Hex(e.type) << ", " << Hex(e.state) << ", "
           << e.help_id << ", " << Bool(e.popup) << ", " << children[i] << ", " << e.children.size() << "},\n";
    }
    out_ << "};\n\n";
    return name;
  }

  std::ostream& out_;
  // Counts across all menus of one Writer, since pop-ups have no id of their own to build a unique
  // name from.
  int menu_arrays_ = 0;
};

}  // namespace

void WriteCpp(const Script& script, const std::string& script_name, std::ostream& out) {
  // Every check first, so that a fault leaves nothing half written.
  std::vector<const StringEntry*> strings = SortedStrings(script);
  auto dialogs = SortedById<Dialog>(script, "dialog");
  // Needs the dialogs list from the line before, as the class of each target control is looked up
  // there.
  auto inits = ResolveDialogInits(SortedById<DialogInit>(script, "DLGINIT"), dialogs);
  auto menus = SortedById<Menu>(script, "menu");
  auto accelerators = SortedById<struct Accelerators>(script, "accelerator table");
  auto bitmaps = SortedById<Image>(script, "bitmap", [](const Image& i) { return i.kind == ImageKind::kBitmap; });
  auto icons = SortedById<Image>(script, "icon", [](const Image& i) { return i.kind == ImageKind::kIcon; });
  auto toolbars = SortedById<Toolbar>(script, "toolbar");
  auto customs = Customs(script);

  out << "// Generated by vorbelrc from " << script_name << "; edit the script, not this file.\n"
      << "#include \"platform/rc/ResourceRegistry.h\"\n\n"
      << "namespace {\n\n";
  Writer writer(out);
  // The names are stored before kScript is begun because each call writes its tables as a side
  // effect; called inside the output chain below, they would put tables into the middle of the
  // initializer.
  std::string strings_table = writer.Strings(strings);
  std::string dialogs_table = writer.Dialogs(dialogs);
  std::string inits_table = writer.DialogInits(inits);
  std::string menus_table = writer.Menus(menus);
  std::string accelerators_table = writer.AcceleratorTables(accelerators);
  std::string bitmaps_table = writer.Images(bitmaps, "kBitmaps");
  std::string icons_table = writer.Images(icons, "kIcons");
  std::string toolbars_table = writer.Toolbars(toolbars);
  std::string customs_table = writer.Customs(customs);
  // Comes after all tables, since C++ requires a name to be declared before its use. The counts
  // come from the same lists as the tables, so a "nullptr" always goes with 0. The unnamed
  // namespace lets several generated files that all define kScript be linked together.
  out << "const platform::rc::ResourceScript kScript{\n"
      << "    .name = " << CppStringLiteral(script_name) << ",\n"
      << "    .strings = " << strings_table << ", .string_count = " << strings.size() << ",\n"
      << "    .dialogs = " << dialogs_table << ", .dialog_count = " << dialogs.size() << ",\n"
      << "    .dialog_inits = " << inits_table << ", .dialog_init_count = " << inits.size() << ",\n"
      << "    .menus = " << menus_table << ", .menu_count = " << menus.size() << ",\n"
      << "    .accelerators = " << accelerators_table << ", .accelerator_count = " << accelerators.size() << ",\n"
      << "    .bitmaps = " << bitmaps_table << ", .bitmap_count = " << bitmaps.size() << ",\n"
      << "    .icons = " << icons_table << ", .icon_count = " << icons.size() << ",\n"
      << "    .toolbars = " << toolbars_table << ", .toolbar_count = " << toolbars.size() << ",\n"
      << "    .customs = " << customs_table << ", .custom_count = " << customs.size() << ",\n"
      << "};\n\n"
      << "const platform::rc::ScriptRegistration kRegistration(&kScript);\n\n"
      << "}  // namespace\n";
}

// Writes one make rule, with `output` as the target and each source on a continued line of its
// own. Without sources the rule is just the target and a colon.
void WriteDepfile(const std::string& output, const std::vector<std::string>& sources, std::ostream& out) {
  auto escaped = [](const std::string& path) {
    std::string e;
    for (char c : path) {
      if (c == ' ' || c == '#') e += '\\';
      if (c == '$') e += '$';
      e += c;
    }
    return e;
  };
  out << escaped(output) << ":";
  for (const std::string& source : sources) out << " \\\n  " << escaped(source);
  out << "\n";
}

}  // namespace vorbelrc
