// The file of a SQL Server Compact database (.vbdx): a container
// (platform/data/ContainerVfs.h) whose header of 4096 bytes starts with
// this engine's signature (never "SQLite format", so the engine choice
// does not take it for a SQLite file) and holds, at byte 512, the
// password record:
//
//   512  "QPW1"                     the record is there (zeros: no password)
//   516  1                          key derivation: scrypt
//   517  log2 N, r, p               its cost
//   520  flags                      bit 0: the database is encrypted
//   528  salt (16 bytes)
//   544  verifier (32 bytes)        second half of scrypt(password, salt)
//
// A password becomes 64 bytes by scrypt (UTF-8 of the password, the salt,
// N = 2^15, r = 8, p = 1): the first 32 are the key of an encrypted
// database (platform/data/ContainerCipher.h), the last 32 must equal the
// verifier. A file made with a password needs it to be opened, whether
// encrypted or not; an encrypted file is unreadable without it. The last few
// passwords unlocked are remembered for the process (with the key they
// gave), so that opening the same file again derives nothing.
//
// Thread rules: every function may be called from any thread.
#pragma once

#include "platform/base/HResult.h"
#include "platform/data/ContainerCipher.h"
#include "platform/data/ContainerVfs.h"

#include <filesystem>
#include <string>

namespace platform::data {

const ContainerFormat& SqlCeFileFormat();

struct SqlCePasswordRecord {
  bool present = false;    // the file has a password
  bool encrypted = false;  // and its database is encrypted with it
  BYTE logN = 15;
  BYTE r = 8;
  BYTE p = 1;
  std::array<BYTE, 16> salt{};
  std::array<BYTE, 32> verifier{};
};

// Whether the host file is a .vbdx container (its whole header is there).
bool IsSqlCeFile(const std::filesystem::path& hostPath);

// A password record for a new file (a new salt), and the key it gives. No
// record for an empty password; a database is encrypted only with a
// password (E_INVALIDARG otherwise).
HRESULT MakePasswordRecord(const std::u16string& password, bool encrypt, SqlCePasswordRecord* record,
                           CipherKey* key);

// Makes a new, empty file with the record in its header (ERROR_FILE_EXISTS,
// leaving any file there untouched, when there is one). Results are Win32
// errors as HRESULTs.
HRESULT CreateSqlCeFile(const std::filesystem::path& hostPath, const SqlCePasswordRecord& record);

// Reads the password record of an existing file.
HRESULT ReadPasswordRecord(const std::filesystem::path& hostPath, SqlCePasswordRecord* record);

// New records are made with a cost of 2^logN (15) unless one of these
// lives; tests make many files and need no slow derivation.
class ScopedPasswordCost {
 public:
  explicit ScopedPasswordCost(BYTE logN);
  ~ScopedPasswordCost();
  ScopedPasswordCost(const ScopedPasswordCost&) = delete;
  ScopedPasswordCost& operator=(const ScopedPasswordCost&) = delete;

 private:
  BYTE m_previous;
};

// Checks a password against the record; DB_SEC_E_AUTH_FAILED when it is
// not the file's (or missing). On success *key is the database's key.
HRESULT UnlockPasswordRecord(const SqlCePasswordRecord& record, const std::u16string& password, CipherKey* key);


}  // namespace platform::data
