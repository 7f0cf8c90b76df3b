// Base64 on UTF-16 text (standard alphabet, "=" padding), for the byte values
// of the XML exchange.
//
// Base64Encode writes groups of four characters, a CR LF after every 64
// characters and at the end (unless line breaks are off), then a terminating
// zero. With a null output it only reports the size: the same count of
// characters that the writer then writes, terminator included, so a buffer
// of that size always suffices.
//
// Base64Decode skips blanks, tabs, CR and LF and stops at the first other
// character that is not Base64; a run of "=" ends the data. It fails with
// ERROR_INVALID_DATA (13) when such a character comes before any data, when
// it cuts a group short (other than "="), or when the data leaves one lone
// character before it. With a null output it reports 3 bytes per started
// group of four; the output must hold that many.
// Thread rules: pure functions.
#pragma once

#include "platform/base/Types.h"

DWORD Base64Encode(const BYTE* data, DWORD length, LPTSTR out, DWORD* outLength, BOOL noLineBreaks);
DWORD Base64Decode(LPCTSTR text, DWORD length, BYTE* out, DWORD* outLength);
