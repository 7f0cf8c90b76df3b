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
// list must end with kEnd or kEndOfLine. With min_precedence above 1 the
// reading stops before weaker operators: 4 reads one operand of '|', which a
// style list needs to see its NOT terms.
std::int64_t ReadExpression(const std::vector<Token>& tokens, size_t& pos, const IdentifierValue& identifier,
                            int min_precedence = 1);

// The precedence of '|' in ReadExpression's scale.
constexpr int kBitwiseOrPrecedence = 3;

}  // namespace vorbelrc
