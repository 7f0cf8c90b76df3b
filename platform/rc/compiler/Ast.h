// The parsed form of a resource script: one statement per resource block, each
// remembering where it was written so that later checks can point at it.
//
// Only string tables exist so far; dialogs, menus, accelerators and images
// join the Statement variant as the tool learns them.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vorbelrc {

struct SourceLocation {
  std::string file;
  int line = 0;
};

// "file:line" as compilers print it.
std::string ToString(const SourceLocation& where);

struct StringEntry {
  std::uint16_t id = 0;
  std::u16string text;
  SourceLocation where;
};

// STRINGTABLE [options] BEGIN id "text" ... END
struct StringTable {
  std::vector<StringEntry> entries;
  std::uint16_t language = 0;  // LANGUAGE primary, sub packed as the platform does; 0 = neutral
  SourceLocation where;
};

// LANGUAGE primary, sub at the top level: the default for the blocks after it.
struct LanguageStatement {
  std::uint16_t language = 0;
  SourceLocation where;
};

using Statement = std::variant<StringTable, LanguageStatement>;

struct Script {
  std::string path;
  std::vector<Statement> statements;
  std::vector<std::string> sources;  // the script and every file it included, for dependency lists
};

}  // namespace vorbelrc
