#include "Parser.h"

#include "CompileError.h"
#include "Expression.h"
#include "Literals.h"

#include <algorithm>
#include <cctype>

namespace vorbelrc {

namespace {

bool SameKeyword(const std::string& text, const char* keyword) {
  size_t n = std::char_traits<char>::length(keyword);
  if (text.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != keyword[i]) return false;
  }
  return true;
}

// Resource kinds of the format that later versions of this tool will compile.
const char* const kKnownResourceTypes[] = {
    "DIALOG", "DIALOGEX", "MENU", "MENUEX", "ACCELERATORS", "BITMAP", "ICON", "CURSOR", "RCDATA",
    "VERSIONINFO", "TOOLBAR", "DLGINIT", "HTML", "FONT", "MESSAGETABLE", "DESIGNINFO", "TEXTINCLUDE",
};

class Parser {
 public:
  Parser(const std::vector<Token>& tokens, const std::string& path) : t_(tokens) { script_.path = path; }

  Script Run() {
    while (Current().kind != TokenKind::kEnd) Statement();
    return std::move(script_);
  }

 private:
  const Token& Current() const { return t_[pos_]; }
  bool IsKeyword(const char* keyword) const {
    return Current().kind == TokenKind::kIdentifier && SameKeyword(Current().text, keyword);
  }
  bool IsPunct(const char* p) const { return Current().kind == TokenKind::kPunct && Current().text == p; }

  [[noreturn]] void Fail(const std::string& message) const { throw CompileError(Current().where, message); }

  std::int64_t Expression() {
    return ReadExpression(t_, pos_, [](const Token& name) -> std::int64_t {
      throw CompileError(name.where, "'" + name.text + "' is not defined (missing #define or #include?)");
    });
  }

  std::uint16_t Language() {
    std::int64_t primary = Expression();
    if (IsPunct(",")) ++pos_; else Fail("expected ',' between the language and sublanguage");
    std::int64_t sub = Expression();
    return static_cast<std::uint16_t>((primary & 0x3FF) | ((sub & 0x3F) << 10));
  }

  void Statement() {
    const Token& first = Current();
    if (IsKeyword("STRINGTABLE")) {
      ++pos_;
      StringTableBlock(first.where);
      return;
    }
    if (IsKeyword("LANGUAGE")) {
      ++pos_;
      language_ = Language();
      script_.statements.push_back(LanguageStatement{language_, first.where});
      return;
    }
    // name-or-id TYPE ...: the form of every other resource.
    if (first.kind == TokenKind::kIdentifier || first.kind == TokenKind::kNumber) {
      const Token& second = t_[pos_ + 1];  // exists: the list ends with kEnd
      if (second.kind == TokenKind::kIdentifier) {
        for (const char* type : kKnownResourceTypes) {
          if (SameKeyword(second.text, type)) {
            throw CompileError(second.where, std::string("resource type ") + type + " is not supported yet");
          }
        }
      }
    }
    Fail("unknown statement starting with " + Describe(first));
  }

  void StringTableBlock(const SourceLocation& where) {
    StringTable table;
    table.where = where;
    table.language = language_;
    Options(table.language);
    if (IsKeyword("BEGIN") || IsPunct("{")) ++pos_;
    else Fail("expected BEGIN or '{' after STRINGTABLE, found " + Describe(Current()));
    while (!(IsKeyword("END") || IsPunct("}"))) {
      if (Current().kind == TokenKind::kEnd) throw CompileError(where, "STRINGTABLE without END");
      table.entries.push_back(Entry());
    }
    ++pos_;
    script_.statements.push_back(std::move(table));
  }

  void Options(std::uint16_t& language) {
    static const char* const kMemoryFlags[] = {"DISCARDABLE", "MOVEABLE", "FIXED", "PURE", "IMPURE",
                                                "PRELOAD", "LOADONCALL", "SHARED", "NONSHARED"};
    while (Current().kind == TokenKind::kIdentifier) {
      if (std::any_of(std::begin(kMemoryFlags), std::end(kMemoryFlags), [&](const char* f) { return IsKeyword(f); })) {
        ++pos_;  // memory flags mean nothing here
      } else if (IsKeyword("LANGUAGE")) {
        ++pos_;
        language = Language();
      } else if (IsKeyword("VERSION") || IsKeyword("CHARACTERISTICS")) {
        ++pos_;
        Expression();  // user data the loader never reads
      } else {
        return;
      }
    }
  }

  StringEntry Entry() {
    StringEntry entry;
    entry.where = Current().where;
    if (Current().kind == TokenKind::kString) Fail("expected a string id before the text");
    std::int64_t id = Expression();
    if (id < 0 || id > 0xFFFF) {
      throw CompileError(entry.where, "string id " + std::to_string(id) + " is out of range (0-65535)");
    }
    entry.id = static_cast<std::uint16_t>(id);
    if (IsPunct(",")) ++pos_;
    if (Current().kind != TokenKind::kString) Fail("expected the text of string " + std::to_string(id) + ", found " + Describe(Current()));
    entry.text = DecodeString(Current());
    ++pos_;
    if (Current().kind == TokenKind::kString) {
      Fail("a second string after the text of string " + std::to_string(id) + " (join the texts into one)");
    }
    return entry;
  }

  const std::vector<Token>& t_;
  size_t pos_ = 0;
  std::uint16_t language_ = 0;
  Script script_;
};

}  // namespace

Script Parse(const std::vector<Token>& tokens, const std::string& path) { return Parser(tokens, path).Run(); }

}  // namespace vorbelrc
