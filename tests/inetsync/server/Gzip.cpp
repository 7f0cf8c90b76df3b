/*
 * Packs bytes into a gzip stream in one call and unpacks such a stream in pieces up to a size
 * limit, using zlib.
 */
#include "tests/inetsync/server/Gzip.h"

#include <zlib.h>

namespace syncserver {

std::string Gzip(std::string_view data) {
  z_stream stream{};
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  // Sized for the worst case, so the single Z_FINISH call can write everything; the string is then
  // cut to total_out.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Appends to out without clearing it, and may leave part of the data there when it returns false.
bool Gunzip(std::string_view data, size_t limit, std::string* out) {
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 16) != Z_OK) return false;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  char buffer[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    rc = inflate(&stream, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out->append(buffer, sizeof buffer - stream.avail_out);
    // Overrides even Z_STREAM_END, so a complete stream above the limit fails too.
    if (out->size() > limit) rc = Z_MEM_ERROR;
    if (rc == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) rc = Z_BUF_ERROR;  // cut short
  }
  inflateEnd(&stream);
  return rc == Z_STREAM_END;
}

}  // namespace syncserver
