// The install folder as the installer writes it into the registry, for the
// tests of the programs that look for their libraries there.
#pragma once

#include "platform/system/Path.h"
#include "platform/system/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace devsync_test {

inline void SetInstallDir(const std::filesystem::path& folder) {
  std::u16string install = platform::PlatformPath(folder) + u"\\";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Quendrix PocketPC Edition", 0, nullptr, 0,
                           KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(key, u"InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(install.c_str()),
                static_cast<DWORD>((install.size() + 1) * 2));
  RegCloseKey(key);
}

}  // namespace devsync_test
