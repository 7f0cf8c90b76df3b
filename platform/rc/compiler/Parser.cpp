/*
 * Parses a script's tokens one statement at a time and appends the results to a Script in source
 * order. Statement looks ahead to tell the forms apart, reads the id, type and options, and then
 * hands the body to a block method here or to the dialog and menu parsers, which move the same
 * cursor on. The current language is carried from one statement to the next and is used as the
 * starting language of string tables. Image files are found, read and checked during parsing, so a
 * missing one stops the parse at its place in the script.
 */
#include "Parser.h"

#include "CompileError.h"
#include "Cursor.h"
#include "DialogParser.h"
#include "MenuParser.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace vorbelrc {

namespace {

namespace fs = std::filesystem;

// Resource kinds of the format that this tool does not compile.
const char* const kUnsupportedTypes[] = {
    "CURSOR", "RCDATA", "VERSIONINFO", "HTML", "FONT", "MESSAGETABLE", "DESIGNINFO", "TEXTINCLUDE", "DLGINCLUDE",
};

// Each name here needs its branch in Statement. The last branch there is a plain else that reads
// DLGINIT, so a type added to this list alone would be parsed as a DLGINIT block.
const char* const kResourceTypes[] = {"DIALOG", "DIALOGEX", "MENU", "MENUEX", "ACCELERATORS",
                                      "BITMAP", "ICON", "TOOLBAR", "DLGINIT"};

// The token must be an identifier, so a quoted "MENU" is not taken for a type.
bool IsTypeKeyword(const Token& token, const char* const* begin, const char* const* end) {
  if (token.kind != TokenKind::kIdentifier) return false;
  for (auto it = begin; it != end; ++it) {
    if (SameKeyword(token.text, *it)) return true;
  }
  return false;
}

// The cast to unsigned char matters: toupper is undefined for negative values, which a plain char
// above 127 can have.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

class Parser {
 public:
  Parser(const std::vector<Token>& tokens, const std::string& path, const std::vector<std::string>& include_dirs)
      : c_(tokens), include_dirs_(include_dirs) {
    script_.path = path;
  }

  // Moves the script out, so a Parser is good for a single run.
  Script Run() {
    while (!c_.AtEnd()) Statement();
    return std::move(script_);
  }

 private:
  void Statement() {
    const Token first = c_.Current();
    if (c_.AcceptKeyword("STRINGTABLE")) {
      StringTableBlock(first.where);
      return;
    }
    if (c_.AcceptKeyword("LANGUAGE")) {
      // Stays in force for the following statements until another LANGUAGE replaces it.
      language_ = c_.Language();
      script_.statements.push_back(LanguageStatement{language_, first.where});
      return;
    }
    // id TYPE ...: the form of every other resource. A name that reaches the
    // parser was not #defined; say so rather than call the statement unknown.
    bool named = first.kind == TokenKind::kIdentifier;
    const Token& second = c_.Peek(1);
    auto known = [](const Token& t) {
      return IsTypeKeyword(t, std::begin(kResourceTypes), std::end(kResourceTypes)) ||
             IsTypeKeyword(t, std::begin(kUnsupportedTypes), std::end(kUnsupportedTypes));
    };
    // Two names followed by a block opening, as in `FOO BAR BEGIN 1, 2 END`, form a custom
    // resource. This has to be tested before the unknown-statement check below, which would refuse
    // the same tokens. A second word that is a known or unsupported type is left for the code
    // further down.
    if (named && second.kind == TokenKind::kIdentifier && !known(second) &&
        (SameKeyword(c_.Peek(2).text, "BEGIN") || (c_.Peek(2).kind == TokenKind::kPunct && c_.Peek(2).text == "{"))) {
      script_.statements.push_back(CustomBlock(first.where));
      return;
    }
    if (named && !known(second)) c_.Fail("unknown statement starting with " + Describe(first));
    // An id is an expression, so besides a number it may begin with a parenthesis or a minus sign.
    if (!named && first.kind != TokenKind::kNumber && !c_.IsPunct("(") && !c_.IsPunct("-")) {
      c_.Fail("unknown statement starting with " + Describe(first));
    }
    std::uint16_t id = c_.ResourceId("resource id");
    const Token type = c_.Current();
    // Tested before the general type check so that a real but unsupported kind gets its own
    // message.
    if (IsTypeKeyword(type, std::begin(kUnsupportedTypes), std::end(kUnsupportedTypes))) {
      c_.Fail("resource type " + Upper(type.text) + " is not supported");
    }
    if (!IsTypeKeyword(type, std::begin(kResourceTypes), std::end(kResourceTypes))) {
      c_.Fail("expected a resource type after resource id " + std::to_string(id) + ", found " + Describe(type));
    }
    c_.Advance();
    // Options works on this copy, so a language given in one resource's header does not change
    // language_ for the statements after it.
    std::uint16_t language = language_;  // resources other than strings are not kept per language
    std::string kind = Upper(type.text);
    if (kind == "DIALOG" || kind == "DIALOGEX") {
      c_.Options(language);
      script_.statements.push_back(ParseDialog(c_, id, kind == "DIALOGEX", first.where));
    } else if (kind == "MENU" || kind == "MENUEX") {
      c_.Options(language);
      script_.statements.push_back(ParseMenu(c_, id, kind == "MENUEX", first.where));
    } else if (kind == "ACCELERATORS") {
      c_.Options(language);
      script_.statements.push_back(ParseAccelerators(c_, id, first.where));
    } else if (kind == "BITMAP" || kind == "ICON") {
      c_.Options(language);
      script_.statements.push_back(ImageFile(kind == "ICON" ? ImageKind::kIcon : ImageKind::kBitmap, id, first.where));
    } else if (kind == "TOOLBAR") {
      c_.Options(language);
      script_.statements.push_back(ToolbarBlock(id, first.where));
    } else {
      c_.Options(language);
      script_.statements.push_back(DialogInitBlock(id, first.where));
    }
  }

  // The table starts with the current language, and a LANGUAGE option in its header applies to
  // this table alone.
  void StringTableBlock(const SourceLocation& where) {
    StringTable table;
    table.where = where;
    table.language = language_;
    c_.Options(table.language);
    c_.ExpectBegin("STRINGTABLE");
    while (!c_.AtBlockEnd(where, "STRINGTABLE")) table.entries.push_back(Entry());
    c_.Advance();
    script_.statements.push_back(std::move(table));
  }

  StringEntry Entry() {
    StringEntry entry;
    entry.where = c_.Current().where;
    if (c_.IsString()) c_.Fail("expected a string id before the text");
    // Read as a plain expression, not through ResourceId, because 0 is a valid string id while
    // resource ids start at 1.
    std::int64_t id = c_.Expression();
    if (id < 0 || id > 0xFFFF) {
      throw CompileError(entry.where, "string id " + std::to_string(id) + " is out of range (0-65535)");
    }
    entry.id = static_cast<std::uint16_t>(id);
    c_.AcceptPunct(",");
    entry.text = c_.Text("the text of string " + std::to_string(id));
    return entry;
  }

  // `at` is the position of the file name, not of the statement. Errors about the file point
  // there, and FindFile resolves relative names from the folder of the file it names.
  Image ImageFile(ImageKind kind, std::uint16_t id, const SourceLocation& where) {
    Image image;
    image.kind = kind;
    image.id = id;
    image.where = where;
    const char* what = kind == ImageKind::kIcon ? "ICON" : "BITMAP";
    SourceLocation at = c_.Current().where;
    std::u16string name16 = c_.Text(std::string("the file name of ") + what + " " + std::to_string(id));
    std::string name;
    for (char16_t ch : name16) {
      if (ch >= 0x80) throw CompileError(at, "image file names must be ASCII");
      // A name that decodes to `res\app.ico` is looked up as `res/app.ico`.
      name += ch == u'\\' ? '/' : static_cast<char>(ch);  // scripts may write folders the platform's way
    }
    image.path = FindFile(name, at);
    std::ifstream in(image.path, std::ios::binary);
    image.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) throw CompileError(at, "cannot read '" + image.path + "'");
    // A file that could not be opened leaves `bytes` empty and is refused here by its size.
    CheckImage(image, at);
    script_.sources.push_back(fs::weakly_canonical(image.path).string());
    return image;
  }

  // An absolute name is tried as it is. A relative one is tried beside the file that mentions it
  // and then in the include folders in their given order, and the first regular file wins. The
  // error_code overload lets a candidate that cannot be examined count as absent instead of
  // throwing.
  std::string FindFile(const std::string& name, const SourceLocation& at) {
    std::vector<fs::path> candidates;
    if (fs::path(name).is_absolute()) {
      candidates.push_back(name);
    } else {
      candidates.push_back(fs::path(at.file).parent_path() / name);
      for (const std::string& dir : include_dirs_) candidates.push_back(fs::path(dir) / name);
    }
    for (const fs::path& candidate : candidates) {
      std::error_code ec;
      if (fs::is_regular_file(candidate, ec)) return candidate.string();
    }
    throw CompileError(at, "image file '" + name + "' not found");
  }

  // Only the signature: the drawing layer decodes, but a wrong file should fail the build.
  static void CheckImage(const Image& image, const SourceLocation& at) {
    // In both branches the size test comes first, which keeps the byte tests within the data. An
    // icon needs type 1 in bytes 2 and 3 and an image count other than zero in bytes 4 and 5.
    const auto& b = image.bytes;
    if (image.kind == ImageKind::kBitmap) {
      if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') {
        throw CompileError(at, "'" + image.path + "' is not a bitmap file (no BM signature)");
      }
    } else if (b.size() < 22 || b[0] != 0 || b[1] != 0 || b[2] != 1 || b[3] != 0 || (b[4] == 0 && b[5] == 0)) {
      throw CompileError(at, "'" + image.path + "' is not an icon file");
    }
  }

  Toolbar ToolbarBlock(std::uint16_t id, const SourceLocation& where) {
    Toolbar toolbar;
    toolbar.id = id;
    toolbar.where = where;
    toolbar.width = static_cast<std::uint16_t>(c_.Number("the button image width", 1, 0x7FFF));
    c_.ExpectComma("the button image width");
    toolbar.height = static_cast<std::uint16_t>(c_.Number("the button image height", 1, 0x7FFF));
    c_.ExpectBegin("TOOLBAR");
    while (!c_.AtBlockEnd(where, "TOOLBAR")) {
      if (c_.AcceptKeyword("SEPARATOR")) {
        // 0 can stand for a separator because command ids start at 1. `BUTTON 100 SEPARATOR BUTTON
        // 101` is stored as 100, 0, 101.
        toolbar.buttons.push_back(0);
      } else if (c_.AcceptKeyword("BUTTON")) {
        toolbar.buttons.push_back(c_.ResourceId("command id"));
      } else {
        c_.Fail("expected BUTTON or SEPARATOR in TOOLBAR, found " + Describe(c_.Current()));
      }
    }
    c_.Advance();
    return toolbar;
  }

  // Unlike the other block methods, this one is entered with nothing consumed: Statement has
  // merely peeked, so the cursor is still on the name and the type comes next.
  CustomResource CustomBlock(const SourceLocation& where) {
    CustomResource resource;
    resource.where = where;
    const std::string name = Upper(c_.Current().text);
    c_.Advance();
    const std::string type = Upper(c_.Current().text);
    c_.Advance();
    resource.name.assign(name.begin(), name.end());  // identifiers are ASCII
    resource.type.assign(type.begin(), type.end());
    c_.ExpectBegin(type + " " + name);
    while (!c_.AtBlockEnd(where, type + " " + name)) {
      // The range admits signed and unsigned spellings of a word. -2 becomes 0xFFFE and is stored
      // low byte first, as FE FF.
      const auto word = static_cast<std::uint16_t>(c_.Number("a 16-bit word", -0x8000, 0xFFFF));
      resource.bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
      resource.bytes.push_back(static_cast<std::uint8_t>(word >> 8));
      c_.AcceptPunct(",");
    }
    c_.Advance();
    return resource;
  }

  DialogInit DialogInitBlock(std::uint16_t id, const SourceLocation& where) {
    DialogInit init;
    init.id = id;
    init.where = where;
    c_.ExpectBegin("DLGINIT");
    while (!c_.AtBlockEnd(where, "DLGINIT")) {
      SourceLocation at = c_.Current().where;
      auto control = static_cast<std::uint16_t>(c_.Number("control id", 1, 0xFFFF));
      c_.ExpectComma("the control id");
      // One control id may be followed by several texts, and each gets its own entry: `1001, "A",
      // "B"` gives two entries for control 1001 with the same location. A text with no comma after
      // it ends the group, and the next number is a new control id.
      do {
        DialogInitEntry entry;
        entry.control_id = control;
        entry.where = at;
        entry.text = c_.Text("a list entry of control " + std::to_string(control));
        init.entries.push_back(std::move(entry));
      } while (c_.AcceptPunct(","));
    }
    c_.Advance();
    return init;
  }

  Cursor c_;
  // Held by reference, so the caller's list must outlive the Parser.
  const std::vector<std::string>& include_dirs_;
  std::uint16_t language_ = 0;
  Script script_;
};

}  // namespace

Script Parse(const std::vector<Token>& tokens, const std::string& path, const std::vector<std::string>& include_dirs) {
  return Parser(tokens, path, include_dirs).Run();
}

}  // namespace vorbelrc
