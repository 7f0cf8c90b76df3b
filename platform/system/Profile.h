// The application object's profile calls over the registry, as free
// functions that CWinApp forwards to with its settings key.
//
// The settings key is "Software\<registry key>\<profile name>" under
// HKEY_CURRENT_USER (what CWinApp::SetRegistryKey with the company name and
// the application's profile name makes); each section is a subkey of it, and
// an empty or null section means the settings key itself. Values: integers are
// REG_DWORD, strings REG_SZ, binaries REG_BINARY. A missing value, or one of
// another type, reads as the default. Writing creates the keys it needs.
//
// Thread-safe (the registry is).
#pragma once

#include "platform/base/Types.h"

#include <string>

namespace platform {

// "Software\<registry_key>\<profile_name>".
std::u16string ProfileSettingsKey(LPCTSTR registry_key, LPCTSTR profile_name);

UINT GetProfileInt(const std::u16string& settings_key, LPCTSTR section, LPCTSTR entry, int default_value);
std::u16string GetProfileString(const std::u16string& settings_key, LPCTSTR section, LPCTSTR entry,
                                LPCTSTR default_value);
// On success *data is a new[] buffer the caller deletes with delete[], and
// *bytes its size; on failure *data is null and *bytes 0.
BOOL GetProfileBinary(const std::u16string& settings_key, LPCTSTR section, LPCTSTR entry, BYTE** data, UINT* bytes);

BOOL WriteProfileInt(const std::u16string& settings_key, LPCTSTR section, LPCTSTR entry, int value);
// A null entry deletes the whole section; a null value deletes the entry.
BOOL WriteProfileString(const std::u16string& settings_key, LPCTSTR section, LPCTSTR entry, LPCTSTR value);
BOOL WriteProfileBinary(const std::u16string& settings_key, LPCTSTR section, LPCTSTR entry, const BYTE* data,
                        UINT bytes);

}  // namespace platform
