/*
 * Formats a fresh GUID through a 39-character buffer: 38 characters plus the terminator.
 */
#include "model/Uid.h"

#include "platform/base/Guid.h"

HRESULT CreateUIDText(CString* uid) {
  GUID guid;
  const HRESULT hr = CoCreateGuid(&guid);
  if (FAILED(hr)) return hr;
  OLECHAR text[39];
  if (StringFromGUID2(guid, text, 39) == 0) return E_FAIL;
  *uid = text;
  return S_OK;
}
