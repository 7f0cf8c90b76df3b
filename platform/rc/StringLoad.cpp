// LoadString over the compiled string tables (see Resources.h), and
// CString::LoadString, which reads from the current resource module.
#include "platform/base/HResult.h"
#include "platform/base/String.h"
#include "platform/rc/ResourceRegistry.h"
#include "platform/rc/Resources.h"

#include <algorithm>
#include <cstring>

int LoadString(HINSTANCE instance, UINT id, LPTSTR buffer, int max) {
  if (buffer == nullptr || max < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const platform::rc::StringResource* found = platform::rc::FindStringResource(instance, id);
  if (found == nullptr) {
    if (max > 0) buffer[0] = u'\0';
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  if (max == 0) {
    // The caller asked for the text in place: the buffer is really an LPCTSTR*.
    LPCTSTR text = found->text;
    std::memcpy(buffer, &text, sizeof text);
    return static_cast<int>(found->length);
  }
  int count = std::min(static_cast<int>(found->length), max - 1);
  std::copy_n(found->text, count, buffer);
  buffer[count] = u'\0';
  return count;
}

// The whole text, however long; an empty text counts as missing, as LoadString's 0 says.
BOOL CString::LoadString(UINT id) {
  LPCTSTR text = nullptr;
  int length = ::LoadString(AfxGetResourceHandle(), id, reinterpret_cast<LPTSTR>(&text), 0);
  if (length <= 0) {
    Empty();
    return FALSE;
  }
  m_str.assign(text, static_cast<size_t>(length));
  return TRUE;
}
