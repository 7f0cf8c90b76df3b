/*
 * Keeps an application's settings as typed registry values under HKEY_CURRENT_USER. The caller
 * builds the settings key once with ProfileSettingsKey and passes it to the other calls, which add
 * the section as a subkey. Reads go through ReadValue, which checks the stored type, so the
 * getters see either bytes of the right type or a failure. Writes go through WriteValue, which
 * creates the key, while WriteProfileString also handles deletion. Registry keys are opened and
 * closed within a call, so no state is held between calls.
 */
#include "platform/system/Profile.h"

#include "platform/base/HResult.h"
#include "platform/system/Path.h"
#include "platform/system/Registry.h"

#include <vector>

namespace platform {
namespace {

std::u16string SectionKey(const std::u16string& settings_key, LPCTSTR section) {
  std::u16string key = settings_key;
  // A null or empty section adds no backslash and leaves the settings key itself.
  if (section && *section) key += u'\\' + std::u16string(section);
  return key;
}

// Reads one value of the expected type; false when missing or of another type.
bool ReadValue(const std::u16string& settings_key, LPCTSTR section, LPCTSTR entry, DWORD expected,
               std::vector<BYTE>& bytes) {
  HKEY key;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, SectionKey(settings_key, section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  DWORD type = 0, size = 0;
  // The first query gets type and size, the second the data. Another writer may change the value
  // in between, so the type is tested again at the end and the buffer is cut to the size that was
  // really read.
  LONG result = RegQueryValueEx(key, entry, nullptr, &type, nullptr, &size);
  if (result == ERROR_SUCCESS && type == expected) {
    bytes.resize(size);
    result = RegQueryValueEx(key, entry, nullptr, &type, bytes.data(), &size);
    bytes.resize(size);
  }
  RegCloseKey(key);
  return result == ERROR_SUCCESS && type == expected;
}

BOOL WriteValue(const std::u16string& settings_key, LPCTSTR section, LPCTSTR entry, DWORD type, const BYTE* data,
                DWORD size) {
  HKEY key;
  LONG result = RegCreateKeyEx(HKEY_CURRENT_USER, SectionKey(settings_key, section).c_str(), 0, nullptr,
                               REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr);
  if (result == ERROR_SUCCESS) {
    result = RegSetValueEx(key, entry, 0, type, data, size);
    RegCloseKey(key);
  }
  // Stores the registry's result as the last error, also on success.
  SetLastError(static_cast<DWORD>(result));
  return result == ERROR_SUCCESS;
}

}  // namespace

std::u16string ProfileSettingsKey(LPCTSTR registry_key, LPCTSTR profile_name) {
  std::u16string key = u"Software";
  // Null or empty parts are left out together with their backslash; without both parts the key is
  // plain "Software".
  if (registry_key && *registry_key) key += u'\\' + std::u16string(registry_key);
  if (profile_name && *profile_name) key += u'\\' + std::u16string(profile_name);
  return key;
}

UINT GetProfileInt(const std::u16string& settings_key, LPCTSTR section, LPCTSTR entry, int default_value) {
  std::vector<BYTE> bytes;
  // A REG_DWORD whose data is not exactly 4 bytes counts as missing, which also keeps the copy
  // below inside value.
  if (!ReadValue(settings_key, section, entry, REG_DWORD, bytes) || bytes.size() != sizeof(DWORD))
    return static_cast<UINT>(default_value);
  DWORD value;
  std::copy(bytes.begin(), bytes.end(), reinterpret_cast<BYTE*>(&value));
  return value;
}

std::u16string GetProfileString(const std::u16string& settings_key, LPCTSTR section, LPCTSTR entry,
                                LPCTSTR default_value) {
  std::vector<BYTE> bytes;
  // The default stands in for a missing value; a stored empty string comes back as empty.
  if (!ReadValue(settings_key, section, entry, REG_SZ, bytes)) return default_value ? default_value : u"";
  // Rounds down to whole characters: of 7 bytes, 6 are copied as 3 characters. The stored data
  // need not end in a zero.
  std::u16string text(bytes.size() / 2, u'\0');
  std::copy(bytes.begin(), bytes.begin() + text.size() * 2, reinterpret_cast<BYTE*>(text.data()));
  size_t end = text.find(u'\0');  // the stored zero (and anything after it) is not part of the text
  if (end != std::u16string::npos) text.resize(end);
  return text;
}

BOOL GetProfileBinary(const std::u16string& settings_key, LPCTSTR section, LPCTSTR entry, BYTE** data, UINT* bytes) {
  if (data == nullptr || bytes == nullptr) return FALSE;
  *data = nullptr;
  *bytes = 0;
  std::vector<BYTE> value;
  // From here on success is certain. An empty value still gets a 1-byte buffer, so *data is
  // non-null on success and delete[] applies to it.
  if (!ReadValue(settings_key, section, entry, REG_BINARY, value)) return FALSE;
  *data = new BYTE[value.empty() ? 1 : value.size()];
  std::copy(value.begin(), value.end(), *data);
  *bytes = static_cast<UINT>(value.size());
  return TRUE;
}

BOOL WriteProfileInt(const std::u16string& settings_key, LPCTSTR section, LPCTSTR entry, int value) {
  // -1 is stored as 0xFFFFFFFF, and GetProfileInt returns the same bits as a UINT.
  DWORD dword = static_cast<DWORD>(value);
  return WriteValue(settings_key, section, entry, REG_DWORD, reinterpret_cast<const BYTE*>(&dword), sizeof(dword));
}

BOOL WriteProfileString(const std::u16string& settings_key, LPCTSTR section, LPCTSTR entry, LPCTSTR value) {
  if (entry == nullptr) {
    if (section == nullptr || *section == 0) return FALSE;  // never delete the whole settings key
    HKEY key;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, settings_key.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS) return FALSE;
    // The section is named relative to the settings key, so its parent is what has to be open
    // here.
    LONG result = RegDeleteKey(key, section);
    RegCloseKey(key);
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
  }
  if (value == nullptr) {
    HKEY key;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, SectionKey(settings_key, section).c_str(), 0, KEY_WRITE, &key) !=
        ERROR_SUCCESS)
      return TRUE;  // nothing to delete
    LONG result = RegDeleteValue(key, entry);
    RegCloseKey(key);
    // A value that is already gone counts as deleted.
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
  }
  // The terminating zero is stored too: "ab" takes (2 + 1) * 2 = 6 bytes.
  DWORD size = static_cast<DWORD>((TextLength(value) + 1) * sizeof(TCHAR));
  return WriteValue(settings_key, section, entry, REG_SZ, reinterpret_cast<const BYTE*>(value), size);
}

BOOL WriteProfileBinary(const std::u16string& settings_key, LPCTSTR section, LPCTSTR entry, const BYTE* data,
                        UINT bytes) {
  return WriteValue(settings_key, section, entry, REG_BINARY, data, bytes);
}

}  // namespace platform
