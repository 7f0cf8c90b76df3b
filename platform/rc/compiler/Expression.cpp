/*
 * Evaluates an expression while reading it, by precedence climbing, without building a tree.
 * Binary takes operands from Unary and combines them by operator strength; Unary calls itself for
 * prefix operators and returns to Binary for parentheses. Both advance the caller's position by
 * reference, so it ends at the first token they did not use. Arithmetic is cut back to about 32
 * bits at each step, which keeps the 64-bit operations from overflowing.
 */
#include "Expression.h"

#include "CompileError.h"
#include "Literals.h"

#include <array>
#include <string_view>

namespace vorbelrc {

namespace {

struct BinaryOperator {
  std::string_view spelling;
  int precedence;  // higher binds tighter
};

constexpr std::array<BinaryOperator, 18> kOperators{{
    {"||", 1}, {"&&", 2}, {"|", 3}, {"^", 4}, {"&", 5}, {"==", 6}, {"!=", 6}, {"<", 7}, {">", 7},
    {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9}, {"-", 9}, {"*", 10}, {"/", 10}, {"%", 10},
}};

class ExpressionReader {
 public:
  ExpressionReader(const std::vector<Token>& tokens, size_t& pos, const IdentifierValue& identifier)
      : tokens_(tokens), pos_(pos), identifier_(identifier) {}

  // Reads operators of at least `min_precedence`. In `2 + 3 * 4` the '+' (9) asks for a right side
  // of 10 or more, which takes `3 * 4`, giving 14.
  std::int64_t Binary(int min_precedence) {
    std::int64_t left = Unary();
    while (true) {
      // Needs no bounds check because the end token is neither an operator nor an operand and so
      // is never stepped over.
      const Token& op = tokens_[pos_];
      int precedence = op.kind == TokenKind::kPunct ? PrecedenceOf(op.text) : 0;
      if (precedence == 0 || precedence < min_precedence) return left;
      ++pos_;
      // The +1 makes equal operators group to the left: `10 - 4 - 3` is 6 - 3, not 10 - 1.
      std::int64_t right = Binary(precedence + 1);
      left = Apply(op, left, right);
    }
  }

 private:
  static int PrecedenceOf(const std::string& text) {
    for (const auto& op : kOperators) {
      if (op.spelling == text) return op.precedence;
    }
    return 0;
  }

  std::int64_t Apply(const Token& op, std::int64_t a, std::int64_t b) {
    const std::string& o = op.text;
    if ((o == "/" || o == "%") && b == 0) throw CompileError(op.where, "division by zero");
    if (o == "||") return (a || b) ? 1 : 0;
    if (o == "&&") return (a && b) ? 1 : 0;
    if (o == "|") return a | b;
    if (o == "^") return a ^ b;
    if (o == "&") return a & b;
    if (o == "==") return a == b;
    if (o == "!=") return a != b;
    if (o == "<") return a < b;
    if (o == ">") return a > b;
    if (o == "<=") return a <= b;
    if (o == ">=") return a >= b;
    // Values stay within 32 bits in a script; mask keeps shifts and products defined.
    if (o == "<<") return static_cast<std::int64_t>((static_cast<std::uint64_t>(a) << (b & 31)) & 0xFFFFFFFFull);
    // The count is taken modulo 32, so `8 >> 33` shifts by 1 and gives 4.
    if (o == ">>") return a >> (b & 31);
    if (o == "+") return Wrap(a + b);
    if (o == "-") return Wrap(a - b);
    // Multiplies as unsigned because two 32-bit factors can exceed the signed range; 0xFFFFFFFF
    // squared wraps to 1.
    if (o == "*") return Wrap(static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b)));
    if (o == "/") return a / b;
    return a % b;
  }

  // Small negatives survive, so `1 - 2` stays -1, while 0xFFFFFFFF + 1 becomes 0.
  static std::int64_t Wrap(std::int64_t v) {
    // Keeps arithmetic in 33 bits or so, enough for 32-bit ids and masks without overflow.
    return v > 0xFFFFFFFFll || v < -0xFFFFFFFFll ? (v & 0xFFFFFFFFll) : v;
  }

  std::int64_t Unary() {
    const Token& t = tokens_[pos_];
    if (t.kind == TokenKind::kPunct) {
      if (t.text == "-") { ++pos_; return -Unary(); }
      if (t.text == "+") { ++pos_; return Unary(); }
      // Masked to 32 bits, so ~0 is 4294967295 and not -1.
      if (t.text == "~") { ++pos_; return ~Unary() & 0xFFFFFFFFll; }
      if (t.text == "!") { ++pos_; return Unary() == 0 ? 1 : 0; }
      if (t.text == "(") {
        ++pos_;
        // Starts again at the weakest level, so a '|' inside parentheses is read even when the
        // caller's minimum excludes it.
        std::int64_t value = Binary(1);
        if (tokens_[pos_].kind != TokenKind::kPunct || tokens_[pos_].text != ")") {
          throw CompileError(tokens_[pos_].where, "expected ')', found " + Describe(tokens_[pos_]));
        }
        ++pos_;
        return value;
      }
    }
    if (t.kind == TokenKind::kNumber) {
      ++pos_;
      return ParseNumber(t);
    }
    if (t.kind == TokenKind::kIdentifier) {
      ++pos_;
      return identifier_(t);
    }
    throw CompileError(t.where, "expected a number or a name, found " + Describe(t));
  }

  const std::vector<Token>& tokens_;
  size_t& pos_;
  const IdentifierValue& identifier_;
};

}  // namespace

std::int64_t ReadExpression(const std::vector<Token>& tokens, size_t& pos, const IdentifierValue& identifier,
                            int min_precedence) {
  return ExpressionReader(tokens, pos, identifier).Binary(min_precedence);
}

}  // namespace vorbelrc
