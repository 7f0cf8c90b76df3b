/*
 * Turns one SQL Server Compact statement into a SqlCePlan: SQLite text, the values to bind to it,
 * and the column types SQLite cannot tell. TranslateSqlCe splits the text into tokens and gives
 * them to a Translator, which chooses the kind of statement by its first word and collects the
 * tables it names. Most statements are then rewritten token by token into pieces that are joined
 * with spaces, while CREATE TABLE, ALTER TABLE and DROP INDEX have their text built anew. Quoted
 * text never reaches the SQL; it becomes a `?` with a binding. A failure leaves an empty plan and
 * a message.
 */
#include "platform/data/SqlCeTranslator.h"

#include "platform/base/Utf.h"
#include "platform/data/CeSqlTranslator.h"
#include "platform/data/SqlLexer.h"

#include <map>
#include <optional>

namespace platform::data {
namespace {

using Kind = SqlTokenKind;

// Words that end a table name's alias position, or that are no alias.
bool IsClauseWord(const SqlToken& token) {
  // Without these words, `from T where ...` would give T the alias `where`, and `update T set ...`
  // the alias `set`.
  for (const char16_t* word : {u"where", u"on", u"left", u"right", u"inner", u"outer", u"join", u"cross", u"full",
                               u"order", u"group", u"having", u"union", u"set", u"values", u"end", u"as", u"and",
                               u"or", u"not", u"from", u"select", u"into", u"is", u"null", u"in", u"like"}) {
    if (token.IsWord(word)) return true;
  }
  return false;
}

// Double-quoted text counts as a name here, not as a string value. Brackets and quotes also let a
// clause word serve as a name, as in `[order]`.
bool IsName(const SqlToken& token) {
  if (token.kind == Kind::kBracketName || token.kind == Kind::kQuotedString) return true;
  return token.kind == Kind::kWord && token.text.rfind(u"@@", 0) != 0 && !IsClauseWord(token);
}

// The `=` of an UPDATE's SET list passes as well, which is how ColumnOfValue finds the column
// being assigned.
bool IsComparison(const SqlToken& token) {
  if (token.kind != Kind::kOperator) return false;
  for (const char16_t* op : {u"=", u"<>", u"!=", u"<", u">", u"<=", u">="}) {
    if (token.text == op) return true;
  }
  return false;
}

bool IsPunct(const SqlToken& token, const char16_t* text) { return token.Is(Kind::kPunctuation, text); }

// A name as SQLite reads it: words as written, the others quoted.
std::string NameText(const SqlToken& token) {
  if (token.kind == Kind::kWord) return Utf16ToUtf8(token.text);
  std::string quoted = "\"";
  // A quote inside the name is doubled: a"b comes out as "a""b". Going byte by byte is sound
  // because no part of a longer UTF-8 sequence equals the quote.
  for (char c : Utf16ToUtf8(token.text)) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

std::string Join(const std::vector<std::string>& pieces) {
  std::string text;
  for (const std::string& piece : pieces) {
    // An empty piece adds no space. The spaces put around a dot, as in `o . Day`, do not matter to
    // SQLite.
    if (piece.empty()) continue;
    if (!text.empty()) text += ' ';
    text += piece;
  }
  return text;
}

constexpr size_t kNone = static_cast<size_t>(-1);

// The index of the ")" that closes the "(" at `open`; kNone when none does.
size_t Closing(const std::vector<SqlToken>& tokens, size_t open, size_t end) {
  int depth = 0;
  for (size_t i = open; i < end; ++i) {
    if (IsPunct(tokens[i], u"(")) ++depth;
    // In `( a ( b ) )` the first ")" brings the depth from 2 to 1 and the second to 0, so the
    // second is the match.
    if (IsPunct(tokens[i], u")") && --depth == 0) return i;
  }
  return kNone;
}

// [from, to) split at the commas outside parentheses.
std::vector<std::pair<size_t, size_t>> SplitList(const std::vector<SqlToken>& tokens, size_t from, size_t to) {
  std::vector<std::pair<size_t, size_t>> items;
  int depth = 0;
  size_t start = from;
  for (size_t i = from; i < to; ++i) {
    if (IsPunct(tokens[i], u"(")) ++depth;
    if (IsPunct(tokens[i], u")")) --depth;
    if (depth == 0 && IsPunct(tokens[i], u",")) {
      items.emplace_back(start, i);
      start = i + 1;
    }
  }
  items.emplace_back(start, to);
  return items;
}

// Translates a single statement and is used once. It borrows the tokens, the lookup and the plan,
// which must outlive it, and the token list must not be empty because Run reads its front.
class Translator {
 public:
  Translator(const std::vector<SqlToken>& tokens, const SqlCeColumnLookup& lookup, SqlCePlan* plan)
      : m_tokens(tokens), m_lookup(lookup), m_plan(plan), m_pieces(tokens.size()) {}

  HRESULT Run() {
    const SqlToken& first = m_tokens.front();
    using PlanKind = SqlCePlan::Kind;
    if (first.IsWord(u"select")) {
      m_plan->kind = PlanKind::kSelect;
    } else if (first.IsWord(u"insert")) {
      m_plan->kind = PlanKind::kInsert;
    } else if (first.IsWord(u"update")) {
      m_plan->kind = PlanKind::kUpdate;
    } else if (first.IsWord(u"delete")) {
      m_plan->kind = PlanKind::kDelete;
    } else if (first.IsWord(u"create") || first.IsWord(u"drop") || first.IsWord(u"alter")) {
      m_plan->kind = PlanKind::kSchema;
    } else if (first.IsWord(u"set")) {
      return IdentityInsert();
    } else {
      return Fail(0);
    }
    // The order matters: CollectTables needs the kind to recognise a DELETE's target, and Token
    // needs both the tables and the insert columns to find the column a value goes with.
    CollectTables();
    if (m_plan->kind == PlanKind::kSchema) return Schema();
    if (m_plan->kind == PlanKind::kInsert) MapInsertValues();
    for (size_t i = 0; i < m_tokens.size(); ++i) {
      HRESULT hr = Token(i);
      if (FAILED(hr)) return hr;
    }
    if (m_plan->kind == PlanKind::kSelect) {
      HRESULT hr = ExpressionColumns();
      if (FAILED(hr)) return hr;
    }
    m_plan->sql = Join(m_pieces);
    return S_OK;
  }

  const std::u16string& Error() const { return m_error; }

 private:
  // Sets the message and returns the error code, so callers can write `return Fail(i)`. An index
  // past the last token is allowed and quotes nothing.
  HRESULT Fail(size_t at) {
    m_error = u"The statement cannot be read near `";
    m_error += at < m_tokens.size() ? m_tokens[at].text : u"";
    m_error += u"`.";
    return DB_E_ERRORSINCOMMAND;
  }

  // set identity_insert T on|off
  HRESULT IdentityInsert() {
    const size_t n = m_tokens.size();
    // When the statement is too short, the last token present is blamed: `set identity_insert T`
    // has three tokens and fails at index 2, quoting T.
    if (n < 2 || !m_tokens[1].IsWord(u"identity_insert")) return Fail(n < 2 ? 0 : 1);
    if (n < 3 || !IsName(m_tokens[2])) return Fail(n < 3 ? 1 : 2);
    if (n != 4 || (!m_tokens[3].IsWord(u"on") && !m_tokens[3].IsWord(u"off"))) return Fail(n < 4 ? 2 : 3);
    // No SQL is produced for this statement; the plan carries just the table and the switch.
    m_plan->kind = SqlCePlan::Kind::kIdentityInsert;
    m_plan->table = m_tokens[2].text;
    m_plan->identityInsert = m_tokens[3].IsWord(u"on");
    return S_OK;
  }

  // --- tables and columns ---

  // Every table the statement names, with its alias: after FROM, JOIN,
  // INTO, UPDATE, TABLE, and ON of CREATE INDEX.
  void CollectTables() {
    // ON comes before a table only in CREATE INDEX. In a join it starts a condition, so it must
    // not count there.
    bool index = m_tokens.size() > 1 && (m_tokens[1].IsWord(u"index") || m_tokens[1].IsWord(u"unique"));
    for (size_t i = 0; i + 1 < m_tokens.size(); ++i) {
      const SqlToken& t = m_tokens[i];
      bool before = t.IsWord(u"from") || t.IsWord(u"join") || t.IsWord(u"into") || t.IsWord(u"update") ||
                    t.IsWord(u"table") || (index && t.IsWord(u"on"));
      if (!before || !IsName(m_tokens[i + 1])) continue;
      std::u16string table = m_tokens[i + 1].text;
      // A table without an alias is listed under its own name. `from Orders as o` and `from Orders
      // o` both store (o, Orders).
      std::u16string alias = table;
      if (i + 3 < m_tokens.size() && m_tokens[i + 2].IsWord(u"as") && IsName(m_tokens[i + 3])) {
        alias = m_tokens[i + 3].text;
      } else if (i + 2 < m_tokens.size() && IsName(m_tokens[i + 2])) {
        alias = m_tokens[i + 2].text;
      }
      m_tables.emplace_back(alias, table);
      bool target = t.IsWord(u"into") || t.IsWord(u"update") || t.IsWord(u"table") ||
                    (t.IsWord(u"from") && m_plan->kind == SqlCePlan::Kind::kDelete);
      // The first target wins, so in `delete from T where Id in (select Id from U)` the plan's
      // table stays T.
      if (m_plan->table.empty() && target) m_plan->table = table;
    }
  }

  // Asks the lookup about each collected table in statement order and takes the first known
  // answer. An unqualified name that two tables share therefore gets its type from the table named
  // first.
  SqlCeColumnType Column(const std::u16string* qualifier, const std::u16string& column) const {
    if (!m_lookup) return {};
    for (const auto& [alias, table] : m_tables) {
      // The qualifier may be the alias or the table's own name, in any case.
      if (qualifier != nullptr && CompareNoCase(*qualifier, alias) != 0 && CompareNoCase(*qualifier, table) != 0) {
        continue;
      }
      SqlCeColumnType type = m_lookup(table, column);
      if (type.known) return type;
    }
    return {};
  }

  // The column named by the reference that ends at `last` (name or alias.name).
  SqlCeColumnType ColumnEndingAt(size_t last) const {
    if (!IsName(m_tokens[last])) return {};
    // Steps back over a qualifier: for `o.Day` with `last` on Day, o is two tokens earlier.
    if (last >= 2 && IsPunct(m_tokens[last - 1], u".") && IsName(m_tokens[last - 2])) {
      return Column(&m_tokens[last - 2].text, m_tokens[last].text);
    }
    return Column(nullptr, m_tokens[last].text);
  }

  // The column a value at `i` goes with: the other side of a comparison, or
  // its place in an INSERT's value list.
  SqlCeColumnType ColumnOfValue(size_t i) const {
    // For `Day = ?` the column ends two tokens before the value, and ColumnEndingAt works out
    // whether it has a qualifier.
    if (i >= 2 && IsComparison(m_tokens[i - 1])) return ColumnEndingAt(i - 2);
    if (i + 2 < m_tokens.size() && IsComparison(m_tokens[i + 1])) {
      size_t last = i + 2;
      // For `? = o.Day` the name after the comparison is only the qualifier, so `last` moves on
      // from o to Day.
      if (last + 2 < m_tokens.size() && IsPunct(m_tokens[last + 1], u".")) last += 2;
      return ColumnEndingAt(last);
    }
    auto it = m_insertColumns.find(i);
    if (it != m_insertColumns.end()) return Column(nullptr, it->second);
    return {};
  }

  // insert into T (a, b) values (x, y): x goes with a, y with b.
  void MapInsertValues() {
    size_t open = 0;
    while (open < m_tokens.size() && !IsPunct(m_tokens[open], u"(")) ++open;
    size_t close = Closing(m_tokens, open, m_tokens.size());
    if (close == kNone || close + 2 >= m_tokens.size() || !m_tokens[close + 1].IsWord(u"values")) {
      return;
    }
    size_t valuesClose = Closing(m_tokens, close + 2, m_tokens.size());
    if (!IsPunct(m_tokens[close + 2], u"(") || valuesClose == kNone) return;
    auto columns = SplitList(m_tokens, open + 1, close);
    auto values = SplitList(m_tokens, close + 3, valuesClose);
    for (const auto& column : columns) {
      if (column.second - column.first == 1) m_plan->insertColumns.push_back(m_tokens[column.first].text);
    }
    for (size_t k = 0; k < columns.size() && k < values.size(); ++k) {
      // A value of several tokens, such as a cast, is passed over, but it still takes its place in
      // the list, so later values stay paired with their own columns.
      if (columns[k].second - columns[k].first == 1 && values[k].second - values[k].first == 1) {
        m_insertColumns[values[k].first] = m_tokens[columns[k].first].text;
      }
    }
  }

  // --- tokens of SELECT, INSERT, UPDATE and DELETE ---

  HRESULT Token(size_t i) {
    const SqlToken& t = m_tokens[i];
    switch (t.kind) {
      case Kind::kWord:
        if (t.text.rfind(u"@@", 0) == 0) {
          if (!t.IsWord(u"@@identity")) return Fail(i);
          m_pieces[i] = "?";
          m_plan->bindings.push_back({SqlCeBinding::Kind::kIdentity, 0, {}});
          return S_OK;
        }
        // Functions the dialect does not offer are stopped here: `len(Name)` fails at `len`, since
        // MayOpen does not list it.
        if (i + 1 < m_tokens.size() && IsPunct(m_tokens[i + 1], u"(") && !MayOpen(i)) return Fail(i);
        m_pieces[i] = NameText(t);
        return S_OK;
      case Kind::kBracketName:
      case Kind::kQuotedString:
        m_pieces[i] = NameText(t);
        return S_OK;
      case Kind::kNumber:
      case Kind::kOperator:
        m_pieces[i] = Utf16ToUtf8(t.text);
        return S_OK;
      case Kind::kPunctuation:
        if (t.text == u"?") {
          m_pieces[i] = "?";
          // The index is taken before the parameter's type is appended. `a = ? and b = 'x' and c =
          // ?` gives the bindings parameter 0, a literal and parameter 1, with two entries in
          // parameters.
          m_plan->bindings.push_back({SqlCeBinding::Kind::kParameter, m_plan->parameters.size(), {}});
          m_plan->parameters.push_back(ColumnOfValue(i));
          return S_OK;
        }
        // TranslateSqlCe has already removed one closing semicolon, so one found here would
        // separate two statements.
        if (t.text == u";") return Fail(i);
        m_pieces[i] = Utf16ToUtf8(t.text);
        return S_OK;
      case Kind::kString: {
        SqlCeLiteral literal{true, t.text, 0.0};
        // Text that goes with a datetime column is bound as a DATE number instead of a string, and
        // text that does not parse as a date fails the whole statement. With any other column, or
        // none, the text is bound as written.
        if (ColumnOfValue(i).IsDatetime()) {
          DATE date = 0;
          if (!ParseCeDateLiteral(t.text, &date)) {
            m_error = u"The text `" + t.text + u"` is no date.";
            return DB_E_CANTCONVERTVALUE;
          }
          literal = SqlCeLiteral{false, {}, date};
        }
        m_pieces[i] = "?";
        m_plan->bindings.push_back({SqlCeBinding::Kind::kLiteral, 0, std::move(literal)});
        return S_OK;
      }
      case Kind::kDate:
        return Fail(i);
    }
    return Fail(i);
  }

  // Whether the word at `i` may stand before "(": a function of the dialect,
  // a keyword before a parenthesised condition or subquery, a clause that
  // takes a list, a table's column list, or a type in a cast.
  bool MayOpen(size_t i) const {
    for (const char16_t* word : {u"count", u"cast", u"max", u"min", u"sum", u"avg", u"coalesce", u"abs", u"upper",
                                 u"lower", u"in", u"exists", u"values", u"key", u"unique", u"and", u"or", u"not",
                                 u"where", u"when", u"then", u"else", u"from", u"join", u"on", u"set", u"by",
                                 u"having", u"select"}) {
      if (m_tokens[i].IsWord(word)) return true;
    }
    // The first token has none before it to look at.
    if (i == 0) return false;
    const SqlToken& before = m_tokens[i - 1];
    // These admit a name chosen by the user or a type: `into T (`, `on T (`, `table T (`, and `as
    // nvarchar(` inside a cast.
    return before.IsWord(u"into") || before.IsWord(u"on") || before.IsWord(u"table") || before.IsWord(u"as");
  }

  // --- the types of a select list's expressions ---

  HRESULT ExpressionColumns() {
    size_t from = 1;
    if (from < m_tokens.size() && (m_tokens[from].IsWord(u"distinct") || m_tokens[from].IsWord(u"all"))) ++from;
    size_t to = from;
    for (int depth = 0; to < m_tokens.size(); ++to) {
      if (IsPunct(m_tokens[to], u"(")) ++depth;
      if (IsPunct(m_tokens[to], u")")) --depth;
      // Only a FROM outside parentheses ends the list; one inside a subquery is at depth 1 or
      // more. Without any FROM the list runs to the end of the statement.
      if (depth == 0 && m_tokens[to].IsWord(u"from")) break;
    }
    if (to == from) return Fail(from);
    for (auto [a, b] : SplitList(m_tokens, from, to)) {
      if (a == b) return Fail(a);
      // A trailing alias: "AS name", or a name after an expression.
      if (b - a >= 3 && m_tokens[b - 2].IsWord(u"as") && IsName(m_tokens[b - 1])) {
        // Only the local copy of the range shrinks: `max(Day) as d` is then judged as `max(Day)`.
        b -= 2;
      } else if (b - a >= 2 && IsName(m_tokens[b - 1]) &&
                 (IsPunct(m_tokens[b - 2], u")") || IsName(m_tokens[b - 2]) ||
                  m_tokens[b - 2].kind == Kind::kNumber || m_tokens[b - 2].kind == Kind::kString)) {
        b -= 1;
      }
      // SQLite reports a declared type for these columns itself, so an entry here would put the
      // later ones out of step.
      if (IsColumnReference(a, b)) continue;
      m_plan->expressionColumns.push_back(ExpressionType(a, b));
    }
    return S_OK;
  }

  bool IsColumnReference(size_t a, size_t b) const {
    size_t n = b - a;
    // `*` and `o.*` stand for columns of tables, so they count as references without a lookup.
    if (n == 1 && m_tokens[a].Is(Kind::kOperator, u"*")) return true;
    if (n == 3 && IsName(m_tokens[a]) && IsPunct(m_tokens[a + 1], u".") && m_tokens[a + 2].Is(Kind::kOperator, u"*")) {
      return true;
    }
    if ((n == 1 || (n == 3 && IsPunct(m_tokens[a + 1], u"."))) && IsName(m_tokens[b - 1])) {
      return ColumnEndingAt(b - 1).known;
    }
    return false;
  }

  // Judges an expression mostly by its first token and takes the fallback type when no rule fits.
  SqlCeColumnType ExpressionType(size_t a, size_t b) const {
    // Peels outer parentheses only if the first one closes at the very end. `((1))` becomes `1`,
    // but `(a) + (b)` stays whole because its first one closes early.
    while (b - a >= 2 && IsPunct(m_tokens[a], u"(") && Closing(m_tokens, a, b) == b - 1) {
      ++a;
      --b;
    }
    const SqlToken& head = m_tokens[a];
    if (head.IsWord(u"count")) return ParseSqlCeColumnType("INT");
    if (head.IsWord(u"@@identity") && b - a == 1) return ParseSqlCeColumnType("BIGINT");
    if (head.IsWord(u"cast") && a + 1 < b && IsPunct(m_tokens[a + 1], u"(")) {
      size_t close = Closing(m_tokens, a + 1, b);
      int depth = 0;
      for (size_t i = a + 1; close != kNone && i < close; ++i) {
        if (IsPunct(m_tokens[i], u"(")) ++depth;
        if (IsPunct(m_tokens[i], u")")) --depth;
        // Depth 1 is the cast's own level, so the AS of a cast nested inside it is not mistaken
        // for this one.
        if (depth == 1 && m_tokens[i].IsWord(u"as")) {
          std::string type;
          // The tokens are put together without spaces, so `nvarchar ( 10 )` is parsed as
          // `nvarchar(10)`.
          for (size_t k = i + 1; k < close; ++k) type += Utf16ToUtf8(m_tokens[k].text);
          SqlCeColumnType parsed = ParseSqlCeColumnType(type);
          if (parsed.known) return parsed;
          break;
        }
      }
    }
    bool aggregate = head.IsWord(u"max") || head.IsWord(u"min") || head.IsWord(u"sum") || head.IsWord(u"avg");
    if (aggregate && b - a >= 4 && IsPunct(m_tokens[a + 1], u"(") && IsPunct(m_tokens[b - 1], u")")) {
      // `max(Day)` has 4 tokens and `max(o.Day)` has 6 with a dot at the fourth; both take the
      // column's own type. Anything longer, such as `max(a + b)`, is not looked up.
      bool plain = b - a == 4 || (b - a == 6 && IsPunct(m_tokens[a + 3], u"."));
      if (plain) {
        SqlCeColumnType type = ColumnEndingAt(b - 2);
        if (type.known) return type;
      }
    }
    if (head.IsWord(u"case")) {
      // INT only if each THEN and ELSE is followed by a number without point or exponent: `then 1
      // else 0` qualifies, `then 1 else 0.5` does not.
      bool integers = true;
      for (size_t i = a; i + 1 < b; ++i) {
        if (m_tokens[i].IsWord(u"then") || m_tokens[i].IsWord(u"else")) {
          const SqlToken& value = m_tokens[i + 1];
          if (value.kind != Kind::kNumber || value.text.find_first_of(u".eE") != std::u16string::npos) integers = false;
        }
      }
      if (integers) return ParseSqlCeColumnType("INT");
    }
    if (b - a == 1 && head.kind == Kind::kNumber) {
      // `3` is INT, while `3.0` and `1e5` are FLOAT.
      return ParseSqlCeColumnType(head.text.find_first_of(u".eE") == std::u16string::npos ? "INT" : "FLOAT");
    }
    return SqlCeExpressionFallbackType();
  }

  // --- CREATE, DROP and ALTER ---

  HRESULT Schema() {
    for (const SqlToken& token : m_tokens) {
      if (token.kind == Kind::kString || token.kind == Kind::kDate || IsPunct(token, u"?") ||
          token.text.rfind(u"@@", 0) == 0) {
        return Fail(0);  // no values in a schema statement
      }
    }
    size_t n = m_tokens.size();
    bool table = n >= 3 && m_tokens[1].IsWord(u"table") && IsName(m_tokens[2]);
    if (m_tokens[0].IsWord(u"create") && table) return CreateTable();
    if (m_tokens[0].IsWord(u"alter") && table && n >= 5 && m_tokens[3].IsWord(u"add")) return AlterAdd();
    if (m_tokens[0].IsWord(u"drop") && n == 5 && m_tokens[1].IsWord(u"index") && IsName(m_tokens[2]) &&
        IsPunct(m_tokens[3], u".") && IsName(m_tokens[4])) {
      m_plan->sql = "DROP INDEX " + NameText(m_tokens[4]);
      return S_OK;
    }
    bool index = m_tokens[0].IsWord(u"create") &&
                 ((n > 1 && m_tokens[1].IsWord(u"index")) || (n > 2 && m_tokens[1].IsWord(u"unique") && m_tokens[2].IsWord(u"index")));
    if (!index && !(m_tokens[0].IsWord(u"drop") && table && n == 3)) return Fail(0);
    for (size_t i = 0; i < n; ++i) {
      HRESULT hr = Token(i);
      if (FAILED(hr)) return hr;
    }
    m_plan->sql = Join(m_pieces);
    return S_OK;
  }

  HRESULT CreateTable() {
    if (m_tokens.size() < 5 || !IsPunct(m_tokens[3], u"(")) return Fail(3);
    size_t close = Closing(m_tokens, 3, m_tokens.size());
    // The parenthesis must close on the last token, so nothing may follow the column list. The
    // first token after it is the one blamed.
    if (close != m_tokens.size() - 1) return Fail(close == kNone ? 3 : close + 1);
    std::string sql = "CREATE TABLE " + NameText(m_tokens[2]) + " (";
    bool first = true;
    for (auto [a, b] : SplitList(m_tokens, 4, close)) {
      std::string definition;
      HRESULT hr = TableElement(a, b, true, &definition);
      if (FAILED(hr)) return hr;
      sql += (first ? "" : ", ") + definition;
      first = false;
    }
    m_plan->sql = sql + ")";
    return S_OK;
  }

  HRESULT AlterAdd() {
    size_t at = 4;
    if (at < m_tokens.size() && m_tokens[at].IsWord(u"column")) ++at;
    std::string definition;
    // Everything left is read as one definition. Passing false for `keys` refuses table
    // constraints and primary keys, and SQLite cannot add a primary key column to an existing
    // table.
    HRESULT hr = TableElement(at, m_tokens.size(), false, &definition);
    if (FAILED(hr)) return hr;
    m_plan->sql = "ALTER TABLE " + NameText(m_tokens[2]) + " ADD COLUMN " + definition;
    return S_OK;
  }

  // A name list "(a, b)" at `open`; *next is the token after ")".
  HRESULT NameList(size_t open, size_t end, std::string* text, size_t* next) {
    if (open >= end || !IsPunct(m_tokens[open], u"(")) return Fail(open);
    size_t close = Closing(m_tokens, open, end);
    if (close == kNone) return Fail(open);
    *text = "(";
    bool first = true;
    for (auto [a, b] : SplitList(m_tokens, open + 1, close)) {
      // An item is a name, optionally followed by ASC or DESC, so `(a, b desc)` passes, while an
      // empty item or an expression fails.
      if (b - a < 1 || b - a > 2 || !IsName(m_tokens[a])) return Fail(a);
      if (b - a == 2 && !m_tokens[a + 1].IsWord(u"asc") && !m_tokens[a + 1].IsWord(u"desc")) return Fail(a + 1);
      *text += (first ? "" : ", ") + NameText(m_tokens[a]);
      if (b - a == 2) *text += " " + Utf16ToUtf8(m_tokens[a + 1].text);
      first = false;
    }
    *text += ")";
    *next = close + 1;
    return S_OK;
  }

  // A column definition or (in CREATE TABLE) a table constraint in [a, b).
  HRESULT TableElement(size_t a, size_t b, bool keys, std::string* out) {
    if (a >= b) return Fail(a);
    size_t i = a;
    std::string constraint;
    if (m_tokens[i].IsWord(u"constraint")) {
      if (!keys || i + 1 >= b || !IsName(m_tokens[i + 1])) return Fail(i);
      constraint = "CONSTRAINT " + NameText(m_tokens[i + 1]) + " ";
      i += 2;
    }
    if (i < b && (m_tokens[i].IsWord(u"primary") || m_tokens[i].IsWord(u"unique"))) {
      bool primary = m_tokens[i].IsWord(u"primary");
      if (!keys) return Fail(i);
      // The increment happens only for PRIMARY. Either way `i` then stands on the last keyword,
      // KEY or UNIQUE, and the name list starts right after it.
      if (primary && (++i >= b || !m_tokens[i].IsWord(u"key"))) return Fail(i);
      std::string names;
      size_t next = 0;
      HRESULT hr = NameList(i + 1, b, &names, &next);
      if (FAILED(hr)) return hr;
      if (next != b) return Fail(next);
      *out = constraint + (primary ? "PRIMARY KEY " : "UNIQUE ") + names;
      return S_OK;
    }
    // A constraint name must be followed by a key, not by a column. Testing it first also keeps
    // m_tokens[i] from being read when the name was the element's last token.
    if (!constraint.empty() || !IsName(m_tokens[i])) return Fail(i);
    std::string name = NameText(m_tokens[i++]);
    // The type: its words, and "(n)".
    std::string declared;
    // Stopping at constraint words keeps `int not null` from being read as a type of three words.
    while (i < b && m_tokens[i].kind == Kind::kWord && !IsConstraintWord(m_tokens[i])) {
      declared += (declared.empty() ? "" : " ") + Utf16ToUtf8(m_tokens[i++].text);
    }
    // Only one number is accepted in the parentheses. With `numeric(10, 2)` they are left unread
    // and the definition is refused further down.
    if (i + 2 < b && IsPunct(m_tokens[i], u"(") && m_tokens[i + 1].kind == Kind::kNumber &&
        IsPunct(m_tokens[i + 2], u")")) {
      declared += "(" + Utf16ToUtf8(m_tokens[i + 1].text) + ")";
      i += 3;
    }
    SqlCeColumnType type = ParseSqlCeColumnType(declared);
    if (!type.known) return Fail(a + 1);
    bool identity = false, primary = false, notNull = false, unique = false;
    // The options may come in any order and may repeat. A word with no branch here, such as
    // DEFAULT, fails the definition.
    while (i < b) {
      const SqlToken& t = m_tokens[i];
      if (t.IsWord(u"identity")) {
        identity = true;
        ++i;
        // IDENTITY(1, 1) only: numbering starts at 1 and counts up by 1.
        if (i < b && IsPunct(m_tokens[i], u"(")) {
          if (i + 4 >= b || !m_tokens[i + 1].Is(Kind::kNumber, u"1") || !IsPunct(m_tokens[i + 2], u",") ||
              !m_tokens[i + 3].Is(Kind::kNumber, u"1") || !IsPunct(m_tokens[i + 4], u")")) {
            return Fail(i);
          }
          i += 5;
        }
      } else if (t.IsWord(u"primary") && i + 1 < b && m_tokens[i + 1].IsWord(u"key")) {
        primary = true;
        i += 2;
      } else if (t.IsWord(u"not") && i + 1 < b && m_tokens[i + 1].IsWord(u"null")) {
        notNull = true;
        i += 2;
      } else if (t.IsWord(u"null")) {
        ++i;
      } else if (t.IsWord(u"unique")) {
        unique = true;
        ++i;
      } else {
        return Fail(i);
      }
    }
    if (primary && !keys) return Fail(a);
    std::string text = name + " ";
    if (identity) {
      // The rowid: only an integer key can be one.
      if (!primary || !keys || (type.type != DBTYPE_I4 && type.type != DBTYPE_I8)) return Fail(a);
      // SQLite allows AUTOINCREMENT only on a column declared exactly INTEGER PRIMARY KEY, so the
      // declared type is replaced: `Id int identity primary key` becomes `Id INTEGER PRIMARY KEY
      // AUTOINCREMENT`.
      text += "INTEGER PRIMARY KEY AUTOINCREMENT";
    } else {
      text += declared;
      // Makes comparisons and indexes on the column ignore case, which SQLite's NOCASE does for
      // ASCII letters only.
      if (type.IsText()) text += " COLLATE NOCASE";
      if (primary) text += " PRIMARY KEY";
    }
    if (notNull) text += " NOT NULL";
    if (unique) text += " UNIQUE";
    *out = text;
    return S_OK;
  }

  static bool IsConstraintWord(const SqlToken& token) {
    // DEFAULT, REFERENCES and CHECK are listed although TableElement has no branch for them, so
    // that they end the type and are then blamed by name.
    for (const char16_t* word : {u"identity", u"primary", u"not", u"null", u"unique", u"constraint", u"default",
                                 u"references", u"check"}) {
      if (token.IsWord(word)) return true;
    }
    return false;
  }

  const std::vector<SqlToken>& m_tokens;
  const SqlCeColumnLookup& m_lookup;
  SqlCePlan* m_plan;
  // Has one slot for each token, filled by Token at the same index.
  std::vector<std::string> m_pieces;
  std::vector<std::pair<std::u16string, std::u16string>> m_tables;  // (alias, table)
  std::map<size_t, std::u16string> m_insertColumns;                 // value token -> column
  std::u16string m_error;
};

}  // namespace

// Both outputs are reset first, so nothing from an earlier call remains. On success the message is
// empty; on failure the plan is.
HRESULT TranslateSqlCe(std::u16string_view text, const SqlCeColumnLookup& lookup, SqlCePlan* plan,
                       std::u16string* error) {
  *plan = SqlCePlan{};
  error->clear();
  std::vector<SqlToken> tokens;
  size_t offset = 0;
  // The lexer's offset counts from 0, while the message counts characters from 1.
  if (!TokenizeSql(text, &tokens, &offset, SqlLexOptions{true, true})) {
    *error = u"The statement cannot be read at character " + Utf8ToUtf16(std::to_string(offset + 1)) + u".";
    return DB_E_ERRORSINCOMMAND;
  }
  // One closing semicolon is allowed. A text of just `;` becomes empty and is caught by the next
  // check, which also guarantees Run its first token.
  if (!tokens.empty() && tokens.back().Is(Kind::kPunctuation, u";")) tokens.pop_back();
  if (tokens.empty()) {
    *error = u"The statement is empty.";
    return DB_E_ERRORSINCOMMAND;
  }
  Translator translator(tokens, lookup, plan);
  HRESULT hr = translator.Run();
  // Run fills the plan as it goes, so a late failure would otherwise leave bindings and types
  // without SQL.
  if (FAILED(hr)) {
    *error = translator.Error();
    *plan = SqlCePlan{};
  }
  return hr;
}

}  // namespace platform::data
