// Splitting one line of a modification dataset into its fields.
//
// A field that does not begin with a double quote ends at the next comma; one
// that does ends at the first comma that follows an even number of double
// quotes counted from its start (the opening one included), else at the end
// of the line. Every field of two or more characters is then unquoted (outer
// quotes dropped and doubled quotes halved when it both begins and ends with
// a quote) and unescaped ("\\" is "\", "\n"/"\N" is LF, "\r"/"\R" is CR, a
// backslash before anything else stays); a one-character field is taken as
// it stands.
//
// Hostile input is bounded: a line longer than kMaxCsvLineLength characters
// or with more than kMaxCsvFields fields is refused as malformed.
//
// Thread rules: plain functions without state; any thread.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/Types.h"

#include <string>
#include <vector>

// Far above any row the writers produce (the to-do section has under 100
// columns; a long note has a few hundred thousand characters).
inline constexpr size_t kMaxCsvFields = 4096;
inline constexpr size_t kMaxCsvLineLength = 4 * 1024 * 1024;

// The error a malformed line gives.
inline constexpr HRESULT E_CSV_MALFORMED = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// Replaces *fields with the unquoted fields of the line. S_OK, or
// E_CSV_MALFORMED (fields emptied) when a bound is exceeded, E_OUTOFMEMORY.
HRESULT SplitCsvFields(const TCHAR* line, size_t length, std::vector<std::u16string>* fields);

// Unquotes and unescapes one raw field in place (the rule above).
void UnquoteCsvField(std::u16string* field);

// A null-terminated array of new texts, one per field; null for a null or
// empty line and for a malformed one. Free it with FreeCsvLine.
LPTSTR* SplitCsvLine(LPCTSTR text);
void FreeCsvLine(LPTSTR* fields);
