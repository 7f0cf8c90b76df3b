// Splits one resource script or header (UTF-8, an optional byte order mark)
// into tokens, dropping comments. Invalid UTF-8, unterminated strings and
// comments, and stray characters are CompileErrors with the file and line.
#pragma once

#include "Token.h"

#include <string>
#include <vector>

namespace vorbelrc {

std::vector<Token> Tokenize(const std::string& content, const std::string& file);

}  // namespace vorbelrc
