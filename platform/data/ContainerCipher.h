// Encryption of a container's database (platform/data/ContainerVfs.h): a
// SQLite VFS stacked on a container VFS that keeps every byte it writes
// encrypted with a key of 256 bits.
//
// What is encrypted, and how:
//   - the database and its write-ahead log are cut into units (a page of
//     4096 bytes; the log's header, and each frame of the log: its header and
//     a page); each unit is sealed with AES-256-GCM under a fresh random
//     nonce, with the kind of file and the unit's number as associated data,
//     and stored as nonce (12 bytes), tag (16 bytes) and ciphertext. A unit
//     that does not open (a wrong key; a changed, moved or torn unit) reads
//     as an error of the data (SQLITE_IOERR_DATA), never as other data;
//   - a rollback journal and any other file the connection names: AES-256-CTR
//     under a key of their own (derived from the file's) and a random nonce
//     per file, written at its start (16 bytes). They keep the key across a
//     crash, so a hot journal still rolls back;
//   - temporary files without a name (which the connections of this
//     platform keep in memory in any case): as above, under a random key
//     that dies with the file.
// Not encrypted: the container's header (its signature and what the owner
// keeps there), the sizes of files, and the write-ahead log's index in
// shared memory (which frame holds which page number; no data). Journals
// are not authenticated; SQLite checks their records itself. An old unit
// put back in its place is not noticed.
//
// A connection hands its key to the VFS through its URI: register the key
// (CipherKeyRegistration, which gives a token) and open the URI of
// ContainerUri with SQLITE_OPEN_URI. The token is good while the registration
// lives; keep it until the connection is closed.
//
// Thread rules: every function may be called from any thread.
#pragma once

#include "platform/base/Types.h"

#include <array>
#include <filesystem>
#include <string>

namespace platform::data {

using CipherKey = std::array<BYTE, 32>;

// Registers the cipher VFS over the VFS named `lowerVfs` (registered
// already, and living as long as the program) on first use; its name, or
// null when SQLite cannot register it.
const char* CipherVfsName(const char* lowerVfs);

// A key known to the cipher VFS while this object lives.
class CipherKeyRegistration {
 public:
  explicit CipherKeyRegistration(const CipherKey& key);
  ~CipherKeyRegistration();
  CipherKeyRegistration(const CipherKeyRegistration&) = delete;
  CipherKeyRegistration& operator=(const CipherKeyRegistration&) = delete;

  unsigned Token() const { return m_token; }

 private:
  unsigned m_token;
};

// "file:<path>?vfs=<vfs>&vorbelkey=<token>", the path's unusual characters
// escaped; without the key for a token of 0.
std::string ContainerUri(const std::filesystem::path& hostPath, const char* vfs, unsigned keyToken = 0);

// Overwrites the key's bytes with zeros in a way the compiler keeps.
void WipeKey(CipherKey* key);

}  // namespace platform::data
