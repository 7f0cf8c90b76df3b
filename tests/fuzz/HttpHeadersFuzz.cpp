// Response heads from HTTP servers: the status line and the header lines as
// the network layer takes them, a line at a time, and the header queries
// over them.
// Input: the head's bytes; lines end at LF (a CR before it is dropped).
//
// Properties: a status code is 0 or one of HTTP's (100 to 599); a complete head has a
// final status; every header found by name is counted, every counted one is
// found; the raw text carries each line once.
// fuzz-link: platform_net
#include "platform/base/Utf.h"
#include "platform/net/HttpResponseHead.h"
#include "tests/fuzz/FuzzSupport.h"

#include <string>
#include <string_view>

using platform::net::HttpResponseHead;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  HttpResponseHead head;
  size_t start = 0;
  while (start <= text.size() && !head.IsComplete()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    head.AddLine(text.substr(start, end - start));
    start = end + 1;
  }
  const int code = head.StatusCode();
  FUZZ_CHECK(code == 0 || (code >= 100 && code <= 599));
  FUZZ_CHECK(!head.IsComplete() || code >= 200);
  const std::string raw = head.RawHeaders();
  FUZZ_CHECK(raw.size() >= 4 && raw.compare(raw.size() - 4, 4, "\r\n\r\n") == 0);
  for (const std::string& line : head.HeaderLines()) {
    FUZZ_CHECK(raw.find(line) != std::string::npos);
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = line.substr(0, colon);
    const size_t count = head.HeaderCount(name);
    FUZZ_CHECK(count >= 1);
    std::string value;
    for (size_t i = 0; i < count; ++i) FUZZ_CHECK(head.FindHeader(name, i, &value));
    FUZZ_CHECK(!head.FindHeader(name, count, &value));
    platform::Utf8ToUtf16(value);  // as the header queries hand values out
  }
  platform::Utf8ToUtf16(head.StatusText());
  return 0;
}
