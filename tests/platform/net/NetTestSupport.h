// What the platform's HTTP client tests share: a session with no proxy from
// the environment, one whole exchange with its status reports, and the
// environment switches of the client, set for one test.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/Utf.h"
#include "platform/net/WinInet.h"
#include "tests/support/ScopedEnv.h"

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace net_test {

using vorbel::test::ScopedEnv;

// The host's proxy settings would send the tests' loopback requests elsewhere.
class NoProxyFromEnvironment {
  ScopedEnv m_a{"http_proxy", std::nullopt};
  ScopedEnv m_b{"https_proxy", std::nullopt};
  ScopedEnv m_c{"HTTPS_PROXY", std::nullopt};
  ScopedEnv m_d{"all_proxy", std::nullopt};
  ScopedEnv m_e{"ALL_PROXY", std::nullopt};
};

struct StatusReport {
  HINTERNET handle;
  DWORD_PTR context;
  DWORD status;
  std::u16string text;  // the information as text, where it is text
};

// Collects the reports of the callback below (one test thread at a time).
inline std::vector<StatusReport>& Reports() {
  static std::vector<StatusReport> reports;
  return reports;
}

inline void RecordStatus(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  StatusReport report{handle, context, status, {}};
  bool text = status == INTERNET_STATUS_RESOLVING_NAME || status == INTERNET_STATUS_NAME_RESOLVED ||
              status == INTERNET_STATUS_CONNECTING_TO_SERVER || status == INTERNET_STATUS_CONNECTED_TO_SERVER ||
              status == INTERNET_STATUS_REDIRECT;
  if (text && info != nullptr) {
    const auto* chars = static_cast<const char16_t*>(info);
    size_t n = 0;
    while (n * 2 < length && chars[n] != 0) ++n;
    report.text.assign(chars, n);
  }
  Reports().push_back(report);
}

inline std::vector<DWORD> Statuses() {
  std::vector<DWORD> statuses;
  for (const StatusReport& report : Reports()) statuses.push_back(report.status);
  return statuses;
}

struct Exchange {
  bool sent = false;
  DWORD error = 0;  // of the first failing call
  DWORD status = 0;
  std::u16string statusText;
  std::string body;
  bool bodyComplete = false;
};

// A request on an open connection: sends, then reads the whole body in
// pieces as they become available. The request is left open for queries.
// `progress`, where given, sees the exchange once the response's headers are
// in and after each piece of the body: where the client stands, for a test
// that acts at one point of the exchange.
inline Exchange Perform(HINTERNET request, const std::u16string& headers = {}, const std::string& body = {},
                        const std::function<void(const Exchange&)>& progress = {}) {
  Exchange result;
  result.sent = HttpSendRequest(request, headers.empty() ? nullptr : headers.c_str(),
                                static_cast<DWORD>(headers.size()),
                                body.empty() ? nullptr : const_cast<char*>(body.data()),
                                static_cast<DWORD>(body.size())) != FALSE;
  if (!result.sent) {
    result.error = GetLastError();
    return result;
  }
  DWORD code = 0;
  DWORD length = sizeof code;
  if (HttpQueryInfo(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &length, nullptr))
    result.status = code;
  char16_t text[256] = {};
  length = sizeof text;
  if (HttpQueryInfo(request, HTTP_QUERY_STATUS_TEXT, text, &length, nullptr)) result.statusText = text;
  if (progress) progress(result);
  while (true) {
    DWORD available = 0;
    if (!InternetQueryDataAvailable(request, &available, 0, 0)) {
      result.error = GetLastError();
      return result;
    }
    if (available == 0) break;
    std::string piece(available, '\0');
    DWORD read = 0;
    if (!InternetReadFile(request, piece.data(), available, &read)) {
      result.error = GetLastError();
      return result;
    }
    if (read == 0) break;
    result.body.append(piece, 0, read);
    if (progress) progress(result);
  }
  result.bodyComplete = true;
  return result;
}

}  // namespace net_test
