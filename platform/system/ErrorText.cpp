/*
 * Turns system error codes into English text. SystemMessageText finds a fixed string in a table,
 * and FormatMessage adds a line end and delivers it either in the caller's buffer or in a block it
 * allocates. Only system messages are supported: the source, language and argument parameters are
 * ignored, and no inserts are expanded. A return of 0 means failure.
 */
#include "platform/system/ErrorText.h"

#include "platform/base/HResult.h"
#include "platform/system/LocalMemory.h"
#include "platform/system/Path.h"

#include <string>

namespace platform {
namespace {

// The text points to a string literal, so a pointer returned from the table stays valid for the
// whole run and must not be freed.
struct Message {
  DWORD code;
  const char16_t* text;
};

// Win32 codes first, then HRESULTs that are not of the Win32 facility.
constexpr Message kMessages[] = {
    {0, u"The operation completed successfully."},
    {1, u"Incorrect function."},
    {2, u"The system cannot find the file specified."},
    {3, u"The system cannot find the path specified."},
    {4, u"The system cannot open the file: too many files are open."},
    {5, u"Access is denied."},
    {6, u"The handle is invalid."},
    {8, u"Not enough storage is available to process this command."},
    {13, u"The data is invalid."},
    {14, u"Not enough storage is available to complete this operation."},
    {18, u"There are no more files."},
    {29, u"The system cannot write to the specified device."},
    {30, u"The system cannot read from the specified device."},
    {31, u"A device attached to the system is not functioning."},
    {32, u"The process cannot access the file because it is being used by another process."},
    {33, u"The process cannot access the file because another process has locked a portion of the file."},
    {38, u"Reached the end of the file."},
    {50, u"The request is not supported."},
    {80, u"The file exists."},
    {87, u"The parameter is incorrect."},
    {109, u"The pipe has been ended."},
    {112, u"There is not enough space on the disk."},
    {120, u"This function is not supported on this system."},
    {122, u"The data area passed to a system call is too small."},
    {123, u"The filename, directory name, or volume label syntax is incorrect."},
    {126, u"The specified module could not be found."},
    {127, u"The specified procedure could not be found."},
    {145, u"The directory is not empty."},
    {183, u"Cannot create a file when that file already exists."},
    {206, u"The filename or extension is too long."},
    {234, u"More data is available."},
    {259, u"No more data is available."},
    {267, u"The directory name is invalid."},
    {1009, u"The configuration registry database is corrupt."},
    {1016, u"An I/O operation initiated by the registry failed."},
    {1018, u"Illegal operation attempted on a registry key that has been marked for deletion."},
    {1223, u"The operation was canceled by the user."},
    {1460, u"This operation returned because the timeout period expired."},
    {1812, u"The specified image file did not contain a resource section."},
    {1814, u"The specified resource name cannot be found in the image file."},
    {5023, u"The group or resource is not in the correct state to perform the requested operation."},
    {12002, u"The operation timed out."},
    {12007, u"The server name or address could not be resolved."},
    {12029, u"A connection with the server could not be established."},
    {0x80004001, u"Not implemented."},
    {0x80004002, u"No such interface supported."},
    {0x80004003, u"Invalid pointer."},
    {0x80004004, u"Operation aborted."},
    {0x80004005, u"Unspecified error."},
    {0x8000FFFF, u"Catastrophic failure."},
    {0x80040110, u"Class does not support aggregation (or class object is remote)."},
    {0x80040111, u"ClassFactory cannot supply requested class."},
    {0x80040154, u"Class not registered."},
    {0x800401F0, u"CoInitialize has not been called."},
    {0x800401F3, u"Invalid class string."},
    {0x80020005, u"Type mismatch."},
    {0x8002000A, u"Out of present range."},
};

}  // namespace

// Searches the table from the top and returns the first match, or null for an unknown code. The
// text carries no line end; FormatMessage adds it.
const char16_t* SystemMessageText(DWORD code) {
  // 0x80070005 becomes 5 and finds "Access is denied.", so Win32 errors need only one entry each.
  // 0x80004005 has other upper bits, stays whole and matches its own entry.
  if ((code & 0xFFFF0000) == 0x80070000) code &= 0xFFFF;  // a Win32 error as an HRESULT
  for (const Message& message : kMessages) {
    if (message.code == code) return message.text;
  }
  return nullptr;
}

}  // namespace platform

// Returns the number of characters without the terminating null. For code 5 the text has 17
// characters and the line end 2, so the result is 19.
DWORD FormatMessage(DWORD flags, LPCVOID, DWORD message_id, DWORD, LPTSTR buffer, DWORD size, va_list*) {
  // The system flag is required, and asking for a string or module source as well is refused
  // rather than ignored. A null buffer fails in both modes, since even the allocating mode needs a
  // place to store its pointer.
  if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || (flags & (FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE)) ||
      buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char16_t* found = platform::SystemMessageText(message_id);
  if (found == nullptr) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  std::u16string text = std::u16string(found) + u"\r\n";
  // In this mode buffer is really the address of a pointer, which receives the new block. The
  // caller owns that block and releases it with LocalFree.
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // `size` is then the least number of characters to allocate.
    size_t chars = std::max<size_t>(text.size() + 1, size);
    // With the 19 characters of code 5 and a size of 0, 20 characters are allocated to make room
    // for the null; with a size of 64, 64 are.
    auto* block = static_cast<LPTSTR>(LocalAlloc(LPTR, chars * sizeof(TCHAR)));
    // The caller's pointer is left untouched here, and the last error is whatever LocalAlloc left.
    if (block == nullptr) return 0;
    // The result needs no check, because chars is at least the text's length plus its null.
    platform::CopyToBuffer(text, block, chars);
    *reinterpret_cast<LPTSTR*>(buffer) = block;
  } else if (!platform::CopyToBuffer(text, buffer, size)) {
    // A caller's buffer that cannot take the text is an error, and the needed length is not
    // reported.
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return static_cast<DWORD>(text.size());
}
