// Storage cards and free space. The cards are the folders listed in
// $VORBEL_STORAGE_CARDS (':'-separated host paths, read on every search);
// a listed folder that does not exist is left out. Each card's find data has
// FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY (as the platform marks
// cards) and, in cFileName, the card's full platform path (for example
// "\media\card"), so that the caller can reach the card from the name alone.
//
// Thread-safe.
#pragma once

#include "platform/system/FileFind.h"

using PULARGE_INTEGER = ULARGE_INTEGER*;

// INVALID_HANDLE_VALUE with ERROR_NO_MORE_FILES when there is no card. Close with FindClose.
HANDLE FindFirstFlashCard(LPWIN32_FIND_DATA find_data);
BOOL FindNextFlashCard(HANDLE find, LPWIN32_FIND_DATA find_data);

// Space on the volume holding `directory` (the root when null); any output may be null.
BOOL GetDiskFreeSpaceEx(LPCTSTR directory, PULARGE_INTEGER free_bytes_for_caller, PULARGE_INTEGER total_bytes,
                        PULARGE_INTEGER total_free_bytes);

#define GetDiskFreeSpaceExW GetDiskFreeSpaceEx
