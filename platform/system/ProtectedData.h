// Data protection: CryptProtectData / CryptUnprotectData. The bytes are
// sealed with AES-256-GCM under a per-user key, so only this user on this
// host can open them again and any change to a sealed byte is detected.
//
// The key is 32 random bytes in $VORBEL_HOME/protect.key (mode 0600),
// created on first use; creation is atomic, so processes racing to create it
// agree on one key. A key file that is not a regular file of ours, is open to
// others or has the wrong size is refused (ERROR_ACCESS_DENIED /
// ERROR_INVALID_DATA) rather than trusted.
//
// Sealed layout (all that the caller stores):
//   bytes 0-3    "VBP1"
//   bytes 4-15   the nonce (random per call)
//   bytes 16-..  the ciphertext, as long as the data
//   last 16      the GCM tag
// The optional entropy blob is bound in as additional data and must be given
// again to unprotect. The description is accepted and not stored (unprotect
// hands back an empty one). CRYPTPROTECT_LOCAL_MACHINE is accepted; the key is
// the user's all the same. Output blocks are LocalAlloc'ed; free with LocalFree.
//
// Thread-safe.
#pragma once

#include "platform/base/Types.h"

struct DATA_BLOB {
  DWORD cbData;
  BYTE* pbData;
};
using PDATA_BLOB = DATA_BLOB*;
using CRYPTOAPI_BLOB = DATA_BLOB;

// The prompt structure is never used; it must be null.
struct CRYPTPROTECT_PROMPTSTRUCT;
using PCRYPTPROTECT_PROMPTSTRUCT = CRYPTPROTECT_PROMPTSTRUCT*;

#define CRYPTPROTECT_UI_FORBIDDEN 0x1
#define CRYPTPROTECT_LOCAL_MACHINE 0x4

BOOL CryptProtectData(DATA_BLOB* data_in, LPCWSTR description, DATA_BLOB* optional_entropy, PVOID reserved,
                      PCRYPTPROTECT_PROMPTSTRUCT prompt, DWORD flags, DATA_BLOB* data_out);
// FALSE with ERROR_INVALID_DATA for data that was changed, sealed under
// another key or with other entropy, or is not sealed data at all.
BOOL CryptUnprotectData(DATA_BLOB* data_in, LPWSTR* description, DATA_BLOB* optional_entropy, PVOID reserved,
                        PCRYPTPROTECT_PROMPTSTRUCT prompt, DWORD flags, DATA_BLOB* data_out);
