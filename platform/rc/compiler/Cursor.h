// Reading position in the preprocessed tokens of a script, with the small
// readers every resource block shares: keywords in any case, punctuation,
// integer expressions with range checks, style lists with NOT, texts, and
// the memory options that may follow a resource's type.
//
// Every fault throws CompileError at the token that caused it.
#pragma once

#include "CompileError.h"
#include "Token.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorbelrc {

// Compares an identifier with an upper-case keyword, ignoring case.
bool SameKeyword(const std::string& text, const char* keyword);

class Cursor {
 public:
  explicit Cursor(const std::vector<Token>& tokens) : t_(tokens) {}

  const Token& Current() const { return t_[pos_]; }
  // The token `ahead` places on, or the final kEnd.
  const Token& Peek(size_t ahead) const { return pos_ + ahead < t_.size() ? t_[pos_ + ahead] : t_.back(); }
  void Advance() {
    if (Current().kind != TokenKind::kEnd) ++pos_;
  }
  bool AtEnd() const { return Current().kind == TokenKind::kEnd; }

  bool IsKeyword(const char* keyword) const {
    return Current().kind == TokenKind::kIdentifier && SameKeyword(Current().text, keyword);
  }
  bool IsPunct(const char* p) const { return Current().kind == TokenKind::kPunct && Current().text == p; }
  bool IsString() const { return Current().kind == TokenKind::kString; }
  bool AcceptKeyword(const char* keyword);
  bool AcceptPunct(const char* p);

  [[noreturn]] void Fail(const std::string& message) const { throw CompileError(Current().where, message); }

  // ',' or an error that says what it was to separate: "expected ',' after the x".
  void ExpectComma(const std::string& after);

  // BEGIN or '{', else an error naming the block.
  void ExpectBegin(const std::string& block);
  // At END or '}'; an error at `opened` when the file ends first.
  bool AtBlockEnd(const SourceLocation& opened, const std::string& block);

  std::int64_t Expression();
  // One expression in [min, max]; `what` names it in the message.
  std::int64_t Number(const std::string& what, std::int64_t min, std::int64_t max);
  // A resource id, 1 to 65535.
  std::uint16_t ResourceId(const std::string& what);
  // Terms joined by '|' applied to `base`: a term sets its bits, NOT term clears them.
  std::uint32_t Style(std::uint32_t base);

  // A string token's text, else an error "expected <what>".
  std::u16string Text(const std::string& what);

  // LANGUAGE's two numbers packed as the platform does.
  std::uint16_t Language();
  // Memory flags, LANGUAGE, VERSION and CHARACTERISTICS after a resource type.
  void Options(std::uint16_t& language);

 private:
  const std::vector<Token>& t_;
  size_t pos_ = 0;
};

}  // namespace vorbelrc
