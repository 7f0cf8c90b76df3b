/*
 * Moves one position through a token list that all the readers share, leaving it just past
 * whatever they consumed. The Accept functions consume only on a match, so a parser can try
 * alternatives in turn, while the Expect functions and the value readers throw instead. Numbers
 * and styles go through ReadExpression, which advances the same position by reference.
 */
#include "Cursor.h"

#include "Expression.h"
#include "Literals.h"

#include <algorithm>
#include <cctype>

namespace vorbelrc {

bool SameKeyword(const std::string& text, const char* keyword) {
  size_t n = std::char_traits<char>::length(keyword);
  if (text.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    // Only `text` is folded, so a keyword passed in lower case would never match. The cast is
    // needed because toupper is undefined for negative char values.
    if (std::toupper(static_cast<unsigned char>(text[i])) != keyword[i]) return false;
  }
  return true;
}

namespace {

// Has a return type only to fit IdentifierValue; a name met here has no value, so it throws.
std::int64_t UndefinedName(const Token& name) {
  throw CompileError(name.where, "'" + name.text + "' is not defined (missing #define or #include?)");
}

}  // namespace

bool Cursor::AcceptKeyword(const char* keyword) {
  if (!IsKeyword(keyword)) return false;
  Advance();
  return true;
}

bool Cursor::AcceptPunct(const char* p) {
  if (!IsPunct(p)) return false;
  Advance();
  return true;
}

void Cursor::ExpectComma(const std::string& after) {
  if (!AcceptPunct(",")) Fail("expected ',' after " + after + ", found " + Describe(Current()));
}

void Cursor::ExpectBegin(const std::string& block) {
  if (!AcceptKeyword("BEGIN") && !AcceptPunct("{")) {
    Fail("expected BEGIN or '{' to open " + block + ", found " + Describe(Current()));
  }
}

// Only looks: the caller must still Advance past the closer. Either closer ends a block, whichever
// way it was opened.
bool Cursor::AtBlockEnd(const SourceLocation& opened, const std::string& block) {
  if (AtEnd()) throw CompileError(opened, block + " without END");
  return IsKeyword("END") || IsPunct("}");
}

std::int64_t Cursor::Expression() { return ReadExpression(t_, pos_, UndefinedName); }

std::int64_t Cursor::Number(const std::string& what, std::int64_t min, std::int64_t max) {
  // Taken before reading, because Expression moves on and the range error should point at the
  // number's first token.
  SourceLocation where = Current().where;
  if (IsString() || IsPunct(",")) Fail("expected " + what + ", found " + Describe(Current()));
  std::int64_t value = Expression();
  if (value < min || value > max) {
    throw CompileError(where, what + " " + std::to_string(value) + " is out of range (" + std::to_string(min) + " to " +
                                  std::to_string(max) + ")");
  }
  return value;
}

std::uint16_t Cursor::ResourceId(const std::string& what) {
  return static_cast<std::uint16_t>(Number(what, 1, 0xFFFF));
}

// Terms apply from left to right, so a later one wins. With base 6, `1 | NOT 2` gives 7 and then
// 5.
std::uint32_t Cursor::Style(std::uint32_t base) {
  std::uint32_t style = base;
  do {
    bool negate = AcceptKeyword("NOT");
    if (IsString() || IsPunct(",")) Fail("expected a style, found " + Describe(Current()));
    // One level above '|' makes the reader stop at each '|', so that the loop can look for NOT in
    // front of the next term.
    auto bits = static_cast<std::uint32_t>(ReadExpression(t_, pos_, UndefinedName, kBitwiseOrPrecedence + 1));
    style = negate ? (style & ~bits) : (style | bits);
  } while (AcceptPunct("|"));
  return style;
}

std::u16string Cursor::Text(const std::string& what) {
  if (!IsString()) Fail("expected " + what + ", found " + Describe(Current()));
  std::u16string text = DecodeString(Current());
  Advance();
  if (IsString()) Fail("a second string after " + what + " (join the texts into one)");
  return text;
}

std::uint16_t Cursor::Language() {
  std::int64_t primary = Expression();
  if (!AcceptPunct(",")) Fail("expected ',' between the language and sublanguage");
  std::int64_t sub = Expression();
  // Ten bits of language below six of sublanguage: 9 and 1 give 9 + 1024 = 1033. Higher bits are
  // dropped, not reported.
  return static_cast<std::uint16_t>((primary & 0x3FF) | ((sub & 0x3F) << 10));
}

// Stops at the first word that is no option and leaves it to the caller. `language` keeps its
// value unless LANGUAGE appears.
void Cursor::Options(std::uint16_t& language) {
  static const char* const kMemoryFlags[] = {"DISCARDABLE", "MOVEABLE", "FIXED", "PURE", "IMPURE",
                                              "PRELOAD", "LOADONCALL", "SHARED", "NONSHARED"};
  while (Current().kind == TokenKind::kIdentifier) {
    if (std::any_of(std::begin(kMemoryFlags), std::end(kMemoryFlags), [&](const char* f) { return IsKeyword(f); })) {
      Advance();  // memory flags mean nothing here
    } else if (AcceptKeyword("LANGUAGE")) {
      language = Language();
    } else if (AcceptKeyword("VERSION") || AcceptKeyword("CHARACTERISTICS")) {
      Expression();  // user data the loader never reads
    } else {
      return;
    }
  }
}

}  // namespace vorbelrc
