// The creation script of a data file in a CE database volume: 24 statements
// of the CE dialect, run in this order. The order of the statements and of
// the columns inside them is the file format (the to-do rows are read by
// column position).
//
// Thread rules: constants; any thread.
#pragma once

#include <string>

namespace CeSchemaText {

constexpr int kStatementCount = 24;
// Statement `index` (from 0; the upgrades name them from 1).
std::u16string Statement(int index);

}  // namespace CeSchemaText
