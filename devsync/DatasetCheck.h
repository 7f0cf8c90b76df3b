// What the device sync library accepts as a modification dataset before it
// lets one near a data file: the section names the dataset has, and the test
// that a file the desktop names reads as a dataset (so that a file that is no
// dataset, a data file above all, is never applied and never deleted).
//
// A section line is "[" name "]" with at least one character of name; names
// are compared without regard to case.
//
// Thread rules: plain functions; any thread.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/Types.h"

#include <string_view>

// The name of a section of the modification dataset.
bool IsDatasetSection(std::u16string_view name);

// The name between the brackets of a section line; false for any other line.
bool GetSectionName(std::u16string_view line, std::u16string_view* name);

// S_OK when the file's first line that is not empty (after a UTF-16
// byte-order mark) is a dataset section line, in UTF-8 or UTF-16 as the flag says; E_INVALIDARG
// when it is not; the file's error as an HRESULT when it does not open. Only
// the file's head is read.
HRESULT CheckDatasetFile(LPCTSTR path, BOOL bUTF8);
