// gzip streams (zlib, window bits 15 plus 16) for the test server and the tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace syncserver {

std::string Gzip(std::string_view data);
// False for damaged or incomplete data, or past `limit` bytes of output.
bool Gunzip(std::string_view data, size_t limit, std::string* out);

}  // namespace syncserver
