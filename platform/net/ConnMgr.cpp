/*
 * Answers the request without any network work: the time-out and the fields of `info` are not
 * read.
 */
#include "platform/net/ConnMgr.h"

#include "platform/base/HResult.h"

HRESULT ConnMgrEstablishConnectionSync(CONNMGR_CONNECTIONINFO* info, HANDLE* connection, DWORD, DWORD* status) {
  if (info == nullptr || connection == nullptr || status == nullptr) return E_INVALIDARG;
  *connection = nullptr;
  *status = CONNMGR_STATUS_CONNECTED;
  return S_OK;
}
