/*
 * Encrypts small blocks of data for the current user with AES-256-GCM, and decrypts them again.
 * Both calls get the same 32-byte key from UserKey, which reads protect.key in the home folder or
 * creates it on first use. A protected blob is the magic, a 12-byte nonce, the encrypted body and
 * a 16-byte tag. The tag also covers the magic and the caller's entropy, so decryption fails
 * unless the same entropy is given. Results are allocated with LocalAlloc and belong to the
 * caller.
 */
#include "platform/system/ProtectedData.h"

#include "platform/base/HResult.h"
#include "platform/system/Home.h"
#include "platform/system/LocalMemory.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr char kMagic[4] = {'V', 'B', 'P', '1'};
constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
// 4 + 12 + 16 = 32 bytes, so 5 bytes of data make a blob of 37.
constexpr size_t kOverhead = sizeof(kMagic) + kNonceSize + kTagSize;

using Key = std::array<BYTE, kKeySize>;

// Gives false so that a caller can set the error and leave in one statement; as a BOOL it reads as
// FALSE.
bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

bool ReadAll(int fd, BYTE* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, out + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // An end of file before size bytes is a failure, so a partly filled key is not accepted.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads the key file, refusing one that others could read or replace.
bool ReadKey(const std::string& path, Key& key) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  // UserKey creates a key on ERROR_FILE_NOT_FOUND alone, so this code must stay reserved for a
  // file that does not exist.
  if (fd < 0) return Fail(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0;
  // Checks the opened descriptor rather than the path, so the file tested is the file read. Mode
  // 0600 passes; 0640 has a group bit within 077 and is refused.
  if (ok && (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)) {
    ::close(fd);
    return Fail(ERROR_ACCESS_DENIED);
  }
  ok = ok && st.st_size == static_cast<off_t>(kKeySize) && ReadAll(fd, key.data(), key.size());
  ::close(fd);
  return ok ? true : Fail(ERROR_INVALID_DATA);
}

// Writes a new key under a private temporary name and links it into place,
// which fails when another process got there first (then its key is used).
bool CreateKey(const std::filesystem::path& home, const std::string& path, Key& key) {
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return Fail(ERROR_INVALID_FUNCTION);
  std::string temp = (home / ("protect.key." + std::to_string(::getpid()) + ".new")).string();
  ::unlink(temp.c_str());
  // O_EXCL insists on a new file; a leftover from an earlier process with the same pid was removed
  // just before.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Fail(Win32ErrorFromErrno(errno));
  // The umask can take bits away from the mode given to open, so fchmod sets it exactly. The data
  // is synced before the link, so the final name does not show a half-written key.
  bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
            ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  // Unlike rename, link does not replace an existing file. Replacing a key already in use would
  // make the data encrypted with it unreadable.
  if (ok && ::link(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    if (errno == EEXIST) {
      ::unlink(temp.c_str());
      return ReadKey(path, key);
    }
  }
  // Saved because the unlink below may change errno.
  int err = errno;
  ::unlink(temp.c_str());
  return ok ? true : Fail(Win32ErrorFromErrno(err));
}

bool UserKey(Key& key) {
  std::filesystem::path home = platform::VorbelHome();
  if (home.empty()) return false;
  std::string path = (home / "protect.key").string();
  if (ReadKey(path, key)) return true;
  // A key file that exists but was refused is left alone; a new key could not decrypt the older
  // blobs.
  if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
  return CreateKey(home, path, key);
}

struct CipherDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

// Additional data: the magic and, when given, the caller's entropy.
bool AddAssociatedData(EVP_CIPHER_CTX* ctx, const DATA_BLOB* entropy, bool encrypt) {
  // A null output pointer makes the update count as additional data, which the tag covers but the
  // blob does not contain. It has to come after the init call and before the body. Null and empty
  // entropy give the same result.
  int n;
  auto update = encrypt ? EVP_EncryptUpdate : EVP_DecryptUpdate;
  if (update(ctx, nullptr, &n, reinterpret_cast<const BYTE*>(kMagic), sizeof(kMagic)) != 1) return false;
  if (entropy && entropy->cbData > 0 && entropy->pbData) {
    if (update(ctx, nullptr, &n, entropy->pbData, static_cast<int>(entropy->cbData)) != 1) return false;
  }
  return true;
}

bool ValidBlob(const DATA_BLOB* blob) { return blob && (blob->cbData == 0 || blob->pbData != nullptr); }

}  // namespace

BOOL CryptProtectData(DATA_BLOB* data_in, LPCWSTR, DATA_BLOB* optional_entropy, PVOID,
                      PCRYPTPROTECT_PROMPTSTRUCT, DWORD, DATA_BLOB* data_out) {
  // Cleared before the input is looked at, so data_out must not be the same blob as data_in.
  if (data_out) *data_out = DATA_BLOB{0, nullptr};
  // The limit keeps total at or below 0x7FFFFFFF, so the casts to int and DWORD lose nothing.
  if (!ValidBlob(data_in) || data_out == nullptr || data_in->cbData > 0x7FFFFFFF - kOverhead)
    return Fail(ERROR_INVALID_PARAMETER);
  Key key;
  if (!UserKey(key)) return FALSE;
  const size_t total = kOverhead + data_in->cbData;
  auto* out = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, total));
  if (out == nullptr) return FALSE;
  BYTE* nonce = out + sizeof(kMagic);
  BYTE* body = nonce + kNonceSize;
  BYTE* tag = body + data_in->cbData;
  std::memcpy(out, kMagic, sizeof(kMagic));
  Cipher ctx(EVP_CIPHER_CTX_new());
  int n = 0;
  // The nonce is new for each call because GCM must not use one twice with the same key; equal
  // data therefore gives different blobs. The tag can be read only after the final step.
  bool ok = ctx && RAND_bytes(nonce, kNonceSize) == 1 &&
            EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
            AddAssociatedData(ctx.get(), optional_entropy, true) &&
            (data_in->cbData == 0 ||
             EVP_EncryptUpdate(ctx.get(), body, &n, data_in->pbData, static_cast<int>(data_in->cbData)) == 1) &&
            EVP_EncryptFinal_ex(ctx.get(), body + n, &n) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
  // Unlike a plain memset, this wipe is not optimized away.
  OPENSSL_cleanse(key.data(), key.size());
  if (!ok) {
    LocalFree(out);
    return Fail(ERROR_INVALID_FUNCTION);
  }
  *data_out = DATA_BLOB{static_cast<DWORD>(total), out};
  return TRUE;
}

BOOL CryptUnprotectData(DATA_BLOB* data_in, LPWSTR* description, DATA_BLOB* optional_entropy, PVOID,
                        PCRYPTPROTECT_PROMPTSTRUCT, DWORD, DATA_BLOB* data_out) {
  if (data_out) *data_out = DATA_BLOB{0, nullptr};
  if (description) *description = nullptr;
  if (!ValidBlob(data_in) || data_out == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  // The size test comes first, so the comparison and the offsets below stay inside the blob.
  if (data_in->cbData < kOverhead || std::memcmp(data_in->pbData, kMagic, sizeof(kMagic)) != 0)
    return Fail(ERROR_INVALID_DATA);
  Key key;
  if (!UserKey(key)) return FALSE;
  const BYTE* nonce = data_in->pbData + sizeof(kMagic);
  const BYTE* body = nonce + kNonceSize;
  // A blob of 37 bytes has a body of 5, at offset 16, and its tag at offset 21.
  const size_t body_size = data_in->cbData - kOverhead;
  const BYTE* tag = body + body_size;
  // One spare byte so that even empty data gives a real block.
  auto* out = static_cast<BYTE*>(LocalAlloc(LPTR, body_size + 1));
  if (out == nullptr) return FALSE;
  Cipher ctx(EVP_CIPHER_CTX_new());
  // The control call takes a non-const pointer, so it gets a copy instead of the caller's input.
  BYTE tag_copy[kTagSize];
  std::memcpy(tag_copy, tag, kTagSize);
  int n = 0;
  // The final step compares the tags, so the tag must be set before it. Until it succeeds, the
  // bytes in out are unverified.
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
            AddAssociatedData(ctx.get(), optional_entropy, false) &&
            (body_size == 0 || EVP_DecryptUpdate(ctx.get(), out, &n, body, static_cast<int>(body_size)) == 1) &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag_copy) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), out + n, &n) == 1;
  OPENSSL_cleanse(key.data(), key.size());
  if (!ok) {
    // Wipes the unverified plain text before the memory is given back.
    OPENSSL_cleanse(out, body_size + 1);
    LocalFree(out);
    return Fail(ERROR_INVALID_DATA);
  }
  // CryptProtectData does not store its description, so the caller gets an empty string, allocated
  // separately.
  if (description) {
    *description = static_cast<LPWSTR>(LocalAlloc(LPTR, sizeof(WCHAR)));
  }
  *data_out = DATA_BLOB{static_cast<DWORD>(body_size), out};
  return TRUE;
}
