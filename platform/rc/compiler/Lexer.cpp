/*
 * Turns script text into tokens in one pass, after a check of the whole input for bad UTF-8 and
 * NUL bytes that the later steps rely on. Run skips blanks and comments, looks at the next
 * character and picks the reader for it. Two flags carry the line structure: one tells whether '#'
 * can open a directive, the other whether a newline becomes a token. Outside directives line ends
 * vanish, so a resource statement may span lines. ToString, KindName and Describe word locations
 * and tokens for messages.
 */
#include "Lexer.h"

#include "CompileError.h"

#include <cstring>

namespace vorbelrc {

std::string ToString(const SourceLocation& where) { return where.file + ":" + std::to_string(where.line); }

const char* KindName(TokenKind kind) {
  switch (kind) {
    case TokenKind::kIdentifier: return "identifier";
    case TokenKind::kNumber: return "number";
    case TokenKind::kString: return "string";
    case TokenKind::kHeaderName: return "header name";
    case TokenKind::kPunct: return "punctuation";
    case TokenKind::kHash: return "'#'";
    case TokenKind::kEndOfLine: return "end of line";
    case TokenKind::kEnd: return "end of file";
  }
  return "token";
}

// Quotes the source text where a token has some worth showing; the remaining kinds are named
// instead.
std::string Describe(const Token& token) {
  switch (token.kind) {
    case TokenKind::kIdentifier:
    case TokenKind::kNumber:
    case TokenKind::kPunct: return "'" + token.text + "'";
    case TokenKind::kString: return "string \"" + token.text + "\"";
    default: return KindName(token.kind);
  }
}

namespace {

// Length of the UTF-8 sequence at s[i], or 0 when it is malformed.
size_t Utf8SequenceLength(const std::string& s, size_t i) {
  // Goes through unsigned char, since a plain char may be negative and would spoil the
  // comparisons.
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  if (c < 0x80) return 1;
  size_t n;
  unsigned int cp;
  if ((c & 0xE0) == 0xC0) { n = 2; cp = c & 0x1F; }
  else if ((c & 0xF0) == 0xE0) { n = 3; cp = c & 0x0F; }
  else if ((c & 0xF8) == 0xF0) { n = 4; cp = c & 0x07; }
  else return 0;
  // A sequence cut off by the end of the input is malformed; the test also keeps the loop below
  // within the string.
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Smallest code point that needs n bytes, indexed by n. It rejects overlong forms: C0 80 decodes
  // to 0, below the 0x80 that two bytes require.
  static const unsigned int kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // Surrogates are refused as well, because they are halves of UTF-16 pairs and not characters.
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

class Lexer {
 public:
  Lexer(const std::string& content, const std::string& file) : s_(content), file_(file) {}

  std::vector<Token> Run() {
    CheckUtf8();
    // Skipping the mark keeps it from being reported as a stray non-ASCII character.
    if (s_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
    while (true) {
      bool space = SkipBlanksAndComments();
      if (pos_ >= s_.size()) break;
      char c = s_[pos_];
      if (c == '\n') {
        // Marks where a directive stops, so that an expression in it cannot run on into the next
        // line.
        if (in_directive_) Emit(TokenKind::kEndOfLine, "", false);
        in_directive_ = false;
        line_start_ = true;
        ++line_;
        ++pos_;
        continue;
      }
      // Saved before it is cleared. Blanks and comments leave the flag alone, so an indented '#'
      // still opens a directive; any other '#' reaches LexPunct and is an error.
      bool first_on_line = line_start_;
      line_start_ = false;
      if (c == '#' && first_on_line) {
        ++pos_;
        in_directive_ = true;
        Emit(TokenKind::kHash, "#", space);
      } else if (c == '"' || ((c == 'L' || c == 'l') && Peek(1) == '"')) {
        // Drops the L prefix, so `L"x"` and `"x"` give the same token.
        if (c != '"') ++pos_;
        LexString(space);
      } else if (c == '<' && in_directive_ && LastIs("include")) {
        LexHeaderName(space);
      } else if (IsIdentStart(c)) {
        size_t start = pos_;
        while (pos_ < s_.size() && IsIdentChar(s_[pos_])) ++pos_;
        Emit(TokenKind::kIdentifier, s_.substr(start, pos_ - start), space);
      } else if (c >= '0' && c <= '9') {
        size_t start = pos_;
        while (pos_ < s_.size() && IsIdentChar(s_[pos_])) ++pos_;
        Emit(TokenKind::kNumber, s_.substr(start, pos_ - start), space);
      } else {
        LexPunct(space);
      }
    }
    // Closes a directive on a last line without a newline, so each directive ends with kEndOfLine.
    if (in_directive_) Emit(TokenKind::kEndOfLine, "", false);
    Emit(TokenKind::kEnd, "", false);
    // A member is not moved implicitly on return, so without std::move the list would be copied.
    // The Lexer cannot be run again afterwards.
    return std::move(tokens_);
  }

 private:
  static bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
  static bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
  char Peek(size_t ahead) const { return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : '\0'; }
  SourceLocation Here() const { return {file_, line_}; }

  [[noreturn]] void Fail(const std::string& message) const { throw CompileError(Here(), message); }

  // Runs over comments and strings as well, so a bad byte is an error wherever it stands.
  void CheckUtf8() {
    int line = 1;
    for (size_t i = 0; i < s_.size();) {
      if (s_[i] == '\n') ++line;
      size_t n = Utf8SequenceLength(s_, i);
      if (n == 0) throw CompileError({file_, line}, "invalid UTF-8 (the script must be UTF-8 text)");
      if (s_[i] == '\0') throw CompileError({file_, line}, "NUL byte in the script");
      i += n;
    }
  }

  bool LastIs(const char* identifier) const {
    return !tokens_.empty() && tokens_.back().kind == TokenKind::kIdentifier && tokens_.back().text == identifier;
  }

  void Emit(TokenKind kind, std::string text, bool space) {
    tokens_.push_back(Token{kind, std::move(text), Here(), space});
  }

  // Skips blanks, comments and line continuations; stops at a newline that ends a line.
  bool SkipBlanksAndComments() {
    bool skipped = false;
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (c == '\\' && (Peek(1) == '\n' || (Peek(1) == '\r' && Peek(2) == '\n'))) {
        // Steps over the newline without ending the line, so a directive goes on; the line count
        // must still rise.
        pos_ += Peek(1) == '\r' ? 3 : 2;
        ++line_;
      } else if (c == '/' && Peek(1) == '/') {
        while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
      } else if (c == '/' && Peek(1) == '*') {
        // An unclosed comment is reported where it opens, not at the end of the file.
        int start_line = line_;
        pos_ += 2;
        while (pos_ < s_.size() && !(s_[pos_] == '*' && Peek(1) == '/')) {
          if (s_[pos_] == '\n') ++line_;
          ++pos_;
        }
        if (pos_ >= s_.size()) throw CompileError({file_, start_line}, "unterminated comment");
        pos_ += 2;
      } else {
        break;
      }
      skipped = true;
    }
    return skipped;
  }

  // The raw text between the quotes; "" and \" do not end it.
  void LexString(bool space) {
    SourceLocation start = Here();
    ++pos_;
    size_t begin = pos_;
    while (true) {
      if (pos_ >= s_.size() || s_[pos_] == '\n') throw CompileError(start, "unterminated string");
      char c = s_[pos_];
      // Takes the escaped character along, so `\"` does not close the string and the second
      // backslash of `\\` does not escape the closing quote. A backslash before a newline is not
      // skipped, so the string is then unterminated.
      if (c == '\\' && pos_ + 1 < s_.size() && s_[pos_ + 1] != '\n') {
        pos_ += 2;
      } else if (c == '"' && Peek(1) == '"') {
        pos_ += 2;
      } else if (c == '"') {
        break;
      } else {
        ++pos_;
      }
    }
    // Stores the text undecoded, as DecodeString expects it, with the location of the opening
    // quote.
    tokens_.push_back(Token{TokenKind::kString, s_.substr(begin, pos_ - begin), start, space});
    ++pos_;
  }

  void LexHeaderName(bool space) {
    size_t begin = ++pos_;
    while (pos_ < s_.size() && s_[pos_] != '>' && s_[pos_] != '\n') ++pos_;
    if (pos_ >= s_.size() || s_[pos_] != '>') Fail("missing '>' after the header name");
    Emit(TokenKind::kHeaderName, s_.substr(begin, pos_ - begin), space);
    ++pos_;
  }

  void LexPunct(bool space) {
    // Tried before the single characters; otherwise `<<` would come out as two '<' tokens. An
    // operator added to the expression reader must also be spelled here.
    static const char* const kTwo[] = {"&&", "||", "==", "!=", "<=", ">=", "<<", ">>"};
    for (const char* op : kTwo) {
      if (s_[pos_] == op[0] && Peek(1) == op[1]) {
        Emit(TokenKind::kPunct, op, space);
        pos_ += 2;
        return;
      }
    }
    char c = s_[pos_];
    // strchr also finds the terminating zero, so a NUL would pass as punctuation had CheckUtf8 not
    // refused it.
    if (std::strchr("{}(),+-*/%|&^~!<>", c) == nullptr) {
      if (static_cast<unsigned char>(c) >= 0x80) Fail("unexpected non-ASCII character outside a string");
      Fail(std::string("unexpected character '") + c + "'");
    }
    Emit(TokenKind::kPunct, std::string(1, c), space);
    ++pos_;
  }

  const std::string& s_;
  std::string file_;
  size_t pos_ = 0;
  int line_ = 1;
  bool line_start_ = true;
  bool in_directive_ = false;
  std::vector<Token> tokens_;
};

}  // namespace

std::vector<Token> Tokenize(const std::string& content, const std::string& file) {
  return Lexer(content, file).Run();
}

}  // namespace vorbelrc
