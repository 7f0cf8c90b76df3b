/*
 * Splits an http or https URL with libcurl's URL parser and hands the parts back as strings and a
 * port number. The outputs are reset first and filled only after the scheme is accepted, so a
 * failed call leaves them empty, with port 0.
 */
#include "platform/net/UrlParse.h"

#include "platform/base/Utf.h"

#include <curl/curl.h>

#include <memory>

namespace {

// One part of the URL ("" when it has none).
std::string Part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  std::string value;
  if (curl_url_get(url, part, &text, flags) == CURLUE_OK && text != nullptr) value = text;
  // The text belongs to libcurl and is freed here after the copy; on failure it is still null,
  // which curl_free accepts.
  curl_free(text);
  return value;
}

}  // namespace

BOOL AfxParseURLEx(LPCTSTR url, DWORD& service_type, CString& server, CString& object, INTERNET_PORT& port,
                   CString& user_name, CString& password, DWORD) {
  service_type = AFX_INET_SERVICE_UNK;
  server.Empty();
  object.Empty();
  user_name.Empty();
  password.Empty();
  port = 0;
  if (url == nullptr) return FALSE;
  std::unique_ptr<CURLU, void (*)(CURLU*)> parsed(curl_url(), curl_url_cleanup);
  std::string text = platform::Utf16ToUtf8(url);
  // Accepting unknown schemes here leaves the refusal to the scheme test below.
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return FALSE;
  std::string scheme = Part(parsed.get(), CURLUPART_SCHEME);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme == "http") {
    service_type = AFX_INET_SERVICE_HTTP;
  } else if (scheme == "https") {
    service_type = AFX_INET_SERVICE_HTTPS;
  } else {
    return FALSE;
  }
  server = CString(Part(parsed.get(), CURLUPART_HOST).c_str());
  // Name and password are percent-decoded, so "a%40b" comes back as "a@b"; path, query and
  // fragment keep their escapes.
  user_name = CString(Part(parsed.get(), CURLUPART_USER, CURLU_URLDECODE).c_str());
  password = CString(Part(parsed.get(), CURLUPART_PASSWORD, CURLU_URLDECODE).c_str());
  std::string path = Part(parsed.get(), CURLUPART_PATH);
  std::string query = Part(parsed.get(), CURLUPART_QUERY);
  std::string fragment = Part(parsed.get(), CURLUPART_FRAGMENT);
  if (!query.empty()) path += "?" + query;
  if (!fragment.empty()) path += "#" + fragment;
  object = CString(path.empty() ? "/" : path.c_str());
  // Without a written port, libcurl supplies 80 for http or 443 for https.
  port = static_cast<INTERNET_PORT>(std::stoi(Part(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT)));
  return TRUE;
}
