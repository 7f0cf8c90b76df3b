// Values of the script's literals.
//
// Strings: UTF-8 between the quotes becomes UTF-16; "" is a quote; escapes
// \n \t \r \a \\ \" \xH..H (one to four hex digits, one UTF-16 unit) and
// \o..o (one to three octal digits). Any other escape is an error, so that a
// stray backslash in a text is caught at build time.
// Numbers: decimal, 0x hexadecimal or 0-prefixed octal, with optional U/L suffixes.
#pragma once

#include "Token.h"

#include <cstdint>
#include <string>

namespace vorbelrc {

std::u16string DecodeString(const Token& token);
std::int64_t ParseNumber(const Token& token);

}  // namespace vorbelrc
