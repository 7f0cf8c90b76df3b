/*
 * Turns filter text into pairs of description and patterns, and tests file names against them.
 * Both text forms are first split into one flat list of parts, which is then read two at a time.
 */
#include "platform/gui/FileDialogFilter.h"

#include "platform/system/Path.h"

namespace platform::gui {
namespace {

std::vector<std::u16string> SplitPatterns(std::u16string_view text) {
  std::vector<std::u16string> out;
  size_t start = 0;
  // An end position past the text stops the loop. Empty patterns are skipped: "*.a; ;*.b" gives
  // two.
  while (start <= text.size()) {
    size_t end = text.find(u';', start);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view part = text.substr(start, end - start);
    while (!part.empty() && part.front() == u' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == u' ') part.remove_suffix(1);
    if (!part.empty()) out.emplace_back(part);
    start = end + 1;
  }
  return out;
}

}  // namespace

std::vector<FileFilter> ParseFileFilters(const char16_t* text, char16_t sep) {
  std::vector<FileFilter> out;
  if (!text) return out;
  std::vector<std::u16string> parts;
  const char16_t* p = text;
  if (sep == 0) {
    // NUL-separated: ends with an empty part.
    while (*p) {
      std::u16string part(p);
      // Steps over the part and its NUL; a second NUL right after it ends the loop.
      p += part.size() + 1;
      parts.push_back(std::move(part));
    }
  } else {
    std::u16string_view all(text);
    size_t start = 0;
    while (start < all.size()) {
      size_t end = all.find(sep, start);
      if (end == std::u16string_view::npos) end = all.size();
      if (end == start) break;  // "||" ends the filter
      parts.emplace_back(all.substr(start, end - start));
      start = end + 1;
    }
  }
  // A last description with no partner is left out: three parts give one pair.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    FileFilter f{parts[i], SplitPatterns(parts[i + 1])};
    if (!f.patterns.empty()) out.push_back(std::move(f));
  }
  return out;
}

bool MatchesFileFilter(const FileFilter& filter, std::u16string_view name) {
  if (filter.patterns.empty()) return true;
  for (const std::u16string& pattern : filter.patterns) {
    // One matching pattern is enough, so their order does not affect the answer.
    if (platform::MatchWildcard(pattern, name)) return true;
  }
  return false;
}

}  // namespace platform::gui
