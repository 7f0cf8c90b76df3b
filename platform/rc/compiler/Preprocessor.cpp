/*
 * Turns a script and the files it includes into one flat token list, with directives carried out
 * and macros replaced. ProcessFile splits a file into tokens, sends each # line to Directive and
 * passes other tokens through Expand into the output while the current branch is active. Include
 * calls back into ProcessFile, so an included file's tokens land where its #include stood. Macros,
 * open conditionals and output are shared across this nesting, which makes order matter: a #define
 * affects just what is read after it.
 */
#include "Preprocessor.h"

#include "CompileError.h"
#include "Expression.h"
#include "Lexer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace vorbelrc {

namespace {

constexpr int kMaxIncludeDepth = 32;

// Returns false instead of throwing, because the caller knows which location to blame. An empty
// file counts as read and gives empty content.
bool ReadFile(const std::string& path, std::string& content) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  content = buffer.str();
  return !in.bad();
}

// Brings different spellings of one path to a common form, so that the comparisons for sources_
// and once_files_ match. If the path cannot be resolved, it is used as given.
std::string Canonical(const std::string& path) {
  std::error_code ec;
  fs::path canonical = fs::weakly_canonical(path, ec);
  return ec ? path : canonical.string();
}

}  // namespace

std::vector<Token> Preprocessor::Run(const std::string& path) {
  output_.clear();
  ProcessFile(path, nullptr, 0);
  if (!conditions_.empty()) throw CompileError(conditions_.back().where, "#if without #endif");
  Token end;
  end.kind = TokenKind::kEnd;
  end.where = {path, output_.empty() ? 1 : output_.back().where.line};
  output_.push_back(end);
  return std::move(output_);
}

void Preprocessor::ProcessFile(const std::string& path, const SourceLocation* included_from, int depth) {
  std::string content;
  if (!ReadFile(path, content)) {
    if (included_from) throw CompileError(*included_from, "cannot read included file '" + path + "'");
    throw CompileError({path, 0}, "cannot read the script");
  }
  std::string canonical = Canonical(path);
  // A file included several times is listed once, in order of first reading.
  if (std::find(sources_.begin(), sources_.end(), canonical) == sources_.end()) sources_.push_back(canonical);

  // Conditionals opened by the including files are already on the stack. Comparing with this count
  // at the end finds those this file opened and left open.
  size_t conditions_at_start = conditions_.size();
  std::vector<Token> tokens = Tokenize(content, path);
  // Stops before the file's own kEnd, so an included file does not end the combined list early.
  // Run appends the final one.
  for (size_t i = 0; i < tokens.size() && tokens[i].kind != TokenKind::kEnd;) {
    if (tokens[i].kind == TokenKind::kHash) {
      std::vector<Token> line;
      // Relies on the lexer closing a directive line with kEndOfLine. That token is kept in
      // `line`, so a lone # still has a front element and conditions have a terminator.
      for (++i; tokens[i].kind != TokenKind::kEndOfLine; ++i) line.push_back(tokens[i]);
      ++i;
      Token end = tokens[i - 1];
      line.push_back(end);
      Directive(line, path, depth);
      continue;
    }
    if (Active()) {
      std::set<std::string> expanding;
      Expand(tokens[i], output_, expanding);
    }
    ++i;
  }
  if (conditions_.size() > conditions_at_start) {
    throw CompileError(conditions_.back().where, "#if without #endif in the same file");
  }
}

// Replaces a defined name by its value, itself expanded, as the C preprocessor does.
void Preprocessor::Expand(const Token& token, std::vector<Token>& out, std::set<std::string>& active) {
  if (token.kind == TokenKind::kIdentifier && !active.count(token.text)) {
    auto macro = macros_.find(token.text);
    if (macro != macros_.end()) {
      active.insert(token.text);
      for (Token body : macro->second) {
        body.where = token.where;  // errors point at the use, which is where the reader looks
        Expand(body, out, active);
      }
      active.erase(token.text);
      return;
    }
  }
  out.push_back(token);
}

void Preprocessor::Directive(const std::vector<Token>& line, const std::string& current_file, int depth) {
  const Token& name = line.front();
  if (name.kind == TokenKind::kEndOfLine) return;  // a lone '#'
  if (name.kind != TokenKind::kIdentifier) throw CompileError(name.where, "expected a directive after '#'");
  const std::string& d = name.text;

  if (d == "if" || d == "ifdef" || d == "ifndef") {
    // Inside an inactive branch the condition is not evaluated, but an entry is still pushed so
    // that the matching #endif has something to pop.
    bool parent = Active();
    bool value = false;
    if (parent) {
      if (d == "if") {
        value = EvaluateCondition(line);
      } else {
        if (line.size() < 2 || line[1].kind != TokenKind::kIdentifier) {
          throw CompileError(name.where, "#" + d + " needs a name");
        }
        value = macros_.count(line[1].text) != 0;
        if (d == "ifndef") value = !value;
      }
    }
    conditions_.push_back({parent, parent && value, parent && value, false, name.where});
    return;
  }
  if (d == "elif" || d == "else" || d == "endif") {
    if (conditions_.empty()) throw CompileError(name.where, "#" + d + " without #if");
    Conditional& c = conditions_.back();
    if (d == "endif") {
      conditions_.pop_back();
      return;
    }
    if (c.seen_else) throw CompileError(name.where, "#" + d + " after #else");
    if (d == "else") {
      c.seen_else = true;
      c.active = c.parent_active && !c.taken;
    } else {
      // The order of the tests matters: once a branch has been taken, or when the surrounding code
      // is inactive, the condition is not evaluated and cannot raise an error. For `#if 1`
      // followed by `#elif 1`, `taken` is already true and the second branch stays inactive.
      c.active = c.parent_active && !c.taken && EvaluateCondition(line);
    }
    c.taken = c.taken || c.active;
    return;
  }
  // Conditionals are handled above this line because they must be tracked in skipped text too. The
  // directives below, unknown ones included, are ignored there.
  if (!Active()) return;

  if (d == "include") {
    Include(line, current_file, depth);
  } else if (d == "define") {
    Define(line);
  } else if (d == "undef") {
    if (line.size() < 2 || line[1].kind != TokenKind::kIdentifier) throw CompileError(name.where, "#undef needs a name");
    macros_.erase(line[1].text);
  } else if (d == "pragma") {
    if (line.size() > 1 && line[1].kind == TokenKind::kIdentifier && line[1].text == "once") {
      once_files_.insert(Canonical(current_file));
    }
  } else if (d == "error") {
    std::string text;
    // Stops one short of the end to leave out the kEndOfLine token.
    for (size_t i = 1; i + 1 < line.size(); ++i) text += (i > 1 ? " " : "") + line[i].text;
    throw CompileError(name.where, "#error " + text);
  } else {
    throw CompileError(name.where, "unknown directive '#" + d + "'");
  }
}

void Preprocessor::Include(const std::vector<Token>& line, const std::string& current_file, int depth) {
  const Token& name = line.front();
  if (line.size() < 2 || (line[1].kind != TokenKind::kString && line[1].kind != TokenKind::kHeaderName)) {
    throw CompileError(name.where, "#include needs \"file\" or <file>");
  }
  // The script is at depth 0, so files down to depth 32 are read.
  if (depth + 1 > kMaxIncludeDepth) throw CompileError(name.where, "#include nested too deeply");
  const std::string& file = line[1].text;
  std::vector<fs::path> candidates;
  if (line[1].kind == TokenKind::kString) candidates.push_back(fs::path(current_file).parent_path() / file);
  for (const std::string& dir : include_dirs_) candidates.push_back(fs::path(dir) / file);
  for (const fs::path& candidate : candidates) {
    std::error_code ec;
    if (!fs::is_regular_file(candidate, ec)) continue;
    // The first candidate that exists settles the search. If it is marked once and was already
    // seen, the include does nothing, and later folders are not tried.
    if (once_files_.count(Canonical(candidate.string()))) return;
    ProcessFile(candidate.string(), &name.where, depth + 1);
    return;
  }
  throw CompileError(name.where, "included file '" + file + "' not found");
}

void Preprocessor::Define(const std::vector<Token>& line) {
  const Token& directive = line.front();
  if (line.size() < 2 || line[1].kind != TokenKind::kIdentifier) throw CompileError(directive.where, "#define needs a name");
  // As in C, the space decides: `#define X(a)` has parameters and is refused, while `#define X
  // (1)` is a plain value in parentheses.
  if (line.size() > 2 && line[2].kind == TokenKind::kPunct && line[2].text == "(" && !line[2].space_before) {
    throw CompileError(directive.where, "macros with parameters are not supported ('" + line[1].text + "')");
  }
  // Skips the directive and the name and drops kEndOfLine. `#define X` leaves an empty body, which
  // still counts as defined.
  std::vector<Token> body(line.begin() + 2, line.end() - 1);
  auto existing = macros_.find(line[1].text);
  if (existing != macros_.end()) {
    // Locations are not compared, so repeating the same definition, for instance through a header
    // included twice, is accepted.
    auto same = [](const Token& a, const Token& b) { return a.kind == b.kind && a.text == b.text; };
    if (!std::equal(existing->second.begin(), existing->second.end(), body.begin(), body.end(), same)) {
      throw CompileError(directive.where, "'" + line[1].text + "' is defined again with another value");
    }
  }
  macros_[line[1].text] = std::move(body);
}

bool Preprocessor::EvaluateCondition(const std::vector<Token>& line) {
  // defined(X) and defined X are settled before names are replaced.
  std::vector<Token> resolved;
  for (size_t i = 1; i < line.size(); ++i) {
    const Token& t = line[i];
    if (t.kind == TokenKind::kIdentifier && t.text == "defined") {
      bool paren = i + 1 < line.size() && line[i + 1].text == "(" && line[i + 1].kind == TokenKind::kPunct;
      size_t name_at = i + (paren ? 2 : 1);
      if (name_at >= line.size() || line[name_at].kind != TokenKind::kIdentifier) {
        throw CompileError(t.where, "'defined' needs a name");
      }
      Token value = t;
      value.kind = TokenKind::kNumber;
      value.text = macros_.count(line[name_at].text) ? "1" : "0";
      resolved.push_back(value);
      // The loop's own ++i then steps past what was used. For `defined(X)`, i moves to X here and
      // to the closing parenthesis below.
      i = name_at;
      if (paren) {
        if (i + 1 >= line.size() || line[i + 1].text != ")") throw CompileError(t.where, "missing ')' after 'defined('");
        ++i;
      }
      continue;
    }
    std::set<std::string> expanding;
    Expand(t, resolved, expanding);
  }
  // The kEndOfLine token is copied along, so a size of 1 means that nothing else remained. This
  // also catches a condition made up of a macro with an empty body.
  if (resolved.size() == 1) throw CompileError(line.front().where, "#" + line.front().text + " needs a condition");
  size_t pos = 0;
  // Names still present after expansion count as 0, as in C.
  std::int64_t value = ReadExpression(resolved, pos, [](const Token&) -> std::int64_t { return 0; });
  if (resolved[pos].kind != TokenKind::kEndOfLine) {
    throw CompileError(resolved[pos].where, "unexpected " + Describe(resolved[pos]) + " in the condition");
  }
  return value != 0;
}

}  // namespace vorbelrc
