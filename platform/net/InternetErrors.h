// How transfer failures become the platform's network error codes, and the
// per-thread account of the last failure that InternetGetLastResponseInfo and
// INTERNET_OPTION_EXTENDED_ERROR read. Internal to platform/net.
#pragma once

#include "platform/base/Types.h"

#include <string>

namespace platform::net {

// The ERROR_INTERNET_* / ERROR_HTTP_* code for a libcurl result; for a failed
// certificate check `verifyResult` (the chain check's X509_V_* result) tells
// an unknown authority, a wrong date and a wrong host name apart.
DWORD InternetErrorFromCurl(int curlCode, long verifyResult);
// The socket error code (WSAE*) for a host errno; 0 for none.
DWORD SocketErrorFromErrno(long err);

// Sets the thread's last error to `error` and keeps `detail` and the socket
// code for the two queries.
void SetInternetError(DWORD error, const std::string& detail = {}, DWORD socketError = 0);
// Forgets the thread's failure account (at the start of an exchange).
void ClearInternetError();
const std::u16string& LastResponseInfo();
DWORD LastSocketError();

}  // namespace platform::net
