/*
 * Turns one CE statement into SQLite text plus a list of values to bind, working on the lexer's
 * token list. TranslateCeSql checks that the text is one statement and runs a Translator, which
 * keeps one text piece per token at the token's own index and joins the pieces with spaces.
 * Because the positions match, a run of tokens can be cut out again as text, which is how the
 * parts of a single-table select are made. String and date literals become '?' and join the plan's
 * values from left to right, the order in which they must be bound. A failure leaves the caller an
 * empty plan.
 */
#include "platform/data/CeSqlTranslator.h"

#include "platform/base/SystemTime.h"
#include "platform/base/Utf.h"
#include "platform/data/AdoCe.h"
#include "platform/data/SqlLexer.h"

namespace platform::data {
namespace {

using Kind = SqlTokenKind;

// True for keywords too, since they are also words; a caller that must refuse DISTINCT or the like
// has to test for it.
bool IsName(const SqlToken& token) { return token.kind == Kind::kWord || token.kind == Kind::kBracketName; }

// Only operator tokens count. LIKE, IN and BETWEEN are words, so a literal after them stays a
// text.
bool IsComparison(const SqlToken& token) {
  if (token.kind != Kind::kOperator) return false;
  for (const char16_t* op : {u"=", u"<>", u"!=", u"<", u">", u"<=", u">="}) {
    if (token.text == op) return true;
  }
  return false;
}

// A name as SQLite reads it: words as written, bracketed names quoted.
std::string NameText(const SqlToken& token) {
  // Words go out unquoted because keywords pass through here as well; a quoted SELECT would be
  // read as a name.
  if (token.kind == Kind::kWord) return Utf16ToUtf8(token.text);
  std::string quoted = "\"";
  for (char c : Utf16ToUtf8(token.text)) {
    quoted += c;
    // A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the name early.
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

// Joins the half-open range [from, to); an empty piece adds no blank, so "T", "", "x" gives "T x".
std::string Join(const std::vector<std::string>& pieces, size_t from, size_t to) {
  std::string text;
  for (size_t i = from; i < to; ++i) {
    if (pieces[i].empty()) continue;  // folded into the piece before
    if (!text.empty()) text += ' ';
    text += pieces[i];
  }
  return text;
}

// The tables a statement names: the name after FROM, JOIN, INTO, UPDATE and
// TABLE, and after ON in CREATE INDEX.
std::vector<std::u16string> TablesOf(const std::vector<SqlToken>& tokens, bool createIndex) {
  std::vector<std::u16string> tables;
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    const SqlToken& t = tokens[i];
    bool before = t.IsWord(u"from") || t.IsWord(u"join") || t.IsWord(u"into") || t.IsWord(u"update") ||
                  t.IsWord(u"table") || (createIndex && t.IsWord(u"on"));
    // Kept as the token's text, not as quoted SQLite text, because the column lookup takes names
    // in that form.
    if (before && IsName(tokens[i + 1])) tables.push_back(tokens[i + 1].text);
  }
  return tables;
}

// Serves one statement: it holds references to the token list and the lookup, which must outlive
// it, and appends to the plan, so Run is called once.
class Translator {
 public:
  Translator(const std::vector<SqlToken>& tokens, const CeColumnLookup& lookup, CeStatementPlan* plan)
      : m_tokens(tokens), m_lookup(lookup), m_plan(plan) {}

  // Needs at least one token, which TranslateCeSql has checked. The kind is set before the loop
  // because the tests for column definitions read it.
  HRESULT Run() {
    const SqlToken& first = m_tokens.front();
    bool createIndex = false;
    if (first.IsWord(u"select")) {
      m_plan->kind = CeStatementPlan::Kind::kSelect;
    } else if (first.IsWord(u"insert") || first.IsWord(u"update") || first.IsWord(u"delete")) {
      m_plan->kind = CeStatementPlan::Kind::kChange;
    } else if (first.IsWord(u"create") || first.IsWord(u"alter") || first.IsWord(u"drop")) {
      m_plan->kind = CeStatementPlan::Kind::kSchema;
      // Only in CREATE INDEX does a table name follow ON; in a join the word after it starts a
      // condition.
      createIndex = first.IsWord(u"create") && m_tokens.size() > 1 &&
                    (m_tokens[1].IsWord(u"index") || m_tokens[1].IsWord(u"unique"));
    } else {
      return DB_E_ERRORSINCOMMAND;
    }
    // Must come before the loop: a literal compared with an unqualified column is typed by asking
    // these tables.
    m_tables = TablesOf(m_tokens, createIndex);

    // One piece of SQLite text per token, in the same positions.
    m_pieces.resize(m_tokens.size());
    size_t i = 0;
    // The definition handlers move i past all the tokens they used; other tokens advance it by
    // one.
    while (i < m_tokens.size()) {
      HRESULT hr = S_OK;
      if (IsColumnListStart(i)) {
        hr = ColumnDefinitions(i + 1, &i);
      } else if (IsAddColumn(i)) {
        m_pieces[i] = "ADD";
        size_t at = i + 1;
        if (at < m_tokens.size() && m_tokens[at].IsWord(u"column")) m_pieces[at++] = "COLUMN";
        hr = ColumnDefinition(at, m_tokens.size(), &i);
        if (SUCCEEDED(hr) && i != m_tokens.size()) hr = DB_E_ERRORSINCOMMAND;
      } else {
        hr = Token(i);
        ++i;
      }
      if (FAILED(hr)) return hr;
    }
    m_plan->sql = Join(m_pieces, 0, m_pieces.size());
    // Has to wait until the pieces are filled, since it cuts the plan's parts out of them.
    if (m_plan->kind == CeStatementPlan::Kind::kSelect) FindSingleTable();
    return S_OK;
  }

 private:
  // "create table T (" at i: the column list follows.
  bool IsColumnListStart(size_t i) const {
    // Testing i == 3 first keeps the fixed indexes 0 to 3 in range, because the caller's i is
    // below the token count.
    return m_plan->kind == CeStatementPlan::Kind::kSchema && i == 3 && m_tokens[0].IsWord(u"create") &&
           m_tokens[1].IsWord(u"table") && IsName(m_tokens[2]) && m_tokens[3].Is(Kind::kPunctuation, u"(");
  }
  // "alter table T add" at i.
  bool IsAddColumn(size_t i) const {
    return m_plan->kind == CeStatementPlan::Kind::kSchema && i == 3 && m_tokens[0].IsWord(u"alter") &&
           m_tokens[1].IsWord(u"table") && IsName(m_tokens[2]) && m_tokens[3].IsWord(u"add");
  }

  // The definitions between the list's parentheses; `i` is the first token
  // after "(", *next the token after ")".
  HRESULT ColumnDefinitions(size_t i, size_t* next) {
    m_pieces[i - 1] = "(";
    size_t close = i;
    // Depth starts at 1 for the "(" already passed. In "(a Varchar(20))" it goes to 2 and back to
    // 1, so the inner ")" does not end the list.
    for (int depth = 1; close < m_tokens.size(); ++close) {
      if (m_tokens[close].Is(Kind::kPunctuation, u"(")) ++depth;
      if (m_tokens[close].Is(Kind::kPunctuation, u")") && --depth == 0) break;
    }
    if (close + 1 != m_tokens.size()) return DB_E_ERRORSINCOMMAND;  // unclosed, or more after ")"
    while (i < close) {
      size_t end = i;
      for (int depth = 0; end < close && (depth > 0 || !m_tokens[end].Is(Kind::kPunctuation, u",")); ++end) {
        if (m_tokens[end].Is(Kind::kPunctuation, u"(")) ++depth;
        if (m_tokens[end].Is(Kind::kPunctuation, u")")) --depth;
      }
      size_t after = 0;
      // An empty definition, as between two commas, arrives with i == end and is refused there.
      HRESULT hr = ColumnDefinition(i, end, &after);
      if (FAILED(hr)) return hr;
      if (end < close) {
        m_pieces[end++] = ",";
        if (end == close) return DB_E_ERRORSINCOMMAND;  // a comma before ")"
      }
      i = end;
    }
    m_pieces[close] = ")";
    *next = close + 1;
    return S_OK;
  }

  // "name type-words [(n)]" in [i, end): the type is checked, kept as
  // written, and text columns get the case-blind collation.
  HRESULT ColumnDefinition(size_t i, size_t end, size_t* next) {
    if (i >= end || !IsName(m_tokens[i])) return DB_E_ERRORSINCOMMAND;
    std::string declared;
    size_t at = i + 1;
    // Each word after the name is taken as part of the type ("Long Varbinary"), so
    // ParseCeColumnType alone decides which words may stand there.
    while (at < end && m_tokens[at].kind == Kind::kWord) {
      if (!declared.empty()) declared += ' ';
      declared += Utf16ToUtf8(m_tokens[at].text);
      m_pieces[at++].clear();
    }
    if (at < end && m_tokens[at].Is(Kind::kPunctuation, u"(")) {
      // The length is checked before the tokens are read. With "Varchar" at 5, "(" is at 6 and end
      // must be at least 9. A pair such as (10,2) is refused.
      if (at + 3 > end || m_tokens[at + 1].kind != Kind::kNumber || !m_tokens[at + 2].Is(Kind::kPunctuation, u")")) {
        return DB_E_ERRORSINCOMMAND;
      }
      declared += "(" + Utf16ToUtf8(m_tokens[at + 1].text) + ")";
      for (size_t k = at; k < at + 3; ++k) m_pieces[k].clear();
      at += 3;
    }
    if (at != end || declared.empty()) return DB_E_ERRORSINCOMMAND;
    bool known = false;
    CeColumnType type = ParseCeColumnType(declared, &known);
    if (!known) return DB_E_ERRORSINCOMMAND;
    // The whole definition goes into the name's piece; the pieces of the type stay empty and Join
    // skips them. NOCASE folds only the ASCII letters.
    m_pieces[i] = NameText(m_tokens[i]) + " " + declared + (type.type == CeType::kText ? " COLLATE NOCASE" : "");
    *next = end;
    return S_OK;
  }

  HRESULT Token(size_t i) {
    const SqlToken& t = m_tokens[i];
    switch (t.kind) {
      case Kind::kWord:
      case Kind::kBracketName:
        m_pieces[i] = NameText(t);
        return S_OK;
      case Kind::kNumber:
      case Kind::kOperator:
      case Kind::kPunctuation:
        m_pieces[i] = Utf16ToUtf8(t.text);
        return S_OK;
      case Kind::kDate: {
        DATE date = 0;
        if (!ParseCeDateLiteral(t.text, &date)) return DB_E_ERRORSINCOMMAND;
        return Value(i, CeSqlValue{false, {}, date});
      }
      case Kind::kString:
      case Kind::kQuotedString:
        // SQLite orders a number before any text, whatever the text says, so the literal is bound
        // as a DATE number. A text that is no date refuses the statement.
        if (ComparedWithDatetime(i)) {
          DATE date = 0;
          if (!ParseCeDateLiteral(t.text, &date)) return DB_E_ERRORSINCOMMAND;
          return Value(i, CeSqlValue{false, {}, date});
        }
        return Value(i, CeSqlValue{true, t.text, 0.0});
    }
    return DB_E_ERRORSINCOMMAND;
  }

  // Tokens are visited from left to right, so the nth '?' in the text belongs to the nth value.
  HRESULT Value(size_t i, CeSqlValue value) {
    m_pieces[i] = "?";
    m_plan->values.push_back(std::move(value));
    return S_OK;
  }

  // A literal on either side of a comparison with a Datetime column.
  bool ComparedWithDatetime(size_t i) const {
    // With the literal at 7, the operator is at 6 and the column name at 5. "set Due =
    // '2011/03/15'" has the same shape, so an assigned text becomes a date too.
    if (i >= 2 && IsComparison(m_tokens[i - 1]) && IsDatetimeColumnAt(i - 2)) return true;
    return i + 2 < m_tokens.size() && IsComparison(m_tokens[i + 1]) && IsDatetimeColumnAt(i + 2);
  }

  // The column named at `at`: "column" of any table of the statement, or
  // "table.column" (with `at` on either name).
  bool IsDatetimeColumnAt(size_t at) const {
    // Without a lookup no column is known as Datetime, and string literals stay texts.
    if (!IsName(m_tokens[at]) || !m_lookup) return false;
    // A literal on the left leads to the table name in "T.Due", one on the right to the column
    // name, hence the two tests for the dot.
    if (at + 2 < m_tokens.size() && m_tokens[at + 1].Is(Kind::kPunctuation, u".") && IsName(m_tokens[at + 2])) {
      return m_lookup(m_tokens[at].text, m_tokens[at + 2].text).type == CeType::kDatetime;
    }
    if (at >= 2 && m_tokens[at - 1].Is(Kind::kPunctuation, u".") && IsName(m_tokens[at - 2])) {
      return m_lookup(m_tokens[at - 2].text, m_tokens[at].text).type == CeType::kDatetime;
    }
    for (const std::u16string& table : m_tables) {
      CeColumnType type = m_lookup(table, m_tokens[at].text);
      // kDynamic means that this table has no such column; the first table that has it decides.
      if (type.type != CeType::kDynamic) return type.type == CeType::kDatetime;
    }
    return false;
  }

  // Each early return leaves singleTable false; the plan's sql stays complete and can still be run
  // as it is.
  void FindSingleTable() {
    size_t from = 0;
    for (size_t i = 1; i < m_tokens.size(); ++i) {
      if (m_tokens[i].IsWord(u"from")) {
        from = i;
        break;
      }
    }
    // from is 0 when there is no FROM and 1 when no column is named; both are below 2.
    if (from < 2 || from + 1 >= m_tokens.size() || !IsName(m_tokens[from + 1])) return;
    // The columns: "*", or names separated by commas.
    bool star = from == 2 && m_tokens[1].Is(Kind::kOperator, u"*");
    if (!star) {
      for (size_t i = 1; i < from; ++i) {
        // Names sit at odd positions and commas at even ones: "select a, b from T" has a at 1 and
        // b at 3. A literal, a qualified name or an alias breaks the pattern, so no '?' comes
        // before FROM and the values all belong to the rest.
        bool name = (i % 2) == 1;
        if (name ? !IsName(m_tokens[i]) || m_tokens[i].IsWord(u"distinct") || m_tokens[i].IsWord(u"all")
                 : !m_tokens[i].Is(Kind::kPunctuation, u",")) {
          return;
        }
      }
      if ((from - 1) % 2 == 0) return;  // ends with a comma
    }
    size_t after = from + 2;
    // Anything else here, such as an alias, a comma or JOIN, means that more than a plain table
    // follows.
    if (after < m_tokens.size() && !m_tokens[after].IsWord(u"where") && !m_tokens[after].IsWord(u"order")) return;
    for (size_t i = after; i < m_tokens.size(); ++i) {
      if (m_tokens[i].IsWord(u"group") || m_tokens[i].IsWord(u"union") || m_tokens[i].IsWord(u"join") ||
          m_tokens[i].IsWord(u"limit")) {
        return;
      }
    }
    m_plan->singleTable = true;
    // "select a, b from T where c = 1" gives columns "a , b", table "T" and rest "where c = 1".
    m_plan->columns = Join(m_pieces, 1, from);
    m_plan->table = m_pieces[from + 1];
    m_plan->tableName = m_tokens[from + 1].text;
    m_plan->rest = Join(m_pieces, after, m_pieces.size());
  }

  const std::vector<SqlToken>& m_tokens;
  const CeColumnLookup& m_lookup;
  CeStatementPlan* m_plan;
  std::vector<std::u16string> m_tables;
  std::vector<std::string> m_pieces;
};

// Up to six numbers of a date and time text, with the separators between them.
bool SplitNumbers(std::u16string_view text, int* numbers, int* digits, int* count) {
  *count = 0;
  // "1900-01-01 10:30" gives the numbers 1900, 1, 1, 10, 30 with the digit counts 4, 2, 2, 2, 2
  // and a count of 5.
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == u' ' || text[i] == u'T')) ++i;
    if (i >= text.size()) break;
    if (text[i] < u'0' || text[i] > u'9' || *count == 6) return false;
    int value = 0;
    int n = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
      value = value * 10 + (text[i] - u'0');
      // Four digits at most, which also keeps value far from overflowing.
      if (++n > 4) return false;
      ++i;
    }
    numbers[*count] = value;
    digits[(*count)++] = n;
    if (i < text.size()) {
      char16_t separator = text[i];
      bool datePart = *count < 3;
      if (datePart ? (separator == u'/' || separator == u'-' || separator == u'.')
                   : (separator == u':' || (*count == 3 && (separator == u' ' || separator == u'T')))) {
        // A blank or T is left for the skip at the top of the loop.
        if (separator != u' ' && separator != u'T') ++i;
      } else if (!(separator == u' ' || separator == u'T')) {
        return false;
      }
    }
  }
  // A date alone, with h:mm, or with h:mm:ss; four numbers would be an hour without minutes.
  return *count == 3 || *count == 5 || *count == 6;
}

}  // namespace

HRESULT TranslateCeSql(std::u16string_view text, const CeColumnLookup& lookup, CeStatementPlan* plan) {
  *plan = CeStatementPlan{};
  std::vector<SqlToken> tokens;
  if (!TokenizeSql(text, &tokens, nullptr)) return DB_E_ERRORSINCOMMAND;
  if (!tokens.empty() && tokens.back().Is(Kind::kPunctuation, u";")) tokens.pop_back();
  if (tokens.empty()) return DB_E_ERRORSINCOMMAND;
  // Only one closing ";" was removed, so any other one means a second statement or an empty one,
  // and the text is refused.
  for (const SqlToken& token : tokens) {
    if (token.Is(Kind::kPunctuation, u";")) return DB_E_ERRORSINCOMMAND;
  }
  HRESULT hr = Translator(tokens, lookup, plan).Run();
  // Run fills in the kind and the values as it goes, so a failed run would otherwise leave half a
  // plan.
  if (FAILED(hr)) *plan = CeStatementPlan{};
  return hr;
}

HRESULT TranslateCeTableName(std::u16string_view name, CeStatementPlan* plan) {
  *plan = CeStatementPlan{};
  std::vector<SqlToken> tokens;
  // Exactly one name token is accepted, so "a.b" or a name followed by more text is refused.
  if (!TokenizeSql(name, &tokens, nullptr) || tokens.size() != 1 || !IsName(tokens[0])) {
    return DB_E_ERRORSINCOMMAND;
  }
  plan->kind = CeStatementPlan::Kind::kSelect;
  plan->table = NameText(tokens[0]);
  plan->tableName = tokens[0].text;
  plan->columns = "*";
  plan->sql = "select * from " + plan->table;
  plan->singleTable = true;
  return S_OK;
}

bool ParseCeDateLiteral(std::u16string_view text, DATE* date) {
  int numbers[6] = {};
  int digits[6] = {};
  int count = 0;
  if (!SplitNumbers(text, numbers, digits, &count)) return false;
  int year = numbers[0], month = numbers[1], day = numbers[2];
  // The field with four digits is the year: "3/15/2011" has the counts 1, 2, 4 and is read as
  // month 3, day 15. With no such field first or third, as in "11/3/15", the text is refused.
  if (digits[0] != 4) {
    if (digits[2] != 4) return false;  // month/day/year
    month = numbers[0];
    day = numbers[1];
    year = numbers[2];
  }
  int hour = count >= 5 ? numbers[3] : 0;
  int minute = count >= 5 ? numbers[4] : 0;
  int second = count == 6 ? numbers[5] : 0;
  return platform::OleDateFromParts(year, month, day, hour, minute, second, date);
}

}  // namespace platform::data
