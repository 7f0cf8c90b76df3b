// The tokens of a SQL text, as the dialect translators of the emulated
// engines read them. The lexer knows the lexical forms those dialects share:
// words, [bracketed] names, numbers, 'quoted' texts (a doubled quote stands
// for one), "double-quoted" texts, #date# literals, operators and
// punctuation. Comments, parameters and anything else are errors: the
// engines take statements from the program, never from outside, and a text
// they cannot read is refused rather than guessed at. A dialect that has
// parameter marks (?) or system variables (@@identity) asks for them with
// SqlLexOptions.
//
// Thread rules: pure functions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::data {

enum class SqlTokenKind {
  kWord,           // name or keyword, as written; with variables also @@name
  kBracketName,    // [name]: text holds the name without brackets
  kNumber,         // digits with an optional fraction and exponent
  kString,         // 'text': text holds the value, quotes undoubled
  kQuotedString,   // "text": text holds the value, quotes undoubled
  kDate,           // #...#: text holds what stands between the marks
  kOperator,       // = <> != < > <= >= + - * / % ||
  kPunctuation,    // ( ) , . ; and, with parameters, the mark ?
};

struct SqlToken {
  SqlTokenKind kind;
  std::u16string text;
  size_t offset;  // where the token starts in the statement

  bool IsWord(std::u16string_view word) const;  // a kWord equal to `word`, ignoring case
  bool Is(SqlTokenKind k, std::u16string_view t) const { return kind == k && text == t; }
};

// What a dialect reads beyond the shared forms.
struct SqlLexOptions {
  bool parameters = false;  // ? as a punctuation token
  bool variables = false;   // @@name as a word
};

// Splits the text; false with the offset of the first character that starts
// no token (or an unterminated literal) in *errorOffset.
bool TokenizeSql(std::u16string_view text, std::vector<SqlToken>* tokens, size_t* errorOffset,
                 const SqlLexOptions& options = {});

}  // namespace platform::data
