/*
 * Creates the database's container file and turns a password into its key, with a fixed 64-byte
 * record in the file's header between the two. For a new file, MakePasswordRecord picks a salt and
 * derives key and verifier, and CreateSqlCeFile then stores the record. For an existing one,
 * ReadPasswordRecord must come first, and UnlockPasswordRecord checks the password against what it
 * read. Both ways go through the same scrypt step, which unlocking skips when a small
 * mutex-guarded cache in the process already knows the password. The cost for new records is a
 * process-wide atomic.
 */
#include "platform/data/SqlCeFile.h"

#include "platform/base/Utf.h"
#include "platform/data/CeVolume.h"
#include "platform/data/OleDb.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>

namespace platform::data {
namespace {

// Bytes 0-7 mark the file and keep it from reading as text; then what the
// file is, for whoever looks at its bytes.
constexpr char kSignature[] = "\x89VBDX\r\n\x1A" "Quendrix SQL Server Compact database, SQLite inside";
// The length leaves out the literal's closing zero byte, which is not part of the signature.
const ContainerFormat kFormat = {"vorbel-sqlce", std::string_view(kSignature, sizeof(kSignature) - 1), 4096};

// The record takes bytes 512 to 575, well inside the 4096-byte header.
constexpr off_t kRecordOffset = 512;
constexpr size_t kRecordSize = 64;
constexpr char kRecordMark[4] = {'Q', 'P', 'W', '1'};
constexpr BYTE kScrypt = 1;
constexpr BYTE kEncryptedFlag = 1;
// The most memory scrypt may take: a file asking for more is refused.
constexpr uint64_t kMaxScryptMemory = 256ull * 1024 * 1024;
constexpr BYTE kDefaultLogN = 15;
std::atomic<BYTE> g_logN{kDefaultLogN};

// The offsets here must match those in Decode. Bytes that no field uses stay zero, and without a
// password the whole block does, which is how Decode recognizes that case.
void Encode(const SqlCePasswordRecord& record, BYTE* out) {
  std::memset(out, 0, kRecordSize);
  if (!record.present) return;
  std::memcpy(out, kRecordMark, sizeof(kRecordMark));
  out[4] = kScrypt;
  out[5] = record.logN;
  out[6] = record.r;
  out[7] = record.p;
  out[8] = record.encrypted ? kEncryptedFlag : 0;
  std::memcpy(out + 16, record.salt.data(), record.salt.size());
  std::memcpy(out + 32, record.verifier.data(), record.verifier.size());
}

// False means a damaged record: some byte is set, but the mark or the derivation number does not
// fit. The cost fields are taken as they are; Derive checks their range before using them.
bool Decode(const BYTE* in, SqlCePasswordRecord* record) {
  *record = SqlCePasswordRecord{};
  bool empty = true;
  for (size_t i = 0; i < kRecordSize && empty; ++i) empty = in[i] == 0;
  if (empty) return true;
  if (std::memcmp(in, kRecordMark, sizeof(kRecordMark)) != 0 || in[4] != kScrypt) return false;
  record->present = true;
  record->logN = in[5];
  record->r = in[6];
  record->p = in[7];
  record->encrypted = (in[8] & kEncryptedFlag) != 0;
  std::memcpy(record->salt.data(), in + 16, record->salt.size());
  std::memcpy(record->verifier.data(), in + 32, record->verifier.size());
  return true;
}

// Passwords unlocked lately, so that opening a file again (a reopen, a
// backup, a restore) costs no second derivation: by salt and a digest of
// the password under the salt, the key it gave.
struct Unlocked {
  std::array<BYTE, 16> salt;
  std::array<BYTE, 32> digest;
  CipherKey key;
};
constexpr size_t kUnlockedKept = 4;
std::mutex g_unlockedMutex;
// Call with g_unlockedMutex held. The deque is never destroyed, so it can still be used while
// static objects are torn down at exit.
std::deque<Unlocked>& UnlockedKeys() {
  static auto* keys = new std::deque<Unlocked>;
  return *keys;
}

// A fast HMAC-SHA256 keyed with the salt, used only to look up the cache. It is never written to
// the file, so it can take the UTF-16 bytes where Derive takes UTF-8.
std::array<BYTE, 32> Digest(const SqlCePasswordRecord& record, const std::u16string& password) {
  std::array<BYTE, 32> digest{};
  unsigned length = 0;
  HMAC(EVP_sha256(), record.salt.data(), static_cast<int>(record.salt.size()),
       reinterpret_cast<const unsigned char*>(password.data()), password.size() * sizeof(char16_t), digest.data(),
       &length);
  return digest;
}

// Copies the key out under the lock, because KeepUnlocked may wipe and drop the entry right after.
// On a miss *key is left alone.
bool FindUnlocked(const SqlCePasswordRecord& record, const std::array<BYTE, 32>& digest, CipherKey* key) {
  std::lock_guard<std::mutex> lock(g_unlockedMutex);
  for (const Unlocked& entry : UnlockedKeys()) {
    if (entry.salt == record.salt && CRYPTO_memcmp(entry.digest.data(), digest.data(), digest.size()) == 0) {
      *key = entry.key;
      return true;
    }
  }
  return false;
}

void KeepUnlocked(const SqlCePasswordRecord& record, const std::array<BYTE, 32>& digest, const CipherKey& key) {
  std::lock_guard<std::mutex> lock(g_unlockedMutex);
  auto& keys = UnlockedKeys();
  keys.push_front(Unlocked{record.salt, digest, key});
  // Newest entries are in front, so a fifth one pushes out the oldest. A hit does not move an
  // entry forward. The key is wiped first because pop_back does not clear memory.
  while (keys.size() > kUnlockedKept) {
    WipeKey(&keys.back().key);
    keys.pop_back();
  }
}

HRESULT FromErrno(int error) { return HRESULT_FROM_WIN32(Win32ErrorFromErrno(error)); }

// scrypt(password, salt) -> key (first half) and verifier (second half).
HRESULT Derive(const SqlCePasswordRecord& record, const std::u16string& password, CipherKey* key,
               std::array<BYTE, 32>* verifier) {
  // The cost comes from the file, so it is bounded before any memory is taken. The default (logN
  // 15, r 8, p 1) needs 128 * 8 * 32768 bytes = 32 MiB; with the same r and p, logN 17 just fits
  // the 128 MiB bound and 18 is refused. The cap of 24 on logN also keeps the product within 64
  // bits. Half the maximum is left for scrypt's further buffers.
  if (record.logN < 1 || record.logN > 24 || record.r == 0 || record.p == 0 ||
      (uint64_t{128} * record.r * (uint64_t{1} << record.logN)) * record.p > kMaxScryptMemory / 2) {
    return HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);
  }
  std::string secret = Utf16ToUtf8(password);
  BYTE derived[64];
  int ok = EVP_PBE_scrypt(secret.data(), secret.size(), record.salt.data(), record.salt.size(),
                          uint64_t{1} << record.logN, record.r, record.p, kMaxScryptMemory, derived, sizeof(derived));
  // Wiped before the result is looked at, so a failed derivation leaves no copy of the password
  // here either.
  OPENSSL_cleanse(secret.data(), secret.size());
  if (ok != 1) return E_OUTOFMEMORY;
  std::memcpy(key->data(), derived, 32);
  std::memcpy(verifier->data(), derived + 32, 32);
  OPENSSL_cleanse(derived, sizeof(derived));
  return S_OK;
}

}  // namespace

const ContainerFormat& SqlCeFileFormat() { return kFormat; }

// Changes the cost for every thread. Nested scopes must end in reverse order, since each puts back
// the value it found.
ScopedPasswordCost::ScopedPasswordCost(BYTE logN) : m_previous(g_logN.exchange(logN)) {}
ScopedPasswordCost::~ScopedPasswordCost() { g_logN.store(m_previous); }

bool IsSqlCeFile(const std::filesystem::path& hostPath) { return IsContainerFile(hostPath, kFormat); }

// With an empty password and no encryption this succeeds without touching *key. After a failure
// the record may be half filled and must not be used.
HRESULT MakePasswordRecord(const std::u16string& password, bool encrypt, SqlCePasswordRecord* record,
                           CipherKey* key) {
  *record = SqlCePasswordRecord{};
  if (password.empty()) return encrypt ? E_INVALIDARG : S_OK;
  record->present = true;
  record->encrypted = encrypt;
  record->logN = g_logN.load();
  if (RAND_bytes(record->salt.data(), static_cast<int>(record->salt.size())) != 1) return E_FAIL;
  return Derive(*record, password, key, &record->verifier);
}

// Writes the record into the new container's header, and syncs.
static HRESULT WritePasswordRecord(const std::filesystem::path& hostPath, const SqlCePasswordRecord& record) {
  BYTE bytes[kRecordSize];
  Encode(record, bytes);
  int fd = ::open(hostPath.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return FromErrno(errno);
  int error = 0;
  // A short write sets no errno, so EIO stands in when there is none.
  if (::pwrite(fd, bytes, sizeof(bytes), kRecordOffset) != static_cast<ssize_t>(sizeof(bytes))) error = errno ? errno : EIO;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // Close can report a late write error; it counts only if nothing failed earlier, so the first
  // cause is returned.
  if (::close(fd) != 0 && error == 0) error = errno;
  return error == 0 ? S_OK : FromErrno(error);
}

HRESULT CreateSqlCeFile(const std::filesystem::path& hostPath, const SqlCePasswordRecord& record) {
  DWORD error = CreateContainerFile(hostPath, kFormat);
  if (error != 0) return HRESULT_FROM_WIN32(error);
  if (!record.present) return S_OK;
  HRESULT hr = WritePasswordRecord(hostPath, record);
  // A file whose record was not fully written could not be opened as intended, so the one just
  // made is removed.
  if (FAILED(hr)) ::unlink(hostPath.c_str());
  return hr;
}

HRESULT ReadPasswordRecord(const std::filesystem::path& hostPath, SqlCePasswordRecord* record) {
  int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FromErrno(errno);
  BYTE bytes[kRecordSize];
  ssize_t n = ::pread(fd, bytes, sizeof(bytes), kRecordOffset);
  // Saved before close, which may overwrite errno.
  int error = n < 0 ? errno : 0;
  ::close(fd);
  if (error != 0) return FromErrno(error);
  // A file that ends before byte 576 gives a short read and counts as damaged.
  if (n != static_cast<ssize_t>(sizeof(bytes)) || !Decode(bytes, record)) return HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);
  return S_OK;
}

// Without a record any password is accepted and *key stays as it was. An empty password is turned
// down before anything is derived.
HRESULT UnlockPasswordRecord(const SqlCePasswordRecord& record, const std::u16string& password, CipherKey* key) {
  if (!record.present) return S_OK;
  if (password.empty()) return DB_SEC_E_AUTH_FAILED;
  std::array<BYTE, 32> digest = Digest(record, password);
  if (FindUnlocked(record, digest, key)) return S_OK;
  std::array<BYTE, 32> verifier{};
  HRESULT hr = Derive(record, password, key, &verifier);
  if (FAILED(hr)) return hr;
  bool same = CRYPTO_memcmp(verifier.data(), record.verifier.data(), verifier.size()) == 0;
  if (!same) {
    // Derive has already filled *key, even for a wrong password, so it is wiped before returning.
    WipeKey(key);
    return DB_SEC_E_AUTH_FAILED;
  }
  // Reached only after the verifier matched, which is why a cache hit can skip that comparison.
  KeepUnlocked(record, digest, *key);
  return S_OK;
}

}  // namespace platform::data
