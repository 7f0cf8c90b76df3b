// HttpResponseHead: the status line and headers of an HTTP response, taken a
// line at a time as the server sends them. An interim (1xx) response is
// forgotten when the next status line comes; the head is complete at the
// empty line after a final status. Folded continuation lines join the header
// before them. The lines come from outside: nothing here trusts their form,
// and the total size is bounded by the caller.
//
// Internal to platform/net. Thread rules: a plain value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::net {

class HttpResponseHead {
 public:
  // One line without its line end. True when it completed the head.
  bool AddLine(std::string_view line);
  bool IsComplete() const { return m_complete; }

  int StatusCode() const { return m_statusCode; }  // 100..599; 0 when the status line had none
  const std::string& StatusText() const { return m_statusText; }
  const std::string& StatusLine() const { return m_statusLine; }
  // "Name: value" lines, in order.
  const std::vector<std::string>& HeaderLines() const { return m_lines; }
  // The value of the n-th header of that name (any case); false when there is none.
  bool FindHeader(std::string_view name, size_t occurrence, std::string* value) const;
  size_t HeaderCount(std::string_view name) const;
  // The status line and the headers, each ending in CR LF, then an empty line.
  std::string RawHeaders() const;

 private:
  int m_statusCode = 0;
  std::string m_statusLine;
  std::string m_statusText;
  std::vector<std::string> m_lines;
  bool m_complete = false;
};

}  // namespace platform::net
