// The ids of the storage tests' own string table
// (tests/fixtures/storage/storage_test_strings.rc).
#pragma once

#include "platform/base/Types.h"

constexpr UINT kStringMessage = 1001;   // "Unable to save the task."
constexpr UINT kStringCaption = 1002;   // "Save error"
constexpr UINT kStringProgress = 1003;  // "Loading To-Do items..."
constexpr UINT kStringLong = 1004;      // 600 digits
constexpr UINT kStringUnicode = 1005;   // "Grüße 中文"
constexpr UINT kStringMissing = 4242;   // not in the table
