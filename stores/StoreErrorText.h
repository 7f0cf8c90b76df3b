// The error text of a store failure that names a data file, shared by the
// stores that keep their last error as text (the Windows CE database and SQL
// Server Compact stores).
//
// Thread rules: a pure function; any thread.
#pragma once

#include "platform/base/Types.h"
#include "storage/StoreStrings.h"

#include <string>

// The text of string `id` as loaded (`format`; empty when the string table
// lacks it, then the store's own fallback), with the path put in as text,
// never used as a format, and cut to the 2047 characters of the error buffer.
inline std::u16string StoreErrorTextWithPath(std::u16string format, UINT id, LPCTSTR path) {
  std::u16string text = format.empty() ? std::u16string(StoreStrings::PathFallback(id)) : std::move(format);
  size_t at = text.find(u"%s");
  if (at != std::u16string::npos) text.replace(at, 2, path != nullptr ? path : u"");
  if (text.size() > 2047) text.resize(2047);
  return text;
}
