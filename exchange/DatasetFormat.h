// The value encodings of the modification dataset: how a number, a date, a
// binary value and a text become a field, and how a date text and a hex
// field are read back. The writers (the sync providers, the [Config] writer,
// the difference extractor) and the readers (CCsvDataset and the appliers)
// share these, so that both sides agree on every character.
//
// Output is always the same whatever the process or user locale: numbers use
// "." as the decimal point.
//
// Thread rules: plain functions without state; any thread.
#pragma once

#include "platform/base/Types.h"

#include <string>

// The ObjectType of a DeletedItems row (a tombstone), the same in every store.
enum DeletedItemObjectType : SHORT {
  DeletedTodoItem = 1,
  DeletedPlace = 2,
  DeletedFlag = 3,
};

// The layout version the writers produce ([SysVersions] FileVersion).
inline constexpr int kDatasetFileVersion = 3;

// Dates of 100.0 or less are "not set".
inline constexpr double kUnsetDateLimit = 100.0;

// Writer quoting: doubles every '"' and '\', writes LF as "\n" and CR as
// "\r", and wraps the whole in double quotes when the value holds a comma or
// a double quote.
void AppendQuotedValue(std::u16string& out, const TCHAR* value, size_t length);
void AppendQuotedValue(std::u16string& out, const TCHAR* value);

// "%.Nf" with N decimals (0..16; 9 when N is 0 or less), "." as the point.
void AppendFixed(std::u16string& out, double value, int decimals);
// Signed decimal.
void AppendInt64(std::u16string& out, LONGLONG value);

// The OLE date as "yyyy-mm-ddThh:mm:ss", rounded to the nearest second;
// false (nothing appended) when it is not a date of years 100..9999.
bool AppendDateText(std::u16string& out, DATE date);

// Two upper-case hex digits per byte, each byte complemented (XOR FF) when asked.
void AppendHex(std::u16string& out, const BYTE* bytes, size_t count, bool complement);

// Reads hex pairs from the start of `text` into `out` (at most `maxBytes`),
// stopping at the first character that is not a hex digit; a lone digit at
// the end is dropped. Complements each byte when asked. Returns the bytes read.
int ReadHexBytes(const TCHAR* text, BYTE* out, int maxBytes, bool complement);

