// The C preprocessor subset resource scripts need: #include of headers with
// the ids ("file" next to the including file first, then the -I folders;
// <file> only in the -I folders), object-like #define and #undef, #ifdef,
// #ifndef, #if, #elif, #else, #endif, #error, and #pragma (once is honoured,
// code_page and others are ignored: scripts are UTF-8). Defined names are
// replaced in the token stream handed to the parser. Function-like macros and
// unknown directives are errors.
#pragma once

#include "Token.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vorbelrc {

class Preprocessor {
 public:
  explicit Preprocessor(std::vector<std::string> include_dirs) : include_dirs_(std::move(include_dirs)) {}

  // The script's tokens with directives done and names replaced, ending in kEnd.
  std::vector<Token> Run(const std::string& path);

  // Every file read, the script first, for the build's dependency list.
  const std::vector<std::string>& sources() const { return sources_; }

 private:
  struct Conditional {
    bool parent_active;
    bool active;
    bool taken;  // some branch of this #if chain has been active
    bool seen_else;
    SourceLocation where;
  };

  void ProcessFile(const std::string& path, const SourceLocation* included_from, int depth);
  void Directive(const std::vector<Token>& line, const std::string& current_file, int depth);
  void Include(const std::vector<Token>& line, const std::string& current_file, int depth);
  void Define(const std::vector<Token>& line);
  bool EvaluateCondition(const std::vector<Token>& line);
  void Expand(const Token& token, std::vector<Token>& out, std::set<std::string>& active);
  bool Active() const { return conditions_.empty() || conditions_.back().active; }

  std::vector<std::string> include_dirs_;
  std::map<std::string, std::vector<Token>> macros_;
  std::vector<Conditional> conditions_;
  std::set<std::string> once_files_;
  std::vector<std::string> sources_;
  std::vector<Token> output_;
};

}  // namespace vorbelrc
