/*
 * Builds the device id record from a per-machine secret. KernelIoControl checks the code and the
 * buffer, then asks DeviceIdBytes for 16 bytes, which hashes the string MachineSecret finds or
 * creates. The record is a DEVICE_ID header followed directly by those bytes, so the header's
 * offsets must match that order. Failures return false or FALSE with the last error set.
 */
#include "platform/system/DeviceInfo.h"

#include "platform/base/HResult.h"
#include "platform/system/Home.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace platform {
namespace {

constexpr DWORD kPresetBytes = 8;
constexpr DWORD kPlatformBytes = 8;
// 20 header bytes + 8 + 8 = 36.
constexpr DWORD kRecordSize = sizeof(DEVICE_ID) + kPresetBytes + kPlatformBytes;

// A file that is missing or unreadable gives an empty string, which callers take as "try the next
// source".
std::string ReadFirstLine(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// The host's machine id, else our own random one kept per user.
std::string MachineSecret() {
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::string id = ReadFirstLine(path);
    if (!id.empty()) return id;
  }
  std::filesystem::path home = VorbelHome();
  if (home.empty()) return {};
  std::filesystem::path file = home / "device-id";
  std::string id = ReadFirstLine(file);
  if (!id.empty()) return id;
  // 16 random bytes become 32 hex digits, so the file holds one plain text line.
  BYTE random[16];
  if (RAND_bytes(random, sizeof(random)) != 1) return {};
  static const char kHex[] = "0123456789abcdef";
  for (BYTE b : random) {
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  // O_EXCL lets only one process create the file, so processes starting together do not overwrite
  // each other's id. Mode 0600 keeps it to the user.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    std::string line = id + "\n";
    bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    if (ok) return id;
  }
  return ReadFirstLine(file);  // another process wrote it first
}

}  // namespace

bool DeviceIdBytes(std::array<BYTE, 16>& id) {
  std::string secret = MachineSecret();
  if (secret.empty()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  // The fixed prefix is part of the hash input: changing it, or the secret's trimming, changes the
  // id of every machine.
  std::string input = "Quendrix device id\n" + secret;
  BYTE digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(input.data(), input.size(), digest, &size, EVP_sha256(), nullptr) != 1 || size < id.size()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  // SHA-256 yields 32 bytes; the first 16 become the id.
  std::memcpy(id.data(), digest, id.size());
  return true;
}

}  // namespace platform

BOOL KernelIoControl(DWORD io_control_code, LPVOID, DWORD, LPVOID out_buffer, DWORD out_size, LPDWORD bytes_returned) {
  using platform::kRecordSize;
  // Cleared before any check, so every failure reports zero bytes, even when the needed size is
  // written to the buffer.
  if (bytes_returned) *bytes_returned = 0;
  if (io_control_code != IOCTL_HAL_GET_DEVICEID) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (out_buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (out_size < kRecordSize) {
    // A 20-byte buffer, for instance, gets 36 in its first four bytes and the call still fails;
    // below four bytes nothing is written.
    if (out_size >= sizeof(DWORD)) std::memcpy(out_buffer, &kRecordSize, sizeof(DWORD));
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::array<BYTE, 16> id;
  if (!platform::DeviceIdBytes(id)) return FALSE;
  // The preset id starts at offset 20 and the platform id at 20 + 8 = 28.
  DEVICE_ID header{kRecordSize, sizeof(DEVICE_ID), platform::kPresetBytes,
                   sizeof(DEVICE_ID) + platform::kPresetBytes, platform::kPlatformBytes};
  auto* out = static_cast<BYTE*>(out_buffer);
  std::memcpy(out, &header, sizeof(header));
  std::memcpy(out + sizeof(header), id.data(), id.size());
  if (bytes_returned) *bytes_returned = kRecordSize;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
