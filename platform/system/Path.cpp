/*
 * Converts between platform and host paths by changing the text encoding and swapping separators,
 * and offers the buffer copy, case folding and wildcard matching that go with file names. Apart
 * from AbsolutePlatformPath, which reads the current folder, results depend only on the arguments.
 */
#include "platform/system/Path.h"

namespace platform {

std::filesystem::path HostPath(std::u16string_view platform_path) {
  std::string utf8 = Utf16ToUtf8(platform_path);
  // Going byte by byte is correct in UTF-8: the byte of `\` never occurs inside a longer
  // character.
  for (char& c : utf8) {
    if (c == '\\') c = '/';
  }
  return std::filesystem::path(std::move(utf8));
}

std::filesystem::path HostPath(LPCTSTR platform_path) {
  if (platform_path == nullptr) return {};
  return HostPath(std::u16string_view(platform_path));
}

std::u16string PlatformPath(const std::filesystem::path& host_path) {
  std::u16string out = Utf8ToUtf16(host_path.native());
  for (char16_t& c : out) {
    if (c == u'/') c = u'\\';
  }
  return out;
}

std::u16string ShownPath(std::u16string_view platform_path) {
  return Utf8ToUtf16(HostPath(platform_path).string());
}

std::u16string ShownPath(LPCTSTR platform_path) {
  return platform_path != nullptr ? ShownPath(std::u16string_view(platform_path)) : std::u16string();
}

std::u16string AbsolutePlatformPath(std::u16string_view typed) {
  if (typed.empty()) return std::u16string();
  std::filesystem::path path = HostPath(typed);
  // If the current folder cannot be read, the path stays relative and is still normalised.
  if (path.is_relative()) {
    std::error_code ec;
    std::filesystem::path here = std::filesystem::current_path(ec);
    if (!ec) path = here / path;
  }
  // Works on the text alone, without following links: `lists/../Work.vbd` typed in `/home/ann`
  // gives `\home\ann\Work.vbd`.
  return PlatformPath(path.lexically_normal());
}

bool CopyToBuffer(std::u16string_view text, LPTSTR buffer, size_t size) {
  // The extra unit is the terminating zero: three characters need a size of 4.
  if (buffer == nullptr || text.size() + 1 > size) return false;
  text.copy(buffer, text.size());
  buffer[text.size()] = 0;
  return true;
}

std::u16string FoldCase(std::u16string_view text) {
  std::u16string out(text);
  ToLowerInPlace(out);
  return out;
}

bool HasWildcard(std::u16string_view text) { return text.find_first_of(u"*?") != std::u16string_view::npos; }

bool MatchWildcard(std::u16string_view pattern, std::u16string_view name) {
  if (pattern == u"*.*") return true;
  // Iterative matcher with one backtrack point: linear in practice, no recursion.
  size_t p = 0, n = 0, star = std::u16string_view::npos, mark = 0;
  while (n < name.size()) {
    // Each new star replaces the backtrack point, starting as an empty run.
    if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      mark = n;
    } else if (p < pattern.size() && (pattern[p] == u'?' || ToLower(pattern[p]) == ToLower(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::u16string_view::npos) {
      // Lets the last star swallow one more character and retries. For `a*b` and `axbb` the star
      // grows from nothing to `x`, then to `xb`, and the final `b` matches.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  // The name is used up, so whatever is left of the pattern after trailing stars means no match.
  return p == pattern.size();
}

size_t TextLength(LPCTSTR text) { return text == nullptr ? 0 : std::char_traits<char16_t>::length(text); }

}  // namespace platform
