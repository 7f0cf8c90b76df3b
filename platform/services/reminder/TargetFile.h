// What the service can tell by itself of the data file a request is for:
// whether it is gone, and whether the program's store can ever write to it.
//
// Thread rules: plain functions over the file system; any thread.
#pragma once

#include <string>

namespace platform::reminder {

// The file is not there, in a folder that is: no program can ever take a
// request for it. (A missing folder may come back: a storage card put in
// again.)
bool FileGone(const std::u16string& file);

// Why no store can write the file, as the journal says it: "read-only" (the
// file carries the read-only attribute, or the host lets this user not
// write it: a write-protected card), "folder read-only" (the store can make
// no log beside the file); "" when it may be written, or is not there.
std::string WhyUnwritable(const std::u16string& file);

}  // namespace platform::reminder
