// Integer expressions as ids and #if conditions use them: numbers, names,
// parentheses, unary - ~ ! and the C binary operators with C precedence.
// Reading stops at the first token that cannot continue the expression, so
// `IDS_FIRST + 2 "text"` yields the id and leaves the string.
#pragma once

#include "Token.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vorbelrc {

// The value of a name inside an expression (an undefined id is an error in a
// block, zero in #if).
using IdentifierValue = std::function<std::int64_t(const Token&)>;

// Reads one expression from tokens[pos...], advancing pos past it. The token
// list must end with kEnd or kEndOfLine.
std::int64_t ReadExpression(const std::vector<Token>& tokens, size_t& pos, const IdentifierValue& identifier);

}  // namespace vorbelrc
