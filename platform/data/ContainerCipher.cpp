// The cipher VFS: a shim over a container VFS that seals the pages of the
// main database and encrypts the other files as streams.
#include "platform/data/ContainerCipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::data {
namespace {

// The plain size of a page; sealed, it takes 4096 + 28 = 4124 bytes on disk.
constexpr sqlite3_int64 kPage = 4096;
constexpr int kNonce = 12;
constexpr int kTag = 16;
constexpr sqlite3_int64 kSealing = kNonce + kTag;  // a sealed unit: nonce, tag, ciphertext
constexpr sqlite3_int64 kWalHeader = 32;
// SQLite's log is a 32-byte header followed by frames, each a 24-byte header and a page. Units are
// cut along these borders, so one frame is one unit.
constexpr sqlite3_int64 kWalFrameHeader = 24;
// The mark takes 4 bytes and the nonce 8; the last 4 stay zero. Data offsets in a stream file are
// shifted by these 16 bytes.
constexpr sqlite3_int64 kPrefix = 16;  // a stream file's start: mark and nonce
constexpr char kStreamMark[4] = {'Q', 'C', 'S', '1'};
constexpr char kKeyParameter[] = "vorbelkey";

// --- keys ---

struct Keys {
  // GCM uses counter mode inside, so units and streams have separate keys; under a shared key
  // their key streams could coincide.
  CipherKey units;    // the sealed units of the database and its log
  CipherKey streams;  // journals and the other files
};

std::mutex g_keysMutex;
// Starts at 1 because ContainerUri takes token 0 as "no key".
unsigned g_nextToken = 1;
std::map<unsigned, Keys>& KeyTable() {
  static auto* table = new std::map<unsigned, Keys>;
  return *table;
}

// The same database key always gives the same stream key, so a journal left by an earlier process
// can still be read. HMAC-SHA256 writes 32 bytes, which CipherKey must have room for.
CipherKey StreamKeyOf(const CipherKey& key) {
  static const char kLabel[] = "Quendrix container streams";
  CipherKey stream{};
  unsigned length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(kLabel),
       sizeof(kLabel) - 1, stream.data(), &length);
  return stream;
}

// The URI carries only a token, never the key. SQLite makes the database's URI parameters
// available through its journal and log names too, so those files find the same keys. The keys are
// copied out under the lock, and an open file no longer depends on the table.
bool KeysForName(const char* name, Keys* keys) {
  if (name == nullptr) return false;
  const char* token = sqlite3_uri_parameter(name, kKeyParameter);
  if (token == nullptr) return false;
  char* end = nullptr;
  unsigned long value = std::strtoul(token, &end, 10);
  // Refuses an empty token and one with anything after the digits, such as "12x".
  if (end == token || *end != 0) return false;
  std::lock_guard<std::mutex> lock(g_keysMutex);
  auto it = KeyTable().find(static_cast<unsigned>(value));
  if (it == KeyTable().end()) return false;
  *keys = it->second;
  return true;
}

bool RandomKeys(Keys* keys) {
  return RAND_bytes(keys->units.data(), static_cast<int>(keys->units.size())) == 1 &&
         RAND_bytes(keys->streams.data(), static_cast<int>(keys->streams.size())) == 1;
}

// --- the two ciphers ---

struct CipherContext {
  // May be null when the allocation fails, which users check before the first call; freeing null
  // does nothing.
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

// What a sealed unit is bound to: which file kind and which unit.
void UnitAad(BYTE kind, sqlite3_int64 unit, unsigned char aad[9]) {
  // The unit number is written lowest byte first: unit 258 gives 2, 1, 0 and so on after the kind.
  // These bytes are not stored but enter the tag, so a unit copied to another position, or from
  // the log to the database, does not open.
  aad[0] = kind;
  for (int i = 0; i < 8; ++i) aad[1 + i] = static_cast<unsigned char>(static_cast<sqlite3_uint64>(unit) >> (8 * i));
}

// plain (size bytes) -> sealed (size + kSealing bytes).
bool Seal(const CipherKey& key, BYTE kind, sqlite3_int64 unit, const unsigned char* plain, int size,
          unsigned char* sealed) {
  // Writes the nonce to bytes 0 to 11, the tag to 12 to 27 and the ciphertext from 28 on. The
  // nonce is drawn anew for each call, because GCM must not use one twice under a key. The tag
  // exists only after the final step, so it is fetched last.
  CipherContext c;
  unsigned char aad[9];
  UnitAad(kind, unit, aad);
  int length = 0;
  unsigned char* nonce = sealed;
  unsigned char* tag = sealed + kNonce;
  unsigned char* cipher = sealed + kSealing;
  return c.ctx != nullptr && RAND_bytes(nonce, kNonce) == 1 &&
         EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
         EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key.data(), nonce) == 1 &&
         EVP_EncryptUpdate(c.ctx, nullptr, &length, aad, sizeof(aad)) == 1 &&
         EVP_EncryptUpdate(c.ctx, cipher, &length, plain, size) == 1 &&
         EVP_EncryptFinal_ex(c.ctx, cipher + length, &length) == 1 &&
         EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTag, tag) == 1;
}

// sealed -> plain; false when the unit does not open under the key.
bool Unseal(const CipherKey& key, BYTE kind, sqlite3_int64 unit, const unsigned char* sealed, int size,
            unsigned char* plain) {
  // The plaintext is written before the tag is checked at the end, so after false the content of
  // `plain` must not be used.
  CipherContext c;
  unsigned char aad[9];
  UnitAad(kind, unit, aad);
  int length = 0;
  unsigned char tag[kTag];
  std::memcpy(tag, sealed + kNonce, kTag);
  return c.ctx != nullptr && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
         EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key.data(), sealed) == 1 &&
         EVP_DecryptUpdate(c.ctx, nullptr, &length, aad, sizeof(aad)) == 1 &&
         EVP_DecryptUpdate(c.ctx, plain, &length, sealed + kSealing, size) == 1 &&
         EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTag, tag) == 1 &&
         EVP_DecryptFinal_ex(c.ctx, plain + length, &length) == 1;
}

// XORs the stream's key stream at `offset` into `data`.
bool CryptStream(const CipherKey& key, const unsigned char nonce[8], sqlite3_int64 offset, unsigned char* data,
                 size_t size) {
  if (size == 0) return true;
  // Counter mode works in blocks of 16 bytes, so any offset can be reached directly: offset 4100
  // is block 256 with 4 bytes to skip. The same call encrypts and decrypts.
  auto block = static_cast<sqlite3_uint64>(offset) / 16;
  size_t skip = static_cast<size_t>(offset % 16);
  unsigned char iv[16];
  std::memcpy(iv, nonce, 8);
  // The block number goes in highest byte first, since the cipher counts the 16 bytes up as one
  // big-endian number. A read that starts at block 5 so gets the key stream that a write from
  // block 0 used there.
  for (int i = 0; i < 8; ++i) iv[8 + i] = static_cast<unsigned char>(block >> (8 * (7 - i)));
  // The padding in front brings the data to its place within the first block.
  std::vector<unsigned char> buffer(skip + size, 0);
  std::memcpy(buffer.data() + skip, data, size);
  CipherContext c;
  int length = 0;
  if (c.ctx == nullptr || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_ctr(), nullptr, key.data(), iv) != 1 ||
      EVP_EncryptUpdate(c.ctx, buffer.data(), &length, buffer.data(), static_cast<int>(buffer.size())) != 1) {
    return false;
  }
  std::memcpy(data, buffer.data() + skip, size);
  // When decrypting, this buffer holds plaintext.
  OPENSSL_cleanse(buffer.data(), buffer.size());
  return true;
}

// --- the file object ---

// How a file of sealed units is cut: an optional head unit (the log's
// header), then units of one size (a page; a log frame: its header and a
// page). Each unit is stored sealed, kSealing bytes longer than it is.
struct UnitLayout {
  BYTE kind;              // 0: a database's pages, 1: a log's frames
  sqlite3_int64 head;     // 0: none
  sqlite3_int64 unit;

  // For the log, with a head of 32 and units of 4120, offsets 32 to 4151 are unit 1 and 4152
  // starts unit 2.
  sqlite3_int64 UnitOf(sqlite3_int64 offset) const {
    if (head == 0) return offset / unit;
    return offset < head ? 0 : 1 + (offset - head) / unit;
  }
  sqlite3_int64 Start(sqlite3_int64 u) const { return head == 0 ? u * unit : (u == 0 ? 0 : head + (u - 1) * unit); }
  sqlite3_int64 Size(sqlite3_int64 u) const { return head != 0 && u == 0 ? head : unit; }
  // Each unit before u adds 28 bytes: page 2 starts at 8248 instead of 8192, and the log's first
  // frame at 60 instead of 32.
  sqlite3_int64 PhysicalStart(sqlite3_int64 u) const {
    if (head == 0) return u * (unit + kSealing);
    return u == 0 ? 0 : head + kSealing + (u - 1) * (unit + kSealing);
  }
  // The whole units that `physical` bytes hold, as logical bytes.
  sqlite3_int64 LogicalSize(sqlite3_int64 physical) const {
    // Rounds down, so an incomplete unit at the end does not count: 10000 bytes hold two pages,
    // 8192 logical bytes.
    if (head == 0) return physical / (unit + kSealing) * unit;
    if (physical < head + kSealing) return 0;
    return head + (physical - head - kSealing) / (unit + kSealing) * unit;
  }
  // The physical size that holds `logical` bytes in whole units.
  sqlite3_int64 PhysicalSize(sqlite3_int64 logical) const {
    // Rounds up to whole units: 4097 logical bytes reach into page 1 and need 8248. Zero is
    // handled first because logical - 1 would be negative.
    if (logical <= 0) return 0;
    sqlite3_int64 last = UnitOf(logical - 1);
    return PhysicalStart(last) + Size(last) + kSealing;
  }
};

constexpr UnitLayout kPages = {0, 0, kPage};
constexpr UnitLayout kLogFrames = {1, kWalHeader, kWalFrameHeader + kPage};
// Sizes the stack buffers, so a layout with a larger unit or head must raise it.
constexpr sqlite3_int64 kLargestUnit = kWalFrameHeader + kPage;

enum class FileKind : int { kUnits, kStream };

// SQLite allocates this object as raw memory of szOsFile bytes, with the lower VFS's file object
// right behind it. xOpen fills it with zeros and no constructor runs, so the members must stay
// plain data.
struct CipherFile {
  // Must stay first: SQLite passes a pointer to it, which Cf casts to the whole object.
  sqlite3_file base;
  FileKind kind;
  UnitLayout layout;       // a file of units
  Keys keys;
  unsigned char nonce[8];  // a stream's
  bool prefixWritten;      // a stream's start is on disk
  sqlite3_file* lower;
};

CipherFile* Cf(sqlite3_file* file) { return reinterpret_cast<CipherFile*>(file); }
sqlite3_file* Lower(sqlite3_file* file) { return Cf(file)->lower; }

int LowerSize(sqlite3_file* file, sqlite3_int64* size) {
  return Lower(file)->pMethods->xFileSize(Lower(file), size);
}

// Reads one unit; a unit past the end reads as zeros with *absent set.
int ReadUnit(sqlite3_file* file, sqlite3_int64 u, unsigned char* plain, bool* absent) {
  // `plain` needs room for the whole unit, even when the caller wants a few bytes of it.
  const UnitLayout& layout = Cf(file)->layout;
  *absent = false;
  auto size = static_cast<int>(layout.Size(u));
  unsigned char sealed[kLargestUnit + kSealing];
  int rc = Lower(file)->pMethods->xRead(Lower(file), sealed, size + static_cast<int>(kSealing), layout.PhysicalStart(u));
  // A short read is either a unit that was never written or one cut off in the middle; the file's
  // size tells them apart.
  if (rc == SQLITE_IOERR_SHORT_READ) {
    sqlite3_int64 physical = 0;
    rc = LowerSize(file, &physical);
    if (rc != SQLITE_OK) return rc;
    if (physical > layout.PhysicalStart(u)) return SQLITE_IOERR_DATA;  // a torn unit
    std::memset(plain, 0, static_cast<size_t>(size));
    *absent = true;
    return SQLITE_OK;
  }
  if (rc != SQLITE_OK) return rc;
  // A unit whose tag does not match is reported as a data error, so its bytes never reach SQLite
  // as a page.
  return Unseal(Cf(file)->keys.units, layout.kind, u, sealed, size, plain) ? SQLITE_OK : SQLITE_IOERR_DATA;
}

int SealAndWrite(sqlite3_file* file, sqlite3_int64 u, const unsigned char* plain) {
  const UnitLayout& layout = Cf(file)->layout;
  auto size = static_cast<int>(layout.Size(u));
  unsigned char sealed[kLargestUnit + kSealing];
  if (!Seal(Cf(file)->keys.units, layout.kind, u, plain, size, sealed)) return SQLITE_IOERR_WRITE;
  return Lower(file)->pMethods->xWrite(Lower(file), sealed, size + static_cast<int>(kSealing), layout.PhysicalStart(u));
}

// Every unit on disk is sealed: a write past the end first fills the gap
// with sealed zeros, so that the file never has a hole that would read as
// something no key made.
int WriteUnit(sqlite3_file* file, sqlite3_int64 u, const unsigned char* plain) {
  const UnitLayout& layout = Cf(file)->layout;
  sqlite3_int64 physical = 0;
  int rc = LowerSize(file, &physical);
  static const unsigned char kZeros[kLargestUnit] = {};
  // Only whole units count. With two pages present, a write to unit 5 first seals zeros into 2, 3
  // and 4. An incomplete unit at the end is not counted and gets overwritten.
  sqlite3_int64 present = layout.LogicalSize(physical);
  for (sqlite3_int64 gap = present == 0 ? 0 : layout.UnitOf(present - 1) + 1; rc == SQLITE_OK && gap < u; ++gap) {
    rc = SealAndWrite(file, gap, kZeros);
  }
  return rc == SQLITE_OK ? SealAndWrite(file, u, plain) : rc;
}

int UnitsRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  const UnitLayout& layout = Cf(file)->layout;
  auto* out = static_cast<unsigned char*>(buffer);
  bool shortRead = false;
  unsigned char plain[kLargestUnit];
  sqlite3_int64 end = offset + amount;
  int rc = SQLITE_OK;
  // Any read opens whole units: 16 bytes at offset 24 unseal all of page 0 and copy out bytes 24
  // to 39.
  for (sqlite3_int64 u = layout.UnitOf(offset); layout.Start(u) < end; ++u) {
    bool absent = false;
    rc = ReadUnit(file, u, plain, &absent);
    // Leaves the loop instead of returning, so that the plaintext buffer is wiped on failure too.
    if (rc != SQLITE_OK) break;
    shortRead = shortRead || absent;
    sqlite3_int64 from = std::max(offset, layout.Start(u));
    sqlite3_int64 to = std::min(end, layout.Start(u) + layout.Size(u));
    std::memcpy(out + (from - offset), plain + (from - layout.Start(u)), static_cast<size_t>(to - from));
  }
  OPENSSL_cleanse(plain, sizeof(plain));
  if (rc != SQLITE_OK) return rc;
  // SQLite expects the missing part of a short read to be filled with zeros; ReadUnit has done
  // that for absent units.
  return shortRead ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
}

int UnitsWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  const UnitLayout& layout = Cf(file)->layout;
  const auto* in = static_cast<const unsigned char*>(buffer);
  unsigned char plain[kLargestUnit];
  sqlite3_int64 end = offset + amount;
  int rc = SQLITE_OK;
  for (sqlite3_int64 u = layout.UnitOf(offset); layout.Start(u) < end && rc == SQLITE_OK; ++u) {
    sqlite3_int64 from = std::max(offset, layout.Start(u));
    sqlite3_int64 to = std::min(end, layout.Start(u) + layout.Size(u));
    // A whole unit is sealed straight from the caller's buffer, with no need to read the old one.
    if (to - from == layout.Size(u)) {
      rc = WriteUnit(file, u, in + (from - offset));
      continue;
    }
    // Part of a unit: what is there already, with the new bytes over it.
    bool absent = false;
    // SQLite writes a log frame's header and its page separately: 24 bytes at 32, then 4096 at 56,
    // both in unit 1. The unit is sealed twice, the second time around the header read back. A
    // unit not there yet starts as zeros, so `absent` needs no test.
    rc = ReadUnit(file, u, plain, &absent);
    if (rc != SQLITE_OK) break;
    std::memcpy(plain + (from - layout.Start(u)), in + (from - offset), static_cast<size_t>(to - from));
    rc = WriteUnit(file, u, plain);
  }
  OPENSSL_cleanse(plain, sizeof(plain));
  return rc;
}

// A stream's start: written before its first byte of data.
int WritePrefix(sqlite3_file* file) {
  CipherFile* f = Cf(file);
  if (f->prefixWritten) return SQLITE_OK;
  unsigned char prefix[kPrefix] = {};
  std::memcpy(prefix, kStreamMark, sizeof(kStreamMark));
  std::memcpy(prefix + sizeof(kStreamMark), f->nonce, sizeof(f->nonce));
  // Whatever the file held without a valid mark is dropped first, so that no old bytes end up
  // behind the new nonce and get decrypted with it.
  int rc = Lower(file)->pMethods->xTruncate(Lower(file), 0);
  if (rc == SQLITE_OK) rc = Lower(file)->pMethods->xWrite(Lower(file), prefix, static_cast<int>(kPrefix), 0);
  // Set only after the write succeeded, so the next write tries again after a failure.
  if (rc == SQLITE_OK) f->prefixWritten = true;
  return rc;
}

// The new nonce stays in memory until the first write, when WritePrefix stores it; until then the
// stream counts as empty.
int NewStreamNonce(CipherFile* f) {
  f->prefixWritten = false;
  return RAND_bytes(f->nonce, sizeof(f->nonce)) == 1 ? SQLITE_OK : SQLITE_IOERR;
}

int StreamRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  auto* out = static_cast<unsigned char*>(buffer);
  // Without a start on disk the stream is empty, whatever bytes the lower file may hold.
  if (!Cf(file)->prefixWritten) {
    std::memset(out, 0, static_cast<size_t>(amount));
    return SQLITE_IOERR_SHORT_READ;
  }
  int rc = Lower(file)->pMethods->xRead(Lower(file), out, amount, offset + kPrefix);
  if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
  sqlite3_int64 available = amount;
  if (rc == SQLITE_IOERR_SHORT_READ) {
    sqlite3_int64 size = 0;
    if (LowerSize(file, &size) != SQLITE_OK) return SQLITE_IOERR_READ;
    // Of 116 bytes on disk 100 are data, so 20 bytes asked for at offset 90 give 10. The clamp
    // makes an offset past the end give 0.
    available = std::clamp<sqlite3_int64>(size - kPrefix - offset, 0, amount);
  }
  // Only bytes that came from the file are decrypted; XORing the zero fill would turn it into key
  // stream.
  if (!CryptStream(Cf(file)->keys.streams, Cf(file)->nonce, offset, out, static_cast<size_t>(available))) {
    return SQLITE_IOERR_READ;
  }
  std::memset(out + available, 0, static_cast<size_t>(amount - available));
  return rc;
}

int StreamWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  // The nonce has to be in the file ahead of the data, which could not be read back without it.
  int rc = WritePrefix(file);
  if (rc != SQLITE_OK) return rc;
  // Encrypts a copy, because the caller's buffer is const and SQLite goes on using it.
  std::vector<unsigned char> data(static_cast<const unsigned char*>(buffer),
                                  static_cast<const unsigned char*>(buffer) + amount);
  if (!CryptStream(Cf(file)->keys.streams, Cf(file)->nonce, offset, data.data(), data.size())) {
    return SQLITE_IOERR_WRITE;
  }
  rc = Lower(file)->pMethods->xWrite(Lower(file), data.data(), amount, offset + kPrefix);
  OPENSSL_cleanse(data.data(), data.size());
  return rc;
}

// --- io methods ---

int xClose(sqlite3_file* file) {
  CipherFile* f = Cf(file);
  int rc = f->lower->pMethods != nullptr ? f->lower->pMethods->xClose(f->lower) : SQLITE_OK;
  OPENSSL_cleanse(&f->keys, sizeof(f->keys));
  // SQLite takes a file whose pMethods is null as not open and does not close it again.
  file->pMethods = nullptr;
  return rc;
}

int xRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  return Cf(file)->kind == FileKind::kUnits ? UnitsRead(file, buffer, amount, offset)
                                            : StreamRead(file, buffer, amount, offset);
}

int xWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  return Cf(file)->kind == FileKind::kUnits ? UnitsWrite(file, buffer, amount, offset)
                                            : StreamWrite(file, buffer, amount, offset);
}

int xTruncate(sqlite3_file* file, sqlite3_int64 size) {
  if (Cf(file)->kind == FileKind::kUnits) {
    // Cuts at the end of a whole unit, so no part of a sealed unit that could not be opened is
    // left.
    return Lower(file)->pMethods->xTruncate(Lower(file), Cf(file)->layout.PhysicalSize(size));
  }
  if (size == 0) {
    int rc = Lower(file)->pMethods->xTruncate(Lower(file), 0);
    // What is written after this starts at offset 0 again; under the old nonce it would use the
    // same key stream as the old contents.
    return rc == SQLITE_OK ? NewStreamNonce(Cf(file)) : rc;
  }
  return Lower(file)->pMethods->xTruncate(Lower(file), size + kPrefix);
}

int xSync(sqlite3_file* file, int flags) { return Lower(file)->pMethods->xSync(Lower(file), flags); }

int xFileSize(sqlite3_file* file, sqlite3_int64* size) {
  sqlite3_int64 lower = 0;
  int rc = LowerSize(file, &lower);
  if (rc != SQLITE_OK) return rc;
  // SQLite derives its page count from this size, so it has to be the logical one: 8248 bytes on
  // disk are reported as 8192.
  if (Cf(file)->kind == FileKind::kUnits) {
    *size = Cf(file)->layout.LogicalSize(lower);
  } else {
    *size = Cf(file)->prefixWritten && lower > kPrefix ? lower - kPrefix : 0;
  }
  return SQLITE_OK;
}

int xLock(sqlite3_file* file, int lock) { return Lower(file)->pMethods->xLock(Lower(file), lock); }
int xUnlock(sqlite3_file* file, int lock) { return Lower(file)->pMethods->xUnlock(Lower(file), lock); }
int xCheckReservedLock(sqlite3_file* file, int* result) {
  return Lower(file)->pMethods->xCheckReservedLock(Lower(file), result);
}

int xFileControl(sqlite3_file* file, int op, void* arg) {
  // The hint is in logical bytes and is converted in a local copy, leaving the caller's value as
  // it is. Other operations pass through with their argument.
  if (op == SQLITE_FCNTL_SIZE_HINT && arg != nullptr) {
    sqlite3_int64 hint = *static_cast<sqlite3_int64*>(arg);
    hint = Cf(file)->kind == FileKind::kUnits ? Cf(file)->layout.PhysicalSize(hint) : hint + kPrefix;
    return Lower(file)->pMethods->xFileControl(Lower(file), op, &hint);
  }
  return Lower(file)->pMethods->xFileControl(Lower(file), op, arg);
}

int xSectorSize(sqlite3_file* file) { return Lower(file)->pMethods->xSectorSize(Lower(file)); }

int xDeviceCharacteristics(sqlite3_file* file) {
  // A page of SQLite is more than a write of the host: nothing is atomic.
  int lower = Lower(file)->pMethods->xDeviceCharacteristics(Lower(file));
  // Page 1 takes bytes 4124 to 8247 and so lies across two 4096-byte blocks; what the lower VFS
  // promises for aligned blocks does not hold for it. The remaining flags are passed on.
  return lower & ~(SQLITE_IOCAP_ATOMIC | SQLITE_IOCAP_ATOMIC512 | SQLITE_IOCAP_ATOMIC1K | SQLITE_IOCAP_ATOMIC2K |
                   SQLITE_IOCAP_ATOMIC4K | SQLITE_IOCAP_ATOMIC8K | SQLITE_IOCAP_ATOMIC16K | SQLITE_IOCAP_ATOMIC32K |
                   SQLITE_IOCAP_ATOMIC64K | SQLITE_IOCAP_BATCH_ATOMIC);
}

// The write-ahead log's index in shared memory holds page numbers and
// checksums, no data; it is the lower VFS's, as it is.
int xShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** memory) {
  return Lower(file)->pMethods->xShmMap(Lower(file), page, size, extend, memory);
}
int xShmLock(sqlite3_file* file, int offset, int n, int flags) {
  return Lower(file)->pMethods->xShmLock(Lower(file), offset, n, flags);
}
void xShmBarrier(sqlite3_file* file) { Lower(file)->pMethods->xShmBarrier(Lower(file)); }
int xShmUnmap(sqlite3_file* file, int deleteFlag) { return Lower(file)->pMethods->xShmUnmap(Lower(file), deleteFlag); }

// For a lower file without shared memory methods, which the log's index needs.
const sqlite3_io_methods kMethodsV1 = {1,       xClose,      xRead,           xWrite,       xTruncate,
                                       xSync,   xFileSize,   xLock,           xUnlock,      xCheckReservedLock,
                                       xFileControl, xSectorSize, xDeviceCharacteristics, nullptr, nullptr,
                                       nullptr, nullptr,     nullptr,         nullptr};
// Stops at version 2, without xFetch: memory-mapped pages would come straight from the lower file,
// still sealed and at shifted offsets.
const sqlite3_io_methods kMethodsV2 = {2,       xClose,      xRead,           xWrite,       xTruncate,
                                       xSync,   xFileSize,   xLock,           xUnlock,      xCheckReservedLock,
                                       xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock,
                                       xShmBarrier, xShmUnmap, nullptr,       nullptr};

// --- the VFS ---

struct Registration {
  // pAppData points back to this object and zName into its name, so it must not move or be freed
  // once registered.
  sqlite3_vfs vfs;
  std::string name;
  sqlite3_vfs* lower;
};

sqlite3_vfs* LowerOf(sqlite3_vfs* vfs) { return static_cast<Registration*>(vfs->pAppData)->lower; }

int xOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  CipherFile* f = Cf(file);
  // Leaves pMethods null until the very end, so SQLite does not call xClose for an open that
  // failed.
  std::memset(f, 0, sizeof(CipherFile));
  f->lower = reinterpret_cast<sqlite3_file*>(f + 1);
  // Database files, temporary ones included, are read and written in pages and become units;
  // journals and other files are treated as streams.
  bool pages = (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TRANSIENT_DB)) != 0;
  bool log = (flags & SQLITE_OPEN_WAL) != 0;
  f->kind = pages || log ? FileKind::kUnits : FileKind::kStream;
  f->layout = log ? kLogFrames : kPages;
  // Named files take the database's keys, so that a hot journal opens after
  // a crash; unnamed ones live only as long as the connection.
  bool keyed = name != nullptr ? KeysForName(name, &f->keys) : RandomKeys(&f->keys);
  // A name without a valid token is refused here, before the lower VFS can create or open the
  // file.
  if (!keyed) {
    OPENSSL_cleanse(&f->keys, sizeof(f->keys));
    return SQLITE_CANTOPEN;
  }
  sqlite3_vfs* lower = LowerOf(vfs);
  int rc = lower->xOpen(lower, name, f->lower, flags, outFlags);
  if (rc != SQLITE_OK) {
    OPENSSL_cleanse(&f->keys, sizeof(f->keys));
    return rc;
  }
  if (f->kind == FileKind::kStream) {
    sqlite3_int64 size = 0;
    unsigned char prefix[kPrefix];
    rc = f->lower->pMethods->xFileSize(f->lower, &size);
    // A file that starts with the mark goes on with its stored nonce, which makes an existing
    // journal readable. A shorter or unmarked file counts as empty, and the first write replaces
    // it.
    if (rc == SQLITE_OK && size >= kPrefix) {
      rc = f->lower->pMethods->xRead(f->lower, prefix, static_cast<int>(kPrefix), 0);
      if (rc == SQLITE_OK && std::memcmp(prefix, kStreamMark, sizeof(kStreamMark)) == 0) {
        std::memcpy(f->nonce, prefix + sizeof(kStreamMark), sizeof(f->nonce));
        f->prefixWritten = true;
      }
    }
    if (rc == SQLITE_OK && !f->prefixWritten) rc = NewStreamNonce(f);
    if (rc != SQLITE_OK) {
      // The lower file is already open here, and SQLite will not close it because pMethods is
      // still null.
      f->lower->pMethods->xClose(f->lower);
      OPENSSL_cleanse(&f->keys, sizeof(f->keys));
      return rc;
    }
  }
  file->pMethods = f->lower->pMethods->iVersion >= 2 ? &kMethodsV2 : &kMethodsV1;
  return SQLITE_OK;
}

int xDelete(sqlite3_vfs* vfs, const char* name, int syncDir) { return LowerOf(vfs)->xDelete(LowerOf(vfs), name, syncDir); }
int xAccess(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
  return LowerOf(vfs)->xAccess(LowerOf(vfs), name, flags, result);
}
int xFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
  return LowerOf(vfs)->xFullPathname(LowerOf(vfs), name, size, out);
}
void* xDlOpen(sqlite3_vfs* vfs, const char* name) { return LowerOf(vfs)->xDlOpen(LowerOf(vfs), name); }
void xDlError(sqlite3_vfs* vfs, int size, char* out) { LowerOf(vfs)->xDlError(LowerOf(vfs), size, out); }
void (*xDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
  return LowerOf(vfs)->xDlSym(LowerOf(vfs), handle, symbol);
}
void xDlClose(sqlite3_vfs* vfs, void* handle) { LowerOf(vfs)->xDlClose(LowerOf(vfs), handle); }
int xRandomness(sqlite3_vfs* vfs, int size, char* out) { return LowerOf(vfs)->xRandomness(LowerOf(vfs), size, out); }
int xSleep(sqlite3_vfs* vfs, int microseconds) { return LowerOf(vfs)->xSleep(LowerOf(vfs), microseconds); }
int xCurrentTime(sqlite3_vfs* vfs, double* now) { return LowerOf(vfs)->xCurrentTime(LowerOf(vfs), now); }
int xGetLastError(sqlite3_vfs* vfs, int size, char* out) {
  return LowerOf(vfs)->xGetLastError != nullptr ? LowerOf(vfs)->xGetLastError(LowerOf(vfs), size, out) : 0;
}
int xCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now) {
  // Can be called without a null check, since CipherVfsName refuses a lower VFS below version 2,
  // where this method was added.
  return LowerOf(vfs)->xCurrentTimeInt64(LowerOf(vfs), now);
}

std::mutex g_vfsMutex;
// Entries are never removed, because SQLite keeps the registered pointer and callers keep the
// returned name.
std::map<std::string, std::unique_ptr<Registration>>& Registrations() {
  static auto* table = new std::map<std::string, std::unique_ptr<Registration>>;
  return *table;
}

}  // namespace

const char* CipherVfsName(const char* lowerVfs) {
  if (lowerVfs == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(g_vfsMutex);
  auto& table = Registrations();
  auto it = table.find(lowerVfs);
  // A second call for the same lower VFS returns the name already registered, so each is wrapped
  // once.
  if (it != table.end()) return it->second->name.c_str();
  sqlite3_vfs* lower = sqlite3_vfs_find(lowerVfs);
  if (lower == nullptr || lower->iVersion < 2) return nullptr;
  auto registration = std::make_unique<Registration>();
  registration->name = std::string(lowerVfs) + "-cipher";
  registration->lower = lower;
  sqlite3_vfs& vfs = registration->vfs;
  std::memset(&vfs, 0, sizeof(vfs));
  vfs.iVersion = 2;
  // Room for both file objects, this one and the lower one behind it, where xOpen expects it.
  vfs.szOsFile = static_cast<int>(sizeof(CipherFile)) + lower->szOsFile;
  vfs.mxPathname = lower->mxPathname;
  vfs.zName = registration->name.c_str();
  vfs.pAppData = registration.get();
  vfs.xOpen = xOpen;
  vfs.xDelete = xDelete;
  vfs.xAccess = xAccess;
  vfs.xFullPathname = xFullPathname;
  vfs.xDlOpen = xDlOpen;
  vfs.xDlError = xDlError;
  vfs.xDlSym = xDlSym;
  vfs.xDlClose = xDlClose;
  vfs.xRandomness = xRandomness;
  vfs.xSleep = xSleep;
  vfs.xCurrentTime = xCurrentTime;
  vfs.xGetLastError = xGetLastError;
  vfs.xCurrentTimeInt64 = xCurrentTimeInt64;
  // The 0 keeps it from becoming the default VFS; connections have to ask for it by name.
  if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK) return nullptr;
  const char* name = vfs.zName;
  // Moves only the owning pointer; the Registration stays at the address given to SQLite.
  table.emplace(lowerVfs, std::move(registration));
  return name;
}

CipherKeyRegistration::CipherKeyRegistration(const CipherKey& key) {
  Keys keys{key, StreamKeyOf(key)};
  std::lock_guard<std::mutex> lock(g_keysMutex);
  m_token = g_nextToken++;
  KeyTable()[m_token] = keys;
  // The table has its own copy by now, so the one on the stack is wiped.
  OPENSSL_cleanse(&keys, sizeof(keys));
}

// Files already open keep their copies of the keys, but a journal or log opened later looks the
// token up again. This object must therefore outlive the connections that use its token.
CipherKeyRegistration::~CipherKeyRegistration() {
  std::lock_guard<std::mutex> lock(g_keysMutex);
  auto it = KeyTable().find(m_token);
  if (it == KeyTable().end()) return;
  OPENSSL_cleanse(&it->second, sizeof(it->second));
  KeyTable().erase(it);
}

std::string ContainerUri(const std::filesystem::path& hostPath, const char* vfs, unsigned keyToken) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  // Read as unsigned, so that bytes above 127 give a valid index into kHex. A blank becomes %20;
  // '?', '#' and '%' must be escaped because they have a meaning of their own in a URI.
  for (unsigned char c : hostPath.string()) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                 c == '.' || c == '_' || c == '-' || c == '~';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  uri += std::string("?vfs=") + vfs;
  // Token 0 adds no parameter, and a URI without it cannot be opened through the cipher VFS, only
  // through a plain one.
  if (keyToken != 0) uri += std::string("&") + kKeyParameter + "=" + std::to_string(keyToken);
  return uri;
}

// A plain memset on memory that is not read again may be dropped by the compiler; OPENSSL_cleanse
// is not.
void WipeKey(CipherKey* key) { OPENSSL_cleanse(key->data(), key->size()); }

}  // namespace platform::data
