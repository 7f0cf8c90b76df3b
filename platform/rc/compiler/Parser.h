// Turns the preprocessed tokens of a script into its statements.
//
// Grammar so far (keywords in any case):
//   script      := { statement }
//   statement   := LANGUAGE expr , expr
//                | STRINGTABLE { option } (BEGIN | '{') { entry } (END | '}')
//   option      := memory flag (DISCARDABLE, MOVEABLE, FIXED, PURE, IMPURE,
//                  PRELOAD, LOADONCALL, SHARED, NONSHARED)
//                | LANGUAGE expr , expr | VERSION expr | CHARACTERISTICS expr
//   entry       := expr [,] string
// Anything else, including resource kinds the tool does not know yet, is an
// error at its file and line.
#pragma once

#include "Ast.h"
#include "Token.h"

#include <vector>

namespace vorbelrc {

Script Parse(const std::vector<Token>& tokens, const std::string& path);

}  // namespace vorbelrc
