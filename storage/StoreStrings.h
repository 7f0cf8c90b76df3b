// The data stores' error and progress texts: their string ids come from
// resources/include/store_strings.rh (the program's string table holds the
// texts, resources/vorbel/strings.rc); the two texts with a path in them
// have a fallback for a string table that lacks them.
//
// Thread rules: constants; any thread.
#pragma once

#include "platform/base/Types.h"
#include "resources/include/store_strings.rh"

namespace StoreStrings {

// The text used when the string table lacks one of the two texts with a
// path in them.
inline LPCTSTR PathFallback(UINT id) {
  return id == IDS_STORE_CREATE_ERROR ? u"Error creating the database `%s`." : u"Error connecting to the database `%s'.";
}

}  // namespace StoreStrings
