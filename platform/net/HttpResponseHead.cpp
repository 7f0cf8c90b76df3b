/*
 * Builds a response head from single lines and answers lookups on it. AddLine sorts each line into
 * status line, end of head, continuation or header. Headers are stored whole, in order of arrival,
 * and split into name and value only when FindHeader or HeaderCount scans them, so repeated names
 * stay apart.
 */
#include "platform/net/HttpResponseHead.h"

#include <cctype>

namespace platform::net {

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// True when `line` is "<name>:..." with the name in any case.
bool IsHeader(std::string_view line, std::string_view name) {
  // The size test comes first so that the index is in range; the colon keeps "Content" from
  // matching "Content-Type: x".
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(name[i])))
      return false;
  }
  return true;
}

}  // namespace

bool HttpResponseHead::AddLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (line.substr(0, 5) == "HTTP/") {
    // A new response: an interim one is followed by the final one.
    *this = HttpResponseHead();
    m_statusLine.assign(line);
    size_t space = line.find(' ');
    if (space != std::string_view::npos) {
      std::string_view rest = line.substr(space + 1);
      int code = 0;
      size_t digits = 0;
      while (digits < rest.size() && digits < 3 && std::isdigit(static_cast<unsigned char>(rest[digits]))) {
        code = code * 10 + (rest[digits] - '0');
        ++digits;
      }
      // HTTP's status codes run from 100 to 599; anything else is no status.
      if (digits == 3 && code >= 100 && code <= 599) m_statusCode = code;
      // Three digits and a blank come before the text: in "404 Not Found" offset 4 starts "Not
      // Found".
      if (rest.size() > 4) m_statusText.assign(Trim(rest.substr(4)));
    }
    return false;
  }
  if (line.empty()) {
    // After a 1xx status, or a status line without a valid code (0), the empty line leaves the
    // head open.
    m_complete = m_statusCode >= 200;
    return m_complete;
  }
  // A blank-led line with no header before it has nothing to join and is stored as its own line.
  if ((line.front() == ' ' || line.front() == '\t') && !m_lines.empty()) {
    m_lines.back() += ' ';
    m_lines.back() += Trim(line);
  } else {
    m_lines.emplace_back(line);
  }
  return false;
}

bool HttpResponseHead::FindHeader(std::string_view name, size_t occurrence, std::string* value) const {
  for (const std::string& line : m_lines) {
    if (!IsHeader(line, name)) continue;
    // `occurrence` counts from 0 and is compared before it is lowered, so 1 skips one match and
    // takes the second.
    if (occurrence-- > 0) continue;
    value->assign(Trim(std::string_view(line).substr(name.size() + 1)));
    return true;
  }
  return false;
}

size_t HttpResponseHead::HeaderCount(std::string_view name) const {
  size_t count = 0;
  for (const std::string& line : m_lines) {
    if (IsHeader(line, name)) ++count;
  }
  return count;
}

std::string HttpResponseHead::RawHeaders() const {
  std::string raw = m_statusLine + "\r\n";
  for (const std::string& line : m_lines) raw += line + "\r\n";
  return raw + "\r\n";
}

}  // namespace platform::net
