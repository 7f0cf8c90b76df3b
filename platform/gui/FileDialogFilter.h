// File-type filters as the file dialogs and the document list take them:
// "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||" in the framework's form
// ('|' between the parts) or the same with NULs (the OPENFILENAME form).
// Each pair is a description and ';'-separated wildcard patterns, matched
// without regard to case. Any thread.
#pragma once

#include "platform/base/Types.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform::gui {

struct FileFilter {
  std::u16string description;
  std::vector<std::u16string> patterns;
};

// The pairs of a filter given with '|' (sep = u'|') or NULs (sep = 0; the
// text then ends at the first empty part). A description without patterns
// is dropped.
std::vector<FileFilter> ParseFileFilters(const char16_t* text, char16_t sep);
// TRUE when the file name matches one of the patterns ("*.*" and "*" match
// every name, also one without a dot). No patterns: every name.
bool MatchesFileFilter(const FileFilter& filter, std::u16string_view name);

}  // namespace platform::gui
