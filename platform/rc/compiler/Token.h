// Tokens of a resource script. Strings and numbers keep their raw spelling and
// are decoded only where a value is needed, so that an #include path or a
// block skipped by #if never trips over escape rules meant for texts.
#pragma once

#include "Ast.h"

#include <string>

namespace vorbelrc {

enum class TokenKind {
  kIdentifier,
  kNumber,
  kString,      // text = the raw characters between the quotes
  kHeaderName,  // <file> after #include; text = the name
  kPunct,       // one operator or bracket: { } ( ) , + - * / % | & ^ ~ ! < > && || == != <= >= << >>
  kHash,        // '#' first on a line: a directive follows up to kEndOfLine
  kEndOfLine,   // ends a directive; emitted only inside directives
  kEnd,
};

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;
  SourceLocation where;
  bool space_before = false;  // tells "#define F(x)" from "#define F (x)"
};

const char* KindName(TokenKind kind);
// How a token reads in a message: 'BEGIN', string "abc", end of file.
std::string Describe(const Token& token);

}  // namespace vorbelrc
