// The one way the resource tool reports a fault in its input: the message and
// the file and line it concerns. Thrown inside the tool, caught in main.
#pragma once

#include "Ast.h"

#include <stdexcept>
#include <string>

namespace vorbelrc {

class CompileError : public std::runtime_error {
 public:
  CompileError(const SourceLocation& where, const std::string& message)
      : std::runtime_error(ToString(where) + ": error: " + message), where_(where) {}

  const SourceLocation& where() const { return where_; }

 private:
  SourceLocation where_;
};

}  // namespace vorbelrc
