// The registry: keys and typed values under HKEY_CLASSES_ROOT,
// HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, kept in one SQLite database,
// $VORBEL_HOME/registry.db (the folder is looked up on every call).
//
// What this reproduces:
// - key and value names compare without regard to case and keep the case
//   they were created with; a path of several keys is separated by `\`;
// - RegQueryValueEx / RegEnumValue size negotiation: null data with a size
//   pointer asks for the size; a buffer that is too small gives
//   ERROR_MORE_DATA and the size needed; strings are stored as the caller's
//   bytes (for REG_SZ, UTF-16 with the terminating zero counted in bytes);
// - RegDeleteKey removes the key with everything below it;
// - a handle to a key that another caller deleted answers ERROR_KEY_DELETED;
// - results are Win32 codes (LONG), 2 when a key or value is missing.
// Access rights (REGSAM) are accepted but not enforced.
//
// Several threads and processes may read and write at once: every write is
// one immediate transaction in a write-ahead-logged database that waits for a
// busy writer, so concurrent writers never lose each other's values. Within a
// process the calls are serialised on one connection.
#pragma once

#include "platform/base/Types.h"
#include "platform/system/FileTime.h"
#include "platform/system/SecurityAttributes.h"

using HKEY = struct HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000)
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002)

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7

#define REG_OPTION_NON_VOLATILE 0x00000000
#define REG_CREATED_NEW_KEY 0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_READ 0x00020019
#define KEY_WRITE 0x00020006
#define KEY_ALL_ACCESS 0x000F003F

// Registry error codes beside those in platform/base/HResult.h.
constexpr DWORD ERROR_BADDB = 1009;
constexpr DWORD ERROR_CANTOPEN = 1011;
constexpr DWORD ERROR_REGISTRY_IO_FAILED = 1016;
constexpr DWORD ERROR_KEY_DELETED = 1018;

LONG RegCreateKeyEx(HKEY key, LPCTSTR sub_key, DWORD reserved, LPTSTR key_class, DWORD options, REGSAM desired,
                    LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);
LONG RegOpenKeyEx(HKEY key, LPCTSTR sub_key, DWORD options, REGSAM desired, PHKEY result);
LONG RegCloseKey(HKEY key);
LONG RegFlushKey(HKEY key);
LONG RegQueryValueEx(HKEY key, LPCTSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD data_size);
LONG RegSetValueEx(HKEY key, LPCTSTR value_name, DWORD reserved, DWORD type, const BYTE* data, DWORD data_size);
LONG RegDeleteValue(HKEY key, LPCTSTR value_name);
// Deletes the named subkey and everything below it.
LONG RegDeleteKey(HKEY key, LPCTSTR sub_key);
// Subkeys in name order. `name_size` is in characters: the buffer's size on
// entry, the name's length without the zero on return.
LONG RegEnumKeyEx(HKEY key, DWORD index, LPTSTR name, LPDWORD name_size, LPDWORD reserved, LPTSTR key_class,
                  LPDWORD class_size, PFILETIME last_write_time);
// Values in the order they were first written.
LONG RegEnumValue(HKEY key, DWORD index, LPTSTR value_name, LPDWORD value_name_size, LPDWORD reserved, LPDWORD type,
                  LPBYTE data, LPDWORD data_size);
// Counts and longest lengths (names in characters without the zero, data in bytes).
LONG RegQueryInfoKey(HKEY key, LPTSTR key_class, LPDWORD class_size, LPDWORD reserved, LPDWORD sub_keys,
                     LPDWORD max_sub_key_length, LPDWORD max_class_length, LPDWORD values,
                     LPDWORD max_value_name_length, LPDWORD max_value_length, LPDWORD security_descriptor_size,
                     PFILETIME last_write_time);

#define RegCreateKeyExW RegCreateKeyEx
#define RegOpenKeyExW RegOpenKeyEx
#define RegQueryValueExW RegQueryValueEx
#define RegSetValueExW RegSetValueEx
#define RegDeleteValueW RegDeleteValue
#define RegDeleteKeyW RegDeleteKey
#define RegEnumKeyExW RegEnumKeyEx
#define RegEnumValueW RegEnumValue
#define RegQueryInfoKeyW RegQueryInfoKey
