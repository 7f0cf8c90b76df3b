// The data stores' error and progress texts: their string ids come from
// resources/include/store_strings.rh (the program's string table holds the
// texts, resources/vorbel/strings.rc); the two texts with a path in them
// have a fallback for a string table that lacks them.
//
// Thread rules: constants and pure functions; any thread.
#pragma once

#include "platform/base/Types.h"
#include "resources/include/store_strings.rh"

#include <string>

namespace StoreStrings {

// The text used when the string table lacks one of the two texts with a
// path in them.
inline LPCTSTR PathFallback(UINT id) {
  return id == IDS_STORE_CREATE_ERROR ? u"Error creating the database `%s`." : u"Error connecting to the database `%s'.";
}

// The error text of a failure that names a data file: string `id` as loaded
// (`format`; empty when the string table lacks it, then the fallback), with
// the path put in as text, never used as a format, and cut to the 2047
// characters of a store's error buffer.
inline std::u16string ErrorTextWithPath(std::u16string format, UINT id, LPCTSTR path) {
  std::u16string text = format.empty() ? std::u16string(PathFallback(id)) : std::move(format);
  const size_t at = text.find(u"%s");
  if (at != std::u16string::npos) text.replace(at, 2, path != nullptr ? path : u"");
  if (text.size() > 2047) text.resize(2047);
  return text;
}

}  // namespace StoreStrings
