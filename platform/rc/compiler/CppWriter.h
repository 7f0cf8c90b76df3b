// Writes a parsed script as C++: constant tables of UTF-16 data and a static
// registration that hands them to the platform's resource lookup
// (platform/rc/ResourceRegistry.h) for the image the code is linked into.
// Also checks what only the whole script can tell, such as an id given twice.
#pragma once

#include "Ast.h"

#include <ostream>
#include <string>

namespace vorbelrc {

void WriteCpp(const Script& script, const std::string& script_name, std::ostream& out);

// "output: source source ..." in the Makefile syntax that Ninja and Make read.
void WriteDepfile(const std::string& output, const std::vector<std::string>& sources, std::ostream& out);

}  // namespace vorbelrc
