// AfxParseURLEx: a URL split into service, server, object (path, query and
// fragment as given), port (the scheme's default when none is written), user
// name and password. Only http and https URLs are recognised; anything else
// gives FALSE with AFX_INET_SERVICE_UNK.
//
// Thread-safe.
#pragma once

#include "platform/base/String.h"
#include "platform/net/WinInet.h"

constexpr DWORD AFX_INET_SERVICE_HTTP = INTERNET_SERVICE_HTTP;
constexpr DWORD AFX_INET_SERVICE_UNK = 0x1000;
constexpr DWORD AFX_INET_SERVICE_HTTPS = AFX_INET_SERVICE_UNK + 7;

BOOL AfxParseURLEx(LPCTSTR url, DWORD& service_type, CString& server, CString& object, INTERNET_PORT& port,
                   CString& user_name, CString& password, DWORD flags = 0);
