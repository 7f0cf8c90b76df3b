/*
 * Checks a raw dismiss or snooze block and turns it into a PersonRequest. Sizes are checked before
 * the fields they cover are read, and the whole block is kept so that it can be sent on unchanged.
 */
#include "platform/services/reminder/PersonRequest.h"

#include "platform/services/ReminderServiceProtocol.h"

#include <cstring>

namespace platform::reminder {

DWORD ReadU32(const BYTE* bytes, size_t offset) {
  DWORD value = 0;
  // Copied bytewise, since the offset need not be aligned for a DWORD.
  std::memcpy(&value, bytes + offset, sizeof(value));
  return value;
}

bool ReadPathField(const BYTE* bytes, size_t offset, std::u16string& path) {
  std::u16string units(REM_FILE_UNITS, 0);
  std::memcpy(units.data(), bytes + offset, REM_FILE_UNITS * sizeof(char16_t));
  const size_t end = units.find(u'\0');
  // A field with no zero is refused rather than cut, as a cut path could name another file.
  if (end == std::u16string::npos) return false;
  units.resize(end);
  path = std::move(units);
  return true;
}

bool ReadPersonRequest(ULONG_PTR code, const BYTE* bytes, size_t size, PersonRequest* request) {
  size_t fileOffset = 0;
  if (code == REM_PROGRAM_DISMISS) {
    if (size != REM_PROGRAM_DISMISS_SIZE) return false;
    fileOffset = REM_PROGRAM_DISMISS_FILE_OFFSET;
  } else if (code == REM_PROGRAM_UPDATE) {
    // Must come before the subtraction below, which is unsigned and would wrap for a shorter
    // block. With 10 bytes after the record offset, n = 10 passes and n = 11 is refused.
    if (size < REM_PROGRAM_UPDATE_RECORD_OFFSET) return false;
    const DWORD n = ReadU32(bytes, REM_PROGRAM_UPDATE_SIZE_OFFSET);
    if (n > size - REM_PROGRAM_UPDATE_RECORD_OFFSET) return false;
    // An empty record asks nothing; any other is one the service can read.
    if (n != 0 && (n < REM_RECORD_MIN_SIZE || ReadU32(bytes, REM_PROGRAM_UPDATE_RECORD_OFFSET) != 1)) return false;
    fileOffset = REM_PROGRAM_UPDATE_FILE_OFFSET;
  } else {
    return false;
  }
  std::u16string file;
  if (ReadU32(bytes, 0) != REM_MESSAGE_VERSION || !ReadPathField(bytes, fileOffset, file) || file.empty()) return false;
  // Written only after the last check, which keeps the caller's request untouched on failure.
  request->code = code;
  request->block.assign(bytes, bytes + size);
  request->file = std::move(file);
  return true;
}

}  // namespace platform::reminder
