/*
 * Cuts a SQL text into tokens in one pass from left to right, choosing the kind by the character a
 * token starts with. Each token carries a copy of its text, without quotes or brackets, and the
 * offset where it began. The options decide whether '?' and '@@name' are accepted. At the first
 * character that fits nowhere TokenizeSql returns false, and the tokens read until then stay in
 * the vector.
 */
#include "platform/data/SqlLexer.h"

namespace platform::data {
namespace {

// Every unit from 0x80 up counts as a letter, so names in other scripts, and both halves of a
// surrogate pair, stay in one word.
bool IsWordStart(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c >= 0x80; }
bool IsWordPart(char16_t c) { return IsWordStart(c) || (c >= u'0' && c <= u'9'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Folds ASCII only, which is enough for keywords.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// A literal between `quote` marks starting at `at`; a doubled mark stands for
// one. Returns the offset after the closing mark, or npos when it never closes.
size_t ReadQuoted(std::u16string_view text, size_t at, char16_t quote, std::u16string* value) {
  // Appends to *value, so the caller passes an empty one. 'it''s' gives it's, and '''' gives a
  // single quote.
  for (size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] != quote) {
      value->push_back(text[i]);
    } else if (i + 1 < text.size() && text[i + 1] == quote) {
      value->push_back(quote);
      ++i;
    } else {
      return i + 1;
    }
  }
  return std::u16string_view::npos;
}

}  // namespace

bool SqlToken::IsWord(std::u16string_view word) const {
  // Only bare words can match, so a name written as [Index] or "Index" is never taken for the
  // keyword.
  if (kind != SqlTokenKind::kWord || text.size() != word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (Lower(text[i]) != Lower(word[i])) return false;
  }
  return true;
}

bool TokenizeSql(std::u16string_view text, std::vector<SqlToken>* tokens, size_t* errorOffset,
                 const SqlLexOptions& options) {
  tokens->clear();
  size_t i = 0;
  auto fail = [&](size_t at) {
    if (errorOffset != nullptr) *errorOffset = at;
    return false;
  };
  while (i < text.size()) {
    char16_t c = text[i];
    if (IsSpace(c)) {
      ++i;
      continue;
    }
    SqlToken token{SqlTokenKind::kWord, {}, i};
    // Both marks stay in the text, so @@identity comes out as a word that no plain name can equal.
    if (options.variables && c == u'@' && i + 2 < text.size() && text[i + 1] == u'@' && IsWordStart(text[i + 2])) {
      size_t end = i + 2;
      while (end < text.size() && IsWordPart(text[end])) ++end;
      token.text.assign(text.substr(i, end - i));
      i = end;
    } else if (IsWordStart(c)) {
      size_t end = i;
      while (end < text.size() && IsWordPart(text[end])) ++end;
      token.text.assign(text.substr(i, end - i));
      i = end;
    } else if (IsDigit(c) || (c == u'.' && i + 1 < text.size() && IsDigit(text[i + 1]))) {
      token.kind = SqlTokenKind::kNumber;
      size_t end = i;
      while (end < text.size() && IsDigit(text[end])) ++end;
      if (end < text.size() && text[end] == u'.') {
        ++end;
        while (end < text.size() && IsDigit(text[end])) ++end;
      }
      if (end < text.size() && (text[end] == u'e' || text[end] == u'E')) {
        size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == u'+' || text[exponent] == u'-')) ++exponent;
        // An exponent needs a digit: 1e+ fails at the offset of the e.
        if (exponent >= text.size() || !IsDigit(text[exponent])) return fail(end);
        end = exponent;
        while (end < text.size() && IsDigit(text[end])) ++end;
      }
      if (end < text.size() && IsWordStart(text[end])) return fail(end);  // 12abc
      token.text.assign(text.substr(i, end - i));
      i = end;
    } else if (c == u'\'' || c == u'"') {
      token.kind = c == u'\'' ? SqlTokenKind::kString : SqlTokenKind::kQuotedString;
      size_t end = ReadQuoted(text, i, c, &token.text);
      if (end == std::u16string_view::npos) return fail(i);
      i = end;
    } else if (c == u'[') {
      token.kind = SqlTokenKind::kBracketName;
      size_t end = text.find(u']', i + 1);
      // An empty name is refused, and a ']' cannot be part of one.
      if (end == std::u16string_view::npos || end == i + 1) return fail(i);
      token.text.assign(text.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (c == u'#') {
      token.kind = SqlTokenKind::kDate;
      size_t end = text.find(u'#', i + 1);
      if (end == std::u16string_view::npos) return fail(i);
      token.text.assign(text.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (c == u'(' || c == u')' || c == u',' || c == u'.' || c == u';' || (options.parameters && c == u'?')) {
      token.kind = SqlTokenKind::kPunctuation;
      token.text.assign(1, c);
      ++i;
    } else {
      token.kind = SqlTokenKind::kOperator;
      // At the end of the text this is 0, which completes no pair. Pairs are tried first, or <=
      // would come out as two tokens.
      char16_t next = i + 1 < text.size() ? text[i + 1] : 0;
      static const char16_t* const kTwo[] = {u"<>", u"!=", u"<=", u">=", u"||"};
      bool two = false;
      for (const char16_t* op : kTwo) {
        if (c == op[0] && next == op[1]) two = true;
      }
      if (two) {
        token.text.assign(text.substr(i, 2));
        i += 2;
      } else if (c == u'=' || c == u'<' || c == u'>' || c == u'+' || c == u'*' || c == u'/' || c == u'%' ||
                 (c == u'-' && next != u'-')) {
        token.text.assign(1, c);
        ++i;
      } else {
        return fail(i);
      }
    }
    tokens->push_back(std::move(token));
  }
  return true;
}

}  // namespace platform::data
