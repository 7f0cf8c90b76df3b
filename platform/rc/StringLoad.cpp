// LoadString over the compiled string tables (see Resources.h).
#include "platform/base/HResult.h"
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
