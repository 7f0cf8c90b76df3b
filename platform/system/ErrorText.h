// FormatMessage for the system's message table: the texts of the Win32
// error codes and HRESULTs that the system shows to the user. A code without
// a text gives 0 with ERROR_MR_MID_NOT_FOUND, which callers take as "the
// system has no text". An HRESULT of the Win32 facility (0x8007xxxx) has
// the text of its Win32 code. Texts end with CR LF, as the platform's do.
//
// Only FORMAT_MESSAGE_FROM_SYSTEM is offered, with or without
// FORMAT_MESSAGE_ALLOCATE_BUFFER (then `buffer` is really an LPTSTR* that
// receives a LocalAlloc block, freed by the caller with LocalFree).
// Our texts hold no inserts, so FORMAT_MESSAGE_IGNORE_INSERTS changes nothing.
// Thread-safe.
#pragma once

#include "platform/base/Locale.h"
#include "platform/base/Types.h"

#include <cstdarg>

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF


constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;

// The number of characters written (without the zero), 0 on failure.
DWORD FormatMessage(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id, LPTSTR buffer, DWORD size,
                    va_list* arguments);

#define FormatMessageW FormatMessage

namespace platform {

// The system's text for a code without the line end; null when there is none.
const char16_t* SystemMessageText(DWORD code);

}  // namespace platform
